/*
 * Converts counts of a wrapping counter to seconds and to the time of an external clock. The
 * pps_sync calls pair a count with an external time and append a point with its rate to the
 * history; the convert calls count overflows and extrapolate from the last point before the shot.
 * Both counter widths share the history and the lock, but keep overflows and last values of their
 * own. configure has to run first, because it sets units and masks and gives the history the point
 * that the other calls expect.
 */
#include <beamio/pointcloud/systime_sync.hpp>

#include <beamio/packet/bits.hpp>

#include <algorithm>
#include <cmath>

namespace beamio {
namespace {

/// Where the two counter widths differ.
template <class Count>
struct sync_rules;

template <>
struct sync_rules<uint32_t> {
    // Thousandths of a second, 24 x 60 x 60 x 1000; the wide clock below counts millionths.
    static constexpr uint32_t day = 86'400'000;
    static constexpr double tolerance = 0.001;
    // Averaging damps jitter in single points: a last rate of 1 and a ratio of 1.0004 give 1.0002.
    // The wide counter takes the new ratio as it is.
    static double locked_rate(double last_rate, double ratio) { return 0.5 * last_rate + 0.5 * ratio; }
};

template <>
struct sync_rules<uint64_t> {
    static constexpr uint64_t day = 86'400'000'000;
    static constexpr double tolerance = 1e-5;
    static double locked_rate(double, double ratio) { return ratio; }
};

/// An external clock that steps back has passed the end of its day or its week.
template <class Count>
Count external_step(Count from, Count to) {
    constexpr Count day = sync_rules<Count>::day;
    // A clock that had already counted past one day must be counting the week. A step from
    // 86,399,000 to 0 gives 1,000, and so does one from 604,799,000 to 0.
    return to >= from ? to - from : (from < day ? day : 7 * day) - from + to;
}

/// The whole number of periods nearest to `x`, the greater of two; 0 when there is none.
double nearest_periods(double x, double period) {
    // trunc rounds towards zero, so both neighbours are tried as well. With x 2.5 and period 1,
    // the candidates 2 and 3 are equally near and 3 wins. A zero period or a NaN ends in the 0
    // below.
    const double n = std::trunc(x / period);
    double best = n - 1;
    for (const double k : {n, n + 1})
        if (std::abs(x - k * period) <= std::abs(x - best * period))
            best = k;
    return std::isfinite(best) ? best : 0;
}

} // namespace

void systime_sync::configure(double systime_unit, double sync_unit, double systime_hr_unit, double sync_hr_unit,
                             unsigned systime_hr_bits, uint64_t wrap_threshold) {
    // The 32-bit counter is the wide one without its lowest bits.
    const double ratio = systime_unit / systime_hr_unit;
    // A ratio of 256 gives a shift of 8. A ratio below 1, infinite or NaN gives none.
    const int shift = ratio >= 1 && std::isfinite(ratio) ? std::ilogb(ratio) : 0;
    const uint64_t hr_mask = low_bits(systime_hr_bits);
    // Shifting a 64-bit value by 64 or more is undefined, hence the test.
    const auto mask = static_cast<uint32_t>(shift < 64 ? hr_mask >> shift : 0);
    // A threshold of 0 selects a quarter of the counter's range.
    plain = {systime_unit, sync_unit, mask, wrap_threshold != 0 ? static_cast<uint32_t>(wrap_threshold) : mask / 4};
    high_resolution = {systime_hr_unit, sync_hr_unit, hr_mask, wrap_threshold != 0 ? wrap_threshold : hr_mask / 4};

    history.clear();
    // A starting point at zero with rate 1. offer reads the newest point and convert the front one
    // without checking, so the history must not be empty.
    history.push_back({0, 1, 0});
    converted = started = synchronised = has_reference = false;
    loss_limit = 1.5;
    pulse_repetition_rate = not_a_number;
}

template <class Count>
void systime_sync::start(const counter<Count>& state) {
    started = true;
    // With a unit of 1e-5 and a rate of 100,000 the limit is 0.5 seconds. The floor of 5e-8 caps
    // it for very fine units, and without a known rate the limit stays as it was.
    if (!std::isnan(pulse_repetition_rate))
        loss_limit = 0.5 / (std::max(state.systime_unit, 5e-8) * pulse_repetition_rate);
}

template <class Count>
double systime_sync::counted_overflows(const counter<Count>& state, Count count) const {
    // No shot has been converted, so only the last point can show an overflow.
    if (!state.converted)
        return state.sync_overflows + (count < state.last_sync_systime ? 1 : 0);
    // The distance back to this count across the wrap. With mask 255 and threshold 63, count 10
    // after 250 is 240 behind and so has overflowed, while 250 after 10 is only 16 behind and may
    // belong to the period before.
    const Count behind = (state.last_systime - count) & state.systime_mask;
    if (count <= state.last_systime)
        return state.overflows + (behind > state.wrap_threshold ? 1 : 0);
    const bool lags = behind <= state.wrap_threshold && static_cast<double>(behind) * state.systime_unit <= pps_lag;
    return state.overflows - (lags ? 1 : 0);
}

template <class Count>
double systime_sync::first_overflows(const counter<Count>& state, Count count, Count sync_time) const {
    const double overflows = counted_overflows(state, count);
    if (!state.has_point)
        return overflows;
    const double counted =
        state.seconds(overflows, count) - state.seconds(state.sync_overflows, state.last_sync_systime);
    // Several periods may have passed unseen. With a period of 100 seconds, 30 counted and 231 by
    // the external clock, 201 are missing and two periods are added.
    const double external = static_cast<double>(external_step(state.last_sync_time, sync_time)) * state.sync_unit;
    return overflows + std::max(0.0, nearest_periods(external - counted, state.period()));
}

template <class Count>
systime_sync::times systime_sync::offer(counter<Count>& state, Count systime, Count sync_time) {
    using rules = sync_rules<Count>;
    const Count count = systime & state.systime_mask;
    const sync_point last = history.back();
    // A repeated point would have no step to measure a rate from, so the newest one is returned
    // unchanged.
    if (sync_time == state.last_sync_time || count == state.last_sync_systime)
        return {last.systime, last.time};

    // The counter overflows at most once between the points of one lock. A first point may follow the last one, of an
    // earlier lock, by any number of periods: it measures its rate across them, and the shots follow it.
    const double overflows = started ? state.sync_overflows + (count < state.last_sync_systime ? 1 : 0)
                                     : first_overflows(state, count, sync_time);
    const double seconds = state.seconds(overflows, count);
    // Within a lock the masked difference spans the wrap by itself: with mask 255, from 250 to 10
    // is 16 counts.
    const double internal =
        started ? static_cast<double>((count - state.last_sync_systime) & state.systime_mask) * state.systime_unit
                : seconds - last.systime;
    const Count external = external_step(state.last_sync_time, sync_time);
    const double time = static_cast<double>(state.sync_total + external) * state.sync_unit;
    const double ratio = static_cast<double>(external) * state.sync_unit / internal;
    const double rate = synchronised ? rules::locked_rate(last.rate, ratio) : ratio;
    const bool agrees = std::abs(1 - rate) < rules::tolerance;

    // The outlier is not stored, so shots keep the old rate, and the next point is measured from
    // the last good one. Only convert ends the lock.
    if (synchronised && !agrees)
        return {last.systime, time};
    if (!started) {
        // A first point only starts a lock; a later one whose rate agrees completes it.
        start(state);
    } else if (!synchronised && agrees) {
        // Points from before the lock are dropped. The push_back below fills the history again
        // before anyone reads it.
        history.clear();
        synchronised = has_reference = true;
    }

    state.has_point = true;
    state.sync_overflows = overflows;
    state.last_sync_systime = count;
    state.last_sync_time = sync_time;
    // Adding up steps lets the external time run on past the end of a day or week.
    state.sync_total += external;
    history.push_back({seconds, rate, time});
    return {seconds, time};
}

template <class Count>
systime_sync::times systime_sync::convert(counter<Count>& state, Count systime) {
    const Count count = systime & state.systime_mask;
    // A small step back is taken for a late count and not for an overflow.
    if (count < state.last_systime && state.last_systime - count > state.wrap_threshold)
        ++state.overflows;
    state.last_systime = count;

    state.converted = true;
    bool from_point = false;
    if (!converted) {
        converted = true;
        while (history.size() > 1)
            history.pop_front();
        from_point = has_reference;
    }
    // No shot lies half a period before the newest point, whose packet follows its edge by far less: such a count has
    // overflowed unseen while the shots were silent, as a point after a silence knows from the external clock.
    const double newest = history.back().systime;
    // With a period of 100 seconds, the newest point at 530 and a count worth 20, the gap of 510
    // gives five overflows and the shot lies at 520.
    if (from_point || newest - state.seconds(state.overflows, count) > state.period() / 2)
        state.overflows = nearest_periods(newest - state.seconds(0, count), state.period());

    const double seconds = state.seconds(state.overflows, count);
    // Leaves at the front the last point before the shot. Points passed are gone for good, so an
    // earlier shot that comes later is extrapolated backwards from this one.
    while (history.size() > 1 && seconds > history[1].systime)
        history.pop_front();
    const sync_point& point = history.front();
    const double elapsed = (seconds - point.systime) * point.rate;
    // Too long without a new point. The next one starts a lock afresh, while has_reference stays
    // set and times go on being extrapolated.
    if (synchronised && elapsed > loss_limit)
        started = synchronised = false;
    return {seconds, has_reference ? point.time + elapsed : not_a_number};
}

systime_sync::times systime_sync::pps_sync(uint32_t systime, uint32_t sync_time) {
    return offer(plain, systime, sync_time);
}

systime_sync::times systime_sync::pps_sync_hr(uint64_t systime_hr, uint64_t sync_time_hr) {
    return offer(high_resolution, systime_hr, sync_time_hr);
}

systime_sync::times systime_sync::convert(uint32_t systime) { return convert(plain, systime); }

systime_sync::times systime_sync::convert_hr(uint64_t systime_hr) { return convert(high_resolution, systime_hr); }

} // namespace beamio
