/*
 * Sends geometry packets and compares the scan mechanism models that the cloud builds from them,
 * first by their parameters and then by the beams they give. A base packet adds a model, and an
 * extension packet replaces the last model with an extended one, so the order of packets matters.
 * Segments pick a model for the following shots, and without models the beam comes straight from
 * the units.
 */
#include "cloud.hpp"

#include <beamio/core/exception.hpp>
#include <beamio/scanmech/description.hpp>

namespace beamio::test {
namespace {

struct geometry : cloud_test {
    /// The last model's class, and its parameters after the three units in the order of its description.
    std::string last_model() const {
        // The description is a tree, walked depth first, so the text is the class name followed by
        // each value in order. Units and circle counts are left out with their whole subtree.
        const ptree description = description_of(*cloud.models.back());
        std::string text = description.front().first;
        const auto add = [&](const auto& self, const ptree& tree) -> void {
            text += tree.data().empty() ? "" : ' ' + tree.data();
            for (const auto& child : tree)
                if (!child.first.ends_with("_unit") && !child.first.ends_with("_circle_count"))
                    self(self, child.second);
        };
        add(add, description);
        return text;
    }

    /// A packet whose fields hold 1, 2, 3 and so on.
    template <class View>
    static words numbered(int count) {
        // Distinct numbers make a swapped or lost field show up in the text: numbered(3) holds 1,
        // 2, 3.
        values fields;
        for (int i = 1; i <= count; ++i)
            fields.emplace_back(i);
        return make<View>(fields);
    }
};

// The steps build on each other and cannot be reordered. Extensions do not stack: the window
// distortion that follows the biaxial packet starts from the bare wheel again. Fields without a
// parameter are absent from the text, such as 14 for the wheel, and the 0 in `deflection` is a
// parameter that no field fills.
TEST_F(geometry, every_field_reaches_its_parameter) {
    const std::string twelve = " 1 2 3 4 5 6 7 8 9 10 11 12";
    const std::string wheel = twelve + " 13 15 16 17 18";
    const std::string deflection = twelve + " 0 20 21 22 23 13 14 15 16 17 18";
    const std::string wedge = twelve + " 13 14 15 16 17 18 19 20";
    const std::pair<words, std::string> steps[] = {
        {numbered<device_geometry>(18), "mirrorwheel" + wheel},
        {numbered<device_geometry_1>(5), "mirrorwheel_exitpane" + wheel + " 1 2 3 4 5"},
        {numbered<biaxial_geometry>(7), "mirrorwheel_biaxial" + wheel + " 1 2 3 4 5 6 7"},
        {numbered<device_geometry_6>(12), "mirrorwheel_windowdistortion" + wheel + twelve},
        {numbered<device_geometry_7>(14), "mirrorwheel_scanconedistortion" + wheel + twelve + " 13 14"},
        {numbered<device_geometry_2>(20), "wedge" + wedge},
        {numbered<device_geometry_7>(14), "wedge_scanconedistortion" + wedge + twelve + " 13 14"},
        {numbered<device_geometry_3>(23), "mirrorwheel_deflection" + deflection},
        {numbered<device_geometry_6>(12), "mirrorwheel_deflection_windowdistortion" + deflection + twelve},
        {numbered<device_geometry_4>(28),
         "mirrorwheel_nodding" + twelve + " 13 25 26 27 28 14 15 16 17 18 19 20 21 22 23"},
        {numbered<device_geometry_5>(22), "gimbalmountmirror" + wedge + " 21 22"},
    };
    for (const auto& [packet, expected] : steps) {
        send({packet});
        EXPECT_EQ(last_model(), expected);
    }
    // Five of the eleven packets are base packets; the six extensions replaced a model and added
    // none.
    EXPECT_EQ(cloud.models.size(), 5u);
}

TEST_F(geometry, a_refused_packet_leaves_the_models_alone) {
    // The number and the function name are part of the expected message.
    const auto missing = [](int line, const std::string& text) {
        return EndsWith(R"(beamio\src\pointcloud : )" + std::to_string(line) + " : pointcloud::on_" + text +
                        " missing?");
    };
    EXPECT_FAILURE(send({make<device_geometry_7>()}), beamio_exception,
                   missing(999, "device_geometry_7: device_geometry or device_geometry_2"));
    // With a wedge as the last model, packets that extend a mirror wheel find nothing to extend.
    // The wedge does suit device_geometry_7, which is why that one now fails for its empty table
    // instead.
    send({make<device_geometry_2>()});
    const auto before = cloud.models;
    EXPECT_FAILURE(send({make<device_geometry_1>()}), beamio_exception,
                   missing(793, "device_geometry_1: device_geometry"));
    EXPECT_FAILURE(send({make<device_geometry_6>()}), beamio_exception,
                   missing(952, "device_geometry_6: device_geometry or device_geometry_3"));
    EXPECT_FAILURE(send({make<biaxial_geometry>()}), beamio_exception,
                   missing(1033, "biaxial_geometry: device_geometry"));
    EXPECT_FAILURE(send({make<device_geometry_7>()}), std::runtime_error, "scanconedistortion table too small");
    EXPECT_FAILURE(send({make<device_geometry>()}), std::runtime_error, HasSubstr("no facets"));
    EXPECT_EQ(cloud.models, before);
}

TEST_F(geometry, segments_take_turns_among_the_models_until_a_header_clears_them) {
    // The second wheel is made with half the counts to the circle, and so turns twice as far.
    send({plain_wheel(), make<units>({1, 1800, 0, 1}), plain_wheel()});
    for (const words& before :
         {make<line_start_segment_1>(), make<line_start_segment_2>(), make<line_start_segment_3>(), make<header>()})
        send({before, shot(1, 225), stop});
    const vec3 diagonal{std::sqrt(0.5), 0, std::sqrt(0.5)};
    EXPECT_THAT(cloud.shots.at(0).direction, is_near(diagonal));
    EXPECT_THAT(cloud.shots.at(1).direction, is_near({1, 0, 0}));
    EXPECT_THAT(cloud.shots.at(2).direction, is_near(diagonal));
    EXPECT_THAT(cloud.shots.at(3).direction, is_near(diagonal));
    EXPECT_THAT(cloud.models, IsEmpty());
    // The units were sent with 0 here, which would be no usable divisor.
    EXPECT_EQ(cloud.units_model.frame_circle_count, 1u);
}

// The beam is fixed when the shot opens. Worked out again at the echo, the wheel would double 90
// degrees to 180 and turn the beam to -z.
TEST_F(geometry, a_new_model_does_not_move_the_open_shot) {
    send({shot(1, 900), plain_wheel(), echo_at(2), stop});
    EXPECT_THAT(cloud.shots.at(0).direction, is_near({1, 0, 0}));
    EXPECT_THAT(point_of(cloud.reported.at(0)), is_near({2, 0, 0}));
}

} // namespace
} // namespace beamio::test
