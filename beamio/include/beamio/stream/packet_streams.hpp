#pragma once

// Streams of whole packets, without the preamble. Each packet is two steps: its identity, then its payload.

#include <beamio/packet/packet.hpp>
#include <beamio/packet/packet_header.hpp>
#include <beamio/stream/kzpmarker.hpp>

#include <concepts>
#include <optional>

namespace beamio {

class kzp_istream {
public:
    /// Starts reading from `source` and returns the previous connection, which is not closed.
    /// Null only detaches: what was read ahead can still be had from `read_raw`.
    std::shared_ptr<basic_rconnection> open(std::shared_ptr<basic_rconnection> source);
    bool is_open() const { return connection != nullptr; }
    /// Closes the connection too, which the destructor does not.
    void close();

    /// Moves on to the next packet. At the end, these three leave their argument alone.
    kzp_istream& operator>>(packet_id& identity);

    /// The current packet. Its words stay valid until the next identity is read.
    kzp_istream& operator>>(packet& destination);

    /// The same as a view. Throws std::runtime_error unless the packet has exactly the view's identity.
    template <std::derived_from<basic_packet_view> View>
    kzp_istream& operator>>(View& view) {
        if (!at_end) {
            expect(identity_of<View>());
            view = View(current.data_begin, current.data_end);
        }
        return *this;
    }

    /// Ends the reading of packets and takes bytes that were read ahead. Returns their number.
    uint16_t read_raw(char* destination, uint16_t length);

    bool at_end = true;

private:
    void expect(packet_id identity) const;

    std::shared_ptr<basic_rconnection> connection;
    std::optional<decoder_kzpmarker> decoder;
    short_id_table short_ids;
    packet_header current{};
};

class kzp_ostream {
public:
    /// Starts writing to `sink` and returns the previous connection, flushed and closed.
    std::shared_ptr<basic_wconnection> open(std::shared_ptr<basic_wconnection> sink);
    /// Flushes and closes the connection. So does the destructor, which however cannot report a failure.
    void close();

    /// The identity that the following packets must have; 0.0 accepts all.
    kzp_ostream& operator<<(const packet_id& identity);

    /// A `header` packet also sets the short ids of the packets after it. The room grows for any packet that a decoder
    /// can read, up to `basic_kzpmarker::max_capacity` words, escapes included; a larger packet throws
    /// std::out_of_range or beamio_exception, having written nothing.
    kzp_ostream& operator<<(const packet& source);

private:
    /// Makes `area` hold the packet, and the encoder's ring hold it escaped.
    basic_buffer& reserve_room(const packet& source);
    void build_header(const packet& source);

    std::shared_ptr<basic_wconnection> connection;
    std::unique_ptr<encoder_kzpmarker> encoder;
    basic_buffer area;
    short_id_table short_ids;
    packet_id expected;
};

} // namespace beamio
