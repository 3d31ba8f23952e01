/*
 * Chooses the connection class for a source by the scheme of its URI.
 */
#include <beamio/source/file_rconnection.hpp>
#include <beamio/source/qdgm_rconnection.hpp>
#include <beamio/source/qstr_rconnection.hpp>
#include <beamio/source/uri_parts.hpp>

namespace beamio {

std::unique_ptr<basic_rconnection> basic_rconnection::create(const std::string& uri, const std::string& continuation,
                                                             const std::string& override_text) {
    const std::string scheme = uri_parts(uri).scheme;
    if (scheme == "qstr")
        return std::make_unique<qstr_rconnection>(uri, continuation, override_text);
    if (scheme == "qdgm")
        return std::make_unique<qdgm_rconnection>(uri, continuation, override_text);
    // Whatever has none of the three schemes is taken as a file name: `scan.bin` becomes
    // `file:scan.bin`, and an unfamiliar scheme stays part of the name.
    return std::make_unique<file_rconnection>(scheme == "file" ? uri : "file:" + uri, continuation, override_text);
}

} // namespace beamio
