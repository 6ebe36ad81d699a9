// The complex roads (the non-linear IP and the spectral run) on meshes under topography and with
// borehole electrodes. The imaginary part of a pair's potential is a small ratio to its real
// part, which only one rule for both parts keeps on layered ground: a model with a flat
// topography list or with boreholes no datum uses gives the data of the same model without
// them, a gentle hill the chargeabilities of the layered earth beneath it, and the data of
// borehole electrodes (cross-hole, surface to hole, in-hole) those of the complex layered earth
// with buried electrodes, through the calculation, an array change, the spectral pages, the
// data file and a configuration file of arrays; and the linear IP's data of borehole electrodes
// Seigel's chargeability of that earth.
#include "earth_reference.h"
#include "fixture.h"

#include "display/display_commands.h"
#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/configurations/config_file.h"
#include "forward/configurations/configurations.h"
#include "model/utilities.h"
#include "support/borehole_text.h"
#include "support/case_name.h"
#include "support/layered_earth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace forward_test;
using test_support::ComplexLayer;
using test_support::Hole;

namespace {

using C = std::complex<double>;

// The two roads: the non-linear IP (chargeabilities as rho (1 + i m)) and the spectral run
// (Cole-Cole layers at two frequencies).
enum class Road { nonlinear, spectral };
const char* road_name(Road r) {
    return r == Road::nonlinear ? "non-linear IP" : "spectral";
}
constexpr double cexp = 0.5;
const double frequencies[] = {1.0, 10.0};

// A layer over a base, each with its chargeability and Cole-Cole time constant.
struct Ground {
    double rho1, rho2, h, m1, m2, tau1 = 0.1, tau2 = 0.01;
    // The complex resistivities of the layer and the base on `road` at frequency f (index).
    std::pair<C, C> complex(Road road, int f) const {
        if (road == Road::nonlinear) return {rho1 * C(1.0, m1), rho2 * C(1.0, m2)};
        return {reference::cole_cole(rho1, m1, tau1, cexp, frequencies[f]),
                reference::cole_cole(rho2, m2, tau2, cexp, frequencies[f])};
    }
};

// The conductive cover over a very resistive chargeable base of the line tests.
const Ground cover{1.0, 2000.0, 1.0, 0.01, 0.1};

// A model file of `nelec` electrodes 1 m apart at `nodes` nodes a spacing over `g` for `road`,
// dipole-dipole data: grid lines every quarter metre to 2 m, every half metre to 9 m (the
// boreholes' electrodes stand on them), then growing; the rows coded by the layer they lie in.
// `holes` are written into it, `topography` after the array line.
std::string model_text(int nelec, int nodes, const Ground& g, Road road,
                       const std::string& topography = "", const std::vector<Hole>& holes = {}) {
    std::vector<double> depths;
    for (double d = 0.25; d < 2.0 + 1e-9; d += 0.25)
        depths.push_back(d);
    for (double d = 2.5; d < 9.0 + 1e-9; d += 0.5)
        depths.push_back(d);
    for (double step = 1.0, d = 9.0; d < 40.0 + g.h; step *= 1.25)
        depths.push_back(d += step);
    std::ostringstream codes, zeros, f;
    double above = 0.0;
    for (double d : depths) {
        codes << (above >= g.h - 1e-9 ? "1\n" : "0\n");
        zeros << "0\n";
        above = d;
    }
    f << "Two chargeable layers\n"
      << nelec << "\n8\n0\n1.0\n2\n0 1\n2\n"
      << nodes << "\n"
      << g.rho1 << " " << g.rho2 << "\n"
      << depths.size() << "\n";
    for (double d : depths)
        f << d << " ";
    f << "\n";
    if (!holes.empty()) f << test_support::boreholes_section(holes, false);
    f << codes.str() << (road == Road::spectral ? "Spectral IP present\n" : "IP present\n") << "2\n"
      << g.m1 << " " << g.m2 << "\n"
      << codes.str();
    if (road == Road::spectral)
        f << "Time constants\n2\n"
          << g.tau1 << " " << g.tau2 << "\n"
          << codes.str() << "Cole-Cole exponents\n1\n"
          << cexp << "\n"
          << zeros.str() << "Number of frequencies\n2\nFrequency values\n"
          << frequencies[0] << " " << frequencies[1] << "\n";
    f << "3\n" << topography;
    return f.str();
}

// A topography list of the points (x, elevation) in metres.
std::string topography(const std::vector<std::pair<double, double>>& points) {
    std::ostringstream t;
    t << "0\n0\n0\n1\n" << points.size() << "\n";
    for (const auto& [x, z] : points)
        t << x << " " << z << "\n";
    t << "0\n0\n";
    return t.str();
}

// Reads `text`, calculates it on `road` (the band elements) and says whether it gave data.
bool calculate(CommandFixture& f, const std::string& text, Road road) {
    ModelSettings& m = f.r.m;
    f.read(f.home.write("model.mod", text));
    if (m.model_read != 1) return false;
    choose_road(m, 1, 1, 0, 0, road == Road::nonlinear ? 1 : 0);
    f.calculate();
    return m.data_ready == 1;
}

// The arrays the line tests form by array changes (internal codes) after the dipole-dipole
// calculation: pole-pole, pole-dipole, Wenner and the dipole-dipole again.
struct Array {
    const char* name;
    int code;
    double tolerance; // of the chargeabilities against the layered earth (relative)
};
const Array arrays[] = {{"pole-pole", 4, 0.03},
                        {"pole-dipole", 6, 0.02},
                        {"Wenner", 1, 0.02},
                        {"dipole-dipole", 5, 0.02}};

// Forms the data of array `code` from the potentials (an array change, as the dialog does).
void change_array(CommandFixture& f, int code) {
    ModelSettings& m = f.r.m;
    m.array_type = code;
    calappmod(m, f.r.limits, f.r.p, 0, nullptr);
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
}

// What the data of a road give: per datum, the apparent resistivity and IP, or the in-phase and
// quadrature values of both frequencies; and on the spectral road the spectral pages of the
// first (in-phase and out-of-phase chargeabilities, mV/V) in `pages`.
std::vector<double> road_values(const CommandFixture& f, Road road, std::vector<double>& pages) {
    const ModelSettings& m = f.r.m;
    std::vector<double> v;
    pages.clear();
    for (int d = 0; d < m.ndata; ++d) {
        EXPECT_TRUE(datum_formed(m, d)) << d;
        if (road == Road::nonlinear) {
            v.push_back(m.app_resistivity[d]);
            v.push_back(m.app_ip[d]);
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            const std::size_t at = std::size_t(d) + std::size_t(k) * f.r.limits.max_data_points;
            v.push_back(m.sip_inphase[at]);
            v.push_back(m.sip_quadrature[at]);
        }
    }
    if (road == Road::spectral) {
        ModelSettings& s = f.r.m;
        std::vector<float> in_phase(std::size_t(m.ndata)), out_of_phase(in_phase);
        s.freq_index = 1;
        spectral_quantities(s, 0, m.ndata, in_phase.data(), out_of_phase.data());
        pages.insert(pages.end(), in_phase.begin(), in_phase.end());
        pages.insert(pages.end(), out_of_phase.begin(), out_of_phase.end());
    }
    return v;
}

// The largest difference of two lists of values, relative (or absolute).
double largest_difference(const std::vector<double>& a, const std::vector<double>& b,
                          bool relative = true) {
    EXPECT_EQ(a.size(), b.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            worst = std::max(worst, std::fabs(a[i] - b[i]) / (relative ? std::fabs(b[i]) : 1.0));
    return worst;
}

// The values of the data lines of a data file, in their order: of a line of the standard
// layout those after its position, spacing and factor, of one that lists its electrodes (x,z;
// the layout under topography) those after the electrodes.
std::vector<double> data_file_values(const std::string& text) {
    std::vector<double> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.size() < 5) continue;
        std::size_t first = 3;
        bool numbers = true;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i].find(',') != std::string::npos) first = i + 1;
            numbers =
                numbers && words[i].find_first_not_of("+-.,0123456789eE") == std::string::npos;
        }
        if (!numbers) continue;
        for (std::size_t i = first; i < words.size(); ++i)
            values.push_back(std::stod(words[i]));
    }
    return values;
}

