// The remote electrodes C2 and P2 a few spacings apart at about one x beside the line or past its
// end: the pole-pole data, which hold P2's potential from C2, on every road at 4 to 16 nodes a
// spacing, against the two-layer image series at the 3-D distances (earth_reference.h).
#include "earth_reference.h"
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"

#include "support/case_name.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

using namespace forward_test;
using reference::Complex;

namespace {

constexpr int nelec = 13; // 1 m apart, the first at x = 0

// The resistivity roads over a resistive cover, the IP roads over a chargeable one.
struct Layers {
    double rho1, rho2, h, m1, m2;
};
constexpr Layers resistive_cover{200.0, 20.0, 1.0, 0.0, 0.0};
constexpr Layers chargeable_cover{100.0, 20.0, 2.0, 0.1, 0.01};

enum class Ip { none, nonlinear, linear };

// The bounds (per cent of the larger of the datum and the remote electrodes' share in it) at 4,
// 6 and 16 nodes a spacing, the worst measured over the places rounded up: of the resistivity,
// and of the chargeability's part (the non-linear IP's imaginary part; the linear IP's apparent
// chargeability against Seigel's, of the larger of it and the remote electrodes' share). The
// quadrilaterals' at 6 nodes is their cells' own a spacing from the source (test_remote_places).
struct Road {
    const char* name;
    int fem, fd_type, sparse, quadrilateral;
    Ip ip;
    double value[3], ip_bound[3];
};

const Road roads[] = {
    {"original finite differences", 0, 0, 0, 0, Ip::none, {3.2, 1.1, 0.65}, {}},
    {"five-point", 0, 1, 0, 0, Ip::none, {2.2, 0.85, 0.7}, {}},
    {"nine-point", 0, 2, 0, 0, Ip::none, {0.3, 0.2, 0.2}, {}},
    {"band elements", 1, 1, 0, 0, Ip::none, {2.2, 0.85, 0.7}, {}},
    {"sparse elements", 1, 1, 1, 0, Ip::none, {2.2, 0.85, 0.7}, {}},
    {"quadrilaterals", 1, 1, 0, 1, Ip::none, {4.8, 3.05, 0.55}, {}},
    {"non-linear IP", 1, 1, 0, 0, Ip::nonlinear, {1.35, 0.45, 0.55}, {1.4, 0.6, 0.9}},
    {"linear IP", 0, 1, 0, 0, Ip::linear, {1.3, 0.5, 0.4}, {0.4, 1.3, 0.45}},
};
const int node_counts[] = {4, 6, 16};

// A pole-pole line over `g` at `nodes` nodes a spacing, C2 and P2 where given; rows of a quarter
// of a spacing down to the cover's base, growing by 1.15 a row below it.
std::string model_file(const Layers& g, Ip ip, int nodes, reference::Point c2, reference::Point p2,
                       int array = 2) {
    std::ostringstream depths, codes, zeros;
    int rows = 0;
    auto add = [&](double z) {
        depths << z << " ";
        codes << (z <= g.h + 1e-9 ? "0\n" : "1\n");
        ++rows;
    };
    double z = 0.25;
    for (; z <= g.h + 1e-9; z += 0.25)
        add(z);
    z -= 0.25;
    for (double dz = 0.25; z < 40.0; dz *= 1.15)
        add(z += dz);
    std::ostringstream f;
    f << "Remote electrodes near each other\n"
      << nelec << "\n8\n0\n1.0\nFar electrodes\nC2 electrode location\n"
      << c2.x << " " << c2.y << "\nP2 electrode location\n"
      << p2.x << " " << p2.y << "\n2\n0 1\n2\n"
      << nodes << "\n"
      << g.rho1 << " " << g.rho2 << "\n"
      << rows << "\n"
      << depths.str() << "\n"
      << codes.str();
    if (ip != Ip::none) f << "IP present\n2\n" << g.m1 << " " << g.m2 << "\n" << codes.str();
    f << array << "\n";
    return f.str();
}

struct Place {
    const char* name;
    reference::Point c2, p2;
};

const Place places[] = {
    {"either side of the line beside an electrode", {6.0, 1.0}, {6.0, -1.0}},
    {"either side beside the middle", {6.0, 1.5}, {6.0, -1.5}},
    {"three and six spacings beside the middle", {6.0, 3.0}, {6.0, 6.0}},
    {"beside the first electrode", {0.0, 2.0}, {0.5, -2.0}},
    {"past the end and beside it", {15.0, 0.0}, {15.0, 3.0}},
};

// The largest errors (per cent) of the pole-pole data, each of the larger of the datum and the
// remote electrodes' share in it: of the resistivity, and of the chargeability's part.
struct Errors {
    double value = 0.0, ip = 0.0;
};

Errors data_errors(const ModelSettings& m, const Road& road, const Place& at, const Layers& g) {
    Errors e;
    const reference::Earth earth =
        road.ip == Ip::nonlinear
            ? reference::Earth{g.rho1 * Complex(1.0, g.m1), g.rho2 * Complex(1.0, g.m2), g.h}
            : reference::Earth{g.rho1, g.rho2, g.h};
    const auto v = [&](reference::Point a, reference::Point b) {
        return reference::potential(earth, std::hypot(a.x - b.x, a.y - b.y));
    };
    for (int d = 0; d < m.ndata; ++d) {
        const forward::DatumElectrodes de = forward::datum_electrodes(m, m.array_type, d);
        const reference::Point c1{de.c1 - 1.0, 0.0}, p1{de.p1 - 1.0, 0.0};
        const double k = m.datum_gfactor[d];
        const Complex share = k * (-v(c1, at.p2) - v(at.c2, p1) + v(at.c2, at.p2));
        const Complex exact = k * v(c1, p1) + share;
        const double rho = m.app_resistivity[d];
        const auto error = [](double read, double x, double s) {
            return 100.0 * std::fabs(read - x) / std::max(std::fabs(x), std::fabs(s));
        };
        e.value = std::max(e.value, error(rho, exact.real(), share.real()));
        if (road.ip == Ip::nonlinear)
            e.ip = std::max(e.ip, error(1e-3 * m.app_ip[d] * rho, exact.imag(), share.imag()));
        if (road.ip == Ip::linear) {
            reference::Electrodes where;
            where.c1 = c1, where.p1 = p1, where.c2 = at.c2, where.p2 = at.p2;
            const double seigel =
                reference::seigel_chargeability(g.rho1, g.rho2, g.m1, g.m2, g.h, where);
            // The remote electrodes' share in the chargeability: that of their share in the
            // resistivity, the datum's chargeability weighing it.
            const double part = seigel * std::fabs(share.real()) / std::fabs(exact.real());
            e.ip = std::max(e.ip, error(m.app_ip[d], seigel, part));
        }
    }
    return e;
}

class RemotePairs : public ::testing::TestWithParam<int> {};

} // namespace

