/*
 * Checks that the models turn into text and back without loss. text_of() assembles the expected
 * text from a class name and the key strings below, read() feeds it to a model, and written()
 * takes the model's own text back for comparison. Other tests cover numbers that are not finite,
 * the state a read leaves behind without a separate precompute(), and malformed text, which has to
 * raise an exception and leave the model alone. The fixture supplies the beam vectors and the base
 * that the tested models are built from.
 */
#include <support/expect.hpp>

#include <beamio/scanmech/description.hpp>
#include <beamio/scanmech/distortion.hpp>
#include <beamio/scanmech/gimbalmountmirror.hpp>

#include <limits>
#include <sstream>

namespace beamio::test {
namespace {

// The comparison is literal, so keys stand in the order in which a model writes them and numbers
// in the form it gives them: 0.10000000000000001 is the double 0.1 with 17 significant digits. The
// float in the biaxial table has 9, 0.100000001.
const std::string wheel_keys =
    R"("laser_origin":["1","2","3"],"laser_direction":["0","0","1"],)"
    R"("mirror_axis_origin":["4","5","6"],"mirror_axis_direction":["0","1","0"],"line_angle_0":"-7",)"
    R"("facets":[{"normal":["1","0","0"],"dist":"0.10000000000000001"},{"normal":["0","0","1"],"dist":"2"}])";
const std::string wedge_keys =
    R"("laser_origin":["1","2","3"],"laser_direction":["0","0","1"],"wedge_axis_origin":["4","5","6"],)"
    R"("wedge_axis_direction":["0","0","-1"],"facet1_direction":["7","8","9"],)"
    R"("facet2_direction":["3","2","1"],"facet_distance":"0.5","refraction_index":"1.25")";
const std::string deflection_keys =
    R"(,"deflection_mirror_origin":["7","8","9"],"deflection_mirror_direction":["1","0","0"])";
const std::string node = R"({"t_rot_angle":"0.25","s_rot_angle":"-0.5"})";
const std::string window_keys =
    R"(,"t_axis":["1","1","0"],"s_axis":["0","1","1"],"angle_sin_min":"-1","angle_sin_inc":"2")";
// Four nodes are the fewest the cone distortion accepts; the failing reads below take one away to
// get "table too small".
const std::string nodes = R"(,"nodes":[)" + node + ',' + node + ',' + node + ',' + node + ']';
const std::string cone_keys = R"(,"cone_axis_direction":["1","1","0"],"beam_direction_0":["0","1","1"])";

std::string text_of(const std::string& name, const std::string& keys) {
    // 4294967295 is the largest 32-bit count, so a detour through a signed type would show. Empty
    // `keys` must not leave a comma behind, or the text would no longer match.
    return "{\"" + name + R"(":{"range_unit":"0.25","line_circle_count":"8","frame_circle_count":"4294967295")" +
           (keys.empty() ? "" : ",") + keys + "}}";
}

std::string written(const scanmech& model) {
    std::stringstream stream;
    stream << model;
    std::string text;
    // Extraction with >> skips white space, so the comparison does not depend on how the model
    // indents its output.
    for (char c = 0; stream >> c;)
        text += c;
    return text;
}

// The stream is a temporary and its state is gone afterwards, so a failed read can reach the
// caller only as an exception.
void read(const std::string& text, scanmech& model) { std::istringstream(text) >> model; }

struct description : ::testing::Test {
    static void expect_round_trip(scanmech&& model, const std::string& name, const std::string& keys) {
        read(text_of(name, keys), model);
        EXPECT_EQ(written(model), text_of(name, keys));
    }

