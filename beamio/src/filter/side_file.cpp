#include "side_file.hpp"

#include <boost/property_tree/json_parser/error.hpp>

#include <algorithm>
#include <stdexcept>

namespace beamio {
namespace {

// The tree keeps no JSON types. An array is a node whose children have no keys, an object one whose children have
// keys; an empty array or object is a node without children or value, as is the empty text.

bool is_array(const ptree& value) {
    return value.data().empty() && std::ranges::all_of(value, [](const auto& child) { return child.first.empty(); });
}

bool is_object(const ptree& value) {
    return value.data().empty() && std::ranges::none_of(value, [](const auto& child) { return child.first.empty(); });
}

/// The reader makes the texts "null", "true" and "false" of those values, so these texts are refused with them.
bool is_number_or_text(const ptree& value) {
    const std::string& text = value.data();
    return value.empty() && text != "null" && text != "true" && text != "false";
}

void require(bool holds, const std::string& place, const char* type) {
    if (!holds)
        throw std::runtime_error("error: " + place + " in qzv file is not " + type);
}

using check = void (*)(const ptree& value, const std::string& place);

/// Checks the member `key` of the value at `place`, if it has one.
void member(const ptree& parent, const std::string& key, const std::string& place, check of_type) {
    if (const auto child = parent.get_child_optional(key))
        of_type(*child, place.empty() ? key : place + '.' + key);
}

void anything(const ptree&, const std::string&) {}

template <check element>
void array_of(const ptree& value, const std::string& place) {
    require(is_array(value), place, "an array");
    size_t index = 0;
    for (const auto& child : value)
        element(child.second, place + '[' + std::to_string(index++) + ']');
}

void number_or_text(const ptree& value, const std::string& place) {
    require(is_number_or_text(value), place, "a number or a text");
}

/// A verification entry, or the identification of an existing packet.
void identification(const ptree& value, const std::string& place) {
    require(is_object(value), place, "an object");
    member(value, "ID", place, array_of<number_or_text>);
    member(value, "contentID", place, array_of<array_of<number_or_text>>);
}

void new_packet(const ptree& value, const std::string& place) {
    require(is_object(value), place, "an object");
    member(value, "ID", place, array_of<anything>);
    member(value, "content", place, array_of<number_or_text>);
}

void override_entry(const ptree& value, const std::string& place) {
    require(is_object(value), place, "an object");
    member(value, "existing_packet_identification", place, identification);
    member(value, "new_packet", place, new_packet);
}

ptree parsed(const std::string& text, const std::string& stream) {
    try {
        return parse_json(text);
    } catch (const boost::property_tree::json_parser::json_parser_error& failure) {
        // The reader is given the text alone. A recording's side file is named after it, as is its connection.
        throw boost::property_tree::json_parser::json_parser_error(failure.message(), "qzv file of " + stream,
                                                                   failure.line());
    }
}

} // namespace

ptree read_side_file(const std::string& text, const std::string& stream) {
    ptree side_file = parsed(text, stream);
    require(is_object(side_file), "top level", "an object");
    member(side_file, "file_verification", "", array_of<identification>);
    member(side_file, "packets", "", array_of<override_entry>);
    return side_file;
}

} // namespace beamio
