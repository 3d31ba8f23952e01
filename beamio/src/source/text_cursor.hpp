#pragma once

// Steps for taking a text apart from its front.

#include <algorithm>
#include <string_view>

namespace beamio {

/// Takes all before the first of the `delimiters`, or all there is.
inline std::string_view take_until(std::string_view& rest, std::string_view delimiters) {
    const std::string_view taken = rest.substr(0, rest.find_first_of(delimiters));
    rest.remove_prefix(taken.size());
    return taken;
}

inline void skip_any(std::string_view& rest, std::string_view characters) {
    rest.remove_prefix(std::min(rest.find_first_not_of(characters), rest.size()));
}

/// Skips all up to and including the first `marker`. Without one it skips nothing and returns false.
inline bool skip_past(std::string_view& rest, std::string_view marker) {
    const size_t found = rest.find(marker);
    if (found != std::string_view::npos)
        rest.remove_prefix(found + marker.size());
    return found != std::string_view::npos;
}

} // namespace beamio
