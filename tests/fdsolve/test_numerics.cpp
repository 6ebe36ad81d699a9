// Special functions, wavenumbers, spline integration and the wavenumber transform, checked
// against tabulated values and analytic integrals.
#include "fdsolve/bessel.h"
#include "fdsolve/sici.h"
#include "fdsolve/spline.h"
#include "fdsolve/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

std::vector<double> default_wavenumbers() {
    std::vector<double> k(12);
    log_spaced_values_dbl(12, k.data(), 0.002f, 8.0f);
    return k;
}

// Wavenumber-domain potential of a unit current on the surface of a half-space of 1 ohm-m:
// K0(k r)/pi, whose transform is 1/(2 pi sqrt(r^2 + y^2)).
double half_space_value(double k, double r) {
    return std::cyl_bessel_k(0.0, k * r) / pi;
}

bool all_finite(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// ---- Sine and cosine integrals ------------------------------------------------------------

TEST(SineCosineIntegrals, MatchTabulatedValuesInBothBranchesAndPrecisions) {
    struct Case {
        double x, si, ci, tolerance_ci;
    };
    // Reference values to ten or more digits; the cosine series is good to about 1e-6 near 4.
    const Case cases[] = {
        {1.0, 0.946083070367183, 0.337403922900968, 1e-6},
        {2.0, 1.605412976802695, 0.422980828774865, 1e-6},
        {3.9, 1.776501360447810, -0.123499349207815, 2e-6},
        {5.0, 1.549931244944674, -0.190029749656644, 1e-7},
        {10.0, 1.658347594218874, -0.045456433004455, 1e-7},
        {100.0, 1.562225466889056, -0.005148825142610, 1e-7},
    };
    for (const Case& c : cases) {
        double ci = 0.0;
        EXPECT_NEAR(sine_cosine_integrals_dbl(c.x, &ci), c.si, 5e-9) << c.x;
        EXPECT_NEAR(ci, c.ci, c.tolerance_ci) << c.x;
        double ci_negative = 0.0;
        EXPECT_NEAR(sine_cosine_integrals_dbl(-c.x, &ci_negative), -c.si, 5e-9) << c.x;
        EXPECT_EQ(ci_negative, ci) << c.x;
        float ci_single = 0.0f;
        EXPECT_NEAR(sine_cosine_integrals_flt(float(c.x), &ci_single), c.si, 1e-6) << c.x;
        EXPECT_NEAR(ci_single, c.ci, 3e-6) << c.x;
    }
    double ci = 0.0;
    EXPECT_EQ(sine_cosine_integrals_dbl(0.0, &ci), 0.0);
}

TEST(SineCosineIntegrals, AuxiliaryFunctionsBeyondFour) {
    double f = 0.0, g = 0.0;
    si_ci_auxiliary_dbl(4.5f, &f, &g);
    EXPECT_NEAR(f, 0.2067120, 5e-8);
    EXPECT_NEAR(g, 0.04068424, 5e-9);
    si_ci_auxiliary_dbl(100.0f, &f, &g);
    EXPECT_NEAR(f, 0.0099980, 1e-7);
    EXPECT_NEAR(g, 0.0000999401, 1e-10);
    si_ci_auxiliary_dbl(-4.5f, &f, &g);
    EXPECT_NEAR(f, -0.2067120, 5e-8); // f is odd, g even
    EXPECT_NEAR(g, 0.04068424, 5e-9);
}

TEST(SineCosineIntegrals, ChebyshevSumOfLowOrders) {
    const double c[4] = {1.0, 2.0, 3.0, 4.0};
    const double x = 0.3; // T0 = 1, T1 = x, T2 = 2x^2 - 1, T3 = 4x^3 - 3x
    EXPECT_DOUBLE_EQ(chebyshev_sum_dbl(0, x, c), 1.0);
    EXPECT_DOUBLE_EQ(chebyshev_sum_dbl(1, x, c), 1.0 + 2.0 * x);
    EXPECT_NEAR(chebyshev_sum_dbl(3, x, c),
                1.0 + 2.0 * x + 3.0 * (2 * x * x - 1) + 4.0 * (4 * x * x * x - 3 * x), 1e-15);
}

// ---- Bessel-function ratio ----------------------------------------------------------------

TEST(BesselRatio, MatchesLibraryBesselFunctionsBelowTwo) {
    for (double x : {0.01, 0.1, 0.5, 1.0, 1.5, 1.99}) {
        const double k = 0.25;
        double d = 0.0, r = 0.0;
        // Source at x0 = 3, point 4 units right and x/k - ... deep: r = x/k.
        const double depth =
            std::sqrt((x / k) * (x / k) - 16.0 > 0 ? (x / k) * (x / k) - 16.0 : 0.0);
        const double dx = (x / k) * (x / k) - 16.0 > 0 ? 4.0 : x / k;
        const double ratio = bessel_ratio_k1_k0_dbl(3.0, 3.0 + dx, depth, &d, &r, k);
        EXPECT_NEAR(d, dx, 1e-14);
        EXPECT_NEAR(r, x / k, 1e-12);
        const double exact = k * std::cyl_bessel_k(1.0, x) / std::cyl_bessel_k(0.0, x);
        EXPECT_NEAR(ratio / exact, 1.0, 2e-6) << x;
        float df = 0.0f, rf = 0.0f;
        const double single =
            bessel_ratio_k1_k0_flt(3.0f, float(3.0 + dx), float(depth), &df, &rf, k);
        EXPECT_NEAR(single / exact, 1.0, 2e-6) << x;
    }
}

TEST(BesselRatio, UnitArgumentLargeArgumentAndZeroWavenumber) {
    double d = 0.0, r = 0.0;
    EXPECT_NEAR(bessel_ratio_k1_k0_dbl(0.0, 2.0, 0.0, &d, &r, 0.5) / 0.5, 1.4296, 5e-5);
    EXPECT_EQ(bessel_ratio_k1_k0_dbl(1.0, -1.0, 0.0, &d, &r, 1.0), 1.0); // k r = 2 exactly
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(bessel_ratio_k1_k0_dbl(0.0, 30.0, 40.0, &d, &r, 0.3), 0.3);
    EXPECT_EQ(r, 50.0);
    EXPECT_EQ(bessel_ratio_k1_k0_dbl(0.0, 3.0, 4.0, &d, &r, 0.0), 0.0);
}

// ---- Wavenumbers and significance ---------------------------------------------------------

TEST(Wavenumbers, DefaultSetIsTwelveLogSpacedValues) {
    const std::vector<double> k = default_wavenumbers();
    EXPECT_EQ(k.front(), double(0.002f));
    EXPECT_EQ(k.back(), 8.0);
    for (int i = 1; i < 12; ++i)
        EXPECT_NEAR(k[i] / k[i - 1], 2.1255, 1e-4) << i;

    double two[2] = {0.0, 0.0};
    log_spaced_values_dbl(2, two, 0.5f, 4.0f);
    EXPECT_EQ(two[0], 0.5);
    EXPECT_EQ(two[1], 4.0);
}

TEST(Wavenumbers, SignificanceCount) {
    struct Case {
        std::vector<double> a;
        int expected;
    };
    const Case cases[] = {
        // falls below 1e-100 at entry 7 and keeps falling: six significant entries
        {{9, 8, 7, 6, 5, 4, 1e-101, 1e-102, 1e-103}, 6},
        // entries 5 and 6 rise again; the later falling entries still count (3 + 4, 7, 8, 9)
        {{9, 8, 7, 6, 7, 8, 5, 4, 3}, 7},
        {{5, 4, 3, 2, 1}, 5},
        {{5, 4}, 2}, // fewer samples than the starting count: never more than n
        {{5, 1e-120}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count_significant_dbl(int(c.a.size()), c.a.data()), c.expected);
    const float f[4] = {4.0f, 3.0f, 3.5f, 1.0f};
    EXPECT_EQ(count_significant_flt(4, f), 3); // start 2, entry 4 falls
}

// ---- Spline integration -------------------------------------------------------------------

TEST(SplineIntegral, ExponentialSamplesIntegrateExactly) {
    const double a = 3.0, b = 0.7;
    for (int n : {2, 5, 12, 40}) { // 40 > 32: no fixed work tables any more
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = 0.1 * std::pow(1.3, i);
            y[i] = a * std::exp(-b * x[i]);
        }
        const double body = x[0] * y[0] + (y[0] - y[n - 1]) / b;
        const double tail = y[n - 1] / b;
        const double got = log_spline_integral_dbl(x.data(), y.data(), n, 4);
        EXPECT_NEAR(got, body + tail, 1e-12 * (body + tail)) << n;
        const std::vector<float> xf(x.begin(), x.end()), yf(y.begin(), y.end());
        EXPECT_NEAR(log_spline_integral_flt(xf.data(), yf.data(), n, 4), body + tail,
                    1e-5 * (body + tail))
            << n;
    }
    const double x1 = 2.0, y1 = 5.0;
    EXPECT_EQ(log_spline_integral_dbl(&x1, &y1, 1, 4), 10.0);
}

TEST(SplineIntegral, NegligibleLastStepAddsNoTail) {
    // Steep decay: the last sub-step is far below 1e-7 of the sum.
    const double x[3] = {1.0, 10.0, 100.0};
    const double y[3] = {1.0, std::exp(-9.0 * 5.0), std::exp(-99.0 * 5.0)};
    const double body = 1.0 + (y[0] - y[2]) / 5.0;
    EXPECT_NEAR(log_spline_integral_dbl(x, y, 3, 4), body, 1e-12);
}

TEST(SplineIntegral, DegenerateSamplesGiveExactLimits) {
    // Equal samples (0/0 sub-intervals) and a flat end (no decay, so no tail): a rectangle.
    const double x[4] = {0.5, 1.0, 2.0, 4.0};
    const double flat[4] = {2.0, 2.0, 2.0, 2.0};
    EXPECT_NEAR(log_spline_integral_dbl(x, flat, 4, 4), 8.0, 1e-13);

    // Rising samples: finite, no tail.
    const double rising[4] = {1.0, 2.0, 4.0, 8.0};
    const double r = log_spline_integral_dbl(x, rising, 4, 4);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_GT(r, 0.5 + 1.5 * 1.0);

    // A repeated abscissa adds nothing and changes nothing.
    const double b = 0.9;
    const double xs[5] = {0.2, 0.5, 0.5, 1.0, 3.0};
    double ys[5];
    for (int i = 0; i < 5; ++i)
        ys[i] = std::exp(-b * xs[i]);
    const double exact = xs[0] * ys[0] + ys[0] / b;
    EXPECT_NEAR(log_spline_integral_dbl(xs, ys, 5, 4), exact, 1e-12);
    const double repeated_last[3] = {0.2, 1.0, 1.0};
    const double y_last[3] = {std::exp(-b * 0.2), std::exp(-b * 1.0), std::exp(-b * 1.0)};
    EXPECT_NEAR(log_spline_integral_dbl(repeated_last, y_last, 3, 4), exact, 1e-12);

    // A non-positive sample ends the samples that are integrated.
    const double with_zero[4] = {1.0, 0.5, 0.0, 0.1};
    const double first_two = log_spline_integral_dbl(x, with_zero, 2, 4);
    EXPECT_EQ(log_spline_integral_dbl(x, with_zero, 4, 4), first_two);
    EXPECT_TRUE(std::isfinite(first_two));
}

// The samples of pair (1, 3) of a 10 ohm-m half-space on 2 node columns a spacing, electrode 1
// moved by 0.0095: beyond k = 1.8 the mesh no longer follows the decay, and the last sample,
// swept here from just above the one before (which the count leaves out) to nothing, may stop
// falling. The exponential end through it alone made the integral 300 times what it is without
// that sample; the integral must stay within 0.2 % of that (measured 0.14 %, a tenth below) and
// within 1e-6 while the sample is within 0.1 % of the one before (measured 2.1e-7), in double
// and in single precision.
TEST(SplineIntegral, ALastSampleThatStopsFallingLeavesTheIntegralContinuous) {
    const std::vector<double> k = default_wavenumbers();
    const std::vector<float> kf(k.begin(), k.end());
    std::vector<double> v = {17.9937479,  15.581458,   13.1678526,     10.7576076,
                             8.36563982,  6.01897535,  3.7807234,      1.84953155,
                             0.548252299, 0.053871244, 0.000173819511, 0.0};
    std::vector<float> vf(v.begin(), v.end());
    const double without = fd::potential_integral(k.data(), v.data(), 11, 4);
    const double without_flt = log_spline_integral_flt(kf.data(), vf.data(), 11, 4);
    for (double below : {-0.01, 1e-6, 1e-4, 1e-3, 0.01, 0.03, 0.1, 0.2, 0.5, 0.9, 1.0 - 1e-6}) {
        v[11] = v[10] * (1.0 - below);
        vf[11] = float(v[11]);
        const double tolerance = below <= 1e-3 ? 1e-6 : 2e-3;
        const int n = count_significant_dbl(12, v.data());
        EXPECT_NEAR(fd::potential_integral(k.data(), v.data(), n, 4) / without, 1.0, tolerance)
            << below;
        const int nf = count_significant_flt(12, vf.data());
        EXPECT_NEAR(log_spline_integral_flt(kf.data(), vf.data(), nf, 4) / without_flt, 1.0,
                    tolerance)
            << below;
    }
}

TEST(SplineIntegral, AkimaCoefficientsReproduceAStraightLine) {
    const double x[5] = {0.0, 1.0, 1.5, 3.0, 7.0};
    double y[5], t[4], c[4], d[4];
    for (int i = 0; i < 5; ++i)
        y[i] = 2.0 - 0.4 * x[i];
    ASSERT_EQ(spline_coef_dbl(5, x, y, t, c, d), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(t[i], -0.4, 1e-14);
        EXPECT_NEAR(c[i], 0.0, 1e-14);
        EXPECT_NEAR(d[i], 0.0, 1e-14);
    }
    EXPECT_EQ(spline_coef_dbl(1, x, y, t, c, d), 1);
}

TEST(SplineIntegral, ExpSplineIntegralFromTablesMatchesTheWholeRule) {
    const std::vector<double> k = default_wavenumbers();
    std::vector<double> y(12), ly(12), t(11), c(11), d(11);
    for (int i = 0; i < 12; ++i) {
        y[i] = half_space_value(k[i], 3.0);
        ly[i] = std::log(y[i]);
    }
    ASSERT_EQ(spline_coef_dbl(12, k.data(), ly.data(), t.data(), c.data(), d.data()), 0);
    const double tables = exp_spline_integral_dbl(4, 12, d.data(), c.data(), t.data(), ly.data(),
                                                  y.data(), ly.data(), k.data());
    EXPECT_DOUBLE_EQ(k[0] * y[0] + tables, log_spline_integral_dbl(k.data(), y.data(), 12, 4));
    EXPECT_DOUBLE_EQ(tables, fd::spline_integral_above_first(k.data(), y.data(), 12, 4));
}

TEST(SplineIntegral, ExponentialSegments) {
    const double x[3] = {1.0, 2.0, 4.0};
    const double equal[3] = {3.0, 3.0, 3.0};
    EXPECT_DOUBLE_EQ(exp_segment_integral_dbl(x, equal, 3), 3.0 + 3.0 + 6.0);
    const double decay[3] = {std::exp(-1.0), std::exp(-2.0), std::exp(-4.0)};
    EXPECT_NEAR(exp_segment_integral_dbl(x, decay, 3), decay[0] + decay[0] - decay[2], 1e-15);
}

// ---- Low-wavenumber tail -------------------------------------------------------------------

// Integral from 0 to k1 of K0(k r) cos(k s) by Simpson's rule in ln k (k K0(k r) cos(k s) is
// smooth there) from k1 e^-40 on; what lies below is far under 1e-12 of it.
double k0_tail_reference(double k1, double r, double s) {
    const int n = 20000;
    const double h = 40.0 / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double k = k1 * std::exp(-40.0 + i * h);
        const double f = k * std::cyl_bessel_k(0.0, k * r) * std::cos(k * s);
        sum += (i == 0 || i == n ? 1.0 : i % 2 ? 4.0 : 2.0) * f;
    }
    return sum * h / 3.0;
}

