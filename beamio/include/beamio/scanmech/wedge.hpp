#pragma once

#include <beamio/scanmech/scanmech.hpp>

namespace beamio {

/// A glass wedge that the line angle turns about its axis, sweeping the beam around a cone. It has no frame axis.
/// The beam's origin is set back from the exit point by the optical path, so that ranges count from the laser.
class wedge : public scanmech {
public:
    explicit wedge(const scanmech& base) : scanmech(base) {}

    int type_code() const override { return 2; }
    void precompute() override;
    void beam_at_angles(int32_t facet_index, double line, double frame) override;
    void beam_at_counts(uint32_t line_count, uint32_t frame_count, int32_t segment) override;

    vec3 laser_origin;
    vec3 laser_direction{0, 0, 1};
    vec3 wedge_axis_origin; ///< where the axis crosses the entry face
    vec3 wedge_axis_direction{0, 0, -1};
    vec3 facet1_direction{0, 0, -1}; ///< the entry face's normal at line angle 0, against the beam
    vec3 facet2_direction{0, 0, 1};  ///< the exit face's, along the beam
    double facet_distance = 0;       ///< from the entry face to the exit face, against the axis
    double refraction_index = 1;

private:
    facet_rotation facet1_rotation;
    facet_rotation facet2_rotation;
    double index_term = 0;
    vec3 facet1_offset;
    vec3 facet2_offset;
};

} // namespace beamio
