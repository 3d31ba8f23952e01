/*
 * Builds packets from plain lists of values by following the library's own layout tables.
 * make_packet fills the fixed part, then adds sequence elements until the values run out, and
 * raw_packet puts the prefix in front. feed passes finished packets to a receiver.
 */
#include "packets.hpp"

#include <beamio/packet/layout.hpp>

#include <stdexcept>

namespace beamio::test {
namespace {

// The width picks float or double before the bits are taken, since half the bits of a double are
// not a float.
uint64_t bits_of(double number, const field_layout& field) {
    if (field.type != field_type::real)
        return to_bits(static_cast<int64_t>(number));
    return field.width == 32 ? to_bits(static_cast<float>(number)) : to_bits(number);
}

/// Stores the values from `next` on in the fields of one record, as far as they last.
void fill(words& payload, size_t start, std::span<const field_layout> fields, std::span<const value>& next) {
    for (const field_layout& field : fields) {
        // A text takes one value for the whole array, while a numeric array of length 3 takes
        // three. Length 0 marks a single field.
        const bool is_text = field.type == field_type::character && field.length > 0;
        for (size_t i = 0; i < (is_text || field.length == 0 ? 1u : field.length) && !next.empty(); ++i) {
            const size_t position = start + field.position + i * field.width;
            // The text has to fit its field; a shorter one leaves zeros behind it.
            for (size_t c = 0; c < next.front().text.size(); ++c)
                put_bits<char, 8>(next.front().text[c], payload.data(), position + 8 * c);
            if (!is_text)
                put_raw_bits(bits_of(next.front().number, field), payload.data(), position, field.width);
            next = next.subspan(1);
        }
    }
}

} // namespace

words raw_packet(packet_id identity, const words& payload) {
    return words{0xFFFFFFFF, identity.id << 16 | identity.version} + payload;
}

words make_packet(packet_id identity, const values& fields) {
    const packet_layout& layout = packet_layouts[identity.kind_of()];
    std::span<const value> next = fields;
    words payload(words_for(layout.fixed_bits));
    fill(payload, 0, layout.fields, next);
    for (size_t start = layout.fixed_bits; !next.empty(); start += layout.element_bits) {
        // Without a sequence there is no place for the values left over, and the loop ends only
        // when none are left.
        if (!layout.has_sequence())
            throw std::logic_error("too many values for " + identity.packet_name());
        payload.resize(words_for(start + layout.element_bits));
        fill(payload, start, layout.element_fields, next);
    }
    return raw_packet(identity, payload);
}

words parameters_packet(const std::string& json) {
    values fields = {json.size()};
    // Each character becomes a number of its own and so one sequence element.
    fields.insert(fields.end(), json.begin(), json.end());
    return make<kzp_parameters>(fields);
}

void feed(basic_packets& receiver, const packets& stream) {
    for (const words& packet : stream) {
        // The copy leaves behind spare capacity that resizing may have given the original.
        const words exact(packet);
        receiver.dispatch(exact.data(), exact.data() + exact.size());
    }
}

} // namespace beamio::test
