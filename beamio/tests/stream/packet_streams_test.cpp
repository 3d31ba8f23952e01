/*
 * Checks the packet streams against in-memory connections, so that each byte is known. Output
 * tests write packets through kzp_ostream and compare the memory with what framed() makes of the
 * same words; input tests go the other way and read framed() text with kzp_istream. In both
 * directions a header sets which short ids hold for the packets after it, so the order of packets
 * in a test decides the expected prefixes.
 */
#include <support/expect.hpp>
#include <support/streams.hpp>

#include <beamio/stream/packet_streams.hpp>

namespace beamio::test {
namespace {

// Once this header has passed, the prefix 0xFFFFFF02 stands for packet 13.0, which is
// counter_sync.
const words announcement = make<header>({"TYPE", "BUILD", "SERIAL", 0, 1, 0, 13});

// Skips the first word, the long-form mark, and splits the second: 0x000D0000 gives id 13, version
// 0. The rest is payload.
packet packet_of(const words& long_form) {
    return {{long_form[1] >> 16, long_form[1] & 0xFFFF}, {long_form.begin() + 2, long_form.end()}};
}

std::string text_of(const std::vector<char>& memory) { return {memory.begin(), memory.end()}; }

TEST(connection, is_unnamed_and_not_seekable_by_default) {
    memory_rconnection source("abcdef");
    EXPECT_THAT(source.id, AllOf(StartsWith("UNNAMED_"), ::testing::SizeIs(21)));
    EXPECT_FAILURE(source.seekg(0), std::runtime_error, "basic_rconnection: stream is not seekable!");
    EXPECT_EQ(read_once(source, 0), "");
    EXPECT_EQ(read_once(source, 4), "abcd");
    EXPECT_EQ(source.tellg(), 4);
    // Four of six bytes are read, and eof stays false until read_all has drained the source.
    EXPECT_FALSE(source.eof);
    EXPECT_EQ(read_all(source), "ef");
    EXPECT_TRUE(source.eof);
}

TEST(kzp_ostream, uses_the_short_ids_of_the_last_header_but_never_for_a_header) {
    std::vector<char> memory;
    kzp_ostream out;
    out.open(std::make_shared<mem_wconnection>(memory));
    const words sync = make<counter_sync>({0xFFFFFFF0, 8});
    // The first sync follows an announcement and goes out short. The second follows an empty
    // header, which cancels the short ids, so it keeps its long form.
    for (const words& each : {announcement, sync, announcement, make<header>(), sync})
        out << packet_of(each);
    out.close();
    EXPECT_EQ(text_of(memory), framed({announcement, {0xFFFFFF02, 0xFFFFFFF0, 8}, announcement, make<header>(), sync}));
}

TEST(kzp_ostream, refuses_what_it_cannot_write_and_moves_on_to_a_second_sink) {
    std::vector<char> first, second;
    {
        kzp_ostream out;
        out.open(std::make_shared<mem_wconnection>(first));
        out << packet({4, 0}, {1});
        EXPECT_FAILURE(out << packet({1, 0}, words(11)), std::range_error, "Missing data for sequence.");
        EXPECT_FAILURE(out << packet({9, 0}, words(basic_kzpmarker::max_capacity)), std::out_of_range,
                       "basic_buffer::resize");
        // The id sent ahead binds the next packet, so 4.0 after 3.0 is refused.
        EXPECT_FAILURE((out << packet_id{3, 0} << packet({4, 0}, {})), std::runtime_error,
                       "kzp_ostream: id mismatch: expected 3.0 got 4.0");
        // Opening a second sink hands back the first. The end of the block, not close(), has to
        // complete the second one.
        EXPECT_NE(out.open(std::make_shared<mem_wconnection>(second)), nullptr);
        out << packet({3, 0}, {2});
    }
    EXPECT_EQ(text_of(first), framed({raw_packet({4, 0}, {1})}));
    EXPECT_EQ(text_of(second), framed({raw_packet({3, 0}, {2})}));
}

TEST(kzp_ostream, grows_for_large_packets_behind_words_not_yet_sent) {
    // The first two wrap around the ring; the third finds them there when the ring must grow.
    packets stream;
    // With 7, each seventh word has its upper 24 bits set like a prefix; with 1'000'000, only word
    // 0 has; with 1, all have.
    for (const auto& [size, escape_every] :
         {std::pair{30'000u, 7u}, {50'000u, 1'000'000u}, {65'535u, 3u}, {20'000u, 1u}, {300'000u, 2u}, {1u, 1u}}) {
        words payload(size);
        for (uint32_t i = 0; i < size; ++i)
            payload[i] = i % escape_every == 0 ? 0xFFFFFF00 + i % 256 : i;
        stream.push_back(raw_packet({9, 0}, payload));
    }
    std::vector<char> memory;
    kzp_ostream out;
    out.open(std::make_shared<mem_wconnection>(memory));
    for (const words& each : stream)
        out << packet_of(each);
    out.close();
    // Comparing inside EXPECT_TRUE keeps a failure from printing more than 1.8 million bytes.
    EXPECT_TRUE(text_of(memory) == framed(stream));
}

TEST(kzp_istream, reads_packets_and_views_to_the_end) {
    kzp_istream in;
    packet_id identity{7, 7};
    // Without a source the stream reports its end instead of throwing.
    EXPECT_TRUE((in >> identity).at_end);
    in.open(std::make_shared<memory_rconnection>(framed({announcement, {0xFFFFFF02, 7, 8}})));

    packet read;
    in >> identity >> read;
    EXPECT_EQ(raw_packet(read.identity(), {read.begin, read.end}), announcement);
    const words zeros(2);
    counter_sync view(zeros.data(), zeros.data() + 2);
    // The current packet is still the header, 1.0, so a view of 13.0 is refused.
    EXPECT_FAILURE(in >> view, std::runtime_error, "kzp_istream: id mismatch: expected 13.0 got 1.0");
    EXPECT_FALSE((in >> identity >> view).at_end);
    EXPECT_EQ(std::as_const(view).systime(), 7u);
    // Reading on past the end stays at the end and leaves the last identity in place.
    EXPECT_TRUE((in >> identity >> identity >> identity).at_end);
    EXPECT_EQ(identity, (packet_id{13, 0}));
}

TEST(kzp_istream, hands_out_what_it_read_ahead_after_it_is_detached) {
    const std::string rest = framed({{0xFFFFFF02, 0xFFFFFFFF}, {0xFFFFFF03}});
    const auto source = std::make_shared<memory_rconnection>(framed({announcement}) + rest);
    kzp_istream in;
    in.open(source);
    packet_id identity;
    in >> identity;
    EXPECT_EQ(in.open(nullptr), source);
    EXPECT_FALSE(in.is_open());

    std::string raw;
    // Seven is no multiple of the word size, so pieces also end inside a word.
    char piece[7];
    while (const uint16_t count = in.read_raw(piece, sizeof piece))
        raw.append(piece, count);
    EXPECT_EQ(raw, rest);
}

} // namespace
} // namespace beamio::test
