#include <beamio/packet/basic_packets.hpp>

namespace beamio {

bool basic_packets::dispatch(const uint32_t* begin, const uint32_t* end) {
    const packet_header prefix = decode_packet_header(begin, end, short_ids);
    packet_id current_id = prefix;
    for (packet_kind kind = current_id.kind_of();;) {
        if (wanted_kinds[kind]) {
            on_packet(current_id, prefix);
            deliver(kind, prefix);
        }
        // All versions above the kind's own are this same kind: one packet must not count as many.
        current_id.version = std::min(current_id.version, packet_kind_table[kind].version);
        if (current_id.version == 0)
            return false;
        --current_id.version;
        const packet_kind older = current_id.kind_of();
        if (older == kind)
            return false;
        kind = older;
    }
}

void basic_packets::deliver(packet_kind kind, const packet_header& prefix) {
    if (kind == header::kind)
        short_ids.learn(header(prefix.data_begin, prefix.data_end).id_list());

    switch (kind) {
#define BEAMIO_CASE(name)                                                                                              \
    case name::kind: return on_##name(name(prefix.data_begin, prefix.data_end));
        BEAMIO_FOR_EACH_PACKET_KIND(BEAMIO_CASE)
#undef BEAMIO_CASE
    default: return on_unknown(prefix.id, prefix.version, prefix.data_begin, prefix.data_end);
    }
}

} // namespace beamio
