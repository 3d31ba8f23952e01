#pragma once

#include <beamio/core/types.hpp>

#include <concepts>
#include <limits>
#include <numbers>
#include <optional>

namespace beamio {

inline constexpr double pi = std::numbers::pi;
inline constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

/// The integer part of `x`, or nothing when `x` is NaN or that part does not fit `T`.
/// Every floating-point value that stems from a stream becomes an integer here.
template <std::integral T>
constexpr std::optional<T> integer_part(double x) {
    using limits = std::numeric_limits<T>;
    // Both bounds are zero or a power of two, hence exact.
    constexpr auto lowest = static_cast<double>(limits::min());
    constexpr double beyond = 2 * static_cast<double>(T{1} << (limits::digits - 1));
    if (x - lowest > -1 && x < beyond)
        return static_cast<T>(x);
    return std::nullopt;
}

/// The entry in which the position `x` falls in a table of `size` entries, or nothing when it lies outside.
constexpr std::optional<size_t> table_index(double x, size_t size) {
    const auto index = integer_part<uint32_t>(x);
    if (x >= 0 && index && *index < size)
        return *index;
    return std::nullopt;
}

/// Like `table_index`, for interpolation: the entry after the result exists too.
constexpr std::optional<size_t> interval_index(double x, size_t size) {
    return table_index(x, size > 0 ? size - 1 : 0);
}

} // namespace beamio