// P2's potential from C2 was taken at P2's nodes in the section plane, which for C2 and P2 at
// one x are C2's own: the mesh's potential at its source node, not the point source's at the
// quarter of a node spacing the transform takes it from. C2 and P2 a spacing either side of the
// line beside an electrode read the pole-pole data up to 26 % off at 4 nodes a spacing, 33 % at
// 6 (five-point; 32 and 36 % by band elements, 67 and 78 % by quadrilaterals); 1.5 spacings
// either side of the middle of 25 electrodes 36 % at 4 nodes and 12.6 % at 16; C2 3 and P2 6
// spacings beside it 142 % at 4 nodes (the datum of C1 5 and P1 13 m -4.72 ohm-m for +9.99);
// C2 3 spacings past the end of 13 electrodes and P2 3 beside it 11.9 % at 6 nodes (13.5 % by
// band elements, 35 % by quadrilaterals). Now from C2's samples in the section plane as far
// from it along the line as P2 stands, up to 4 spacings (fd::add_between_points).
TEST_P(RemotePairs, PolePoleOnEveryRoad) {
    const Place& at = places[GetParam()];
    CommandFixture f(120, 4000); // node columns for 16 nodes a spacing
    ModelSettings& m = f.r.m;
    for (int n = 0; n < int(std::size(node_counts)); ++n)
        for (const Road& road : roads) {
            const int nodes = node_counts[n];
            SCOPED_TRACE(std::string(at.name) + ", " + road.name + ", " + std::to_string(nodes) +
                         " nodes a spacing");
            const Layers& g = road.ip == Ip::none ? resistive_cover : chargeable_cover;
            f.read(f.home.write("pairs.mod", model_file(g, road.ip, nodes, at.c2, at.p2)));
            ASSERT_EQ(m.nodes_per_spacing, nodes) << f.h.output();
            ASSERT_EQ(m.remote_electrodes, 1) << f.h.output();
            choose_road(m, road.fem, road.fd_type, road.sparse, road.quadrilateral,
                        road.ip == Ip::nonlinear ? 1 : 0);
            f.calculate();
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            const Errors e = data_errors(m, road, at, g);
            EXPECT_LE(e.value, road.value[n]);
            if (road.ip != Ip::none) {
                EXPECT_LE(e.ip, road.ip_bound[n]);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(RemoteElectrodes, RemotePairs, ::testing::Range(0, int(std::size(places))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(places[info.param].name);
                         });

// A pole-dipole calculation changed to the pole-pole array forms the pole-pole data from the
// remote values it calculated, P2's potential from C2 among them: within the bound of the
// pole-pole calculation on its road (five-point, 6 nodes a spacing).
TEST(RemoteElectrodes, AnArrayChangeFormsThePolePoleDataOfACalculation) {
    const Place& at = places[0];
    const Road& road = roads[1];
    CommandFixture f(120, 4000);
    ModelSettings& m = f.r.m;
    f.read(f.home.write("pairs.mod", model_file(resistive_cover, Ip::none, 6, at.c2, at.p2)));
    const int pole_pole = m.array_type;
    f.read(f.home.write("pairs.mod", model_file(resistive_cover, Ip::none, 6, at.c2, at.p2, 6)));
    choose_road(m, road.fem, road.fd_type, road.sparse, road.quadrilateral, 0);
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    int previous = m.array_type;
    m.array_type = pole_pole;
    calappmod(m, f.r.limits, f.r.p, 0, &previous);
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    EXPECT_LE(data_errors(m, road, at, resistive_cover).value, road.value[1]);
}
