#include "cloud.hpp"

namespace beamio::test {
namespace {

using shots = cloud_test;

// Echoes before the first shot and after the line stop are ignored. The log ends at 1 because the
// second echo is held back until it is known whether it is the last.
TEST_F(shots, report_their_targets_with_positions_and_end_only_at_a_packet) {
    const words e = echo_at(1);
    send({e, shot(), e, e, e, shot(), e, make<line_stop>(), e, shot(), make<meas_stop>(), stop, shot(), e, e});
    EXPECT_EQ(cloud.events, "(123)(0)()(1");
}

// Flags of 5 set bits 0 and 2. For echo_1 the reflectance is relative to the amplitude: (100 - 1)
// / 4 = 24.75. The software echo's amplitude of 10 is taken as it is, not in quarters.
TEST_F(shots, each_kind_of_echo_fills_its_target) {
    send({make<line_start_segment_3>(), make<laser_shot_2angles_rad>({1 << 19, 900, 900, 77}),
          make<echo>({2048, 10, -6, 5, -3}), make<echo_1>({1024, 100, -1, 2}), make<laser_echo_qual>({3072, 10, 4, 9}),
          make<laser_echo_sw>({4096, 10}), stop});
    const std::vector<target>& t = cloud.reported;
    const auto values_of = [](const target& e) {
        return std::array<double, 7>{e.range,           e.amplitude,       e.reflectance,        e.deviation,
                                     1.0 * e.flag_bit0, 1.0 * e.flag_bit2, 1.0 * e.software_echo};
    };
    ASSERT_EQ(t.size(), 4u);
    EXPECT_THAT(values_of(t[0]), ElementsAre(2, 2.5, -1.5, -3, 1, 1, 0));
    EXPECT_THAT(values_of(t[1]), ElementsAre(1, 25, 24.75, 0, 0, 0, 0));
    EXPECT_THAT(values_of(t[2]), ElementsAre(3, 2.5, IsNan(), 9, 0, 1, 0));
    EXPECT_THAT(values_of(t[3]), ElementsAre(4, 10, 0, 0, 0, 0, 1));
    for (const target& each : t) {
        EXPECT_THAT(point_of(each), is_near({0, each.range, 0}));
        EXPECT_TRUE(each.time == 0.5 && each.systime == 0.5 && each.rad == 77 && each.segment == 2 && each.facet == 2);
    }
    send({shot(), make<laser_echo>({1024, 1})});
    EXPECT_THAT(finish(&target::deviation), ElementsAre(0));
}

TEST_F(shots, only_an_open_shot_with_a_rad_value_gets_a_stand_in_target) {
    send({make<laser_shot_2angles_rad>({1, 0, 0, 77}), stop, stop, make<laser_shot_6angles>({2}), stop});
    EXPECT_EQ(cloud.events, "(4)()");
    EXPECT_THAT(point_of(cloud.reported.at(0)), is_near({0, 0, 0.35}, 1e-7));
    EXPECT_EQ(cloud.reported[0].amplitude, 0.25);
}

// The origin is (1, -0.5, 0) and the beam points to -y, so 2 m along it ends at -2.5. The second
// such packet neither ends the open shot nor changes its time.
TEST_F(shots, a_time_stamped_shot_brings_its_own_beam_and_keeps_its_echoes) {
    send({make<laser_shot_utctime_origin_direction>({3 << 20, 0, 1 << 14, -(1 << 13), 0, 0, -(1 << 22), 0}), echo_at(2),
          make<laser_shot_utctime_origin_direction>({0, 1}), echo_at(3), stop});
    EXPECT_EQ(cloud.events, "(13)");
    EXPECT_EQ(cloud.shots.at(0).time, 3);
    EXPECT_EQ(point_of(cloud.reported.at(0)), (vec3{1, -2.5, 0}));
}

// One sync is not enough, so the first two shots lose their targets. With 51 s at counter time 2,
// the shot at 2.25 is at 51.25. At 4 the sync is lost, but the time runs on to 53, marked as not
// synchronised.
TEST(external_time, no_target_is_reported_before_the_clock_is_known) {
    constexpr uint32_t second = 1 << 20;
    const auto shot_at = [](double time) { return packets{make<laser_shot>({time * second}), make<echo>({5, 5})}; };
    collector cloud(true);
    feed(cloud, packets{plain_units(), make<pps_sync>({second, 50'000})} + shot_at(1.2) + shot_at(1.5) +
                    packets{make<pps_sync>({2 * second, 51'000})} + shot_at(2.25) + shot_at(4) +
                    packets{make<meas_stop>()});
    EXPECT_EQ(cloud.events, "()(+)(0)-(0)");
    ASSERT_EQ(cloud.reported.size(), 2u);
    EXPECT_TRUE(cloud.reported[0].time == 51.25 && cloud.reported[0].systime == 2.25 &&
                cloud.reported[0].time_synchronised);
    EXPECT_TRUE(cloud.reported[1].time == 53 && !cloud.reported[1].time_synchronised);
}

// The 32-bit counter overflows every 2^32 / 2^20 = 4096 s. Falling from 0xF0000000 to 1 s counts
// as one overflow, and the repeated sync must not add another, which would give 8194.
TEST_F(shots, the_first_counter_sync_after_the_units_starts_the_counting_of_overflows) {
    send({make<counter_sync>({0xF0000000}), shot(1 << 20), make<counter_sync>({0xF0000000}), shot(2 << 20), stop});
    EXPECT_EQ(cloud.shots.at(0).time, 4097);
    EXPECT_EQ(cloud.shots.at(1).time, 4098);
}

TEST(hooks, an_exception_does_not_mix_two_shots) {
    struct failing : collector {
        void on_shot_completed() override {
            collector::on_shot_completed();
            if (shots.size() == 1)
                throw std::runtime_error("once");
        }
    } cloud;
    const words shot = make<laser_shot>({1}), e = make<echo>({5, 5});
    EXPECT_THROW(feed(cloud, {shot, e, shot}), std::runtime_error);
    // The second shot was not opened when the first one's end threw, so this leading echo belongs
    // to no shot and must not join either.
    feed(cloud, {e, shot, e, make<meas_stop>()});
    EXPECT_EQ(cloud.events, "(0)(0)");
}

} // namespace
} // namespace beamio::test
