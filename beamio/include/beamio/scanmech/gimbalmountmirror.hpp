#pragma once

#include <beamio/scanmech/scanmech.hpp>

namespace beamio {

/// One flat mirror, turned by the line angle about the line axis and then by the frame angle about the frame axis.
class gimbalmountmirror : public scanmech {
public:
    explicit gimbalmountmirror(const scanmech& base) : scanmech(base) {}

    int type_code() const override { return 8; }
    void precompute() override;
    void beam_at_angles(int32_t facet_index, double line, double frame) override;
    void beam_at_counts(uint32_t line_count, uint32_t frame_count, int32_t segment) override;

    vec3 laser_origin;
    vec3 laser_direction{0, 0, 1};
    vec3 line_mirror_axis_origin;
    vec3 line_mirror_axis_direction{0, 1, 0};
    vec3 frame_mirror_axis_origin;
    vec3 frame_mirror_axis_direction{0, 1, 0};
    vec3 facet_direction{0, 1, 0}; ///< the mirror's normal when both angles are 0
    double facet_distance = 0;     ///< of the mirror from `line_mirror_axis_origin`

private:
    facet_rotation line_rotation;
};

} // namespace beamio