TEST(LowWavenumberTail, IsExactForAPointSourceAtAnyDistance) {
    // Samples of K0(k r) at the first two default wavenumbers, x = k1 r from the logarithmic
    // limit (x < 1e-4) to potentials that have all but vanished at k1. With the logarithmic
    // rise alone the whole pair potential would fall 0.9 % short at x = 0.2 and 4 % at x = 0.4;
    // with the rectangle 24 % at x = 0.4.
    const double k1 = 0.002, k2 = k1 * 2.1255;
    for (double x : {3e-5, 0.003, 0.06, 0.4, 2.0, 6.0, 12.0}) {
        const double r = x / k1, v1 = std::cyl_bessel_k(0.0, x),
                     v2 = std::cyl_bessel_k(0.0, k2 * r);
        for (double s : {0.0, 1.0, 50.0, 500.0}) {
            const fd::TailIntegrals tail = fd::low_wavenumber_tail(k1, k2, v1, v2, s);
            EXPECT_NEAR(tail.cosine / k0_tail_reference(k1, r, s), 1.0, 1e-6) << x << " " << s;
            if (s == 0.0) {
                EXPECT_EQ(tail.cosine, tail.plain);
                EXPECT_NEAR(tail.plain / k0_tail_reference(k1, r, 0.0), 1.0, 2e-7) << x;
            }
        }
    }
    // Below x = 1e-4 the tail is the logarithmic rise itself, in closed form.
    const double r = 3e-5 / k1, v1 = std::cyl_bessel_k(0.0, 3e-5),
                 v2 = std::cyl_bessel_k(0.0, k2 * r);
    const double b = (v1 - v2) / std::log(k2 / k1), s = 2.0;
    double ci = 0.0;
    const double si = sine_cosine_integrals_dbl(k1 * s, &ci);
    const fd::TailIntegrals tail = fd::low_wavenumber_tail(k1, k2, v1, v2, s);
    EXPECT_DOUBLE_EQ(tail.plain, k1 * (v1 + b));
    EXPECT_DOUBLE_EQ(tail.cosine, (v1 * std::sin(k1 * s) + b * si) / s);
}

