// A remote electrode at every place it may stand near the line: beside it 1 to 6 spacings off at
// its middle, at its third electrode from the end, 1.5 spacings before the end, at its last
// electrode, between its last two and a spacing beyond its end, and on its axis 1 to 40
// spacings past either end; on every road at 4 to 16 nodes a spacing, against
// the two-layer image series at the 3-D distances (earth_reference.h). The electrodes that stand
// alike from it take alike potentials from it, and every pole-dipole datum reads within its
// bound of the larger of the datum and C2's share in it.
#include "earth_reference.h"
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/mesh_reach.h"

#include "support/case_name.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace forward_test;
using reference::Complex;

namespace {

constexpr int nelec = 13; // 1 m apart, the first at x = 0
constexpr double last = nelec - 1.0;

// The resistivity roads over a resistive cover, the IP roads over a chargeable one.
struct Layers {
    double rho1, rho2, h, m1, m2;
};
constexpr Layers resistive_cover{200.0, 20.0, 1.0, 0.0, 0.0};
constexpr Layers chargeable_cover{100.0, 20.0, 2.0, 0.1, 0.01};
constexpr double tau = 0.01, cexp = 0.5;
const double frequencies[] = {1.0, 10.0};

enum class Ip { none, nonlinear, spectral, linear };

// The bounds (per cent) at 4, 6, 12 and 16 nodes a spacing, the worst measured over the places
// rounded up: of the resistivity or in-phase, and of the chargeability's part beside the line
// and on its axis. The worst at 4 nodes, and the quadrilaterals' at 6, are those of C2 two
// spacings beside the middle of the line (the line's own data without C2: the original finite
// differences 2.4 %, five-point 2.0 %, elements 1.9 %, quadrilaterals 3.0 % and 2.1 %); every
// place by the ends reads within them. The non-linear IP's chargeability on the axis before the
// start reads up to 1.15 % at 6 nodes since its imaginary part is integrated on the real part's
// spline (1.1 % by the ratio rule's phase), within 1.1 % at 12 and 16.
struct Road {
    const char* name;
    int fem, fd_type, sparse, quadrilateral;
    Ip ip;
    double value[4], ip_beside[4], ip_axis[4];
};

const Road roads[] = {
    {"original finite differences", 0, 0, 0, 0, Ip::none, {4.2, 2.0, 1.2, 1.1}, {}, {}},
    {"five-point", 0, 1, 0, 0, Ip::none, {3.4, 1.7, 1.35, 1.25}, {}, {}},
    {"nine-point", 0, 2, 0, 0, Ip::none, {0.65, 0.7, 0.35, 0.35}, {}, {}},
    {"band elements", 1, 1, 0, 0, Ip::none, {3.1, 1.65, 1.4, 1.3}, {}, {}},
    {"sparse elements", 1, 1, 1, 0, Ip::none, {3.1, 1.65, 1.4, 1.3}, {}, {}},
    {"quadrilaterals", 1, 1, 0, 1, Ip::none, {6.3, 3.4, 1.2, 0.65}, {}, {}},
    {"non-linear IP",
     1,
     1,
     0,
     0,
     Ip::nonlinear,
     {1.9, 0.8, 0.8, 0.8},
     {1.9, 1.35, 1.35, 1.35},
     {1.9, 1.15, 1.1, 1.1}},
    {"spectral IP",
     1,
     1,
     1,
     0,
     Ip::spectral,
     {1.9, 0.45, 0.5, 0.5},
     {1.9, 1.3, 1.3, 1.25},
     {1.9, 0.9, 0.85, 0.9}},
};
constexpr int road_count = int(std::size(roads));
const int node_counts[] = {4, 6, 12, 16};

// A pole-dipole line over `g` at `nodes` nodes a spacing, C2 at (x, y) and P2 200 spacings past
// the farther end; rows of a quarter of a spacing down to the cover's base, growing by 1.15 a
// row below it.
std::string model_file(const Layers& g, Ip ip, int nodes, double x, double y) {
    std::ostringstream depths, codes, zeros;
    int rows = 0;
    auto add = [&](double z) {
        depths << z << " ";
        codes << (z <= g.h + 1e-9 ? "0\n" : "1\n");
        zeros << "0\n";
        ++rows;
    };
    double z = 0.25;
    for (; z <= g.h + 1e-9; z += 0.25)
        add(z);
    z -= 0.25;
    for (double dz = 0.25; z < 40.0; dz *= 1.15)
        add(z += dz);
    const double p2x = x > 0.5 * last ? -200.0 : last + 200.0;
    std::ostringstream f;
    f << "Remote electrode near the line\n"
      << nelec << "\n8\n0\n1.0\nFar electrodes\nC2 electrode location\n"
      << x << " " << y << "\nP2 electrode location\n"
      << p2x << " 0\n2\n0 1\n2\n"
      << nodes << "\n"
      << g.rho1 << " " << g.rho2 << "\n"
      << rows << "\n"
      << depths.str() << "\n"
      << codes.str();
    if (ip == Ip::nonlinear || ip == Ip::linear)
        f << "IP present\n2\n" << g.m1 << " " << g.m2 << "\n" << codes.str();
    if (ip == Ip::spectral)
        f << "Spectral IP present\n2\n"
          << g.m1 << " " << g.m2 << "\n"
          << codes.str() << "Time constants\n1\n"
          << tau << "\n"
          << zeros.str() << "Cole-Cole exponents\n1\n"
          << cexp << "\n"
          << zeros.str() << "Number of frequencies\n2\nFrequency values\n"
          << frequencies[0] << " " << frequencies[1] << "\n";
    f << "6\n";
    return f.str();
}

struct Place {
    std::string name;
    double x, y; // unit spacings from the first electrode, along and across the line
};

// Beside the line at four places along it, 1 to 6 spacings off, and on its axis 1 to 40 spacings
// past either end.
std::vector<Place> make_places() {
    const std::pair<double, const char*> off[] = {{1.0, "a spacing"},
                                                  {1.5, "one and a half spacings"},
                                                  {1.75, "one and three quarter spacings"},
                                                  {2.0, "two spacings"},
                                                  {2.5, "two and a half spacings"},
                                                  {3.0, "three spacings"},
                                                  {4.0, "four spacings"},
                                                  {6.0, "six spacings"}};
    const std::pair<double, const char*> along[] = {
        {6.0, "beside the middle"},
        {last - 2.0, "beside the third electrode from the end"},
        {last - 1.5, "beside the line a spacing and a half before its end"},
        {last, "beside the last electrode"},
        {last - 0.5, "beside the last two"},
        {last + 1.0, "beside the line past its end"}};
    const std::pair<double, const char*> past[] = {
        {1.0, "one spacing"},      {2.0, "two spacings"},     {7.0, "seven spacings"},
        {11.0, "eleven spacings"}, {20.0, "twenty spacings"}, {40.0, "forty spacings"}};
    std::vector<Place> places;
    for (const auto& [x, where] : along)
        for (const auto& [y, how] : off)
            places.push_back({std::string(how) + " " + where, x, y});
    for (const auto& [d, how] : past) {
        places.push_back({std::string(how) + " past the end", last + d, 0.0});
        places.push_back({std::string(how) + " past the start", -d, 0.0});
    }
    return places;
}
const std::vector<Place> places = make_places();

// The largest errors (per cent) of a road's data, each of the larger of the datum and C2's share
// in it: the resistivity or in-phase, and the chargeability's part (the non-linear IP's
// imaginary part, the spectral quadrature).
struct Errors {
    double value = 0.0, ip = 0.0;
};

Errors data_errors(const ModelSettings& m, const ProgLim& limits, const Road& road, const Place& at,
                   const Layers& g) {
    Errors e;
    auto take = [](double& worst, Complex read, Complex exact, Complex share, bool imaginary) {
        const auto part = [&](Complex v) { return imaginary ? v.imag() : v.real(); };
        worst = std::max(worst, 100.0 * std::fabs(part(read) - part(exact)) /
                                    std::max(std::fabs(part(exact)), std::fabs(part(share))));
    };
    const std::size_t block = std::size_t(limits.max_data_points);
    for (int d = 0; d < m.ndata; ++d) {
        const forward::DatumElectrodes de = forward::datum_electrodes(m, m.array_type, d);
        reference::Electrodes where;
        where.c1 = reference::Point{de.c1 - 1.0, 0.0};
        where.p1 = reference::Point{de.p1 - 1.0, 0.0};
        where.p2 = reference::Point{de.p2 - 1.0, 0.0};
        const double k = reference::geometric_factor(where);
        where.c2 = reference::Point{at.x, at.y};
        // The datum and C2's share in it over layers of these resistivities.
        auto datum = [&](Complex rho1, Complex rho2) {
            const reference::Earth earth{rho1, rho2, g.h};
            const Complex share =
                k * (reference::potential(earth, std::hypot(de.p1 - 1.0 - at.x, at.y)) -
                     reference::potential(earth, std::hypot(de.p2 - 1.0 - at.x, at.y)));
            return std::pair{k * reference::potential_difference(earth, where), share};
        };
        if (road.ip == Ip::spectral) {
            for (int f = 0; f < 2; ++f) {
                const auto [x, share] =
                    datum(reference::cole_cole(g.rho1, g.m1, tau, cexp, frequencies[f]),
                          reference::cole_cole(g.rho2, g.m2, tau, cexp, frequencies[f]));
                const Complex v(m.sip_inphase[d + f * block], m.sip_quadrature[d + f * block]);
                take(e.value, v, x, share, false);
                take(e.ip, v, x, share, true);
            }
            continue;
        }
        if (road.ip == Ip::linear) {
            // Seigel's chargeability: the change of the datum, and of C2's share, with every
            // resistivity over 1 - m.
            const auto [x, share] = datum(g.rho1, g.rho2);
            const auto [xm, share_m] = datum(g.rho1 / (1.0 - g.m1), g.rho2 / (1.0 - g.m2));
            const double rho = m.app_resistivity[d];
            take(e.value, rho, x, share, false);
            take(e.ip, rho / (1.0 - 1e-3 * m.app_ip[d]) - rho, xm - x, share_m - share, false);
            continue;
        }
        const auto [x, share] = road.ip == Ip::nonlinear ? datum(g.rho1 * Complex(1.0, g.m1),
                                                                 g.rho2 * Complex(1.0, g.m2))
                                                         : datum(g.rho1, g.rho2);
        const double rho = m.app_resistivity[d];
        take(e.value, rho, x, share, false);
        if (road.ip == Ip::nonlinear)
            take(e.ip, Complex(rho, 1e-3 * m.app_ip[d] * rho), x, share, true);
    }
    return e;
}

// The largest relative differences of the remote electrode's potentials (real, and imaginary on
// the IP roads) at two electrodes that stand alike from it: of those within a spacing of its x,
// and of all.
struct Unlike {
    double near = 0.0, all = 0.0;
};
// C2's potential at electrode e (0-based) as the road's tables hold it: real and imaginary
// parts (the first frequency's of the spectral run; no imaginary part without IP).
std::pair<double, double> remote_potential(const ProgLim& limits, const Potentials& p,
                                           const Road& road, int e) {
    const std::size_t rb = 2 * (2 * std::size_t(limits.max_electrodes) + 1);
    if (road.ip == Ip::spectral)
        return std::pair{p.spectral_remote[std::size_t(e)],
                         p.spectral_remote[rb / 2 + std::size_t(e)]};
    return std::pair{p.fe_vector_a[e], road.ip == Ip::nonlinear ? p.fe_vector_b[e] : 0.0};
}

Unlike worst_unlike(const ModelSettings& m, const ProgLim& limits, const Potentials& p,
                    const Road& road, const Place& at) {
    auto values = [&](int e) { return remote_potential(limits, p, road, e); };
    Unlike worst;
    for (int e = 0; e < m.nelec; ++e) {
        const double opposite = 2.0 * at.x - e;
        if (opposite <= e || opposite >= m.nelec || opposite != std::floor(opposite)) continue;
        const auto [a_re, a_im] = values(e);
        const auto [b_re, b_im] = values(int(opposite));
        double apart = std::fabs(a_re - b_re) / std::fabs(a_re);
        if (road.ip != Ip::none) apart = std::max(apart, std::fabs(a_im - b_im) / std::fabs(a_im));
        worst.all = std::max(worst.all, apart);
        if (at.x - e < 1.0) worst.near = std::max(worst.near, apart);
    }
    return worst;
}

// Reads the line over `g` with C2 at `at`, `nodes` nodes a spacing, and calculates it on `road`;
// whether it gave data.
bool calculate_place(CommandFixture& f, const Layers& g, const Road& road, int nodes,
                     const Place& at) {
    ModelSettings& m = f.r.m;
    f.read(f.home.write("places.mod", model_file(g, road.ip, nodes, at.x, at.y)));
    if (m.nodes_per_spacing != nodes) return false;
    choose_road(m, road.fem, road.fd_type, road.sparse, road.quadrilateral,
                road.ip == Ip::nonlinear ? 1 : 0);
    f.calculate();
    return m.data_ready == 1;
}

class RemotePlaces : public ::testing::TestWithParam<int> {};

} // namespace

