#include "rules.hpp"

#include <beamio/text/packet_text.hpp>

#include <boost/lexical_cast/try_lexical_convert.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace beamio {
namespace {

/// -1, and whatever is no integer, reads as a number at or above this: any version, or no field.
constexpr uint32_t wildcard = 0x80000000;

uint32_t number_of(const ptree& element) { return element.get_value<uint32_t>(0xFFFFFFFF); }

/// The first and the last element of an array that stands under `key`.
std::pair<const ptree&, const ptree&> ends_of(const ptree& array, const std::string& key) {
    if (array.empty())
        throw std::runtime_error("error: empty " + key + " in qzv file");
    return {array.front().second, array.back().second};
}

packet_id identity_in(const ptree& entry) {
    const auto [id, version] = ends_of(entry.get_child("ID"), "ID");
    return {number_of(id), number_of(version)};
}

std::string name_of(const ptree::value_type& entry) { return "packets[" + entry.first + ']'; }

bool selects(const ptree& entry, const packet& candidate) {
    const packet_id wanted = identity_in(entry);
    return wanted.id == candidate.id && (wanted.version >= wildcard || wanted.version == candidate.version);
}

/// The texts of the payload's fields, without whitespace and quotes.
std::vector<std::string> packet_fields(const packet& source) {
    std::stringstream text;
    write_payload(source.begin, source.end, source.id, source.version, text << flat_mode);
    std::vector<std::string> fields;
    bool quoted = false;
    // Every field comes after a comma, so there is always one to add to.
    for (char c = 0; text >> c;) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool shows_content(const ptree& entry, const packet& candidate) {
    const ptree& pairs = entry.get_child("contentID");
    const std::vector<std::string> fields = packet_fields(candidate);
    bool matched = true;
    for (const auto& pair : pairs) {
        const auto [position, text] = ends_of(pair.second, "contentID");
        const uint32_t index = number_of(position);
        if (index >= wildcard)
            continue;
        if (index >= fields.size())
            throw std::runtime_error("error: bad contentID in qzv file");
        matched = matched && fields[index] == text.data();
    }
    return matched;
}

std::string quote_unless_number(const std::string& text) {
    double number = 0;
    return boost::conversion::try_lexical_convert(text, number) && std::isfinite(number) ? text : '"' + text + '"';
}

/// The notation of the layouts: u8, s16, f32, c, c[16].
std::string type_name(const field_layout& field) {
    if (field.type == field_type::character)
        return field.length == 0 ? "c" : "c[" + std::to_string(field.length) + ']';
    const char letter = field.type == field_type::real ? 'f' : field.type == field_type::signed_integer ? 's' : 'u';
    return letter + std::to_string(field.width);
}

/// How many elements of a `content` a field takes.
size_t elements_of(const field_layout& field) {
    return field.type == field_type::character || field.length == 0 ? 1 : field.length;
}

/// The field that element `index` of a `content` goes into, if any.
const field_layout* field_for(const packet_layout& layout, size_t index) {
    for (const field_layout& field : layout.fields) {
        if (index < elements_of(field))
            return &field;
        index -= elements_of(field);
    }
    return layout.has_sequence() ? &layout.element_fields[index % layout.element_fields.size()] : nullptr;
}

/// The longest payload that the packet output writes: it makes room for the packet escaped, where each prefix word
/// may take two, and keeps a word of its ring free.
constexpr size_t max_payload_words = basic_kzpmarker::max_capacity - 2 * max_prefix_words - 1;

/// The most elements that a `content` of the layout may have: they fill a sequence no longer than its kind's longest,
/// beyond which the text reader fails, nor than a packet can carry. A kind without a sequence ignores the surplus.
size_t max_content(const packet_layout& layout) {
    if (!layout.has_sequence())
        return SIZE_MAX;
    size_t fixed = 0;
    for (const field_layout& field : layout.fields)
        fixed += elements_of(field);
    const size_t carried = (max_payload_words * word_bits - layout.fixed_bits) / layout.element_bits;
    return fixed + std::min<size_t>(layout.max_elements, carried) * layout.element_fields.size();
}

/// Whether `text` is a decimal integer, with an optional sign, that the field's bits hold.
bool holds_integer(const field_layout& field, std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    uint64_t magnitude = 0;
    const char* const end = text.data() + text.size();
    if (text.empty() || std::from_chars(text.data(), end, magnitude) != std::from_chars_result{end, std::errc{}})
        return false;
    const bool is_signed = field.type == field_type::signed_integer;
    const unsigned magnitude_bits = field.width - (is_signed ? 1 : 0);
    const uint64_t largest = magnitude_bits == 0 ? 0 : UINT64_MAX >> (64 - magnitude_bits);
    return magnitude <= (negative ? (is_signed ? largest + 1 : 0) : largest);
}

/// Whether the field reads `text` as it stands from what `quote_unless_number` makes of it. A single character would
/// take an opening quote for itself, so only one that is a number, a digit, arrives; a text arrives only in quotes,
/// which one within it would end.
bool holds_characters(const field_layout& field, const std::string& text) {
    const bool quoted = quote_unless_number(text) != text;
    if (field.length == 0)
        return text.size() == 1 && !quoted;
    return quoted && text.size() <= field.length && text.find('"') == std::string::npos;
}

/// Whether the field holds the value as the side file gives it. A number that a floating-point field cannot hold
/// does not parse, and is reported so.
bool fits(const field_layout& field, const std::string& value) {
    if (field.type == field_type::character)
        return holds_characters(field, value);
    return field.type == field_type::real || holds_integer(field, value);
}

[[noreturn]] void refuse(const std::string& value, const std::string& place, const std::string& type) {
    throw std::runtime_error("error: value " + value + " of " + place + " in qzv file does not fit " + type);
}

/// The text reader would cut an integer to its field's width, and a prefix cuts an id or version to 16 bits, without
/// a word; so such a value is refused here, by its entry and its place.
void require_fitting_values(const std::string& entry, packet_id identity, const ptree& new_packet) {
    const auto [id, version] = ends_of(new_packet.get_child("ID"), "ID");
    for (const ptree* part : {&id, &version})
        if (number_of(*part) > 0xFFFF)
            refuse(part->data(), entry + ".new_packet.ID", "u16");
    const packet_layout& layout = packet_layouts[identity.kind_of()];
    const ptree& content = new_packet.get_child("content");
    if (content.size() > max_content(layout))
        throw std::runtime_error("error: " + entry + ".new_packet.content in qzv file has " +
                                 std::to_string(content.size()) + " values; a " + identity.packet_name() +
                                 " packet takes at most " + std::to_string(max_content(layout)));
    size_t index = 0;
    for (const auto& element : content) {
        const field_layout* field = field_for(layout, index);
        if (field != nullptr && !fits(*field, element.second.data()))
            refuse(element.second.data(), entry + ".new_packet.content[" + std::to_string(index) + ']',
                   type_name(*field));
        ++index;
    }
}

/// An empty packet of identity 0.0 when the content does not parse.
packet build_packet(const std::string& entry, packet_id identity, const ptree& new_packet) {
    if (identity.kind_of() == unknown_kind)
        throw std::runtime_error("error: unknown id for new packet in qzv file");
    require_fitting_values(entry, identity, new_packet);
    std::stringstream text;
    text << flat_mode << identity;
    for (const auto& element : new_packet.get_child("content"))
        text << ", " << quote_unless_number(element.second.data());
    text << '\n';
    packet built;
    text >> identity >> built;
    return built;
}

header decode_header(const packet& source) { return {source.begin, source.end}; }

void check_header_replacement(const packet& old, const packet& replacement) {
    if (old.identity().kind_of() != header::kind)
        throw std::runtime_error("error: cannot replace arbitrary package with a header package");
    const header after = decode_header(replacement);
    const header before = decode_header(old);
    if (after.type_id().str() != before.type_id().str() || after.serial().str() != before.serial().str())
        throw std::runtime_error("error: cannot modify serial number or instrument type");
}

/// The read connection would refuse the section as well, but only once all of it is written, and as its own fault.
[[noreturn]] void refuse_header_loss(const std::string& entry, const std::string& what) {
    throw std::runtime_error("error: " + entry + " in qzv file " + what +
                             "; the header section must begin with a header packet");
}

packet replacement_for(const std::string& entry, const packet& old, const ptree& new_packet, bool opens_section) {
    const packet_id identity = identity_in(new_packet);
    packet replacement = build_packet(entry, identity, new_packet);
    if (identity.kind_of() == header::kind)
        check_header_replacement(old, replacement);
    else if (opens_section)
        refuse_header_loss(entry, "replaces the header packet by a packet of kind " + identity.packet_name());
    if (replacement.identity() != identity)
        throw std::runtime_error("override: content does not match packet id");
    return replacement;
}

} // namespace

bool verify_packet(const packet& candidate, const ptree& file_verification) {
    for (const auto& entry : file_verification)
        if (selects(entry.second, candidate))
            return shows_content(entry.second, candidate);
    return false;
}

bool override_packet(packet& candidate, ptree& packets, bool opens_section) {
    for (auto entry = packets.begin(); entry != packets.end(); ++entry) {
        const auto existing = entry->second.get_child_optional("existing_packet_identification");
        if (!existing || !selects(*existing, candidate) || !shows_content(*existing, candidate))
            continue;
        const ptree& new_packet = std::as_const(entry->second).get_child("new_packet", empty_ptree);
        const bool keep = !new_packet.empty();
        if (!keep && opens_section)
            refuse_header_loss(name_of(*entry), "drops the header packet");
        if (keep)
            candidate = replacement_for(name_of(*entry), candidate, new_packet, opens_section);
        packets.erase(entry);
        return keep;
    }
    return true;
}

void append_packets(const ptree& packets, kzp_ostream& out) {
    for (const auto& entry : packets) {
        const ptree& new_packet = entry.second.get_child("new_packet", empty_ptree);
        if (new_packet.empty())
            continue;
        const packet_id identity = identity_in(new_packet);
        if (identity.kind_of() == header::kind)
            throw std::runtime_error("error: cannot append a new header packet");
        out << identity << build_packet(name_of(entry), identity, new_packet);
    }
}

} // namespace beamio
