/*
 * Traces the laser through a rotating glass wedge, refracting it at the entry and exit faces, with
 * no frame motion.
 */
#include <beamio/scanmech/wedge.hpp>

namespace beamio {

void wedge::precompute() {
    scanmech::precompute();
    facet1_rotation = {wedge_axis_direction, {facet1_direction}};
    facet2_rotation = {wedge_axis_direction, {facet2_direction}};
    facet1_offset = wedge_axis_origin - laser_origin;
    facet2_offset = facet1_offset - facet_distance * wedge_axis_direction;
    index_term = refraction_index * refraction_index - 1;
}

void wedge::beam_at_counts(uint32_t line_count, uint32_t, int32_t segment) {
    aim(segment, line_angle_unit * line_count, 0);
}

void wedge::beam_at_angles(int32_t, double line, double) {
    line_turn = sincos(line);
    const vec3 entry_normal = facet1_rotation.normal_at(line_turn);
    const vec3 exit_normal = facet2_rotation.normal_at(line_turn);

    // Snell's law in vector form, at both faces. `inside` has the length of the refraction index.
    const double b = dot(entry_normal, laser_direction);
    // `b` must be negative, the entry normal facing the laser: with b = -1 and index 1.5, `inside`
    // is 1.5 times the laser direction.
    const vec3 inside = -(std::sqrt(b * b + index_term) + b) * entry_normal + laser_direction;
    const double g = dot(exit_normal, inside);
    *direction = inside + (std::sqrt(g * g - index_term) - g) * exit_normal;

    const vec3 air_path = dot(facet1_offset, entry_normal) / b * laser_direction;
    const vec3 glass_path = dot(exit_normal, facet2_offset - air_path) / g * inside;
    // The origin is set back from the exit point by the optical length, so that a distance counted
    // from it includes the slower way through the glass.
    const double optical_length = refraction_index * length(glass_path) + length(air_path);
    *origin = laser_origin + air_path + glass_path - optical_length * *direction;
}

} // namespace beamio