// By the line's end the mesh beyond it is not the mesh before it: the electrodes that stand alike
// from C2 took its potentials up to 1.6e-3 of themselves apart, and the data of the dipoles
// about it, to which it adds nothing, read up to 4.0 % off at 6 to 16 nodes a spacing (the
// original finite differences; five-point 3.8 %, elements 3.8 %, nine-point 1.5 %,
// quadrilaterals 3.5 %; the non-linear IP's and the spectral quadrature 3.9 %), C2 1.5 to 3
// spacings beside the line by its last electrodes the worst; on the axis past the end the
// chargeability's part read up to 1.46 % (2.0 % at 4 nodes), where the columns between the end
// and C2 grew from both. Now the electrodes within a spacing that stand alike take alike
// potentials within 5e-7 (the roundings of their sides' places), the others within 1.5e-5 (the
// mesh's far from the ends, beyond the pairs that take the mean of both), and every datum
// reads within the bounds above.

// Under the sanitizers a place takes four to five minutes with the whole suite at once (the 60
// about half an hour of that pass): every fifth place runs there, beside the line and on its
// axis, which takes the rules the others do, at 4 and 6 nodes a spacing, which take the code the
// finer meshes take on some eight times fewer nodes.
#ifdef VELDARIN_SANITIZED
constexpr int place_step = 5, finest_nodes = 6;
#else
constexpr int place_step = 1, finest_nodes = 16;
#endif

