/*
 * Gives the plain scanner its beam: counts become angles, and the angles a direction in spherical
 * coordinates from a zero origin.
 */
#include <beamio/scanmech/scanmech.hpp>

namespace beamio {

scanmech::scanmech(vec3* origin, vec3* direction) : origin(origin), direction(direction) {
    *origin = *direction = {};
    scanmech::precompute();
}

void scanmech::precompute() {
    line_angle_unit = pi * 2 / line_circle_count;
    frame_angle_unit = pi * 2 / frame_circle_count;
}

void scanmech::beam_at_angles(int32_t, double line, double frame) {
    // `line` is measured from the z axis, so 0 points along +z whatever `frame` is.
    line_turn = sincos(line);
    frame_turn = sincos(frame);
    *origin = {};
    *direction = {line_turn.sin * frame_turn.cos, line_turn.sin * frame_turn.sin, line_turn.cos};
}

void scanmech::beam_at_counts(uint32_t line_count, uint32_t frame_count, int32_t segment) {
    aim(segment, line_angle_unit * line_count, frame_angle_unit * frame_count);
}

} // namespace beamio
