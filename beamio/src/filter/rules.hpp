#pragma once

// What the entries of an override text do to single packets. They see a packet through its flat text form.

#include <beamio/core/json.hpp>
#include <beamio/stream/packet_streams.hpp>

namespace beamio {

/// Whether the packet shows the content that the first entry selecting its identity asks for.
bool verify_packet(const packet& candidate, const ptree& file_verification);

/// Applies and removes the first entry that matches. Returns false when the packet is to be dropped.
/// `packets` holds each entry under its place in the side file, which names it in messages.
/// When `opens_section`, the packet is the section's `header`, and an entry that drops it, or puts a packet of another
/// kind in its place, is refused.
bool override_packet(packet& candidate, ptree& packets, bool opens_section);

/// Writes the new packets of all entries.
void append_packets(const ptree& packets, kzp_ostream& out);

} // namespace beamio
