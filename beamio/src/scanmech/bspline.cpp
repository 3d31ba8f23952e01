#include <beamio/scanmech/bspline.hpp>

#include <stdexcept>

namespace beamio {
namespace {

void require(bool condition) {
    if (!condition)
        throw std::runtime_error("inconsistent data in eval_bspl");
}

/// One period's values with the last `n` - 1 of the period before and the first `n` of the period after.
std::vector<double> extended(const std::vector<double>& values, double period, size_t n) {
    std::vector<double> result;
    for (size_t k = values.size() - (n - 1); k < values.size(); ++k)
        result.push_back(values[k] - period);
    result.insert(result.end(), values.begin(), values.end());
    for (size_t k = 0; k < n; ++k)
        result.push_back(values[k] + period);
    return result;
}

/// De Boor's algorithm for the point `p` between the knots `t[j]` and `t[j + 1]`.
double de_boor(double p, size_t j, const std::vector<double>& t, const std::vector<double>& c, size_t n) {
    require(j >= 2 && j + 1 >= n && j + n < t.size() && j + 2 < c.size() && p >= t[j]);
    std::vector<double> work(&c[j + 2 - n], &c[j + 2] + 1);
    for (size_t r = 1; r <= n; ++r) {
        for (size_t k = n; k >= r; --k) {
            const double a = (p - t[j + k - n]) / (t[j + 1 + k - r] - t[j + k - n]);
            work[k] = (1 - a) * work[k - 1] + a * work[k];
        }
    }
    return work[n];
}

} // namespace

std::vector<double> eval_bspl(const std::vector<double>& points, const std::vector<double>& knots,
                              const std::vector<double>& coefficients, double period, size_t order) {
    require(order >= 1 && knots.size() >= order && coefficients.size() == knots.size());
    const std::vector<double> t = extended(knots, period, order);
    const std::vector<double> c = extended(coefficients, 0, order);
    std::vector<double> result;
    size_t j = 0;
    for (const double p : points) {
        // On a knot, the first point takes the interval to its right and all others the one to their left.
        while (j + 1 < t.size() && (result.empty() ? p >= t[j + 1] : p > t[j + 1]))
            ++j;
        result.push_back(de_boor(p, j, t, c, order));
    }
    return result;
}

} // namespace beamio
