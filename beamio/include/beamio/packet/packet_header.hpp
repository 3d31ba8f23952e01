#pragma once

#include <beamio/packet/views.hpp>

#include <map>
#include <vector>

namespace beamio {

/// The one-byte names that a stream's `header` packet gives to the identities it lists.
class short_id_table {
public:
    static constexpr size_t max_short_id = 252;

    /// Names the n-th identity of the list n, up to `max_short_id`. What an earlier, longer list taught stays.
    void learn(const decltype(header::elements)& id_list);

    /// (0, `short_id`), which is of no known kind, when the table has no such entry.
    packet_id identity(uint8_t short_id) const {
        return short_id >= 1 && short_id <= entries.size() ? entries[short_id - 1] : packet_id{0, short_id};
    }

    /// 0 when the identity has none.
    uint8_t short_id(packet_id identity) const;

private:
    std::vector<packet_id> entries;
    std::map<packet_id, uint8_t> by_id;
};

/// The prefix of a packet: a start word whose low byte is a short id, stands for `crc32_check` (253) or `void_data`
/// (254), or announces a second word with id and version (255).
struct packet_header : packet_id {
    const uint32_t* begin; ///< the start word
    const uint32_t* data_begin;
    const uint32_t* data_end;
};

inline constexpr size_t max_prefix_words = 2;

/// Throws std::range_error when the words end inside the prefix.
packet_header decode_packet_header(const uint32_t* begin, const uint32_t* end, const short_id_table& short_ids);

/// Writes the shortest prefix for `identity` at `begin`, where `max_prefix_words` must fit.
packet_header encode_packet_header(packet_id identity, const short_id_table& short_ids, uint32_t* begin, uint32_t* end);

} // namespace beamio
