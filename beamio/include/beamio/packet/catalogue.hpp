#pragma once

#include <beamio/core/types.hpp>
#include <beamio/packet/kinds.hpp>

#include <array>
#include <bitset>
#include <compare>
#include <string>
#include <string_view>

namespace beamio {

/// A row number of `packet_kind_table`.
using packet_kind = unsigned;
inline constexpr packet_kind unknown_kind = 0;

/// The name of a layout on the wire, where each number has 16 bits.
struct packet_id {
    uint32_t id = 0;
    uint32_t version = 0;

    /// A version that the catalogue does not know counts as the newest of its id. Takes constant time.
    packet_kind kind_of() const;
    std::string packet_name() const;

    friend auto operator<=>(const packet_id&, const packet_id&) = default;
};

struct packet_kind_entry {
    std::string_view name;
    uint32_t id;
    uint32_t version;

    packet_id identity() const { return {id, version}; }
};

extern const std::array<packet_kind_entry, packet_kind_count> packet_kind_table;

inline std::string packet_id::packet_name() const { return std::string(packet_kind_table[kind_of()].name); }

/// The identity of the kind that the view class `View` shows.
template <class View>
packet_id identity_of() {
    return packet_kind_table[View::kind].identity();
}

using packet_kind_set = std::bitset<packet_kind_count>;

inline constexpr packet_kind_set no_packet_kinds;
inline const packet_kind_set all_packet_kinds = ~no_packet_kinds;

/// The kinds whose first packet ends the header section of a stream.
extern const packet_kind_set data_start_kinds;

} // namespace beamio
