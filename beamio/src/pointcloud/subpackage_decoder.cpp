/*
 * Expands packets of bit-packed subpackages into shots, echoes and channel data for the emitter.
 * decode works through the packet's words one subpackage at a time, with the code table deciding
 * what each three-bit code means. Keys set the running shot or echo and the other kinds add
 * differences to it, so a subpackage left out would shift all that follow until the next key.
 */
#include "subpackage_decoder.hpp"

#include <exception>
#include <stdexcept>

namespace beamio {
namespace {

constexpr unsigned code_bits = 3;
/// Its data come without a channel header, and get one made up.
constexpr uint32_t headerless_channel = 5;

/// Reads the fields of one subpackage in order.
class bit_stream {
public:
    explicit bit_stream(const uint32_t* words) : words(words) {}

    template <class T, unsigned Width>
    T read() {
        // The first read of 49 bits covers bits 3 to 51, and the next one starts at 52.
        position += Width;
        return get_bits<T, Width>(words, position - Width);
    }

    void skip(unsigned width) { position += width; }

private:
    const uint32_t* words;
    size_t position = code_bits;
};

} // namespace

void subpackage_decoder::decode(const uint32_t* begin, const uint32_t* end) {
    // To give up at a handler's exception would leave the running values behind, and put later packets' shots in the
    // wrong place.
    std::exception_ptr failure;
    for (rest = {begin, end}; !rest.empty();) {
        const size_t before = rest.size();
        try {
            decode_subpackage();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            // Nothing was taken, so the next round would fail on the same word for ever. When a
            // handler throws, take has already moved on and decoding can continue.
            if (rest.size() == before)
                break;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

const uint32_t* subpackage_decoder::take(size_t count) {
    // Checked before rest changes, since decode recognises a truncated subpackage by its unchanged
    // size.
    if (count > rest.size())
        throw std::range_error("Missing data for subpackage.");
    const uint32_t* words = rest.data();
    rest = rest.subspan(count);
    return words;
}

// Measured: as a call, this costs a tenth of the time per shot.
[[gnu::always_inline]] inline void subpackage_decoder::decode_subpackage() {
    // Needs at least one word in rest, which the loop in decode ensures.
    const auto code = get_bits<uint8_t, code_bits>(rest.data(), 0);
    switch (codes.meanings[code]) {
    // Drops the words that follow, which also ends the loop in decode.
    case subpackage::end_of_data: rest = {}; return;
    case subpackage::shot_key: {
        bit_stream bits(take(3));
        // Braces evaluate their reads from left to right. The code and the fields fill three words
        // exactly: 3 + 49 + 22 + 22 = 96 bits.
        shot = {bits.read<uint64_t, 49>(), bits.read<uint32_t, 22>(), bits.read<uint32_t, 22>()};
        return emit_shot();
    }
    case subpackage::shot_with_new_steps: {
        bit_stream bits(take(2));
        // The new steps stay in force for later shots, and are applied to this one without
        // corrections.
        steps = {bits.read<uint32_t, 29>(), bits.read<int16_t, 16>(), bits.read<int16_t, 16>()};
        steps.apply(shot);
        return emit_shot();
    }
    case subpackage::shot_with_corrections: {
        bit_stream bits(take(1));
        // Read into locals because the order in which a call evaluates its arguments is not fixed,
        // and the reads must follow the stream.
        const auto d_systime = bits.read<int32_t, 18>();
        const auto d_line = bits.read<int32_t, 6>();
        const auto d_frame = bits.read<int32_t, 5>();
        steps.apply(shot, d_systime, d_line, d_frame);
        return emit_shot();
    }
    case subpackage::echo_key: {
        bit_stream bits(take(3));
        echo.range_count = bits.read<int32_t, 26>();
        echo.amplitude = bits.read<uint16_t, 16>();
        echo.reflectance = static_cast<int16_t>(echo.amplitude + bits.read<int16_t, 16>());
        echo.deviation = bits.read<int16_t, 16>();
        return out.emit_echo(echo);
    }
    case subpackage::echo_difference: {
        bit_stream bits(take(2));
        const auto d_range = bits.read<int32_t, 26>();
        const auto d_amplitude = bits.read<int32_t, 14>();
        const auto d_reflectance = bits.read<int32_t, 10>();
        const auto d_deviation = bits.read<int32_t, 11>();
        // The reflectance difference is coded relative to that of the amplitude: 5 and -2 change
        // the amplitude by 5 and the reflectance by 3.
        echo.advance(d_range, d_amplitude, d_amplitude + d_reflectance, d_deviation);
        return out.emit_echo(echo);
    }
    case subpackage::channel_header: return decode_channel_header();
    case subpackage::channel_data: return decode_channel_data();
    case subpackage::unknown:
        throw std::runtime_error("Unknown subpackage v" + std::to_string(codes.version) + ": " + std::to_string(code));
    }
}

void subpackage_decoder::emit_shot() {
    // Channel data of the new shot need a header of their own.
    header_emitted = false;
    out.emit_shot_hr(shot);
}

void subpackage_decoder::decode_channel_header() {
    bit_stream bits(rest.data());
    const auto header_info = bits.read<uint16_t, 16>();
    bits.skip(10);
    const auto channel_count = bits.read<size_t, 3>();
    // The count has three bits, so one to eight words are taken. This happens even when waveforms
    // are skipped, or the next subpackage would be read from the wrong word.
    const uint32_t* entries = take(1 + channel_count) + 1;
    if (skip_waveforms)
        return;
    header_emitted = true;
    out.emit_channel_header(shot.systime, header_info, {entries, channel_count});
}

void subpackage_decoder::decode_channel_data() {
    // Counts the words after the first two: with 4, six words are taken and the payload is the
    // last five.
    const auto word_count = bit_stream(rest.data()).read<size_t, 10>();
    // From its second word on, the subpackage is the plain packet's payload.
    const uint32_t* payload = take(2 + word_count) + 1;
    const sbl_dg_channel_data_compressed data(payload, payload + 1 + word_count);
    if (skip_waveforms)
        return;
    // Made up once per shot at most, as header_emitted stays set until emit_shot clears it.
    if (data.channel() == headerless_channel && !header_emitted) {
        header_emitted = true;
        out.emit_channel_header(shot.systime, 0, {&headerless_channel, 1});
    }
    out.emit_channel_data(data);
}

} // namespace beamio
