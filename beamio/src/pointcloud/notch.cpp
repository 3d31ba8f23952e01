#include "impl.hpp"

#include <algorithm>

namespace beamio {
namespace {

/// One window serves 2^8 encoder counts.
constexpr unsigned step_bits = 8;

// Ids of calibration tables. By angle in degrees: the notch's range, and under the next id its level.
constexpr uint16_t by_line_angle = 20;
constexpr uint16_t by_frame_angle = 30;
// By level.
constexpr uint16_t width_by_level = 14;
constexpr uint16_t amplitude_by_level = 15;

/// Linear between the rows, which ascend in x, and beyond the last; constant before the first.
double interpolate_table(double x, const std::vector<pointcloud::table_row>& rows) {
    if (rows.empty())
        return not_a_number;
    const auto upper =
        std::partition_point(rows.begin(), rows.end() - 1, [x](const auto& row) { return !(row.x >= x); });
    if (upper == rows.begin())
        return upper->y;
    const auto lower = upper - 1;
    const double w = (upper->x - x) / (upper->x - lower->x);
    return (1 - w) * upper->y + w * lower->y;
}

} // namespace

void pointcloud::on_calib_table(const calib_table& packet) {
    std::vector<table_row> rows;
    for (const auto& row : packet.rows())
        rows.push_back(
            {row.x_raw() * packet.x_scale() + packet.x_offset(), row.y_raw() * packet.y_scale() + packet.y_offset()});
    calib_tables[packet.table_id()] = std::move(rows);
}

void pointcloud::on_notch_filter(const notch_filter& packet) {
    notch_min_range = packet.notch_min_range();
    notch_max_range = packet.notch_max_range();
    notch_max_amplitude = packet.notch_max_amplitude();
    notch = notch_window_of(notch_min_range, notch_max_range, notch_max_amplitude);
}

void pointcloud::on_notch_filter_modification_parameters(const notch_filter_modification_parameters& packet) {
    state->notch_modification = {packet.notch_level_offset(), packet.notch_width_base(), packet.notch_width_scale(),
                                 packet.notch_amplitude_offset(), packet.notch_amplitude_scale()};
}

void pointcloud::on_check_parameters_before_measurement_starting() {
    const bool by_line = calib_tables.contains(by_line_angle);
    if (models.empty() || !(by_line || calib_tables.contains(by_frame_angle)))
        return;
    notch_mode = by_line ? notch_steps::line_count : notch_steps::frame_count;

    const auto table = [this](int id) -> const std::vector<table_row>& {
        const auto found = calib_tables.find(static_cast<uint16_t>(id));
        if (found == calib_tables.end())
            fail("on_check_parameters_before_measurement_starting: inconsistent angle notchfilter tables", 590);
        return found->second;
    };
    const auto& centres = table(by_line ? by_line_angle : by_frame_angle);
    const auto& levels = table((by_line ? by_line_angle : by_frame_angle) + 1);
    const auto& widths = table(width_by_level);
    const auto& amplitudes = table(amplitude_by_level);

    const auto& m = state->notch_modification;
    state->notch_circle_count = by_line ? models[0]->line_circle_count : models[0]->frame_circle_count;
    const uint32_t steps = state->notch_circle_count >> step_bits;
    notch_table.resize(steps > 0 ? steps + 1 : 0);
    for (uint32_t i = 0; i < notch_table.size(); ++i) {
        const double angle = i * 360.0 / steps;
        const double centre = interpolate_table(angle, centres);
        const double level = m.notch_level_offset + interpolate_table(angle, levels);
        const double half_width = m.notch_width_base + m.notch_width_scale * interpolate_table(level, widths);
        const double amplitude_limit =
            level + m.notch_amplitude_scale * interpolate_table(level, amplitudes) + m.notch_amplitude_offset;
        notch_table[i] = notch_window_of(centre - half_width, centre + half_width, amplitude_limit);
    }
}

void pointcloud::select_notch_window() {
    if (notch_mode == notch_steps::fixed || notch_table.empty()) {
        notch = notch_window_of(notch_min_range, notch_max_range, notch_max_amplitude);
        return;
    }
    const uint32_t count = notch_mode == notch_steps::line_count ? line_count : frame_count;
    const bool in_table = count >> step_bits < notch_table.size();
    notch = notch_table[(in_table ? count : count % state->notch_circle_count) >> step_bits];
}

/// A range beyond what an echo can have ends the window there. A limit that is no number leaves it empty.
pointcloud::notch_window pointcloud::notch_window_of(double min_range, double max_range, double max_amplitude) const {
    const auto counts = [this](double range) {
        return integer_part<int32_t>(std::clamp<double>(range / range_unit + 0.5, INT32_MIN, INT32_MAX));
    };
    const auto low = counts(min_range);
    const auto high = counts(max_range);
    const auto amplitude = integer_part<int64_t>(max_amplitude / ampl_unit + 0.5);
    return low && high && amplitude ? notch_window{*low, *high, static_cast<uint16_t>(*amplitude)}
                                    : notch_window{1, 0, 0};
}

} // namespace beamio
