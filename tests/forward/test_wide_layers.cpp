// Layered ground that carries the current far beyond the line: a conductive layer over a very
// resistive base. The solver mesh and the wavenumbers reach as far as the layering carries the
// current, up to millions of unit spacings beyond the line, on every road of the calculation; a
// layering farther than the wavenumbers can follow is refused with the reason.
#include "earth_reference.h"
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/configurations/configurations.h"
#include "platform/sys/sys.h"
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
using test_support::ComplexLayer;
using test_support::Layer;

namespace {

// What a model file gives beside the resistivities: nothing, the layers' chargeabilities, or
// their chargeabilities with a Cole-Cole time constant and exponent at two frequencies.
enum class Ip { none, chargeable, spectral };
constexpr double tau = 0.01, cexp = 0.5;
const double frequencies[] = {1.0, 10.0};

// A line of `nelec` electrodes 1 m apart at `nodes` nodes a spacing over `earth` (layers from
// the top, the last the base), pole-pole unless `array` (the model file's code) says otherwise:
// grid lines every quarter metre down to 2 m, then growing, a line at every layer boundary (none
// within a tenth of a metre of it), the rows coded by the layer they lie in. The layers'
// chargeabilities `m` (one for each) with `ip`. A `first` row thinner than a quarter metre starts
// the grid with rows growing by 5 a row up to the quarter metre.
std::string layered_line(int nelec, int nodes, const std::vector<Layer>& earth, Ip ip = Ip::none,
                         const std::vector<double>& m = {}, int array = 2, double first = 0.25) {
    std::vector<double> bounds;
    double top = 0.0;
    for (std::size_t i = 0; i + 1 < earth.size(); ++i)
        bounds.push_back(top += earth[i].h);
    std::vector<double> depths;
    double d = 0.0;
    for (double row = first; row < 0.25; row *= 5.0)
        depths.push_back(d += row);
    for (d += 0.25; d <= 2.0; d += 0.25)
        depths.push_back(d);
    for (double step = 0.5, deeper = depths.back(); deeper < 40.0 + bounds.back(); step *= 1.25)
        depths.push_back(deeper += step);
    for (double b : bounds)
        depths.erase(std::remove_if(depths.begin(), depths.end(),
                                    [b](double d) { return std::fabs(d - b) < 0.1; }),
                     depths.end());
    depths.insert(depths.end(), bounds.begin(), bounds.end());
    std::sort(depths.begin(), depths.end());
    std::ostringstream codes, zeros;
    double above = 0.0;
    for (double d : depths) {
        codes << std::count_if(bounds.begin(), bounds.end(), [&](double b) {
            return above >= b - 1e-9;
        }) << "\n";
        zeros << "0\n";
        above = d;
    }
    std::ostringstream f;
    f << "Layers\n" << nelec << "\n8\n0\n1.0\n2\n0 1\n" << earth.size() << "\n" << nodes << "\n";
    for (const Layer& l : earth)
        f << l.rho << " ";
    f << "\n" << depths.size() << "\n";
    for (double d : depths)
        f << d << " ";
    f << "\n" << codes.str();
    if (ip != Ip::none) {
        f << (ip == Ip::spectral ? "Spectral IP present\n" : "IP present\n") << m.size() << "\n";
        for (double v : m)
            f << v << " ";
        f << "\n" << codes.str();
    }
    if (ip == Ip::spectral)
        f << "Time constants\n1\n"
          << tau << "\n"
          << zeros.str() << "Cole-Cole exponents\n1\n"
          << cexp << "\n"
          << zeros.str() << "Number of frequencies\n2\nFrequency values\n"
          << frequencies[0] << " " << frequencies[1] << "\n";
    f << array << "\n";
    return f.str();
}

// The roads of the calculation: the three finite-difference formulations, the band, sparse and
// quadrilateral finite elements, linear IP by differences and by elements, non-linear IP and the
// spectral road.
struct Road {
    const char* name;
    int fem, fd_type, sparse, variant, nonlinear;
    Ip ip;
};
const Road five_point{"five-point", 0, 1, 0, 0, 0, Ip::none};
const Road nine_point{"nine-point", 0, 2, 0, 0, 0, Ip::none};
const Road dey_morrison{"Dey & Morrison", 0, 0, 0, 0, 0, Ip::none};
const Road band{"band elements", 1, 1, 0, 0, 0, Ip::none};
const Road sparse{"sparse elements", 1, 1, 1, 0, 0, Ip::none};
const Road quadrilateral{"quadrilateral elements", 1, 1, 0, 1, 0, Ip::none};
const Road linear_fd{"linear IP, differences", 0, 1, 0, 0, 0, Ip::chargeable};
const Road linear_fe{"linear IP, elements", 1, 1, 0, 0, 0, Ip::chargeable};
const Road nonlinear{"non-linear IP", 1, 1, 0, 0, 1, Ip::chargeable};
const Road spectral{"spectral", 1, 1, 1, 0, 0, Ip::spectral};

// Reads `text` and calculates it on `road`; whether it gave data.
bool calculate(CommandFixture& f, const std::string& text, const Road& road) {
    ModelSettings& m = f.r.m;
    f.read(f.home.write("layers.mod", text));
    if (m.model_read != 1) return false;
    choose_road(m, road.fem, road.fd_type, road.sparse, road.variant, road.nonlinear);
    f.calculate();
    return m.data_ready == 1;
}

// The layers with the complex resistivity each layer's own resistivity and chargeability give.
template <class Complex>
std::vector<ComplexLayer> complex_earth(const std::vector<Layer>& earth,
                                        const std::vector<double>& m, Complex resistivity) {
    std::vector<ComplexLayer> layers;
    for (std::size_t i = 0; i < earth.size(); ++i)
        layers.push_back({resistivity(earth[i].rho, m[i]), earth[i].h});
    return layers;
}

// The apparent resistivity of the layers `earth` for the surface electrodes e of a datum (1 m
// apart; those of number 0 absent): the potential difference of the layered earth over the
// half-space's of 1 ohm-m.
template <class Earth>
auto layered_apparent(const forward::DatumElectrodes& e, const Earth& earth) {
    using Value = decltype(test_support::layered_potential(earth, 1.0));
    Value v(0.0);
    double g = 0.0;
    const int current[2] = {e.c1, e.c2}, potential[2] = {e.p1, e.p2};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (current[i] > 0 && potential[j] > 0) {
                const double sign = i == j ? 1.0 : -1.0, r = std::abs(current[i] - potential[j]);
                v += sign * test_support::layered_potential(earth, r);
                g += sign / (2.0 * M_PI * r);
            }
    return v / g;
}

// The worst deviations of the data of `road` (of any array, on a line 1 m apart) from the
// layered earth: of the apparent resistivity (relative), of the apparent chargeability (mV/V;
// Seigel's for the linear road, 1000 Im/Re of the complex resistivity rho (1 + i m) for the
// non-linear one; `ip_relative` also relative), and of the spectra (relative, the in-phase and
// quadrature values of both frequencies; `quadrature` the quadrature's alone).
struct Worst {
    double rho = 0.0, ip = 0.0, spectrum = 0.0, ip_relative = 0.0, quadrature = 0.0;
};
Worst worst_deviations(const ModelSettings& m, const ProgLim& limits, const Road& road,
                       const std::vector<Layer>& earth, const std::vector<double>& chargeability) {
    using C = std::complex<double>;
    Worst w;
    for (int d = 0; d < m.ndata; ++d) {
        const forward::DatumElectrodes e = forward::datum_electrodes(m, m.array_type, d);
        double rho = layered_apparent(e, earth), ip = 0.0;
        if (road.ip == Ip::chargeable && !road.nonlinear) {
            const double raised =
                layered_apparent(e,
                                 complex_earth(earth, chargeability,
                                               [](double p, double q) { return C(p / (1.0 - q)); }))
                    .real();
            ip = 1000.0 * (1.0 - rho / raised);
        }
        if (road.nonlinear) {
            const C z =
                layered_apparent(e, complex_earth(earth, chargeability, [](double p, double q) {
                                     return p * C(1.0, q);
                                 }));
            rho = z.real();
            ip = 1000.0 * z.imag() / z.real();
        }
        for (int f = 0; road.ip == Ip::spectral && f < 2; ++f) {
            const C z =
                layered_apparent(e, complex_earth(earth, chargeability, [f](double p, double q) {
                                     return reference::cole_cole(p, q, tau, cexp, frequencies[f]);
                                 }));
            const std::size_t at = std::size_t(d) + std::size_t(f) * limits.max_data_points;
            const C got(m.sip_inphase[at], m.sip_quadrature[at]);
            w.spectrum = std::max(w.spectrum, std::abs(got / z - 1.0));
            w.quadrature = std::max(w.quadrature, std::fabs(got.imag() / z.imag() - 1.0));
            if (f == 0) rho = std::abs(z);
        }
        w.rho = std::max(w.rho, std::fabs(m.app_resistivity[d] / rho - 1.0));
        if (road.ip == Ip::chargeable) {
            w.ip = std::max(w.ip, std::fabs(m.app_ip[d] - ip));
            w.ip_relative = std::max(w.ip_relative, std::fabs(m.app_ip[d] / ip - 1.0));
        }
    }
    return w;
}

} // namespace

