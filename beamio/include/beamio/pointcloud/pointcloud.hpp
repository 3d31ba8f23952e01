#pragma once

#include <beamio/pointcloud/compressed_packets.hpp>
#include <beamio/pointcloud/notch.hpp>
#include <beamio/pointcloud/systime_sync.hpp>
#include <beamio/pointcloud/target.hpp>
#include <beamio/scanmech/scanmech.hpp>

#include <iosfwd>
#include <map>
#include <optional>

namespace beamio {

/// Turns packets into shots and their targets, and keeps the calibration that this takes up to date from the stream.
/// Derive from it and override the hooks you need; they run inside `dispatch`.
///
/// A shot is completed by the next shot or by the stop of a line, frame or measurement, never by the end of the input.
/// A plain packet that is refused with an exception changes nothing. A packed one keeps what it delivered before the
/// fault, and parameters whose one member is refused keep those applied before it. Dispatching can go on after any
/// exception.
/// Lengths are in metres, times in seconds and angles in radians; a unit is what one count stands for.
class pointcloud : public compressed_packets {
public:
    /// The limits below which weak echoes after (1) and before (2) a strong one are its artefacts.
    struct dyntrig_row {
        float thra1, del1, dec1, thra2, del2, dec2;
    };

    /// With `use_external_time`, shot times are those of the external clock, and no target is reported without one.
    explicit pointcloud(bool use_external_time);
    ~pointcloud() override;

    /// Writes the calibration as the JSON member "pointcloud", and a line end.
    virtual void write_parameters(std::ostream& out);

    // The open shot. While an echo of an earlier pulse is handled, the first eight are that pulse's.
    double shot_time = 0;
    double shot_systime = 0; ///< by the scanner's own counter
    vec3 beam_origin;
    vec3 beam_direction;
    int32_t shot_facet = 0;
    int32_t shot_segment = 0;
    double shot_line_angle = 0;
    double shot_frame_angle = 0;
    bool shot_open = false;
    std::vector<target> targets; ///< only the first `target_count` are this shot's
    uint32_t target_count = 0;

    // What the last packets said about shots and echoes.
    uint32_t line_count = 0;
    uint32_t frame_count = 0;
    int32_t segment = 0;
    float rad = not_a_number;
    float echo_quality = 0;
    uint8_t echo_flag_bit0 = 0;
    uint8_t echo_flag_bit2 = 0;

    // The instrument.
    std::string serial, type_id, build, ident;

    // Units.
    double range_unit = 1;
    double ampl_unit = 0.01;
    double refl_unit = 0.01;
    double systime_unit = 1e-7;
    double systime_hr_unit = 1e-7 / (1 << 19);
    uint32_t systime_hr_bits = 49;
    double sync_unit = 0.001;
    double sync_hr_unit = 1e-6;
    double origin_unit = not_a_number; ///< this and the next two are those of time-stamped shots
    double direction_unit = not_a_number;
    double utc_time_unit = not_a_number;

    // Time.
    const bool use_external_time;
    systime_sync time_base;

    // Geometry. Segment s uses model s modulo their number, or without any `units_model`, which new ones start from.
    scanmech units_model{&beam_origin, &beam_direction};
    std::vector<std::shared_ptr<scanmech>> models;

    // Atmosphere and pulse.
    double group_velocity = 3e8;
    double attenuation = 0;
    double temperature = not_a_number;
    double pressure = not_a_number;
    double pressure_sl = not_a_number;
    double rel_humidity = not_a_number;
    double rng_scale = not_a_number;
    double wavelength = not_a_number;
    double sampling_time = not_a_number;
    uint32_t pulse_num_mod_ampl = 1;
    uint32_t pulse_code_phase_mode = 0;
    uint32_t pulse_phase_step = 0;
    std::vector<double> intervals;

