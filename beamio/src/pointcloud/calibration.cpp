// The atmosphere and the correction tables, and what they do to an echo.
// Which steps are in single precision is part of the result.

#include "impl.hpp"

namespace beamio {
namespace {

/// 20 / ln 10: from nepers to decibels.
constexpr double decibels_per_neper = 8.68589;

/// Where `x` lies in a table whose entries stand `delta` apart: the whole steps to the entry before it, and the
/// fraction of a step beyond that entry. Both come from `x` in single precision, so that they agree on which side of
/// an entry a value close to it lies.
struct table_position {
    double steps; ///< NaN where there is none
    float fraction;
};

table_position position_in(float delta, double x) {
    const auto single = static_cast<float>(x);
    const float rest = std::fmod(single, delta);
    return {std::round((static_cast<double>(single) - rest) / delta), rest / delta};
}

/// The value `fraction` of the way from entry `i` to the next.
float interpolate(const std::vector<float>& table, size_t i, float fraction) {
    return (1 - fraction) * table[i] + fraction * table[i + 1];
}

/// Where the last entry of a table stands.
float reach(const std::vector<float>& table, float delta) { return static_cast<float>(table.size() - 1) * delta; }

} // namespace

void pointcloud::on_atmosphere_2(const atmosphere_2& packet) {
    temperature = packet.temperature();
    pressure = packet.pressure();
    rel_humidity = packet.rel_humidity();
    rng_scale = packet.rng_scale();
    pressure_sl = packet.pressure_sl();
    group_velocity = packet.group_velocity();
}

void pointcloud::on_atmosphere_3(const atmosphere_3& packet) { attenuation = packet.attenuation() * 0.001; }

void pointcloud::on_atmosphere_4(const atmosphere_4& packet) { wavelength = packet.wavelength() * 1e-9; }

void pointcloud::on_arange_table(const arange_table& packet) {
    arange_delta = packet.arange_delta();
    arange.clear();
    for (const auto& entry : packet.arange())
        arange.push_back(entry.field_1());
}

void pointcloud::on_nrange_table(const nrange_table& packet) {
    nrange_delta = static_cast<float>(range_unit * 2048);
    nrange.clear();
    for (const auto& entry : packet.nrange())
        nrange.push_back(static_cast<float>(entry.field_1() * range_unit));
}

void pointcloud::on_reftab_table(const reftab_table& packet) {
    refltab_delta = static_cast<float>(range_unit * 16777216 / packet.refltab_steps());
    refltab.clear();
    for (size_t i = 0; i + 1 < packet.refltab().size(); ++i)
        refltab.push_back(static_cast<float>(-(packet.refltab()[i].field_1() * refl_unit)));
}

/// In range counts. This and the next are called only when their table has entries.
double pointcloud::amplitude_corrected(int32_t range_count, uint16_t amplitude) const {
    if (amplitude == 0)
        return range_count;
    const double step = arange_delta / ampl_unit;
    const auto i = table_index(amplitude / step, arange.size());
    const bool applies = i && amplitude < static_cast<double>(arange.size() - 1) * step;
    return range_count + (applies ? arange[*i] : 0.0);
}

// Up to the table's end, where interpolation arrives at the last entry; beyond it no entry applies.
double pointcloud::range_corrected(double range) const {
    if (!(range > 0 && range <= reach(nrange, nrange_delta)))
        return range;
    const auto [steps, fraction] = position_in(nrange_delta, range);
    const auto i = table_index(steps, nrange.size());
    if (!i)
        return range;
    return range + (*i + 1 < nrange.size() ? interpolate(nrange, *i, fraction) : nrange.back());
}

float pointcloud::reflectance_at(double range, int16_t reflectance) const {
    auto result = static_cast<float>(reflectance * refl_unit);
    if (!refltab.empty())
        range = std::abs(range);
    if (!refltab.empty() && refltab_delta > 0) {
        // Beyond the table, the signal falls with the square of the range.
        const auto [steps, fraction] = position_in(refltab_delta, range);
        const auto i = interval_index(steps, refltab.size());
        result += i ? interpolate(refltab, *i, fraction)
                    : static_cast<float>(20 * std::log10(range / reach(refltab, refltab_delta))) + refltab.back();
    }
    return static_cast<float>(attenuation * range * decibels_per_neper) + result;
}

} // namespace beamio
