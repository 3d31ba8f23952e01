/*
 * Checks the conversion between packets of 32-bit words and the framed byte stream, in both
 * directions. A packet begins with the start word; later words from the top of the value range are
 * escaped, so a start word in the stream marks a new packet. The decoder pulls bytes from a
 * source, or takes words through write(), and hands out one packet per read. The encoder passes
 * its output to a sink. Both work in a ring with extra headroom, whose sizes the tests vary to
 * force wrapping, growth and overflow.
 */
#include <support/expect.hpp>
#include <support/streams.hpp>

#include <beamio/core/exception.hpp>

#include <random>

namespace beamio::test {
namespace {

constexpr uint32_t start = 0xFFFFFF01;

// The last argument is true where the stream carries the 16-byte preamble of a whole recording;
// the tests that pass false use bare packets.
decoder_kzpmarker decoder_of(std::string bytes, size_t piece = SIZE_MAX) {
    return {std::make_shared<memory_rconnection>(std::move(bytes), piece), 1024, 340, true};
}

packets decoded(std::string bytes, size_t piece = SIZE_MAX) {
    auto decoder = decoder_of(std::move(bytes), piece);
    return decode_all(decoder);
}

// Word i holds the value i, so a word that is lost or moved when the ring wraps or grows shows up
// in the comparison.
words counting_packet(size_t size) {
    words packet(size);
    for (uint32_t i = 0; i < size; ++i)
        packet[i] = i == 0 ? start : i;
    return packet;
}

// Seeding with `max_size` makes runs repeatable. Packets have 1 to `max_size` words including the
// start word, and `max_size` must not be 0. About one word in four falls between 0xFFFFFEFF and
// 0xFFFFFFFF, the range that needs escapes plus the value just below it.
packets random_packets(size_t count, uint32_t max_size) {
    std::minstd_rand random(max_size);
    packets stream(count, {start});
    for (words& packet : stream)
        for (auto size = random() % max_size; size > 0; --size)
            packet.push_back(static_cast<uint32_t>(random() % 4 == 0 ? 0xFFFFFEFF + random() % 257 : random()));
    return stream;
}

// The area points into `packet` without copying, so the packet must outlive it and keep its size.
basic_buffer area_of(words& packet) {
    return {packet.data(), packet.data() + packet.size(), packet.data() + packet.size()};
}

auto framing_failure(int line, const std::string& text) {
    return EndsWith(R"( : beamio\src\kzpmarker : )" + std::to_string(line) + " : " + text);
}

TEST(decoder, restores_packets_whatever_the_ring_and_the_size_of_reads) {
    for (const uint32_t max_size : {3u, 40u, 3000u}) {
        const packets stream = random_packets(60, max_size);
        // Pieces of 1 and 7 bytes split words across reads. The rings run from 2 words, which must
        // grow for nearly everything, to 1024, which packets of up to 3000 words still exceed.
        for (const size_t piece : {1u, 7u, 4096u}) {
            for (const auto& [capacity, headroom] : {std::pair{2u, 0u}, {9u, 4u}, {1024u, 340u}}) {
                decoder_kzpmarker decoder(std::make_shared<memory_rconnection>(recording(stream), piece), capacity,
                                          headroom, true);
                EXPECT_EQ(decode_all(decoder), stream) << max_size << ' ' << piece << ' ' << capacity;
            }
        }
    }
}

TEST(decoder, ends_in_three_steps) {
    // Two stray bytes are less than a word and must not change the sequence.
    for (const char* stray : {"", "ab"}) {
        auto decoder = decoder_of(recording({}) + stray);
        basic_buffer area;
        decoder.read(area);
        EXPECT_TRUE(area.empty() && decoder.end_of_input && !decoder.past_end);
        decoder.read(area);
        EXPECT_TRUE(area.empty() && decoder.past_end);
        EXPECT_FAILURE(decoder.read(area), beamio_exception,
                       framing_failure(520, "Attempt to read beyond end of input."));
    }
}

TEST(decoder, drops_only_the_unfinished_word_of_a_cut_stream) {
    const std::string bytes = recording({{start, 7, 0xFFFFFFFF}});
    // The last word is escaped and takes 8 bytes. Cutting 1 to 8 of them leaves its escape
    // incomplete or gone, so the packet ends after 7.
    for (const size_t cut : {1u, 3u, 4u, 6u, 8u})
        EXPECT_EQ(decoded(bytes.substr(0, bytes.size() - cut)), (packets{{start, 7}})) << cut;
}

TEST(decoder, delivers_what_came_before_a_failure_of_the_source) {
    const auto source = std::make_shared<memory_rconnection>(framed({{start, 1}, {start, 2}}) + "x");
    source->fails_at_end = true;
    decoder_kzpmarker decoder(source, 1024, 340, false);
    basic_buffer area;
    decoder.read(area);
    EXPECT_EQ(words(area.begin, area.end), (words{start, 1}));
    // The first packet is complete because the start of the second follows it. Nothing shows that
    // the second is complete, so the failure comes in its place.
    EXPECT_FAILURE(decoder.read(area), std::runtime_error, "broken source");
}

TEST(decoder, refuses_broken_framing) {
    std::string altered = recording({{start}});
    // Changes the last byte of the 16-byte preamble.
    altered[15] ^= 1;
    EXPECT_FAILURE(decoded(altered), beamio_exception, framing_failure(513, "Bad preamble."));
    EXPECT_FAILURE(decoded(recording({}).substr(0, 10)), beamio_exception, framing_failure(513, "Bad preamble."));
    EXPECT_FAILURE(decoded(recording({{0xFFFFFF00}})), beamio_exception, framing_failure(593, "Start escape missing!"));
    EXPECT_FAILURE(decoded(recording({counting_packet(0x100001)})), beamio_exception,
                   framing_failure(120, "basic_kzpmarker::attempt_to_resize: excess packet size"));
}

TEST(decoder, grows_for_large_packets_without_wasting_its_limit) {
    // The second packet starts at the ring's last word and so lies in the headroom, which ends up larger than needed.
    // The fourth doubles the ring once more, and that fits the limit only without the spare headroom.
    const packets stream = {counting_packet(679), counting_packet(300'000), counting_packet(60'000),
                            counting_packet(360'000)};
    EXPECT_TRUE(decoded(recording(stream)) == stream);
}

TEST(decoder, without_a_source_takes_words_through_write_and_does_not_grow) {
    // Takes two calls of write(): the first hands out free space, the second commits the words
    // that the resized area covers.
    const auto fill = [](decoder_kzpmarker& decoder, const words& input) {
        basic_buffer free;
        decoder.write(free);
        free.resize(input.size());
        std::copy(input.begin(), input.end(), free.begin);
        decoder.write(free);
    };
    basic_buffer area;
    decoder_kzpmarker wrapping(nullptr, 8, 2, false);
    fill(wrapping, {start, 1, 2, 3, start});
    wrapping.read(area);
    EXPECT_EQ(words(area.begin, area.end), (words{start, 1, 2, 3}));
    // An empty write marks the end of the input. It releases the last packet, which no further
    // start word closes.
    fill(wrapping, {});
    wrapping.read(area);
    EXPECT_EQ(words(area.begin, area.end), words{start});

    decoder_kzpmarker full(nullptr, 8, 2, false);
    // No second start word completes the packet, and 5 words leave no room in a ring of 8 - 2 = 6
    // words, one of which stays free.
    fill(full, {start, 1, 2, 3, 4});
    EXPECT_FAILURE(full.read(area), beamio_exception, framing_failure(573, "Buffer overflow!"));

    decoder_kzpmarker cramped(nullptr, 6, 0, false);
    // The third packet starts at index 4 of 6, so its second word reaches the ring's end.
    // Continuing it in one piece would take headroom, and there is none.
    fill(cramped, {start, 1, 2, start, start});
    cramped.read(area);
    cramped.read(area);
    fill(cramped, {5});
    EXPECT_FAILURE(cramped.read(area), beamio_exception, framing_failure(646, "Max headroom exhausted!"));
}

/// Takes three bytes at a time.
struct slow_sink : basic_wconnection {
    // Returns how many bytes it took, so the encoder has to offer the rest again; ignoring the
    // result would lose everything after the third byte.
    size_t write(const char* data, size_t length) override {
        bytes.append(data, std::min<size_t>(length, 3));
        return std::min<size_t>(length, 3);
    }
    void close() override { closed = true; }

    std::string bytes;
    bool closed = false;
};

TEST(encoder, escapes_packets_through_a_small_ring_and_finishes_when_destroyed) {
    packets stream = packets{{start, 0xFFFFFF00, 0xFFFFFFFF}} + random_packets(50, 12);
    const auto sink = std::make_shared<slow_sink>();
    {
        encoder_kzpmarker encoder(sink, 40, 10, true);
        for (words& packet : stream) {
            basic_buffer area = area_of(packet);
            encoder.write(area);
        }
        EXPECT_FALSE(sink->closed);
    }
    EXPECT_TRUE(sink->closed);
    // Skips the 16-byte preamble. An escaped word becomes 0xFFFFFF00 followed by its bitwise
    // complement: 0xFFFFFF00 gives 0xFF, and 0xFFFFFFFF gives 0. The leading start word stays as
    // it is.
    EXPECT_EQ(sink->bytes.substr(16, 20), bytes_of({start, 0xFFFFFF00, 0xFF, 0xFFFFFF00, 0}));
    EXPECT_EQ(sink->bytes, recording(stream));
}

TEST(encoder, sends_nothing_of_a_refused_packet) {
    const auto sink = std::make_shared<slow_sink>();
    encoder_kzpmarker encoder(sink, 16, 8, false);
    const auto send = [&](words packet) {
        basic_buffer area = area_of(packet);
        encoder.write(area);
    };
    send({start, 1});
    EXPECT_FAILURE(send({0xFFFFFF00}), beamio_exception, framing_failure(321, "Start escape missing!"));
    // This packet also lacks a start word, yet the overflow is reported: the size is checked
    // first. Escaped, its 5 words would need 10.
    EXPECT_FAILURE(send(words(5, 0xFFFFFFFF)), beamio_exception, framing_failure(311, "Buffer overflow."));
    // A packet accepted after the refusals shows that they left nothing behind in the ring.
    send({start, 2});
    encoder.flush();
    EXPECT_EQ(sink->bytes, bytes_of({start, 1, start, 2}));
}

} // namespace
} // namespace beamio::test
