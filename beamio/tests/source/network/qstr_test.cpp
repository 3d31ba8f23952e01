/*
 * Runs qstr_rconnection against a local server that plays scripts, one per connection, or sends a
 * fixed answer. A transfer starts with a request line and a response line; a chunked body then
 * alternates size lines with that many bytes until an end line. The tests cover complete and
 * broken bodies, acknowledgements, resuming with a continuation token, stop, cancel and bad
 * addresses. Client and server run concurrently, so the reset fixture uses a promise to order the
 * breaking of the connection after the first read.
 */
#include "ports.hpp"

#include <support/expect.hpp>
#include <support/qstr_server.hpp>
#include <support/streams.hpp>

#include <beamio/source/qstr_rconnection.hpp>

#include <atomic>
#include <future>
#include <regex>

namespace beamio::test {
namespace {

using namespace std::chrono_literals;
using ::testing::Each;
using peer = qstr_server::peer;

const std::string chunked = "CURRENT encoding=chunked\n";
const std::string cut_short = "qstr_connection read, code: 2: Connection closed by the server within a chunk";
const std::string closed_early =
    "Unexpected server status: Connection closed by the server before the end of the transfer";

// Failures of the constructor, of open() and of the reads all reach the caller alike, so a test
// using this does not show which of them threw.
std::string body_of(const std::string& answer) {
    const qstr_server server(answer);
    const auto source = basic_rconnection::create(server.uri());
    source->open();
    return read_all(*source);
}

/// What each of `count` reads gives: its bytes, or its failure's message. A read that waits for good is cancelled,
/// so that the test fails rather than hangs.
std::vector<std::string> reads_of(qstr_rconnection& source, int count) {
    // Reading runs on its own thread so that this one can watch the time. A failure is recorded
    // like data and the loop goes on, which shows what later reads do after it.
    auto reading = std::async(std::launch::async, [&] {
        std::vector<std::string> outcomes;
        for (int i = 0; i < count; ++i) {
            try {
                outcomes.push_back(read_once(source));
            } catch (const std::exception& failure) {
                outcomes.emplace_back(failure.what());
            }
        }
        return outcomes;
    });
    // The five seconds cover all the reads together, not one read.
    if (reading.wait_for(5s) == std::future_status::timeout) {
        ADD_FAILURE() << "a read waits for good";
        source.cancel();
    }
    return reading.get();
}

/// Sends the first chunk, "abcd", and breaks the connection when told that it has arrived.
struct qstr_reset : ::testing::Test {
    // The chunk announces 8 bytes but 4 are sent, so the reset falls inside it. `chunk_items`
    // supplies its tokens and thereby decides whether the client can resume.
    qstr_server::script first_script(const std::string& chunk_items) {
        return [this, chunk_items](peer& client) {
            client.read_line();
            client.send(chunked + "8 " + chunk_items + "\nabcd");
            // A reset may discard bytes the client has not read yet, hence the wait. It is bounded
            // so that a test that fails before the signal does not block the server for good. A
            // promise gives out its future once, so this script can serve one connection per test.
            arrived.get_future().wait_for(30s);
            client.reset();
        };
    }

    void read_first_bytes(qstr_rconnection& source) {
        // Records the wait that the source proposes, in seconds, and returns zero so that
        // reconnecting takes no time. It has to be in place before the connection breaks.
        source.reconnection_wait = [this](std::chrono::seconds wait) {
            waits.push_back(wait.count());
            return 0ms;
        };
        source.open();
        EXPECT_EQ(read_once(source), "abcd");
        arrived.set_value();
    }

