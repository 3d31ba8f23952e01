#pragma once

#include <boost/property_tree/ptree.hpp>

#include <iosfwd>
#include <optional>
#include <string>
#include <type_traits>

namespace beamio {

using boost::property_tree::ptree;

/// The default of a child lookup, so that a missing child reads as an empty one.
extern const ptree empty_ptree;

inline constexpr int max_json_depth = 100;

/// The library's one way to read JSON. Throws `json_parser_error` for bad syntax and for more than `max_json_depth`
/// levels: Boost's reader recurses, and a deeper text could overflow the stack of a Java thread.
ptree parse_json(const std::string& text);

/// Writes `tree` and a line end. Every value becomes a JSON string.
void print_json(std::ostream& out, const ptree& tree, bool pretty);

/// The value of "nan", "-nan", "inf" or "-inf", the texts that `print_json` gives a floating-point value that is not
/// finite (a Windows build writes every NaN as "nan"); nothing for any other text.
std::optional<double> non_finite_number(const std::string& text);

/// The number that `value` holds, read as `print_json` wrote it: the property tree's own reading refuses the texts
/// of NaN and the infinities. Throws the property tree's `ptree_bad_data` when `value` holds no number of that type.
template <class Number>
Number get_number(const ptree& value) {
    if constexpr (std::is_floating_point_v<Number>)
        if (const auto number = non_finite_number(value.data()))
            return static_cast<Number>(*number);
    return value.get_value<Number>();
}

/// The number under `key`; a missing key is the property tree's `ptree_bad_path`.
template <class Number>
Number get_number(const ptree& tree, const std::string& key) {
    return get_number<Number>(tree.get_child(key));
}

/// Adds an element to a JSON array and returns it.
inline ptree& add_element(ptree& array) { return array.push_back({"", ptree{}})->second; }

} // namespace beamio
