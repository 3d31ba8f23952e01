#pragma once

#include <string>
#include <string_view>

namespace beamio {

/// scheme://authority/path?query#fragment, with absent parts empty; the authority follows the first "//", wherever it
/// stands. Nothing is decoded, and no text is refused.
struct uri_parts {
    explicit uri_parts(std::string_view uri);

    std::string scheme;
    std::string authority;
    std::string path;
    std::string query;
    std::string fragment;
};

} // namespace beamio
