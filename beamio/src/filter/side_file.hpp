#pragma once

// The override text as a tree.

#include <beamio/core/json.hpp>

namespace beamio {

/// Parses the override text of the stream named `stream`, whose name then names the text in a parse error. Refuses a
/// member that the filter reads, wherever it stands, when it is not of its JSON type.
ptree read_side_file(const std::string& text, const std::string& stream);

} // namespace beamio
