// The notch filter, the dynamic trigger and multiple time around.

#include "cloud.hpp"

#include <beamio/core/exception.hpp>

namespace beamio::test {
namespace {

// Each table gets the same 0.5 and 1 ahead of its rows. The rows' 20 and 40 come out as 11 m and
// 21 m, which is half the value plus 1.
struct notch : cloud_test {
    static words table(int id, const values& rows) { return make<calib_table>(values{id, 1, 0, 0.5, 1} + rows); }

    /// The notch lies at 11 m up to 90 degrees and then moves out by 10 m every 90 degrees. It is 2 m to either side,
    /// and takes amplitudes up to 6 + 2 * 3 + 1.
    void send_tables(int first_id, uint32_t circle) {
        send({make<units>({0x1p-10, circle, circle, 1}), make<device_geometry_2>(), table(first_id, {90, 20, 180, 40}),
              table(first_id + 1, {0, 8}), table(14, {0, 0, 12, 4}), table(15, {0, 4}),
              make<notch_filter_modification_parameters>({1, 1, 0.5, 1, 2}), make<notch_filter>({50, 60, 99})});
    }

    /// The limits in metres and amplitude units.
    std::array<double, 3> window_at(uint32_t line, uint32_t frame) {
        // The shot has to be sent before the window is read, since with tables the window depends
        // on the shot's line or frame count.
        send({shot(1, line, frame)});
        return {cloud.notch.notch_min / 1024.0, cloud.notch.notch_max / 1024.0,
                cloud.notch.notch_max_amplitude_counts / 4.0};
    }
};

// The echo at range 0 and amplitude 0 is dropped although no window has been sent yet. With 1 to 2
// m and amplitude 5 set, echoes exactly on the limits go, while 5.25 stays. The echo at 0.999 m is
// cut to 1022 whole counts (0.999 * 1024 = 1022.976), hence 1022 / 1024.
TEST_F(notch, a_fixed_window_drops_weak_echoes_of_every_kind_limits_included) {
    EXPECT_THAT(
        ranges({shot(), echo_at(0, 0), echo_at(1, 5), make<notch_filter>({1, 2, 5}), echo_at(1, 5), echo_at(2, 5),
                echo_at(2, 5.25), echo_at(0.999, 5), make<laser_echo_qual>({1024, 1}), make<laser_echo_sw>({1024, 1})}),
        ElementsAre(1, 2, 1022 / 1024.0));
    // Limits far beyond what a range count can hold must still work as limits: the echo at 1,000
    // km goes, and the one at 3 m stays only for its amplitude of 6.
    EXPECT_THAT(ranges({make<notch_filter>({-1e30, 1e30, 5}), shot(), echo_at(1e6, 5), echo_at(3, 6)}), ElementsAre(3));
    // A limit that is not a number turns the window off; taken as 0, it would have dropped this
    // echo.
    EXPECT_THAT(ranges({make<notch_filter>({not_a_number, 9, 5}), shot(), echo_at(1, 1)}), ElementsAre(1));
}

TEST_F(notch, tables_give_a_window_for_every_256_line_counts) {
    send_tables(20, 1024);
    EXPECT_THAT(window_at(255, 600), ElementsAre(9, 13, 13));
    EXPECT_THAT(window_at(512, 0), ElementsAre(19, 23, 13));
    EXPECT_THAT(window_at(1024, 0), ElementsAre(39, 43, 13));
    EXPECT_THAT(window_at(3 * 1024 + 768, 0), ElementsAre(29, 33, 13));
}

// Tables 30 and 31 go by the frame count where 20 and 21 go by the line count. Frame 768 of 2048
// is 135 degrees, halfway between 11 m and 21 m, so 16 m.
TEST_F(notch, or_for_frame_counts) {
    send_tables(30, 2048);
    EXPECT_THAT(window_at(0, 768), ElementsAre(14, 18, 13));
}

// The two frame counts are steps 16,777,215 and 65,280, which leave the same remainder by 65,537
// and so push each other out. The second round shows that a window found there is not taken for
// the other step's.
TEST_F(notch, the_largest_circle_costs_no_more_than_the_steps_in_use) {
    send_tables(30, 0xFFFFFFFF);
    for (int round = 0; round < 2; ++round) {
        EXPECT_THAT(window_at(0, 0xFFFFFFFF), ElementsAre(39, 43, 13));
        EXPECT_THAT(window_at(0, 0xFFFFFFu % 0x10001 * 256), ElementsAre(9, 13, 13)); // kept in the same place
    }
}

// echo_at always multiplies by 1024, so after the change to 1/512 m it sends 768 and 1536 counts,
// which are 1.5 m and 3 m. Had the window kept its old counts of 1024 to 2048, the wrong echo
// would go.
TEST_F(notch, a_fixed_window_follows_later_units) {
    EXPECT_THAT(ranges({make<notch_filter>({1, 2, 5}), make<units>({0x1p-9, 8, 8, 1}), shot(), echo_at(0.75, 1),
                        echo_at(1.5, 1)}),
                ElementsAre(3));
}

// A circle of 255 counts is less than one step of 256.
TEST_F(notch, a_circle_without_steps_keeps_the_fixed_window) {
    send_tables(20, 255);
    EXPECT_THAT(window_at(9999, 0), ElementsAre(50, 60, 99));
}

// Table 20 lacks its partner 21. The second failure shows that the check is repeated and not
// passed once it has thrown; after a header, shots go through again.
TEST_F(notch, incomplete_tables_hold_the_measurement_back) {
    send({plain_wheel(), table(20, {0, 0})});
    for (const words& start : {make<meas_start>(), shot()})
        EXPECT_FAILURE(send({start}), beamio_exception,
                       EndsWith(" : 590 : pointcloud::on_check_parameters_before_measurement_starting: inconsistent "
                                "angle notchfilter tables"));
    EXPECT_THAT(ranges({make<header>(), shot(), echo_at(1)}), ElementsAre(1));
}

using dynamic_trigger = cloud_test;

// The echo of amplitude 99 takes out the weak ones 0.5 m before and 3.5 m behind it. Those 2 m
// before and 4 m behind are out of reach, and 10.25 at 10.5 m is strong enough to stay.
TEST_F(dynamic_trigger, suppresses_weak_echoes_near_a_strong_one_and_reports_at_the_end) {
    // Row 0 is for amplitudes below 20 and does nothing.
    send({make<dyntrig>({10, 20, /**/ 0, 0, 0, 0, 0, 0, /**/ 10, 1, 2, 6, 0.5, 4}), shot(), echo_at(8, 5),
          echo_at(9.5, 5), echo_at(10, 99), echo_at(10.5, 10.25), echo_at(13.5, 5), echo_at(14, 5)});
    // No target may be reported yet, because a later echo can still suppress an earlier one, as 10
    // m does with 9.5 m.
    EXPECT_EQ(cloud.events, "(");
    EXPECT_THAT(ranges({}), ElementsAre(8, IsNan(), 10, 10.5, IsNan(), 14));
    // Suppressed targets are reported too, with range and position not a number, so all six echoes
    // keep their place in the order.
    EXPECT_EQ(cloud.events, "(122223)");
    EXPECT_TRUE(std::isnan(cloud.reported.at(1).z) && cloud.reported.at(2).z == 10);
    EXPECT_THAT(ranges({shot(), echo_at(10, 19.75), echo_at(10.5, 1)}), ElementsAre(10, 10.5));
}

TEST_F(dynamic_trigger, a_suppressed_echo_still_suppresses_and_a_useless_table_does_not) {
    const packets chain = {shot(), echo_at(1, 40), echo_at(2, 5), echo_at(3, 5)};
    EXPECT_THAT(ranges(packets{make<dyntrig>({0, 1, 10, 1, 99})} + chain), ElementsAre(1, IsNan(), IsNan()));
    EXPECT_THAT(ranges(packets{make<dyntrig>({0, not_a_number, 10, 1, 99})} + chain), ElementsAre(1, 2, 3));
    EXPECT_THAT(ranges(packets{make<dyntrig>({0, 1})} + chain), ElementsAre(1, 2, 3));
    cloud.events.clear();
    send({shot(), echo_at(1), make<laser_shot_2angles_rad>(), stop});
    EXPECT_EQ(cloud.events, "(0)()");
}

/// Light is slowed so that one tick of the counter is one metre of range.
struct mta : cloud_test {
    // Half of 2^21 m/s times a tick of 2^-20 s gives 1 m.
    mta() { send({make<atmosphere_2>({0, 0, 0, 0, 0, 0, 0x1p21})}); }
};

// A fixed zone of 2 measures from the pulse before the shot: 5 m at 350 is 5 + 150 from the pulse
// at 200. A negative range goes one pulse further back: -5 + 250 from the pulse at 100. With no
// earlier pulse the range is not a number.
TEST_F(mta, a_fixed_zone_puts_echoes_on_the_beam_of_an_earlier_pulse) {
    send({make<reftab_table>({4096, 0, 0, 0}), make<nrange_table>({0, 0, 0, 0}), make<mta_settings>({2})});
    EXPECT_THAT(ranges({shot_hr(100, 0), echo_at(5)}), ElementsAre(IsNan()));
    EXPECT_THAT(ranges({shot_hr(200, 900), shot_hr(350, 1800), echo_at(5), echo_at(-5)}), ElementsAre(155, 245));

    const collector::shot& last = cloud.shots.back();
    EXPECT_THAT(point_of(last.targets[0]), is_near({155, 0, 0}));
    EXPECT_THAT(point_of(last.targets[1]), is_near({0, 0, 245}));
    EXPECT_TRUE(last.targets[0].time == 200 * 0x1p-20 && last.targets[0].mta_zone == 1 &&
                last.targets[1].mta_zone == 2);
    EXPECT_EQ(last.time, 350 * 0x1p-20);
    EXPECT_THAT(last.direction, is_near({0, 0, -1}));

    // A line stop forgets the earlier pulses, which the frame stops sent by `finish` do not. The
    // next shot then finds the pulse at 400: 470 - 400 + 5 = 75.
    EXPECT_THAT(ranges({make<line_stop>(), shot_hr(400), echo_at(5)}), ElementsAre(IsNan()));
    EXPECT_THAT(ranges({make<laser_shot_utctime_origin_direction>({470}), echo_at(5)}), ElementsAre(75));
}

// Adding 100 m for each pulse back must bring the range into 150 to 220 m. 10 becomes 110 and then
// 210, while 30 becomes 130 and then 230, misses the gate and is dropped. -240 would need a fourth
// step back and is dropped although the pulse at 1000 was sent.
TEST_F(mta, the_gate_finds_the_zone_or_drops_the_echo) {
    send({make<mta_settings_3>({0, 150, 220, 100}), shot_hr(1000), shot_hr(1100), shot_hr(1200), shot_hr(1300)});
    EXPECT_THAT(
        ranges({shot_hr(1400), echo_at(160), echo_at(60), echo_at(10), echo_at(30), echo_at(-140), echo_at(-240)}),
        ElementsAre(160, 160, 210, 160));
    EXPECT_THAT(finish(&target::mta_zone), ElementsAre(0, 1, 2, 3));
}

// The first shot is already open when the settings arrive, and the third is not an hr shot. Both
// keep the plain range of 5 m, and a negative range has no earlier pulse to go to.
TEST_F(mta, a_shot_that_records_no_pulse_keeps_its_own_time_and_beam) {
    send({shot(1 << 20, 900), make<mta_settings>({1}), echo_at(5), shot_hr(1 << 21), shot(3 << 20, 900), echo_at(5),
          echo_at(-5), stop});
    for (const size_t i : {0u, 2u}) {
        EXPECT_EQ(cloud.shots.at(i).time, static_cast<double>(i + 1));
        EXPECT_THAT(cloud.shots[i].direction, is_near({1, 0, 0}));
        EXPECT_THAT(point_of(cloud.shots[i].targets.at(0)), is_near({5, 0, 0}));
    }
    EXPECT_THAT(cloud.shots[2].targets.at(1).range, IsNan());
}

// The quotients of gate and unambiguous range are infinite, not a number and 65535. The last is
// refused while 65534 is accepted, and a refusal leaves the mode off.
TEST_F(mta, settings_without_a_usable_number_of_zones_are_refused) {
    for (const auto& [gate_high, unambiguous_range] : {std::pair{1.0, 0.0}, {0.0, 0.0}, {65535.0, 1.0}})
        EXPECT_THROW(send({make<mta_settings>({0, 0, gate_high, unambiguous_range})}), std::range_error);
    EXPECT_FALSE(cloud.mta_on);
    send({make<mta_settings>({0, 0, 65534, 1})});
    EXPECT_TRUE(cloud.mta_on);
}

} // namespace
} // namespace beamio::test
