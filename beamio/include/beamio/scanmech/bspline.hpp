#pragma once

#include <beamio/core/types.hpp>

#include <vector>

namespace beamio {

/// The values at ascending `points` of the periodic B-spline of degree `order` that has, over one period, the given
/// ascending knots and one coefficient for each.
/// Throws std::runtime_error when a point lies outside that period or the tables do not fit together.
std::vector<double> eval_bspl(const std::vector<double>& points, const std::vector<double>& knots,
                              const std::vector<double>& coefficients, double period, size_t order);

} // namespace beamio
