#pragma once

#include <boost/property_tree/ptree.hpp>

#include <iosfwd>
#include <string>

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

/// Adds an element to a JSON array and returns it.
inline ptree& add_element(ptree& array) { return array.push_back({"", ptree{}})->second; }

} // namespace beamio
