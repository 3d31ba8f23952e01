#pragma once

// Sums run from left to right, as written: the order is part of the result.

#include <beamio/core/numbers.hpp>

#include <cmath>

namespace beamio {

struct vec3 {
    double x = 0, y = 0, z = 0;

    friend bool operator==(const vec3&, const vec3&) = default;
};

constexpr vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr vec3 operator*(double k, const vec3& v) { return {k * v.x, k * v.y, k * v.z}; }
constexpr vec3& operator+=(vec3& a, const vec3& b) { return a = a + b; }

constexpr double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double length(const vec3& v) { return std::sqrt(dot(v, v)); }
inline vec3 normalised(const vec3& v) { return 1 / length(v) * v; }

/// Reflects `v` in the plane through the origin with unit normal `n`.
constexpr vec3 reflect(const vec3& v, const vec3& n) { return v - 2 * dot(v, n) * n; }

/// An angle as its sine and cosine.
struct turn {
    double sin = 0;
    double cos = 1;
};

/// Both from one tangent of the half angle, taken from the side that keeps clear of its pole.
inline turn sincos(double x) {
    if (x == 0)
        return {0, 1};
    const bool near_zero = x < pi * 0.5 || x > pi * 1.5;
    const double t = std::tan((near_zero ? x : pi - x) * 0.5);
    const double b = 1 / (t * t + 1);
    return {(t + t) * b, (near_zero ? 1 - t * t : t * t - 1) * b};
}

constexpr vec3 about_z(const turn& angle, const vec3& v) {
    return {angle.cos * v.x - angle.sin * v.y, angle.sin * v.x + angle.cos * v.y, v.z};
}

/// The points x with `normal` . (x - a) = `dist`, where a is a reference point of the model that has the plane.
struct facet_plane {
    vec3 normal;
    double dist = 0;
};

/// A plane's normal taken apart about a unit axis, so that turning it costs six multiplications.
struct facet_rotation {
    facet_rotation() = default;
    facet_rotation(const vec3& axis, const facet_plane& plane)
        : axial(dot(axis, plane.normal) * axis), radial(plane.normal - axial), tangential(cross(axis, plane.normal)),
          dist(plane.dist) {}

    vec3 normal_at(const turn& angle) const { return axial + angle.cos * radial + angle.sin * tangential; }

    vec3 axial;
    vec3 radial;
    vec3 tangential;
    double dist = 0;
};

struct quaternion {
    double w = 1, x = 0, y = 0, z = 0;
};

constexpr quaternion operator*(const quaternion& a, const quaternion& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

constexpr quaternion operator*(double k, const quaternion& q) { return {k * q.w, k * q.x, k * q.y, k * q.z}; }

constexpr quaternion operator+(const quaternion& a, const quaternion& b) {
    return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
}

constexpr quaternion conjugate(const quaternion& q) { return {q.w, -q.x, -q.y, -q.z}; }

inline quaternion normalised(const quaternion& q) {
    return 1 / std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z) * q;
}

/// Turns `v` by the unit quaternion `q`.
constexpr vec3 rotate(const quaternion& q, const vec3& v) {
    const vec3 u{q.x, q.y, q.z};
    return cross(2 * u, cross(u, v) + q.w * v) + v;
}

/// The right-handed rotation by `angle` about an axis of any length.
inline quaternion rotation_about(const vec3& axis, double angle) {
    const turn half = sincos(angle * 0.5);
    const vec3 u = half.sin / length(axis) * axis;
    return {half.cos, u.x, u.y, u.z};
}

/// The rotation about x, then y, then z.
inline quaternion quaternion_from_angles(double ax, double ay, double az) {
    return rotation_about({0, 0, 1}, az) * rotation_about({0, 1, 0}, ay) * rotation_about({1, 0, 0}, ax);
}

} // namespace beamio
