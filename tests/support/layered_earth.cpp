#include "support/layered_earth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace test_support {

namespace {

constexpr double pi = 3.14159265358979323846;

constexpr int most_images = 4000;

// Whether the images of reflection coefficient k fall below 1e-16 within most_images terms
// (|k| up to 0.991, a contrast of about 200).
bool series_converges(double k) {
    return std::pow(std::fabs(k), most_images - 1) <= 1e-16;
}

// The images of a source under one layer of thickness h: sum k^(n-1) / sqrt(r^2 + (2nh)^2),
// n from 1, until k^(n-1) falls below 1e-16 (at most most_images terms).
double image_series(double k, double h, double r) {
    double sum = 0.0, kn = 1.0;
    for (int n = 1; n < most_images && std::fabs(kn) > 1e-16; ++n) {
        sum += kn / std::sqrt(r * r + 4.0 * n * n * h * h);
        kn *= k;
    }
    return sum;
}

// The kernel G(l, zr) of a unit current at depth zs, less the point source's own part:
// G is A_i e^(-l (z - z_i)) + B_i e^(-l (z_(i+1) - z)) in interval i between the lines z_i
// (the surface, the floor h and the source, in order) and A e^(-l (z - z_last)) below the last,
// each term at most 1 within its interval; G' vanishes at the surface, G is continuous at
// every line and sigma G' jumps by -1 / (2 pi) at the source (the common factor l taken out).
// V is the type of the resistivities: real, or complex (by correspondence the same solution).
template <class V> class BuriedKernel {
  public:
    BuriedKernel(V rho1, V rho2, double h, double zs, double zr)
        : s1_(1.0 / rho1), s2_(h > 0.0 ? 1.0 / rho2 : 1.0 / rho1), h_(h > 0.0 ? h : 0.0), zs_(zs),
          zr_(zr) {
        lines_.push_back(0.0);
        for (double z : {h_, zs})
            if (z > 0.0) lines_.push_back(z);
        std::sort(lines_.begin(), lines_.end());
        lines_.erase(std::unique(lines_.begin(), lines_.end()), lines_.end());
        const V above = zs > 0.0 ? sigma_at(zs - 1e-9 * (1.0 + zs)) : V(0.0);
        own_ = 1.0 / (2.0 * pi * (above + sigma_at(zs + 1e-9 * (1.0 + zs))));
    }

    // The kernel's part the closed form does not hold, at wavenumber l.
    V operator()(double l) const {
        const int m = int(lines_.size()) - 1; // finite intervals
        const int n = 2 * m + 1;              // A_0, B_0, ..., A_m
        std::vector<V> a(std::size_t(n * (n + 1)), V(0.0));
        const auto at = [&](int row, int col) -> V& { return a[std::size_t(row * (n + 1) + col)]; };
        std::vector<double> e(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i)
            e[std::size_t(i)] =
                std::exp(-l * (lines_[std::size_t(i) + 1] - lines_[std::size_t(i)]));
        const double q = 1.0 / (2.0 * pi);
        int row = 0;
        // The surface: sigma G' = -q there with the source on it, else 0.
        const V top = sigma_in(0);
        at(row, 0) = -top;
        if (m > 0) at(row, 1) = top * e[0];
        at(row, n) = zs_ == 0.0 ? -q : 0.0;
        ++row;
        for (int i = 0; i < m; ++i) {
            const int ai = 2 * i, bi = 2 * i + 1, an = 2 * (i + 1), bn = an + 1;
            const bool last = i + 1 == m;
            // G continuous at line i + 1.
            at(row, ai) = e[std::size_t(i)];
            at(row, bi) = 1.0;
            at(row, an) = -1.0;
            if (!last) at(row, bn) = -e[std::size_t(i) + 1];
            ++row;
            // sigma G' jumps by -q at the source.
            const V below = sigma_in(i + 1), above = sigma_in(i);
            at(row, an) = -below;
            if (!last) at(row, bn) = below * e[std::size_t(i) + 1];
            at(row, ai) = above * e[std::size_t(i)];
            at(row, bi) = -above;
            at(row, n) = lines_[std::size_t(i) + 1] == zs_ ? -q : 0.0;
            ++row;
        }
        // Gaussian elimination with partial pivoting.
        for (int c = 0; c < n; ++c) {
            int p = c;
            for (int r = c + 1; r < n; ++r)
                if (std::abs(at(r, c)) > std::abs(at(p, c))) p = r;
            for (int k = 0; k <= n; ++k)
                std::swap(at(c, k), at(p, k));
            for (int r = c + 1; r < n; ++r) {
                const V f = at(r, c) / at(c, c);
                for (int k = c; k <= n; ++k)
                    at(r, k) -= f * at(c, k);
            }
        }
        std::vector<V> x(static_cast<std::size_t>(n));
        for (int r = n - 1; r >= 0; --r) {
            V v = at(r, n);
            for (int k = r + 1; k < n; ++k)
                v -= at(r, k) * x[std::size_t(k)];
            x[std::size_t(r)] = v / at(r, r);
        }
        int i = 0;
        while (i < m && zr_ > lines_[std::size_t(i) + 1])
            ++i;
        V g = x[std::size_t(2 * i)] * std::exp(-l * (zr_ - lines_[std::size_t(i)]));
        if (i < m)
            g += x[std::size_t(2 * i + 1)] * std::exp(-l * (lines_[std::size_t(i) + 1] - zr_));
        return g - own_ * std::exp(-l * std::fabs(zr_ - zs_));
    }

    // The point source's own part, a unit distance away.
    V own() const { return own_; }

    // The shortest way of the kernel's part: by the surface (unless the source is on it) or
    // by the floor (unless it is there).
    double decay() const {
        double d = INFINITY;
        if (zs_ > 0.0) d = std::min(d, zs_ + zr_);
        if (h_ > 0.0 && zs_ != h_) d = std::min(d, std::fabs(zs_ - h_) + std::fabs(zr_ - h_));
        return d;
    }

  private:
    V sigma_at(double z) const { return z < h_ ? s1_ : s2_; }
    // The conductivity of interval i (below line i).
    V sigma_in(int i) const {
        const double lo = lines_[std::size_t(i)];
        const double hi =
            std::size_t(i) + 1 < lines_.size() ? lines_[std::size_t(i) + 1] : lo + 1.0;
        return sigma_at(0.5 * (lo + hi));
    }

    V s1_, s2_;
    double h_, zs_, zr_;
    std::vector<double> lines_;
    V own_ = 0.0;
};

} // namespace

