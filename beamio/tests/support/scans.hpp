#pragma once

// Measurements to feed a point cloud with, in every form in which a scanner sends them.

#include "packets.hpp"

#include <beamio/pointcloud/pointcloud.hpp>

#include <span>

namespace beamio::test {

struct raw_echo {
    int32_t range, amplitude, reflectance, deviation;
};

struct raw_shot {
    int64_t systime;
    int32_t line, frame;
    std::vector<raw_echo> echoes;
};

/// Shots whose values jitter within what every packed form can carry. Shot i has `echo_counts[i % size]` echoes.
std::vector<raw_shot> sweep(size_t count, const std::vector<size_t>& echo_counts = {1, 0, 3, 2});

enum class form { plain, plain_hr, key_frame, key_frame_hr, key_frame_hr_1, shot_echos, shot_echos_sbl };
inline constexpr form all_forms[] = {form::plain,          form::plain_hr,   form::key_frame,     form::key_frame_hr,
                                     form::key_frame_hr_1, form::shot_echos, form::shot_echos_sbl};

inline constexpr size_t shots_per_block = 400;

/// The packed forms start afresh with keys after every `block` shots.
packets sent_as(form how, std::span<const raw_shot> shots, size_t block = shots_per_block);

/// Fields of the given widths, packed from bit 0 on.
words bit_fields(std::initializer_list<std::pair<unsigned, int64_t>> fields);

/// Ranges in 1/1024 m, amplitudes in 1/4, both counters in 2^-20 s, and 3600 counts to either circle.
words plain_units();

/// Four facets on the y axis and a laser along z: line count n gives a polar angle of (n % 900) / 5 degrees.
words plain_wheel();

/// A header, `plain_units` and `plain_wheel`, then the packets, then `meas_stop`.
packets measurement(const packets& body);

/// Sets of calibration packets that together use every model, table and filter of the point cloud.
std::vector<packets> calibrations();

/// A point cloud that keeps what its hooks are told.
struct collector : pointcloud {
    struct shot {
        double time;
        vec3 origin, direction;
        std::vector<target> targets;
    };

    explicit collector(bool use_external_time = false) : pointcloud(use_external_time) {}

    void on_shot_started() override { events += '('; }
    void on_target(target_position position) override;
    void on_shot_completed() override;
    void on_sync_acquired() override { events += '+'; }
    void on_sync_lost() override { events += '-'; }

    /// "(" and ")" around each shot, the position of each target, and "+" and "-" for the time base's lock.
    std::string events;
    std::vector<target> reported;
    std::vector<shot> shots;
};

} // namespace beamio::test
