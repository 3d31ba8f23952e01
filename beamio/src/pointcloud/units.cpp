/*
 * Stores the device's identity and the units by which counts become ranges, times, amplitudes and
 * directions. The handlers of newer versions only store their values, and on_units, which runs
 * last, hands the time units on to the time base.
 */
#include "impl.hpp"

namespace beamio {

void pointcloud::on_header(const header& packet) {
    type_id = packet.type_id().str();
    build = packet.build().str();
    serial = packet.serial().str();
    // Until new models are added, model_of falls back on units_model.
    models.clear();
}

void pointcloud::on_header_device(const header_device& packet) {
    ident = std::to_string(packet.device_major()) + '.' + std::to_string(packet.device_minor()) + '-' +
            packet.device_name().str();
}

// Older versions are delivered after newer ones, so this sees what those below have set.
void pointcloud::on_units(const units& packet) {
    range_unit = units_model.range_unit = packet.range_unit();
    // Keeps zero circle counts out of the model.
    units_model.line_circle_count = std::max(packet.line_circle_count(), 1u);
    units_model.frame_circle_count = std::max(packet.frame_circle_count(), 1u);
    units_model.precompute();
    update_fixed_notch();
    systime_unit = packet.systime_unit();
    // configure below clears the overflow counting, so the next counter_sync has to start it
    // again.
    counter_sync_pending = true;
    time_base.configure(systime_unit, sync_unit, systime_hr_unit, sync_hr_unit, systime_hr_bits, 0);
}

void pointcloud::on_units_1(const units_1& packet) {
    ampl_unit = refl_unit = packet.amplitude_unit();
    update_fixed_notch();
}

void pointcloud::on_units_2(const units_2& packet) { systime_hr_unit = packet.systime_hr_unit(); }

void pointcloud::on_units_3(const units_3& packet) { systime_hr_bits = packet.systime_hr_bits(); }

void pointcloud::on_units_4(const units_4& packet) {
    // Both scales are fixed powers of two: 4,194,304 direction counts or 16,384 origin counts make
    // 1. Only the time unit comes from the packet.
    direction_unit = 0x1p-22;
    origin_unit = 0x1p-14;
    utc_time_unit = packet.utc_time_unit();
}

} // namespace beamio
