#include <beamio/text/stream_state.hpp>

namespace beamio {

const int id_slot = std::ios_base::xalloc();
const int version_slot = std::ios_base::xalloc();
const int unknown_name_slot = std::ios_base::xalloc();
const int flat_mode_slot = std::ios_base::xalloc();

std::ios_base& flat_mode(std::ios_base& stream) {
    stream.iword(flat_mode_slot) |= 1;
    return stream;
}

bool is_flat_mode(std::ios_base& stream) { return (stream.iword(flat_mode_slot) & 1) != 0; }

std::istream& match_literal(std::istream& in, char expected) {
    if (char found = 0; in >> found && found != expected)
        in.setstate(std::ios_base::failbit);
    return in;
}

text_format_guard::text_format_guard(std::ostream& out) : sentry(out), saver(out) {
    out << std::scientific << std::dec;
    out.precision(16);
}

} // namespace beamio