    // Declared before the models because `base` is given their addresses; they have to live as
    // long as any model built from it.
    vec3 origin, direction;
    const scanmech base{&origin, &direction};
    mirrorwheel wheel{base};
};

TEST_F(description, every_class_writes_back_what_it_read) {
    const mirrorwheel_deflection deflection(wheel);
    expect_round_trip(scanmech(base), "unknown", "");
    expect_round_trip(mirrorwheel(base), "mirrorwheel", wheel_keys);
    expect_round_trip(wedge(base), "wedge", wedge_keys);
    expect_round_trip(mirrorwheel_exitpane(wheel), "mirrorwheel_exitpane",
                      wheel_keys +
                          R"(,"exit_pane_thickness":"3","exit_pane_index":"4","exit_pane_direction":["0","1","0"])");
    expect_round_trip(mirrorwheel_deflection(wheel), "mirrorwheel_deflection", wheel_keys + deflection_keys);
    expect_round_trip(mirrorwheel_biaxial(wheel), "mirrorwheel_biaxial",
                      wheel_keys +
                          R"(,"aperture_direction":["0","1","0"],"biaxial_shift":[["1","0.100000001"],["9","0"]])");
    expect_round_trip(mirrorwheel_nodding(wheel), "mirrorwheel_nodding",
                      wheel_keys + R"(,"nodding_axis_origin":["7","8","9"],"nodding_axis_direction":["1","0","0"],)"
                                   R"("nodding_facet":{"normal":["0","1","0"],"dist":"3"})");
    expect_round_trip(
        gimbalmountmirror(base), "gimbalmountmirror",
        R"("laser_origin":["1","2","3"],"laser_direction":["1","0","0"],"line_mirror_axis_origin":["4","5","6"],)"
        R"("line_mirror_axis_direction":["0","0","1"],"frame_mirror_axis_origin":["7","8","9"],)"
        R"("frame_mirror_axis_direction":["-1","0","0"],"facet_direction":["0","-1","0"],"facet_distance":"3")");
    expect_round_trip(mirrorwheel_deflection_windowdistortion(deflection), "mirrorwheel_deflection_windowdistortion",
                      wheel_keys + deflection_keys + window_keys + nodes);
    expect_round_trip(mirrorwheel_windowdistortion(wheel), "mirrorwheel_windowdistortion",
                      wheel_keys + window_keys + nodes);
    expect_round_trip(wedge_scanconedistortion(wedge(base)), "wedge_scanconedistortion",
                      wedge_keys + cone_keys + nodes);
    expect_round_trip(mirrorwheel_scanconedistortion(wheel), "mirrorwheel_scanconedistortion",
                      wheel_keys + cone_keys + nodes);
}

TEST_F(description, numbers_that_are_not_finite_read_back_as_written) {
    using ::testing::NanSensitiveDoubleNear, ::testing::NanSensitiveFloatNear;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::string text = text_of("mirrorwheel_biaxial", wheel_keys + R"(,"aperture_direction":["0","1","0"],)"
                                                                         R"("biaxial_shift":[["1","0.100000001"]])");
    // 0.1 has no exact binary form, so with a tolerance of 0 it comes back only if enough digits
    // were written. The matchers take a NaN as equal to any other NaN, so the sign of the negative
    // one is not checked.
    for (const double number : {0.1, double{not_a_number}, -double{not_a_number}, infinity, -infinity}) {
        mirrorwheel_biaxial model(wheel), copy(wheel);
        read(text, model);
        // Reading the text first gives the model two facets and one shift; without them the at()
        // calls here would throw.
        model.range_unit = model.laser_origin.y = model.facets.at(1).dist = number;
        model.biaxial_shift.at(0).shift = static_cast<float>(number);
        std::stringstream stream;
        stream << model;
        stream >> copy;
        EXPECT_THAT(copy.range_unit, NanSensitiveDoubleNear(number, 0));
        EXPECT_THAT(copy.laser_origin.y, NanSensitiveDoubleNear(number, 0));
        EXPECT_THAT(copy.facets.at(1).dist, NanSensitiveDoubleNear(number, 0));
        EXPECT_THAT(copy.biaxial_shift.at(0).shift, NanSensitiveFloatNear(static_cast<float>(number), 0));
    }
}

TEST_F(description, reading_precomputes_and_needs_no_nodes) {
    mirrorwheel_windowdistortion model(wheel);
    // Leftover nodes make sure that the empty table seen afterwards comes from the read and not
    // from a fresh model.
    model.nodes.resize(3);
    read(text_of("mirrorwheel_windowdistortion", wheel_keys + window_keys), model);
    EXPECT_THAT(model.nodes, IsEmpty());
    // Count 5 less the zero count of -7 makes 12 counts of 45 degrees, 540 in all. Facet 1 of 2
    // sits at 180 degrees, which leaves 360, or 2 pi.
    model.beam_at_counts(5, 0, 0);
    EXPECT_EQ(model.facet, 1);
    EXPECT_DOUBLE_EQ(model.line_angle, 2 * pi);
}

TEST_F(description, a_failed_read_leaves_the_model_as_it_was) {
    // Replaces the first occurrence only. `from` has to occur in the text, since replace() throws
    // std::out_of_range for the position that a failed find() returns.
    const auto changed = [](const std::string& from, const std::string& to) {
        std::string text = text_of("mirrorwheel_scanconedistortion", wheel_keys + cone_keys + nodes);
        return text.replace(text.find(from), from.size(), to);
    };
    // The last two texts are well formed, but three nodes are too few for the table and one line
    // count is too few for two facets. precompute() raises the same messages, so such checks have
    // to pass before the model takes any value over.
    const std::pair<std::string, const char*> faults[] = {
        {"{", "expected"},
        {std::string(20'000, '['), "too deeply nested"},
        {text_of("mirrorwheel", wheel_keys), "No such node (mirrorwheel_scanconedistortion)"},
        {changed("beam_direction_0", "other"), "No such node (beam_direction_0)"},
        {changed("-7", "seven"), "conversion of data"},
        {changed(R"(["0","1","1"])", "[0, 1]"), "conversion of data"},
        {changed(node + ',', ""), "scanconedistortion table too small"},
        {changed(R"("8")", "1"), "fewer line counts"},
    };
    // One model goes through all the faults and is compared with its first text each time, so a
    // value left by any of them would show.
    mirrorwheel_scanconedistortion model(wheel);
    const std::string before = written(model);
    for (const auto& fault : faults) {
        EXPECT_FAILURE(read(fault.first, model), std::runtime_error, HasSubstr(fault.second));
        EXPECT_EQ(written(model), before);
    }
}

} // namespace
} // namespace beamio::test