    // Corrections. Each table has an entry for every multiple of its delta.
    double delta_rg = 0; ///< added to every range
    float arange_delta = 0;
    std::vector<int32_t> arange; ///< range counts, by amplitude
    float nrange_delta = 0;
    std::vector<float> nrange; ///< range, by range
    float refltab_delta = 0;
    std::vector<float> refltab; ///< reflectance, by range

    // The notch filter.
    float notch_min_range = 0; ///< this and the next two are the fixed window, as its packet gave it
    float notch_max_range = 0;
    float notch_max_amplitude = 0;
    std::map<uint16_t, calibration_table> calib_tables;
    notch_dependence notch_mode = notch_dependence::fixed;
    notch_window notch{0, INT32_MAX, 0xFFFF}; ///< of the open shot

    // Multiple time around: echoes that return after later pulses have left.
    bool mta_on = false;
    /// Unless 0, when the gate decides: an echo of positive range lies in zone `mta_zones` - 1, one of negative range
    /// in zone `mta_zones`.
    uint32_t mta_zones = 0;
    double gate_low = 0;
    double gate_high = 0;
    double unambiguous_range = 10000;

    // Dynamic-trigger suppression.
    bool dyntrig_on = false;
    float dyntrig_offset = 0;
    float dyntrig_scale = 0;
    std::vector<dyntrig_row> dyntrig_table; ///< by (amplitude - offset) / scale

protected:
    /// A shot has been opened, and its time and beam are known.
    virtual void on_shot_started() {}
    /// The target is `targets[target_count - 1]`.
    virtual void on_target(target_position) {}
    /// All the shot's targets have been reported, and are still there. With `use_external_time`, a shot that has no
    /// time by that clock reports none.
    virtual void on_shot_completed() {}
    virtual void on_sync_acquired() {}
    virtual void on_sync_lost() {}
    /// The packets of a channel between the two checks did not give the CRC that the instrument sent.
    virtual void on_crc_mismatch(uint8_t /*channel*/, uint32_t /*previous_count*/, uint32_t /*count*/) {}

    // These two run once, at `meas_start` or the first shot.
    /// Sets up the notch windows by angle. When it throws, it runs again at the next occasion.
    virtual void on_check_parameters_before_measurement_starting();
    /// Applies the JSON of the last `kzp_parameters` packet, member by member, until one is faulty.
    virtual void apply_parameters();

    // shots.cpp
    void on_meas_start(const meas_start&) override;
    void on_laser_shot(const laser_shot&) override;
    void on_laser_shot_1angle(const laser_shot_1angle&) override;
    void on_laser_shot_2angles(const laser_shot_2angles&) override;
    void on_laser_shot_2angles_hr(const laser_shot_2angles_hr&) override;
    void on_laser_shot_2angles_rad(const laser_shot_2angles_rad&) override;
    void on_laser_shot_6angles(const laser_shot_6angles&) override;
    void on_laser_shot_utctime_origin_direction(const laser_shot_utctime_origin_direction&) override;
    void on_echo(const echo&) override;
    void on_echo_1(const echo_1&) override;
    void on_laser_echo(const laser_echo&) override;
    void on_laser_echo_qual(const laser_echo_qual&) override;
    void on_laser_echo_sw(const laser_echo_sw&) override;
    void on_line_start_segment_1(const line_start_segment_1&) override { segment = 0; }
    void on_line_start_segment_2(const line_start_segment_2&) override { segment = 1; }
    void on_line_start_segment_3(const line_start_segment_3&) override { segment = 2; }
    void on_line_stop(const line_stop&) override;
    void on_frame_stop(const frame_stop&) override { end_shot(); }
    void on_meas_stop(const meas_stop&) override { end_shot(); }

    // units.cpp
    void on_header(const header&) override;
    void on_header_device(const header_device&) override;
    void on_units(const units&) override;
    void on_units_1(const units_1&) override;
    void on_units_2(const units_2&) override;
    void on_units_3(const units_3&) override;
    void on_units_4(const units_4&) override;

