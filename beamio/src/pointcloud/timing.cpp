// The time base's synchronisation, and the timing of the laser's pulses.

#include "impl.hpp"

namespace beamio {
namespace {

template <class View>
std::vector<double> intervals_of(const View& packet) {
    // The count is a field of its own and may exceed the intervals that are present, so it is
    // checked before it sizes the vector and bounds the loop.
    if (packet.interval_count() > packet.intervals().size())
        throw_short_sequence();
    std::vector<double> intervals(packet.interval_count());
    for (size_t i = 0; i < intervals.size(); ++i)
        intervals[i] = packet.intervals()[i].field_1();
    return intervals;
}

} // namespace

void pointcloud::on_pps_sync(const pps_sync& packet) {
    // Compared with the state after the call, so that the hook runs once when a lock is gained and
    // not at each further point.
    const bool was_synchronised = time_base.synchronised;
    time_base.pps_sync(packet.systime(), packet.sync_time());
    if (!was_synchronised && time_base.synchronised)
        on_sync_acquired();
}

void pointcloud::on_pps_sync_hr(const pps_sync_hr& packet) {
    const bool was_synchronised = time_base.synchronised;
    time_base.pps_sync_hr(packet.systime_hr(), packet.sync_time_hr());
    if (!was_synchronised && time_base.synchronised)
        on_sync_acquired();
}

// The conversion gives the counting of overflows its starting value.
void pointcloud::on_counter_sync(const counter_sync& packet) {
    // Only the first packet after on_units is converted, as that handler resets the time base and
    // sets the flag again.
    if (std::exchange(counter_sync_pending, false))
        time_base.convert(packet.systime());
}

void pointcloud::on_range_finder_settings(const range_finder_settings& packet) {
    // Read when the next lock starts, where it sets how long the time base may run without a new
    // point. configure resets it to NaN, so a value from before the units is lost.
    time_base.pulse_repetition_rate = packet.pulse_repetition_rate();
}

void pointcloud::on_range_finder_debug_laser(const range_finder_debug_laser& packet) {
    time_base.pulse_repetition_rate = packet.pulse_repetition_rate();
}

void pointcloud::on_range_finder_program_2(const range_finder_program_2& packet) {
    time_base.pulse_repetition_rate = packet.pulse_repetition_rate();
}

void pointcloud::on_m_sequence_mta(const m_sequence_mta& packet) {
    // This packet is used only for the number of intervals; NaN marks their lengths as not known.
    intervals.assign(packet.interval_count(), not_a_number);
    pulse_num_mod_ampl = 2;
}

void pointcloud::on_pulse_position_modulation(const pulse_position_modulation& packet) {
    // The list is complete before it is assigned, so a packet that is too short throws and leaves
    // the old intervals in place.
    intervals = intervals_of(packet);
    pulse_num_mod_ampl = packet.pulse_num_mod_ampl();
}

void pointcloud::on_pulse_position_modulation_1(const pulse_position_modulation_1& packet) {
    intervals = intervals_of(packet);
    pulse_num_mod_ampl = packet.pulse_num_mod_ampl();
    pulse_code_phase_mode = packet.pulse_code_phase_mode();
    pulse_phase_step = packet.pulse_phase_step();
}

} // namespace beamio
