#include <support/expect.hpp>

#include <beamio/packet/bits.hpp>
#include <beamio/pointcloud/systime_sync.hpp>

namespace beamio::test {
namespace {

constexpr uint32_t second = 10'000'000;
constexpr double period = 429.4967296;

/// Locked at counter time 2 s, external time 101 s.
systime_sync locked(double pulse_repetition_rate = not_a_number) {
    systime_sync base;
    base.pulse_repetition_rate = pulse_repetition_rate;
    base.pps_sync(second, 100'000);
    EXPECT_FALSE(base.synchronised);
    base.pps_sync(2 * second, 101'000);
    EXPECT_TRUE(base.synchronised);
    return base;
}

TEST(time_base, counts_only_large_steps_back_as_overflows) {
    systime_sync base;
    EXPECT_DOUBLE_EQ(base.convert(400 * second).systime, 400);
    EXPECT_DOUBLE_EQ(base.convert(300 * second).systime, 300);
    EXPECT_DOUBLE_EQ(base.convert(second).systime, period + 1);
    EXPECT_TRUE(std::isnan(base.convert(second).time));

    base.configure(1, 1, 1, 1, 64, 1);
    base.convert_hr(5);
    EXPECT_EQ(base.convert_hr(4).systime, 4);
    EXPECT_EQ(base.convert_hr(0).systime, 0x1p64);
}

TEST(time_base, the_plain_counter_is_as_wide_as_the_units_leave_it) {
    const struct {
        double hr_unit;
        unsigned hr_bits;
        double largest;
    } cases[] = {{1.0 / 300, 16, 255}, {4, 16, 65535}, {0, 8, 255}, {not_a_number, 8, 255}, {1e-30, 64, 0}};
    for (const auto& [hr_unit, hr_bits, largest] : cases) {
        systime_sync base;
        base.configure(1, 1, hr_unit, 1, hr_bits, 0);
        EXPECT_EQ(base.convert(0xFFFFFFFF).systime, largest) << hr_unit;
    }
}

TEST(time_base, extrapolates_from_the_last_good_point_before_the_shot) {
    systime_sync base = locked();
    EXPECT_DOUBLE_EQ(base.convert(2 * second + second / 2).time, 101.5);
    EXPECT_DOUBLE_EQ(base.pps_sync(3 * second, 102'500).systime, 2); // disagrees
    EXPECT_DOUBLE_EQ(base.pps_sync(3 * second, 101'000).time, 101);  // repeats
    base.pps_sync(3 * second, 102'001);                              // the rate is the mean of 1 and 1.001
    EXPECT_DOUBLE_EQ(base.convert(3 * second).time, 102);
    EXPECT_DOUBLE_EQ(base.convert(4 * second).time, 103.0015);
}

TEST(time_base, loses_the_lock_after_a_limit_and_regains_it) {
    for (const auto& [rate, limit] : {std::pair{double{not_a_number}, 1.5}, {1e6, 5.0}}) {
        systime_sync base = locked(rate);
        base.convert(static_cast<uint32_t>((1.99 + limit) * second));
        EXPECT_TRUE(base.synchronised);
        EXPECT_DOUBLE_EQ(base.convert(8 * second).time, 107);
        EXPECT_TRUE(!base.synchronised && base.has_reference);
        base.pps_sync(9 * second, 108'000);
        EXPECT_FALSE(base.synchronised);
        base.pps_sync(10 * second, 109'000);
        EXPECT_TRUE(base.synchronised);
    }
}

TEST(time_base, a_first_shot_from_before_the_overflow_gets_a_time_before_it) {
    EXPECT_NEAR(locked().convert(0 - second).time, 98, 1e-9);

    systime_sync base;
    base.configure(1e-7, 0.001, 1e-7, 1e-6, 32, 0);
    base.pps_sync_hr(second, 100'000'000);
    base.pps_sync_hr(2 * second, 101'000'000);
    EXPECT_NEAR(base.convert_hr(0 - second).systime, -1, 1e-9);
}

TEST(time_base, a_first_point_from_before_an_overflow_that_the_shots_have_passed_lies_before_it) {
    // The PPS edge is 0.2 ms older than the last shot, whose counter has already overflowed.
    systime_sync base;
    constexpr uint32_t before_the_overflow = 0u - 1000;
    base.convert(before_the_overflow);
    base.convert(1000);
    EXPECT_NEAR(base.pps_sync(before_the_overflow, 100'000).systime, period - 1e-4, 1e-9);
    base.pps_sync(second - 1000, 101'000);
    EXPECT_NEAR(base.convert(second).time, 101.0001, 1e-9);
}

TEST(time_base, goes_on_across_midnight_the_weekend_and_an_overflow) {
    for (const uint32_t wrap : {86'400'000u, 604'800'000u}) {
        systime_sync base;
        base.pps_sync(0 - second / 2, wrap - 400);
        const auto [systime, time] = base.pps_sync(second / 2, 600);
        EXPECT_TRUE(base.synchronised);
        EXPECT_DOUBLE_EQ(systime, period + 0.5);
        EXPECT_DOUBLE_EQ(time, wrap / 1000.0 + 0.6);
    }
}

struct outage_outcome {
    int acquired = 0, lost = 0; ///< changes of `synchronised`, as the point cloud's hooks report them
    int wrong = 0;              ///< shots after the first lock whose external time is off
    double worst = 0;           ///< in seconds
};

/// Drives a PPS pair every second from 1 s on and a shot 50 ms after every tenth of a second, both counters in
/// counts of 1e-7 s or 1e-12 s, the external clock ten hours ahead in milliseconds or microseconds. The PPS stops
/// after 100 s for `gap` seconds and then goes on for a minute; the shots never stop.
outage_outcome across_an_outage(systime_sync& base, bool high_resolution, uint64_t gap) {
    const uint64_t counts_per_tenth = high_resolution ? 100'000'000'000 : 1'000'000;
    const uint64_t ticks_per_tenth = high_resolution ? 100'000 : 100;
    // One count of the plain counter: far below a period or a wrong rate, far above the rounding of a day's seconds.
    constexpr double tolerance = 1e-7;
    outage_outcome outcome;
    const uint64_t resumed = (100 + gap) * 10; // in tenths of a second, as all times here
    for (uint64_t tenth = 1; tenth <= resumed + 600; ++tenth) {
        const bool was_synchronised = base.synchronised;
        if (tenth % 10 == 0 && (tenth <= 1000 || tenth >= resumed)) {
            const uint64_t sync_time = (360'000 + tenth) * ticks_per_tenth;
            if (high_resolution)
                base.pps_sync_hr(tenth * counts_per_tenth, sync_time);
            else
                base.pps_sync(static_cast<uint32_t>(tenth * counts_per_tenth), static_cast<uint32_t>(sync_time));
            outcome.acquired += !was_synchronised && base.synchronised;
        }
        const bool shot_was_synchronised = base.synchronised;
        const uint64_t shot = tenth * counts_per_tenth + counts_per_tenth / 2;
        const double time =
            high_resolution ? base.convert_hr(shot).time : base.convert(static_cast<uint32_t>(shot)).time;
        outcome.lost += shot_was_synchronised && !base.synchronised;
        const double error = std::abs(time - (36'000 + static_cast<double>(tenth) / 10 + 0.05));
        if (tenth >= 20 && !(error <= tolerance)) {
            ++outcome.wrong;
            outcome.worst = std::max(outcome.worst, error);
        }
    }
    return outcome;
}

TEST(time_base, after_an_outage_of_any_length_locks_again_on_the_right_period) {
    const struct {
        unsigned hr_bits; // 46 leaves 30 bits to the plain counter, a period of 107.37 s; 49 leaves 32
        bool high_resolution;
        uint64_t gap;
    } cases[] = {{46, false, 100}, {46, false, 150}, {46, false, 1106}, {49, false, 1106}, {49, true, 1106}};
    for (const auto& [hr_bits, high_resolution, gap] : cases) {
        systime_sync base;
        base.configure(1e-7, 0.001, 1e-12, 1e-6, hr_bits, 0);
        const outage_outcome outcome = across_an_outage(base, high_resolution, gap);
        // Locked by the point at 2 s, lost by the shot at 101.55 s, locked again by the second point after the gap.
        EXPECT_TRUE(outcome.wrong == 0 && outcome.acquired == 2 && outcome.lost == 1)
            << hr_bits << (high_resolution ? " bits, high resolution, " : " bits, ") << gap << " s: " << outcome.wrong
            << " wrong by up to " << outcome.worst << " s, " << outcome.acquired << " locks, " << outcome.lost
            << " losses";
    }
}

/// A scanner seen through one counter width, its external clock ten hours ahead. Points and shots come at the given
/// times in seconds; shots are judged from the first lock on.
class scanner {
public:
    scanner(bool high_resolution, unsigned hr_bits)
        : high_resolution(high_resolution), unit(high_resolution ? 1e-12 : 1e-7),
          bits(high_resolution ? hr_bits : std::min(hr_bits - 16, 32u)) {
        base.configure(1e-7, 0.001, 1e-12, 1e-6, hr_bits, 0);
    }

    double period() const { return std::ldexp(unit, static_cast<int>(bits)); }

    /// Makes the counter read the given fraction of its period at the time `at`, with no overflow before.
    void counter_reads(double periods, double at) { zero = at - periods * period(); }

    /// A PPS each second and a shot 50 ms after each tenth but the first `quiet` ones, for `seconds` from `from`.
    void run(double from, int seconds, int quiet = 0) {
        for (int tenth = 0; tenth < 10 * seconds; ++tenth) {
            if (tenth % 10 == 0)
                pps(from + tenth / 10);
            if (tenth >= quiet)
                shot(from + tenth / 10.0 + 0.05);
        }
    }

    void pps(double at) {
        const bool was_synchronised = base.synchronised;
        const systime_sync::times point =
            high_resolution ? base.pps_sync_hr(count(at), static_cast<uint64_t>(std::llround((36'000 + at) * 1e6)))
                            : base.pps_sync(static_cast<uint32_t>(count(at)),
                                            static_cast<uint32_t>(std::llround((36'000 + at) * 1e3)));
        misplaced_points += point.systime != internal(at);
        outcome.acquired += !was_synchronised && base.synchronised;
    }

    void shot(double at) {
        const bool was_synchronised = base.synchronised;
        const auto [systime, time] =
            high_resolution ? base.convert_hr(count(at)) : base.convert(static_cast<uint32_t>(count(at)));
        misplaced_shots += systime != internal(at);
        outcome.lost += was_synchronised && !base.synchronised;
        const double error = std::abs(time - (36'000 + at));
        if (outcome.acquired > 0 && !(error <= 1e-7)) {
            ++outcome.wrong;
            outcome.worst = std::max(outcome.worst, error);
        }
    }

    systime_sync base;
    outage_outcome outcome;
    int misplaced_points = 0, misplaced_shots = 0; ///< whose internal time is not the one of their own period

private:
    /// Exactly the internal time that the counter's own period gives.
    double internal(double at) const {
        return period() * static_cast<double>(counts(at) >> bits) + static_cast<double>(count(at)) * unit;
    }
    uint64_t counts(double at) const { return static_cast<uint64_t>(std::llround((at - zero) / unit)); }
    uint64_t count(double at) const { return counts(at) & low_bits(bits); }

    bool high_resolution;
    double unit;
    unsigned bits;
    double zero = 0; ///< when the counter read 0 without an overflow before
};

std::ostream& operator<<(std::ostream& out, const outage_outcome& outcome) {
    return out << outcome.wrong << " wrong by up to " << outcome.worst << " s, " << outcome.acquired << " locks, "
               << outcome.lost << " losses";
}

constexpr struct {
    bool high_resolution;
    unsigned hr_bits; // 46 leaves 30 bits to the plain counter, a period of 107.37 s; 49 leaves 32, 429.50 s
    const char* name;
} counters[] = {{false, 46, "30 bits"}, {false, 49, "32 bits"}, {true, 49, "49 bits, high resolution"}};

TEST(time_base, a_run_without_an_outage_takes_each_point_in_the_period_of_its_count) {
    for (const auto& [high_resolution, hr_bits, name] : counters) {
        // The counter overflows just before, just after and long after the first PPS; shots come before it too.
        for (const double overflow : {0.98, 1.02, 30.0}) {
            scanner running(high_resolution, hr_bits);
            running.counter_reads(1, overflow);
            for (int tenth = 0; tenth < 10; ++tenth)
                running.shot(tenth / 10.0 + 0.05);
            running.run(1, 40);
            EXPECT_TRUE(running.misplaced_points == 0 && running.misplaced_shots == 0 && running.outcome.wrong == 0 &&
                        running.outcome.acquired == 1 && running.outcome.lost == 0)
                << name << ", overflow at " << overflow << " s: " << running.misplaced_points << " points and "
                << running.misplaced_shots << " shots misplaced, " << running.outcome;
        }
    }
}

TEST(time_base, a_first_point_after_the_last_shot_lies_after_it) {
    for (const auto& [high_resolution, hr_bits, name] : counters) {
        // A single shot at 0.5 s, then nothing until the PPS. From three quarters of a period on, the point's count
        // lies less than the wrap threshold before the shot's across an overflow, but further than a PPS packet lags.
        for (const auto& [periods, at] : {std::pair{0.0, 0.0}, {0.1, 0.5}}) {
            for (const double after : {0.3, 0.51, 0.6, 0.7, 0.74, 0.76, 0.8, 0.9, 0.95}) {
                scanner first(high_resolution, hr_bits);
                first.counter_reads(periods, at);
                first.shot(0.5);
                first.run(std::round(after * first.period()), 60);
                EXPECT_TRUE(first.outcome.wrong == 0 && first.outcome.acquired == 1 && first.outcome.lost == 0)
                    << name << ", counter at " << periods << " periods at " << at << " s, first point " << after
                    << " periods after the shot: " << first.outcome;
            }
        }
        for (const double after : {0.51, 0.55}) {
            // Locked for 100 s; the shots go on until the lock is lost and then stop; the PPS comes back before them.
            scanner again(high_resolution, hr_bits);
            again.run(1, 100);
            for (int tenth = 0; tenth < 10; ++tenth)
                again.shot(101.05 + tenth / 10.0);
            again.run(std::round(101.95 + after * again.period()), 60);
            EXPECT_TRUE(again.outcome.wrong == 0 && again.outcome.acquired == 2 && again.outcome.lost == 1)
                << name << ", back " << after << " periods after the last shot: " << again.outcome;
        }
    }
}

TEST(time_base, a_restart_after_a_silence_takes_its_periods_from_the_external_clock) {
    for (const auto& [high_resolution, hr_bits, name] : counters) {
        for (const double start : {0.05, 0.6}) {
            for (const double after : {0.3, 0.76, 0.8, 0.9, 0.95, 1.2, 2.5, 10.5}) {
                for (const int quiet : {2, 50}) {
                    // Locked for 100 s; the shots go on until the lock is lost, then shots and PPS are silent. The
                    // PPS comes back, and the shots `quiet` tenths after it.
                    scanner again(high_resolution, hr_bits);
                    again.counter_reads(start, 0);
                    again.run(1, 100);
                    for (int tenth = 0; tenth < 10; ++tenth)
                        again.shot(101.05 + tenth / 10.0);
                    again.run(std::round(101.95 + after * again.period()), 60, quiet);
                    EXPECT_TRUE(again.outcome.wrong == 0 && again.outcome.acquired == 2 && again.outcome.lost == 1 &&
                                again.misplaced_points == 0 && again.misplaced_shots == 0)
                        << name << ", counter at " << start << " periods, back " << after
                        << " periods after the last shot, shots " << quiet << " tenths later: " << again.outcome
                        << ", internal times of " << again.misplaced_points << " points and " << again.misplaced_shots
                        << " shots misplaced";
                }
            }
        }
    }
}

TEST(time_base, a_pause_of_shots_and_pps_shorter_than_a_period_keeps_the_lock) {
    for (const auto& [high_resolution, hr_bits, name] : counters) {
        for (const double after : {0.3, 0.76, 0.8, 0.9, 0.95}) {
            // Shots and PPS stop together, so nothing sees the lock lost; the PPS comes back first.
            scanner paused(high_resolution, hr_bits);
            paused.counter_reads(0.05, 0);
            paused.run(1, 100);
            paused.run(std::round(100.95 + after * paused.period()), 60, 2);
            EXPECT_TRUE(paused.outcome.wrong == 0 && paused.outcome.acquired == 1 && paused.outcome.lost == 0 &&
                        paused.misplaced_shots == 0)
                << name << ", back " << after << " periods after the last shot: " << paused.outcome << ", "
                << paused.misplaced_shots << " shots with a misplaced internal time";
        }
    }
}

TEST(time_base, a_shot_that_comes_seconds_after_newer_points_keeps_its_period) {
    for (const auto& [high_resolution, hr_bits, name] : counters) {
        // The shots reach the stream 3 s after the PPS of their time, those before an overflow after points past it.
        scanner behind(high_resolution, hr_bits);
        behind.counter_reads(1, 30);
        for (int tenth = 10; tenth < 600; ++tenth) {
            if (tenth % 10 == 0)
                behind.pps(tenth / 10);
            if (tenth >= 40)
                behind.shot(tenth / 10.0 - 3 + 0.05);
        }
        EXPECT_TRUE(behind.outcome.wrong == 0 && behind.misplaced_shots == 0 && behind.outcome.acquired == 1 &&
                    behind.outcome.lost == 0)
            << name << ": " << behind.outcome << ", " << behind.misplaced_shots << " shots misplaced";
    }
}

TEST(time_base, a_first_pps_edge_before_an_overflow_that_a_shot_has_passed_lies_before_it) {
    for (const auto& [high_resolution, hr_bits, name] : counters) {
        for (const double lead : {0.001, 0.5}) {
            for (const bool after_a_loss : {false, true}) {
                // The counter overflows `lead` after a PPS edge; a shot after the overflow comes before the packet.
                const double edge = after_a_loss ? 200 : 1;
                scanner late(high_resolution, hr_bits);
                late.counter_reads(1, edge + lead);
                if (after_a_loss) {
                    late.run(1, 100);
                    for (int tenth = 0; tenth < 10; ++tenth)
                        late.shot(101.05 + tenth / 10.0);
                }
                for (int tenth = 0; tenth < 10; ++tenth)
                    late.shot(edge - 1 + tenth / 10.0 + 0.05);
                late.shot(edge + lead + 1e-4);
                late.pps(edge);
                late.run(edge + 1, 60);
                const int locks = after_a_loss ? 2 : 1;
                EXPECT_TRUE(late.outcome.wrong == 0 && late.outcome.acquired == locks && late.outcome.lost == locks - 1)
                    << name << ", edge " << lead << " s before the overflow"
                    << (after_a_loss ? ", after a loss: " : ": ") << late.outcome;
            }
        }
    }
}

TEST(time_base, plain_points_for_high_resolution_shots_start_from_their_own_counter) {
    // Both widths count one clock of 1e-12 s, the plain one without the lowest 16 bits: both periods are 281.47 s.
    for (const double start : {0.1, 0.6, 0.9}) {
        systime_sync base;
        base.configure(0x1p16 * 1e-12, 0.001, 1e-12, 1e-6, 48, 0);
        const auto counter = [start](double at) {
            return static_cast<uint64_t>(std::llround(start * 0x1p48 + at * 1e12)) & low_bits(48);
        };
        outage_outcome outcome;
        base.convert_hr(counter(0.5));
        for (int tenth = 10; tenth < 1200; ++tenth) {
            const double at = tenth / 10.0;
            const bool was_synchronised = base.synchronised;
            if (tenth % 10 == 0)
                base.pps_sync(static_cast<uint32_t>(counter(at) >> 16),
                              static_cast<uint32_t>(std::llround((36'000 + at) * 1e3)));
            outcome.acquired += !was_synchronised && base.synchronised;
            const bool shot_was_synchronised = base.synchronised;
            const double time = base.convert_hr(counter(at + 0.05)).time;
            outcome.lost += shot_was_synchronised && !base.synchronised;
            // The points drop the lowest 16 bits, 66 ns.
            const double error = std::abs(time - (36'000 + at + 0.05));
            if (outcome.acquired > 0 && !(error <= 1e-6)) {
                ++outcome.wrong;
                outcome.worst = std::max(outcome.worst, error);
            }
        }
        EXPECT_TRUE(outcome.wrong == 0 && outcome.acquired == 1 && outcome.lost == 0)
            << "counter at " << start << " periods: " << outcome;
    }
}

TEST(time_base, the_high_resolution_pair_is_stricter) {
    systime_sync base;
    base.pps_sync_hr(1'000'000'000'000, 86'399'500'000);
    base.pps_sync_hr(2'000'000'000'000, 500'020);
    EXPECT_FALSE(base.synchronised);
    EXPECT_DOUBLE_EQ(base.pps_sync_hr(3'000'000'000'000, 1'500'025).time, 86401.500025);
    EXPECT_TRUE(base.synchronised);
}

} // namespace
} // namespace beamio::test
