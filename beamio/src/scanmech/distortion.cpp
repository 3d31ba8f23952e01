/*
 * Bends beam directions by rotations looked up in a table. `build_table` turns the nodes into
 * quaternions, evenly spaced over the sine of an angle for the window and over the line angle for
 * the cone, and must run before `corrected`. Both corrections blend two neighbouring entries and
 * leave a direction outside the table as it is.
 */
#include <beamio/scanmech/distortion.hpp>

#include <beamio/scanmech/bspline.hpp>

#include <stdexcept>

namespace beamio {
namespace {

constexpr size_t cone_table_steps = 1024;
// Maps radians to table positions: pi lands at 512.
constexpr double cone_table_scale = cone_table_steps / (pi * 2);
constexpr size_t cubic = 3;

/// Turns `direction` by the rotation that the table gives at position `x`; by none outside the table.
vec3 turned_by_table(const vec3& direction, const std::vector<quaternion>& table, double x) {
    const auto i = interval_index(x, table.size());
    if (!i)
        return direction;
    // Position 2.25 takes three quarters of entry 2 and one quarter of entry 3. Such a sum is
    // generally shorter than a unit quaternion, hence the normalisation.
    const double f = x - static_cast<double>(*i);
    return rotate(normalised((1 - f) * table[*i] + f * table[*i + 1]), direction);
}

/// The first `count` multiples of a turn's `steps`-th part.
std::vector<double> angles(size_t steps, size_t count) {
    std::vector<double> result(count);
    for (size_t i = 0; i < count; ++i)
        result[i] = pi * 2 / static_cast<double>(steps) * static_cast<double>(i);
    return result;
}

std::vector<double> spline(const std::vector<double>& points, const std::vector<rotation_node>& nodes,
                           double rotation_node::*angle) {
    // The node angles act as spline coefficients, not as points to pass through: a node of 0.6
    // between neighbours of 0 gives 0.4 at its own angle.
    std::vector<double> coefficients(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        coefficients[i] = nodes[i].*angle;
    return eval_bspl(points, angles(nodes.size(), nodes.size()), coefficients, pi * 2, cubic);
}

} // namespace

void window_correction::build_table() {
    // The nodes turn about y and z; this takes those axes to the window's.
    const quaternion to_window = rotation_about(cross(t_axis, s_axis), std::atan2(t_axis.z, t_axis.y));
    distortion_table.clear();
    for (const rotation_node& node : nodes) {
        const quaternion rotation = quaternion_from_angles(0, node.t_rot_angle, node.s_rot_angle);
        distortion_table.push_back(to_window * (rotation * conjugate(to_window)));
    }
    sin_step_inverse = 1 / angle_sin_inc;
}

vec3 window_correction::corrected(const vec3& direction, double) const {
    const double angle_sin = dot(s_axis, direction);
    // With a minimum of -0.5 and a step of 0.1, a sine of -0.25 gives position 2.5. The test of
    // the step keeps out the infinite inverse of a zero step.
    if (angle_sin_min < angle_sin && angle_sin_inc > 0)
        return turned_by_table(direction, distortion_table, (angle_sin - angle_sin_min) * sin_step_inverse);
    return direction;
}

void cone_correction::build_table() {
    if (nodes.size() <= cubic)
        throw std::runtime_error("scanconedistortion table too small");
    // One entry more than there are steps, so that the last step also has an entry at its upper
    // end.
    const std::vector<double> line_angles = angles(cone_table_steps, cone_table_steps + 1);
    const std::vector<double> s_angles = spline(line_angles, nodes, &rotation_node::s_rot_angle);
    const std::vector<double> t_angles = spline(line_angles, nodes, &rotation_node::t_rot_angle);
    const vec3 t_axis = normalised(cross(beam_direction_0, cone_axis_direction));
    const vec3 s_axis = cross(t_axis, beam_direction_0);
    distortion_table.resize(line_angles.size());
    for (size_t i = 0; i < line_angles.size(); ++i) {
        // The axes are set up for the beam at line angle 0, so they are swept round the cone along
        // with it.
        const quaternion sweep = rotation_about(cone_axis_direction, line_angles[i]);
        distortion_table[i] =
            rotation_about(rotate(sweep, t_axis), t_angles[i]) * rotation_about(rotate(sweep, s_axis), s_angles[i]);
    }
}

vec3 cone_correction::corrected(const vec3& direction, double line_angle) const {
    return turned_by_table(direction, distortion_table, line_angle * cone_table_scale);
}

} // namespace beamio
