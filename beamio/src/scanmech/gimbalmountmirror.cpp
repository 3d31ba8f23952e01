/*
 * Computes the beam of a single mirror that turns about a line axis, which in turn is carried
 * round a frame axis, by reflecting the laser in the mirror's plane.
 */
#include <beamio/scanmech/gimbalmountmirror.hpp>

namespace beamio {

void gimbalmountmirror::precompute() {
    scanmech::precompute();
    line_rotation = {line_mirror_axis_direction, {facet_direction}};
}

void gimbalmountmirror::beam_at_counts(uint32_t line_count, uint32_t frame_count, int32_t) {
    scanmech::beam_at_counts(line_count, frame_count, 0);
}

void gimbalmountmirror::beam_at_angles(int32_t, double line, double frame) {
    line_turn = sincos(line);
    frame_turn = sincos(frame);
    const vec3 n = line_rotation.normal_at(line_turn);
    // Distance of the mirror plane from a point on the frame axis, which the frame turn leaves
    // unchanged. It equals `facet_distance` when both axis origins coincide.
    const double dist = dot(n, line_mirror_axis_origin + facet_distance * n - frame_mirror_axis_origin);

    const facet_rotation parts(frame_mirror_axis_direction, {n});
    const vec3 normal = frame_turn.sin * parts.tangential + (frame_turn.cos * parts.radial + parts.axial);
    const vec3 on_mirror = frame_mirror_axis_origin + dist * normal;
    *direction = reflect(laser_direction, normal);
    *origin = 2 * dot(on_mirror - laser_origin, normal) * normal + laser_origin;
}

} // namespace beamio
