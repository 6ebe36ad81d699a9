// Remote electrodes at any distance the model file may give them: their potentials at every
// electrode of the line, and that of P2 from C2, are the half-space's on homogeneous ground by
// finite differences and finite elements alike; farther than the solvers' mesh can hold, the
// reader refuses them.
#include "earth_reference.h"
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"

#include "model/mesh_nodes.h"
#include "support/case_name.h"
#include "support/layered_earth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace forward_test;

namespace {

constexpr double pi = 3.14159265358979323846;

// A pole-dipole line of `nelec` electrodes at `nodes` nodes a spacing over a 100 ohm-m
// half-space, its remote electrodes at (c2x, c2y) and (p2x, p2y) metres; its 9 rows half a metre
// thick down to 3 m, or with `thin_rows` the first metre in `nodes` rows of one node spacing
// (rows the calculation need not cut, as the one with the sensitivity work files requires), 7
// more below.
std::string remote_model(int nelec, int nodes, double c2x, double c2y, double p2x, double p2y,
                         bool thin_rows = false) {
    std::ostringstream depths;
    int rows = 9;
    if (thin_rows) {
        for (int k = 1; k <= nodes; ++k)
            depths << double(k) / nodes << " ";
        depths << "1.5 2.0 2.5 3.0 4.0 5.0 6.0\n";
        rows = nodes + 7;
    } else {
        depths << "0.5 1.0 1.5 2.0 2.5 3.0 4.0 5.0 6.0\n";
    }
    std::ostringstream f;
    f << "Remote electrodes\n"
      << nelec << "\n6\n0\n1.0\nFar electrodes\nC2 electrode location\n"
      << c2x << " " << c2y << "\nP2 electrode location\n"
      << p2x << " " << p2y << "\n2\n0 1\n1\n"
      << nodes << "\n100\n"
      << rows << "\n"
      << depths.str();
    for (int row = 0; row < rows; ++row)
        f << "0\n";
    f << "6\n";
    return f.str();
}

struct Remote {
    double x, y;
};

// Largest deviation of the pole-dipole data from the half-space's, C2 where the model puts it
// (the data file's "Approximate Geometric factor used"), relative to the largest term C2 adds
// where the terms nearly cancel.
double worst_pole_dipole(const CommandFixture& f, Remote c2) {
    const ModelSettings& m = f.r.m;
    double worst = 0.0;
    for (int d = 0; d < m.ndata; ++d) {
        EXPECT_NE(m.datum_nelec[d], 0) << d;
        const double c1 = m.datum_c1[d] - 1, p1 = m.datum_p1[d] - 1, p2 = m.datum_p2[d] - 1;
        const double from_c2[2] = {1.0 / std::hypot(c2.x - p1, c2.y),
                                   1.0 / std::hypot(c2.x - p2, c2.y)};
        const double k = m.datum_gfactor[d] * 100.0 / (2.0 * pi);
        const double exact =
            k * (1.0 / std::fabs(p1 - c1) - 1.0 / std::fabs(p2 - c1) - from_c2[0] + from_c2[1]);
        const double share = k * std::max(from_c2[0], from_c2[1]);
        worst = std::max(worst, std::fabs(m.app_resistivity[d] - exact) /
                                    std::max(std::fabs(exact), share));
    }
    return worst;
}

// Largest |V 2 pi r / rho - 1| of the remote table: C2 at every electrode, P2 at every
// electrode, P2 from C2.
double worst_remote(const CommandFixture& f, Remote c2, Remote p2) {
    const int n = f.r.m.nelec;
    const double* table = f.r.p.fe_vector_a;
    double worst = 0.0;
    auto check = [&](double value, double dx, double dy) {
        worst = std::max(worst, std::fabs(value * 2.0 * pi * std::hypot(dx, dy) / 100.0 - 1.0));
    };
    for (int e = 1; e <= n; ++e) {
        check(table[e - 1], c2.x - (e - 1), c2.y);
        check(table[n + e - 1], p2.x - (e - 1), p2.y);
    }
    check(table[2 * n], p2.x - c2.x, p2.y - c2.y);
    return worst;
}

} // namespace

// Before, a remote electrode beyond the fourth-outermost column of the reader's margin had no
// node and its potentials were written as 0 (C2 at -100 and -1000 m, P2 at 120 m), and one
// nearer than that read 4 to 6 % off (the mesh ended just beyond it, 6 spacings deep, and the
// point transform's chords lay above the decay between the wavenumbers). Measured now 1.4 %
// off along strike (the mesh's samples of the smallest wavenumbers 1 % low on these rows),
// 1 % at most in the section plane, the farthest distance the reader takes among them. Two
// spacings beside the line, at an electrode's x, they read 6.3 % off (13 % at 2 nodes a
// spacing), the potentials of the column beside it; 1.1 % now. The quadrilateral elements
// solved for no remote electrode: the table held what an earlier run had left in it.
TEST(RemoteElectrodes, HalfSpacePotentialsAtAnyDistance) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    struct Case {
        const char* name;
        int nelec, nodes;
        Remote c2, p2;
    };
    const Case cases[] = {
        {"60 and 100 m off the ends", 21, 4, {-60, 0}, {120, 0}},
        {"1000 m off both ends", 21, 4, {-1000, 0}, {1020, 0}},
        {"off the line along strike", 21, 4, {10, 1000}, {10.1, 20}},
        {"3000 m off both ends of a long line", 61, 4, {-3000, 0}, {3060, 0}},
        {"the farthest accepted, 6 nodes a spacing",
         21,
         6,
         {-model::max_remote_distance, 0},
         {50, 0}},
        // At a survey electrode's x, beside it: its potential there is taken a spacing
        // either side.
        {"beside the line at electrodes", 21, 4, {10, 2}, {14, -3}},
        // The nearest the reader takes: one spacing from the line's electrodes.
        {"a spacing off the end and beside an electrode", 21, 4, {-1, 0}, {10, 1}},
    };
    const char* const roads[] = {"differences", "band elements", "quadrilateral elements"};
    // The bilinear cells' own data read up to 2.4 % off on these rows.
    const double data_bound[] = {0.02, 0.02, 0.03};
    for (const Case& c : cases)
        for (int road = 0; road < 3; ++road) {
            SCOPED_TRACE(std::string(c.name) + ", " + roads[road]);
            f.read(f.home.write("remote.mod",
                                remote_model(c.nelec, c.nodes, c.c2.x, c.c2.y, c.p2.x, c.p2.y)));
            ASSERT_EQ(m.nelec, c.nelec) << f.h.output();
            m.fem = road > 0 ? 1 : 0;
            m.fem_variant = road == 2 ? 1 : 0;
            std::fill(f.r.p.fe_vector_a, f.r.p.fe_vector_a + 2 * m.nelec + 1, 0.0);
            f.calculate();
            m.fem_variant = 0;
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            EXPECT_LT(worst_remote(f, c.c2, c.p2), 0.015);
            EXPECT_LT(worst_pole_dipole(f, c.c2), data_bound[road]); // on the wider mesh
        }
}

