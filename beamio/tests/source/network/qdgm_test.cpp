/*
 * Sends UDP datagrams over loopback to a qdgm source and checks what its reads return. The fixture
 * opens the source and reads away the bytes of an empty recording that it delivers first, so a
 * test body starts with its own datagrams. An empty datagram ends the stream, stop() ends it after
 * one more datagram, and cancel() makes reads fail. The remaining tests tell the steps of open()
 * apart by the prefix of the error message.
 */
#include "ports.hpp"

#include <support/expect.hpp>
#include <support/streams.hpp>

#include <beamio/source/qdgm_rconnection.hpp>

#include <boost/asio/ip/udp.hpp>

#include <future>

namespace beamio::test {
namespace {

using boost::asio::ip::udp;

// Members are initialized in the order of declaration, and each builds on earlier ones: address
// gives the port for uri, and uri the source. The source must be open before a test sends, since
// UDP drops datagrams to an unbound port.
struct qdgm : ::testing::Test {
    qdgm() {
        source->open();
        EXPECT_EQ(read_once(*source, 10), recording({}).substr(0, 10));
        EXPECT_EQ(read_once(*source), recording({}).substr(10));
    }

    void send(const std::string& bytes) { sender.send_to(boost::asio::buffer(bytes), address); }

    boost::asio::io_context context;
    udp::socket sender{context, udp::endpoint(boost::asio::ip::address_v4::loopback(), 0)};
    // Binding to port 0 lets the system pick a free port. The temporary socket closes again at
    // once, which frees that port for the source.
    udp::endpoint address = udp::socket(context, {boost::asio::ip::address_v4::loopback(), 0}).local_endpoint();
    std::string uri = "qdgm://127.0.0.1:" + std::to_string(address.port());
    std::unique_ptr<basic_rconnection> source = basic_rconnection::create(uri);
};

TEST_F(qdgm, delivers_whole_datagrams_until_an_empty_one) {
    // The largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
    const std::string largest(65507, 'x');
    for (const std::string& datagram : {std::string("abc"), largest, std::string(), std::string("more")})
        send(datagram);
    EXPECT_EQ(read_all(*source, 1000), "abc" + largest);
    EXPECT_TRUE(source->eof);
    EXPECT_EQ(read_once(*source), "more");
}

TEST_F(qdgm, stops_after_the_next_datagram) {
    for (const char* datagram : {"first", "second", "third"})
        send(datagram);
    EXPECT_EQ(read_once(*source, 2), "fi");
    // Waiting here makes sure that stop() has returned before reading goes on. The rest of "first"
    // and one further datagram still arrive; "third" does not.
    std::async(std::launch::async, [&] { source->stop(); }).wait();
    EXPECT_EQ(read_all(*source), "rstsecond");
}

TEST_F(qdgm, is_cancelled_from_another_thread) {
    const auto canceller = std::async(std::launch::async, [&] { source->cancel(); });
    EXPECT_FAILURE(read_once(*source), boost::system::system_error, StartsWith("handle_receive_from: "));
    EXPECT_FAILURE(read_once(*source), cancelled, "Operation canceled");
}

TEST_F(qdgm, says_which_step_failed) {
    EXPECT_FAILURE(source->open(), boost::system::system_error, StartsWith("open: "));
    EXPECT_FAILURE(qdgm_rconnection(uri).open(), boost::system::system_error, StartsWith("bind: "));
    EXPECT_FAILURE(qdgm_rconnection("qdgm://no-such-service").open(), boost::system::system_error,
                   StartsWith("handle_resolve: "));
    EXPECT_FAILURE(qdgm_rconnection("qdgm://127.0.0.1:"), std::runtime_error, "Invalid address/service syntax.");
}

TEST_F(qdgm, refuses_a_port_number_beyond_16_bits_as_an_unknown_service) {
    const auto failure_at = [](const std::string& port) {
        return failure_of([&] { qdgm_rconnection("qdgm://127.0.0.1:" + port).open(); });
    };
    const std::string unknown_service = failure_at("no-such-service");
    // The fixture's source holds this port, so a number cut to 16 bits would fail with "bind: "
    // instead of the resolver's message.
    for (const std::string& port : beyond_16_bits(address.port()))
        EXPECT_EQ(failure_at(port), unknown_service) << port;
    for (const char* port : {"0", "65535", "00065535"})
        EXPECT_EQ(failure_at(port), "") << port;
}

} // namespace
} // namespace beamio::test