    // timing.cpp
    void on_pps_sync(const pps_sync&) override;
    void on_pps_sync_hr(const pps_sync_hr&) override;
    void on_counter_sync(const counter_sync&) override;
    void on_range_finder_settings(const range_finder_settings&) override;
    void on_range_finder_debug_laser(const range_finder_debug_laser&) override;
    void on_range_finder_program_2(const range_finder_program_2&) override;
    void on_m_sequence_mta(const m_sequence_mta&) override;
    void on_pulse_position_modulation(const pulse_position_modulation&) override;
    void on_pulse_position_modulation_1(const pulse_position_modulation_1&) override;

    // geometry.cpp
    void on_device_geometry(const device_geometry&) override;
    void on_device_geometry_1(const device_geometry_1&) override;
    void on_device_geometry_2(const device_geometry_2&) override;
    void on_device_geometry_3(const device_geometry_3&) override;
    void on_device_geometry_4(const device_geometry_4&) override;
    void on_device_geometry_5(const device_geometry_5&) override;
    void on_device_geometry_6(const device_geometry_6&) override;
    void on_device_geometry_7(const device_geometry_7&) override;
    void on_biaxial_geometry(const biaxial_geometry&) override;

    // calibration.cpp
    void on_atmosphere_2(const atmosphere_2&) override;
    void on_atmosphere_3(const atmosphere_3&) override;
    void on_atmosphere_4(const atmosphere_4&) override;
    void on_arange_table(const arange_table&) override;
    void on_nrange_table(const nrange_table&) override;
    void on_reftab_table(const reftab_table&) override;

    // notch.cpp
    void on_calib_table(const calib_table&) override;
    void on_notch_filter(const notch_filter&) override;
    void on_notch_filter_modification_parameters(const notch_filter_modification_parameters&) override;

    // mta.cpp
    void on_mta_settings(const mta_settings&) override;
    void on_mta_settings_1(const mta_settings_1&) override;

    // dyntrig.cpp
    void on_dyntrig(const dyntrig&) override;

    // crc.cpp
    void on_packet(const packet_id& current_id, const packet_header&) override;
    void on_crc32_header(const crc32_header&) override;
    void on_crc32_check(const crc32_check&) override;

    // parameters.cpp
    void on_kzp_parameters(const kzp_parameters&) override;

private:
    struct impl;

    /// An echo's zone, and the range that this adds.
    struct mta_assignment {
        uint16_t zone = 0;
        double offset = 0;
    };

    void start_measurement();
    void prepare_shot();
    void open_shot(systime_sync::times times, bool was_synchronised);
    void begin_shot(uint32_t systime);
    void begin_shot_hr(uint64_t systime_hr);
    void end_shot();
    void report_remaining_targets();
    void add_echo(int32_t range_count, uint16_t amplitude, int16_t reflectance, uint16_t echo_flags, int16_t deviation);
    target* add_simple_echo(int32_t range_count, uint16_t amplitude);
    target& add_target(double range);
    target& append_target(double range, const vec3& point);
    void report_previous_target();
    scanmech& model_of(int32_t segment_index);

    void preview_beam();

    double amplitude_corrected(int32_t range_count, uint16_t amplitude) const;
    double range_corrected(double range) const;
    float reflectance_at(double range, int16_t reflectance) const;

    void select_notch_window();
    void update_fixed_notch();

    void configure_mta(uint8_t zones, double low, double high, double unambiguous);
    void record_pulse(std::optional<uint64_t> systime_hr);
    std::optional<mta_assignment> assign_zone(double range) const;
    void switch_to_pulse(size_t zone);
    void forget_pulses();

    void suppress_artefacts();

    bool parameters_applied = false;
    bool counter_sync_pending = true;
    bool first_synced_shot_seen = false;
    std::unique_ptr<impl> state;
};

} // namespace beamio