// A 10-electrode line at 8 nodes a spacing over 1 ohm-m 10 m thick on 200000 ohm-m, the farthest
// a layer's reach is followed: the mesh reaches four million spacings beyond the line, where the
// element roads' node positions, in single precision counted from the mesh's left edge, put the
// electrodes' columns an eighth of a spacing apart on one value: "the finite-element matrix
// could not be factorised" on the band and sparse roads and both IP roads by elements, where the
// five-point road calculated the model (over 100000 ohm-m they failed likewise). The nine-point
// road's padding, whose lines grow by 1.2 and 1.15, reached 3e6 spacings sideways and 1.1e5 down
// in 60 lines: 0.67 % low. Measured now: the five-point road's data 0.38 % off the layered
// earth, the nine-point road's 0.17 %, the element roads' 0.17 to 0.46 % (the band road's model
// is solved by the sparse elements, which hold its reach). Pole-pole data over so far a reach
// lose the precision of the IP roads' solutions, and the model is refused for them
// (PolePoleDataHoldTheirPrecisionOrAreRefused): they take the widest mesh for the Wenner data
// of the same line.
TEST(WideLayers, EveryRoadTakesTheWidestMesh) {
    CommandFixture f(61, 4000);
    const std::vector<Layer> earth{{1.0, 10.0}, {200000.0}};
    const std::vector<double> m{0.01, 0.03};
    for (const Road& road :
         {five_point, nine_point, band, sparse, quadrilateral, linear_fe, nonlinear}) {
        SCOPED_TRACE(road.name);
        const bool ip = road.ip != Ip::none;
        if (!calculate(f, layered_line(10, 8, earth, road.ip, m, ip ? 1 : 2), road)) {
            ADD_FAILURE() << f.h.output();
            continue;
        }
        const Worst w = worst_deviations(f.r.m, f.r.limits, road, earth, m);
        // The Wenner data 0.67 % off (their mesh's error at a = 1 m), their chargeabilities
        // 0.0037 mV/V (non-linear) and 0.0033 mV/V (linear; 6e-6 mV/V when each pass took its
        // own transform, which swung by n elsewhere: both IP roads now weigh the samples alike).
        EXPECT_LT(w.rho, road.fd_type == 2 ? 0.0018 : ip ? 0.007 : 0.005);
        EXPECT_LT(w.ip, 0.004);
    }
}

