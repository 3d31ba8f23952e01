#pragma once

#include <beamio/scanmech/vector_maths.hpp>

namespace beamio {

/// A model of a scan mechanism: it turns the two encoder counts of a shot into its beam. This base class is the model
/// whose beam leaves the origin with the line angle as polar angle and the frame angle as azimuth.
///
/// Every other model is made from one of its base class. Set its parameters, call `precompute`, and then ask for beams.
/// Lengths are in metres, angles in radians, and directions and normals are unit vectors.
class scanmech {
public:
    /// This model and all that are made from it write their beams to the two vectors, which must outlive them.
    scanmech(vec3* origin, vec3* direction);
    scanmech(const scanmech&) = default;
    scanmech& operator=(const scanmech&) = default;
    virtual ~scanmech() = default;

    virtual int type_code() const { return 0; }
    virtual size_t facet_count() const { return 0; }

    /// Derives all that follows from the parameters. Throws std::runtime_error for parameters that give no beams.
    virtual void precompute();

    /// Where a model has facets, `facet_index` must be one of them.
    virtual void beam_at_angles(int32_t facet_index, double line, double frame);

    /// Also sets `facet`, `line_angle` and `frame_angle`. A model that has no facets may keep `segment` as the facet.
    virtual void beam_at_counts(uint32_t line_count, uint32_t frame_count, int32_t segment);

    /// The point at `range` along the last beam.
    virtual vec3 point_at_range(double range) const { return range * *direction + *origin; }

    // Parameters.
    double range_unit = 1; ///< metres per range count; only carried for the model's owner
    uint32_t line_circle_count = 0xFFFFFFFF;
    uint32_t frame_circle_count = 0xFFFFFFFF;

    // Derived: radians per count.
    double line_angle_unit = 0;
    double frame_angle_unit = 0;

    // The sines and cosines of the last beam, as far as its model used them.
    turn line_turn;
    turn frame_turn;

    // Of the last beam from counts.
    int32_t facet = 0;
    double line_angle = 0;
    double frame_angle = 0;

protected:
    /// The end of every `beam_at_counts`.
    void aim(int32_t facet_index, double line, double frame) {
        facet = facet_index;
        line_angle = line;
        frame_angle = frame;
        beam_at_angles(facet_index, line, frame);
    }

    /// Writing both only after both are computed spares the compiler reading the model again in between.
    void set_beam(const vec3& new_origin, const vec3& new_direction) {
        *origin = new_origin;
        *direction = new_direction;
    }

    vec3* origin;
    vec3* direction;
};

} // namespace beamio
