#pragma once

#include <beamio/packet/packet_header.hpp>

namespace beamio {

/// Turns the words of a packet into calls of typed handlers, `on_<kind>` for every kind of the catalogue.
/// Derive from it virtually and override the handlers you need. A view is valid during its call only.
class basic_packets {
public:
    virtual ~basic_packets() = default;

    /// Delivers one packet, prefix included, to the handler of its kind and then to the handlers of all older versions
    /// of its id, each once. Throws std::range_error for a packet too short for its kind; that and a handler's
    /// exception end the delivery. Not reentrant. Always returns false.
    virtual bool dispatch(const uint32_t* begin, const uint32_t* end);

    /// Other kinds reach neither their handler nor `on_packet`.
    packet_kind_set wanted_kinds = all_packet_kinds;

protected:
    /// Called before each handler, with the identity as which the packet is about to be delivered.
    virtual void on_packet(const packet_id& /*current_id*/, const packet_header&) {}

#define BEAMIO_HANDLER(name)                                                                                           \
    virtual void on_##name(const name&) {}
    BEAMIO_FOR_EACH_PACKET_KIND(BEAMIO_HANDLER)
#undef BEAMIO_HANDLER

    virtual void on_unknown(uint32_t /*id*/, uint32_t /*version*/, const uint32_t* /*begin*/, const uint32_t* /*end*/) {
    }

private:
    void deliver(packet_kind kind, const packet_header& prefix);

    short_id_table short_ids;
};

} // namespace beamio
