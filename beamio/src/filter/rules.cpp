#include "rules.hpp"

#include <beamio/text/packet_text.hpp>

#include <boost/lexical_cast/try_lexical_convert.hpp>

#include <cmath>
#include <sstream>
#include <stdexcept>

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

/// An empty packet of identity 0.0 when the content does not parse.
packet build_packet(packet_id identity, const ptree& new_packet) {
    if (identity.kind_of() == unknown_kind)
        throw std::runtime_error("error: unknown id for new packet in qzv file");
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

packet replacement_for(const packet& old, const ptree& new_packet) {
    const packet_id identity = identity_in(new_packet);
    packet replacement = build_packet(identity, new_packet);
    if (identity.kind_of() == header::kind)
        check_header_replacement(old, replacement);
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

bool override_packet(packet& candidate, ptree& packets) {
    for (auto entry = packets.begin(); entry != packets.end(); ++entry) {
        const auto existing = entry->second.get_child_optional("existing_packet_identification");
        if (!existing || !selects(*existing, candidate) || !shows_content(*existing, candidate))
            continue;
        const ptree& new_packet = std::as_const(entry->second).get_child("new_packet", empty_ptree);
        const bool keep = !new_packet.empty();
        if (keep)
            candidate = replacement_for(candidate, new_packet);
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
        out << identity << build_packet(identity, new_packet);
    }
}

} // namespace beamio
