#pragma once

#include <beamio/stream/connection.hpp>

namespace beamio {

/// The most bytes that the filter writes for one header section, far above what an instrument sends.
inline constexpr size_t max_header_section = size_t{64} << 20;

/// Copies one header section from `input` to `output`, verifying, replacing, dropping and appending packets as the
/// JSON `override_text` says (docs/override.md). `input` must stand at the start of the `header` packet, and stays
/// open. Every byte taken from it is represented in `output`: what was read beyond the section follows unchanged.
/// Throws std::runtime_error rather than write more than `max_section` bytes.
void replace_parameters(std::shared_ptr<basic_rconnection> input, const std::shared_ptr<basic_wconnection>& output,
                        const std::string& override_text, size_t max_section = max_header_section);

} // namespace beamio