// The padding beyond a remote electrode began a few spacings from it with columns of 1.5 a line
// (or held the electrode in a column of 60 spacings), and the padding rows grew by 1.5: the
// potentials read up to 2.5 % low on Dey & Morrison's matrix (1.9 % nine-point, 1.6 %
// five-point, 1.3 % band elements), as the padding happened to fall at each distance and node
// count. Measured now 0.61 % at most, the potential at P2 from C2 the worst.
class EveryRoadAndNodeCount : public ::testing::TestWithParam<double> {};

TEST_P(EveryRoadAndNodeCount, HoldsThemAtTheirDistance) {
    CommandFixture f(100, 4000); // node columns for 16 nodes a spacing
    ModelSettings& m = f.r.m;
    struct Road {
        const char* name;
        int fem, fd_type;
    };
    const Road roads[] = {
        {"Dey & Morrison", 0, 0}, {"five-point", 0, 1}, {"nine-point", 0, 2}, {"band", 1, 1}};
    const int nelec = 21;
    const double distance = GetParam();
    for (int nodes : {4, 8, 16}) {
        const Remote c2{-distance, 0}, p2{nelec - 1 + distance, 0};
        f.read(f.home.write("remote.mod", remote_model(nelec, nodes, c2.x, c2.y, p2.x, p2.y)));
        ASSERT_EQ(m.nodes_per_spacing, nodes) << f.h.output();
        for (const Road& road : roads) {
            SCOPED_TRACE(std::to_string(nodes) + " nodes a spacing, " + road.name);
            m.fem = road.fem;
            m.fd_type = road.fd_type;
            m.sparsefem = 0;
            f.calculate();
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            EXPECT_LT(worst_remote(f, c2, p2), 0.0065);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RemoteElectrodes, EveryRoadAndNodeCount,
                         ::testing::Values(200.0, 500.0, 1500.0, 3000.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::to_string(int(info.param)) + "SpacingsOffTheEnds";
                         });

namespace {

// The potentials of a data file's remote section, in order: the lines after the last `heading`
// (the header names the electrodes under the same heading).
std::vector<double> written_remote(const std::string& text, const char* heading) {
    std::istringstream in(text.substr(text.rfind(heading)));
    std::string line;
    std::getline(in, line); // the heading
    std::getline(in, line); // the location
    std::vector<double> values;
    int e = 0;
    double v = 0.0;
    while (std::getline(in, line) && std::istringstream(line) >> e >> v)
        values.push_back(v);
    return values;
}

} // namespace

// A model with borehole electrodes holds their potentials in the remote table after the surface
// electrodes', C2's and P2's sections alike; the data file lists the surface electrodes' alone.
// Its P2 section was read from the table as if no borehole electrode stood in the C2 section:
// its first entries held C2's potentials at the borehole electrodes (P2 a spacing beyond the
// end: 1.21 at the first electrode against 0.758, 60 % off), the rest P2's potential of the
// electrode as many places back.
// Measured now: the written potentials 1.11 % off at most (P2 a spacing beyond the end), the
// borehole electrodes' 0.54 %.
TEST(RemoteElectrodes, DataFileOfAModelWithBoreholes) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    const int nelec = 21;
    const double hole_x = 10.0, depths[] = {2.0, 3.0, 5.0};
    struct Case {
        const char* name;
        Remote c2, p2;
    };
    const Case cases[] = {{"near the ends", {-3, 0}, {21, 0}},
                          {"far off and beside the line", {-400, 0}, {12, 300}}};
    int saved = 0;
    for (const Case& c : cases)
        for (int sparse : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (sparse ? ", sparse" : ", band"));
            std::string text = remote_model(nelec, 4, c.c2.x, c.c2.y, c.p2.x, c.p2.y);
            const std::string after_depths = "6.0\n";
            std::ostringstream hole;
            hole << "Boreholes\nNumber of boreholes\n1\nBorehole 1\n3\n";
            for (double z : depths)
                hole << hole_x << " " << z << "\n";
            text.insert(text.find(after_depths) + after_depths.size(), hole.str());
            f.read(f.home.write("boreholes.mod", text));
            ASSERT_EQ(m.nborehole_nodes, 3) << f.h.output();
            m.fem = 1;
            m.sparsefem = sparse;
            f.calculate();
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            std::string file;
            f.save_data_file(f.home.file("boreholes" + std::to_string(++saved) + ".dat"), &file);
            const Remote sources[2] = {c.c2, c.p2};
            const char* headings[2] = {"C2 remote electrode X, Y and Z location",
                                       "P2 remote electrode X, Y and Z location"};
            const double* table = f.r.p.fe_vector_a;
            const int n = nelec + 3;
            for (int k = 0; k < 2; ++k) {
                SCOPED_TRACE(headings[k]);
                const std::vector<double> written = written_remote(file, headings[k]);
                ASSERT_EQ(written.size(), std::size_t(nelec));
                const Remote r = sources[k];
                for (int e = 1; e <= nelec; ++e) {
                    const double v = 100.0 / (2.0 * pi * std::hypot(r.x - (e - 1), r.y));
                    EXPECT_NEAR(written[std::size_t(e - 1)] / v, 1.0, 0.0117) << "electrode " << e;
                }
                // A source on the surface and its image in it give a buried electrode twice the
                // full space's potential.
                for (int b = 0; b < 3; ++b) {
                    const double v = 100.0 / (2.0 * pi * std::hypot(r.x - hole_x, r.y, depths[b]));
                    EXPECT_NEAR(table[k * n + nelec + b] / v, 1.0, 0.0057) << "borehole " << b + 1;
                }
            }
        }
}

