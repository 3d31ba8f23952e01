#pragma once

#include <beamio/core/exception.hpp>
#include <beamio/core/json.hpp>
#include <beamio/pointcloud/pointcloud.hpp>

namespace beamio {

[[noreturn]] inline void fail(const std::string& text, int line) {
    throw beamio_exception("pointcloud::" + text, R"(beamio\src\pointcloud)", line);
}

/// One emitted pulse. As constructed, it stands for a pulse that is not known.
struct pulse_record {
    int32_t facet = 0;
    int32_t segment = 0;
    double line_angle = not_a_number;
    double frame_angle = not_a_number;
    uint64_t systime_hr = 0;
    vec3 beam_origin{not_a_number, not_a_number, not_a_number};
    vec3 beam_direction{not_a_number, not_a_number, not_a_number};
    double time = not_a_number;
    double systime = not_a_number;
};

struct crc_channel {
    static constexpr uint32_t initial_crc = 0xFFFFFFFF;

    packet_kind_set kinds = no_packet_kinds;
    uint32_t crc = initial_crc;
    uint32_t check_count = 0; ///< of the last check that passed
    bool seen = false;        ///< a check, before which the CRC has no defined start
};

struct pointcloud::impl {
    /// The pulse that left `zone` pulses before the open shot's.
    const pulse_record& pulse(size_t zone) const;

    notch_window fixed_notch;
    notch_modification modification;
    std::optional<notch_table> notch_steps;

    /// The newest first.
    boost::circular_buffer<pulse_record> pulse_history{1};
    /// The open shot's pulse, when it has no high-resolution time and so no place in the history.
    std::optional<pulse_record> unrecorded_pulse;

    std::vector<bool> suppressed; ///< by target; a member only to keep its storage
    ptree parameters;
    std::vector<crc_channel> crc_channels;
};

} // namespace beamio
