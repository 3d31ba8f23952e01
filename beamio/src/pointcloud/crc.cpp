// A channel keeps a running CRC-32/MPEG-2 over the packets of some kinds, their words taken as big-endian bytes.

#include "impl.hpp"

#include <span>

namespace beamio {
namespace {

// A header packet assigns packet kinds to a channel, on_packet folds the words of such packets
// into the channel's CRC, and a check packet compares the result and restarts it. The folding goes
// through crc_table, which is built at compile time. The first check after a header only gives the
// CRC a defined start, so a mismatch can be reported from the second check on.
constexpr uint32_t polynomial = 0x04C11DB7;

/// `value` with its lowest `width` bits in reverse order.
constexpr uint32_t reflect_bits(uint32_t value, unsigned width) {
    // Bits above `width` end up where they were, since the loop shifts them back; reflect_bits(1,
    // 8) is 0x80.
    uint32_t result = value >> width;
    for (unsigned bit = 0; bit < width; ++bit)
        result = result << 1 | (value >> bit & 1);
    return result;
}

constexpr auto crc_table = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        uint32_t& crc = table[byte];
        // Reversed, the byte yields its highest bit first. For byte 1 only the last turn meets a
        // set bit, so table[1] is the polynomial itself.
        for (uint32_t bit = 0, input = reflect_bits(byte, 8); bit < 8; ++bit, input >>= 1)
            crc = crc << 1 ^ ((crc >> 31 ^ input) & 1 ? polynomial : 0);
    }
    return table;
}();

uint32_t fold(uint32_t crc, std::span<const uint32_t> words) {
    for (const uint32_t word : words) {
        // The four shifts bring the word's bytes to the top from the highest down, which is
        // big-endian order.
        crc ^= word;
        for (int byte = 0; byte < 4; ++byte)
            crc = crc << 8 ^ crc_table[crc >> 24];
    }
    return crc;
}

} // namespace

void pointcloud::on_packet(const packet_id& current_id, const packet_header& prefix) {
    if (state->crc_channels.empty())
        return;
    const packet_kind kind = current_id.kind_of();
    for (crc_channel& channel : state->crc_channels)
        if (channel.kinds[kind])
            channel.crc = fold(channel.crc, {prefix.begin, prefix.data_end});
}

void pointcloud::on_crc32_header(const crc32_header& packet) {
    if (packet.channel() >= state->crc_channels.size())
        state->crc_channels.resize(packet.channel() + size_t{1});
    crc_channel& channel = state->crc_channels[packet.channel()];
    // Clears the kinds, the CRC and `seen`, but keeps the count of the last check that passed for
    // a later mismatch report.
    channel = {.check_count = channel.check_count};
    for (const auto& covered : packet.identities())
        channel.kinds.set(packet_id{covered.id(), covered.version()}.kind_of());
}

void pointcloud::on_crc32_check(const crc32_check& packet) {
    if (packet.channel() >= state->crc_channels.size())
        return;
    crc_channel& channel = state->crc_channels[packet.channel()];
    const uint32_t crc = std::exchange(channel.crc, crc_channel::initial_crc);
    // A failed check leaves check_count alone, so the next report still names the last good one.
    if (std::exchange(channel.seen, true) && crc != packet.crc())
        on_crc_mismatch(packet.channel(), channel.check_count, packet.check_count());
    else
        channel.check_count = packet.check_count();
}

} // namespace beamio