namespace {

struct JacobianRunCase {
    const char* name;
    int nodes;
    Remote c2, p2;
};

const JacobianRunCase jacobian_run_cases[] = {
    {"1500 spacings off the ends", 16, {-1500, 0}, {1520, 0}},
    {"10000 spacings off the ends", 8, {-10000, 0}, {10020, 0}},
    {"the farthest accepted off both ends",
     4,
     {-model::max_remote_distance, 0},
     {20 + model::max_remote_distance, 0}},
    {"along strike", 4, {10, 30000}, {10.1, -model::max_remote_distance}},
};

class TheJacobianRun : public ::testing::TestWithParam<int> {};

} // namespace

// The calculation with the Jacobian work files keeps the model's lines but pads them: remote
// electrodes far beyond the model's own margin get their nodes, as in the other runs. It kept the
// settings' wavenumbers, the first 0.002, where the other runs take them lower for the farthest
// pair a remote electrode makes: the potentials of C2 and P2 1500 spacings off the ends of the
// line read 10.7 % and P2's from C2 26.3 % off at 16 nodes a spacing, 10000 spacings off and
// farther nearly 0. Measured now as without the work files: 0.64 % at most (along strike).
TEST_P(TheJacobianRun, HoldsThemAtAnyDistance) {
    const JacobianRunCase& c = jacobian_run_cases[GetParam()];
    CommandFixture f(100, 4000);
    ModelSettings& m = f.r.m;
    f.read(f.home.write("remote.mod",
                        remote_model(21, c.nodes, c.c2.x, c.c2.y, c.p2.x, c.p2.y, true)));
    ASSERT_EQ(m.p2_remote_y, float(c.p2.y)) << f.h.output();
    ASSERT_EQ(m.nodes_per_spacing, c.nodes);
    m.jacob = 1;
    f.calculate();
    m.jacob = 0;
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    EXPECT_EQ(m.sens_potentials_ready, 1);
    EXPECT_LT(worst_remote(f, c.c2, c.p2), 0.0065);
}

INSTANTIATE_TEST_SUITE_P(RemoteElectrodes, TheJacobianRun,
                         ::testing::Range(0, int(std::size(jacobian_run_cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(jacobian_run_cases[info.param].name);
                         });

// The work files hold the model's own columns, but the mesh cuts the columns around a remote
// electrode in the model's margin: the potentials of the remote electrodes and the data come
// from a run on the cut columns, the work files from one on the model's. Over 200 ohm-m on 10,
// with C2 five spacings and P2 three beyond the ends, the remote potentials of a run with the
// files read up to 6.4 % off those of the run without (the data 0.06 %); now the two are the
// same.
TEST(RemoteElectrodes, TheJacobianRunTakesThePotentialsOfTheCutColumns) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    std::ostringstream text;
    text << "Remote electrodes over two layers\n21\n6\n0\n1.0\nFar electrodes\nC2 electrode "
            "location\n-5 0\nP2 electrode location\n23 0\n2\n0 1\n2\n4\n200 10\n11\n"
            "0.25 0.5 0.75 1.0 1.5 2.0 2.5 3.0 4.0 5.0 6.0\n";
    for (int row = 0; row < 11; ++row)
        text << (row < 4 ? "0\n" : "1\n");
    text << "6\n";
    f.read(f.home.write("layered.mod", text.str()));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    m.fem = 1;
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    const std::vector<double> without(f.r.p.fe_vector_a, f.r.p.fe_vector_a + 2 * m.nelec + 1);
    const std::vector<float> data(m.app_resistivity, m.app_resistivity + m.ndata);
    m.jacob = 1;
    f.calculate();
    m.jacob = 0;
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    EXPECT_EQ(m.sens_potentials_ready, 1);
    for (std::size_t q = 0; q < without.size(); ++q)
        EXPECT_NEAR(f.r.p.fe_vector_a[q] / without[q], 1.0, 1e-6) << q;
    for (int d = 0; d < m.ndata; ++d)
        EXPECT_NEAR(m.app_resistivity[d] / data[std::size_t(d)], 1.0f, 1e-6f) << d;
}

// The resistivity and the IP pass of a run with the work files take the same wavenumbers, so
// that on homogeneous chargeable ground every apparent chargeability is the ground's: the
// resistivity pass kept the settings' where the IP pass took lower ones, and with the remote
// electrodes 1500 spacings off the data read 50.002 to 50.068 mV/V for 50 (now within 8e-6,
// the rounding of single precision).
TEST(RemoteElectrodes, TheJacobianRunsPassesAgree) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    std::string text = remote_model(21, 4, -1500, 0, 1520, 0, true);
    std::string ip = "IP present\n1\n0.05\n";
    for (int row = 0; row < 4 + 7; ++row)
        ip += "0\n";
    text.insert(text.rfind("6\n"), ip);
    f.read(f.home.write("chargeable.mod", text));
    ASSERT_EQ(m.nip, 1) << f.h.output();
    m.jacob = 1;
    f.calculate();
    m.jacob = 0;
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    ASSERT_GT(m.ndata, 0);
    for (int d = 0; d < m.ndata; ++d)
        EXPECT_NEAR(m.app_ip[d], 50.0f, 1e-4f) << "datum " << d;
}

