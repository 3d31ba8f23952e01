/*
 * Checks the text side of the qstr protocol without a connection. parse_line splits a line into a
 * command word and a map of items; qstr_transfer builds requests from such lines and applies the
 * headers of responses and chunks to its state. The tests pin down normalization, resuming from a
 * "token:offset" text and the messages of refusals.
 */
#include <support/expect.hpp>

#include <beamio/source/qstr_messages.hpp>

namespace beamio::test {
namespace {

// Words become upper case and keys lower case, for ASCII letters alone, while values keep their
// case. The first equals sign splits an item, so "a=b" survives as a value; empty items vanish,
// and of equal keys the last wins, as K=2 does over k=1.
TEST(qstr_lines, are_a_word_and_items) {
    const struct {
        const char* line;
        const char* word;
        item_map items;
    } cases[] = {
        {"file id=Scan01;encoding=chunked\r\n", "FILE", {{"id", "Scan01"}, {"encoding", "chunked"}}},
        {"FILE encoding=plain id=x\n", "FILE", {{"encoding", "plain id=x"}}},
        {"x\t My Key\t= a=b ;; flag ;k=1;K=2", "X", {{"my key", "a=b"}, {"flag", ""}, {"k", "2"}}},
        {"@[`{\xE9 ;=", "@[`{\xE9", {{"", ""}}},
        {"\n", "", {}},
    };
    for (const auto& [line, word, items] : cases) {
        item_map found;
        EXPECT_EQ(parse_line(line, found), word);
        EXPECT_EQ(found, items) << line;
    }
}

TEST(qstr_lines, requests_have_sorted_items_and_resume_where_possible) {
    EXPECT_EQ(qstr_transfer("current ", "").request(), "CURRENT encoding=chunked; format=kzp");
    // A continuation without a colon is ignored, and an explicit encoding replaces the default
    // "chunked".
    EXPECT_EQ(qstr_transfer("file Encoding=plain;a=1&b=2;z", "no colon").request(),
              "FILE a=1&b=2; encoding=plain; format=kzp; z");
    EXPECT_EQ(qstr_transfer("current ", "t:5000000000").request(),
              "CURRENT continuation-offset=5000000000; continuation-token=t; encoding=chunked; format=kzp");
    // An offset that is not a number counts as 0, but the token is kept.
    EXPECT_EQ(qstr_transfer("current ", "t:x").continuation(), "t:0");
}

TEST(qstr_lines, refusals_and_nonsense_fail_with_their_reason) {
    // The transfer wants to resume at offset 4, so a response without a continuation, or with
    // offset 0, must be refused: its bytes would not join on to those already delivered.
    qstr_transfer transfer("current ", "t:4");
    const std::pair<const char*, const char*> responses[] = {
        {"error error-text=No such file\n", "No such file"},
        {"HTTP/1.1 400\n", "Unexpected server status: HTTP/1.1"},
        {"FILE encoding=Plain\n", "Unknown encoding!"},
        {"ACTUAL encoding=plain\n", "Required continuation missing!"},
        {"FILE encoding=plain; continuation-token=t; continuation-offset=0\n", "Required continuation missing!"},
    };
    for (const auto& response : responses)
        EXPECT_FAILURE(transfer.apply_response_header(response.first), std::runtime_error, response.second);
    EXPECT_FAILURE(transfer.apply_chunk_header("ERROR error-text=full\n"), std::runtime_error, "full");
    // 2^32 is one more than 32 bits hold; cut off, it would pass for an empty chunk.
    EXPECT_FAILURE(transfer.apply_chunk_header("4294967296\n"), std::runtime_error,
                   "Unexpected server status: 4294967296");
    transfer.apply_chunk_header("12abc\n");
    EXPECT_EQ(transfer.chunk_remaining, 12u);
}

} // namespace
} // namespace beamio::test