TEST_P(RemotePlaces, EveryRoadAndNodeCount) {
    const Place& at = places[GetParam()];
    CommandFixture f(120, 4000); // node columns for 16 nodes a spacing
    ModelSettings& m = f.r.m;
    for (int n = 0; n < int(std::size(node_counts)) && node_counts[n] <= finest_nodes; ++n)
        for (int r = 0; r < road_count; ++r) {
            const Road& road = roads[r];
            const int nodes = node_counts[n];
            SCOPED_TRACE(at.name + ", " + road.name + ", " + std::to_string(nodes) +
                         " nodes a spacing");
            const Layers& g = road.ip == Ip::none ? resistive_cover : chargeable_cover;
            ASSERT_TRUE(calculate_place(f, g, road, nodes, at)) << f.h.output();
            const Errors e = data_errors(m, f.r.limits, road, at, g);
            EXPECT_LE(e.value, road.value[n]);
            if (road.ip != Ip::none) {
                EXPECT_LE(e.ip, at.y > 0.0 ? road.ip_beside[n] : road.ip_axis[n]);
            }
            const Unlike unlike = worst_unlike(m, f.r.limits, f.r.p, road, at);
            EXPECT_LE(unlike.near, 1e-6);
            EXPECT_LE(unlike.all, 2e-5);
        }
}