class FlatTopography : public ::testing::TestWithParam<Road> {};

// The data of `g` without, with a flat topography list and with `unused` boreholes, within
// `file_bound` (the data file) and `value_bound` (the values of each array) of each other.
void expect_the_same_data(Road road, const Ground& g, const std::string& flat,
                          const std::vector<Hole>& unused, double file_bound, double value_bound) {
    SCOPED_TRACE(std::to_string(g.rho1) + " ohm-m on " + std::to_string(g.rho2));
    const std::string models[3] = {model_text(41, 4, g, road), model_text(41, 4, g, road, flat),
                                   model_text(41, 4, g, road, "", unused)};
    const char* names[3] = {"plain", "a flat topography list", "unused boreholes"};
    std::vector<double> values[3][4], pages[3][4], files[3];
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        CommandFixture f(101, 4000);
        ASSERT_TRUE(calculate(f, models[k], road)) << f.h.output();
        std::string text;
        f.save_data_file(f.home.file("line.dat"), &text);
        files[k] = data_file_values(text);
        EXPECT_GT(files[k].size(), std::size_t(2 * f.r.m.ndata));
        for (int a = 0; a < 4; ++a) {
            change_array(f, arrays[a].code);
            values[k][a] = road_values(f, road, pages[k][a]);
        }
    }
    for (int k = 1; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_LT(largest_difference(files[k], files[0]), file_bound);
        for (int a = 0; a < 4; ++a) {
            SCOPED_TRACE(arrays[a].name);
            EXPECT_LT(largest_difference(values[k][a], values[0][a]), value_bound);
            EXPECT_LT(largest_difference(pages[k][a], pages[0][a], false), 0.05);
        }
    }
}

