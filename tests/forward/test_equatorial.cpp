// The equatorial dipole-dipole, its second line one spacing beside the first, over a cover on a
// base of another resistivity, on every road that forms its data: every datum of every a (a
// difference of its pairs' potentials in the section plane and one spacing off it, 1 % of them
// at a = 7 over 1000 ohm-m one spacing thick on 1 ohm-m) against the two-layer image series at
// the 3-D distances (earth_reference.h), the resistivity and the IP of the roads that form it,
// at 8 and 16 nodes a spacing, no farther off at 16; an array change forms the same data from
// the same tables.
#include "earth_reference.h"
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"

#include "support/case_name.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace forward_test;
using reference::Complex;

namespace {

constexpr int nelec = 21; // 1 m apart
constexpr double offset = 1.0;

struct Cover {
    double rho1, rho2, h, m1, m2; // the cover's and the base's resistivity and chargeability
};
constexpr Cover resistive{1000.0, 1.0, 1.0, 0.0, 0.0};
constexpr Cover chargeable{1000.0, 1.0, 1.0, 0.01, 0.1};
constexpr Cover moderate{100.0, 10.0, 1.0, 0.0, 0.0};
constexpr Cover conductive{10.0, 10000.0, 1.0, 0.0, 0.0};
constexpr Cover thin{1000.0, 10.0, 0.5, 0.0, 0.0};

enum class Ip { none, linear, nonlinear };

// A road and cover with the bounds (per cent) of the resistivity and of the IP (of the larger of
// it and 1 mV/V) at 8 and 16 nodes a spacing: the worst measured, rounded up.
struct Row {
    const char* name;
    int fem, fd_type, sparse, quadrilateral;
    Ip ip;
    Cover cover;
    double rho[2], ip_bound[2];
};

// Over 1000 ohm-m on 1 ohm-m every road read a = 7 off by 4.2 to 9.7 % at 16 nodes a spacing
// (five-point 5.5 and 7.7 % at 8 and 16 nodes, the original differences 16.6 and 5.0 %, band
// and sparse elements 2.8 and 9.7 %, nine-point 4.4 and 4.2 %), the quadrilaterals a = 4 7.0 and
// 5.2 %, the linear IP 4.2 and 5.7 % (differences) and 6.9 % at 16 nodes (elements), the
// non-linear IP's chargeability 7.2 %: the strike transform's spline of the ratio V / K0(k d)
// swung between its samples where that ratio rises by the contrast. Now the worst is 2.5, 0.25,
// 2.35, 2.6, 2.7 % at 8 nodes a spacing and 0.70, 0.25, 0.76, 0.74, 0.76 % at 16, the IP 1.54,
// 1.45 and 1.8 % at 8 and 0.39, 0.32 and 0.69 % at 16 (the linear IP on the finer wavenumbers of
// a model whose chargeability varies). At 8 nodes a spacing the second-order
// roads' samples of the cover (8 rows) read 2 to 4 % high at the wavenumbers that carry the
// difference of a = 5 to 7, the error the dipole-dipole data take there (3.1 %); the nine-point
// road's samples are fourth order. Over 1000 ohm-m half a spacing thick on 10 ohm-m that error
// is the thin cover's (README; the dipole-dipole 5.3 and 1.3 %): 6.1 and 1.7 %, where the spline
// of the ratio read 5.5 and 1.2 %, its own error against the samples'. Over 100 ohm-m on 10 and
// a conductive cover (10 ohm-m on 10000) every datum within 0.61 and 0.32 % (0.73 and 0.34 %
// before).
const Row rows[] = {
    {"five-point", 0, 1, 0, 0, Ip::none, resistive, {2.6, 0.75}, {}},
    {"nine-point", 0, 2, 0, 0, Ip::none, resistive, {0.27, 0.27}, {}},
    {"original finite differences", 0, 0, 0, 0, Ip::none, resistive, {2.4, 0.8}, {}},
    {"band elements", 1, 1, 0, 0, Ip::none, resistive, {2.65, 0.78}, {}},
    {"sparse elements", 1, 1, 1, 0, Ip::none, resistive, {2.65, 0.78}, {}},
    {"quadrilaterals", 1, 1, 0, 1, Ip::none, resistive, {2.7, 0.8}, {}},
    {"linear IP by differences", 0, 1, 0, 0, Ip::linear, chargeable, {2.6, 0.75}, {1.6, 0.48}},
    {"linear IP by elements", 1, 1, 0, 0, Ip::linear, chargeable, {2.65, 0.78}, {1.5, 0.4}},
    {"non-linear IP", 1, 1, 0, 0, Ip::nonlinear, chargeable, {2.65, 0.78}, {1.85, 0.72}},
    {"five-point over a moderate cover", 0, 1, 0, 0, Ip::none, moderate, {0.65, 0.15}, {}},
    {"five-point over a conductive cover", 0, 1, 0, 0, Ip::none, conductive, {0.28, 0.15}, {}},
    {"band elements over a conductive cover", 1, 1, 0, 0, Ip::none, conductive, {0.34, 0.15}, {}},
    {"five-point over a thin cover", 0, 1, 0, 0, Ip::none, thin, {6.1, 1.7}, {}},
    {"nine-point over a thin cover", 0, 2, 0, 0, Ip::none, thin, {0.37, 0.34}, {}},
};

// The line at `nodes` nodes a spacing: rows of a node spacing down to 2 m, then growing by 1.25
// from a quarter metre; the cover's base on a grid line.
std::string model_file(const Cover& c, Ip ip, int nodes) {
    std::ostringstream depths, codes;
    int count = 0;
    auto add = [&](double z) {
        depths << z << " ";
        codes << (z <= c.h + 1e-9 ? "0\n" : "1\n");
        ++count;
    };
    double z = 0.0;
    for (int j = 1; j <= 2 * nodes; ++j)
        add(z = double(j) / nodes);
    for (double dz = 0.25; z < 40.0; dz *= 1.25)
        add(z += dz);
    std::ostringstream f;
    f << "Equatorial dipole-dipole over a cover\n"
      << nelec << "\n8\n0\n1.0\n2\n0 1\n2\n"
      << nodes << "\n"
      << c.rho1 << " " << c.rho2 << "\n"
      << count << "\n"
      << depths.str() << "\n"
      << codes.str();
    if (ip != Ip::none) f << "IP present\n2\n" << c.m1 << " " << c.m2 << "\n" << codes.str();
    f << "8\n" << offset << "\n";
    return f.str();
}

struct Errors {
    double rho = 0.0, ip = 0.0;
};

// The worst errors of the data over the cover `c` (per cent): the resistivity, and the IP of the
// larger of it and 1 mV/V (Seigel's chargeability for the linear road, 1000 Im / Re of the
// complex resistivity rho (1 + i m) for the non-linear one).
Errors data_errors(const ModelSettings& m, const Row& row) {
    const Cover& c = row.cover;
    Errors e;
    for (int d = 0; d < m.ndata; ++d) {
        const forward::DatumElectrodes de = forward::datum_electrodes(m, m.array_type, d);
        const double x1 = de.c1 - 1.0, x2 = de.p1 - 1.0;
        const reference::Electrodes at{reference::Point{x1, 0.0}, reference::Point{x1, offset},
                                       reference::Point{x2, 0.0}, reference::Point{x2, offset}};
        double rho = reference::apparent_resistivity({c.rho1, c.rho2, c.h}, at).real(), ip = 0.0;
        if (row.ip == Ip::linear)
            ip = reference::seigel_chargeability(c.rho1, c.rho2, c.m1, c.m2, c.h, at);
        if (row.ip == Ip::nonlinear) {
            const Complex z = reference::apparent_resistivity(
                {c.rho1 * Complex(1.0, c.m1), c.rho2 * Complex(1.0, c.m2), c.h}, at);
            rho = z.real();
            ip = 1000.0 * z.imag() / z.real();
        }
        e.rho = std::max(e.rho, 100.0 * std::fabs(m.app_resistivity[d] / rho - 1.0));
        if (row.ip != Ip::none)
            e.ip =
                std::max(e.ip, 100.0 * std::fabs(m.app_ip[d] - ip) / std::max(std::fabs(ip), 1.0));
    }
    return e;
}

class EquatorialCovers : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(EquatorialCovers, EveryAAtEightAndSixteenNodes) {
    const Row& row = rows[GetParam()];
    CommandFixture f(120, 4000); // node columns for 16 nodes a spacing
    ModelSettings& m = f.r.m;
    Errors at[2];
    const int node_counts[2] = {8, 16};
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(std::to_string(node_counts[n]) + " nodes a spacing");
        f.read(f.home.write("equatorial.mod", model_file(row.cover, row.ip, node_counts[n])));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        choose_road(m, row.fem, row.fd_type, row.sparse, row.quadrilateral,
                    row.ip == Ip::nonlinear ? 1 : 0);
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        ASSERT_EQ(*std::max_element(m.datum_a, m.datum_a + m.ndata), 7);
        at[n] = data_errors(m, row);
        EXPECT_LE(at[n].rho, row.rho[n]);
        if (row.ip != Ip::none) {
            EXPECT_LE(at[n].ip, row.ip_bound[n]);
        }
    }
    EXPECT_LE(at[1].rho, at[0].rho + 0.02);
    EXPECT_LE(at[1].ip, at[0].ip + 0.02);
    // An array change forms the same data from the same tables (its list holds a = 1 to 6).
    std::map<std::pair<int, int>, float> calculated;
    for (int d = 0; d < m.ndata; ++d)
        calculated[{m.datum_first_electrode[d], m.datum_a[d]}] = m.app_resistivity[d];
    for (const int code : {1, 8}) {
        m.array_type = code;
        calappmod(m, f.r.limits, f.r.p, 0, nullptr);
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
    }
    ASSERT_GT(m.ndata, 100);
    for (int d = 0; d < m.ndata; ++d)
        EXPECT_EQ(m.app_resistivity[d], calculated.at({m.datum_first_electrode[d], m.datum_a[d]}));
}

INSTANTIATE_TEST_SUITE_P(Equatorial, EquatorialCovers, ::testing::Range(0, int(std::size(rows))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(rows[info.param].name);
                         });