// The work files hold 20 wavenumbers at most, which their readers take: with the settings' 12
// they reach pairs 208000 spacings apart, farther than any the reader accepts. Settings of 20
// leave no room below the first, 0.002, which serves pairs up to 500 spacings apart: a model
// whose remote electrodes make farther pairs is refused with their distance before anything is
// calculated or written, one within that is calculated.
TEST(RemoteElectrodes, TheJacobianRunRefusesPairsBeyondItsWavenumbers) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    struct Case {
        Remote c2, p2;
        bool refused;
    };
    for (const Case& c : {Case{{-1500, 0}, {1520, 0}, true}, Case{{-200, 0}, {220, 0}, false}}) {
        SCOPED_TRACE(c.c2.x);
        f.read(
            f.home.write("remote.mod", remote_model(21, 4, c.c2.x, c.c2.y, c.p2.x, c.p2.y, true)));
        ASSERT_EQ(m.c2_remote_x, float(c.c2.x)) << f.h.output();
        m.nky = 20;
        m.sens_potentials_ready = 1; // as an earlier run of the model would have left it
        m.jacob = 1;
        f.calculate();
        m.jacob = 0;
        if (!c.refused) {
            EXPECT_EQ(m.data_ready, 1) << f.h.output();
            EXPECT_FALSE(test_support::read_file(m.fourier_values_file).empty());
            continue;
        }
        EXPECT_NE(f.h.output().find(
                      "BOX [Error Message] The remote electrodes stand too far off for the "
                      "sensitivity values:\\ntheir farthest pair is 3020.0 m (3020 unit spacings) "
                      "apart, and the\\nsensitivity work files hold the potentials of pairs up to "
                      "500.0 m\\n(500 unit spacings) apart. Place the remote electrodes nearer, "
                      "or\\ncalculate without the sensitivity values (Edit menu, \"Include\\n"
                      "calculations for sensitivity values\", first answer No)."),
                  std::string::npos)
            << f.h.output();
        EXPECT_EQ(m.data_ready, 0);
        EXPECT_EQ(m.sens_potentials_ready, 0);
        for (const char* path : {m.fourier_values_file, m.jacob_file, m.grfinite_file})
            EXPECT_TRUE(test_support::read_file(path).empty()) << path;
    }
}

namespace {

// A pole-dipole line of 25 electrodes 2.5 m apart over rho1 on rho2 below h metres (a grid
// line), C2 at c2x and P2 at p2x metres on the line's axis.
std::string layered_model(double rho1, double rho2, double h, double c2x, double p2x) {
    std::vector<double> depths{0.625, 1.25, 1.875, 2.5,  3.25, 4.2,  5.4,
                               7.0,   9.0,  11.5,  14.5, 20.0, 25.0, 30.0};
    std::ostringstream f;
    f << "Layered remote electrodes\n25\n6\n0\n2.5\nFar electrodes\nC2 electrode location\n"
      << c2x << " 0\nP2 electrode location\n"
      << p2x << " 0\n2\n0 1\n2\n4\n"
      << rho1 << " " << rho2 << "\n"
      << depths.size() << "\n";
    for (double z : depths)
        f << z << " ";
    f << "\n";
    for (double z : depths)
        f << (z <= h ? "0\n" : "1\n");
    f << "6\n";
    return f.str();
}

} // namespace

// Remote electrodes a few spacings beyond the line's ends stand in the margin, whose columns
// grow outward: over a resistive top layer their current entered the ground through columns of
// several spacings, and their potentials read 12 % high with C2 4 spacings off (1000 on 20
// ohm-m) and 6 % high with P2 26 spacings off (200 on 10 ohm-m, the layer 8 spacings thick).
// With the columns graded around them 3.4 and 1.5 %, about what the line's own pole-pole reads
// on such earths.
TEST(RemoteElectrodes, BesideTheEndsOverAResistiveLayer) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    struct Case {
        double rho1, rho2, h;
    };
    const double c2x = -10.0, p2x = 125.0, spacing = 2.5;
    for (const Case& c : {Case{1000.0, 20.0, 2.5}, Case{200.0, 10.0, 20.0}})
        for (int fem : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.rho1) + " over " + std::to_string(c.rho2) +
                         (fem ? ", finite elements" : ", differences"));
            f.read(f.home.write("layered.mod", layered_model(c.rho1, c.rho2, c.h, c2x, p2x)));
            ASSERT_EQ(m.nelec, 25) << f.h.output();
            m.fem = fem;
            f.calculate();
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            const reference::Earth earth{c.rho1, c.rho2, c.h};
            const double* table = f.r.p.fe_vector_a;
            double worst = 0.0;
            for (int e = 0; e < 25; ++e)
                for (int source = 0; source < 2; ++source) {
                    const double r = std::fabs((source == 0 ? c2x : p2x) - e * spacing);
                    // Unit current, distances in unit spacings.
                    const double v = spacing * reference::potential(earth, r).real();
                    worst = std::max(worst, std::fabs(table[source * 25 + e] / v - 1.0));
                }
            EXPECT_LT(worst, 0.035);
        }
}

// A model file with results holds no potentials of the remote electrodes, with which the
// pole-pole and pole-dipole data are formed: the program writes no potentials for a model with
// remote electrodes, and one written before with them reads without its results (they gave the
// data of C2 at infinity, up to 2.6 times those of C2 five spacings off the line's end) and
// says why.
TEST(RemoteElectrodes, AModelFileWithPotentialsAsksForACalculation) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    const std::string with_remote = remote_model(21, 4, -5, 0, 25, 0);
    const std::size_t far = with_remote.find("Far electrodes\n");
    const std::size_t after = with_remote.find("P2 electrode location\n25 0\n", far) + 27;
    const std::string block = with_remote.substr(far, after - far);
    // Saved with its remote electrodes: no potentials.
    f.read(f.home.write("remote.mod", with_remote));
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    f.h.answer("file " + f.home.file("saved.mod"));
    save_results_command(Progdisplay, m, 0);
    f.read(f.home.file("saved.mod"));
    EXPECT_EQ(m.pot_values_present, 0);
    EXPECT_EQ(m.data_ready, 0);
    // Saved without them, their lines put back as a file written before would hold them.
    std::string without = with_remote;
    without.erase(far, after - far);
    f.read(f.home.write("line.mod", without));
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    f.h.answer("file " + f.home.file("before.mod"));
    save_results_command(Progdisplay, m, 0);
    std::string before = test_support::read_file(f.home.file("before.mod"));
    std::size_t line = 0;
    for (int k = 0; k < 4; ++k)
        line = before.find('\n', line) + 1;
    before.insert(line, block);
    f.h.take_output();
    f.read(f.home.write("before_remote.mod", before));
    ASSERT_EQ(m.remote_electrodes, 1) << f.h.output();
    EXPECT_NE(f.h.output().find("The potentials of this file do not hold those of its remote "
                                "electrodes"),
              std::string::npos)
        << f.h.output();
    EXPECT_EQ(m.pot_values_present, 0);
    EXPECT_EQ(m.data_ready, 0);
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    EXPECT_LT(worst_pole_dipole(f, {-5, 0}), 0.02);
}