const GaussRule& gauss_legendre_16() {
    static const GaussRule rule = [] {
        GaussRule g;
        const int n = 16;
        for (int i = 0; i < n; ++i) {
            double t = std::cos(pi * (i + 0.75) / (n + 0.5)), dp = 1.0;
            for (int it = 0; it < 100; ++it) {
                double p0 = 1.0, p1 = t;
                for (int k = 2; k <= n; ++k) {
                    const double p2 = ((2.0 * k - 1.0) * t * p1 - (k - 1.0) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                dp = n * (t * p1 - p0) / (t * t - 1.0);
                const double step = p1 / dp;
                t -= step;
                if (std::fabs(step) < 1e-16) break;
            }
            g.x[std::size_t(i)] = t;
            g.w[std::size_t(i)] = 2.0 / ((1.0 - t * t) * dp * dp);
        }
        return g;
    }();
    return rule;
}

namespace {

template <class V> V buried_potential(V rho1, V rho2, double h, double r, double zs, double zr) {
    const GaussRule& rule = gauss_legendre_16();
    const BuriedKernel<V> kernel(rho1, rho2, h, zs, zr);
    const double d = kernel.decay();
    V integral = 0.0;
    if (std::isfinite(d)) {
        // The kernel's part falls below 1e-18 of its start beyond l_end; J0(l r) a quarter
        // period a panel. The panels double in width from 1e-16 of the reciprocal distance up
        // to that: a conductive layer over a resistive base gives the kernel a part as narrow
        // as the base's conductivity over the layer's conductance at the lowest wavenumbers
        // (2e-5 per metre for 1 ohm-m 5 m thick on 10000 ohm-m), which panels of the full width
        // from 0 missed (the potential 5.6 to 10 % low). The part below the first panel is its
        // rectangle.
        const double l_end = 41.5 / d;
        const double width = std::min(r > 0.0 ? 0.5 * pi / r : INFINITY, 0.25 / d);
        double a = 1e-16 / (r > 0.0 ? r : d);
        integral = kernel(0.5 * a) * a;
        while (a < l_end) {
            const double b = std::min(a + std::min(width, a), l_end), half = 0.5 * (b - a);
            for (std::size_t i = 0; i < rule.x.size(); ++i) {
                const double l = a + half * (1.0 + rule.x[i]);
                integral += half * rule.w[i] * kernel(l) * std::cyl_bessel_j(0.0, l * r);
            }
            a = b;
        }
    }
    return kernel.own() / std::hypot(r, zr - zs) + integral;
}

} // namespace

double buried_layer_potential(double rho1, double rho2, double h, double r, double zs, double zr) {
    return buried_potential(rho1, rho2, h, r, zs, zr);
}

std::complex<double> buried_layer_potential(std::complex<double> rho1, std::complex<double> rho2,
                                            double h, double r, double zs, double zr) {
    return buried_potential(rho1, rho2, h, r, zs, zr);
}

double two_layer_potential(double rho1, double rho2, double h, double r) {
    const double k = (rho2 - rho1) / (rho2 + rho1);
    if (!series_converges(k))
        return layered_potential(std::vector<Layer>{{rho1, h}, {rho2, 0.0}}, r);
    return rho1 * (1.0 / r + 2.0 * k * image_series(k, h, r)) / (2 * pi);
}

double layer_floor_potential(double rho1, double rho2, double h, double r) {
    const double k = (rho2 - rho1) / (rho2 + rho1);
    if (!series_converges(k)) return buried_layer_potential(rho1, rho2, h, r, h, h);
    return rho1 * rho2 / (rho1 + rho2) * (1.0 / r + (1.0 + k) * image_series(k, h, r)) / (2 * pi);
}

namespace {

// The resistivity transform at l of the layers, from the half-space up.
template <class L> auto resistivity_transform(const std::vector<L>& earth, double l) {
    auto t = earth.back().rho;
    for (std::size_t i = earth.size() - 1; i-- > 0;) {
        const double th = std::tanh(l * earth[i].h);
        const auto rho = earth[i].rho;
        t = (t + rho * th) / (1.0 + t * th / rho);
    }
    return t;
}

template <class L> auto hankel_potential(const std::vector<L>& earth, double r) {
    const GaussRule& rule = gauss_legendre_16();
    const auto rho1 = earth.front().rho;
    if (earth.size() < 2) return rho1 / (2 * pi * r);
    double thinnest = INFINITY;
    for (std::size_t i = 0; i + 1 < earth.size(); ++i)
        thinnest = std::min(thinnest, earth[i].h);
    const double widest = std::min(0.5 * pi / r, 0.25 / thinnest);
    const double end = (46.0 + std::log(1e6)) / (2.0 * earth.front().h);
    double a = 1e-16 / r;
    auto integral = (resistivity_transform(earth, 0.5 * a) - rho1) * a;
    while (a < end) {
        const double b = a + std::min(widest, a), half = 0.5 * (b - a);
        for (std::size_t i = 0; i < rule.x.size(); ++i) {
            const double l = a + half * (1.0 + rule.x[i]);
            integral += half * rule.w[i] * (resistivity_transform(earth, l) - rho1) *
                        std::cyl_bessel_j(0.0, l * r);
        }
        a = b;
    }
    return (rho1 / r + integral) / (2 * pi);
}

} // namespace

double layered_potential(const std::vector<Layer>& earth, double r) {
    return hankel_potential(earth, r);
}

std::complex<double> layered_potential(const std::vector<ComplexLayer>& earth, double r) {
    return hankel_potential(earth, r);
}

} // namespace test_support
