// A step on a failed stream does nothing, so no step needs to check the ones before it.

#include <beamio/text/packet_text.hpp>

#include "text_type.hpp"

#include <locale>

namespace beamio {
namespace {

void bracket(std::istream& in, char expected) {
    if (!is_flat_mode(in))
        match_literal(in, expected);
}

/// A whitespace character cannot be told from the blank after a comma, and skipping it would take the next element's
/// comma, or something from the next line, for the character. In the normal mode the closing brace shows the mistake.
void extract(std::istream& in, char& character) {
    std::string skipped;
    while (in.get(character) && std::isspace(character, in.getloc()))
        skipped += character;
    if (is_flat_mode(in) && skipped.size() > 1 && (character == ',' || skipped.find('\n') != std::string::npos))
        in.setstate(std::ios_base::failbit);
}

void extract(std::istream& in, auto& number) { in >> number; }

/// Reads the value that lies `offset` bits behind the field's own position.
void field_text_reader(std::istream& in, const field_layout& field, uint32_t* words, size_t offset) {
    with_text_type(field, [&](auto value) {
        extract(in, value);
        put_raw_bits(to_bits(value), words, offset + field.position, field.width);
    });
}

void array_text_reader(std::istream& in, const field_layout& field, uint32_t* words) {
    bracket(in, '[');
    for (size_t i = 0; i < field.length; ++i)
        field_text_reader(i > 0 ? match_literal(in, ',') : in, field, words, i * field.width);
    bracket(in, ']');
}

void char_array_text_reader(std::istream& in, const field_layout& field, uint32_t* words) {
    match_literal(in, '"');
    for (size_t i = 0; i < field.length; ++i) {
        char character = '\0';
        if (in.peek() != '"')
            in.get(character);
        put_bits<char, 8>(character, words, field.position + 8 * i);
    }
    match_literal(in, '"');
}

void read_element(std::istream& in, const packet_layout& layout, uint32_t* words, size_t index) {
    const bool flat = is_flat_mode(in);
    char opening = flat ? ',' : '{';
    for (const field_layout& field : layout.element_fields)
        field_text_reader(match_literal(in, std::exchange(opening, ',')), field, words, layout.element_start(index));
    if (flat)
        return;
    if (match_literal(in, '}').peek() == ',')
        in.ignore();
    in >> std::ws;
}

size_t read_sequence(std::istream& in, const packet_layout& layout, uint32_t* words, size_t capacity) {
    if (!is_flat_mode(in))
        match_literal(match_literal(in, ','), '[') >> std::ws;
    size_t count = 0;
    while (in.peek() == ',' || (in.good() && in.peek() == '{')) {
        if (count < capacity)
            read_element(in, layout, words, count++);
        else
            in.setstate(std::ios_base::failbit);
    }
    bracket(in, ']');
    return count;
}

void read_raw_words(std::istream& in, std::vector<uint32_t>& words) {
    const std::istream::sentry skip_whitespace(in);
    const format_saver saver(in);
    while (in.good() && in.peek() == ',')
        match_literal(in, ',') >> std::hex >> words.emplace_back();
}

} // namespace

size_t packet_text_reader(std::istream& in, const packet_layout& layout, uint32_t* words, size_t capacity) {
    if ((layout.fields.empty() && !layout.has_sequence()) || !std::istream::sentry(in))
        return 0;
    for (const field_layout& field : layout.fields) {
        match_literal(in, ',');
        if (field.length == 0)
            field_text_reader(in, field, words, 0);
        else if (field.type == field_type::character)
            char_array_text_reader(in, field, words);
        else
            array_text_reader(in, field, words);
    }
    return layout.has_sequence() ? read_sequence(in, layout, words, capacity) : 0;
}

bool read_payload(std::vector<uint32_t>& words, uint32_t id, uint32_t version, std::istream& in) {
    const packet_kind kind = packet_id{id, version}.kind_of();
    words.clear();
    if (kind == unknown_kind) {
        read_raw_words(in, words);
        return in.good();
    }
    const packet_layout& layout = packet_layouts[kind];
    std::vector<uint32_t> room(layout.element_start(layout.max_elements) / word_bits + 1);
    const size_t capacity =
        layout.has_sequence() ? (room.size() * word_bits - layout.fixed_bits) / layout.element_bits : 0;
    const size_t count = packet_text_reader(in, layout, room.data(), capacity);
    words.assign(room.data(), room.data() + words_for(layout.element_start(count)));
    return in.good();
}

std::istream& operator>>(std::istream& in, packet& destination) {
    const packet_id identity{static_cast<uint32_t>(in.iword(id_slot)), static_cast<uint32_t>(in.iword(version_slot))};
    const packet_id form = in.iword(unknown_name_slot) != 0 ? packet_id{} : identity;
    if (std::vector<uint32_t> words; read_payload(words, form.id, form.version, in)) {
        destination = packet(identity, std::move(words));
    } else {
        destination = packet();
        in.setstate(std::ios_base::failbit);
    }
    return in;
}

} // namespace beamio