namespace {

// A data file without its closing list of the remote electrodes' potentials at the `nelec`
// electrodes of the line (C2's, then P2's), which only a calculation gives.
std::string without_remote_potentials(const std::string& data, int nelec) {
    const std::size_t at = data.find("\n\nC2 remote electrode X, Y and Z location\n");
    std::size_t end = data.find("\nP2 remote electrode X, Y and Z location\n", at);
    EXPECT_NE(end, std::string::npos) << data;
    if (end == std::string::npos) return data;
    for (int k = 0; k < 3 + nelec; ++k)
        end = data.find('\n', end) + 1;
    return data.substr(0, at) + data.substr(end);
}

const char* const remote_potentials_left_out =
    "The potentials of the remote electrodes are not in the model file\\nthese results were read "
    "from: the data file is written without them.";

} // namespace

// The arrays that do not use a model's remote electrodes (every one but pole-pole and
// pole-dipole) keep their results in the model file, as the program always saved them: read
// back, they give the data file of the calculation before the save, but for the remote
// electrodes' own potentials, which the model file has no place for (the program says so),
// and the file saved again is the same. They were left out of the file, and a file written
// before with them read without its results.
TEST(RemoteElectrodes, ArraysThatDoNotUseThemKeepTheirResultsInTheModelFile) {
    // The array line of the model file: Wenner alpha, beta and gamma, dipole-dipole,
    // Wenner-Schlumberger, equatorial dipole-dipole, gradient, offset pole-dipole, multiple
    // gradient.
    const char* const arrays[] = {
        "1\n",
        "4\n",
        "5\n",
        "3\n",
        "7\n",
        "8\n1.0\n",
        "9\n",
        "10\n1.0\n",
        "11\nMultiple gradient array, number of current electrode segments\n2\n"};
    for (const char* array : arrays) {
        SCOPED_TRACE(array);
        CommandFixture f(64, 4000);
        ModelSettings& m = f.r.m;
        std::string model = remote_model(21, 4, -5, 0, 25, 0);
        model.replace(model.size() - 2, 2, array);
        f.read(f.home.write("remote.mod", model));
        ASSERT_EQ(m.remote_electrodes, 1) << f.h.output();
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        std::string calculated, read_back;
        ASSERT_NO_FATAL_FAILURE(f.save_data_file(f.home.file("calculated.dat"), &calculated));
        EXPECT_NE(calculated.find("C2 remote electrode"), std::string::npos);
        f.h.answer("file " + f.home.file("saved.mod"));
        save_results_command(Progdisplay, m, 0);
        const std::string saved = test_support::read_file(f.home.file("saved.mod"));
        f.h.take_output();
        f.read(f.home.file("saved.mod"));
        EXPECT_EQ(f.h.output().find("[Message]"), std::string::npos) << f.h.output();
        EXPECT_EQ(m.pot_values_present, 1);
        EXPECT_EQ(m.data_ready, 1);
        ASSERT_NO_FATAL_FAILURE(f.save_data_file(f.home.file("read_back.dat"), &read_back));
        EXPECT_NE(f.h.output().find(remote_potentials_left_out), std::string::npos) << f.h.output();
        EXPECT_EQ(read_back, without_remote_potentials(calculated, 21));
        f.h.answer("file " + f.home.file("again.mod"));
        save_results_command(Progdisplay, m, 0);
        EXPECT_EQ(test_support::read_file(f.home.file("again.mod")), saved);
    }
}

// A model file of a dipole-dipole line with remote electrodes in its model, with its results,
// as the program wrote it before it left out the potentials of every model with remote
// electrodes, and the data file it wrote with it: it reads with its results, gives that data
// file but for the remote electrodes' potentials, and is saved again byte for byte. An array
// change to the pole-dipole array, whose data take those potentials, waits for a calculation
// (the geometric-factor command forms none of its data either), and the change back forms the
// file's data again.
TEST(RemoteElectrodes, AnOlderModelFileOfAnArrayThatDoesNotUseThemReadsWithItsResults) {
    const std::string fixtures = std::string(VELDARIN_TEST_DATA) + "/fixtures/";
    const std::string older = test_support::read_file(fixtures + "remote_dipole_dipole_older.mod");
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(fixtures + "remote_dipole_dipole_older.mod");
    ASSERT_EQ(m.remote_electrodes, 1);
    EXPECT_EQ(f.h.output().find("[Message]"), std::string::npos) << f.h.output();
    ASSERT_EQ(m.pot_values_present, 1);
    ASSERT_EQ(m.data_ready, 1);
    std::string data;
    ASSERT_NO_FATAL_FAILURE(f.save_data_file(f.home.file("older.dat"), &data));
    EXPECT_EQ(data, without_remote_potentials(
                        test_support::read_file(fixtures + "remote_dipole_dipole_older.dat"), 10));
    f.h.answer("file " + f.home.file("again.mod"));
    save_results_command(Progdisplay, m, 0);
    EXPECT_EQ(test_support::read_file(f.home.file("again.mod")), older);

    const std::vector<float> file_data(m.app_resistivity, m.app_resistivity + m.ndata);
    int previous = m.array_type;
    m.array_type = 6;
    calappmod(m, f.r.limits, f.r.p, 0, &previous);
    EXPECT_EQ(m.data_ready, 0);
    EXPECT_FALSE(forward::potentials_serve_array(m));
    previous = m.array_type;
    m.array_type = 5;
    calappmod(m, f.r.limits, f.r.p, 0, &previous);
    EXPECT_EQ(m.data_ready, 1);
    EXPECT_EQ(std::vector<float>(m.app_resistivity, m.app_resistivity + m.ndata), file_data);
}

