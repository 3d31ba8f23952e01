#pragma once

#include <beamio/scanmech/scanmech.hpp>

#include <array>
#include <vector>

namespace beamio {

/// A polygon of flat mirrors that the line angle turns about its axis. The frame angle turns the whole about z.
class mirrorwheel : public scanmech {
public:
    explicit mirrorwheel(const scanmech& base);

    int type_code() const override { return 1; }
    size_t facet_count() const override { return facets.size(); }
    /// Refuses a wheel without facets, or with more facets than line counts.
    void precompute() override;
    void beam_at_angles(int32_t facet_index, double line, double frame) override;
    void beam_at_counts(uint32_t line_count, uint32_t frame_count, int32_t segment) override;

    vec3 laser_origin;
    vec3 laser_direction{0, 0, 1};
    vec3 mirror_axis_origin;
    vec3 mirror_axis_direction{0, 1, 0};
    int32_t line_angle_0 = 0;                           ///< the count within a facet at which the line angle is 0
    std::vector<facet_plane> facets = {{{1, 0, 0}, 0}}; ///< at line angle 0, relative to `mirror_axis_origin`

protected:
    /// Sets both turns and the three vectors below.
    void reflect_at_wheel(int32_t facet_index, double line, double frame);

    // Of the last beam, before the frame angle acts.
    vec3 mirror_normal;
    vec3 reflected_origin;
    vec3 reflected_direction;

    std::vector<facet_rotation> facet_rotations;

private:
    uint32_t counts_per_facet = 1;
    vec3 laser_offset;
};

/// The beam then passes a plane-parallel window, which shifts it.
class mirrorwheel_exitpane : public mirrorwheel {
public:
    explicit mirrorwheel_exitpane(const mirrorwheel& base) : mirrorwheel(base) {}

    int type_code() const override { return 3; }
    void precompute() override;
    void beam_at_angles(int32_t facet_index, double line, double frame) override;

    double exit_pane_thickness = 0;
    double exit_pane_index = 1.5;
    vec3 exit_pane_direction{1, 0, 0};

private:
    double pane_index_term = 0;
    vec3 pane_offset;
    std::array<vec3, 3> pane_matrix;
};

/// The beam then meets a fixed mirror. The line angle is that of the whole wheel, and decides the facet.
class mirrorwheel_deflection : public mirrorwheel {
public:
    explicit mirrorwheel_deflection(const mirrorwheel& base) : mirrorwheel(base) {}

    int type_code() const override { return 4; }
    void precompute() override;
    void beam_at_angles(int32_t facet_index, double line, double frame) override;
    void beam_at_counts(uint32_t line_count, uint32_t frame_count, int32_t segment) override;

    vec3 deflection_mirror_origin{0, 1, 0};
    vec3 deflection_mirror_direction{0, 1, 0};

private:
    double facet_angle_offset = 0;
    double facets_per_radian = 0;
    vec3 deflection_offset;
};

struct shift_point {
    float range = 0;
    float shift = 0;
};

/// The receiver looks through an aperture beside the laser, which shifts near points sideways.
class mirrorwheel_biaxial : public mirrorwheel {
public:
    explicit mirrorwheel_biaxial(const mirrorwheel& base) : mirrorwheel(base) {}

    int type_code() const override { return 5; }
    void precompute() override;
    void beam_at_angles(int32_t facet_index, double line, double frame) override;
    vec3 point_at_range(double range) const override;

    vec3 aperture_direction;
    std::vector<shift_point> biaxial_shift; ///< by ascending range

private:
    vec3 shift_direction;
    double shift_range_max = 0;
    double shift_step = 0;
    std::vector<double> shift_samples;
};

/// The frame angle does not turn the wheel about z but tilts a second mirror.
class mirrorwheel_nodding : public mirrorwheel {
public:
    explicit mirrorwheel_nodding(const mirrorwheel& base) : mirrorwheel(base) {}

    int type_code() const override { return 7; }
    void precompute() override;
    void beam_at_angles(int32_t facet_index, double line, double frame) override;

    vec3 nodding_axis_origin;
    vec3 nodding_axis_direction{0, 1, 0};
    facet_plane nodding_facet{{1, 0, 0}, 0}; ///< at frame angle 0, relative to `nodding_axis_origin`

private:
    facet_rotation nodding_rotation;
};

} // namespace beamio
