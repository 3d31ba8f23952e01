#pragma once

// The framing of a kzp stream. A packet begins with a start word and runs to the next one; a payload word of
// `escape_word` or more travels as `escape_word` and its own complement.

#include <beamio/stream/connection.hpp>

#include <array>

namespace beamio {

inline constexpr uint32_t escape_word = 0xFFFFFF00;

constexpr bool is_start_word(uint32_t word) { return word > escape_word; }

/// The bytes 10 00 00 00 00 00 00 0B and "Vandrost", with which a recording or transfer begins.
inline constexpr std::array<uint32_t, 4> kzp_preamble = {0x00000010, 0x0B000000, 0x646E6156, 0x74736F72};

/// A run of someone else's words, with room to grow up to `limit`.
struct basic_buffer {
    uint32_t* begin = nullptr;
    uint32_t* end = nullptr;
    uint32_t* limit = nullptr;

    size_t size() const { return static_cast<size_t>(end - begin); }
    bool empty() const { return begin == end; }

    /// Words that this adds are set to `fill`. Throws std::out_of_range beyond `limit`.
    void resize(size_t count, uint32_t fill = 0);
};

/// The words of a codec: a ring, and behind it headroom in which a packet can lie in one piece.
/// One word of the ring always stays free, so that a full ring differs from an empty one.
class basic_kzpmarker {
public:
    static constexpr size_t max_capacity = 0x100000;

    virtual ~basic_kzpmarker() = default;

    virtual void read(basic_buffer& area) = 0;
    virtual void write(basic_buffer& area) = 0;

protected:
    /// Sizes are in words; `capacity` includes the headroom.
    basic_kzpmarker(size_t capacity, size_t headroom, bool preamble);

    /// Grows the buffer, never shrinks it or its ring. The words from `mark` on move up with the ring's end.
    /// Throws beamio_exception beyond `max_capacity`.
    void attempt_to_resize(size_t new_capacity, size_t new_headroom);
    /// The same without the limit, for a new capacity that holds the ring and `new_headroom`.
    void reallocate(size_t new_capacity, size_t new_headroom);

    size_t ring_size() const { return capacity - headroom; }
    size_t wrap(size_t position) const { return position == ring_size() ? 0 : position; }
    basic_buffer area_of(size_t begin, size_t end) const { return {at(begin), at(end), at(end)}; }
    uint32_t* at(size_t position) const { return buffer.get() + position; }

    size_t capacity;
    size_t headroom;
    std::unique_ptr<uint32_t[]> buffer;
    size_t mark = 0;      ///< the first word of the ring that is in use
    size_t write_end = 0; ///< one past the last
    bool at_end = false;  ///< no more words will enter the ring
    bool preamble;        ///< still to be compared, or sent
};

/// Cuts packets out of a stream and removes the escapes in place. Its buffer grows as the packets require.
class decoder_kzpmarker final : public basic_kzpmarker {
public:
    static constexpr size_t default_capacity = 1024;
    static constexpr size_t default_headroom = 340;

    /// `source` must outlive the decoder. Without one, words enter through `write` and the buffer does not grow.
    decoder_kzpmarker(basic_rconnection* source, size_t capacity, size_t headroom, bool preamble);
    decoder_kzpmarker(std::shared_ptr<basic_rconnection> source, size_t capacity, size_t headroom, bool preamble);

    /// Sets `area` to the next packet, start word included; empty when there is none.
    /// The words stay valid until the next call. Throws beamio_exception on broken framing; a failure of the source is
    /// passed on once the packets before it have been read.
    void read(basic_buffer& area) override;

    /// Commits an area from the previous call, which the caller has filled and cut to size (to nothing at the end of
    /// the input), and sets `area` to the next free one. The first call passes an area without room.
    void write(basic_buffer& area) override;

    /// Takes whole words that were read ahead and not yet decoded. Returns the number of bytes.
    uint16_t read_raw(char* destination, uint16_t length);

    /// The last packet, perhaps an empty one, has been returned.
    bool end_of_input = false;
    /// One more `read` has been answered; the next fails.
    bool past_end = false;

private:
    void check_preamble();
    bool has_word() { return cursor != write_end || await_word(); }
    bool await_word();
    void fill();
    void take_plain_words();
    void take_escaped_word();
    void make_room(size_t count);
    void grow_ring();
    bool ring_is_full() const { return wrap(write_end + 1) == mark; }
    size_t run_end() const { return cursor <= write_end ? write_end : ring_size(); }

    basic_rconnection* source;
    std::shared_ptr<basic_rconnection> shared_source;
    std::exception_ptr source_failure;
    size_t cursor = 0;      ///< the first undecoded word
    size_t packet_size = 0; ///< of the packet being decoded, which lies from `mark` on
};

/// Escapes packets and sends them to a connection.
class encoder_kzpmarker final : public basic_kzpmarker {
public:
    /// Without a sink, words leave through `read`.
    encoder_kzpmarker(std::shared_ptr<basic_wconnection> sink, size_t capacity, size_t headroom, bool preamble);
    /// Closes and flushes unless closed. Do that yourself to learn of a failure.
    ~encoder_kzpmarker() override;

    /// Commits the packet in `area`, start word included, and sets `area` to empty room for the next.
    /// Throws beamio_exception, having committed nothing, when it lacks a start word or exceeds the ring.
    void write(basic_buffer& area) override;

    /// Makes the room for the next packet hold `size` words, and the ring the same packet escaped, `escaped_size`
    /// words; sets `area` to that room. Each grows up to `max_capacity` words, and not at all for a larger packet.
    void reserve(basic_buffer& area, size_t size, size_t escaped_size);

    /// Releases the words of `area`, which came from the previous call or is empty, and sets it to the next to send.
    void read(basic_buffer& area) override;

    /// Sends all committed words and then, after `close`, closes the sink.
    void flush();
    void close() { at_end = true; }

private:
    size_t put(size_t position, uint32_t word);
    basic_buffer packet_room() const { return {at(ring_size()), at(ring_size()), at(capacity)}; }

    std::shared_ptr<basic_wconnection> sink;
    std::array<uint32_t, 4> preamble_words = kzp_preamble;
    size_t preamble_sent = 0;
};

} // namespace beamio