// Electrodes on the floor of water, C2 on the water surface a spacing beside electrode 13 of
// 25 (2 m of 20 ohm-m over 100 ohm-m, a spacing of 2 m): its potential at the electrodes near it
// along the line is taken at the nodes of their row a spacing either side (those of the water
// surface read 11 % high), within 0.79 % of the layered earth's everywhere (1.19 % while it
// stood a column aside). The electrodes a spacing along read those 0.79 % low while their
// distance from C2 in the section plane left out the water's depth (1.2 % at the finer
// wavenumbers P2 300 m along strike takes now); 0.09 % now, electrode 13 0.55 % (by the ratio
// rule of C2's other points; 0.50 % by the section plane's spline), the others within 0.31 %.
// Continued towards the limit the water surface and the floor give, electrode 13 0.34 %.
TEST(RemoteElectrodes, BesideTheLineOnWater) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    std::ostringstream text;
    text << "Remote electrode over water\n25\n8\n1\nNumber of water layers\n1\n"
            "Water layer: resistivity, x of its start and end, thickness\n20.0 0.0 48.0 2.0\n"
            "2.0\nFar electrodes\nC2 electrode location\n24.0 2.0\nP2 electrode location\n"
            "24.0 -300.0\n2\n0 1\n1\n4\n100\n12\n0.5 1 1.5 2 2.5 3 3.7 4.5 5.5 6.8 8.4 10.4\n";
    for (int row = 0; row < 12; ++row)
        text << "0\n";
    text << "2\n";
    f.read(f.home.write("water.mod", text.str()));
    ASSERT_EQ(m.remote_electrodes, 1) << f.h.output();
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    const double spacing = 2.0;
    for (int e = 0; e < 25; ++e) {
        const double r = std::hypot(e * spacing - 24.0, 2.0);
        // Unit current, distances in unit spacings; the source on the water surface.
        const double v =
            spacing * test_support::buried_layer_potential(20.0, 100.0, 2.0, r, 0.0, 2.0);
        EXPECT_NEAR(f.r.p.fe_vector_a[e] / v, 1.0, 0.0036) << "electrode " << e + 1;
    }
}

namespace {

// C2 on the water surface beside 13 electrodes 1 m apart on its floor, P2 300 m along strike
// from it, pole-dipole; the water over ground of one resistivity (chargeability m), on the
// road given, with the IP `ip` (1 non-linear, 2 linear).
struct WaterPlace {
    const char* name;
    double depth, water, ground, m;
    double c2x, c2y;
    int nodes, sparse, quadrilateral, ip;
    double bound; ///< per cent, of the larger of the datum and C2's share (and of their IP parts)
};

std::string water_place_model(const WaterPlace& c) {
    std::ostringstream f;
    f << c.name << "\n13\n8\n1\nNumber of water layers\n1\n"
      << "Water layer: resistivity, x of its start and end, thickness\n"
      << c.water << " 0.0 12.0 " << c.depth << "\n1.0\nFar electrodes\nC2 electrode location\n"
      << c.c2x << " " << c.c2y << "\nP2 electrode location\n"
      << c.c2x << " -300.0\n2\n0 1\n1\n"
      << c.nodes << "\n"
      << c.ground << "\n12\n0.25 0.5 0.75 1 1.5 2 3 4 6 8 11 15\n";
    for (int row = 0; row < 12; ++row)
        f << "0\n";
    if (c.ip) {
        f << "IP present\n1\n" << c.m << "\n";
        for (int row = 0; row < 12; ++row)
            f << "0\n";
    }
    f << "6\n";
    return f.str();
}

// The worst datum (per cent) with C2's potentials continued towards a pair's limit on one plane
// and followed to the node spacing; then with the water's limit, followed to its widest row and
// the rows by the surface cut; and now with the sides a unit spacing from C2 over water no
// deeper than that: 3.62, 0.92 and 0.65; 1.97, 0.57 and 0.56; 5.05, 1.56 and 1.19; 2.77, 0.83
// and 0.46; half a spacing's linear IP 1.59 and 1.06 (its IP parts 3.02 and 1.09) the last two;
// 3.89 and 0.97; 4.54 and 0.61 (2.39 with the water's rows by the surface whole); the non-linear
// IP 1.99, 0.60 and 0.49 (its IP parts 2.02, 0.91 and 0.46), the linear 2.51 and 0.78 (2.67 and
// 0.92).
const WaterPlace water_places[] = {
    {"a spacing beside the line, 4 nodes", 1.0, 20.0, 100.0, 0.0, 10.0, 1.0, 4, 0, 0, 0, 0.75},
    {"beside the fifth electrode, 6 nodes", 1.0, 20.0, 100.0, 0.0, 6.0, 1.0, 6, 0, 0, 0, 0.65},
    {"half a spacing of 5 on 200 ohm-m, sparse", 0.5, 5.0, 200.0, 0.0, 6.0, 1.0, 4, 1, 0, 0, 1.3},
    {"half a spacing of 5 on 200 ohm-m, quadrilaterals", 0.5, 5.0, 200.0, 0.0, 12.0, 1.0, 4, 0, 1,
     0, 0.55},
    {"half a spacing of 5 on 200 ohm-m, linear IP", 0.5, 5.0, 200.0, 0.1, 10.0, 1.0, 4, 0, 0, 2,
     1.2},
    {"three spacings of water", 3.0, 20.0, 100.0, 0.0, 10.0, 1.0, 6, 0, 0, 0, 1.1},
    {"three spacings of water, quadrilaterals at 16 nodes", 3.0, 20.0, 100.0, 0.0, 10.0, 1.0, 16, 0,
     1, 0, 0.75},
    {"a chargeable base, non-linear IP", 1.0, 20.0, 100.0, 0.1, 10.0, 1.0, 6, 0, 0, 1, 1.0},
    {"two spacings of water, linear IP", 2.0, 20.0, 100.0, 0.1, 10.0, 1.0, 6, 0, 0, 2, 1.0},
};

} // namespace

