// A remote electrode far beside the line over layered ground: pole-dipole data whose potential
// electrodes stand near its x, its strike distance up to 40 spacings, on every road, against the
// two-layer image series at the 3-D distances (earth_reference.h); and the wavenumbers such a
// model takes.
#include "earth_reference.h"
#include "fixture.h"

#include "forward/commands.h"
#include "forward/mesh_reach.h"
#include "model/solver_io.h"

#include "support/case_name.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

using namespace forward_test;

namespace {

constexpr double spacing = 2.0; // metres
constexpr int nelec = 32;

struct Earth {
    double rho1, rho2, h; // ohm-m, ohm-m, metres (on a grid line of the model)
};

const Earth resistive_cover{200.0, 20.0, 4.0}, conductive_cover{20.0, 200.0, 4.0};

// A pole-dipole line of 32 electrodes 2 m apart at 4 nodes a spacing over `earth`, C2 at
// (c2x, c2y) and P2 at (p2x, p2y) metres; a chargeability of 0.01 throughout when `chargeable`.
std::string strike_model(const Earth& earth, double c2x, double c2y, bool chargeable = false,
                         double p2x = 300.0, double p2y = 0.0) {
    const double depths[] = {0.5, 1,   1.5, 2,  2.5,  3,    3.5,  4,  5,
                             6,   7.5, 9,   11, 13.5, 16.5, 20.0, 25, 30};
    std::ostringstream f;
    f << "Remote electrode far beside the line\n"
      << nelec << "\n6\n0\n"
      << spacing << "\nFar electrodes\nC2 electrode location\n"
      << c2x << " " << c2y << "\nP2 electrode location\n"
      << p2x << " " << p2y << "\n2\n0 1\n2\n4\n"
      << earth.rho1 << " " << earth.rho2 << "\n"
      << std::size(depths) << "\n";
    for (double z : depths)
        f << z << " ";
    f << "\n";
    for (double z : depths)
        f << (z <= earth.h ? "0\n" : "1\n");
    if (chargeable) {
        f << "IP present\n1\n0.01\n";
        for (std::size_t row = 0; row < std::size(depths); ++row)
            f << "0\n";
    }
    f << "6\n";
    return f.str();
}

// The largest errors of the data against the two-layer earth with C2 where the model puts it,
// relative to the larger of the datum and C2's share in it (a datum whose terms nearly cancel is
// held to what its parts are): of the data, and of C2's share in them alone, which the remote
// table gives (C2's potentials at the electrodes for a unit current, distances in unit
// spacings), apart from the line's own error.
struct Errors {
    double data = 0.0, remote = 0.0;
};
void data_errors(const ModelSettings& m, const double* from_c2, const Earth& g, double c2x,
                 double c2y, Errors& e) {
    const reference::Earth earth{g.rho1, g.rho2, g.h};
    auto on_line = [](int electrode) { return reference::Point{(electrode - 1) * spacing, 0.0}; };
    auto c2_at = [&](int electrode) {
        return reference::potential(earth, std::hypot((electrode - 1) * spacing - c2x, c2y)).real();
    };
    for (int d = 0; d < m.ndata; ++d) {
        ASSERT_GT(m.datum_p2[d], 0);
        reference::Electrodes at;
        at.c1 = on_line(m.datum_c1[d]);
        at.p1 = on_line(m.datum_p1[d]);
        at.p2 = on_line(m.datum_p2[d]);
        const double k = reference::geometric_factor(at);
        at.c2 = reference::Point{c2x, c2y};
        const double exact = k * reference::potential_difference(earth, at).real();
        const int p1 = m.datum_p1[d], p2 = m.datum_p2[d];
        const double c2_share = k * (c2_at(p1) - c2_at(p2));
        const double c2_read = k * (from_c2[p1 - 1] - from_c2[p2 - 1]) / spacing;
        const double scale = std::max(std::fabs(exact), std::fabs(c2_share));
        e.data = std::max(e.data, std::fabs(double(m.app_resistivity[d]) - exact) / scale);
        e.remote = std::max(e.remote, std::fabs(c2_read - c2_share) / scale);
    }
}

struct FarCase {
    const char* name;
    Earth earth;
    double c2x, c2y; // metres
};

const FarCase far_cases[] = {
    {"40 spacings off, between two electrodes", resistive_cover, 31.0, 80.0},
    {"20 spacings off", resistive_cover, 31.0, 40.0},
    {"10 spacings off", resistive_cover, 31.0, 20.0},
    {"5 spacings off", resistive_cover, 31.0, 10.0},
    {"20 spacings off at an electrode", resistive_cover, 30.0, 40.0},
    {"20 spacings off beside the line's last electrode", resistive_cover, 61.0, 40.0},
    {"20 spacings off over a conductive cover", conductive_cover, 31.0, 40.0},
};

class FarBesideTheLine : public ::testing::TestWithParam<int> {};

} // namespace

