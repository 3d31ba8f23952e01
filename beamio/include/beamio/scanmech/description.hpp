#pragma once

// A model's parameters as JSON: {"<class name>": {"<parameter>": value, ...}}.

#include <beamio/core/json.hpp>
#include <beamio/scanmech/scanmech.hpp>

namespace beamio {

ptree description_of(const scanmech& model);

/// Takes the parameters from the member named after the model's class, and precomputes. Throws the property tree's
/// errors and those of `precompute`; the model is then as it was.
void read_description(const ptree& description, scanmech& model);

std::ostream& operator<<(std::ostream& out, const scanmech& model);
/// Reads the whole of `in`.
std::istream& operator>>(std::istream& in, scanmech& model);

} // namespace beamio
