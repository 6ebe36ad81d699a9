// The non-linear IP over a cover of strong contrast on its base: a resistive cover, chargeable or
// not, on a conductive base, and a conductive cover that is not chargeable, on the surface and as
// water over the electrodes, on a resistive chargeable base. A datum's IP is the ratio of its
// imaginary to its real part, each a difference of pair potentials; where the pairs' phases
// part from the datum's by tenfold and more, the imaginary part must be integrated on the real
// part's own rule, or the difference takes the mismatch of the two rules tenfold. Each case one
// calculation, its arrays formed by array changes, against the complex layered earth (with the
// electrodes on the water floor, or a remote electrode at its 3-D distances).
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"
#include "support/case_name.h"
#include "support/layered_earth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace forward_test;

namespace {

using C = std::complex<double>;

// An array formed after the calculation (internal code) and the bound (per cent) of its IP.
struct Bound {
    const char* name;
    int code;
    double ip;
};

// A cover of rho1 (m1) h metres thick on a base of rho2 (m2), water over the electrodes or
// ground.
struct Ground {
    double rho1, m1, h, rho2, m2;
    bool water;
};

// nelec electrodes 1 m apart at `nodes` nodes a spacing; with `remote`, C2 on the line's axis a
// spacing past its end and P2 seven spacings before its start.
struct Line {
    int nelec, nodes;
    bool remote;
};

struct Cover {
    const char* name;
    Ground g;
    Line l;
    std::vector<Bound> arrays;
};

constexpr double c2_x_past = 1.0, p2_x_before = 7.0;

// The bounds are the worst measured, rounded up; before, the imaginary part took the ratio
// rule's phase of each pair on the spline's real part. The resistive covers' bases are on rows
// the mesh cuts; with the model's rows as they stand the IP read up to twice as far off (the
// figures "on the model's rows").
const Cover covers[] = {
    // Before: 22.8, 9.9, 2.7, 0.96 and 0.94 %; on the model's rows 0.46, 0.45, 0.42, 0.26, 0.40.
    {"20000 ohm-m 1 m on 20 ohm-m, 16 nodes",
     {20000.0, 0.1, 1.0, 20.0, 0.01, false},
     {19, 16, false},
     {{"dipole-dipole", 5, 0.4},
      {"pole-dipole", 6, 0.4},
      {"Wenner-Schlumberger", 7, 0.35},
      {"Wenner", 1, 0.2},
      {"pole-pole", 4, 0.35}}},
    // Before: 17.4 %; on the model's rows 1.92 %. The mesh's own error: the resistivities read up
    // to 1.1 % off.
    {"20000 ohm-m 1 m on 20 ohm-m, 8 nodes",
     {20000.0, 0.1, 1.0, 20.0, 0.01, false},
     {19, 8, false},
     {{"dipole-dipole", 5, 1.05}}},
    // Before: 4.6 and 3.0 %; on the model's rows 1.71 and 1.49 %.
    {"2000 ohm-m 1.5 m on 20 ohm-m, 8 nodes",
     {2000.0, 0.1, 1.5, 20.0, 0.01, false},
     {19, 8, false},
     {{"dipole-dipole", 5, 0.3}, {"pole-dipole", 6, 0.3}}},
    // Before: 2.6 and 1.8 %; on the model's rows 1.48 and 1.25 %.
    {"2000 ohm-m 0.5 m not chargeable on 20 ohm-m, 16 nodes",
     {2000.0, 0.0, 0.5, 20.0, 0.1, false},
     {19, 16, false},
     {{"dipole-dipole", 5, 0.85}, {"pole-dipole", 6, 0.75}}},
    // Before: 6.8 and 7.9 %. On the settings' 12 wavenumbers the pole-dipole 0.448 %.
    {"0.3 ohm-m 2 m on 200 ohm-m, 16 nodes",
     {0.3, 0.0, 2.0, 200.0, 0.1, false},
     {19, 16, false},
     {{"dipole-dipole", 5, 0.2}, {"pole-dipole", 6, 0.46}}},
    // Thick covers that are not chargeable, whose pairs' phases rise from none to the base's
    // across the wavenumbers of the cover's thickness. On the settings' 12 wavenumbers 3.6 and
    // 2.1 %; on the model's rows 2.03 and 1.59 %, the resistivities 1.6 % off.
    {"2000 ohm-m 5 m not chargeable on 20 ohm-m, 16 nodes",
     {2000.0, 0.0, 5.0, 20.0, 0.1, false},
     {25, 16, false},
     {{"dipole-dipole", 5, 1.15}, {"pole-dipole", 6, 0.9}}},
    // On the settings' 12 wavenumbers 2.65 and 1.66 %; on the model's rows 1.52 and 1.41 %, the
    // resistivities 2.7 % off.
    {"20000 ohm-m 2 m not chargeable on 20 ohm-m, 8 nodes",
     {20000.0, 0.0, 2.0, 20.0, 0.1, false},
     {25, 8, false},
     {{"dipole-dipole", 5, 0.7}, {"pole-dipole", 6, 0.6}}},
    // A chargeable cover on a base that is not: the IP of the data whose current reaches the base
    // is a small difference, set by the rows above the base. On the model's rows 3.76 and 5.06 %
    // at 4 nodes, 3.35 and 4.76 % at 8 (3.2 and 4.8 % at 16).
    {"300 ohm-m 2.5 m on 3 ohm-m not chargeable, 4 nodes",
     {300.0, 0.2, 2.5, 3.0, 0.0, false},
     {25, 4, false},
     {{"dipole-dipole", 5, 1.0}, {"pole-dipole", 6, 1.2}}},
    {"300 ohm-m 2.5 m on 3 ohm-m not chargeable, 8 nodes",
     {300.0, 0.2, 2.5, 3.0, 0.0, false},
     {25, 8, false},
     {{"dipole-dipole", 5, 0.6}, {"pole-dipole", 6, 0.9}}},
    // Before: every datum 7.9 % high.
    {"2 m of 0.3 ohm-m water on 200 ohm-m, 4 nodes",
     {0.3, 0.0, 2.0, 200.0, 0.1, true},
     {21, 4, false},
     {{"pole-dipole", 6, 0.45}}},
    // Before: 6.7 and 2.9 % (of the larger of the datum and the remote electrodes' share).
    {"0.3 ohm-m 2 m on 200 ohm-m with remote electrodes on the axis, 4 nodes",
     {0.3, 0.0, 2.0, 200.0, 0.1, false},
     {13, 4, true},
     {{"pole-dipole", 6, 0.3}, {"pole-pole", 4, 0.11}}},
};

// The model file: rows of a quarter metre to 2 m, then growing, the cover's base on a row
// boundary, a boundary of its own where the rows do not have one there (the water's rows are the
// program's own); a pole-dipole line.
std::string model_text(const Cover& c) {
    std::vector<double> depths;
    for (double d = 0.25; d <= 2.0 + 1e-9; d += 0.25)
        depths.push_back(d);
    for (double step = 0.5, d = 2.0; d < 40.0 + c.g.h; step *= 1.25)
        depths.push_back(d += step);
    if (!c.g.water && std::none_of(depths.begin(), depths.end(),
                                   [&](double d) { return std::fabs(d - c.g.h) < 1e-9; }))
        depths.insert(std::upper_bound(depths.begin(), depths.end(), c.g.h), c.g.h);
    std::ostringstream codes, f;
    double above = 0.0;
    for (double d : depths) {
        codes << (c.g.water || above >= c.g.h - 1e-9 ? "1\n" : "0\n");
        above = d;
    }
    f << "Cover on a base\n" << c.l.nelec << "\n8\n";
    if (c.g.water)
        f << "1\nNumber of water layers\n1\nWater\n"
          << c.g.rho1 << " 0.0 " << c.l.nelec - 1 << " " << c.g.h << "\n";
    else
        f << "0\n";
    f << "1.0\n";
    if (c.l.remote)
        f << "Far electrodes\nC2 electrode location\n"
          << c.l.nelec - 1 + c2_x_past << " 0\nP2 electrode location\n"
          << -p2_x_before << " 0\n";
    f << "2\n0 1\n2\n"
      << c.l.nodes << "\n"
      << c.g.rho1 << " " << c.g.rho2 << "\n"
      << depths.size() << "\n";
    for (double d : depths)
        f << d << " ";
    f << "\n"
      << codes.str() << "IP present\n2\n"
      << c.g.m1 << " " << c.g.m2 << "\n"
      << codes.str() << "6\n";
    return f.str();
}

// The complex layered earth's potential r metres from a unit current: on the surface, or
// between two points of the water floor.
C potential(const Cover& c, double r) {
    const C rho1 = c.g.rho1 * C(1.0, c.g.m1), rho2 = c.g.rho2 * C(1.0, c.g.m2);
    if (c.g.water) return test_support::buried_layer_potential(rho1, rho2, c.g.h, r, c.g.h, c.g.h);
    return test_support::layered_potential(
        std::vector<test_support::ComplexLayer>{{rho1, c.g.h}, {rho2, 0.0}}, r);
}

// The worst IP error (per cent) of the array's data: of the larger of the layered earth's IP and
// 1 mV/V, and with remote electrodes of the larger of the datum and their share in it. Every
// distance is a whole number of spacings; each is evaluated once.
double worst_ip(const ModelSettings& m, const Cover& c) {
    const double c2_x = c.l.nelec - 1 + c2_x_past, p2_x = -p2_x_before;
    std::vector<C> table(std::size_t(c2_x - p2_x) + 1, C(0.0, 0.0));
    auto at = [&](double r) {
        C& v = table[std::size_t(std::lround(std::fabs(r)))];
        if (v == C(0.0, 0.0)) v = potential(c, std::fabs(r));
        return v;
    };
    double worst = 0.0;
    for (int d = 0; d < m.ndata; ++d) {
        const forward::DatumElectrodes e = forward::datum_electrodes(m, m.array_type, d);
        const int current[2] = {e.c1, e.c2}, measured[2] = {e.p1, e.p2};
        C v = 0.0, share = 0.0;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                if (current[i] > 0 && measured[j] > 0)
                    v += (i == j ? 1.0 : -1.0) * at(current[i] - measured[j]);
        if (c.l.remote) {
            // C2 at the potential electrodes, P2 from C1 and from C2 (electrode e at x = e - 1).
            share -= at(c2_x - (e.p1 - 1.0));
            if (e.p2 > 0) share += at(c2_x - (e.p2 - 1.0));
            if (e.p2 == 0) share += at(c2_x - p2_x) - at(e.c1 - 1.0 - p2_x);
        }
        const C datum = v + share;
        const double ip = 1000.0 * datum.imag() / datum.real();
        const double weight = std::abs(datum) / std::max(std::abs(datum), std::abs(share));
        worst = std::max(worst, 100.0 * weight * std::fabs(m.app_ip[d] - ip) /
                                    std::max(std::fabs(ip), 1.0));
    }
    return worst;
}

class NonlinearCovers : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(NonlinearCovers, TheIpOfEveryArrayHoldsTheLayeredEarths) {
    const Cover& c = covers[GetParam()];
    CommandFixture f(120, 4000); // node columns for 16 nodes a spacing
    ModelSettings& m = f.r.m;
    f.read(f.home.write("cover.mod", model_text(c)));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    choose_road(m, 1, 1, 0, 0, 1);
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    ASSERT_EQ(m.potentials_ip_type, 1);
    for (const Bound& b : c.arrays) {
        SCOPED_TRACE(b.name);
        m.array_type = b.code;
        calappmod(m, f.r.limits, f.r.p, 0, nullptr);
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        EXPECT_LE(worst_ip(m, c), b.ip);
    }
}

INSTANTIATE_TEST_SUITE_P(NonlinearIp, NonlinearCovers, ::testing::Range(0, int(std::size(covers))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(covers[info.param].name);
                         });
