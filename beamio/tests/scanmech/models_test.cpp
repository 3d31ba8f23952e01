// Beams are checked against rays traced here with plain trigonometry, on tilted axes and offset origins: with the
// default axes most errors of sign cancel.

#include <support/expect.hpp>

#include <beamio/scanmech/bspline.hpp>
#include <beamio/scanmech/distortion.hpp>
#include <beamio/scanmech/gimbalmountmirror.hpp>

namespace beamio::test {
namespace {

constexpr double degree = pi / 180;
constexpr vec3 z_axis{0, 0, 1};

struct ray {
    vec3 origin, direction;
};

// The components need not be scaled, but must not all be 0, which would divide by zero.
vec3 unit(double x, double y, double z) { return 1 / std::hypot(x, y, z) * vec3{x, y, z}; }

/// Rodrigues' formula.
vec3 turned(const vec3& v, const vec3& axis, double angle) {
    // `axis` must have length 1. The first two terms swing the part of v across the axis, the last
    // restores the part along it: x turned about z by 90 degrees gives cross(z, x), which is y.
    return std::cos(angle) * v + std::sin(angle) * cross(axis, v) + (1 - std::cos(angle)) * dot(axis, v) * axis;
}

// Applies a frame angle, which turns the whole ray about z, its origin included.
ray turned(const ray& r, double angle) { return {turned(r.origin, z_axis, angle), turned(r.direction, z_axis, angle)}; }

// Signed, and in units of the direction's length. Flipping the normal changes nothing, as it
// occurs above and below the line; a ray parallel to the plane would divide by zero.
double way_to_plane(const ray& r, const vec3& point, const vec3& normal) {
    return dot(point - r.origin, normal) / dot(r.direction, normal);
}

/// Goes to the mirror, leaves at the same angle, and steps back by the way it came.
ray mirrored(const ray& r, const vec3& point, const vec3& normal) {
    const double way = way_to_plane(r, point, normal);
    // Half a turn about the normal keeps the part along it and reverses the rest; the minus sign
    // swaps the two. (1, 0, -1) on a mirror facing z becomes (-1, 0, -1) and then (1, 0, 1).
    const vec3 leaving = -1 * turned(r.direction, normal, pi);
    // Stepping back by `way` keeps ranges counted from the laser: origin + way * leaving is again
    // the point on the mirror.
    return {r.origin + way * r.direction - way * leaving, leaving};
}

/// Snell's law by angles. `normal` points the way the ray goes.
vec3 refracted(const vec3& direction, const vec3& normal, double index_ratio) {
    // Both vectors need length 1. `index_ratio` is the index behind the surface over the one
    // before it, 1.5 into glass and 1 / 1.5 out of it. A ray exactly along the normal will not do,
    // since the cross product below is then 0 and gives no axis to turn about.
    const double incidence = std::acos(dot(direction, normal));
    return turned(normal, normalised(cross(normal, direction)), std::asin(std::sin(incidence) / index_ratio));
}

struct models : ::testing::Test {
    models() {
        // With 360 counts to a circle one count is one degree, so the tests can pass degrees as
        // counts.
        base.line_circle_count = base.frame_circle_count = 360;
        base.precompute();
    }

    mirrorwheel tilted_wheel() const {
        mirrorwheel wheel(base);
        wheel.laser_origin = {0.01, -0.02, 0.03};
        wheel.laser_direction = unit(0.1, -0.2, 1);
        wheel.mirror_axis_origin = {-0.05, 0.04, 0.2};
        wheel.mirror_axis_direction = unit(0.2, 1, -0.1);
        // Normals and distances differ from facet to facet, so a beam computed with the wrong
        // facet cannot match.
        wheel.facets = {{unit(1, 0.1, 0.2), 0.03}, {unit(1, -0.3, 0.1), 0.04}, {unit(0.9, 0.2, -0.3), 0.05}};
        wheel.line_angle_0 = 10;
        return wheel;
    }

    /// Before the frame angle acts.
    static ray off_wheel(const mirrorwheel& wheel, size_t facet, double line) {
        // `line` is measured from the facet's own zero position, so nothing is added here for the
        // facet's place on the wheel.
        const vec3 normal = turned(wheel.facets[facet].normal, wheel.mirror_axis_direction, line);
        return mirrored({wheel.laser_origin, wheel.laser_direction},
                        wheel.mirror_axis_origin + wheel.facets[facet].dist * normal, normal);
    }

