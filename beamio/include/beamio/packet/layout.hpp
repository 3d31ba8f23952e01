#pragma once

#include <beamio/packet/catalogue.hpp>

#include <span>

namespace beamio {

enum class field_type : uint8_t { unsigned_integer, signed_integer, real, character };

struct field_layout {
    field_type type;
    uint8_t width;     ///< of the value, or of one element of an array, in bits
    uint16_t position; ///< in bits from the start of the payload, or of the sequence element
    uint16_t length;   ///< the number of elements of an array; 0 for a scalar
};

/// A kind's layout as data, for code that serves all kinds alike.
struct packet_layout {
    std::span<const field_layout> fields;
    unsigned fixed_bits; ///< where the fixed part ends and the sequence, if any, starts
    std::span<const field_layout> element_fields;
    unsigned element_bits;
    uint32_t max_elements; ///< the longest sequence that an instrument sends; received packets may be longer

    bool has_sequence() const { return element_bits != 0; }
    /// The bit at which element `i` starts, which is also the length of a payload with `i` elements.
    size_t element_start(size_t i) const { return fixed_bits + i * element_bits; }
};

/// Indexed by kind.
extern const std::array<packet_layout, packet_kind_count> packet_layouts;

} // namespace beamio
