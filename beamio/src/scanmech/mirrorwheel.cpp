/*
 * Reflects the laser at a rotating wheel of facets, with variants that add a second mirror, an
 * exit pane or a shift that depends on range. `precompute` must run after the configuration
 * changes and before a beam is computed. `beam_at_counts` turns counts into a facet and angles,
 * and `reflect_at_wheel` stores the ray as it is before the frame turn, which the variants build
 * on. The reflected origin is the laser origin's mirror image, so distances from it include the
 * path to the facet.
 */
#include <beamio/scanmech/mirrorwheel.hpp>

#include <stdexcept>

namespace beamio {

mirrorwheel::mirrorwheel(const scanmech& base) : scanmech(base) { mirrorwheel::precompute(); }

void mirrorwheel::precompute() {
    if (facets.empty())
        throw std::runtime_error("mirrorwheel has no facets");
    // Fewer counts than facets would make `counts_per_facet` zero, and `beam_at_counts` divides by
    // it.
    if (line_circle_count < facets.size())
        throw std::runtime_error("mirrorwheel has fewer line counts per turn than facets");
    scanmech::precompute();
    counts_per_facet = line_circle_count / static_cast<uint32_t>(facets.size());
    laser_offset = laser_origin - mirror_axis_origin;
    facet_rotations.resize(facets.size());
    for (size_t i = 0; i < facets.size(); ++i)
        facet_rotations[i] = {mirror_axis_direction, facets[i]};
}

void mirrorwheel::beam_at_counts(uint32_t line_count, uint32_t frame_count, int32_t) {
    // Counts left over by the integer division wrap to facet 0: with 10000 counts and 3 facets
    // each facet has 3333, and count 9999 gives 3 % 3.
    const uint32_t facet_index = line_count / counts_per_facet % static_cast<uint32_t>(facet_rotations.size());
    // The angle starts anew at every facet, and `line_angle_0` is in counts, not radians.
    const double counts = static_cast<double>(line_count % counts_per_facet) - line_angle_0;
    aim(static_cast<int32_t>(facet_index), counts * line_angle_unit, frame_angle_unit * frame_count);
}

void mirrorwheel::reflect_at_wheel(int32_t facet_index, double line, double frame) {
    line_turn = sincos(line);
    frame_turn = sincos(frame);
    const facet_rotation& mirror = facet_rotations[static_cast<size_t>(facet_index)];
    mirror_normal = mirror.normal_at(line_turn);
    reflected_direction = reflect(laser_direction, mirror_normal);
    // Mirrors the laser origin in the facet plane: if it lies at 5 along the normal and the plane
    // at 2, it moves back by 6, to -1.
    reflected_origin = laser_origin - 2 * (dot(laser_offset, mirror_normal) - mirror.dist) * mirror_normal;
}

void mirrorwheel::beam_at_angles(int32_t facet_index, double line, double frame) {
    reflect_at_wheel(facet_index, line, frame);
    set_beam(about_z(frame_turn, reflected_origin), about_z(frame_turn, reflected_direction));
}

void mirrorwheel_exitpane::precompute() {
    mirrorwheel::precompute();
    const vec3& e = exit_pane_direction;
    pane_index_term = (1 - exit_pane_index) * (exit_pane_index + 1);
    pane_offset = exit_pane_thickness * e;
    const double diagonal = pane_index_term * exit_pane_thickness;
    pane_matrix = {vec3{diagonal, 0, 0} - pane_offset.x * e, vec3{0, diagonal, 0} - pane_offset.y * e,
                   vec3{0, 0, diagonal} - pane_offset.z * e};
}

void mirrorwheel_exitpane::beam_at_angles(int32_t facet_index, double line, double frame) {
    mirrorwheel::beam_at_angles(facet_index, line, frame);
    const vec3& r = reflected_direction;
    // The pane shifts the ray without turning it. At normal incidence, with index 1.5 and
    // thickness 10, the origin moves back by 5, the extra optical path.
    const double incidence = dot(r, exit_pane_direction);
    const double k = 1 / std::sqrt(incidence * incidence - pane_index_term);
    const vec3 product{dot(pane_matrix[0], r), dot(pane_matrix[1], r), dot(pane_matrix[2], r)};
    *origin += about_z(frame_turn, k * product + pane_offset);
}

void mirrorwheel_deflection::precompute() {
    mirrorwheel::precompute();
    const vec3& d = deflection_mirror_direction;
    const auto count = static_cast<double>(facets.size());
    // Half a facet is added so that cutting off the fraction finds the nearest facet, and two
    // whole turns so that the difference in `beam_at_counts` stays positive for a line angle
    // within one turn.
    facet_angle_offset = std::atan2(-d.y, -d.z) + pi / count + pi * 4;
    facets_per_radian = count / (pi * 2);
    deflection_offset = 2 * dot(deflection_mirror_origin, d) * d;
}

void mirrorwheel_deflection::beam_at_counts(uint32_t line_count, uint32_t frame_count, int32_t) {
    const double line = line_angle_unit * line_count;
    const double remainder = std::fmod(facet_angle_offset - line, pi * 2);
    const double within_turn = remainder < 0 ? remainder + pi * 2 : remainder;
    // Only rounding up to a whole turn, or NaN, lies outside.
    const size_t count = facet_rotations.size();
    const size_t facet_index = table_index(within_turn * facets_per_radian, count).value_or(count - 1);
    aim(static_cast<int32_t>(facet_index), line, frame_angle_unit * frame_count);
}

void mirrorwheel_deflection::beam_at_angles(int32_t facet_index, double line, double frame) {
    mirrorwheel::beam_at_angles(facet_index, line, frame);
    const vec3& d = deflection_mirror_direction;
    *direction += about_z(frame_turn, -2 * dot(reflected_direction, d) * d);
    *origin += about_z(frame_turn, -2 * dot(reflected_origin, d) * d + deflection_offset);
}

void mirrorwheel_biaxial::precompute() {
    mirrorwheel::precompute();
    shift_samples.clear();
    shift_range_max = 0;
    // With no samples and a maximum of 0, `point_at_range` adds no shift.
    if (biaxial_shift.empty())
        return;

    // Resampled at equal steps, so that an echo finds its shift without a search.
    constexpr size_t sample_count = 1000;
    shift_range_max = biaxial_shift.back().range;
    shift_step = shift_range_max / sample_count;
    struct point {
        double range, shift;
    };
    point from{0, biaxial_shift[0].shift};
    // Below the first point, that point's shift holds. If it lies at range 0, the width is 0 and
    // the loop takes the shift without dividing.
    point to{biaxial_shift[0].range, biaxial_shift[0].shift};
    size_t next = 1;
    for (double x = 0; shift_samples.size() < sample_count;) {
        const double width = to.range - from.range;
        shift_samples.push_back(width == 0 ? to.shift
                                           : ((x - from.range) * to.shift + (to.range - x) * from.shift) / width);
        x += shift_step;
        if (x > to.range) {
            from = to;
            to = next < biaxial_shift.size() ? point{biaxial_shift[next].range, biaxial_shift[next].shift}
                                             : point{to.range + 1, 0};
            ++next;
        }
    }
}

void mirrorwheel_biaxial::beam_at_angles(int32_t facet_index, double line, double frame) {
    mirrorwheel::beam_at_angles(facet_index, line, frame);
    // Kept for `point_at_range`, so the beam has to be set before a point is asked for.
    shift_direction = about_z(frame_turn, reflect(aperture_direction, mirror_normal));
}

vec3 mirrorwheel_biaxial::point_at_range(double range) const {
    const vec3 point = mirrorwheel::point_at_range(range);
    const auto i =
        range > 0 && range < shift_range_max ? interval_index(range / shift_step, shift_samples.size()) : std::nullopt;
    if (!i)
        return point;
    // With a maximum of 100 the step is 0.1, and range 25.05 falls halfway between samples 250 and
    // 251.
    const double f = std::fmod(range, shift_step) / shift_step;
    return (shift_samples[*i + 1] * f + (1 - f) * shift_samples[*i]) * shift_direction + point;
}

void mirrorwheel_nodding::precompute() {
    mirrorwheel::precompute();
    nodding_rotation = {nodding_axis_direction, nodding_facet};
}

void mirrorwheel_nodding::beam_at_angles(int32_t facet_index, double line, double frame) {
    reflect_at_wheel(facet_index, line, frame);
    // The frame angle turns a second mirror about its own axis, in place of turning the ray about
    // z.
    const vec3 normal = nodding_rotation.normal_at(frame_turn);
    *direction = reflect(reflected_direction, normal);
    *origin =
        reflected_origin - 2 * (dot(reflected_origin - nodding_axis_origin, normal) - nodding_rotation.dist) * normal;
}

} // namespace beamio