// 41 electrodes at 4 nodes a spacing over the conductive cover: the model with a topography list
// that is flat (0,0 and 40,0), and the model with two boreholes that no datum uses, give the
// data of the model without them on every array (array changes after the calculation), in the
// spectral pages and in the data file, to the meshes' own difference: the flat list's mesh is
// the same but for the rounding of its node positions, the boreholes' wavenumbers reach lower;
// measured within 4.5e-4 (the values) and 0.022 mV/V (the pages). With the list the complex
// solver took every pair by the interval rules: the non-linear values read up to 5.6 % off
// (the pole-pole IP; pole-dipole 4.3 %, Wenner 3.5 %, dipole-dipole 2.9 %), the spectral ones
// 2.7 % (the dipole-dipole quadrature), its pages 0.13 mV/V and the data files 2.9 %.
// So over a resistive cover on a base that is not chargeable, whose rows about the base the
// mesh cuts, to what the boreholes' own mesh moves its small IP values: measured within 2.4e-3
// (the files), 5.6e-3 (the non-linear values) and 7.5e-2 (the spectral ones); with the
// boreholes' rows about the base kept as the model has them, 1.7e-2 and up to 14.
TEST_P(FlatTopography, AndUnusedBoreholesKeepTheData) {
    const Road road = GetParam();
    const Hole unused_a{{5.0f, 1.0f}, {5.0f, 2.0f}, {5.0f, 3.0f}},
        unused_b{{15.0f, 1.0f}, {15.0f, 2.0f}};
    const std::string flat = topography({{0.0, 0.0}, {40.0, 0.0}});
    expect_the_same_data(road, cover, flat, {unused_a, unused_b}, 1e-3, 1e-3);
    expect_the_same_data(road, Ground{300.0, 3.0, 2.5, 0.2, 0.0}, flat, {unused_a, unused_b}, 3e-3,
                         road == Road::spectral ? 8e-2 : 6e-3);
}

