#pragma once

#include <beamio/stream/connection.hpp>

namespace beamio {

/// Copies one header section from `input` to `output`, verifying, replacing, dropping and appending packets as the
/// JSON `override_text` says (docs/override.md). `input` must stand at the start of the `header` packet, and stays
/// open. Every byte taken from it is represented in `output`: what was read beyond the section follows unchanged.
void replace_parameters(std::shared_ptr<basic_rconnection> input, const std::shared_ptr<basic_wconnection>& output,
                        const std::string& override_text);

} // namespace beamio