// C2 on the water surface beside electrodes on its floor. Beyond the wavenumbers the mesh
// resolves, C2's potentials at the floor were continued towards the limit of a pair on one plane
// (18.2/pi over 20 ohm-m 1 m deep on 100 ohm-m), where the images of the surface and of the
// floor give 33.3/pi; and they were followed as far as the node spacing allows, where the path
// crosses the water's rows, which did not grow finer with the nodes a spacing. Every datum against
// the layered earth's image solution at the 3-D distances, on the element roads, and the IP part
// (the difference of the chargeable and the plain model's potentials of the linear IP, the
// imaginary part of the non-linear): of the larger of the datum's and C2's share's, and 1 mV/V.
TEST(RemoteElectrodes, OnTheWaterSurfaceTheFloorsDataTakeC2sShare) {
    for (const WaterPlace& c : water_places) {
        SCOPED_TRACE(c.name);
        CommandFixture f(64, 4000);
        ModelSettings& m = f.r.m;
        f.read(f.home.write("water.mod", water_place_model(c)));
        ASSERT_EQ(m.remote_electrodes, 1) << f.h.output();
        choose_road(m, 1, 1, c.sparse, c.quadrilateral, c.ip == 1 ? 1 : 0);
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        using C = std::complex<double>;
        // The plain model, and the chargeable one: the base's resistivity complex (non-linear)
        // or its conductivity lowered by 1 - m (linear).
        const C plain(c.ground, 0.0),
            chargeable = c.ip == 1 ? C(c.ground, c.ground * c.m) : C(c.ground / (1.0 - c.m), 0.0);
        // Of a unit current; the source on the water surface, or on the floor with C1.
        const auto v = [&](C ground, double along, double strike, double from_depth) {
            return test_support::buried_layer_potential(
                C(c.water, 0.0), ground, c.depth, std::hypot(along, strike), from_depth, c.depth);
        };
        double worst_rho = 0.0, worst_ip = 0.0;
        for (int d = 0; d < m.ndata; ++d) {
            const forward::DatumElectrodes e = forward::datum_electrodes(m, m.array_type, d);
            const double c1 = e.c1 - 1.0, p1 = e.p1 - 1.0, p2 = e.p2 - 1.0;
            const auto datum = [&](C ground, C& share) {
                share = v(ground, p2 - c.c2x, c.c2y, 0.0) - v(ground, p1 - c.c2x, c.c2y, 0.0);
                return v(ground, p1 - c1, 0.0, c.depth) - v(ground, p2 - c1, 0.0, c.depth) + share;
            };
            C share, charged_share;
            const C exact = datum(c.ip == 1 ? chargeable : plain, share);
            const double k = m.datum_gfactor[d];
            worst_rho = std::max(
                worst_rho, 100.0 * std::fabs(m.app_resistivity[d] - k * exact.real()) /
                               std::max(std::fabs(k * exact.real()), std::fabs(k * share.real())));
            if (c.ip == 0) continue;
            // The program's IP part from its datum and IP.
            const double own = m.app_resistivity[d] / k, ip = 1e-3 * m.app_ip[d];
            double part, exact_part, share_part, scale;
            if (c.ip == 1) {
                part = ip * own;
                exact_part = exact.imag();
                share_part = share.imag();
                scale = exact.real();
            } else {
                const C charged = datum(chargeable, charged_share);
                part = own * ip / (1.0 - ip);
                exact_part = charged.real() - exact.real();
                share_part = charged_share.real() - share.real();
                scale = charged.real();
            }
            worst_ip =
                std::max(worst_ip, 100.0 * std::fabs(part - exact_part) /
                                       std::max({std::fabs(exact_part), std::fabs(share_part),
                                                 1e-3 * std::fabs(scale)}));
        }
        std::printf("%s: resistivity %.2f %%, IP %.2f %%\n", c.name, worst_rho, worst_ip);
        EXPECT_LE(worst_rho, c.bound);
        EXPECT_LE(worst_ip, c.bound);
    }
}

// Under the same water and C2, a hole of six electrodes 0.5 to 3 m below the floor at C2's x:
// their depths count from the floor, and while their distance from C2 in the section plane left
// out the water's depth they read 2.6 % low at 0.5 m and 0.45 % at 2 m; now within 0.12 %.
TEST(RemoteElectrodes, BuriedUnderWater) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    const double depths[] = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0};
    std::ostringstream text;
    text << "Buried electrodes under water\n25\n8\n1\nNumber of water layers\n1\n"
            "Water layer: resistivity, x of its start and end, thickness\n20.0 0.0 48.0 2.0\n"
            "2.0\nFar electrodes\nC2 electrode location\n24.0 2.0\nP2 electrode location\n"
            "24.0 -300.0\n2\n0 1\n1\n4\n100\n12\n0.5 1 1.5 2 2.5 3 3.7 4.5 5.5 6.8 8.4 10.4\n"
            "Boreholes\nNumber of boreholes\n1\nBorehole 1\n6\n";
    for (double z : depths)
        text << "24.0 " << z << "\n";
    for (int row = 0; row < 12; ++row)
        text << "0\n";
    text << "2\n";
    for (int sparse : {0, 1}) {
        SCOPED_TRACE(sparse ? "sparse elements" : "band elements");
        f.read(f.home.write("buried.mod", text.str()));
        ASSERT_EQ(m.nborehole_nodes, 6) << f.h.output();
        m.fem = 1;
        m.sparsefem = sparse;
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        const double spacing = 2.0;
        for (int b = 0; b < 6; ++b) {
            // Unit current, distances in unit spacings; the source on the water surface, C2 2 m
            // along strike from the hole.
            const double v = spacing * test_support::buried_layer_potential(20.0, 100.0, 2.0, 2.0,
                                                                            0.0, 2.0 + depths[b]);
            EXPECT_NEAR(f.r.p.fe_vector_a[25 + b] / v, 1.0, 0.0013) << "borehole " << b + 1;
        }
    }
}

