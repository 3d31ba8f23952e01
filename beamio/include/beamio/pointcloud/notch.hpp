#pragma once

// The notch filter drops weak echoes in a window of ranges.

#include <beamio/core/types.hpp>

#include <vector>

namespace beamio {

/// In raw counts, limits included.
struct notch_window {
    /// From metres and amplitude units. A range beyond what an echo can have ends the window there, and a limit that is
    /// no number leaves it empty.
    static notch_window in_counts(double min_range, double max_range, double max_amplitude, double range_unit,
                                  double ampl_unit);

    bool contains(int32_t range_count, uint16_t amplitude) const {
        return notch_min <= range_count && range_count <= notch_max && amplitude <= notch_max_amplitude_counts;
    }

    int32_t notch_min = 0;
    int32_t notch_max = 0;
    uint16_t notch_max_amplitude_counts = 0;
};

/// The value of `pointcloud::notch_mode`: which encoder count, if any, the window depends on.
enum class notch_dependence { fixed = 0, line_count = 1, frame_count = 2 };

struct table_row {
    double x, y;
};

/// By ascending x.
using calibration_table = std::vector<table_row>;

struct notch_modification {
    double notch_level_offset = 0;
    double notch_width_base = 0.1;
    double notch_width_scale = 8;
    double notch_amplitude_offset = 1;
    double notch_amplitude_scale = 4;
};

/// A window for each step of 256 counts around an encoder's circle. Each is worked out when it is first needed: the
/// circle count comes from the stream, and a full table could take 200 MB.
class notch_table {
public:
    static constexpr uint32_t step_counts = 256;

    struct calibration {
        calibration_table centres, levels;    ///< by angle, in degrees
        calibration_table widths, amplitudes; ///< by level
        notch_modification modification;
        double range_unit, ampl_unit;
    };

    /// `circle_count` must be at least `step_counts`.
    notch_table(calibration source, uint32_t circle_count);

    notch_window window_at(uint32_t count);

private:
    struct entry {
        uint32_t step = UINT32_MAX;
        notch_window window;
    };

    notch_window window_of(uint32_t step) const;

    calibration source;
    uint32_t circle_count;
    std::vector<entry> known; ///< a step's place is its remainder by their number
};

} // namespace beamio