TEST(LowWavenumberTail, ScalesWithThePotentialAndFallsBackToTheRectangle) {
    const double k1 = 0.002, k2 = k1 * 2.1255, s = 0.5;
    for (double r : {1.0, 250.0}) {
        const double v1 = std::cyl_bessel_k(0.0, k1 * r), v2 = std::cyl_bessel_k(0.0, k2 * r);
        const fd::TailIntegrals one = fd::low_wavenumber_tail(k1, k2, v1, v2, s);
        const fd::TailIntegrals hundred = fd::low_wavenumber_tail(k1, k2, 100 * v1, 100 * v2, s);
        EXPECT_NEAR(hundred.plain / one.plain, 100.0, 1e-11) << r;
        EXPECT_NEAR(hundred.cosine / one.cosine, 100.0, 1e-11) << r;
    }
    // Samples that do not decay like a potential: the rectangle k1 v1, v1 sin(k1 s)/s.
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        const char* what;
        double k2, v1, v2;
    };
    const Case cases[] = {
        {"rising", k2, 1.0, 2.0},
        {"flat", k2, 1.0, 1.0},
        {"second sample 0", k2, 1.0, 0.0},
        {"negative", k2, -1.0, -2.0},
        {"sign change", k2, 1.0, -1.0},
        {"repeated wavenumber", k1, 2.0, 1.0},
        {"falling wavenumber", 0.001, 2.0, 1.0},
        {"second sample NaN", k2, 1.0, nan},
        {"second sample infinite", k2, 1.0, inf},
        {"wavenumber NaN", nan, 2.0, 1.0},
        {"wavenumber infinite", inf, 2.0, 1.0},
    };
    for (const Case& c : cases) {
        const fd::TailIntegrals tail = fd::low_wavenumber_tail(k1, c.k2, c.v1, c.v2, s);
        EXPECT_EQ(tail.plain, k1 * c.v1) << c.what;
        EXPECT_EQ(tail.cosine, c.v1 * std::sin(k1 * s) / s) << c.what;
    }
    // A decay far beyond the wavenumbers' reach stays finite.
    const fd::TailIntegrals steep = fd::low_wavenumber_tail(k1, k2, 1.0, 1e-300, s);
    EXPECT_TRUE(std::isfinite(steep.plain) && std::isfinite(steep.cosine));
    EXPECT_GT(steep.plain, k1);
}

