// The linear IP of layered earths on every road that forms it: the potentials of the IP pass
// (the model's conductivities lowered by its chargeabilities) differ from those of the
// resistivity pass by about 1 %, so the transform of the two passes' samples must share its
// error, and where the chargeability varies both take wavenumbers fine enough for the ratio of
// their samples. Every datum of the five standard arrays, over n 1 to 8 and at 4, 8 and 16 nodes
// a spacing, against Seigel's chargeability of the layered earth, 1000 (1 - rho_a(rho) /
// rho_a(rho / (1 - m))): the dipole-dipole data calculated, the other arrays formed from the same
// tables by a change of the array type; and the data of surface dipoles over borehole dipoles,
// and of a line over a steep hill.
#include "earth_reference.h"
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/configurations/configurations.h"
#include "support/borehole_text.h"
#include "support/files.h"
#include "support/layered_earth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace forward_test;
using test_support::Layer;

namespace {

constexpr int nelec = 21; // 1 m apart
// The records' limits: those of 124 electrodes hold the node columns of 16 nodes a spacing.
constexpr int limit_electrodes = 124;

struct Earth {
    const char* name;
    std::vector<Layer> layers;        // from the top; the last the base
    std::vector<double> m;            // each layer's chargeability
    std::vector<int> nodes{4, 8, 16}; // the node counts a spacing it is calculated at
};
// The thin layers of 1:1000 contrast half a metre thick at 8 and 16 nodes a spacing (at 4 the
// quadrilateral elements read the resistivities over the conductive one 3.8 % off, the IP 1.46 %).
const Earth earths[] = {
    {"ResistiveOverConductive", {{100.0, 4.5}, {20.0}}, {0.01, 0.1}},
    {"ConductiveOverResistive", {{20.0, 4.5}, {100.0}}, {0.01, 0.1}},
    {"ChargeableCover", {{100.0, 4.5}, {20.0}}, {0.1, 0.01}},
    {"ThreeLayers", {{50.0, 2.0}, {200.0, 4.0}, {20.0}}, {0.02, 0.01, 0.1}},
    {"ChargeableMiddleLayer", {{100.0, 3.0}, {10.0, 5.0}, {1000.0}}, {0.01, 0.1, 0.01}},
    {"ThinResistiveLayer", {{20.0, 2.0}, {20000.0, 0.5}, {20.0}}, {0.01, 0.2, 0.01}, {8, 16}},
    {"ThinConductiveLayer", {{20.0, 2.0}, {0.02, 0.5}, {20.0}}, {0.01, 0.2, 0.01}, {8, 16}},
};

struct Road {
    const char* name;
    int fem, sparse, quadrilateral;
};
const Road roads[] = {
    {"FivePoint", 0, 0, 0}, {"Band", 1, 0, 0}, {"Sparse", 1, 1, 0}, {"Quadrilateral", 1, 0, 1}};

// The model file: `electrodes` electrodes 1 m apart over the layers with their chargeabilities,
// rows every quarter metre to 2 m, then growing by a quarter, one at every layer boundary; the
// array `array` (what the file gives from its code on).
std::string model_file(const Earth& earth, int nodes, const char* array = "3\n",
                       const char* remote = "", int electrodes = nelec) {
    std::vector<double> bounds;
    double top = 0.0;
    for (std::size_t i = 0; i + 1 < earth.layers.size(); ++i)
        bounds.push_back(top += earth.layers[i].h);
    std::vector<double> depths{0.25};
    for (double step = 0.25; depths.back() < 40.0 + top;) {
        if (depths.back() >= 2.0) step *= 1.25;
        depths.push_back(depths.back() + step);
    }
    for (double b : bounds) {
        auto near = [b](double d) { return std::fabs(d - b) < 0.1; };
        depths.erase(std::remove_if(depths.begin(), depths.end(), near), depths.end());
        depths.push_back(b);
    }
    std::sort(depths.begin(), depths.end());
    std::ostringstream rows;
    double above = 0.0;
    for (double d : depths) {
        rows << std::count_if(bounds.begin(), bounds.end(), [&](double b) {
            return above >= b - 1e-9;
        }) << "\n";
        above = d;
    }
    std::ostringstream f;
    f << "Linear IP\n"
      << electrodes << "\n8\n0\n1.0\n"
      << remote << "2\n0 1\n"
      << earth.layers.size() << "\n"
      << nodes << "\n";
    for (const Layer& l : earth.layers)
        f << l.rho << " ";
    f << "\n" << depths.size() << "\n";
    for (double d : depths)
        f << d << " ";
    f << "\n" << rows.str() << "IP present\n" << earth.m.size() << "\n";
    for (double m : earth.m)
        f << m << " ";
    f << "\n" << rows.str() << array;
    return f.str();
}

// The surface potentials of an earth's layers and of the same layers raised to rho / (1 - m),
// at 1 to nelec - 1 m from a unit current (the N-layer Hankel integral, once a distance).
struct EarthPotentials {
    std::vector<double> plain, raised;
    explicit EarthPotentials(const Earth& earth) {
        std::vector<Layer> high = earth.layers;
        for (std::size_t i = 0; i < high.size(); ++i)
            high[i].rho /= 1.0 - earth.m[i];
        for (int r = 0; r < nelec; ++r) {
            plain.push_back(r > 0 ? test_support::layered_potential(earth.layers, r) : 0.0);
            raised.push_back(r > 0 ? test_support::layered_potential(high, r) : 0.0);
        }
    }
};

// Seigel's chargeability (mV/V) of the datum e (electrodes 1 m apart; number 0 absent): by the
// two-layer reference where the earth has two layers, else from the potentials p.
double seigel(const Earth& earth, const EarthPotentials& p, const forward::DatumElectrodes& e) {
    const std::vector<Layer>& l = earth.layers;
    if (l.size() == 2) {
        reference::Electrodes at;
        auto point = [](int electrode) { return reference::Point{double(electrode - 1), 0.0}; };
        at.c1 = point(e.c1);
        at.p1 = point(e.p1);
        if (e.c2 > 0) at.c2 = point(e.c2);
        if (e.p2 > 0) at.p2 = point(e.p2);
        return reference::seigel_chargeability(l[0].rho, l[1].rho, earth.m[0], earth.m[1], l[0].h,
                                               at);
    }
    double plain = 0.0, raised = 0.0;
    const int current[2] = {e.c1, e.c2}, potential[2] = {e.p1, e.p2};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (current[i] > 0 && potential[j] > 0) {
                const double sign = i == j ? 1.0 : -1.0;
                const std::size_t r = std::size_t(std::abs(current[i] - potential[j]));
                plain += sign * p.plain[r];
                raised += sign * p.raised[r];
            }
    return 1000.0 * (1.0 - plain / raised);
}

// Reads the model file `text` and calculates it on `road`; whether it gave data.
bool calculate(CommandFixture& f, const std::string& text, const Road& road) {
    ModelSettings& s = f.r.m;
    f.read(f.home.write("linear.mod", text));
    if (s.model_read != 1) return false;
    choose_road(s, road.fem, 1, road.sparse, road.quadrilateral, 0);
    f.calculate();
    return s.data_ready == 1;
}

// Forms the data of `array` (an internal code) from the tables of the calculation, as a change of
// the array type does; whether it gave them.
bool change_array(CommandFixture& f, int array) {
    ModelSettings& s = f.r.m;
    if (s.array_type != array) {
        const int previous = s.array_type;
        s.array_type = array;
        calappmod(s, f.r.limits, f.r.p, 0, &previous);
    }
    return s.data_ready == 1;
}

struct Case {
    Road road;
    Earth earth;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.road.name << " over " << c.earth.name;
}

class LinearIp : public testing::TestWithParam<Case> {};

// Internal array codes: Wenner alpha, pole-pole, dipole-dipole, pole-dipole, Wenner-Schlumberger.
constexpr int wenner = 1, pole_pole = 4, dipole_dipole = 5, pole_dipole = 6, schlumberger = 7;

// The relative tolerance of each array's chargeability: the worst deviation of the table
// (measured 0.87 % for the dipole-dipole, 0.51 for the Wenner, 0.64 for the pole-dipole and 0.63
// for the Wenner-Schlumberger, on the band elements at 8 nodes a spacing over the thin conductive
// layer, and 0.90 for the pole-pole, on the quadrilateral elements at 4 over the chargeable middle
// layer), rounded up. The transforms of each pass on its own read the dipole-dipole up to 44 %
// off, the pole-dipole 4.6 %, the Wenner-Schlumberger 3.9 %; the resistivity pass's value over
// the ratio rule of the strike transforms, times that rule of the IP pass's samples, up to 4.1 %
// off over the chargeable middle layer (3.2 % at 4 nodes a spacing); the shared spline on the
// settings' 12 wavenumbers 1.17, 1.15, 1.27, 1.55 and 1.17 % on the first five earths, over the
// thin resistive layer up to 8.7 % at 8 nodes and 7.8 % at 16 (the five-point road's a = 2,
// n = 8: 9.37 mV/V for 8.64), over the conductive one 3.0 %.
double tolerance(int array) {
    switch (array) {
    case dipole_dipole:
        return 0.0092;
    case pole_dipole:
        return 0.0068;
    case pole_pole:
        return 0.0095;
    default:
        return 0.0067;
    }
}

TEST_P(LinearIp, EveryDatumReadsTheLayeredEarthsChargeability) {
    const Case& c = GetParam();
    CommandFixture f(limit_electrodes, 4000);
    ModelSettings& s = f.r.m;
    const EarthPotentials potentials(c.earth);
    for (int nodes : c.earth.nodes) {
        ASSERT_TRUE(calculate(f, model_file(c.earth, nodes), c.road)) << f.h.output();
        for (int array : {dipole_dipole, wenner, pole_pole, pole_dipole, schlumberger}) {
            SCOPED_TRACE(testing::Message() << nodes << " nodes, array " << array);
            ASSERT_TRUE(change_array(f, array)) << f.h.output();
            ASSERT_GT(s.ndata, 20);
            for (int d = 0; d < s.ndata; ++d) {
                const forward::DatumElectrodes e = forward::datum_electrodes(s, s.array_type, d);
                const double expected = seigel(c.earth, potentials, e);
                EXPECT_NEAR(s.app_ip[d], expected, tolerance(array) * std::fabs(expected))
                    << "C1 " << e.c1 << " C2 " << e.c2 << " P1 " << e.p1 << " P2 " << e.p2;
            }
        }
    }
}

// The arrays whose pairs span an offset line, from their own calculations: the equatorial
// dipole-dipole (C2 and P2 across from C1 and P1) and the offset pole-dipole (C1 on the offset
// line), 1.5 m off the line, against Seigel's chargeability of the same electrodes: within 1.28 %
// (1.60 % on the settings' wavenumbers).
class OffsetLinearIp : public testing::TestWithParam<Case> {};

TEST_P(OffsetLinearIp, OffsetLineDataReadTheLayeredEarthsChargeability) {
    const Case& c = GetParam();
    CommandFixture f(limit_electrodes, 4000);
    ModelSettings& s = f.r.m;
    const Layer& top = c.earth.layers[0];
    constexpr double offset = 1.5;
    for (int nodes : {4, 8, 16})
        for (const char* array : {"8\n1.5\n", "10\n1.5\n"}) {
            SCOPED_TRACE(testing::Message() << nodes << " nodes, array " << array);
            ASSERT_TRUE(calculate(f, model_file(c.earth, nodes, array), c.road)) << f.h.output();
            ASSERT_GT(s.ndata, 20);
            for (int d = 0; d < s.ndata; ++d) {
                const forward::DatumElectrodes e = forward::datum_electrodes(s, s.array_type, d);
                auto at = [](int electrode, double y) {
                    return reference::Point{double(electrode - 1), y};
                };
                reference::Electrodes where;
                if (s.array_type == 8) {
                    where = {at(e.c1, 0.0), at(e.c1, offset), at(e.p1, 0.0), at(e.p1, offset)};
                } else {
                    where.c1 = at(e.c1, offset);
                    where.p1 = at(e.p1, 0.0);
                    where.p2 = at(e.p2, 0.0);
                }
                const double expected = reference::seigel_chargeability(
                    top.rho, c.earth.layers[1].rho, c.earth.m[0], c.earth.m[1], top.h, where);
                EXPECT_NEAR(s.app_ip[d], expected, 0.0135 * std::fabs(expected))
                    << "C1 " << e.c1 << " P1 " << e.p1 << " P2 " << e.p2;
                const reference::Earth ground{top.rho, c.earth.layers[1].rho, top.h};
                const double rho = reference::apparent_resistivity(ground, where).real();
                if (s.array_type == 10) {
                    EXPECT_NEAR(s.app_resistivity[d], rho, 0.01 * rho) << "C1 " << e.c1;
                }
            }
        }
}

// Pole-dipole and pole-pole data of a model with remote electrodes on the line's axis: C2 7 m
// past the last electrode, P2 1000 m before the first. Their potentials at the line's electrodes
// are transformed as points in the section plane, by the spline of ln V in the resistivity pass,
// on that spline times the spline of the two passes' ratio in the IP pass, on columns that grow
// gently between the line's end and C2. Against Seigel's chargeability of the four electrodes
// where they stand: within 1.0 % (pole-pole 1.17 %) at 4 and 8 nodes a spacing on every road
// (1.07 and 1.25 % on the settings' wavenumbers),
// where each pass's own transform on columns growing by 1.3 read 2.29 and 3.00 % off on the
// five-point road, 2.13 and 2.65 % on the band elements, 3.2 and 3.7 % on the quadrilaterals.
TEST(LinearIpRemote, ElectrodesOnTheLinesAxisKeepTheChargeability) {
    const Earth earth{"ChargeableCover", {{100.0, 2.0}, {20.0}}, {0.1, 0.01}};
    constexpr double c2 = nelec - 1 + 7.0, p2 = -1000.0;
    const std::string remote = "Far electrodes\nC2 electrode location\n" + std::to_string(c2) +
                               " 0\nP2 electrode location\n" + std::to_string(p2) + " 0\n";
    CommandFixture f(limit_electrodes, 4000);
    ModelSettings& s = f.r.m;
    for (const Road& road : roads)
        for (int nodes : {4, 8}) {
            ASSERT_TRUE(calculate(f, model_file(earth, nodes, "6\n", remote.c_str()), road))
                << f.h.output();
            for (int array : {pole_dipole, pole_pole}) {
                SCOPED_TRACE(testing::Message()
                             << road.name << ", " << nodes << " nodes, array " << array);
                ASSERT_TRUE(change_array(f, array)) << f.h.output();
                ASSERT_EQ(s.data_with_remote, 1);
                const double tolerance = array == pole_pole ? 0.0123 : 0.0105;
                for (int d = 0; d < s.ndata; ++d) {
                    const forward::DatumElectrodes e =
                        forward::datum_electrodes(s, s.array_type, d);
                    auto at = [](double x) { return reference::Point{x, 0.0}; };
                    reference::Electrodes where;
                    where.c1 = at(e.c1 - 1);
                    where.c2 = at(c2);
                    where.p1 = at(e.p1 - 1);
                    where.p2 = e.p2 > 0 ? at(e.p2 - 1) : at(p2);
                    // A datum whose potential difference cancels (P1 midway between C1 and C2)
                    // has no chargeability to compare: its two calculations' differences are
                    // those of nearly equal values.
                    const reference::Earth ground{100.0, 20.0, 2.0};
                    const double difference = reference::potential_difference(ground, where).real();
                    const double near = reference::potential(ground, std::abs(e.p1 - e.c1)).real();
                    if (std::fabs(difference) < 0.2 * std::fabs(near)) continue;
                    const double expected =
                        reference::seigel_chargeability(100.0, 20.0, 0.1, 0.01, 2.0, where);
                    EXPECT_NEAR(s.app_ip[d], expected, tolerance * std::fabs(expected))
                        << "C1 " << e.c1 << " P1 " << e.p1 << " P2 " << e.p2;
                }
            }
        }
}

// The sensitivity option on the band elements: the resistivity pass writes the work files on the
// model's own columns and takes its tables from a second run on the columns cut about the remote
// electrodes. The IP pass of the same chain is solved there too, on the same wavenumbers: the
// Wenner data of a line with remote electrodes read their chargeabilities as the calculation
// without the option does, where they read them up to 1.13 % off (C2 2.5 m before the line), 0.61
// % (C2 7 m past it) and 0.15 % (25 m before it).
TEST(LinearIpSensitivity, TheOptionLeavesTheChargeabilitiesOfTheCalculation) {
    const Earth earth{"ChargeableCover", {{100.0, 2.0}, {20.0}}, {0.1, 0.01}};
    CommandFixture f(limit_electrodes, 4000);
    ModelSettings& s = f.r.m;
    for (double c2 : {-2.5, -25.0, nelec - 1 + 7.0}) {
        SCOPED_TRACE(c2);
        const std::string remote = "Far electrodes\nC2 electrode location\n" + std::to_string(c2) +
                                   " 0\nP2 electrode location\n-1000 0\n";
        std::vector<float> ip[2], rho[2];
        for (int option : {0, 1}) {
            f.read(f.home.write("option.mod", model_file(earth, 4, "1\n", remote.c_str())));
            ASSERT_EQ(s.model_read, 1) << f.h.output();
            choose_road(s, 1, 1, 0, 0, 0); // the band elements
            s.jacob = option;
            f.calculate();
            s.jacob = 0;
            ASSERT_EQ(s.data_ready, 1) << f.h.output();
            ip[option].assign(s.app_ip, s.app_ip + s.ndata);
            rho[option].assign(s.app_resistivity, s.app_resistivity + s.ndata);
        }
        ASSERT_EQ(ip[1].size(), ip[0].size());
        for (std::size_t d = 0; d < ip[0].size(); ++d) {
            EXPECT_NEAR(ip[1][d], ip[0][d], 1e-5 * std::fabs(ip[0][d])) << d;
            EXPECT_NEAR(rho[1][d], rho[0][d], 1e-5 * rho[0][d]) << d;
        }
    }
}

// A configuration file of arrays (menu 1140) forms its data from the tables of the calculation:
// dipole-dipole configurations of n 6 to 8, where each pass's own transform read the IP up to
// 44 % off (the shared spline on the settings' wavenumbers 1.17 %), against Seigel's
// chargeability: within 0.48 %.
TEST(LinearIpConfigurations, TheFileFormsTheLayeredEarthsChargeabilities) {
    const Earth& earth = earths[0];
    CommandFixture f(limit_electrodes, 4000);
    ASSERT_TRUE(calculate(f, model_file(earth, 4), roads[0])) << f.h.output();
    std::ostringstream list;
    int count = 0;
    for (int n = 6; n <= 8; ++n)
        for (int first = 1; first + n + 2 <= nelec; first += 3, ++count)
            list << "4 " << first << ",0 " << first - 1 << ",0 " << first + n << ",0 "
                 << first + n + 1 << ",0\n";
    const std::string configurations =
        f.home.write("configs.txt", "Configurations\nNumber of arrays\n" + std::to_string(count) +
                                        "\nUnit electrode spacing\n1\nNew format\n" + list.str());
    const std::string out = f.home.file("configs.dat");
    f.h.answer("file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " + configurations);
    ASSERT_EQ(save_general_array_file(Progdisplay, f.r.m), 1140);
    std::istringstream text(test_support::read_file(out));
    const EarthPotentials potentials(earth);
    int checked = 0;
    for (std::string line; std::getline(text, line);) {
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream in(line);
        std::vector<double> v;
        for (double x; in >> x;)
            v.push_back(x);
        if (v.size() != 11 || v[0] != 4.0) continue;
        // C1, C2, P1, P2 at x (metres, the first electrode at 0) and elevation, then the
        // resistivity and the IP.
        const forward::DatumElectrodes e{int(v[1]) + 1, int(v[3]) + 1, int(v[5]) + 1, int(v[7]) + 1,
                                         4};
        const double expected = seigel(earth, potentials, e);
        EXPECT_NEAR(v[10], expected, 0.005 * expected) << line;
        ++checked;
    }
    EXPECT_EQ(checked, count) << f.h.output();
}

// The data of a configuration file (menu 1140) of the calculation in `f`, written and read back:
// the apparent IP of each configuration, in its order.
std::vector<double> configuration_ip(CommandFixture& f, const std::string& configurations,
                                     bool boreholes) {
    const std::string out = f.home.file("configs.dat");
    f.h.answer("file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " +
               f.home.write("configs.txt", configurations) + (boreholes ? "\nbox yes" : ""));
    EXPECT_EQ(save_general_array_file(Progdisplay, f.r.m), 1140);
    const std::string text = test_support::read_file(out);
    std::vector<double> ip;
    std::istringstream in(text.substr(text.find("Measured Data\n") + 14));
    for (std::string line; std::getline(in, line) && line.size() > 2 && line[1] == ' ';) {
        std::istringstream words(line);
        std::string last;
        for (std::string w; words >> w;)
            last = w;
        ip.push_back(std::stod(last));
    }
    return ip;
}

// Surface dipoles 1 m long over dipoles in two boreholes (at 5 and 15 m, electrodes 1 to 5 m
// deep) over 20 ohm-m (m 0.01) 6 m thick on 100 ohm-m (m 0.1), through a configuration file, on
// the element roads that hold borehole electrodes, at 8 and 16 nodes a spacing: Seigel's
// chargeability of the layered earth with buried electrodes, within 2 % of the larger of it and
// 1 mV/V. The data are differences of 1e-3 of their pairs' potentials, their IP -2.7 to 3.0 mV/V
// where the layers' are 10 and 100: measured within 1.28 % on the band elements, 1.47 % on the
// quadrilaterals. On the settings' 12 wavenumbers the band elements read 18 and 20 of the 160
// beyond 2 % at 8 and 16 nodes, up to 10.0 % (the dipole at 7 and 8 m over the one 2 to 3 m deep
// at 15 m, -0.74 mV/V for -0.84; over the one 1 to 2 m deep 1.62 for 1.51).
TEST(LinearIpBoreholes, SurfaceDipolesOverBoreholeDipolesReadSeigelsChargeability) {
    constexpr double rho1 = 20.0, rho2 = 100.0, h = 6.0, m1 = 0.01, m2 = 0.1;
    std::vector<double> depths;
    for (double d = 0.25; d < 9.0 + 1e-9; d += 0.25)
        depths.push_back(d);
    for (double step = 1.0, d = 9.0; d < 40.0 + h; step *= 1.25)
        depths.push_back(d += step);
    std::ostringstream codes;
    double above = 0.0;
    for (double d : depths) {
        codes << (above >= h - 1e-9 ? "1\n" : "0\n");
        above = d;
    }
    test_support::Hole holes[2];
    for (int z = 1; z <= 5; ++z)
        for (int k = 0; k < 2; ++k)
            holes[k].push_back({5.0f + 10.0f * k, float(z)});
    // C1 C2 P1 P2 as (x, depth).
    std::vector<std::vector<std::pair<int, int>>> list;
    std::ostringstream configurations;
    for (int x = 0; x < nelec - 1; ++x)
        for (int hole : {5, 15})
            for (int z = 1; z < 5; ++z)
                list.push_back({{x, 0}, {x + 1, 0}, {hole, z}, {hole, z + 1}});
    configurations << "Borehole configurations\nNumber of arrays\n"
                   << list.size() << "\nUnit electrode spacing\n1\nNew format\n";
    for (const auto& c : list) {
        configurations << "4";
        for (const auto& [x, z] : c)
            configurations << " " << x << "," << z;
        configurations << "\n";
    }
    // The layered earth's potentials, each pair once.
    std::map<std::tuple<int, int, int, double>, double> memo;
    const auto potential = [&](double raise, std::pair<int, int> a, std::pair<int, int> b) {
        const auto key = std::make_tuple(std::abs(a.first - b.first), a.second, b.second, raise);
        if (!memo.count(key))
            memo[key] = test_support::buried_layer_potential(
                rho1 / (1.0 - raise * m1), rho2 / (1.0 - raise * m2), h,
                std::abs(a.first - b.first), a.second, b.second);
        return memo[key];
    };
    const auto difference = [&](double raise, const std::vector<std::pair<int, int>>& c) {
        return potential(raise, c[0], c[2]) - potential(raise, c[0], c[3]) -
               potential(raise, c[1], c[2]) + potential(raise, c[1], c[3]);
    };
    for (const Road& road : {roads[1], roads[3]})
        for (int nodes : {8, 16}) {
            SCOPED_TRACE(testing::Message() << road.name << ", " << nodes << " nodes");
            CommandFixture f(101, 4000);
            std::ostringstream model;
            model << "Boreholes\n"
                  << nelec << "\n8\n0\n1.0\n2\n0 1\n2\n"
                  << nodes << "\n"
                  << rho1 << " " << rho2 << "\n"
                  << depths.size() << "\n";
            for (double d : depths)
                model << d << " ";
            model << "\n"
                  << test_support::boreholes_section({holes[0], holes[1]}, false) << codes.str()
                  << "IP present\n2\n"
                  << m1 << " " << m2 << "\n"
                  << codes.str() << "3\n";
            ASSERT_TRUE(calculate(f, model.str(), road)) << f.h.output();
            const std::vector<double> ip = configuration_ip(f, configurations.str(), true);
            ASSERT_EQ(ip.size(), list.size()) << f.h.output();
            for (std::size_t k = 0; k < list.size(); ++k) {
                const double expected =
                    1000.0 * (1.0 - difference(0.0, list[k]) / difference(1.0, list[k]));
                EXPECT_NEAR(ip[k], expected, 0.02 * std::max(std::fabs(expected), 1.0))
                    << list[k][0].first << " m over " << list[k][2].second << " m at "
                    << list[k][2].first << " m";
            }
        }
}

// A line of 50 electrodes over a hill of 35 degrees, 15 m up and 15 m down along the surface
// (its topography listed as distances along the surface), over 100 ohm-m (m 0.01) 2 m thick on
// 10 ohm-m (m 0.001), dipole-dipole: the linear IP of every datum at 8 and 16 nodes a spacing on
// the band elements against the same calculation with 32 wavenumbers from the settings' first to
// their last (a step of 0.27 in ln k), within 0.1 % of the larger of it and 1 mV/V: measured
// within 0.026 %. On the settings' 12 wavenumbers they read the wide dipoles up to 30 % off at 8
// nodes and 21 % at 16 (a = 3, n = 8 across the hill's foot, 1.10 mV/V for 0.80); the quadrilateral
// elements on their own wavenumbers from 0.01 within 0.08 % (now 0.02 %).
TEST(LinearIpTopography, OverASteepHillTheDataAreThoseOfManyWavenumbers) {
    const Earth earth{"Hill", {{100.0, 2.0}, {10.0}}, {0.01, 0.001}};
    const double rise = 15.0 * std::sin(35.0 * 3.14159265358979 / 180.0);
    std::ostringstream hill;
    hill << "3\n0\n0\n0\n2\n6\n-1 0\n5 0\n20 " << rise << "\n23 " << rise << "\n38 0\n60 0\n0\n0\n";
    CommandFixture f(250, 4000);
    ModelSettings& s = f.r.m;
    const Road& road = roads[1];
    for (int nodes : {8, 16}) {
        SCOPED_TRACE(testing::Message() << nodes << " nodes");
        std::vector<float> ip[2];
        for (int many : {0, 1}) {
            f.read(f.home.write("hill.mod", model_file(earth, nodes, hill.str().c_str(), "", 50)));
            ASSERT_EQ(s.model_read, 1) << f.h.output();
            choose_road(s, road.fem, 1, road.sparse, road.quadrilateral, 0);
            if (many) s.nky = 32;
            f.calculate();
            ASSERT_EQ(s.data_ready, 1) << f.h.output();
            ip[many].assign(s.app_ip, s.app_ip + s.ndata);
        }
        ASSERT_GT(ip[0].size(), 1000u);
        for (std::size_t d = 0; d < ip[0].size(); ++d)
            EXPECT_NEAR(ip[0][d], ip[1][d], 0.001 * std::max(std::fabs(ip[1][d]), 1.0f)) << d;
    }
}

// Every road over every earth, or over the two-layer earths alone.
std::vector<Case> cases(bool two_layers) {
    std::vector<Case> all;
    for (const Road& road : roads)
        for (const Earth& earth : earths)
            if (!two_layers || earth.layers.size() == 2) all.push_back({road, earth});
    return all;
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.road.name) + info.param.earth.name;
}

INSTANTIATE_TEST_SUITE_P(Layers, LinearIp, testing::ValuesIn(cases(false)), case_name);
INSTANTIATE_TEST_SUITE_P(Layers, OffsetLinearIp, testing::ValuesIn(cases(true)), case_name);

} // namespace
