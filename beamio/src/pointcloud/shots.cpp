/*
 * Builds shots and their targets from shot and echo packets. Each shot packet first ends the shot
 * before it, then sets times, angles and beam and opens the new one. Echo packets append targets
 * to the open shot, and a target is reported through on_target once the next echo arrives or the
 * shot ends, when its position is known. prepare_shot has to run before any shot_ field is
 * overwritten, because the hooks called while the old shot ends still read those fields.
 */
#include "impl.hpp"

namespace beamio {
namespace {

/// Where the stand-in target of a shot without echoes lies.
constexpr double no_echo_range = 0.35;

// The shift binds tighter than the mask: flags 5 give 1 for index 0, 0 for index 1 and 1 for index
// 2.
uint8_t bit(unsigned flags, unsigned index) { return flags >> index & 1; }

} // namespace

pointcloud::pointcloud(bool use_external_time)
    : compressed_packets(false), use_external_time(use_external_time), state(std::make_unique<impl>()) {
    // Only saves reallocations; append_target grows the vector past ten when a shot needs it.
    targets.reserve(10);
}

pointcloud::~pointcloud() = default;

void pointcloud::on_meas_start(const meas_start&) { start_measurement(); }

// Older versions are delivered after newer ones, so both counts are set when this runs.
void pointcloud::on_laser_shot(const laser_shot& shot) { begin_shot(shot.systime()); }

// Opens no shot. on_laser_shot runs afterwards for the same packet and begins it with this count.
void pointcloud::on_laser_shot_1angle(const laser_shot_1angle& shot) { line_count = shot.line_count(); }

void pointcloud::on_laser_shot_2angles(const laser_shot_2angles& shot) { frame_count = shot.frame_count(); }

void pointcloud::on_laser_shot_2angles_hr(const laser_shot_2angles_hr& shot) {
    line_count = shot.line_count();
    frame_count = shot.frame_count();
    begin_shot_hr(shot.systime_hr());
}

void pointcloud::on_laser_shot_2angles_rad(const laser_shot_2angles_rad& shot) {
    line_count = shot.line_count();
    frame_count = shot.frame_count();
    rad = shot.rad();
    begin_shot(shot.systime());
}

void pointcloud::on_laser_shot_6angles(const laser_shot_6angles& shot) {
    line_count = shot.line_count();
    frame_count = shot.frame_count();
    rad = not_a_number;
    begin_shot(shot.systime());
}

void pointcloud::on_laser_shot_utctime_origin_direction(const laser_shot_utctime_origin_direction& shot) {
    // Returns before prepare_shot, so such a packet neither ends the shot before it nor opens one.
    if (shot.no_shot() != 0)
        return;
    const auto scaled = [](double unit, const auto& counts) {
        return vec3{counts[0] * unit, counts[1] * unit, counts[2] * unit};
    };
    const auto utc_time = static_cast<double>(shot.utc_time());
    prepare_shot();
    shot_time = shot_systime = utc_time * utc_time_unit;
    beam_origin = scaled(origin_unit, shot.origin());
    beam_direction = scaled(direction_unit, shot.direction());
    // The beam came with the packet and no model was asked, so these are zeroed rather than left
    // at the values of an earlier shot.
    shot_facet = 0;
    shot_segment = segment;
    shot_line_angle = shot_frame_angle = 0;
    shot_open = true;
    // The pulse's time is passed in counts of systime_hr_unit, as 0 when integer_part yields no
    // value.
    if (mta_on)
        record_pulse(integer_part<uint64_t>(utc_time * (utc_time_unit / systime_hr_unit)).value_or(0));
    on_shot_started();
}

// The shot is ended first, since end_shot may still call switch_to_pulse; only then are the pulses
// forgotten.
void pointcloud::on_line_stop(const line_stop&) {
    end_shot();
    forget_pulses();
}

// Reached from on_meas_start and from each shot, so a stream without a meas_start packet gets its
// parameters too. The flag is set after the hook but before apply_parameters: a hook that throws
// is called again next time.
void pointcloud::start_measurement() {
    if (parameters_applied)
        return;
    on_check_parameters_before_measurement_starting();
    parameters_applied = true;
    apply_parameters();
}

void pointcloud::prepare_shot() {
    start_measurement();
    select_notch_window();
    end_shot();
}

void pointcloud::begin_shot(uint32_t systime) {
    prepare_shot();
    // Converting can end the lock. The value from before lets open_shot tell a loss at this very
    // shot from a clock that was not locked anyway.
    const bool was_synchronised = time_base.synchronised;
    open_shot(time_base.convert(systime), was_synchronised);
    if (mta_on)
        record_pulse(std::nullopt);
    on_shot_started();
}

// Works like begin_shot, but has a wide count to hand to record_pulse, where begin_shot passes
// nullopt.
void pointcloud::begin_shot_hr(uint64_t systime_hr) {
    prepare_shot();
    const bool was_synchronised = time_base.synchronised;
    open_shot(time_base.convert_hr(systime_hr), was_synchronised);
    if (mta_on)
        record_pulse(systime_hr);
    on_shot_started();
}

void pointcloud::open_shot(systime_sync::times times, bool was_synchronised) {
    // By the external clock a shot has no number for its time until there is a reference:
    // times.time is NaN up to then.
    shot_time = use_external_time ? times.time : times.systime;
    shot_systime = times.systime;
    if (was_synchronised && !time_base.synchronised)
        on_sync_lost();
    scanmech& model = model_of(segment);
    // The model keeps the results of this call in its own members, so they are copied into the
    // shot below.
    model.beam_at_counts(line_count, frame_count, segment);
    // Echoes look up their model by this copy, so a change of segment while the shot is open does
    // not affect its targets.
    shot_segment = segment;
    shot_facet = model.facet;
    shot_line_angle = model.line_angle;
    shot_frame_angle = model.frame_angle;
    // Last, so that no echo meets a shot that is only half set up.
    shot_open = true;
}

void pointcloud::end_shot() {
    // Also when a hook throws: the next shot's echoes must not join this one.
    struct closer {
        pointcloud& cloud;
        // Runs after on_shot_completed, which therefore still finds the targets and their count.
        // Clearing the quality and flags keeps them from passing to an echo of the next shot.
        ~closer() {
            cloud.shot_open = false;
            cloud.target_count = 0;
            cloud.echo_quality = 0;
            cloud.echo_flag_bit0 = cloud.echo_flag_bit2 = 0;
        }
    } const close_at_return{*this};

    // The shot that was open when the external clock became known has no time by it.
    const bool has_time =
        !use_external_time || (time_base.has_reference && std::exchange(first_synced_shot_seen, true));
    // Tested only after has_time is worked out. If no shot was open when the clock became known,
    // this call uses up the exchange, and the first shot after it is not withheld.
    if (!shot_open)
        return;
    // Withholding the targets does not withhold on_shot_completed, which is called for each open
    // shot that ends.
    if (has_time)
        report_remaining_targets();
    if (mta_on)
        switch_to_pulse(0);
    on_shot_completed();
}

void pointcloud::report_remaining_targets() {
    if (dyntrig_on) {
        suppress_artefacts();
        // Read after the suppression, so that a count changed there is the one that holds.
        const uint32_t count = target_count;
        for (uint32_t reported = 1; reported < count; ++reported) {
            // Lowered so that the hook finds the reported target as the newest, as it does without
            // dyntrig_on. Three targets are reported with counts 1, 2 and 3 as first, interior and
            // last.
            target_count = reported;
            on_target(reported == 1 ? target_position::first : target_position::interior);
        }
        target_count = count;
    }
    if (target_count > 0) {
        on_target(target_count == 1 ? target_position::single : target_position::last);
    } else if (!dyntrig_on && !std::isnan(rad)) {
        add_target(no_echo_range);
        on_target(target_position::none);
    }
}

/// A target's position is known only when the next echo arrives. Suppression has to see them all first.
void pointcloud::report_previous_target() {
    // Has to run before the new target is appended, while target_count still ends at the previous
    // one. The second echo finds a count of 1 and reports first, the third finds 2 and reports
    // interior.
    if (target_count > 0 && !dyntrig_on && (!use_external_time || time_base.has_reference))
        on_target(target_count == 1 ? target_position::first : target_position::interior);
}

void pointcloud::on_echo(const echo& e) {
    add_echo(e.range_count(), e.amplitude(), e.reflectance(), e.echo_flags(), e.deviation());
}

void pointcloud::on_echo_1(const echo_1& e) {
    // The packet gives reflectance relative to amplitude: amplitude 1000 with offset -200 yields
    // 800.
    const auto reflectance = static_cast<int16_t>(e.amplitude() + e.reflectance_offset());
    add_echo(e.range_count(), e.amplitude(), reflectance, e.echo_flags(), e.deviation());
}

void pointcloud::on_laser_echo_qual(const laser_echo_qual& e) {
    // Leaves the stored quality and flags alone, since on_laser_echo drops an echo inside the
    // notch as well.
    if (notch.contains(e.range_count(), e.amplitude()))
        return;
    echo_quality = e.quality();
    echo_flag_bit0 = bit(e.echo_flags(), 0);
    echo_flag_bit2 = bit(e.echo_flags(), 2);
}

void pointcloud::on_laser_echo(const laser_echo& e) {
    if (target* added = add_simple_echo(e.range_count(), e.amplitude())) {
        added->amplitude = static_cast<float>(e.amplitude() * ampl_unit);
        added->deviation = echo_quality;
        added->flag_bit0 = echo_flag_bit0;
        added->flag_bit2 = echo_flag_bit2;
    }
}

void pointcloud::on_laser_echo_sw(const laser_echo_sw& e) {
    if (target* added = add_simple_echo(e.range_count(), e.amplitude())) {
        // Stored without ampl_unit, unlike in on_laser_echo; the 0 below replaces the NaN from
        // add_target.
        added->amplitude = e.amplitude();
        added->reflectance = 0;
        added->software_echo = true;
    }
}

void pointcloud::add_echo(int32_t range_count, uint16_t amplitude, int16_t reflectance, uint16_t echo_flags,
                          int16_t deviation) {
    if (!shot_open || notch.contains(range_count, amplitude))
        return;
    // This table works on raw counts, before scaling, while the nrange table below works on the
    // scaled range with delta_rg added.
    const double counts = arange.empty() ? range_count : amplitude_corrected(range_count, amplitude);
    const double measured = range_unit * counts + delta_rg;
    const auto assignment = mta_on ? assign_zone(measured) : mta_assignment{};
    // Checked before report_previous_target: an echo without a zone must not turn the target
    // before it into a first or interior one when it may still be the last.
    if (!assignment)
        return;
    // Comes before switch_to_pulse, so that the hook still finds the pulse to which the previous
    // target belongs.
    report_previous_target();
    if (mta_on)
        switch_to_pulse(assignment->zone);

    // The zone's offset is added after the table, which is looked up by the measured range:
    // measured 100 with offset 300 is corrected at 100 and ends near 400.
    const double range = (nrange.empty() ? measured : range_corrected(measured)) + assignment->offset;
    target& added = append_target(range, model_of(shot_segment).point_at_range(range));
    added.mta_zone = assignment->zone;
    added.amplitude = static_cast<float>(amplitude * ampl_unit);
    added.reflectance = reflectance_at(range, reflectance);
    added.deviation = deviation;
    added.flag_bit0 = bit(echo_flags, 0);
    added.flag_bit2 = bit(echo_flags, 2);
}

/// An echo to which no table, zone or model applies. Null when it is dropped.
target* pointcloud::add_simple_echo(int32_t range_count, uint16_t amplitude) {
    if (!shot_open || notch.contains(range_count, amplitude))
        return nullptr;
    report_previous_target();
    if (mta_on)
        switch_to_pulse(0);
    return &add_target(range_unit * range_count + delta_rg);
}

/// A target on the beam of which nothing but the range is known.
target& pointcloud::add_target(double range) {
    target& added = append_target(range, beam_origin + range * beam_direction);
    added.amplitude = static_cast<float>(ampl_unit);
    added.reflectance = not_a_number;
    return added;
}

inline target& pointcloud::append_target(double range, const vec3& point) {
    // Slots are reused from shot to shot and only the first target_count are valid. Growing may
    // move the vector, so a reference returned earlier does not outlast this call.
    while (targets.size() <= target_count)
        [[unlikely]] targets.emplace_back();
    // Assigning a whole target also resets the members not named here, so nothing stays from the
    // slot's last use.
    return targets[target_count++] = {.x = static_cast<float>(point.x),
                                      .y = static_cast<float>(point.y),
                                      .z = static_cast<float>(point.z),
                                      .range = range,
                                      .time = shot_time,
                                      .systime = shot_systime,
                                      .rad = rad,
                                      .time_synchronised = time_base.synchronised,
                                      .facet = shot_facet,
                                      .segment = shot_segment};
}

scanmech& pointcloud::model_of(int32_t segment_index) {
    // Runs for every echo, and the usual case needs no division.
    const auto index = static_cast<uint32_t>(segment_index);
    if (index < models.size())
        return *models[index];
    // Without models units_model serves. Otherwise the segment wraps: with three models, 4 selects
    // model 1, and -1, as 4294967295, selects model 0.
    return models.empty() ? units_model : *models[index % models.size()];
}

} // namespace beamio