namespace {

// 25 electrodes 1 m apart, pole-dipole, at `nodes` nodes a spacing over 200 ohm-m 1 m thick on
// 20 ohm-m (a chargeability of 0.01 throughout with `ip`), C2 and P2 where given (metres).
std::string beside_model(int nodes, Remote c2, Remote p2, bool ip) {
    std::ostringstream f;
    f << "Remote electrodes beside the line\n25\n8\n0\n1.0\nFar electrodes\nC2 electrode "
         "location\n"
      << c2.x << " " << c2.y << "\nP2 electrode location\n"
      << p2.x << " " << p2.y << "\n2\n0 1\n2\n"
      << nodes << "\n200 20\n13\n0.25 0.5 0.75 1.0 1.5 2 2.5 3 4 5 6 8 10\n";
    for (int row = 0; row < 13; ++row)
        f << (row < 4 ? "0\n" : "1\n");
    if (ip) {
        f << "IP present\n1\n0.01\n";
        for (int row = 0; row < 13; ++row)
            f << "0\n";
    }
    f << "6\n";
    return f.str();
}

struct Place {
    const char* name;
    Remote c2, p2;
    // Whether the electrodes either side of C2, and of P2, stand alike about it (the mesh beyond
    // the line's end is not that before it).
    bool c2_symmetric, p2_symmetric;
};

const Place places[] = {{"C2 half-way between electrodes", {11.5, 1}, {12, -1}, true, true},
                        {"C2 by the line's end", {23.5, 1}, {23, -1}, true, false},
                        {"C2 between node columns", {11.53, 1}, {12, -1}, false, false}};

class BesideTheLine : public ::testing::TestWithParam<int> {};

} // namespace

// The line's node columns were summed in single precision from the mesh's left edge, a few
// hundred spacings off: at 6 and 12 nodes a spacing, whose spacings no float holds, the columns
// strayed from their places by up to 1e-3 spacings on 25 electrodes (0.04 on 161), and the
// element roads took the remote electrodes where those columns stood, the electrodes where
// they belong. C2 a spacing beside the line half-way between two electrodes gave them
// potentials 1e-3 apart, and the data whose dipole stands about it read 7 % low at 6 nodes, 28 %
// at 12 (58 % near the line's end). A column was taken for the remote electrode when it stood
// within 1e-4 of the position from that edge: 0.04 spacings at 16 nodes, where C2 at 11.53 was
// put on the column at 11.5 on every road but the complex run's (data 92 % off). Now each road
// places them alike at every node count: the potentials either side of C2 (and of P2, a spacing
// beside an electrode) agree within 1.6e-5, and the remote potentials and every datum read as
// the line's own nearest data, the bounds the worst measured over the roads.
TEST_P(BesideTheLine, AtEveryNodeCount) {
    const Place& p = places[GetParam()];
    CommandFixture f(120, 4000); // node columns for 16 nodes a spacing
    ModelSettings& m = f.r.m;
    struct Road {
        const char* name;
        int fem, fd_type, sparse, quadrilateral, complex;
    };
    const Road roads[] = {{"Dey & Morrison", 0, 0, 0, 0, 0},  {"five-point", 0, 1, 0, 0, 0},
                          {"nine-point", 0, 2, 0, 0, 0},      {"band elements", 1, 1, 0, 0, 0},
                          {"sparse elements", 1, 1, 1, 0, 0}, {"quadrilateral", 1, 1, 0, 1, 0},
                          {"non-linear IP", 1, 1, 0, 0, 1}};
    // Per cent: the remote potentials and the data, then the same of the quadrilateral road,
    // whose bilinear cells read coarser.
    struct Bounds {
        int nodes;
        double remote, datum, quadrilateral_remote, quadrilateral_datum;
    };
    const Bounds bounds[] = {{2, 2.5, 13.5, 0.0, 0.0},    {4, 3.0, 5.2, 2.9, 7.8},
                             {6, 0.75, 3.75, 1.9, 5.6},   {8, 0.7, 3.75, 1.05, 3.5},
                             {12, 0.55, 3.75, 0.55, 2.2}, {16, 0.56, 3.75, 0.36, 2.2}};
    const reference::Earth earth{200.0, 20.0, 1.0};
    auto v = [&](double r) { return reference::potential(earth, r).real(); };
    const int n = 25;
    for (const Bounds& b : bounds)
        for (const Road& road : roads) {
            // The quadrilateral cells' data of this earth at 2 nodes a spacing are off for
            // a reason of their own (their pairs' samples of the largest wavenumbers).
            if (road.quadrilateral && b.nodes == 2) continue;
            SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(b.nodes) +
                         " nodes a spacing, " + road.name);
            f.read(f.home.write("beside.mod", beside_model(b.nodes, p.c2, p.p2, road.complex)));
            ASSERT_EQ(m.nodes_per_spacing, b.nodes) << f.h.output();
            choose_road(m, road.fem, road.fd_type, road.sparse, road.quadrilateral, road.complex);
            f.calculate();
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            const double* table = f.r.p.fe_vector_a;
            if (p.c2_symmetric) {
                const int e = int(p.c2.x); // the electrode before it, from 0
                EXPECT_NEAR(table[e] / table[e + 1], 1.0, 2e-5) << "C2";
            }
            if (p.p2_symmetric) {
                const int e = int(p.p2.x); // the electrode beside it
                EXPECT_NEAR(table[n + e - 1] / table[n + e + 1], 1.0, 2e-5) << "P2";
            }
            const double remote_bound = road.quadrilateral ? b.quadrilateral_remote : b.remote;
            for (int e = 0; e < n; ++e) {
                EXPECT_NEAR(table[e] / v(std::hypot(p.c2.x - e, p.c2.y)), 1.0, 0.01 * remote_bound)
                    << "C2 at electrode " << e + 1;
                EXPECT_NEAR(table[n + e] / v(std::hypot(p.p2.x - e, p.p2.y)), 1.0,
                            0.01 * remote_bound)
                    << "P2 at electrode " << e + 1;
            }
            // The data with C2 where the model puts it, each to its own value.
            const double datum_bound = road.quadrilateral ? b.quadrilateral_datum : b.datum;
            for (int d = 0; d < m.ndata; ++d) {
                const double c1 = m.datum_c1[d] - 1, p1 = m.datum_p1[d] - 1, p2 = m.datum_p2[d] - 1;
                const double exact =
                    m.datum_gfactor[d] *
                    (v(std::fabs(p1 - c1)) - v(std::fabs(p2 - c1)) -
                     v(std::hypot(p.c2.x - p1, p.c2.y)) + v(std::hypot(p.c2.x - p2, p.c2.y)));
                EXPECT_NEAR(m.app_resistivity[d] / exact, 1.0, 0.01 * datum_bound)
                    << "datum " << d + 1;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(RemoteElectrodes, BesideTheLine,
                         ::testing::Range(0, int(std::size(places))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(places[info.param].name);
                         });