INSTANTIATE_TEST_SUITE_P(RemoteElectrodes, RemotePlaces,
                         ::testing::Range(0, int(places.size()), place_step),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(places[info.param].name);
                         });

namespace {

// C2 between two node columns beside the line. Shared by the two with linear weights, the
// sources read in the section plane as one spread along the line, whose samples a spacing from
// it stood high, and the ratio rule carried that to the electrodes off the plane; now shared by
// the four round it. The road (of `roads`), its nodes a spacing, and the bound (per cent, of
// the larger of the datum and C2's share; the IP parts likewise), the worst measured of this
// build and less than the shared-by-two figure in the row's name. The nine-point road follows
// the samples far enough for the four's source to differ from a point's there, and takes them
// times the ratio of the two (fd::spread_source_factors): as they came, the row at 4 nodes read
// the figure its name gives second.
struct BetweenRow {
    const char* name;
    double x, y;
    int road, nodes;
    double bound;
};
const BetweenRow between_rows[] = {
    {"half a node spacing past a column, band elements (by two 7.9)", 3.125, 1.3, 3, 4, 2.9},
    {"a fifth past a column, band elements (by two 5.8)", 3.3, 1.3, 3, 4, 2.8},
    {"half a node spacing past a column, five-point (by two 2.04)", 3.25, 1.3, 1, 6, 1.45},
    {"a spacing off, nine-point (by two 2.36)", 5.1, 1.0, 2, 6, 0.32},
    {"by the end, original finite differences (by two 2.11)", 11.6, 1.2, 0, 6, 0.7},
    {"a spacing off, nine-point at 16 nodes (by two 0.23)", 5.53, 1.0, 2, 16, 0.11},
    {"a spacing off, nine-point at 4 nodes (by two 5.8, as a point's samples 2.15)", 7.9, 1.0, 2, 4,
     0.25},
    {"quadrilaterals (by two 2.81)", 7.4, 1.5, 5, 6, 2.7},
    {"non-linear IP (by two 1.47, the IP 1.42)", 3.25, 1.3, 6, 6, 1.2},
    {"spectral IP (by two 1.25, the IP 1.22)", 9.1, 1.2, 7, 6, 0.3},
    {"linear IP (by two 3.86, the IP 3.87)", 3.125, 1.3, 8, 4, 1.3},
    {"linear IP at 6 nodes (by two 1.68, the IP 1.74)", 7.9, 1.0, 8, 6, 0.45},
};
// The default IP road, five-point finite differences (a road of its own, the last of the rows').
const Road linear_ip{"linear IP", 0, 1, 0, 0, Ip::linear, {}, {}, {}};

} // namespace

TEST(RemoteElectrodes, BetweenTwoNodeColumns) {
    CommandFixture f(120, 4000);
    for (const BetweenRow& row : between_rows) {
        SCOPED_TRACE(row.name);
        const Road& road = row.road < road_count ? roads[row.road] : linear_ip;
        const Layers& g = road.ip == Ip::none ? resistive_cover : chargeable_cover;
        const Place at{row.name, row.x, row.y};
        ASSERT_TRUE(calculate_place(f, g, road, row.nodes, at)) << f.h.output();
        const Errors e = data_errors(f.r.m, f.r.limits, road, at, g);
        EXPECT_LE(e.value, row.bound);
        EXPECT_LE(e.ip, row.bound);
    }
}