TEST(LowWavenumberTail, LongPairsOfTheSectionPlane) {
    // Point-source samples over the default wavenumbers and over those of long lines (first
    // 0.0008): the whole integral within 0.32 % [0.45 %] for pairs up to 300 units apart, where
    // the rectangle below k1 fell 12 % [4.8 %] short at 100 units and the logarithmic rise alone
    // 4.1 % [0.3 %] at 200.
    for (double first : {0.002, 0.0008}) {
        std::vector<double> k(12);
        log_spaced_values_dbl(12, k.data(), float(first), 8.0f);
        for (double d : {1.0, 20.0, 50.0, 100.0, 200.0, 300.0}) {
            std::vector<double> v(12);
            for (int i = 0; i < 12; ++i)
                v[i] = half_space_value(k[i], d);
            const int nsig = count_significant_dbl(12, v.data());
            const double pot = fd::potential_integral(k.data(), v.data(), nsig, 4) / pi;
            EXPECT_NEAR(pot * 2 * pi * d, 1.0, first > 0.001 ? 0.0032 : 0.0045)
                << first << " " << d;
        }
    }
}

// ---- Transforms ---------------------------------------------------------------------------

// Pair table of N electrodes one unit apart on a half-space, in the order of `order`.
std::vector<double> half_space_pairs(int N, int order, const std::vector<double>& k) {
    const int P = N * (N - 1) / 2, n = int(k.size());
    std::vector<double> values(std::size_t(P) * n);
    int p = 0;
    auto add = [&](int L, int J) {
        for (int i = 0; i < n; ++i)
            values[p + std::size_t(i) * P] = half_space_value(k[i], J - L);
        ++p;
    };
    if (order == 0) {
        for (int J = 2; J <= N; ++J)
            for (int L = 1; L < J; ++L)
                add(L, J);
    } else {
        for (int L = 1; L < N; ++L)
            for (int J = L + 1; J <= N; ++J)
                add(L, J);
    }
    return values;
}

TEST(Transform, HalfSpacePairPotentialsToTwentySpacings) {
    const std::vector<double> k = default_wavenumbers();
    const int N = 21, lead = 25, n = 12, P = N * (N - 1) / 2;
    const float s = 0.5f;
    for (int order : {0, 1}) {
        const std::vector<double> values = half_space_pairs(N, order, k);
        std::vector<double> pot(lead * lead, -1.0), offset(lead * lead, -1.0);
        ASSERT_EQ(fourier_transform_grid(lead, s, order, values.data(), pot.data(), offset.data(),
                                         N, n, k.data(), 4, P, 0, 0.25),
                  0);
        for (int L = 1; L <= N; ++L)
            for (int J = 1; J <= N; ++J) {
                const int at = (L - 1) + (J - 1) * lead;
                if (L == J) {
                    EXPECT_EQ(pot[at], -1.0); // diagonal untouched
                    continue;
                }
                const double d = std::abs(J - L);
                EXPECT_NEAR(pot[at] * 2 * pi * d, 1.0, 0.0032) << d;
                const double strike = (1.0 / d - 1.0 / std::sqrt(d * d + s * s)) / (2 * pi);
                EXPECT_NEAR(offset[at] / strike, 1.0, 1e-9) << d;
            }
    }
}

