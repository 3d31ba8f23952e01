#pragma once

// Models that turn the beam of a plainer model by a small rotation from a calibration table. The origin stays.

#include <beamio/scanmech/mirrorwheel.hpp>
#include <beamio/scanmech/wedge.hpp>

namespace beamio {

struct rotation_node {
    double t_rot_angle = 0;
    double s_rot_angle = 0;
};

/// A window that bends the beam by where it crosses. The nodes stand at equal steps of `s_axis` . direction, and a beam
/// outside them is left alone.
class window_correction {
public:
    vec3 t_axis{0, 1, 0};
    vec3 s_axis{0, 0, 1};
    double angle_sin_min = -0.5;
    double angle_sin_inc = 0.25;
    std::vector<rotation_node> nodes;

protected:
    void build_table();
    vec3 corrected(const vec3& direction, double line_angle) const;

private:
    std::vector<quaternion> distortion_table;
    double sin_step_inverse = 0;
};

/// An error that repeats with each turn of the line angle. At least four nodes, at equal steps over that turn, are the
/// coefficients of a cubic B-spline. A beam at a line angle outside the first turn is left alone.
class cone_correction {
public:
    vec3 cone_axis_direction{-1, 0, 0};
    vec3 beam_direction_0{std::cos(pi * -20 / 180), 0, -std::sin(pi * -20 / 180)}; ///< nominal, at line angle 0
    std::vector<rotation_node> nodes;

protected:
    void build_table();
    vec3 corrected(const vec3& direction, double line_angle) const;

private:
    std::vector<quaternion> distortion_table;
};

template <class Model, class Correction, int TypeCode>
class distorted : public Model, public Correction {
public:
    explicit distorted(const Model& base) : Model(base) {}

    int type_code() const override { return TypeCode; }

    void precompute() override {
        Model::precompute();
        this->build_table();
    }

    void beam_at_angles(int32_t facet_index, double line, double frame) override {
        Model::beam_at_angles(facet_index, line, frame);
        *this->direction = this->corrected(*this->direction, line);
    }
};

class mirrorwheel_deflection_windowdistortion : public distorted<mirrorwheel_deflection, window_correction, 9> {
public:
    explicit mirrorwheel_deflection_windowdistortion(const mirrorwheel_deflection& base) : distorted(base) {
        t_axis = normalised(deflection_mirror_origin);
        s_axis = {0, -t_axis.z, t_axis.y};
    }
};

using mirrorwheel_windowdistortion = distorted<mirrorwheel, window_correction, 10>;
using wedge_scanconedistortion = distorted<wedge, cone_correction, 11>;
using mirrorwheel_scanconedistortion = distorted<mirrorwheel, cone_correction, 12>;

} // namespace beamio
