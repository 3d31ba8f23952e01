// Multiple time around. An echo of zone z belongs to the pulse that left z pulses before the open shot's: it lies on
// that pulse's beam, and farther by the way that light goes in between.

#include "impl.hpp"

#include <algorithm>
#include <stdexcept>

namespace beamio {

// Keeps the latest pulses and finds the one an echo belongs to. configure_mta sizes the history,
// record_pulse adds the open shot's pulse, assign_zone picks a zone and its range offset for an
// echo, and switch_to_pulse loads that pulse into the shot's members. A pulse has to be recorded
// after its angles, beam and times are set, since record_pulse copies them from there.
const pulse_record& pointcloud::impl::pulse(size_t zone) const {
    static constexpr pulse_record unknown;
    // The front of the history is then not the open shot's pulse, so counting zones from it would
    // be off by one.
    if (unrecorded_pulse)
        return zone == 0 ? *unrecorded_pulse : unknown;
    return zone < pulse_history.size() ? pulse_history[zone] : unknown;
}

void pointcloud::on_mta_settings(const mta_settings& packet) {
    configure_mta(packet.mta_zones(), packet.gate_low(), packet.gate_high(), packet.unambiguous_range());
}

void pointcloud::on_mta_settings_1(const mta_settings_1& packet) {
    configure_mta(packet.mta_zones(), packet.gate_low(), packet.gate_high(), packet.unambiguous_range());
}

void pointcloud::configure_mta(uint8_t zones, double low, double high, double unambiguous) {
    // Zero zones means that the gate decides: a gate up to 1000 m with 300 m unambiguous gives
    // trunc(3.33) + 1 = 4. Nothing has changed yet if this throws.
    const auto last_zone = zones != 0 ? zones : integer_part<uint16_t>(std::trunc(std::abs(high / unambiguous)) + 1);
    if (!last_zone)
        throw std::range_error("mta_settings: the gate spans no valid number of zones");
    // Zones count from 0 up to and including last_zone, hence one more record. New records are
    // unknown pulses and go behind the newest.
    state->pulse_history.resize(*last_zone + size_t{1});
    // A shot that is open already began without a record.
    if (!mta_on)
        record_pulse(std::nullopt);
    mta_on = true;
    mta_zones = zones;
    gate_low = low;
    gate_high = high;
    unambiguous_range = unambiguous;
}

void pointcloud::record_pulse(std::optional<uint64_t> systime_hr) {
    const pulse_record pulse{shot_facet,  shot_segment,   shot_line_angle, shot_frame_angle, systime_hr.value_or(0),
                             beam_origin, beam_direction, shot_time,       shot_systime};
    if (systime_hr) {
        // When the buffer is full, this drops the oldest pulse.
        state->pulse_history.push_front(pulse);
        state->unrecorded_pulse.reset();
    } else {
        state->unrecorded_pulse = pulse;
    }
}

void pointcloud::forget_pulses() {
    // Overwrites instead of clearing, so the history keeps its size; unrecorded_pulse is left
    // alone.
    std::fill(state->pulse_history.begin(), state->pulse_history.end(), pulse_record{});
}

/// Nothing when no zone brings the echo into the gate.
std::optional<pointcloud::mta_assignment> pointcloud::assign_zone(double range) const {
    const uint64_t newest = state->pulse(0).systime_hr;
    const auto offset_to = [&](uint64_t earlier) {
        // Half the way light goes between the pulses, as range counts one direction only. The
        // difference is unsigned and wraps if `earlier` is the later one.
        return 0.5 * group_velocity * systime_hr_unit * static_cast<double>(newest - earlier);
    };

    if (mta_zones != 0) {
        // With three fixed zones an echo at 50 m gets zone 2, and one at -5 m gets zone 3, one
        // pulse further back.
        const auto zone = static_cast<uint16_t>(range < 0 ? mta_zones : mta_zones - 1);
        const uint64_t earlier = state->pulse(zone).systime_hr;
        // A time of 0 marks an unknown pulse. The zone is still returned then, but with an offset
        // that is not a number.
        const bool is_known = zone == 0 || (earlier != 0 && earlier <= newest);
        return mta_assignment{zone, is_known ? offset_to(earlier) : not_a_number};
    }
    // The lowest zone that fits wins. With a gate of 200 to 900 m and pulses 300 m apart, an echo
    // at 50 m fails in zone 0 and gets zone 1 at 350 m.
    for (size_t zone = 0; zone < state->pulse_history.size(); ++zone) {
        const double offset = zone == 0 ? 0 : offset_to(state->pulse(zone).systime_hr);
        if (gate_low <= range + offset && range + offset <= gate_high)
            return mta_assignment{static_cast<uint16_t>(zone), offset};
    }
    return std::nullopt;
}

void pointcloud::switch_to_pulse(size_t zone) {
    // A zone without a record gives the unknown pulse, so beam, angles and times become
    // not-a-number.
    const pulse_record& pulse = state->pulse(zone);
    shot_facet = pulse.facet;
    shot_segment = pulse.segment;
    shot_line_angle = pulse.line_angle;
    shot_frame_angle = pulse.frame_angle;
    beam_origin = pulse.beam_origin;
    beam_direction = pulse.beam_direction;
    shot_time = pulse.time;
    shot_systime = pulse.systime;
}

} // namespace beamio
