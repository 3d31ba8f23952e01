#include <beamio/text/packet_text.hpp>

#include "text_type.hpp"

namespace beamio {
namespace {

void bracket(std::ostream& out, const char* text) {
    if (!is_flat_mode(out))
        out << text;
}

/// Writes the value that lies `offset` bits behind the field's own position.
void field_text_writer(std::ostream& out, const field_layout& field, const uint32_t* words, size_t offset) {
    const uint64_t bits = get_raw_bits(words, offset + field.position, field.width);
    with_text_type(field, [&]<class T>(T) { out << from_bits<T>(bits, field.width); });
}

void array_text_writer(std::ostream& out, const field_layout& field, const uint32_t* words) {
    bracket(out, "[ ");
    for (size_t i = 0; i < field.length; ++i)
        field_text_writer(out << (i > 0 ? ", " : ""), field, words, i * field.width);
    bracket(out, " ]");
}

void char_array_text_writer(std::ostream& out, const field_layout& field, const uint32_t* words) {
    out << '"';
    for (size_t i = 0; i < field.length; ++i) {
        const char character = get_bits<char, 8>(words, field.position + 8 * i);
        if (character == '\0')
            break;
        out << character;
    }
    out << '"';
}

void write_sequence(std::ostream& out, const packet_layout& layout, const uint32_t* words, size_t count) {
    bracket(out, "[");
    for (size_t i = 0; i < count; ++i) {
        bracket(out << (i > 0 ? ", " : ""), "{");
        const char* separator = "";
        for (const field_layout& field : layout.element_fields)
            field_text_writer(out << std::exchange(separator, ", "), field, words, layout.element_start(i));
        bracket(out, "}");
    }
    bracket(out, "]");
}

void write_raw_words(std::ostream& out, const uint32_t* begin, const uint32_t* end) {
    const format_saver saver(out);
    out << std::showbase << std::hex;
    for (const uint32_t word : std::span(begin, end))
        out << ", " << word;
}

} // namespace

void packet_text_writer(std::ostream& out, const packet_layout& layout, const uint32_t* words, size_t count) {
    const text_format_guard guard(out);
    if (!guard)
        return;
    for (const field_layout& field : layout.fields) {
        out << ", ";
        if (field.length == 0)
            field_text_writer(out, field, words, 0);
        else if (field.type == field_type::character)
            char_array_text_writer(out, field, words);
        else
            array_text_writer(out, field, words);
    }
    if (layout.has_sequence())
        write_sequence(out << ", ", layout, words, count);
}

bool write_payload(const uint32_t* begin, const uint32_t* end, uint32_t id, uint32_t version, std::ostream& out) {
    const packet_kind kind = packet_id{id, version}.kind_of();
    const packet_layout& layout = packet_layouts[kind];
    if (kind == unknown_kind) {
        write_raw_words(out, begin, end);
    } else if (layout.has_sequence()) {
        packet_text_writer(out, layout, begin, sequence_size(begin, end, layout.fixed_bits, layout.element_bits));
    } else {
        require_bits(begin, end, layout.fixed_bits);
        packet_text_writer(out, layout, begin, 0);
    }
    return out.good();
}

} // namespace beamio