TEST(Transform, OffsetPoleDipoleStoresThePotentialAtTheStrikeDistance) {
    const std::vector<double> k = default_wavenumbers();
    const int N = 11, P = N * (N - 1) / 2;
    const float s = 2.0f;
    const std::vector<double> values = half_space_pairs(N, 0, k);
    std::vector<double> pot(N * N), offset(N * N);
    fourier_transform_grid(N, s, 0, values.data(), pot.data(), offset.data(), N, 12, k.data(), 4, P,
                           10, 0.25);
    for (int d = 1; d < N; ++d)
        EXPECT_NEAR(offset[d * N] * 2 * pi * std::sqrt(d * d + s * s), 1.0, 1e-7) << d;
}

TEST(Transform, ZeroStrikeOffsetAndDegenerateWavenumbersStayFinite) {
    std::vector<double> k = default_wavenumbers();
    const int N = 6, P = 15;
    std::vector<double> values = half_space_pairs(N, 0, k);
    std::vector<double> pot(N * N), offset(N * N, 7.0);
    fourier_transform_grid(N, 0.0f, 0, values.data(), pot.data(), offset.data(), N, 12, k.data(), 4,
                           P, 0, 0.25);
    EXPECT_TRUE(all_finite(pot));
    for (int d = 1; d < N; ++d)
        EXPECT_EQ(offset[d * N], 0.0); // C - S at s = 0 is exactly 0

    // A repeated wavenumber with a repeated value (a zero-width interval) stays finite and
    // close; the spline and the significance count see one sample more, so it is not exact.
    std::vector<double> k13(k), v13(13);
    k13.insert(k13.begin() + 5, k[5]);
    std::vector<double> v12(12);
    for (int i = 0; i < 12; ++i)
        v12[i] = half_space_value(k[i], 2.0);
    for (int i = 0; i < 13; ++i)
        v13[i] = half_space_value(k13[i], 2.0);
    std::vector<double> a(4), b(4), a13(4), b13(4);
    fourier_transform_grid(2, 0.5f, 0, v12.data(), a.data(), b.data(), 2, 12, k.data(), 4, 1, 0,
                           0.25);
    fourier_transform_grid(2, 0.5f, 0, v13.data(), a13.data(), b13.data(), 2, 13, k13.data(), 4, 1,
                           0, 0.25);
    EXPECT_NEAR(a13[2] / a[2], 1.0, 0.002);
    EXPECT_NEAR(b13[2] / b[2], 1.0, 0.01);
}

TEST(Transform, PointTransformOfHalfSpaceValues) {
    const std::vector<double> k = default_wavenumbers();
    struct Case {
        double r, y, tolerance;
    };
    // About 0.9 % high throughout (see the offset pole-dipole test); at 100 units the first
    // wavenumber's k r is 0.2, where the tail's fit carries the part below it.
    const Case cases[] = {{1, 0, 0.0095},   {5, 0, 0.0095}, {10, 0, 0.0095}, {1, 0.015, 0.0095},
                          {2, 0.5, 0.0095}, {5, 3, 0.008},  {10, 5, 0.0085}, {100, 50, 0.0085}};
    const int count = int(std::size(cases));
    std::vector<double> r, y, values(12 * count);
    for (int j = 0; j < count; ++j) {
        r.push_back(cases[j].r);
        y.push_back(-cases[j].y); // the sign of the strike distance does not matter
        for (int i = 0; i < 12; ++i)
            values[j + i * count] = half_space_value(k[i], cases[j].r);
    }
    ASSERT_EQ(inverse_fourier_transform_dbl(r.data(), values.data(), y.data(), count, 12, k.data(),
                                            count),
              0);
    std::vector<float> rf(r.begin(), r.end()), vf(values.begin(), values.end()), yf(count);
    std::vector<float> kf(k.begin(), k.end());
    std::vector<double> ye(count);
    for (int j = 0; j < count; ++j)
        yf[j] = float(ye[j] = cases[j].y);
    inverse_fourier_transform_flt(rf.data(), vf.data(), yf.data(), count, 12, k.data(), count);
    inverse_fourier_pair_potentials_exp(rf.data(), vf.data(), ye.data(), count, 12, kf.data(),
                                        count);
    for (int j = 0; j < count; ++j) {
        const double y0 = cases[j].y <= 0.02 ? 0.0 : cases[j].y;
        const double exact = 1.0 / (2 * pi * std::hypot(cases[j].r, y0));
        EXPECT_NEAR(y[j] / exact, 1.0, cases[j].tolerance) << j;
        EXPECT_NEAR(yf[j] / exact, 1.0, cases[j].tolerance + 1e-4) << j;
        EXPECT_NEAR(ye[j] / exact, 1.0, cases[j].tolerance + 1e-4) << j;
    }
}

TEST(Transform, PointTransformOfEqualNeighbouringSamplesIsFinite) {
    const std::vector<double> k = default_wavenumbers();
    std::vector<double> values(12, 0.25); // flat: every exponential interval has a = 0
    for (double strike : {0.0, 1.0}) {
        const double r = 100.0; // every interval exponential
        double y = strike;
        inverse_fourier_transform_dbl(&r, values.data(), &y, 1, 12, k.data(), 1);
        ASSERT_TRUE(std::isfinite(y)) << strike;
        if (strike == 0.0) {
            EXPECT_NEAR(y, 0.25 * 8.0 / pi, 1e-9); // the rectangle 0.25 * k_12
        }
    }
}

