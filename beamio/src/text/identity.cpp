#include <beamio/text/packet_text.hpp>

namespace beamio {
namespace {

void remember(std::ios_base& stream, packet_id identity) {
    stream.iword(id_slot) = static_cast<long>(identity.id);
    stream.iword(version_slot) = static_cast<long>(identity.version);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const packet_id& identity) {
    if (const text_format_guard guard{out}) {
        if (is_flat_mode(out))
            out << identity.id << ", " << identity.version;
        else
            out << identity.packet_name() << " (" << identity.id << '.' << identity.version << ')';
        remember(out, identity);
    }
    return out;
}

std::istream& operator>>(std::istream& in, packet_id& identity) {
    packet_id found;
    std::string name;
    if (is_flat_mode(in)) {
        match_literal(in >> found.id, ',') >> found.version;
        name = found.packet_name();
    } else {
        match_literal(in >> name, '(') >> found.id;
        match_literal(in, '.') >> found.version;
        match_literal(in, ')');
    }

    const bool as_raw_words = name != found.packet_name();
    if (!in.good() || (as_raw_words && name != packet_kind_table[unknown_kind].name)) {
        in.setstate(std::ios_base::failbit);
        return in;
    }
    identity = as_raw_words ? packet_id{} : found;
    remember(in, found);
    in.iword(unknown_name_slot) = as_raw_words;
    return in;
}

} // namespace beamio
