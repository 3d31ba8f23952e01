#pragma once

// A model's parameters as JSON: {"<class name>": {"<parameter>": value, ...}}, with "unknown" for a plain `scanmech`.

#include <beamio/core/json.hpp>
#include <beamio/scanmech/scanmech.hpp>

namespace beamio {

/// A vector is an array of three numbers; fewer are the property tree's data error.
vec3 get_vector3(const ptree& tree, const std::string& key);
void put_vector3(ptree& tree, const std::string& key, const vec3& v);

ptree description_of(const scanmech& model);

/// Takes the parameters from the member named after the model's class ("unknown" for a plain `scanmech`), and
/// precomputes. Throws the property tree's errors and those of `precompute`; the model is then as it was.
void read_description(const ptree& description, scanmech& model);

std::ostream& operator<<(std::ostream& out, const scanmech& model);
/// Reads the whole of `in`.
std::istream& operator>>(std::istream& in, scanmech& model);

} // namespace beamio