    ray beam_of(scanmech& model, uint32_t line_count, uint32_t frame_count) {
        // The tests change fields directly, so the derived values have to be refreshed before a
        // beam is computed. The model writes its result through the pointers it took over from
        // `base`, hence the return of `beam`. The last argument, 2, is a facet number that the
        // base model reports unchanged.
        model.precompute();
        model.beam_at_counts(line_count, frame_count, 2);
        return beam;
    }

    static auto is(const ray& expected) {
        return AllOf(::testing::Field("origin", &ray::origin, is_near(expected.origin)),
                     ::testing::Field("direction", &ray::direction, is_near(expected.direction)));
    }

    ray beam;
    scanmech base{&beam.origin, &beam.direction};
};

TEST(sincos, agrees_with_sine_and_cosine_and_is_exact_at_0_and_pi) {
    // From -7 to 14 is more than three full turns, with negative angles among them.
    for (double x = -7; x < 14; x += 0.01) {
        EXPECT_NEAR(sincos(x).sin, std::sin(x), 1e-15);
        EXPECT_NEAR(sincos(x).cos, std::cos(x), 1e-15);
    }
    EXPECT_TRUE(sincos(-0.0).cos == 1 && !std::signbit(sincos(-0.0).sin));
    // std::sin(pi) gives about 1.2e-16 because pi is rounded; here an exact 0 is required.
    EXPECT_TRUE(sincos(pi).cos == -1 && sincos(pi).sin == 0);
}

TEST_F(models, base_is_spherical_also_before_it_has_units) {
    const double s = std::sqrt(3) / 2;
    // The line angle is measured from z and the frame angle about it: x = sin 60 * cos 30 = 0.75,
    // y = sin 60 * sin 30 = 0.433, z = cos 60 = 0.5.
    EXPECT_THAT(beam_of(base, 60, 30), is({{}, {s * s, s / 2, 0.5}}));
    EXPECT_EQ(base.facet, 2);
    EXPECT_THAT(base.point_at_range(2), is_near({1.5, s, 1}));
    // No precompute() and no counts set: 2^30 is a quarter of 2^32, so the line angle is 90
    // degrees and the beam points along x.
    scanmech(&beam.origin, &beam.direction).beam_at_counts(1u << 30, 0, 0);
    EXPECT_THAT(beam.direction, is_near({1, 0, 0}, 1e-9));
}

TEST_F(models, wheel_counts_facets_and_angles_on_both_sides_of_its_zero) {
    mirrorwheel wheel = tilted_wheel();
    const struct {
        uint32_t count;
        size_t facet;
        double degrees;
    } cases[] = {{55, 0, 45}, {160, 1, 30}, {243, 2, -7}, {360 + 130, 1, 0}};
    // The angle is count - 10 - 120 * facet: 160 gives 150 - 120 = 30 and 243 gives 233 - 240 =
    // -7, so an angle just short of a facet belongs to that facet. 490 is 130 after a full turn
    // and gives 0.
    for (const auto& [count, facet, degrees] : cases) {
        EXPECT_THAT(beam_of(wheel, count, 200), is(turned(off_wheel(wheel, facet, degrees * degree), 200 * degree)));
        EXPECT_EQ(wheel.facet, static_cast<int32_t>(facet));
        EXPECT_NEAR(wheel.line_angle, degrees * degree, 1e-15);
    }
}

TEST_F(models, wheel_refuses_what_would_divide_by_zero) {
    mirrorwheel wheel = tilted_wheel();
    wheel.line_circle_count = 2;
    EXPECT_FAILURE(wheel.precompute(), std::runtime_error, HasSubstr("fewer line counts"));
    // The line count stays at 2, which is not fewer than no facets, so the empty wheel needs a
    // check of its own.
    wheel.facets.clear();
    EXPECT_FAILURE(wheel.precompute(), std::runtime_error, HasSubstr("no facets"));
}

TEST_F(models, exit_pane_shifts_the_origin_by_refraction_and_optical_path) {
    mirrorwheel_exitpane model(tilted_wheel());
    const vec3 normal = model.exit_pane_direction = unit(1, 0.2, 0.3);
    const double n = model.exit_pane_index = 1.5;
    model.exit_pane_thickness = 0.01;
    ray expected = off_wheel(model, 0, 45 * degree);
    const vec3 inside = refracted(expected.direction, normal, n);
    const double way = 0.01 / dot(inside, normal);
    // The pane has parallel faces and leaves the direction alone. The beam advances by `way`
    // inside the glass, then steps back along its direction by the optical path, which is n times
    // as long.
    expected.origin += way * inside - n * way * expected.direction;
    EXPECT_THAT(beam_of(model, 55, 70), is(turned(expected, 70 * degree)));
}

TEST_F(models, deflection_finds_its_facet_in_any_turn_and_mirrors_again) {
    mirrorwheel_deflection model(tilted_wheel());
    model.deflection_mirror_origin = {0.1, 0.2, -0.3};
    model.deflection_mirror_direction = unit(0.5, 0, -1);
    // The facet is that of (60 - line angle) degrees, in thirds of a turn.
    for (const auto& [count, facet] : {std::pair{20u, 0u}, {100u, 2u}, {250u, 1u}, {820u, 2u}, {1330u, 1u}}) {
        // The expected angle is the count itself; the wheel's zero count of 10 plays no part. For
        // count 820, 60 - 820 = -760 lies in third -7, which is facet 2 modulo 3.
        const ray expected = mirrored(off_wheel(model, facet, count * degree), model.deflection_mirror_origin,
                                      model.deflection_mirror_direction);
        EXPECT_THAT(beam_of(model, count, 70), is(turned(expected, 70 * degree))) << count;
    }
    // A NaN leaves no facet that would be right, but the number must still be a valid index into
    // the three facets.
    model.deflection_mirror_direction.y = not_a_number;
    beam_of(model, 20, 0);
    EXPECT_THAT(model.facet, ::testing::AnyOf(0, 1, 2));
}

TEST_F(models, biaxial_shifts_near_points_along_the_mirrored_aperture) {
    mirrorwheel_biaxial model(tilted_wheel());
    model.aperture_direction = unit(0.3, 1, 0);
    const vec3 normal = turned(model.facets[0].normal, model.mirror_axis_direction, 45 * degree);
    // The aperture is mirrored by the facet like the beam and then turned with the frame, so it
    // needs the same line angle of 45 and frame angle of 70 degrees.
    const vec3 sideways = turned(-1 * turned(model.aperture_direction, normal, pi), z_axis, 70 * degree);
    const auto expect_shift = [&](double range, double shift) {
        const ray r = beam_of(model, 55, 70);
        EXPECT_THAT(model.point_at_range(range), is_near(r.origin + range * r.direction + shift * sideways)) << range;
    };
    expect_shift(1, 0);
    model.biaxial_shift = {{2, 0.5}, {10, 0.25}};
    // Below the first entry its shift holds. In between it is linear: at 6.004 it is 0.5 - 0.25 *
    // 4.004 / 8 = 0.374875. Close to the last entry, beyond it and at negative ranges there is
    // none.
    for (const auto& [range, shift] : {std::pair{1.0, 0.5}, {6.004, 0.374875}, {9.995, 0.0}, {11.0, 0.0}, {-1.0, 0.0}})
        expect_shift(range, shift);
    // Two entries at one range make a jump, where interpolating between the pair would divide by
    // zero.
    model.biaxial_shift = {{0, 0.5}, {4.005f, 0.5}, {4.005f, 0.25}, {10, 0.25}};
    for (const auto& [range, shift] : {std::pair{0.005, 0.5}, {4.015, 0.25}})
        expect_shift(range, shift);
}

TEST_F(models, nodding_mirror_takes_the_frame_angle) {
    mirrorwheel_nodding model(tilted_wheel());
    model.nodding_axis_origin = {0.3, 0.1, 0.2};
    model.nodding_axis_direction = unit(0.1, 1, 0.3);
    model.nodding_facet = {unit(1, 0.2, -0.6), 0.02};
    // The frame angle turns this mirror about its own axis, so the expected beam is not turned
    // about z afterwards.
    const vec3 normal = turned(model.nodding_facet.normal, model.nodding_axis_direction, 15 * degree);
    EXPECT_THAT(beam_of(model, 55, 15),
                is(mirrored(off_wheel(model, 0, 45 * degree), model.nodding_axis_origin + 0.02 * normal, normal)));
}

TEST_F(models, wedge_follows_snells_law_and_ignores_the_frame) {
    wedge model(base);
    model.laser_origin = {0.002, -0.001, 0};
    model.laser_direction = unit(0.05, -0.1, 1);
    model.wedge_axis_origin = {0.001, 0.003, 0.1};
    const vec3 axis = model.wedge_axis_direction = unit(0.02, 0.04, -1);
    model.facet1_direction = unit(0.1, 0.05, -1);
    model.facet2_direction = unit(0.25, -0.1, 1);
    model.facet_distance = 0.02;
    model.refraction_index = 1.5;

    // facet1_direction points back at the laser, while refracted() wants normals along the ray,
    // hence the minus sign. The count is used as it is, 130 degrees.
    const vec3 entry = -1 * turned(model.facet1_direction, axis, 130 * degree);
    const vec3 exit = turned(model.facet2_direction, axis, 130 * degree);
    const double in_air = way_to_plane({model.laser_origin, model.laser_direction}, model.wedge_axis_origin, entry);
    const ray inside{model.laser_origin + in_air * model.laser_direction, refracted(model.laser_direction, entry, 1.5)};
    // The axis points towards the laser, so the exit plane lies 0.02 against it, behind the entry.
    const double in_glass = way_to_plane(inside, model.wedge_axis_origin - 0.02 * axis, exit);
    const vec3 leaving = refracted(inside.direction, exit, 1 / 1.5);

    const ray actual = beam_of(model, 130, 77);
    EXPECT_THAT(actual.direction, is_near(leaving));
    EXPECT_THAT(actual.origin,
                is_near(inside.origin + in_glass * inside.direction - (in_air + 1.5 * in_glass) * leaving));
    EXPECT_EQ(model.frame_angle, 0);
}

TEST_F(models, gimbal_turns_its_mirror_about_the_line_axis_and_then_the_frame_axis) {
    gimbalmountmirror model(base);
    model.laser_origin = {0.01, 0.02, -0.2};
    model.laser_direction = unit(0.1, 0, 1);
    model.line_mirror_axis_origin = {0.02, -0.01, 0.03};
    model.line_mirror_axis_direction = unit(0.1, 1, 0);
    const vec3 pivot = model.frame_mirror_axis_origin = {-0.03, 0.02, 0.01};
    const vec3 frame_axis = model.frame_mirror_axis_direction = unit(1, 0.1, 0.4);
    model.facet_direction = unit(0.6, 0.1, -0.8);
    model.facet_distance = 0.015;

    const vec3 normal = turned(model.facet_direction, model.line_mirror_axis_direction, 20 * degree);
    // The frame axis does not pass through the line axis, so the mirror point is turned relative
    // to the pivot; the normal, being a direction, needs only the turn itself.
    const vec3 point = pivot + turned(model.line_mirror_axis_origin + 0.015 * normal - pivot, frame_axis, 35 * degree);
    EXPECT_THAT(beam_of(model, 20, 35), is(mirrored({model.laser_origin, model.laser_direction}, point,
                                                    turned(normal, frame_axis, 35 * degree))));
    EXPECT_EQ(model.facet, 0);
}

TEST_F(models, window_turns_the_beam_about_its_own_axes_between_its_nodes) {
    mirrorwheel_windowdistortion model(tilted_wheel());
    model.t_axis = {0, std::cos(0.4), std::sin(0.4)};
    model.s_axis = {0, -std::sin(0.4), std::cos(0.4)};
    const ray plain = turned(off_wheel(model, 0, 45 * degree), 70 * degree);
    const double angle_sin = dot(model.s_axis, plain.direction);

    // Puts the beam halfway between the two nodes, so an s angle running from 0 to 0.1 gives 0.05.
    model.angle_sin_min = angle_sin - 0.125;
    model.nodes = {{0, 0}, {0, 0.1}};
    EXPECT_THAT(beam_of(model, 55, 70), is({plain.origin, turned(plain.direction, model.s_axis, 0.05)}));
    // Equal nodes leave interpolation out of it and test the order, first about t and then about
    // s, since turns about different axes do not commute.
    model.nodes = {{0.2, 0.1}, {0.2, 0.1}};
    EXPECT_THAT(beam_of(model, 55, 70).direction,
                is_near(turned(turned(plain.direction, model.t_axis, 0.2), model.s_axis, 0.1)));

    // Before the first node, beyond the last, and with steps that lead nowhere.
    for (const auto& [below, step] :
         {std::pair{-0.01, 0.25}, {0.26, 0.25}, {0.1, 0.0}, {0.1, -0.25}, {0.1, -HUGE_VAL}}) {
        model.angle_sin_min = angle_sin - below;
        model.angle_sin_inc = step;
        EXPECT_THAT(beam_of(model, 55, 70), is(plain)) << below << ' ' << step;
    }
}

TEST_F(models, cone_turns_the_beam_about_axes_that_sweep_with_it) {
    mirrorwheel_scanconedistortion model(tilted_wheel());
    const vec3 axis = unit(0.2, 0.1, 1);
    // Three times the unit axis, so the model has to normalise it itself.
    model.cone_axis_direction = 3 * axis;
    model.beam_direction_0 = unit(0.5, 0.1, 1);
    model.nodes.assign(3, {});
    EXPECT_FAILURE(model.precompute(), std::runtime_error, "scanconedistortion table too small");

    // At 90 degrees, node 1: (0 + 4 * 0.03 + 0.06) / 6 and (0.06 + 0 + 0.06) / 6.
    model.nodes = {{0, 0.06}, {0.03, 0}, {0.06, 0.06}, {0.5, 0.5}};
    const vec3 t_axis = turned(normalised(cross(model.beam_direction_0, axis)), axis, 90 * degree);
    const vec3 s_axis = cross(t_axis, turned(model.beam_direction_0, axis, 90 * degree));
    const ray plain = off_wheel(model, 0, 90 * degree);
    // Here the turn about s comes first, the reverse of the window's order. Node 3 is far larger
    // than the others and would show if it leaked into node 1.
    EXPECT_THAT(beam_of(model, 100, 0),
                is({plain.origin, turned(turned(plain.direction, s_axis, 0.02), t_axis, 0.03)}));
    // Count 9 lies one degree before the zero count, and at a negative line angle the beam is not
    // distorted.
    EXPECT_THAT(beam_of(model, 9, 0), is(off_wheel(model, 0, -degree)));
}

TEST(bspline, matches_the_closed_form_of_the_uniform_cubic) {
    const std::vector<double> knots = {0, 1, 2, 3, 4}, c = {3, -1, 4, 1, -5};
    const std::vector<double> points = {0, 0.25, 1, 1.5, 4.75, 5};
    const std::vector<double> values = eval_bspl(points, knots, c, 5, 3);
    for (size_t i = 0; i < points.size(); ++i) {
        const auto d = static_cast<size_t>(points[i]);
        const double u = points[i] - std::floor(points[i]), v = 1 - u;
        // Weights of the four coefficients around the point, wrapping after 5; (d + 4) % 5 is d -
        // 1 without going below 0. At 0 and at 5 the sum is (-5 + 4 * 3 - 1) / 6 = 1, so the curve
        // closes.
        const double expected = (v * v * v * c[(d + 4) % 5] + (3 * u * u * u - 6 * u * u + 4) * c[d % 5] +
                                 (3 * v * v * v - 6 * v * v + 4) * c[(d + 1) % 5] + u * u * u * c[(d + 2) % 5]) /
                                6;
        EXPECT_NEAR(values[i], expected, 1e-14) << points[i];
    }
    // 5 on its own is refused although it passes above as the last of several points.
    for (const std::vector<double>& outside :
         {std::vector{-0.1}, {5.0}, {4.5, 5.5}, {1.0, 99.0}, {1.0, double{not_a_number}}})
        EXPECT_FAILURE(eval_bspl(outside, knots, c, 5, 3), std::runtime_error, "inconsistent data in eval_bspl");
    // A cubic blends four coefficients at each point, and two are not enough.
    EXPECT_THROW(eval_bspl({0}, {0, 1}, {1, 1}, 2, 3), std::runtime_error);
}

} // namespace
} // namespace beamio::test