namespace {

// The line at 6 nodes a spacing, C2 at (x, y), P2 200 spacings before the line, over `ground`:
// a vertical contact at `at` (rho1 and m1 before it, rho2 and m2 from it on), or with `layered`
// rho1 (m1) 1 m thick on rho2 (m2); array `array` of the model file (3 dipole-dipole, 6
// pole-dipole), with IP values where m1 or m2 is not 0.
// What the model file adds that leaves the ground as it is: a flat topography list, water of
// the top ground's own resistivity half a spacing deep, a borehole whose electrodes no datum
// takes.
enum class Extra { none, flat_topography, own_water, unused_borehole };
struct Ground {
    double at, rho1, rho2, m1 = 0.0, m2 = 0.0;
    bool layered = false;
    Extra extra = Extra::none;
    /// rho2 (m2) a dike this wide about `at` (unit spacings) in rho1 (m1), in place of the contact
    double dike = 0.0;
};
std::string ground_file(const Ground& g, double x, double y, int array) {
    constexpr int nodes = 6;
    std::ostringstream f, codes;
    f << "Remote electrode by unlike ground\n" << nelec << "\n8\n";
    if (g.extra == Extra::own_water)
        f << "1\nNumber of water layers\n1\nWater layer: resistivity, x of its start and end, "
             "thickness\n"
          << g.rho1 << " 0.0 " << last << " 0.5\n";
    else
        f << "0\n";
    // The cells of a dike: those whose middle lies within it, of the line's cells.
    const int cells = int(last) * nodes;
    std::string dike_row;
    for (int c = 0; c < cells; ++c)
        dike_row += std::fabs((c + 0.5) / nodes - g.at) < 0.5 * g.dike ? '1' : '0';
    f << "1.0\nFar electrodes\nC2 electrode location\n"
      << x << " " << y << "\nP2 electrode location\n-200 0\n2\n";
    if (g.dike > 0.0)
        f << "0 " << cells << "\n";
    else
        f << std::lround(g.at * nodes) - 1 << " 2\n";
    f << "2\n"
      << nodes << "\n"
      << g.rho1 << " " << g.rho2 << "\n12\n0.25 0.5 0.75 1 1.5 2 3 4 6 8 11 15\n";
    if (g.extra == Extra::unused_borehole)
        f << "Boreholes\nNumber of boreholes\n1\nBorehole 1\n2\n3 1\n3 2\n";
    for (int row = 0; row < 12; ++row)
        codes << (g.dike > 0.0 ? dike_row + "\n" : !g.layered ? "01\n" : row < 4 ? "00\n" : "11\n");
    f << codes.str();
    if (g.m1 != 0.0 || g.m2 != 0.0)
        f << "IP present\n2\n" << g.m1 << " " << g.m2 << "\n" << codes.str();
    f << array << "\n";
    if (g.extra == Extra::flat_topography) f << "0\n0\n0\n1\n2\n-20 0\n40 0\n0\n0\n";
    return f.str();
}

// A row of the table: C2 at (x, y) over `ground`, array `array`; the least distance beyond the
// line's end the box names (unit spacings), 0 where the data are calculated.
struct UnlikeRow {
    const char* name;
    double x, y;
    Ground ground;
    int array;
    double least;
};
const UnlikeRow unlike_rows[] = {
    {"a spacing beside the middle, 10:1 two spacings off", 6.0, 1.0, {8.0, 100.0, 10.0}, 6, 1.0},
    {"a spacing beside the middle, 5 % four spacings off", 6.0, 1.0, {2.0, 100.0, 95.24}, 6, 1.0},
    {"midway, a contact beyond the line's end", 6.5, 2.0, {14.0, 100.0, 1000.0}, 6, 1.5},
    {"three spacings beside the last", last, 3.0, {last + 0.25, 100.0, 95.24}, 6, 2.25},
    {"60 spacings beside the middle", 6.0, 60.0, {7.0, 100.0, 10.0}, 6, 4.0},
    {"past the end within its sides", last + 1.5, 3.0, {last + 0.25, 100.0, 10.0}, 6, 2.25},
    {"chargeability alone", 6.0, 2.0, {7.5, 100.0, 100.0, 0.01, 0.1}, 6, 1.5},
    {"past the end by its sides", last + 2.25, 3.0, {last + 0.25, 100.0, 10.0}, 6, 0.0},
    {"beside the middle over layers", 6.5, 2.0, {0.0, 200.0, 20.0, 0.1, 0.01, true}, 6, 0.0},
    {"dipole-dipole data", 6.0, 1.0, {8.0, 100.0, 10.0}, 3, 0.0},
    {"210 spacings beside the middle", 6.0, 210.0, {7.0, 100.0, 10.0}, 6, 0.0},
    {"between the last two electrodes", last - 0.5, 1.0, {last - 2.0, 100.0, 10.0}, 6, 1.0},
    {"layers, a flat topography list",
     6.5,
     2.0,
     {6.0, 200.0, 20.0, 0, 0, true, Extra::flat_topography},
     6,
     0.0},
    {"layers, water of their own",
     6.5,
     2.0,
     {6.0, 200.0, 20.0, 0, 0, true, Extra::own_water},
     6,
     0.0},
    {"layers, an unused borehole",
     6.5,
     2.0,
     {6.0, 200.0, 20.0, 0, 0, true, Extra::unused_borehole},
     6,
     0.0},
    {"contact, a flat topography list",
     6.5,
     2.0,
     {8.0, 100.0, 10.0, 0, 0, false, Extra::flat_topography},
     6,
     1.5},
    {"contact, water of its own",
     6.5,
     2.0,
     {8.0, 100.0, 10.0, 0, 0, false, Extra::own_water},
     6,
     1.5},
    {"contact, an unused borehole",
     6.5,
     2.0,
     {8.0, 100.0, 10.0, 0, 0, false, Extra::unused_borehole},
     6,
     1.5},
    // Mirrored about C2's x, but not the same along the line: a change of the ground beside C2
    // that keeps it mirrored moves the potentials at the electrodes within the sides, not at the
    // side points.
    {"a dike under it", 6.0, 3.0, {6.0, 100.0, 10.0, 0, 0, false, Extra::none, 2.0}, 6, 2.25},
};

} // namespace