namespace {

// The roads with the worst deviations each showed over the earths of the test below, rounded
// up: of the apparent resistivity (per cent), the chargeability (mV/V) and the spectra (per
// cent). The worst is that of the resistive layer over the conductive base, where the
// second-order roads' samples of the thin layer are what limits them (see README), but on the
// nine-point road (0.19 % over the conductive layer); over the conductive layers every road but
// the spectral one is within 0.50 %, the spectral one 0.71 % (its spectra 0.70 %). The
// non-linear chargeability reads 0.11 mV/V off over the conductive layer on the very resistive
// base; with its quadrature by the trapezoids scaled by the real part's correction, 0.35. The
// Dey-Morrison road reads the resistive layer 1.55 % off, 1.44 % before the rows about its base
// were cut (which the IP over such covers needs).
struct Bounded {
    Road road;
    double rho, ip, spectrum;
};
const Bounded roads[] = {{five_point, 1.0, 0.0, 0.0},   {nine_point, 0.2, 0.0, 0.0},
                         {dey_morrison, 1.6, 0.0, 0.0}, {band, 1.0, 0.0, 0.0},
                         {sparse, 1.0, 0.0, 0.0},       {quadrilateral, 2.2, 0.0, 0.0},
                         {linear_fd, 1.0, 0.12, 0.0},   {linear_fe, 1.0, 0.12, 0.0},
                         {nonlinear, 1.0, 0.12, 0.0},   {spectral, 1.15, 0.0, 1.03}};

} // namespace

// Pole-pole data of 1 to 5 m on a 15-electrode line at 4 nodes a spacing against the layered
// earth's Hankel integral, over a conductive layer on a very resistive base (10 over 10000 ohm-m
// at 2 m), three layers growing more resistive downwards (10, 100 and 10000 ohm-m, 1 and 3 m)
// and the reverse of the first. Over the conductive layers, whose reach the mesh's sides took
// but not its bottom nor the wavenumbers, the resistivities read 9.8 to 10.4 % and 6.1 to 6.8 %
// low (the quadrilateral elements, whose wavenumbers start at 0.01, 31 and 26 %), the linear
// chargeabilities 2.0 and 0.45 mV/V off and the non-linear ones 2.3 and 0.58 mV/V; the spectra
// 9.9 and 6.3 %; solved in single precision, with the wavenumbers reaching, 29 and 24 %.
class EveryRoad : public ::testing::TestWithParam<int> {};

TEST_P(EveryRoad, FollowsTheLayersAsFarAsTheyCarryTheCurrent) {
    const Bounded& b = roads[GetParam()];
    CommandFixture f(61, 4000);
    const std::vector<Layer> earths[] = {{{10.0, 2.0}, {10000.0}},
                                         {{10.0, 1.0}, {100.0, 3.0}, {10000.0}},
                                         {{100000.0, 2.0}, {10.0}}};
    const std::vector<double> m{0.01, 0.03, 0.02};
    for (const std::vector<Layer>& earth : earths) {
        std::ostringstream layers;
        for (const Layer& l : earth)
            layers << l.rho << " ohm-m " << (l.h > 0.0 ? std::to_string(l.h) + " m thick, " : "");
        SCOPED_TRACE(layers.str());
        if (!calculate(f, layered_line(15, 4, earth, b.road.ip, m), b.road)) {
            ADD_FAILURE() << f.h.output();
            continue;
        }
        const Worst w = worst_deviations(f.r.m, f.r.limits, b.road, earth, m);
        EXPECT_LT(100.0 * w.rho, b.rho);
        EXPECT_LE(w.ip, b.ip);
        EXPECT_LE(100.0 * w.spectrum, b.spectrum);
    }
}