TEST(Transform, FiniteElementPairTablesInBothPrecisions) {
    const std::vector<double> k = default_wavenumbers();
    const int N = 11, lead = 12, P = N * (N - 1) / 2;
    const float s = 0.5f;
    std::vector<double> values = half_space_pairs(N, 1, k);
    // Pair (1, 2) with all values negative: the double routine integrates its negation.
    for (int i = 0; i < 12; ++i)
        values[std::size_t(i) * P] = -values[std::size_t(i) * P];
    std::vector<float> vf(values.begin(), values.end()), kf(k.begin(), k.end());
    std::vector<double> pot(lead * lead), offset(lead * lead), potf(lead * lead),
        offsetf(lead * lead);
    inverse_fourier_pair_potentials_dbl(s, values.data(), pot.data(), offset.data(), N, 12,
                                        k.data(), 4, P, lead, 0, 0.25);
    inverse_fourier_pair_potentials(s, vf.data(), potf.data(), offsetf.data(), N, 12, kf.data(), 4,
                                    P, lead);
    for (int d = 1; d < N; ++d) {
        const int at = d * lead; // (1, d + 1)
        const double strike = (1.0 / d - 1.0 / std::sqrt(double(d) * d + double(s) * s)) / (2 * pi);
        EXPECT_NEAR(pot[at] * 2 * pi * d, 1.0, 0.0032) << d;
        EXPECT_EQ(pot[d], pot[at]);
        EXPECT_NEAR(offset[at] / strike, 1.0, 1e-9) << d;
        const double sign = d == 1 ? -1.0 : 1.0; // the float routine gives the sign back to pot
        EXPECT_NEAR(potf[at] * 2 * pi * d, sign, 0.0032) << d;
        EXPECT_NEAR(offsetf[at] / strike, 1.0, 0.021) << d;
    }

    // s = 0 is taken as one unit spacing.
    std::vector<double> pot0(lead * lead), offset0(lead * lead), offset1(lead * lead);
    inverse_fourier_pair_potentials_dbl(0.0f, values.data(), pot0.data(), offset0.data(), N, 12,
                                        k.data(), 4, P, lead, 0, 0.25);
    inverse_fourier_pair_potentials_dbl(1.0f, values.data(), pot0.data(), offset1.data(), N, 12,
                                        k.data(), 4, P, lead, 0, 0.25);
    EXPECT_EQ(offset0, offset1);
}

// The kernel integrals over the hat functions add up to the closed forms at every distance
// and strike offset the arrays use, for both wavenumber sets.
TEST(StrikeKernels, AddUpToTheClosedForms) {
    for (float first : {0.002f, 0.0008f}) {
        std::vector<double> k(12), plain(12), difference(12);
        log_spaced_values_dbl(12, k.data(), first, 8.0f);
        for (double s : {0.25, 1.0, 3.0, 10.0})
            for (double d : {1.0, 2.0, 7.0, 30.0, 300.0, 600.0}) {
                fd::strike_kernel_integrals(k.data(), 12, d, s, plain.data(), difference.data());
                double p = 0.0, q = 0.0;
                for (int i = 0; i < 12; ++i) {
                    p += plain[i];
                    q += difference[i];
                }
                const double r = std::hypot(d, s);
                EXPECT_NEAR(p * d / (0.5 * pi), 1.0, 1e-10) << first << " " << s << " " << d;
                // 1/d - 1/r without the cancellation
                const double exact = 0.5 * pi * s * s / (d * r * (d + r));
                EXPECT_NEAR(q / exact, 1.0, 1e-10) << first << " " << s << " " << d;
            }
    }
}

// A remote electrode far along strike: the potential at the strike distance, the plain sums less
// the differences, is pi / (2 r) at distances the cosine's periods crowd within the kernel's
// reach (up to 1e8 radians of it), by the rule that integrates the cosine exactly: measured within
// 1.9e-9.
TEST(StrikeKernels, FarAlongStrike) {
    std::vector<double> k(40), plain(40), difference(40);
    log_spaced_values_dbl(40, k.data(), 1e-6f, 8.0f);
    for (double s : {50.0, 3000.0, 1e5})
        for (double d : {0.0625, 0.3, 4.0, 150.0}) {
            fd::strike_kernel_integrals(k.data(), 40, d, s, plain.data(), difference.data());
            double strike = 0.0;
            for (int i = 0; i < 40; ++i)
                strike += plain[i] - difference[i];
            EXPECT_NEAR(strike * std::hypot(d, s) / (0.5 * pi), 1.0, 2.5e-9) << s << " " << d;
        }
}

// Wavenumber-domain potential of a unit current on a layer of 1 ohm-m and thickness h over
// rho2: the image series of half-space values at r_n = sqrt(d^2 + (2 n h)^2), until the
// reflection coefficient's power or the images' K0 falls below the sum's rounding.
double two_layer_value(double k, double d, double h, double rho2) {
    const double c = (rho2 - 1.0) / (rho2 + 1.0);
    double sum = half_space_value(k, d), cn = 1.0;
    for (int n = 1; n < 100000 && std::fabs(cn) > 1e-14; ++n) {
        cn *= c;
        const double image = 2.0 * cn * half_space_value(k, std::hypot(d, 2.0 * n * h));
        sum += image;
        if (std::fabs(image) < 1e-18 * std::fabs(sum)) break;
    }
    return sum;
}
// Its potential at the strike distance s.
double two_layer_potential(double d, double s, double h, double rho2) {
    const double c = (rho2 - 1.0) / (rho2 + 1.0);
    double sum = 1.0 / std::hypot(d, s), cn = 1.0;
    for (int n = 1; n < 100000 && std::fabs(cn) > 1e-14; ++n) {
        cn *= c;
        sum += 2.0 * cn / std::hypot(std::hypot(d, 2.0 * n * h), s);
    }
    return sum / (2.0 * pi);
}