    std::promise<void> arrived;
    std::vector<int64_t> waits;
};

TEST(qstr, requests_acknowledges_and_ends) {
    const qstr_server server({[](peer& client) {
        EXPECT_EQ(client.read_line(), "FILE encoding=chunked; format=kzp; name=Scan 1\n");
        client.send("file id=scan01; encoding=chunked\n3 acknowledge-token=a\nabc2 acknowledge-token=b\nde");
        // The server holds back the end line until token a is acknowledged. The empty line
        // expected afterwards shows that token b brings no acknowledgement.
        EXPECT_EQ(client.read_line(), "ACKNOWLEDGE acknowledge-token=a\n");
        client.send("eof\n");
        EXPECT_EQ(client.read_line(), "");
    }});
    qstr_rconnection source(server.uri("file?name=Scan 1"));
    source.open();
    EXPECT_EQ(source.id, "scan01");
    EXPECT_EQ(read_all(source, 2), "abcde");
    EXPECT_EQ(read_once(source), "");
    // The server sent no continuation token, so the part before the colon is empty; 5 is the 3 + 2
    // bytes delivered.
    EXPECT_EQ(source.continuation(), ":5");
}

TEST(qstr, tells_the_end_of_a_body_from_a_broken_one) {
    EXPECT_EQ(body_of("FILE encoding=plain\nab\ncd"), "ab\ncd");
    // Chunks of size zero between others are skipped. In the next case a zero chunk is the last
    // thing before the connection closes, and that counts as a proper end.
    EXPECT_EQ(body_of(chunked + "1\na0\n0\n1\nbEOF\n"), "ab");
    EXPECT_EQ(body_of(chunked + "1\na0\n"), "a");
    // A token does not help here: an orderly close within a chunk fails at once, unlike the reset
    // in the qstr_reset tests.
    EXPECT_FAILURE(body_of(chunked + "5 continuation-token=t\nab"), qstrconn_error, cut_short);
    EXPECT_FAILURE(body_of(chunked + "1\na"), std::runtime_error, closed_early);
    EXPECT_FAILURE(body_of(chunked), std::runtime_error, closed_early);
    EXPECT_FAILURE(body_of(""), std::runtime_error, closed_early);
    EXPECT_FAILURE(body_of("\n"), std::runtime_error, "Unexpected server status: ");
    EXPECT_FAILURE(body_of("CURR"), std::runtime_error, "Unexpected server status: CURR");
    // 65537 characters without a line end, so the reader must give up instead of collecting more.
    EXPECT_FAILURE(body_of(std::string(0x10001, 'x')), std::runtime_error, "qstr_connection: line too long");
}

TEST(qstr, answers_at_once_after_the_end_or_a_failure) {
    const struct {
        std::string answer;
        std::vector<std::string> reads;
    } cases[] = {
        {"FILE encoding=plain\nhello", {"hello", "", "", ""}},
        {chunked + "5\nhelloEOF\n", {"hello", "", "", ""}},
        {chunked + "5\nhello0\n", {"hello", "", "", ""}},
        {chunked + "5\nhe", {"he", cut_short, cut_short, cut_short}},
    };
    for (const auto& [answer, reads] : cases) {
        const qstr_server server(answer);
        qstr_rconnection source(server.uri());
        source.open();
        EXPECT_EQ(reads_of(source, 4), reads) << answer;
    }
}

TEST(qstr, fails_at_once_without_a_server) {
    for (const char* uri : {"qstr://:20002/current", "qstr://scanner:/current"})
        EXPECT_FAILURE(qstr_rconnection{uri}, std::runtime_error, "Invalid address/service syntax.");
    // The temporary server is gone after this statement, which leaves a port where nobody listens.
    const std::string uri = qstr_server("").uri();
    EXPECT_FAILURE(qstr_rconnection(uri).open(), std::system_error, StartsWith("handle_connect, code: "));
    EXPECT_FAILURE(qstr_rconnection("qstr://127.0.0.1:no-such-service/").open(), std::runtime_error,
                   StartsWith("handle_resolve, code: "));
}

TEST(qstr, says_why_a_name_does_not_resolve) {
    // A numeric host and an unknown service: the resolver fails without asking a name server.
    const auto message = ::testing::Truly([](const std::string& text) {
        return std::regex_match(text, std::regex("handle_resolve, code: -?[0-9]+: .+"));
    });
    EXPECT_FAILURE(qstr_rconnection("qstr://127.0.0.1:no-such-service/").open(), std::runtime_error, message);
}

TEST(qstr, refuses_a_port_number_beyond_16_bits_as_an_unknown_service) {
    // Atomic because the script counts on the server's side while the test thread reads it. A port
    // cut to 16 bits would reach this very server, raise the count and yield an empty failure
    // text.
    std::atomic<int> connections = 0;
    const qstr_server server({[&](peer& client) {
        ++connections;
        client.read_line();
        client.send(chunked);
    }});
    const auto failure_at = [](const std::string& port) {
        return failure_of([&] { qstr_rconnection("qstr://127.0.0.1:" + port + "/current").open(); });
    };
    const std::string unknown_service = failure_at("no-such-service");
    for (const std::string& port : beyond_16_bits(server.port()))
        EXPECT_EQ(failure_at(port), unknown_service) << port;
    EXPECT_EQ(connections, 0);
    // Both are valid 16-bit numbers, so they pass the resolver and fail only on connecting.
    for (const char* port : {"0", "65535"})
        EXPECT_THAT(failure_at(port), HasSubstr("handle_connect, code: ")) << port;
    EXPECT_EQ(failure_at("000" + std::to_string(server.port())), "");
    EXPECT_EQ(connections, 1);
}

TEST_F(qstr_reset, resumes_from_the_token_and_still_acknowledges) {
    // The second script expects offset 4, the bytes already delivered, and sends the other half of
    // the 8-byte chunk. The token from the first connection is acknowledged on the second, once
    // the missing bytes have come.
    const qstr_server server({first_script("continuation-token=t; acknowledge-token=a"), [](peer& client) {
                                  const std::string where =
                                      "continuation-offset=4; continuation-token=t; encoding=chunked";
                                  EXPECT_EQ(client.read_line(), "CURRENT " + where + "; format=kzp\n");
                                  client.send("CURRENT " + where + "\n4\nefgh");
                                  EXPECT_EQ(client.read_line(), "ACKNOWLEDGE acknowledge-token=a\n");
                                  client.send("EOF\n");
                              }});
    qstr_rconnection source(server.uri());
    read_first_bytes(source);
    EXPECT_EQ(read_all(source), "efgh");
    EXPECT_EQ(source.continuation(), "t:8");
    EXPECT_THAT(waits, ElementsAre(1));
}

TEST_F(qstr_reset, fails_without_a_token) {
    const qstr_server server({first_script("")});
    qstr_rconnection source(server.uri());
    read_first_bytes(source);
    EXPECT_FAILURE(read_once(source), std::system_error, StartsWith("qstr_connection read, code: "));
    // Without a continuation token the source does not even ask how long to wait, and later reads
    // repeat the failure.
    EXPECT_THAT(waits, IsEmpty());
    EXPECT_THAT(reads_of(source, 2), Each(StartsWith("qstr_connection read, code: ")));
}

TEST_F(qstr_reset, gives_up_after_52_attempts) {
    const qstr_server server({first_script("continuation-token=t")});
    qstr_rconnection source(server.uri());
    read_first_bytes(source);
    EXPECT_FAILURE(read_once(source), std::system_error, StartsWith("qstr_connection retry_open, code: "));
    // The proposed waits grow from 1 to 5 seconds and then stay at 6 for 47 attempts, 52 in total.
    // Really waited out, that would be 15 + 282 = 297 seconds. The server has just one script, so
    // no attempt succeeds.
    EXPECT_EQ(waits, (std::vector<int64_t>{1, 2, 3, 4, 5} + std::vector<int64_t>(47, 6)));
}

TEST_F(qstr_reset, is_cancelled_from_another_thread_while_it_waits_to_reconnect) {
    const qstr_server server({first_script("continuation-token=t")});
    qstr_rconnection source(server.uri());
    read_first_bytes(source);
    // Declared after the source, so it is destroyed first: the future of std::async waits for its
    // thread, which still uses the source.
    std::future<void> canceller;
    // Starting the canceller from inside the callback guarantees that the connection is already
    // broken. The check for a valid future keeps a second call from starting another. With an hour
    // to wait, the test can finish soon only if cancel() interrupts the wait.
    source.reconnection_wait = [&](std::chrono::seconds) {
        if (!canceller.valid())
            canceller = std::async(std::launch::async, [&] { source.cancel(); });
        return 1h;
    };
    EXPECT_FAILURE(read_once(source), cancelled, "Operation canceled");
}

TEST(qstr, is_cancelled_from_another_thread_while_it_waits_for_data) {
    const qstr_server server({[](peer& client) {
        client.read_line();
        client.send(chunked);
        // Keeps the connection open without sending a chunk, so the client's read has nothing to
        // return until it is cancelled.
        client.read_line();
    }});
    qstr_rconnection source(server.uri());
    source.open();
    const auto canceller = std::async(std::launch::async, [&] { source.cancel(); });
    EXPECT_THROW(read_once(source), std::system_error);
    EXPECT_FAILURE(read_once(source), cancelled, "Operation canceled");
}

TEST(qstr, stops_before_the_next_packet_and_counts_only_what_it_delivered) {
    // Bytes 2 to 5 look like a start word but straddle two words.
    const std::string body = bytes_of({0xFF010000, 0x0000FFFF, 0xFFFFFF00, 0, 0xFFFFFF01, 7});
    const qstr_server server(chunked + "24 continuation-token=t\n" + body);
    qstr_rconnection source(server.uri());
    source.open();
    // Stopping after 2 bytes leaves the position inside a word, so packet starts must be found by
    // counting words from the start of the body. The pair 0xFFFFFF00, 0 is an escaped word, not a
    // start. The real start word lies at byte 16, so 14 more bytes follow, and the continuation
    // says 16 although the chunk holds 24.
    EXPECT_EQ(read_once(source, 2), body.substr(0, 2));
    std::async(std::launch::async, [&] { source.stop(); }).wait();
    EXPECT_EQ(read_all(source), body.substr(2, 14));
    EXPECT_EQ(source.continuation(), "t:16");
}

} // namespace
} // namespace beamio::test
