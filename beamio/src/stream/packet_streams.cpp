#include <beamio/stream/packet_streams.hpp>

#include <beamio/packet/header_record.hpp>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace beamio {
namespace {

constexpr size_t encoder_capacity = 0x20000;
constexpr size_t encoder_headroom = 0x10000;

void require_identity(const std::string& stream, packet_id expected, packet_id actual) {
    const auto text = [](packet_id p) { return std::to_string(p.id) + '.' + std::to_string(p.version); };
    if (actual != expected)
        throw std::runtime_error(stream + ": id mismatch: expected " + text(expected) + " got " + text(actual));
}

/// The number of words that `begin` to `end` take once escaped.
size_t escaped_size(const uint32_t* begin, const uint32_t* end) {
    return static_cast<size_t>(end - begin) +
           static_cast<size_t>(std::count_if(begin, end, [](uint32_t word) { return word >= escape_word; }));
}

/// Sizes `area` for a packet and writes its prefix. Returns where the payload goes.
uint32_t* begin_packet(basic_buffer& area, const packet& source, const short_id_table& short_ids) {
    area.resize(max_prefix_words);
    const auto prefix_size =
        encode_packet_header(source.identity(), short_ids, area.begin, area.end).data_begin - area.begin;
    area.resize(static_cast<size_t>(prefix_size + (source.end - source.begin)));
    return area.begin + prefix_size;
}

} // namespace

std::shared_ptr<basic_rconnection> kzp_istream::open(std::shared_ptr<basic_rconnection> source) {
    if (source) {
        decoder.emplace(source, decoder_kzpmarker::default_capacity, decoder_kzpmarker::default_headroom, false);
        current = {};
    }
    at_end = !source;
    return std::exchange(connection, std::move(source));
}

void kzp_istream::close() {
    if (const auto attached = open(nullptr))
        attached->close();
}

kzp_istream& kzp_istream::operator>>(packet_id& identity) {
    if (at_end)
        return *this;
    current = {};
    basic_buffer area;
    decoder->read(area);
    at_end = area.empty();
    if (at_end)
        return *this;
    identity = current = decode_packet_header(area.begin, area.end, short_ids);
    if (identity == identity_of<header>())
        short_ids.learn(header(current.data_begin, current.data_end).id_list());
    return *this;
}

kzp_istream& kzp_istream::operator>>(packet& destination) {
    if (!at_end) {
        destination = packet(current, {});
        destination.begin = current.data_begin;
        destination.end = current.data_end;
    }
    return *this;
}

void kzp_istream::expect(packet_id identity) const { require_identity("kzp_istream", identity, current); }

uint16_t kzp_istream::read_raw(char* destination, uint16_t length) {
    at_end = true;
    return decoder ? decoder->read_raw(destination, length) : 0;
}

std::shared_ptr<basic_wconnection> kzp_ostream::open(std::shared_ptr<basic_wconnection> sink) {
    auto previous = connection;
    close();
    encoder = std::make_unique<encoder_kzpmarker>(sink, encoder_capacity, encoder_headroom, false);
    encoder->write(area);
    connection = std::move(sink);
    return previous;
}

void kzp_ostream::close() {
    area = {};
    connection.reset();
    if (const auto closing = std::move(encoder)) {
        closing->close();
        closing->flush();
    }
}

kzp_ostream& kzp_ostream::operator<<(const packet_id& identity) {
    expected = identity;
    return *this;
}

kzp_ostream& kzp_ostream::operator<<(const packet& source) {
    if (expected != packet_id{})
        require_identity("kzp_ostream", expected, source.identity());
    if (source.identity() == identity_of<header>())
        build_header(source);
    else
        std::copy(source.begin, source.end, begin_packet(reserve_room(source), source, short_ids));
    encoder->write(area);
    return *this;
}

basic_buffer& kzp_ostream::reserve_room(const packet& source) {
    // Each prefix word takes at most two once escaped.
    encoder->reserve(area, max_prefix_words + static_cast<size_t>(source.end - source.begin),
                     2 * max_prefix_words + escaped_size(source.begin, source.end));
    return area;
}

void kzp_ostream::build_header(const packet& source) {
    const header_record record(header(source.begin, source.end));
    // A reader finds the header before it knows any short id, so the header itself has none.
    short_id_table announced;
    const uint32_t* payload = begin_packet(area, source, announced);
    header rebuilt(payload, area.end, false);
    record.store(rebuilt);
    announced.learn(rebuilt.id_list());
    short_ids = std::move(announced);
}

} // namespace beamio
