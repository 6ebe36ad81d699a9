// Analytic references of the road table.
#include "earth_reference.h"

#include "support/layered_earth.h"

#include <array>
#include <cmath>
#include <vector>

namespace reference {

namespace {

constexpr double pi = 3.14159265358979323846;

// Reflection coefficient of the interface, (rho2 - rho1) / (rho2 + rho1): for rho1 = 10 and rho2 =
// 30 it is 0.5. It is complex so that Cole-Cole resistivities pass through.
Complex reflection(const Earth& e) {
    return (e.rho2 - e.rho1) / (e.rho2 + e.rho1);
}

// No layer thickness or no contrast: the image terms are skipped and only rho1 / (2 pi r) remains.
bool half_space(const Earth& e) {
    return e.h <= 0.0 || e.rho1 == e.rho2;
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Calls pair(current sign, potential sign, source, receiver) for every current-potential pair
// of the electrodes present.
template <class Pair> void for_each_pair(const Electrodes& e, Pair pair) {
    // C1 and P1 carry sign +1, C2 and P2 carry -1. An electrode left empty, as in pole arrays,
    // drops every pair it belongs to.
    const std::optional<Point> current[2] = {e.c1, e.c2}, receiver[2] = {e.p1, e.p2};
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 2; ++p)
            if (current[c] && receiver[p])
                pair((c == 0 ? 1.0 : -1.0) * (p == 0 ? 1.0 : -1.0), *current[c], *receiver[p]);
}

} // namespace

// Image series in which image n at depth 2nh is weighted 2 k^n. The loop stops once |k^n| <= 1e-17
// or after 100000 terms. For k = 0.5 that is 56 terms, since 0.5^57 is about 6.9e-18.
Complex potential(const Earth& earth, double r) {
    Complex sum = 1.0 / r;
    if (!half_space(earth)) {
        const Complex k = reflection(earth);
        Complex kn = k;
        for (int n = 1; n < 100000 && std::abs(kn) > 1e-17; ++n, kn *= k)
            sum += 2.0 * kn / std::sqrt(r * r + 4.0 * n * n * earth.h * earth.h);
    }
    return earth.rho1 * sum / (2.0 * pi);
}

// The same potential from the Hankel integral of q / (1 - q) J0(l r), with q = k e^(-2 l h). A
// 16-point Gauss-Legendre rule is applied on each panel.
Complex potential_hankel(const Earth& earth, double r) {
    Complex sum = 1.0 / r;
    if (!half_space(earth)) {
        const test_support::GaussRule& rule = test_support::gauss_legendre_16();
        const Complex k = reflection(earth);
        const double h = earth.h;
        // |k| e^(-2 l h) < 1e-18 beyond l_end; J0(l r) a quarter period a panel.
        const double l_end = std::log(std::max(std::abs(k), 1e-300) * 1e18) / (2.0 * h);
        // Panel width is the smaller of a quarter period of J0 and 0.25 / h. The exponential
        // therefore falls by at most e^-0.5 across one panel.
        const double width = std::min(0.5 * pi / r, 0.25 / h);
        Complex integral = 0.0;
        for (double a = 0.0; a < l_end; a += width) {
            // The last panel is clipped at l_end.
            const double b = std::min(a + width, l_end), half = 0.5 * (b - a);
            for (std::size_t i = 0; i < rule.x.size(); ++i) {
                // Maps the rule's node from [-1, 1] onto [a, b].
                const double l = a + half * (1.0 + rule.x[i]);
                const Complex q = k * std::exp(-2.0 * l * h);
                integral += half * rule.w[i] * q / (1.0 - q) * std::cyl_bessel_j(0.0, l * r);
            }
        }
        sum += 2.0 * integral;
    }
    return earth.rho1 * sum / (2.0 * pi);
}

Complex half_space_potential(Complex rho, Point source, Point at) {
    return rho / (2.0 * pi * distance(source, at));
}

Complex potential_difference(const Earth& earth, const Electrodes& e) {
    Complex dv = 0.0;
    for_each_pair(
        e, [&](double sign, Point c, Point p) { dv += sign * potential(earth, distance(c, p)); });
    return dv;
}

double geometric_factor(const Electrodes& e) {
    double g = 0.0;
    for_each_pair(e, [&](double sign, Point c, Point p) { g += sign / distance(c, p); });
    // For Wenner with a = 1 (C1 0, P1 1, P2 2, C2 3) the sum is 1 - 1/2 - 1/2 + 1 = 1, so the
    // factor is 2 pi.
    return 2.0 * pi / g;
}

Complex apparent_resistivity(const Earth& earth, const Electrodes& e) {
    return geometric_factor(e) * potential_difference(earth, e);
}

double seigel_chargeability(double rho1, double rho2, double m1, double m2, double h,
                            const Electrodes& e) {
    // Resistivities raised by 1 / (1 - m) give the IP response. The result is in mV/V: a
    // half-space with m = 0.05 gives 1000 * 0.05 = 50.
    const double plain = apparent_resistivity({rho1, rho2, h}, e).real();
    const double raised = apparent_resistivity({rho1 / (1.0 - m1), rho2 / (1.0 - m2), h}, e).real();
    return 1000.0 * (1.0 - plain / raised);
}

double seigel_linear(double rho1, double rho2, double m1, double m2, double h,
                     const Electrodes& e) {
    // Central differences in log resistivity, step 1e-4, give the sensitivity of log rho_a to each
    // log rho. These sensitivities weight the chargeabilities.
    const double step = 1e-4;
    auto log_rho_a = [&](double f1, double f2) {
        return std::log(apparent_resistivity({rho1 * f1, rho2 * f2, h}, e).real());
    };
    const double up = std::exp(step), down = std::exp(-step);
    const double s1 = (log_rho_a(up, 1.0) - log_rho_a(down, 1.0)) / (2.0 * step);
    const double s2 = (log_rho_a(1.0, up) - log_rho_a(1.0, down)) / (2.0 * step);
    return 1000.0 * (m1 * s1 + m2 * s2);
}

Complex cole_cole(double rho0, double m, double tau, double c, double f) {
    const Complex iwt = Complex(0.0, 2.0 * pi * f * tau);
    // At f = 0 this gives rho0; as f grows it tends to rho0 (1 - m).
    return rho0 * (1.0 - m * (1.0 - 1.0 / (1.0 + std::pow(iwt, c))));
}

} // namespace reference
