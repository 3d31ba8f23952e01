#include <beamio/packet/packet_header.hpp>

namespace beamio {
namespace {

// The low byte of the start word, where it is no short id.
constexpr uint8_t long_form = 255;
constexpr uint8_t void_data_form = 254;
constexpr uint8_t crc32_check_form = 253;

constexpr uint32_t start_marker = 0xFFFFFF00;
constexpr size_t version_position = 32;
constexpr size_t id_position = 48;

uint8_t form_of(packet_id identity, const short_id_table& short_ids) {
    if (identity == identity_of<void_data>())
        return void_data_form;
    if (identity == identity_of<crc32_check>())
        return crc32_check_form;
    const uint8_t short_id = short_ids.short_id(identity);
    return short_id != 0 ? short_id : long_form;
}

} // namespace

void short_id_table::learn(const decltype(header::elements)& id_list) {
    const size_t count = std::min(id_list.count, max_short_id);
    entries.resize(std::max(entries.size(), count));
    for (size_t i = 0; i < count; ++i) {
        entries[i] = {id_list[i].id(), id_list[i].version()};
        by_id[entries[i]] = static_cast<uint8_t>(i + 1);
    }
}

uint8_t short_id_table::short_id(packet_id identity) const {
    const auto found = by_id.find(identity);
    return found != by_id.end() ? found->second : 0;
}

packet_header decode_packet_header(const uint32_t* begin, const uint32_t* end, const short_id_table& short_ids) {
    require_bits(begin, end, word_bits);
    switch (const auto form = get_bits<uint8_t, 8>(begin, 0)) {
    case long_form:
        require_bits(begin, end, 2 * word_bits);
        return {{get_bits<uint32_t, 16>(begin, id_position), get_bits<uint32_t, 16>(begin, version_position)},
                begin,
                begin + 2,
                end};
    case void_data_form: return {identity_of<void_data>(), begin, begin + 1, end};
    case crc32_check_form: return {identity_of<crc32_check>(), begin, begin + 1, end};
    default: return {short_ids.identity(form), begin, begin + 1, end};
    }
}

packet_header encode_packet_header(packet_id identity, const short_id_table& short_ids, uint32_t* begin,
                                   uint32_t* end) {
    const uint8_t form = form_of(identity, short_ids);
    begin[0] = start_marker | form;
    if (form != long_form)
        return {identity, begin, begin + 1, end};
    put_bits_at<uint32_t, 16, version_position>(identity.version, begin);
    put_bits_at<uint32_t, 16, id_position>(identity.id, begin);
    return {identity, begin, begin + 2, end};
}

} // namespace beamio