// A layered earth's ratio to K0(k d) is not constant: from rho2 at the small wavenumbers to 1
// at the large ones. On a tenth and ten times the resistivity below 2 spacings, both pair
// routines give the difference within 0.5 % (measured 0.40 %); the piecewise model of the
// samples themselves was 1.3 to 4.3 % off, a straight line of the ratio 4.2 %. The potential at
// the strike distance (offset pole-dipole) within 0.06 % (measured 0.052): with the ratio of
// the first sample held below the first wavenumber it read up to 0.35 % low over the resistive
// base.
TEST(Transform, StrikeTransformsOfTwoLayers) {
    const std::vector<double> k = default_wavenumbers();
    const int N = 21, P = N * (N - 1) / 2;
    const float s = 1.0f;
    for (double rho2 : {0.1, 10.0})
        for (int array_type : {0, 10}) {
            std::vector<double> by_distance(std::size_t(N) * 12), values(std::size_t(P) * 12);
            for (int d = 1; d < N; ++d)
                for (int i = 0; i < 12; ++i)
                    by_distance[std::size_t(d) * 12 + i] = two_layer_value(k[i], d, 2.0, rho2);
            int p = 0;
            for (int L = 1; L < N; ++L)
                for (int J = L + 1; J <= N; ++J, ++p)
                    for (int i = 0; i < 12; ++i)
                        values[p + std::size_t(i) * P] = by_distance[std::size_t(J - L) * 12 + i];
            std::vector<double> pot(N * N), fd(N * N), fe(N * N);
            fourier_transform_grid(N, s, 1, values.data(), pot.data(), fd.data(), N, 12, k.data(),
                                   4, P, array_type, 0.25);
            inverse_fourier_pair_potentials_dbl(s, values.data(), pot.data(), fe.data(), N, 12,
                                                k.data(), 4, P, N, array_type, 0.25);
            for (int d = 1; d < N; ++d) {
                const double strike = two_layer_potential(d, s, 2.0, rho2);
                const double exact =
                    array_type == 10 ? strike : two_layer_potential(d, 0.0, 2.0, rho2) - strike;
                EXPECT_NEAR(fd[d * N] / exact, 1.0, array_type == 10 ? 0.0006 : 0.005)
                    << rho2 << " " << array_type << " " << d;
                EXPECT_EQ(fe[d * N], fd[d * N]);
            }
        }
}

// Beyond the wavenumbers the mesh resolves, the strike transforms continue a pair towards the
// ground at its electrodes. Exact samples of a layer of 1 ohm-m half a spacing to two spacings
// thick over a tenth and ten times that, at two and four nodes a spacing: the difference at a
// strike offset of 1.5 and the potential at an offset of 1, every distance to 10 spacings,
// within the measured error (per cent). Holding the ratio of the last resolved sample left them
// up to 31 and 12 % off; the finite-element routine, a pair's samples negated, gives the same.
// The potentials at the offset take the part below the first wavenumber from the tail of the
// first two samples: with the first ratio held there they were up to 0.38 % off on the
// resistive base at two spacings, where the resolved samples leave almost nothing to continue
// (0.01 % now), and over the thinnest layers the continuation's own error showed less (0.28 and
// 0.075 %, against 0.34 and 0.080 now). The difference takes the spline of ln g, which over
// these contrasts of 10 reads within 0.08 % of the spline of g either way (0.1 ohm-m below half
// a spacing at four nodes a spacing 0.97 % where it read 0.90; below two spacings 0.091 where
// 0.131).
TEST(Transform, StrikeTransformsContinueTowardsTheGroundAtTheElectrodes) {
    const std::vector<double> k = default_wavenumbers();
    const int N = 8, P = N * (N - 1) / 2;
    const std::vector<double> ground(N, 1.0); // the top layer's 1 ohm-m at every electrode
    struct Case {
        double rho2, h, node_spacing, difference, strike; // errors held before: in the comments
    };
    const Case cases[] = {
        {0.1, 0.5, 0.5, 8.6, 4.1},      // 31.2, 12.1
        {0.1, 1.0, 0.5, 4.2, 0.45},     // 20.4, 4.7
        {0.1, 2.0, 0.5, 0.25, 0.042},   // 5.8, 0.22
        {0.1, 0.5, 0.25, 1.0, 1.17},    // 6.9, 6.2
        {0.1, 1.0, 0.25, 0.19, 0.097},  // 2.2, 1.4
        {0.1, 2.0, 0.25, 0.095, 0.034}, // 0.33, 0.10
        {10, 0.5, 0.5, 6.1, 0.36},      // 20.6, 1.1
        {10, 1.0, 0.5, 1.7, 0.047},     // 16.0, 0.71
        {10, 2.0, 0.5, 0.08, 0.01},     // 4.3, 0.36
        {10, 0.5, 0.25, 0.27, 0.085},   // 2.6, 0.46
        {10, 1.0, 0.25, 0.031, 0.004},  // 1.4, 0.32
        {10, 2.0, 0.25, 0.033, 0.01},   // 0.20, 0.35
    };
    for (const Case& c : cases)
        for (int array_type : {0, 10}) {
            const float s = array_type == 10 ? 1.0f : 1.5f;
            std::vector<double> values(std::size_t(P) * 12);
            int p = 0;
            for (int L = 1; L < N; ++L)
                for (int J = L + 1; J <= N; ++J, ++p)
                    for (int i = 0; i < 12; ++i)
                        values[p + std::size_t(i) * P] =
                            (p == 0 ? -1.0 : 1.0) * two_layer_value(k[i], J - L, c.h, c.rho2);
            std::vector<double> pot(N * N), fe(N * N), fd(N * N);
            inverse_fourier_pair_potentials_dbl(s, values.data(), pot.data(), fe.data(), N, 12,
                                                k.data(), 4, P, N, array_type, c.node_spacing,
                                                ground.data());
            for (int i = 0; i < 12; ++i)
                values[std::size_t(i) * P] = -values[std::size_t(i) * P];
            fourier_transform_grid(N, s, 1, values.data(), pot.data(), fd.data(), N, 12, k.data(),
                                   4, P, array_type, c.node_spacing, nullptr, ground.data());
            double worst = 0.0;
            for (int d = 1; d < N; ++d) {
                const double strike = two_layer_potential(d, s, c.h, c.rho2);
                const double exact =
                    array_type == 10 ? strike : two_layer_potential(d, 0.0, c.h, c.rho2) - strike;
                worst = std::max(worst, std::fabs(fd[d * N] / exact - 1.0));
                EXPECT_EQ(fe[d * N], fd[d * N]) << d;
            }
            EXPECT_LT(100.0 * worst, array_type == 10 ? c.strike : c.difference)
                << c.rho2 << " " << c.h << " " << c.node_spacing << " " << array_type;
        }
}

