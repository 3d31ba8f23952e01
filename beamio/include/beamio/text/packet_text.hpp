#pragma once

// One packet as one line of text: its identity, then every field of its kind.
//
//     arange_table (104.0), 2.5000000000000000e-01, [{3}, {-4}]      normal mode
//     104, 0, 2.5000000000000000e-01, 3, -4                          after `flat_mode`
//     unknown (9999.0), 0x1, 0, 0x12ab                               no known kind: raw words
//
// Reading fails through the stream's state, and also when it meets the end of the input: end a text with a line end.
// These do not read back: non-finite numbers, a quote in a text, whitespace in `kzp_parameters`, an empty sequence in
// the flat mode, and an unknown packet without words.

#include <beamio/packet/layout.hpp>
#include <beamio/packet/packet.hpp>
#include <beamio/packet/views.hpp>
#include <beamio/text/stream_state.hpp>

#include <concepts>

namespace beamio {

std::ostream& operator<<(std::ostream& out, const packet_id& identity);
std::istream& operator>>(std::istream& in, packet_id& identity);

/// Writes what follows the identity and returns `out.good()`.
/// Throws std::range_error, having written nothing, when the payload is too short for its kind.
bool write_payload(const uint32_t* begin, const uint32_t* end, uint32_t id, uint32_t version, std::ostream& out);

/// Reads what follows the identity into `words` and returns `in.good()`. An integer is cut to its field's width; one
/// beyond the 16-, 32- or 64-bit type of its text fails the stream.
bool read_payload(std::vector<uint32_t>& words, uint32_t id, uint32_t version, std::istream& in);

/// Reads the payload for the identity last read from `in`. After a failure the packet is empty, with identity 0.0.
std::istream& operator>>(std::istream& in, packet& destination);

/// Writes the fields of a payload that holds the layout's fixed part and `count` sequence elements.
void packet_text_writer(std::ostream& out, const packet_layout& layout, const uint32_t* words, size_t count);

/// Reads into words with room for the fixed part and `capacity` elements. Returns the number of elements begun.
size_t packet_text_reader(std::istream& in, const packet_layout& layout, uint32_t* words, size_t capacity);

template <std::derived_from<basic_packet_view> View>
std::ostream& operator<<(std::ostream& out, const View& view) {
    size_t count = 0;
    if constexpr (requires { view.elements; })
        count = view.elements.count;
    packet_text_writer(out, packet_layouts[View::kind], view.data(), count);
    return out;
}

/// The view's words must be writable. Afterwards it covers the sequence elements that the text held.
template <std::derived_from<basic_packet_view> View>
std::istream& operator>>(std::istream& in, View& view) {
    auto* words = const_cast<uint32_t*>(view.data());
    if constexpr (requires { view.elements; })
        view.elements.resize(packet_text_reader(in, packet_layouts[View::kind], words, view.elements.size()));
    else
        packet_text_reader(in, packet_layouts[View::kind], words, 0);
    return in;
}

} // namespace beamio
