#include <beamio/packet/packet_view.hpp>

#include <stdexcept>

namespace beamio {

void throw_short_packet() { throw std::range_error("Missing data for packet."); }

void throw_short_sequence() { throw std::range_error("Missing data for sequence."); }

} // namespace beamio
