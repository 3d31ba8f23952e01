#pragma once

#include <beamio/core/numbers.hpp>

namespace beamio {

/// One echo of a shot, in metres and seconds.
struct target {
    float x = 0, y = 0, z = 0;
    double range = 0;      ///< NaN, like the point, when the echo is suppressed or its pulse is unknown
    uint16_t mta_zone = 0; ///< how many pulses before the shot's own the echo's pulse left
    double time = 0;       ///< of that pulse
    double systime = 0;    ///< the same by the scanner's own counter
    float amplitude = 0;
    float reflectance = 0; ///< NaN where the kind of echo has none, 0 for a software echo
    float deviation = 0;
    float rad = not_a_number;
    bool software_echo = false;
    uint8_t flag_bit0 = 0;
    uint8_t flag_bit2 = 0;
    bool time_synchronised = false;
    int32_t facet = 0;
    int32_t segment = 0;
};

/// Where a target stands among those of its shot. `none` is the stand-in that a shot with a `rad` value and no echo
/// gets, unless dynamic-trigger suppression is on.
enum class target_position { single = 0, first = 1, interior = 2, last = 3, none = 4 };

} // namespace beamio
