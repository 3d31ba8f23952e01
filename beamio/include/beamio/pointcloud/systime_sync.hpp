#pragma once

#include <beamio/core/numbers.hpp>
#include <beamio/pointcloud/fifo.hpp>

namespace beamio {

/// Turns the scanner's two free-running counters, the 32-bit one and the wide high-resolution one, into seconds. Once
/// synchronisation points have locked it to an external clock, it gives that clock's time as well.
class systime_sync {
public:
    /// In seconds. `systime` goes on rising when the counter overflows.
    struct times {
        double systime;
        double time;
    };

    systime_sync() { configure(1e-7, 0.001, 1e-12, 1e-6, 49, 0); }

    /// Forgets everything, `pulse_repetition_rate` too. Units are seconds per count. A counter that steps back by more
    /// than `wrap_threshold`, or with 0 by more than a quarter of its range, has overflowed.
    void configure(double systime_unit, double sync_unit, double systime_hr_unit, double sync_hr_unit,
                   unsigned systime_hr_bits, uint64_t wrap_threshold);

    /// Offers a counter value together with its external time of day or week. Two points whose clocks agree in rate
    /// lock the time base; from then on it ignores those that disagree.
    times pps_sync(uint32_t systime, uint32_t sync_time);
    times pps_sync_hr(uint64_t systime_hr, uint64_t sync_time_hr);

    /// The external time is NaN without `has_reference`. A value too long after the last point clears `synchronised`.
    /// A value whose time would fall more than half a period before the newest point has overflowed unseen, and takes
    /// the period nearest to that point.
    times convert(uint32_t systime);
    times convert_hr(uint64_t systime_hr);

    bool synchronised = false;
    /// The time base has been synchronised at some time.
    bool has_reference = false;
    /// In Hz. If known at the first point, it sets how long the lock outlasts a point.
    double pulse_repetition_rate = not_a_number;

private:
    struct sync_point {
        double systime;
        double rate; ///< external seconds per internal second, over the interval that ends here
        double time;
    };

    /// The state of one counter and of the external clock that goes with it.
    template <class Count>
    struct counter {
        double systime_unit = 0;
        double sync_unit = 0;
        Count systime_mask = 0;
        Count wrap_threshold = 0;

        bool converted = false; ///< since `configure`
        bool has_point = false; ///< since `configure`
        // Overflows are whole numbers of either sign, and only ever enter a product of doubles.
        Count last_systime = 0;
        double overflows = 0;
        Count last_sync_systime = 0;
        double sync_overflows = 0;
        Count last_sync_time = 0;
        Count sync_total = 0;

        double period() const { return (static_cast<double>(systime_mask) + 1) * systime_unit; }
        double seconds(double periods, Count count) const {
            return period() * periods + static_cast<double>(count) * systime_unit;
        }
    };

    template <class Count>
    times offer(counter<Count>& state, Count systime, Count sync_time);
    template <class Count>
    void start(const counter<Count>& state);
    /// The overflows before a first point, as its count shows them. The count is placed as `convert` would place it
    /// after the width's last conversion, except that up to `pps_lag` before that conversion it lies before it even
    /// across an overflow: a point lies that far back only by the shots converted between its edge and its packet. A
    /// width never converted goes on from its last point.
    template <class Count>
    double counted_overflows(const counter<Count>& state, Count count) const;
    /// The longest time, in seconds, by which a PPS packet follows its edge. The wrap threshold bounds it too.
    static constexpr double pps_lag = 2;
    /// The overflows before a first point. A silence since the width's last point may have held more periods than the
    /// count shows; the external clock tells how many.
    template <class Count>
    double first_overflows(const counter<Count>& state, Count count, Count sync_time) const;
    template <class Count>
    times convert(counter<Count>& state, Count systime);

    counter<uint32_t> plain;
    counter<uint64_t> high_resolution;
    fifo<sync_point> history; ///< never empty
    bool converted = false;
    bool started = false;
    double loss_limit = 0;
};

} // namespace beamio
