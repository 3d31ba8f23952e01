/*
 * Finds the window of ranges and amplitudes that the notch filter uses for a shot. The window is
 * either fixed by a packet or depends on the line or frame angle through calibration tables. Those
 * tables and the modification parameters are collected first;
 * on_check_parameters_before_measurement_starting then builds a notch_table from them, and
 * select_notch_window asks it for the window at the current count. Without such a table the fixed
 * window applies.
 */
#include "impl.hpp"

#include <algorithm>

namespace beamio {
namespace {

/// Enough for every step of a 24-bit count.
constexpr uint32_t max_known_windows = 0x10001;

// Ids of calibration tables. By angle: the notch's range, and under the next id its level.
constexpr int by_line_angle = 20;
// Used only when there is no table by line angle.
constexpr int by_frame_angle = 30;
constexpr int width_by_level = 14;
constexpr int amplitude_by_level = 15;

/// Linear between the rows and beyond the last; constant before the first.
double interpolate_table(double x, const calibration_table& rows) {
    // Expects rows in order of rising x. With rows (0, 10), (10, 20) and (20, 40), x = 15 gives
    // 30, and x = 30 continues the last slope to 60.
    if (rows.empty())
        return not_a_number;
    // The search stops before the last row, so that row is the upper one for any larger x.
    const auto upper = std::find_if(rows.begin(), rows.end() - 1, [x](const table_row& row) { return row.x >= x; });
    // Also covers a table of one row; there is no lower row to go on with.
    if (upper == rows.begin())
        return upper->y;
    const auto lower = upper - 1;
    // The weight of the lower row. It turns negative beyond the last row, which is what extends
    // the line.
    const double w = (upper->x - x) / (upper->x - lower->x);
    return (1 - w) * upper->y + w * lower->y;
}

} // namespace

notch_window notch_window::in_counts(double min_range, double max_range, double max_amplitude, double range_unit,
                                     double ampl_unit) {
    const auto counts = [&](double range) {
        // Limited before the conversion, so a range too far for the count type becomes its largest
        // or smallest value.
        return integer_part<int32_t>(std::clamp<double>(range / range_unit + 0.5, INT32_MIN, INT32_MAX));
    };
    const auto low = counts(min_range);
    const auto high = counts(max_range);
    const auto amplitude = integer_part<int64_t>(max_amplitude / ampl_unit + 0.5);
    if (low && high && amplitude)
        return {*low, *high, static_cast<uint16_t>(*amplitude)};
    // The minimum lies above the maximum, so no count falls inside and the notch has no effect.
    return {.notch_min = 1, .notch_max = 0};
}

// One place for each step including a last partial one, up to the limit. The circle has to hold at
// least one whole step, as window_of divides by their number.
notch_table::notch_table(calibration source, uint32_t circle_count)
    : source(std::move(source)), circle_count(circle_count),
      known(std::min(circle_count / step_counts + 1, max_known_windows)) {}

notch_window notch_table::window_at(uint32_t count) {
    // Compares steps, not counts, so a count just past the circle but within its last partial step
    // is not wrapped. If a step had 100 counts and the circle 1050, count 1080 would stay in step
    // 10, while 1100 would wrap to 50 and step 0.
    const bool has_own_step = count / step_counts <= circle_count / step_counts;
    const uint32_t step = (has_own_step ? count : count % circle_count) / step_counts;
    // Windows are computed on first use. Steps that are max_known_windows apart share a place, so
    // the stored step tells whose window it holds.
    entry& place = known[step % max_known_windows];
    if (place.step != step)
        place = {step, window_of(step)};
    return place.window;
}

notch_window notch_table::window_of(uint32_t step) const {
    const notch_modification& m = source.modification;
    const uint32_t steps = circle_count / step_counts;
    // Only whole steps count: with 3600 of them, step 900 stands for 90 degrees.
    const double angle = step * 360.0 / steps;
    const double centre = interpolate_table(angle, source.centres);
    // The angle gives the level, and this level, offset included, is then the key into the width
    // and amplitude tables.
    const double level = m.notch_level_offset + interpolate_table(angle, source.levels);
    const double half_width = m.notch_width_base + m.notch_width_scale * interpolate_table(level, source.widths);
    const double amplitude_limit =
        level + m.notch_amplitude_scale * interpolate_table(level, source.amplitudes) + m.notch_amplitude_offset;
    return notch_window::in_counts(centre - half_width, centre + half_width, amplitude_limit, source.range_unit,
                                   source.ampl_unit);
}

void pointcloud::on_calib_table(const calib_table& packet) {
    calibration_table rows;
    for (const auto& row : packet.rows())
        rows.push_back(
            {row.x_raw() * packet.x_scale() + packet.x_offset(), row.y_raw() * packet.y_scale() + packet.y_offset()});
    // A later table with the same id replaces the earlier one.
    calib_tables[packet.table_id()] = std::move(rows);
}

void pointcloud::on_notch_filter(const notch_filter& packet) {
    notch_min_range = packet.notch_min_range();
    notch_max_range = packet.notch_max_range();
    notch_max_amplitude = packet.notch_max_amplitude();
    update_fixed_notch();
    // Takes effect at once, even when a notch_table exists; the next select_notch_window then
    // decides again.
    notch = state->fixed_notch;
}

void pointcloud::on_notch_filter_modification_parameters(const notch_filter_modification_parameters& packet) {
    // Only stored here; they reach the windows when the notch table is next built.
    state->modification = {packet.notch_level_offset(), packet.notch_width_base(), packet.notch_width_scale(),
                           packet.notch_amplitude_offset(), packet.notch_amplitude_scale()};
}

void pointcloud::on_check_parameters_before_measurement_starting() {
    const bool by_line = calib_tables.contains(by_line_angle);
    if (models.empty() || !(by_line || calib_tables.contains(by_frame_angle)))
        return;
    // The line angle has precedence when tables for both exist.
    notch_mode = by_line ? notch_dependence::line_count : notch_dependence::frame_count;

    // Returns a copy, since `auto` drops the reference, so a table packet that comes later does
    // not alter what was taken here.
    const auto table = [this](int id) {
        const auto found = calib_tables.find(static_cast<uint16_t>(id));
        if (found == calib_tables.end())
            fail("on_check_parameters_before_measurement_starting: inconsistent angle notchfilter tables", 590);
        return found->second;
    };
    // By line angle this needs tables 20, 21, 14 and 15, by frame angle 30, 31, 14 and 15; a
    // missing one throws.
    const int by_angle = by_line ? by_line_angle : by_frame_angle;
    notch_table::calibration source{table(by_angle),
                                    table(by_angle + 1),
                                    table(width_by_level),
                                    table(amplitude_by_level),
                                    state->modification,
                                    range_unit,
                                    ampl_unit};
    const uint32_t circle_count = by_line ? models[0]->line_circle_count : models[0]->frame_circle_count;
    // A smaller circle has no whole step to divide by, so no table is built for it.
    if (circle_count >= notch_table::step_counts)
        state->notch_steps.emplace(std::move(source), circle_count);
}

/// Runs whenever the window or the units change, which spares every shot three divisions.
void pointcloud::update_fixed_notch() {
    state->fixed_notch =
        notch_window::in_counts(notch_min_range, notch_max_range, notch_max_amplitude, range_unit, ampl_unit);
}

// Reads line_count or frame_count, so these must already belong to the shot when this runs.
void pointcloud::select_notch_window() {
    if (state->notch_steps)
        notch = state->notch_steps->window_at(notch_mode == notch_dependence::line_count ? line_count : frame_count);
    else
        notch = state->fixed_notch;
}

} // namespace beamio