INSTANTIATE_TEST_SUITE_P(ComplexPairs, FlatTopography,
                         ::testing::Values(Road::nonlinear, Road::spectral),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return test_support::case_name(road_name(info.param));
                         });

// The layered earth's complex apparent resistivity of datum d of the model's array (surface
// electrodes 1 m apart), its pair potentials kept in `memo` by distance.
C layered_datum(const ModelSettings& m, int d, const std::vector<ComplexLayer>& earth,
                std::map<int, C>& memo) {
    const forward::DatumElectrodes e = forward::datum_electrodes(m, m.array_type, d);
    const int current[2] = {e.c1, e.c2}, potential[2] = {e.p1, e.p2};
    C v = 0.0;
    double g = 0.0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            if (current[i] <= 0 || potential[j] <= 0) continue;
            const double sign = i == j ? 1.0 : -1.0;
            const int r = std::abs(current[i] - potential[j]);
            if (!memo.count(r)) memo[r] = test_support::layered_potential(earth, r);
            v += sign * memo[r];
            g += sign / (2.0 * M_PI * r);
        }
    return v / g;
}

class GentleHill : public ::testing::TestWithParam<Road> {};

// The same line under a hill 0.25 m high over 20 m: its chargeabilities those of the layered
// earth, which the hill moves little where it moves the resistivities (the spectra) up to 1.5 %:
// the non-linear IP within 2 % (pole-pole 3 %), measured 0.34, 0.73, 0.69 and 0.62 % on
// pole-pole, pole-dipole, Wenner and dipole-dipole data, where the interval rules read it 5.7,
// 3.7, 2.9 and 2.4 % off; the spectral phase and out-of-phase page (the quadrature over the
// value at zero frequency) at both frequencies within 1 %, measured 0.34 %, where the spline of
// each part read them 1.44 % off (dipole-dipole).
TEST_P(GentleHill, KeepsTheLayeredEarthsChargeabilities) {
    const Road road = GetParam();
    CommandFixture f(101, 4000);
    const std::string hill =
        topography({{-1.0, 0.0}, {10.0, 0.0}, {20.0, 0.25}, {30.0, 0.0}, {41.0, 0.0}});
    ASSERT_TRUE(calculate(f, model_text(41, 4, cover, road, hill), road)) << f.h.output();
    ModelSettings& m = f.r.m;
    std::vector<ComplexLayer> earth[3];
    std::map<int, C> memo[3];
    for (int k = 0; k < 2; ++k) {
        const auto [layer, base] = cover.complex(road, k);
        earth[k] = {{layer, cover.h}, {base, 0.0}};
    }
    earth[2] = {{cover.rho1, cover.h}, {cover.rho2, 0.0}};
    for (const Array& a : arrays) {
        SCOPED_TRACE(a.name);
        change_array(f, a.code);
        double worst = 0.0, worst_page = 0.0;
        std::vector<float> in_phase(std::size_t(m.ndata)), out_of_phase(in_phase);
        for (int k = 0; k < (road == Road::nonlinear ? 1 : 2); ++k) {
            m.freq_index = k + 1;
            if (road == Road::spectral)
                spectral_quantities(m, 0, m.ndata, in_phase.data(), out_of_phase.data());
            for (int d = 0; d < m.ndata; ++d) {
                const C z = layered_datum(m, d, earth[k], memo[k]);
                const std::size_t at = std::size_t(d) + std::size_t(k) * f.r.limits.max_data_points;
                const double got = road == Road::nonlinear
                                       ? m.app_ip[d] / 1000.0
                                       : m.sip_quadrature[at] / m.sip_inphase[at];
                worst = std::max(worst, std::fabs(got / (z.imag() / z.real()) - 1.0));
                if (road == Road::nonlinear) continue;
                const double dc = layered_datum(m, d, earth[2], memo[2]).real();
                worst_page = std::max(
                    worst_page,
                    std::fabs(out_of_phase[std::size_t(d)] / (-1000.0 * z.imag() / dc) - 1.0));
            }
        }
        EXPECT_LT(worst, road == Road::nonlinear ? a.tolerance : 0.01);
        EXPECT_LT(worst_page, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(ComplexPairs, GentleHill,
                         ::testing::Values(Road::nonlinear, Road::spectral),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return test_support::case_name(road_name(info.param));
                         });

// The borehole model: 21 electrodes 1 m apart at 4 nodes a spacing over 20 ohm-m (m 0.01)
// 4.5 m thick on 100 ohm-m (m 0.1), boreholes at 5 and 15 m with electrodes at 1 to 8 m.
const Ground holes_ground{20.0, 100.0, 4.5, 0.01, 0.1};
std::vector<Hole> two_holes() {
    Hole a, b;
    for (int z = 1; z <= 8; ++z) {
        a.push_back({5.0f, float(z)});
        b.push_back({15.0f, float(z)});
    }
    return {a, b};
}

// A configuration: its electrodes C1, C2, P1, P2 as (x, depth) in metres, those of a pole array
// absent.
struct Configuration {
    std::vector<std::pair<int, int>> at;
};
// Cross-hole dipoles, surface dipoles with a dipole in a hole (both ways), cross-hole and in-hole
// pole-poles, at every depth.
std::vector<Configuration> borehole_configurations() {
    std::vector<Configuration> list;
    for (int z = 1; z <= 7; ++z) {
        list.push_back({{{5, z}, {5, z + 1}, {15, z}, {15, z + 1}}});
        list.push_back({{{8, 0}, {9, 0}, {5, z}, {5, z + 1}}});
        list.push_back({{{15, z}, {15, z + 1}, {0, 0}, {1, 0}}});
    }
    for (int z = 1; z <= 8; ++z) {
        list.push_back({{{5, z}, {15, z}}});
        if (z > 1) list.push_back({{{5, 1}, {5, z}}});
    }
    return list;
}

// The electrodes of a configuration as the file writes them.
std::string describe(const Configuration& c) {
    std::ostringstream t;
    for (const auto& [x, z] : c.at)
        t << x << "," << z << " ";
    return t.str();
}

// The layered earth's potential difference of a configuration of model electrodes.
C buried_difference(const Configuration& c, C layer, C base, double h) {
    const std::size_t n = c.at.size();
    C v = 0.0;
    // C1 and C2 are the first half of the electrodes, P1 and P2 the second.
    for (std::size_t i = 0; i < n / 2; ++i)
        for (std::size_t j = n / 2; j < n; ++j) {
            const double sign = (i == 0) == (j == n / 2) ? 1.0 : -1.0;
            const auto [xc, zc] = c.at[i];
            const auto [xp, zp] = c.at[j];
            v += sign *
                 test_support::buried_layer_potential(layer, base, h, std::abs(xc - xp), zc, zp);
        }
    return v;
}

// The configuration file of the configurations (metres, new layout).
std::string configuration_file(const std::vector<Configuration>& list) {
    std::ostringstream t;
    t << "Borehole configurations\nNumber of arrays\n"
      << list.size() << "\nUnit electrode spacing\n1\nNew format\n";
    for (const Configuration& c : list) {
        t << c.at.size();
        for (const auto& [x, z] : c.at)
            t << " " << x << "," << z;
        t << "\n";
    }
    return t.str();
}

// The values of the data lines of a data file of configurations (after "Measured Data"): the
// electrode count, then the apparent resistivity and IP.
struct WrittenDatum {
    int count = 0;
    double rho = 0.0, ip = 0.0;
};
std::vector<WrittenDatum> written_data(const std::string& text) {
    std::vector<WrittenDatum> data;
    std::istringstream in(text.substr(text.find("Measured Data\n") + 14));
    for (std::string line; std::getline(in, line) && line.size() > 2 && line[1] == ' ';) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        data.push_back({std::stoi(w[0]), std::stod(w[w.size() - 2]), std::stod(w.back())});
    }
    return data;
}

// The data file of the configurations of borehole electrodes (the command of menu 1140) after
// the calculation in `f`, read back.
std::vector<WrittenDatum> borehole_data_file(CommandFixture& f,
                                             const std::vector<Configuration>& list) {
    const std::string configurations = f.home.write("configs.txt", configuration_file(list));
    const std::string out = f.home.file("holes.dat");
    f.h.answer("file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " + configurations +
               "\nbox yes");
    EXPECT_EQ(save_general_array_file(Progdisplay, f.r.m), 1140);
    EXPECT_TRUE(f.h.answered()) << f.h.output();
    return written_data(test_support::read_file(out));
}

// The data of borehole electrodes of the non-linear IP through a configuration file of arrays
// (its data file read back): the IP of each within 2 % (pole-pole 3 %)
// of the complex layered earth's, or of the layer's 10 mV/V where the datum's IP nears zero
// between positive and negative parts (a surface dipole over a dipole in the layer). Measured
// within 1.6 % of that (the surface dipole over the layer's dipole 3 to 4 m deep, 0.16 mV/V;
// the cross-hole dipoles 1 m deep 1.5 %), the resistivities within 1.1 %. By the interval rules
// the cross-hole dipoles 1 m deep read 12.5 % off (-16.43 mV/V for -14.60), 2 m deep 6.9 %, 3 m
// deep 4.8 %, the surface dipoles with a dipole in the far hole 4.6 %, the cross-hole pole-pole
// 1.2 %.
TEST(ComplexPairs, BoreholeDataOfTheNonLinearIpFollowTheLayeredEarth) {
    CommandFixture f(101, 4000);
    ASSERT_TRUE(calculate(f, model_text(21, 4, holes_ground, Road::nonlinear, "", two_holes()),
                          Road::nonlinear))
        << f.h.output();
    const std::vector<Configuration> list = borehole_configurations();
    const std::vector<WrittenDatum> data = borehole_data_file(f, list);
    ASSERT_EQ(data.size(), list.size());
    const auto [layer, base] = holes_ground.complex(Road::nonlinear, 0);
    for (std::size_t k = 0; k < list.size(); ++k) {
        SCOPED_TRACE(describe(list[k]));
        const Configuration& c = list[k];
        ASSERT_EQ(data[k].count, int(c.at.size()));
        const C v = buried_difference(c, layer, base, holes_ground.h);
        const double ip = 1000.0 * v.imag() / v.real();
        EXPECT_NEAR(data[k].ip, ip,
                    (c.at.size() == 2 ? 0.03 : 0.02) * std::max(std::fabs(ip), 10.0));
        // The apparent resistivity: over the potential difference of a half-space of 1 ohm-m.
        const double rho = v.real() / buried_difference(c, 1.0, 1.0, holes_ground.h).real();
        EXPECT_NEAR(data[k].rho, rho, 0.012 * rho);
    }
}

// The same configurations by the linear IP: Seigel's chargeability of the layered earth with
// buried electrodes, 1000 (1 - V(rho) / V(rho / (1 - m))), within the same tolerance; on the
// band and sparse elements at 8 nodes a spacing (measured within 0.71 %: the surface dipole at
// 8 and 9 m over the dipole 2 to 3 m deep in the hole at 5 m) and on the quadrilateral elements
// at 16 (1.72 %, the cross-hole dipoles 1 m deep, a difference of 3e-4 of their pairs'
// potentials). The quadrilaterals held their samples in single precision, which the IP pass's
// ratio to the resistivity pass's samples took whole: those dipoles read 3.7 % off at 16 nodes,
// 1.2 % at 8 and 3.3 % at 4, by rounding rather than by the mesh. At 4 nodes they read about
// 2.4 % off on the band elements and 3.5 % on the quadrilaterals with 30 wavenumbers, the mesh's
// error on so small a difference (0.34 and 3.8 % with the 12 of the test).
TEST(ComplexPairs, BoreholeDataOfTheLinearIpFollowSeigelsChargeability) {
    const Ground& g = holes_ground;
    struct Elements {
        const char* name;
        int sparse, quadrilateral, nodes;
    };
    for (const Elements& road :
         {Elements{"band elements", 0, 0, 8}, Elements{"sparse elements", 1, 0, 8},
          Elements{"quadrilateral elements", 0, 1, 16}}) {
        SCOPED_TRACE(road.name);
        CommandFixture f(101, 4000);
        ModelSettings& m = f.r.m;
        f.read(f.home.write("model.mod",
                            model_text(21, road.nodes, g, Road::nonlinear, "", two_holes())));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        choose_road(m, 1, 1, road.sparse, road.quadrilateral, 0);
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        const std::vector<Configuration> list = borehole_configurations();
        const std::vector<WrittenDatum> data = borehole_data_file(f, list);
        ASSERT_EQ(data.size(), list.size());
        for (std::size_t k = 0; k < list.size(); ++k) {
            const Configuration& c = list[k];
            const double plain = buried_difference(c, g.rho1, g.rho2, g.h).real();
            const double raised =
                buried_difference(c, g.rho1 / (1 - g.m1), g.rho2 / (1 - g.m2), g.h).real();
            const double ip = 1000.0 * (1.0 - plain / raised);
            EXPECT_NEAR(data[k].ip, ip,
                        (c.at.size() == 2 ? 0.03 : 0.02) * std::max(std::fabs(ip), 10.0))
                << describe(c);
        }
    }
}

// The spectral run's potentials of the borehole electrodes: the in-phase and quadrature values
// of the configurations above from its tables of both frequencies, within 2 % (pole-pole 3 %)
// of the complex layered earth's. Measured within 1.4 % (the quadrature of the cross-hole
// dipoles 1 m deep at 1 Hz); by the spline of each part the quadrature of the cross-hole dipoles
// 3 m deep read 12 % off, the pole-pole 1 %.
TEST(ComplexPairs, BoreholePotentialsOfTheSpectralRunFollowTheLayeredEarth) {
    CommandFixture f(101, 4000);
    const ModelSettings& m = f.r.m;
    ASSERT_TRUE(calculate(f, model_text(21, 4, holes_ground, Road::spectral, "", two_holes()),
                          Road::spectral))
        << f.h.output();
    const int lead = f.r.limits.max_electrodes;
    const std::size_t block = std::size_t(lead) * lead;
    // The model electrode at (x, depth): the surface ones by x, the borehole ones after them.
    auto electrode = [&](std::pair<int, int> at) {
        if (at.second == 0) return at.first + 1;
        for (int k = 0; k < m.nborehole_nodes; ++k)
            if (m.borehole_x[k] == float(at.first) && m.borehole_z[k] == float(at.second))
                return m.nelec + k + 1;
        ADD_FAILURE() << at.first << "," << at.second;
        return 1;
    };
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(std::to_string(frequencies[k]) + " Hz");
        const auto [layer, base] = holes_ground.complex(Road::spectral, k);
        const double layer_phase = std::fabs(layer.imag() / layer.real());
        for (const Configuration& c : borehole_configurations()) {
            const std::size_t n = c.at.size();
            C got = 0.0;
            for (std::size_t i = 0; i < n / 2; ++i)
                for (std::size_t j = n / 2; j < n; ++j) {
                    const double sign = (i == 0) == (j == n / 2) ? 1.0 : -1.0;
                    const std::size_t at =
                        k * block +
                        std::size_t(index2d(electrode(c.at[i]), electrode(c.at[j]), lead));
                    got += sign * C(f.r.p.spectral_table_a[at], f.r.p.spectral_table_b[at]);
                }
            const C v = buried_difference(c, layer, base, holes_ground.h);
            const double tolerance = n == 2 ? 0.03 : 0.02;
            const double phase = std::max(std::fabs(v.imag() / v.real()), layer_phase);
            EXPECT_NEAR(got.real() / v.real(), 1.0, tolerance) << describe(c);
            EXPECT_NEAR(got.imag(), v.imag(), tolerance * phase * std::fabs(v.real()))
                << describe(c);
        }
    }
}

} // namespace