// The equatorial dipole-dipole reads the difference of a pair's potentials in the section plane
// and a strike offset away, a few per cent of either for pairs far apart over a resistive cover
// on a conductive base, whose ratio g = V / K0(k d) rises by the contrast within a few
// wavenumbers. Exact samples of covers 1000 times the base's resistivity one spacing thick and
// 100 times half a spacing thick, and a conductive cover on a base 1000 times as resistive, at
// eight and sixteen nodes a spacing: the difference at an offset of one spacing, every distance
// to 12 spacings, within the measured error (per cent; 0.26, 0.27, 0.40, 0.21 and 0.030). The
// natural spline of g swung between its samples and read the first cover's 10.0 % off at both
// node counts (at 8 spacings; 7.9 % at 9), the second's 2.2 and 0.86 %; the conductive cover
// 0.018 %.
TEST(Transform, EquatorialDifferenceOverResistiveCovers) {
    const std::vector<double> k = default_wavenumbers();
    const int N = 13, P = N * (N - 1) / 2;
    const float s = 1.0f;
    const std::vector<double> ground(N, 1.0); // the cover's 1 ohm-m at every electrode
    struct Case {
        double rho2, h, node_spacing, bound;
    };
    const Case cases[] = {
        {0.001, 1.0, 0.125, 0.3},  {0.001, 1.0, 0.0625, 0.3},   {0.01, 0.5, 0.125, 0.45},
        {0.01, 0.5, 0.0625, 0.25}, {1000.0, 1.0, 0.125, 0.035}, {1000.0, 1.0, 0.0625, 0.035},
    };
    for (const Case& c : cases) {
        std::vector<double> by_distance(std::size_t(N) * 12), values(std::size_t(P) * 12);
        for (int d = 1; d < N; ++d)
            for (int i = 0; i < 12; ++i)
                by_distance[std::size_t(d) * 12 + i] = two_layer_value(k[i], d, c.h, c.rho2);
        int p = 0;
        for (int L = 1; L < N; ++L)
            for (int J = L + 1; J <= N; ++J, ++p)
                for (int i = 0; i < 12; ++i)
                    values[p + std::size_t(i) * P] = by_distance[std::size_t(J - L) * 12 + i];
        std::vector<double> pot(N * N), fd(N * N);
        fourier_transform_grid(N, s, 1, values.data(), pot.data(), fd.data(), N, 12, k.data(), 4, P,
                               8, c.node_spacing, nullptr, ground.data());
        double worst = 0.0;
        for (int d = 1; d < N; ++d) {
            const double exact =
                two_layer_potential(d, 0.0, c.h, c.rho2) - two_layer_potential(d, s, c.h, c.rho2);
            worst = std::max(worst, std::fabs(fd[d * N] / exact - 1.0));
        }
        EXPECT_LT(100.0 * worst, c.bound) << c.rho2 << " " << c.h << " " << c.node_spacing;
    }
}

// A point source's ground: on the surface the mean conductivity of the two cells below, on a
// water floor that of the water and the ground together; a pair across a vertical contact sees
// 2 rho_a rho_b / (rho_a + rho_b), as the images of the contact give.
TEST(Transform, GroundAtAnElectrode) {
    // The top row of cells 0.1 left of node column 3 and 0.4 right of it, 0.5 below.
    auto cells = [](int i, int j) { return j > 1 ? 0.5 : i < 3 ? 0.1 : 0.4; };
    EXPECT_DOUBLE_EQ(fd::point_source_resistivity(5, 4, 2, 1, cells), 10.0);      // surface
    EXPECT_DOUBLE_EQ(fd::point_source_resistivity(5, 4, 3, 1, cells), 4.0);       // contact
    EXPECT_DOUBLE_EQ(fd::point_source_resistivity(5, 4, 4, 2, cells), 1.0 / 0.9); // floor
    EXPECT_NEAR(fd::pair_limit(10.0, 10.0), 10.0 / pi, 1e-8);
    EXPECT_NEAR(fd::pair_limit(10.0, 40.0), 16.0 / pi, 1e-8);
    EXPECT_TRUE(std::isnan(fd::pair_limit(10.0, HUGE_VAL)));
    EXPECT_TRUE(std::isnan(fd::pair_limit(std::complex<double>(-1.0, 0.0), 1.0).real()));
}

// Above k = 0.5 / node spacing the mesh does not follow the potential: the strike transforms
// hold the ratio of the last resolved sample instead of taking those samples.
TEST(Transform, SamplesBeyondTheMeshResolutionAreNotUsed) {
    const std::vector<double> k = default_wavenumbers(); // ..., 1.76, 3.75, 8.0
    const int N = 3, P = 3;
    std::vector<double> values = half_space_pairs(N, 0, k), low(values);
    for (int p = 0; p < P; ++p)
        for (int i : {10, 11})
            low[p + std::size_t(i) * P] *= 0.5;
    auto offset = [&](const std::vector<double>& v, double node_spacing) {
        std::vector<double> pot(N * N), table(N * N);
        fourier_transform_grid(N, 1.0f, 0, v.data(), pot.data(), table.data(), N, 12, k.data(), 4,
                               P, 0, node_spacing);
        return table[N]; // (1, 2)
    };
    const double exact = (1.0 - 1.0 / std::sqrt(2.0)) / (2 * pi);
    EXPECT_NEAR(offset(low, 0.25) / exact, 1.0, 1e-9); // resolved to k = 2
    EXPECT_LT(offset(low, 0.125) / exact, 0.95);       // to k = 4: the sample at 3.75 counts
    EXPECT_LT(offset(low, 0.05), offset(low, 0.125));  // to k = 10: both count
}

} // namespace