// The electrodes within a remote electrode's sides take its potentials at points beside it, a
// rule that holds only where the ground is the same along the line: over any ground that is not
// (a contact near or far, chargeability alone, a dike mirrored about C2), at the line's middle,
// between its last electrodes, beside and past its end, a remote electrode the data take that
// stands off the line with an electrode within its sides is refused before anything is
// calculated, with one box that names the least distances beyond the line's end and off the line
// it holds (40 times the line's length to the power 2/3, here 210 m), and the data are left
// without values. Past the end by its sides, over layers, that far off, and for data that do not
// take it, the calculation forms them; a flat topography list, water of the ground's own
// resistivity and an unused borehole change neither.
TEST(RemoteElectrodes, BesideTheLineOverUnlikeGroundIsRefused) {
    CommandFixture f(120, 4000);
    ModelSettings& m = f.r.m;
    for (const UnlikeRow& row : unlike_rows) {
        SCOPED_TRACE(row.name);
        f.read(f.home.write("unlike.mod", ground_file(row.ground, row.x, row.y, row.array)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        const forward::RemoteBeside beside = forward::remote_beside_unheld(m);
        EXPECT_EQ(beside.which, row.least > 0.0 ? 0 : -1);
        f.h.take_output();
        f.calculate();
        const std::string out = f.h.take_output();
        char words[96];
        std::snprintf(words, sizeof words,
                      "Place it at least %.2f m\\nbeyond the end of the line or 210 m", row.least);
        std::size_t boxes = 0;
        for (std::size_t at = out.find("The remote electrode C2 stands"); at != std::string::npos;
             at = out.find("The remote electrode C2 stands", at + 1))
            ++boxes;
        if (row.least == 0.0) {
            EXPECT_EQ(boxes, 0u) << out;
            EXPECT_EQ(m.data_ready, 1) << out;
            continue;
        }
        EXPECT_EQ(boxes, 1u) << out;
        EXPECT_NE(out.find(words), std::string::npos) << out;
        EXPECT_EQ(m.data_ready, 0);
        EXPECT_EQ(m.pot_values_present, 0);
        // No values: the pseudosection takes a first value of 0 for none calculated.
        EXPECT_EQ(m.app_resistivity[0], 0.0f);
    }
}

// A remote electrode at the least distance the line allows from its electrodes (a spacing beside
// one, or beside two between them) over a conductive cover on a resistive chargeable base: the
// electrodes within a spacing of its x take their potentials at its sides, here in the section
// plane, by the rule its other points take off the plane (the ratio rule). By the spline of ln V
// of the section plane the electrode a spacing beside it read its potential 0.45 % high at 6
// to 16 nodes a spacing where its neighbours read 0.13 % low (five-point), and the data of the
// dipoles by it up to 4.6 % off (the original finite differences at 6 nodes; five-point and
// elements 4.05 % at 16), the imaginary part of the non-linear IP up to 11.8 % and the
// spectral quadrature 12.4 %. Now every electrode's potential reads within 0.36 % of the layered
// earth's and within 0.056 % of its neighbour's error (the quadrilaterals' at 6 nodes 0.15 %, their
// cells' own a spacing from the source), the data within 2.24 % (the original finite
// differences at 6 nodes; 1.71 % on the other roads), their chargeability's part within 3.15 %
// (non-linear IP at 16 nodes: the line's own 1.6 % of the pole-dipole datum by C2, where C2
// takes away half of it; the spectral quadrature 0.34 %).
TEST(RemoteElectrodes, AtTheLeastDistanceTheElectrodesBesideItTakeOneRule) {
    const Layers cover{20.0, 300.0, 1.5, 0.01, 0.1};
    const Place beside[] = {{"a spacing beside an electrode", 6.0, 1.0},
                            {"a spacing from two electrodes", 6.5, std::sqrt(0.75)}};
    CommandFixture f(120, 4000);
    ModelSettings& m = f.r.m;
    for (const Place& at : beside)
        for (int nodes : {6, 16})
            for (const Road& road : roads) {
                if (nodes > finest_nodes) continue; // the sanitizers' pass (RemotePlaces)
                SCOPED_TRACE(at.name + ", " + road.name + ", " + std::to_string(nodes) +
                             " nodes a spacing");
                ASSERT_TRUE(calculate_place(f, cover, road, nodes, at)) << f.h.output();
                // The layers' complex resistivities on the road (the first frequency's).
                const auto layer = [&](double rho, double chargeability) {
                    if (road.ip == Ip::spectral)
                        return reference::cole_cole(rho, chargeability, tau, cexp, frequencies[0]);
                    return road.ip == Ip::nonlinear ? rho * Complex(1.0, chargeability)
                                                    : Complex(rho);
                };
                const Complex rho1 = layer(cover.rho1, cover.m1),
                              rho2 = layer(cover.rho2, cover.m2);
                const reference::Earth earth{rho1, rho2, cover.h};
                std::vector<double> re, im;
                for (int e = 0; e < m.nelec; ++e) {
                    const Complex v = reference::potential(earth, std::hypot(e - at.x, at.y));
                    const auto [got_re, got_im] = remote_potential(f.r.limits, f.r.p, road, e);
                    re.push_back(got_re / v.real() - 1.0);
                    im.push_back(road.ip == Ip::none ? 0.0 : got_im / v.imag() - 1.0);
                    EXPECT_LE(std::fabs(re.back()), 0.004) << "electrode " << e + 1;
                    EXPECT_LE(std::fabs(im.back()), 0.004) << "electrode " << e + 1;
                }
                const double step = road.quadrilateral && nodes == 6 ? 1.6e-3 : 6e-4;
                for (int e = 1; e < m.nelec; ++e) {
                    EXPECT_LE(std::fabs(re[std::size_t(e)] - re[std::size_t(e - 1)]), step)
                        << "electrodes " << e << " and " << e + 1;
                    EXPECT_LE(std::fabs(im[std::size_t(e)] - im[std::size_t(e - 1)]), step)
                        << "electrodes " << e << " and " << e + 1;
                }
                const Errors e = data_errors(m, f.r.limits, road, at, cover);
                EXPECT_LE(e.value, 2.3);
                EXPECT_LE(e.ip, 3.2);
            }
}

namespace {

// A vertical contact at x = at (rho1 before it, rho2 from it on): the potential at (x, 0) on the
// surface of a unit current at (sx, sy), distances in unit spacings (on its own side the source
// and its image in the contact; on the contact itself the two sides' harmonic mean).
double contact_potential(double at, double rho1, double rho2, double sx, double sy, double x) {
    const bool before = sx < at || (sx == at && x < at);
    const double rs = before ? rho1 : rho2, ro = before ? rho2 : rho1, k = (ro - rs) / (ro + rs);
    const double r = std::hypot(x - sx, sy);
    if (before == (x < at))
        return rs / (2.0 * M_PI) * (1.0 / r + k / std::hypot(2.0 * at - sx - x, sy));
    return rs * (1.0 + k) / (2.0 * M_PI * r);
}

// A row of the table: C2 at (x, y) by the line, contacts of rho2 on 100 ohm-m before them at
// each of `at` (unit spacings from the first electrode; 0 ends the list), its data within
// `bound` per cent, the worst measured over both roads and node counts rounded up.
struct ContactRow {
    const char* name;
    double x, y, rho2;
    double at[6];
    double bound;
};
const ContactRow contact_rows[] = {
    {"ASpacingBesideTheLinePastItsEndTenTimesMore", last + 1.0, 1.0, 1000.0, {12, 12.5}, 1.8},
    {"ASpacingBesideTheLinePastItsEndTenTimesLess", last + 1.0, 1.0, 10.0, {10, 11, 11.5, 12}, 0.9},
    {"ASpacingBesideTheLineBeforeItsStartFivePerCentLess", -1.0, 1.0, 95.24, {0.5, 1, 2}, 0.5},
    {"TwoSpacingsOffPastItsEndTenTimesLess", last + 1.5, 2.0, 10.0, {10, 11, 11.5, 12}, 0.95},
    {"ThreeSpacingsOffPastItsEndTenTimesMore", last + 2.25, 3.0, 1000.0, {9, 11, 12}, 1.1},
};

class RemoteContacts : public ::testing::TestWithParam<int> {};

} // namespace

// Over a vertical contact near a remote electrode that stands past the line's end by its sides
// (no electrode within them), the electrodes take their own potentials from it, whatever the
// ground. Against the exact image solution of the contact at the 3-D distances, every pole-dipole
// datum of the larger of the datum and C2's share, five-point and band elements at 6 and 16
// nodes a spacing: within 0.5 to 1.05 % (1.75 % with the contact half a spacing past the last
// electrode). Nearer the line, with an electrode within its sides, the calculation is refused
// over such ground (BesideTheLineOverUnlikeGroundIsRefused).
TEST_P(RemoteContacts, EveryDatumTakesC2sShare) {
    const ContactRow& row = contact_rows[GetParam()];
    constexpr double rho1 = 100.0;
    CommandFixture f(120, 4000);
    ModelSettings& m = f.r.m;
    double worst = 0.0;
    for (const double at : row.at) {
        if (at == 0.0) break;
        for (int nodes : {6, 16}) {
            std::ostringstream text;
            text << "Remote electrode by a contact\n"
                 << nelec << "\n8\n0\n1.0\nFar electrodes\nC2 electrode location\n"
                 << row.x << " " << row.y << "\nP2 electrode location\n"
                 << (row.x > 0.5 * last ? -200.0 : last + 200.0) << " 0\n2\n"
                 << std::lround(at * nodes) - 1 << " 2\n2\n"
                 << nodes << "\n"
                 << rho1 << " " << row.rho2 << "\n12\n0.25 0.5 0.75 1 1.5 2 3 4 6 8 11 15\n";
            for (int r = 0; r < 12; ++r)
                text << "01\n";
            text << "6\n";
            for (int fem : {0, 1}) {
                SCOPED_TRACE("contact at " + std::to_string(at) + ", " + std::to_string(nodes) +
                             " nodes a spacing, " + (fem ? "band elements" : "five-point"));
                f.read(f.home.write("contact.mod", text.str()));
                ASSERT_EQ(m.nodes_per_spacing, nodes) << f.h.output();
                choose_road(m, fem, 1, 0, 0, 0);
                f.calculate();
                ASSERT_EQ(m.data_ready, 1) << f.h.output();
                const auto v = [&](double sx, double sy, double x) {
                    return contact_potential(at, rho1, row.rho2, sx, sy, x);
                };
                for (int d = 0; d < m.ndata; ++d) {
                    const forward::DatumElectrodes e =
                        forward::datum_electrodes(m, m.array_type, d);
                    const double c1 = e.c1 - 1.0, p1 = e.p1 - 1.0, p2 = e.p2 - 1.0;
                    const double k = m.datum_gfactor[d];
                    const double share = k * (v(row.x, row.y, p2) - v(row.x, row.y, p1));
                    const double exact = k * (v(c1, 0.0, p1) - v(c1, 0.0, p2)) + share;
                    const double error = 100.0 * std::fabs(m.app_resistivity[d] - exact) /
                                         std::max(std::fabs(exact), std::fabs(share));
                    worst = std::max(worst, error);
                }
            }
        }
    }
    EXPECT_LE(worst, row.bound);
}

INSTANTIATE_TEST_SUITE_P(RemoteElectrodes, RemoteContacts,
                         ::testing::Range(0, int(std::size(contact_rows))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return contact_rows[info.param].name;
                         });

namespace {

// A row of the nine-point road's table over a vertical contact through an electrode: array
// `code` (pole-dipole with C2 60 spacings before the line on its axis), rho2 on 100 ohm-m
// from the contact at `at` on, at `nodes` nodes a spacing; the worst error measured before
// (the spread source's neighbours rebalanced as one ground) and now.
struct ContactElectrodeRow {
    const char* name;
    int code;
    double rho2, at;
    int nodes;
};
const ContactElectrodeRow contact_electrode_rows[] = {
    {"PoleDipoleTenTimesLess", 6, 10.0, 11.0, 6},  // 25.2 %, 0.15 %
    {"PoleDipoleTenTimesMore", 6, 1000.0, 6.0, 4}, // 6.7 %, 0.20 %
    {"DipoleDipoleTenTimesLess", 3, 10.0, 6.0, 4}, // 44.0 %, 0.25 %
    {"DipoleDipoleHalf", 3, 50.0, 6.0, 6},         // 3.1 %, 0.12 %
    {"WennerTenTimesLess", 1, 10.0, 6.0, 16},      // 6.6 %, 0.11 %
};

class NinePointContacts : public ::testing::TestWithParam<int> {};

} // namespace

// On the nine-point road an electrode on a vertical contact spreads its current over its
// neighbours as the wavenumber term weighs them, more to the conductive side; the rule that keeps
// the spread's place on cells of different sizes took those shares as one ground's and evened
// them, and the data with an electrode on the contact read up to 44 % off (the five-point road
// 0.5 to 1.9 %). Against the exact image solution of the contact, every datum within 0.3 % of the
// larger of the datum and C2's share in it (measured 0.11 to 0.25 %).
TEST_P(NinePointContacts, ElectrodeOnTheContact) {
    const ContactElectrodeRow& row = contact_electrode_rows[GetParam()];
    constexpr double rho1 = 100.0, c2_x = -60.0;
    const bool pole = row.code == 6;
    std::ostringstream text;
    text << "Contact through an electrode\n" << nelec << "\n8\n0\n1.0\n";
    if (pole)
        text << "Far electrodes\nC2 electrode location\n"
             << c2_x << " 0\nP2 electrode location\n"
             << last + 200.0 << " 0\n";
    text << "2\n"
         << std::lround(row.at * row.nodes) - 1 << " 2\n2\n"
         << row.nodes << "\n"
         << rho1 << " " << row.rho2 << "\n12\n0.25 0.5 0.75 1 1.5 2 3 4 6 8 11 15\n";
    for (int r = 0; r < 12; ++r)
        text << "01\n";
    text << row.code << "\n";
    CommandFixture f(120, 4000);
    ModelSettings& m = f.r.m;
    f.read(f.home.write("contact.mod", text.str()));
    ASSERT_EQ(m.nodes_per_spacing, row.nodes) << f.h.output();
    choose_road(m, 0, 2, 0, 0, 0);
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    const auto v = [&](double sx, double x) {
        return contact_potential(row.at, rho1, row.rho2, sx, 0.0, x);
    };
    double worst = 0.0;
    for (int d = 0; d < m.ndata; ++d) {
        const forward::DatumElectrodes e = forward::datum_electrodes(m, m.array_type, d);
        const double c1 = e.c1 - 1.0, p1 = e.p1 - 1.0, p2 = e.p2 - 1.0, c2 = e.c2 - 1.0;
        // V(P1) - V(P2) of +1 A at C1 and -1 A at C2 (C2 the remote one for pole-dipole).
        const auto from = [&](double s) { return v(s, p1) - (e.p2 > 0 ? v(s, p2) : 0.0); };
        const double k = m.datum_gfactor[d];
        const double share = e.c2 > 0 ? 0.0 : pole ? -k * from(c2_x) : 0.0;
        const double exact = k * (from(c1) - (e.c2 > 0 ? from(c2) : 0.0)) + share;
        const double error = 100.0 * std::fabs(m.app_resistivity[d] - exact) /
                             std::max(std::fabs(exact), std::fabs(share));
        worst = std::max(worst, error);
    }
    EXPECT_LE(worst, 0.3);
}

INSTANTIATE_TEST_SUITE_P(NinePointRoad, NinePointContacts,
                         ::testing::Range(0, int(std::size(contact_electrode_rows))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return contact_electrode_rows[info.param].name;
                         });
