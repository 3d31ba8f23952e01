#pragma once

#include <beamio/packet/views.hpp>

#include <array>

namespace beamio {

/// A plain copy of a `header` packet.
struct header_record {
    /// Byte for byte as in the packet: a text of 16 characters has no terminating zero.
    using text = std::array<char, 16>;

    struct entry {
        uint16_t version;
        uint16_t id;
    };

    /// Throws std::range_error when the packet lists more identities than `id_list` holds.
    explicit header_record(const header& view);

    /// Writes the record into the words under `view`. Throws std::range_error when they are too few.
    void store(header& view) const;

    text type_id{};
    text build{};
    text serial{};
    uint32_t count = 0;
    std::array<entry, 254> id_list{};
};

} // namespace beamio