INSTANTIATE_TEST_SUITE_P(WideLayers, EveryRoad, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(roads[info.param].road.name);
                         });

namespace {

// A pole-pole line of 10 electrodes over 1 ohm-m 1 m thick on a very resistive base
// (chargeabilities 0.01 and 0.1) on one road: its data within the worst deviations measured
// (per cent, rounded up: the resistivity and the chargeability or the spectral quadrature,
// relative), or, where the road does not hold the layer's reach, the model refused with the
// reach it holds, and the deviations the data had before. The IP roads' sides lie six times the
// layer's reach away: at twice it the IP read 2.1 to 3.0 % off within the reach held, the
// resistivities 0.2 to 0.3 points closer.
struct PoleCase {
    Road road;
    int nodes;
    double base;    // ohm-m; the layer's reach is as many spacings
    long long held; // the reach the box names, 0 where the model is calculated
    double rho, ip; // the chargeability's deviation, or the spectral quadrature's
};
const PoleCase pole_cases[] = {
    // Solved by the sparse elements: 3.7 % low by the band's.
    {band, 16, 2e6, 0, 0.65, 0.0},
    {five_point, 16, 2e6, 0, 0.21, 0.0},
    {quadrilateral, 16, 2e6, 688000, 0, 0}, // 3.0 % low
    {quadrilateral, 16, 5e5, 0, 0.24, 0.0},
    {linear_fd, 16, 1e5, 0, 0.54, 0.85}, // the IP 0.81 % off (0.54 % by each pass's own transform)
    {linear_fd, 16, 2e6, 150000, 0, 0},  // the IP 57 % high
    {nonlinear, 4, 5e5, 0, 0.67, 0.58},  // 0.35 % by the ratio rule's phase of each pair
    {nonlinear, 4, 2e6, 750000, 0, 0},   // the IP 3.8 % low
    {nonlinear, 16, 1.5e5, 0, 0.63, 0.68}, // 0.43 % by the ratio rule's phase
    {nonlinear, 16, 5e5, 188000, 0, 0},    // the IP 5.6 % low
    {spectral, 8, 2e5, 0, 0.96, 0.59},
    {spectral, 8, 1e6, 312000, 0, 0}, // the quadrature 4.8 % off
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

// Over a conductive layer on a very resistive base the solutions lose precision in a potential
// common to the whole line, which pole-pole data keep and differences cancel; how much depends
// on the road, the layer's reach and the thinnest mesh rows above the base. Where a road would
// lose more than half a per cent of a datum the model is refused before anything is calculated,
// with one box that names the reach the road holds (no second box of a solver failure); within
// it the data read the layered earth's Hankel integral as closely as the road's mesh lets them.
TEST(WideLayers, PolePoleDataHoldTheirPrecisionOrAreRefused) {
    CommandFixture f(61, 4000);
    const std::vector<double> m{0.01, 0.1};
    for (const PoleCase& c : pole_cases) {
        const std::vector<Layer> earth{{1.0, 1.0}, {c.base}};
        SCOPED_TRACE(std::string(c.road.name) + ", " + std::to_string(c.nodes) + " nodes over " +
                     std::to_string(c.base));
        f.h.take_output();
        const bool calculated =
            calculate(f, layered_line(10, c.nodes, earth, c.road.ip, m), c.road);
        const std::string out = f.h.output();
        if (c.held > 0) {
            EXPECT_FALSE(calculated);
            const std::string held = std::to_string(c.held);
            EXPECT_TRUE(f.h.showed("holds the precision of pole-pole data: the conductive ground "
                                   "above\\nthe resistive base carries it some " +
                                   std::to_string(static_cast<long long>(c.base)) + " m"))
                << out;
            EXPECT_TRUE(f.h.showed("holds it\\nto " + held + " m (" + held + " unit spacings)"))
                << out;
            EXPECT_EQ(count(out, "BOX [Error Message]"), 1u) << out;
            EXPECT_EQ(out.find("Calculations stopped"), std::string::npos) << out;
            continue;
        }
        ASSERT_TRUE(calculated) << out;
        const Worst w = worst_deviations(f.r.m, f.r.limits, c.road, earth, m);
        EXPECT_LT(100.0 * w.rho, c.rho);
        EXPECT_LE(100.0 * (c.road.ip == Ip::spectral ? w.quadrature : w.ip_relative), c.ip);
    }
}

namespace {

// A calculation refused with the one box that names the reach held.
void expect_refused(const CommandFixture& f, bool calculated, long long reach) {
    const std::string out = f.h.output(), held = std::to_string(reach);
    EXPECT_FALSE(calculated);
    EXPECT_TRUE(f.h.showed("holds it\\nto " + held + " m (" + held + " unit spacings)")) << out;
    EXPECT_EQ(count(out, "BOX [Error Message]"), 1u) << out;
}

// A pole-pole line of 15 electrodes whose grid starts with a thin row (growing by 5 a row to the
// quarter metre) over a conductive cover on a resistive base (chargeabilities 0.01 and 0.1): a
// thin row's couplings count against the cover's conductance. Over 20 ohm-m 50 m thick on 10000
// ohm-m (a reach of 25000 spacings) the data are calculated within the cover's own error, where
// the thinnest row held them to 6380 (the linear IP by differences at 4 nodes a spacing under a
// first row of 1 mm), 452 (the band elements' linear IP at 16 nodes under 0.1 mm), 798 (the
// non-linear IP) and 6650 spacings (the spectral run under 1 mm) and refused them; over 1 ohm-m
// 1 m thick, whose conductance the thin row's couplings outweigh more, they lose their
// precision and are refused: the linear IP by differences at 4 nodes under 0.1 mm on 50000
// ohm-m read 2.8 % off, the non-linear IP at 16 nodes on 100000 ohm-m 2.3 %.
struct ThinRowCase {
    Road road;
    int nodes;
    double first; // the first row's thickness, m
    Layer cover;
    double base;    // ohm-m
    long long held; // the reach the box names, 0 where the model is calculated
};
const ThinRowCase thin_row_cases[] = {
    {linear_fd, 4, 0.001, {20.0, 50.0}, 10000.0, 0},
    {linear_fe, 16, 0.0001, {20.0, 50.0}, 10000.0, 0},
    {nonlinear, 16, 0.0001, {20.0, 50.0}, 10000.0, 0},
    {spectral, 4, 0.001, {20.0, 50.0}, 10000.0, 0},
    {linear_fd, 4, 0.0001, {1.0, 1.0}, 50000.0, 21500},
    {nonlinear, 16, 0.0001, {1.0, 1.0}, 100000.0, 26600},
};

} // namespace

TEST(WideLayers, ThinFirstRowsHoldPolePoleDataAsTheirCouplingsLet) {
    CommandFixture f(61, 4000);
    const std::vector<double> m{0.01, 0.1};
    for (const ThinRowCase& c : thin_row_cases) {
        const std::vector<Layer> earth{c.cover, {c.base}};
        SCOPED_TRACE(std::string(c.road.name) + ", " + std::to_string(c.nodes) +
                     " nodes, first row " + std::to_string(c.first) + " m over " +
                     std::to_string(c.cover.rho) + " ohm-m on " + std::to_string(c.base));
        f.h.take_output();
        const bool calculated =
            calculate(f, layered_line(15, c.nodes, earth, c.road.ip, m, 2, c.first), c.road);
        const std::string out = f.h.output();
        if (c.held > 0) {
            expect_refused(f, calculated, c.held);
            continue;
        }
        ASSERT_TRUE(calculated) << out;
        const Worst w = worst_deviations(f.r.m, f.r.limits, c.road, earth, m);
        EXPECT_LT(w.rho, 0.01);
        EXPECT_LT(c.road.ip == Ip::spectral ? w.quadrature : w.ip_relative, 0.006);
        RecordProperty("resistivity", std::to_string(100.0 * w.rho));
        RecordProperty("ip", std::to_string(100.0 * (c.road.ip == Ip::spectral ? w.quadrature
                                                                               : w.ip_relative)));
    }
}

// Pole-pole data with remote electrodes C2 and P2 on the line's axis, 13 electrodes over 1 ohm-m
// (m 0.01) 1 m thick on a very resistive base (m 0.1): the remote electrodes' potentials take
// away most of what the solutions lose, and the data are held four times as far as the line's
// own. Held to the line's reach, they were not tested at all: with C2 30000 m before the line and
// P2 30000 m past it over 2000000 ohm-m the linear IP by differences at 16 nodes a spacing read
// 10.8 % high (12.5 to 17 % on 41 electrodes), the non-linear IP with C2 and P2 5 m off the ends
// 4.2 % low; now refused with the one box. Within the reach held the IP reads the layered
// earth's (the resistivity is that of the line's geometric factor, which the data file names).
TEST(WideLayers, PolePoleDataWithRemoteElectrodesHoldTheirPrecisionOrAreRefused) {
    CommandFixture f(61, 4000);
    const std::vector<double> m{0.01, 0.1};
    struct Case {
        Road road;
        int nodes;
        double c2, p2; // m on the axis
        double base;
        long long held;
    };
    const Case cases[] = {
        {linear_fd, 16, -30000.0, 30012.0, 2e6, 600000},
        {nonlinear, 16, -5.0, 17.0, 2e6, 750000},
        {nonlinear, 16, -5.0, 17.0, 5e5, 0},
        {linear_fd, 4, -5.0, 17.0, 2e6, 0},
    };
    for (const Case& c : cases) {
        const std::vector<Layer> earth{{1.0, 1.0}, {c.base}};
        SCOPED_TRACE(std::string(c.road.name) + ", " + std::to_string(c.nodes) + " nodes over " +
                     std::to_string(c.base));
        std::string text = layered_line(13, c.nodes, earth, c.road.ip, m);
        std::ostringstream remote;
        remote << "1.0\nFar electrodes\nC2 electrode location\n"
               << c.c2 << " 0\nP2 electrode location\n"
               << c.p2 << " 0\n";
        text.replace(text.find("1.0\n"), 4, remote.str());
        f.h.take_output();
        const bool calculated = calculate(f, text, c.road);
        const std::string out = f.h.output();
        if (c.held > 0) {
            expect_refused(f, calculated, c.held);
            continue;
        }
        ASSERT_TRUE(calculated) << out;
        const ModelSettings& s = f.r.m;
        using C = std::complex<double>;
        const auto complex = complex_earth(earth, m, [&](double p, double q) {
            return c.road.nonlinear ? p * C(1.0, q) : C(p / (1.0 - q));
        });
        double worst = 0.0;
        for (int d = 0; d < s.ndata; ++d) {
            const forward::DatumElectrodes e = forward::datum_electrodes(s, s.array_type, d);
            const double c1 = e.c1 - 1.0, p1 = e.p1 - 1.0;
            C v[2];
            for (int k = 0; k < 2; ++k) {
                const auto at = [&](double r) {
                    return k ? test_support::layered_potential(complex, r)
                             : C(test_support::layered_potential(earth, r));
                };
                v[k] = at(std::fabs(p1 - c1)) - at(std::fabs(c.p2 - c1)) -
                       at(std::fabs(p1 - c.c2)) + at(std::fabs(c.p2 - c.c2));
            }
            const double ip = c.road.nonlinear ? 1000.0 * v[1].imag() / v[1].real()
                                               : 1000.0 * (1.0 - v[0].real() / v[1].real());
            const double rho = 2.0 * M_PI * std::fabs(p1 - c1) * v[0].real();
            EXPECT_NEAR(s.app_resistivity[d] / rho, 1.0, 0.02) << d;
            worst = std::max(worst, std::fabs(s.app_ip[d] / ip - 1.0));
        }
        EXPECT_LT(worst, 0.01);
        RecordProperty("ip", std::to_string(100.0 * worst));
    }
}

namespace {

const Road linear_sparse{"linear IP, sparse elements", 1, 1, 1, 0, 0, Ip::chargeable};
const Road linear_quadrilateral{"linear IP, quadrilateral elements", 1, 1, 0, 1, 0, Ip::chargeable};

// A pole-pole line of 10 electrodes over two layers on a base (chargeabilities 0.01, 0.01 and
// 0.1) on one road, the base's resistivity just within the reach the road holds and just beyond
// it: within, every datum within 3 % of the layered earth; beyond, the model refused with the
// reach held and what it depends on, or where the band elements give way to the sparse ones
// (held 0) calculated by those, within 3 % too. A resistive middle layer holds the data no
// farther than the conductive cover alone on the base would; ground of a resistive cover on a
// conductive layer as far as its conductance would in the conductive layer. Where the rule
// credited the base's depth (over 1 ohm-m 1 m on 100000 ohm-m 30 m 2.4 times as far as now),
// pole-pole data of 41 electrodes read 2.0 to 4.1 % off just within it at 4 to 16 nodes a spacing
// (the non-linear IP; the band elements' linear IP 1.7 to 2.6 %, the spectral quadrature 2.8 to
// 3.4 %, the band and quadrilateral elements' resistivities 2.0 and 2.2 % at 16 nodes), and the
// reaches just beyond the reach now held were calculated.
struct ThreeLayerCase {
    Road road;
    int nodes;
    Layer top, middle;
    double within, beyond; // the base's resistivity, ohm-m
    long long held;        // the reach the box names beyond
    const char* ground;    // what the box says the reach held depends on, or nullptr
};
// What the box says the reach held depends on, under a conductive cover on a resistive middle
// layer and under a resistive cover on a conductive one.
const char* const cover_on_resistive = "over ground 31 m thick, which conducts as 1 m of its "
                                       "most\\nconductive layer does, with mesh rows of 0.125 "
                                       "m the\\nnon-linear IP calculation holds it";
const char* const cover_on_conductive = "over ground 5.5 m thick, which conducts as 4.6 m of its "
                                        "most\\nconductive layer does, with mesh rows of 0.25 m";
const ThreeLayerCase three_layer_cases[] = {
    {nonlinear, 8, {1.0, 1.0}, {1e5, 30.0}, 355000, 395000, 375000, cover_on_resistive},
    {nonlinear, 16, {1.0, 1.0}, {1e3, 3.0}, 177000, 197000, 188000, nullptr},
    {nonlinear, 4, {10.0, 1.0}, {1.0, 4.5}, 227000, 251000, 1100000, cover_on_conductive},
    {spectral, 8, {1.0, 1.0}, {10.0, 30.0}, 105000, 116000, 442000, nullptr},
    {spectral, 16, {1.0, 1.0}, {1e4, 15.0}, 148000, 164000, 156000, nullptr},
    {linear_fd, 8, {1.0, 1.0}, {100.0, 15.0}, 257000, 284000, 311000, nullptr},
    {linear_fd, 16, {10.0, 1.0}, {1.0, 4.5}, 45400, 50200, 220000, nullptr},
    {linear_fe, 4, {1.0, 1.0}, {1e5, 30.0}, 404000, 446000, 0, nullptr},
    {linear_fe, 16, {1.0, 1.0}, {10.0, 3.0}, 82600, 91300, 0, nullptr},
    {linear_sparse, 16, {1.0, 1.0}, {10.0, 3.0}, 127000, 141000, 174000, nullptr},
    {linear_quadrilateral, 8, {1.0, 1.0}, {1e4, 15.0}, 308000, 341000, 325000, nullptr},
    {band, 16, {1.0, 1.0}, {1e5, 30.0}, 475000, 525000, 0, nullptr},
    {quadrilateral, 16, {1.0, 1.0}, {1e5, 30.0}, 653000, 723000, 688000, nullptr},
    {quadrilateral, 16, {10.0, 1.0}, {1.0, 4.5}, 208000, 231000, 1010000, nullptr},
};

std::string three_layer_name(const ThreeLayerCase& c) {
    std::ostringstream name;
    name << c.road.name << " " << c.nodes << " nodes " << c.top.rho << " on " << c.middle.rho
         << " ohm-m " << c.middle.h << " m";
    return test_support::case_name(name.str());
}

} // namespace

class ThreeLayers : public ::testing::TestWithParam<int> {};

TEST_P(ThreeLayers, PolePoleDataHoldTheirPrecisionOrAreRefused) {
    const ThreeLayerCase& c = three_layer_cases[GetParam()];
    CommandFixture f(61, 4000);
    const std::vector<double> m{0.01, 0.01, 0.1};
    for (const double base : {c.within, c.beyond}) {
        SCOPED_TRACE(base);
        const std::vector<Layer> earth{c.top, c.middle, {base}};
        f.h.take_output();
        const bool calculated =
            calculate(f, layered_line(10, c.nodes, earth, c.road.ip, m), c.road);
        const std::string out = f.h.output();
        if (base == c.beyond && c.held > 0) {
            EXPECT_FALSE(calculated);
            const std::string held = std::to_string(c.held);
            EXPECT_TRUE(f.h.showed("holds it\\nto " + held + " m (" + held + " unit spacings)"))
                << out;
            EXPECT_TRUE(!c.ground || f.h.showed(c.ground)) << out;
            EXPECT_EQ(count(out, "BOX [Error Message]"), 1u) << out;
            EXPECT_EQ(out.find("Calculations stopped"), std::string::npos) << out;
            continue;
        }
        ASSERT_TRUE(calculated) << out;
        const Worst w = worst_deviations(f.r.m, f.r.limits, c.road, earth, m);
        const double ip = c.road.ip == Ip::spectral ? w.quadrature : w.ip_relative;
        EXPECT_LT(w.rho, 0.03);
        EXPECT_LT(ip, 0.03);
        // The figures, for --gtest_output=xml (per cent).
        const std::string at = base == c.within ? "within" : "beyond";
        RecordProperty("resistivity_" + at, std::to_string(100.0 * w.rho));
        RecordProperty("ip_" + at, std::to_string(100.0 * ip));
    }
}

INSTANTIATE_TEST_SUITE_P(WideLayers, ThreeLayers,
                         ::testing::Range(0, int(std::size(three_layer_cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return three_layer_name(three_layer_cases[info.param]);
                         });

// Potentials calculated for Wenner data over a layering whose reach the road holds for them but
// not for pole-pole data (the non-linear IP at 16 nodes a spacing over 1 ohm-m 1 m thick on
// 2000000 ohm-m: its pole-pole IP 23 % low) form no pole-pole data: a new array type of
// pole-pole leaves the list without values and says why, and a configuration file with a pair
// of electrodes writes nothing and says why; configurations of four electrodes are written.
TEST(WideLayers, PotentialsOfOtherArraysFormNoPolePoleDataTheRoadDoesNotHold) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    const std::vector<Layer> earth{{1.0, 1.0}, {2e6}};
    ASSERT_TRUE(
        calculate(f, layered_line(10, 16, earth, Ip::chargeable, {0.01, 0.1}, 1), nonlinear))
        << f.h.output();
    const std::string held = "holds it\\nto 188000 m (188000 unit spacings)";

    f.h.take_output();
    m.array_type = 4;
    calappmod(m, f.r.limits, f.r.p, 1, nullptr);
    EXPECT_EQ(m.data_ready, 0);
    EXPECT_TRUE(f.h.showed(held)) << f.h.output();
    f.h.take_output();
    m.array_type = 1;
    calappmod(m, f.r.limits, f.r.p, 1, nullptr);
    EXPECT_TRUE(f.h.showed("The new apparent resistivity values")) << f.h.output();

    for (const bool pair : {true, false}) {
        SCOPED_TRACE(pair ? "a pair" : "four electrodes");
        const std::string configurations = f.home.write(
            "configs.txt", std::string("Configurations\nNumber of arrays\n1\nUnit electrode "
                                       "spacing\n1\nNew format\n") +
                               (pair ? "2 0,0 3,0\n" : "4 0,0 3,0 1,0 2,0\n"));
        const std::string out = f.home.file(pair ? "pair.dat" : "four.dat");
        f.h.take_output();
        f.h.answer("file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " + configurations);
        EXPECT_EQ(save_general_array_file(Progdisplay, m), 1140);
        EXPECT_EQ(f.h.showed(held), pair) << f.h.output();
        EXPECT_EQ(sys::file_exists(out), !pair) << f.h.output();
    }
}

// The same over a resistive middle layer, which the potentials' road holds no farther for
// pole-pole data than the conductive cover alone on the base: Wenner data of the non-linear IP at 8
// nodes a spacing over 1 ohm-m 1 m thick on 100000 ohm-m 30 m thick on 850000 ohm-m are
// calculated, and a new array type of pole-pole and a configuration file with a pair of electrodes
// are refused with the reach held over the cover (the pole-pole IP would read 2.8 % low; held to
// the base's depth, to 885000 m, they were formed).
TEST(WideLayers, PotentialsOverAResistiveMiddleLayerFormNoPolePoleDataBeyondTheCoversReach) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    const std::vector<Layer> earth{{1.0, 1.0}, {1e5, 30.0}, {850000.0}};
    ASSERT_TRUE(
        calculate(f, layered_line(10, 8, earth, Ip::chargeable, {0.01, 0.1, 0.1}, 1), nonlinear))
        << f.h.output();
    const std::string held = "holds it\\nto 375000 m (375000 unit spacings)";
    f.h.take_output();
    m.array_type = 4;
    calappmod(m, f.r.limits, f.r.p, 1, nullptr);
    EXPECT_EQ(m.data_ready, 0);
    EXPECT_TRUE(f.h.showed(held)) << f.h.output();

    const std::string configurations =
        f.home.write("configs.txt", "Configurations\nNumber of arrays\n1\nUnit electrode "
                                    "spacing\n1\nNew format\n2 0,0 3,0\n");
    const std::string out = f.home.file("pair.dat");
    f.h.take_output();
    f.h.answer("file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " + configurations);
    EXPECT_EQ(save_general_array_file(Progdisplay, m), 1140);
    EXPECT_TRUE(f.h.showed(held)) << f.h.output();
    EXPECT_FALSE(sys::file_exists(out));
}

// A layering whose reach a run does not follow is refused before anything is calculated, naming
// the reach: 1 ohm-m 10 m thick over 1000000 ohm-m carries the current 1e7 spacings, and a mesh
// that reaches as far holds cells too elongated for the precision of the solutions (the band
// elements read 3.1 % low) on every road, though the wavenumbers of the finite differences and
// elements could follow the layers to 4.4e8 spacings and the quadrilateral elements' to 9.9e6.
// The sensitivity work files hold 20 wavenumbers, which follow a layer to 52100 spacings: 1 ohm-m
// 10 m thick over 100000 ohm-m (1e6 spacings) is refused with the sensitivity values, nothing
// written, and the box says that the calculation without them follows it; 10 over 10000 ohm-m
// at 2 m is calculated with them.
TEST(WideLayers, LayersBeyondWhatTheCalculationFollowsAreRefused) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    const std::vector<Layer> far{{1.0, 10.0}, {1000000.0}};
    for (const Road& road : {five_point, nine_point, band, quadrilateral, nonlinear}) {
        SCOPED_TRACE(road.name);
        f.h.take_output();
        EXPECT_FALSE(calculate(f, layered_line(10, 4, far, road.ip, {0.01, 0.03}), road));
        EXPECT_TRUE(f.h.showed("BOX [Error Message] The layers carry the current farther "
                               "sideways than the calculation\\nfollows: the conductive ground "
                               "above the resistive base carries it\\nsome 10000000 m (10000000 "
                               "unit spacings), and the calculation follows it\\nto 2000000 m "
                               "(2000000 unit spacings)."))
            << f.h.output();
        // One box: the ending names no solver failure after it.
        EXPECT_EQ(f.h.output().find("Calculations stopped"), std::string::npos) << f.h.output();
    }
    const std::vector<Layer> earths[] = {{{1.0, 10.0}, {100000.0}}, {{10.0, 2.0}, {10000.0}}};
    for (const std::vector<Layer>& earth : earths) {
        SCOPED_TRACE(earth[0].h);
        f.read(f.home.write("layers.mod", layered_line(10, 4, earth)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        m.fem = 1;
        m.sens_potentials_ready = 1; // as an earlier run of the model would have left it
        m.jacob = 1;
        f.h.take_output();
        f.calculate();
        m.jacob = 0;
        if (earth[0].h < 5.0) {
            EXPECT_EQ(m.data_ready, 1) << f.h.output();
            EXPECT_FALSE(test_support::read_file(m.fourier_values_file).empty());
            continue;
        }
        EXPECT_TRUE(f.h.showed(
            "BOX [Error Message] The layers carry the current farther sideways than the "
            "calculation\\nfollows: the conductive ground above the resistive base carries "
            "it\\nsome 1000000 m (1000000 unit spacings), and the calculation follows it\\nto "
            "52100 m (52100 unit spacings).\\nThe sensitivity work files hold fewer "
            "wavenumbers; without the\\nsensitivity values (Edit menu, \"Include calculations "
            "for\\nsensitivity values\", first answer No) the calculation follows it."))
            << f.h.output();
        EXPECT_EQ(m.data_ready, 0);
        EXPECT_EQ(m.sens_potentials_ready, 0);
        for (const char* path : {m.fourier_values_file, m.jacob_file, m.grfinite_file})
            EXPECT_TRUE(test_support::read_file(path).empty()) << path;
    }
}