// Far along strike a remote electrode's potentials at the line come from the cosine transform
// at its strike distance, in which the settings' 12 wavenumbers followed the turn of the layered
// ground's samples too coarsely, and from samples of the section plane a few node spacings from
// it, whose mesh error changes fast along the line. C2 40 spacings beside the middle of a line
// over 200 ohm-m 4 m thick on 20 ohm-m: the datum of C1 at 2 m, P1 at 34 m and P2 at 38 m read
// 21.45 ohm-m on the five-point road, 21.30 on the nine-point one (21.30 at 8 nodes a spacing),
// 20.96 on the original finite differences and 21.53 by band elements, where the earth gives
// 20.79 (21.02 with C2 left out). Of the larger of each datum and C2's share in it, C2's share
// read 2.5 to 3.4 % off (the quadrilaterals' 0.9 %), with C2 20 spacings off 11 to 12 % (3.1 %),
// 10 off 22 to 53 %, 5 off 2.9 to 4.5 %, 20 off beside the last electrode 4.6 to 18 %, over a
// conductive cover 0.09 to 0.46 %. Now 20.73 to 20.78 for that datum, C2's share within 0.04 %
// on the nine-point road and 0.83 % on the others, and every road's data within its line's own
// error (its nearest data's, the worst here on every road and case; the five-point road's over
// the conductive cover 1.89 % before, the quadrilaterals' 1.77 %, now 1.09 and 2.75 %). With
// the sensitivity work files, which hold 20 wavenumbers (a step of 0.44 in ln k), the band
// elements' data read within 1.27 % and C2's share within 0.65 %.
TEST_P(FarBesideTheLine, OverALayer) {
    const FarCase& c = far_cases[GetParam()];
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    // The bounds of the data and of C2's share in them (per cent), the worst measured rounded up.
    struct Road {
        const char* name;
        int fem, fd_type, sparse, quadrilateral;
        bool complex_ip;
        double data, remote;
        int jacob = 0; ///< with the sensitivity work files, which hold 20 wavenumbers
    };
    const Road roads[] = {
        {"five-point", 0, 1, 0, 0, false, 1.15, 0.63},
        {"nine-point", 0, 2, 0, 0, false, 0.16, 0.045},
        {"original finite differences", 0, 0, 0, 0, false, 1.92, 0.46},
        {"band elements", 1, 1, 0, 0, false, 1.26, 0.88},
        {"sparse elements", 1, 1, 1, 0, false, 1.26, 0.88},
        {"quadrilaterals", 1, 1, 0, 1, false, 3.3, 0.5},
        {"non-linear IP", 1, 1, 0, 0, true, 1.26, 0.88},
        {"band elements with the work files", 1, 1, 0, 0, false, 1.28, 0.66, 1},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(std::string(c.name) + " on the " + road.name + " road");
        f.read(f.home.write("strike.mod", strike_model(c.earth, c.c2x, c.c2y, road.complex_ip)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        m.fem = road.fem;
        m.fd_type = road.fd_type;
        m.sparsefem = road.sparse;
        m.fem_variant = road.quadrilateral;
        m.complex_ip_model = road.complex_ip ? 1 : 0;
        m.jacob = road.jacob;
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        ASSERT_GT(m.ndata, 400);
        Errors e;
        data_errors(m, f.r.p.fe_vector_a, c.earth, c.c2x, c.c2y, e);
        EXPECT_LE(100.0 * e.data, road.data);
        EXPECT_LE(100.0 * e.remote, road.remote);
    }
}

INSTANTIATE_TEST_SUITE_P(RemoteElectrodes, FarBesideTheLine,
                         ::testing::Range(0, int(std::size(far_cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(far_cases[info.param].name);
                         });

// The wavenumbers of such a model: from the settings' first to their last at a step of 0.36 in
// ln k (25 where the settings give 12) with C2 more than two spacings off the line over ground
// that is not one medium; homogeneous ground (on which the strike transform is exact) and a
// remote electrode two spacings off keep the settings' 12. With P2 10000 spacings along strike
// the wavenumbers reach below the first as far as its pairs need first, within the 20 the
// sensitivity work files hold and the 32 of a run without them, and grow finer with the room
// left.
TEST(RemoteElectrodes, FarOffTheLineTakesFinerWavenumbers) {
    CommandFixture f(64, 4000);
    ModelSettings& m = f.r.m;
    const Earth homogeneous{100.0, 100.0, 4.0};
    struct Case {
        const char* name;
        Earth earth;
        double c2y, p2x, p2y; // metres
        int most, nky;
        float ky_min;
    };
    const Case cases[] = {
        {"40 spacings off", resistive_cover, 80.0, 300.0, 0.0, 32, 25, 0.002f},
        {"over a conductive cover", conductive_cover, 80.0, 300.0, 0.0, 32, 25, 0.002f},
        {"over homogeneous ground", homogeneous, 80.0, 300.0, 0.0, 32, 12, 0.002f},
        {"two spacings off", resistive_cover, 4.0, 31.0, -4.0, 32, 12, 0.002f},
        // P2 10040 spacings from C2: the first wavenumber 1 / 10040 or below.
        {"P2 far along strike, the work files' most", resistive_cover, 80.0, 31.0, -20000.0, 20, 19,
         0.0000823f},
        {"P2 far along strike", resistive_cover, 80.0, 31.0, -20000.0, 32, 31, 0.0000980f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.read(f.home.write("strike.mod", strike_model(c.earth, 31.0, c.c2y, false, c.p2x, c.p2y)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        ASSERT_EQ(m.nky, 12);
        model::SurveyInputs waves;
        waves.nky = m.nky;
        waves.ky_min = m.ky_min;
        waves.ky_max = m.ky_max;
        EXPECT_TRUE(forward::reach_wavenumbers(m, waves.ky_min, waves, true, c.most));
        EXPECT_EQ(waves.nky, c.nky);
        EXPECT_NEAR(waves.ky_min / c.ky_min, 1.0f, 1e-3f);
        EXPECT_EQ(waves.ky_max, m.ky_max);
    }
}
