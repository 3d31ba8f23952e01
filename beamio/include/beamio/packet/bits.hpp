#pragma once

// Bit b of a run of words is bit b % 32 of word b / 32, and a field's lowest bit comes first.
// These functions touch only the words that the field covers, and check nothing.

#include <beamio/core/types.hpp>

#include <bit>
#include <type_traits>

namespace beamio {

static_assert(std::endian::native == std::endian::little, "stream bytes are used as words in place");

inline constexpr unsigned word_bits = 32;

constexpr size_t words_for(uint64_t bits) { return static_cast<size_t>((bits + word_bits - 1) / word_bits); }

/// The lowest `width` bits set; all 64 for a greater width.
constexpr uint64_t low_bits(unsigned width) { return width < 64 ? (uint64_t{1} << width) - 1 : ~uint64_t{0}; }

constexpr int64_t sign_extend(uint64_t bits, unsigned width) {
    return static_cast<int64_t>(bits << (64 - width)) >> (64 - width);
}

constexpr uint64_t get_raw_bits(const uint32_t* words, size_t position, unsigned width) {
    words += position / word_bits;
    const unsigned shift = position % word_bits;
    uint64_t bits = words[0] >> shift;
    if (shift + width > 32)
        bits |= uint64_t{words[1]} << (32 - shift);
    if (shift + width > 64)
        bits |= uint64_t{words[2]} << (64 - shift);
    return bits & low_bits(width);
}

constexpr void put_raw_bits(uint64_t bits, uint32_t* words, size_t position, unsigned width) {
    const auto merge = [](uint32_t& word, uint64_t value, uint64_t mask) {
        word = static_cast<uint32_t>((word & ~mask) | (value & mask));
    };
    words += position / word_bits;
    const unsigned shift = position % word_bits;
    const uint64_t mask = low_bits(width);
    merge(words[0], bits << shift, mask << shift);
    if (shift + width > 32)
        merge(words[1], bits >> (32 - shift), mask >> (32 - shift));
    if (shift + width > 64)
        merge(words[2], bits >> (64 - shift), mask >> (64 - shift));
}

/// The value that the `width` bits of a field of type `T` stand for.
template <class T>
constexpr T from_bits(uint64_t bits, unsigned width) {
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(static_cast<uint32_t>(bits));
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<double>(bits);
    else if constexpr (std::is_signed_v<T>)
        return static_cast<T>(sign_extend(bits, width));
    else
        return static_cast<T>(bits);
}

template <class T>
constexpr uint64_t to_bits(T value) {
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32_t>(value);
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<uint64_t>(value);
    else
        return static_cast<uint64_t>(value);
}

template <class T, unsigned Width>
constexpr T get_bits(const uint32_t* words, size_t position) {
    static_assert(Width >= 1 && Width <= 8 * sizeof(T));
    return from_bits<T>(get_raw_bits(words, position, Width), Width);
}

/// Stores the low `Width` bits of `value` and keeps all other bits of the words.
template <class T, unsigned Width>
constexpr void put_bits(T value, uint32_t* words, size_t position) {
    static_assert(Width >= 1 && Width <= 8 * sizeof(T));
    put_raw_bits(to_bits(value), words, position, Width);
}

template <class T, unsigned Width, size_t Position>
constexpr void put_bits_at(T value, uint32_t* words) {
    put_bits<T, Width>(value, words, Position);
}

} // namespace beamio
