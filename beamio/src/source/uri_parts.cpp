#include <beamio/source/uri_parts.hpp>

#include "text_cursor.hpp"

namespace beamio {

uri_parts::uri_parts(std::string_view uri) {
    std::string_view rest = uri;
    if (const std::string_view first = take_until(rest, ":/?#"); rest.starts_with(':')) {
        scheme = first;
        rest.remove_prefix(1);
    } else {
        rest = uri;
    }
    if (skip_past(rest, "//"))
        authority = take_until(rest, "/?#");
    path = take_until(rest, "?#");
    if (rest.starts_with('?'))
        query = take_until(rest, "#").substr(1);
    if (skip_past(rest, "#"))
        fragment = rest;
}

} // namespace beamio
