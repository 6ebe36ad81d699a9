// The chargeabilities of the spectral IP pages and every datum's Cole-Cole fit on a homogeneous
// Cole-Cole half-space (examples/spectral_wenner.mod: 100 ohm-m, m 0.1, tau 0.01 s, c 0.5 at 1,
// 10 and 100 Hz) against the medium's own, on every array a spectral model takes, with remote
// electrodes, with the elements the user may choose for the resistivity pass and normalised;
// and the pages of a normalised cylinder. Each page is a ratio of the spectra to their value at
// zero frequency: the spectral run forms both by the same rules, so the mesh's error (1 to 3 % in
// the apparent values here) leaves the ratio alone.
#include "fixture.h"

#include "display/display_commands.h"
#include "forward/apparent.h"

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace forward_test;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double rho0 = 100.0, charge = 0.1, tau = 0.01, cexp = 0.5;

std::complex<double> cole_cole(double f) {
    const std::complex<double> z = std::pow(std::complex<double>(0, 2 * pi * f * tau), cexp);
    return rho0 * (1.0 - charge * (1.0 - 1.0 / (1.0 + z)));
}

// The example model, with remote electrodes C2 at (-8, 3) m and P2 at (30, 0) m when `remote`.
std::string model_text(bool remote) {
    std::ifstream in(example("spectral_wenner.mod"));
    std::ostringstream out;
    int line = 0;
    for (std::string text; std::getline(in, text);) {
        out << text << "\n";
        if (++line == 5 && remote)
            out << "Far electrodes\nC2 electrode location\n-8 3\nP2 electrode location\n30 0\n";
    }
    return out.str();
}

struct Case {
    const char* name;
    int code;     // internal array code
    bool reverse; // reverse pole-dipole
    bool remote;
    int elements; // resistivity pass: 0 band, 1 sparse, 2 quadrilateral; 3 band, normalised
    // The largest errors allowed of the fit (tau and c, relative) and of the apparent IP (mV/V):
    // the worst measured rounded up. The fit holds the apparent IP of the resistivity and IP
    // passes, which the quadrilateral elements give 0.014 mV/V off.
    double tau, c, ip;
};

const Case cases[] = {
    {"Wenner alpha", 1, false, false, 0, 4e-5, 5e-6, 3e-5},
    {"Wenner beta", 2, false, false, 0, 4e-5, 5e-6, 3e-5},
    {"Wenner gamma", 3, false, false, 0, 4e-5, 5e-6, 3e-5},
    {"pole-pole", 4, false, false, 0, 4e-5, 5e-6, 3e-5},
    {"dipole-dipole", 5, false, false, 0, 4e-5, 5e-6, 3e-5},
    {"pole-dipole", 6, false, false, 0, 4e-5, 5e-6, 3e-5},
    {"reverse pole-dipole", 6, true, false, 0, 4e-5, 5e-6, 3e-5},
    {"Wenner-Schlumberger", 7, false, false, 0, 4e-5, 5e-6, 3e-5},
    {"pole-pole, remote electrodes", 4, false, true, 0, 4e-5, 5e-6, 3e-5},
    {"pole-dipole, remote electrodes", 6, false, true, 0, 4e-5, 5e-6, 3e-5},
    {"Wenner alpha, sparse elements", 1, false, false, 1, 4e-5, 5e-6, 3e-5},
    {"dipole-dipole, quadrilateral elements", 5, false, false, 2, 2.5e-4, 2e-4, 0.016},
    {"Wenner alpha, normalised", 1, false, false, 3, 4e-5, 5e-6, 3e-5},
};

// The largest errors allowed of the four pages, in-phase, out-of-phase and amplitude (mV/V) and
// phase (mrad): the worst measured (2.4e-3, 4.7e-5, 2.4e-3 and 5.4e-5, of the dipole-dipole's
// small differences) rounded up. Before, the pages divided the spectra by the resistivity pass's
// apparent resistivity: the in-phase page of 16.94 mV/V at 1 Hz read 18.5 to 20.9 (24.2 with the
// remote electrodes, -28.9 to 18.2 with the quadrilateral elements, 6.5 to 18.4 normalised), the
// out-of-phase page up to 0.15 mV/V off (0.95), and the fitted tau and c 0.3 to 0.9 % off (4.5
// and 5.3 %; normalised 1.1 and 1.3 %).
const double page_bounds[4] = {3e-3, 6e-5, 3e-3, 7e-5};

// Largest |value - expected| and where.
struct Worst {
    double error = 0.0;
    std::string where;
    void take(double value, double expected, const std::string& at) {
        if (std::fabs(value - expected) > error) error = std::fabs(value - expected), where = at;
    }
};

TEST(SpectralPages, HomogeneousMediumGivesItsOwnChargeabilitiesAndFit) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFixture f;
        ModelSettings& s = f.r.m;
        f.read(f.home.write("spectral.mod", model_text(c.remote)));
        ASSERT_EQ(s.model_read, 1) << f.h.output();
        ASSERT_EQ(s.remote_electrodes > 0, c.remote);
        s.array_type = c.code;
        s.pole_dipole_reverse = c.reverse ? 1 : 0;
        s.sparsefem = c.elements == 1 ? 1 : 0;
        s.fem_variant = c.elements == 2 ? 1 : 0;
        s.normalise = c.elements == 3 ? 1 : 0;
        f.calculate();
        ASSERT_EQ(s.data_ready, 1) << f.h.output();
        ASSERT_GT(s.ndata, 20);
        ASSERT_EQ(s.nfreq, 3);
        const int n = s.ndata;
        std::vector<float> q[4];
        for (std::vector<float>& v : q)
            v.assign(std::size_t(n), 0.0f);
        Worst page[4], fit[2], ip;
        for (int k = 0; k < s.nfreq; ++k) {
            s.freq_index = k + 1;
            spectral_quantities(s, 0, n, q[0].data(), q[1].data());
            spectral_quantities(s, 1, n, q[2].data(), q[3].data());
            const std::complex<double> x = cole_cole(s.frequencies[k]) / rho0;
            const double expected[4] = {1000.0 * (1.0 - x.real()), -1000.0 * x.imag(),
                                        1000.0 * (1.0 - std::abs(x)), -1000.0 * std::arg(x)};
            for (int d = 0; d < n; ++d) {
                ASSERT_TRUE(datum_formed(s, d)) << d;
                std::ostringstream at;
                at << "datum " << d << " at " << s.frequencies[k] << " Hz";
                for (int p = 0; p < 4; ++p)
                    page[p].take(q[p][std::size_t(d)], expected[p], at.str());
            }
        }
        for (int d = 0; d < n; ++d) {
            const std::string at = "datum " + std::to_string(d);
            fit[0].take(s.datum_tau[d] / tau, 1.0, at);
            fit[1].take(s.datum_cexp[d] / cexp, 1.0, at);
            ip.take(s.app_ip[d], 1000.0 * charge, at);
        }
        for (int p = 0; p < 4; ++p)
            EXPECT_LE(page[p].error, page_bounds[p]) << "page " << p << ", " << page[p].where;
        EXPECT_LE(fit[0].error, c.tau) << fit[0].where;
        EXPECT_LE(fit[1].error, c.c) << fit[1].where;
        EXPECT_LE(ip.error, c.ip) << ip.where;
    }
}

} // namespace

// A cylinder's pages measure its spectra from its transfer values: normalised, its resistivities
// are divided by the homogeneous cylinder's, its chargeabilities are not. The uniform Cole-Cole
// cylinder of the fixture (the medium above, single-precision solvers on a coarse mesh): the
// in-phase page at 1 Hz read 549 to 972 mV/V when normalised (the spectra over the normalised
// resistivity), where it reads 16.93 to 17.02 either way.
TEST(SpectralPages, NormalisedCylinderKeepsItsChargeabilities) {
    for (int normalise : {0, 1}) {
        SCOPED_TRACE(normalise);
        CommandFixture f;
        ModelSettings& s = f.r.m;
        f.read(std::string(VELDARIN_TEST_DATA) + "/fixtures/spectral_cylinder.mod");
        ASSERT_EQ(s.cylinder_model, 1) << f.h.output();
        s.normalise = normalise;
        f.calculate();
        ASSERT_EQ(s.data_ready, 1) << f.h.output();
        const int n = s.ndata;
        std::vector<float> q1(std::size_t(n), 0.0f), q2(q1);
        Worst page[2];
        for (int k = 0; k < s.nfreq; ++k) {
            s.freq_index = k + 1;
            spectral_quantities(s, 0, n, q1.data(), q2.data());
            const std::complex<double> x = cole_cole(s.frequencies[k]) / rho0;
            for (int d = 0; d < n; ++d) {
                const std::string at = "datum " + std::to_string(d);
                page[0].take(q1[std::size_t(d)], 1000.0 * (1.0 - x.real()), at);
                page[1].take(q2[std::size_t(d)], -1000.0 * x.imag(), at);
            }
        }
        // Measured 0.192 and 0.0018 mV/V either way, the single-precision noise of the small
        // differences of in-phase values at zero and at each frequency.
        EXPECT_LE(page[0].error, 0.2) << page[0].where;
        EXPECT_LE(page[1].error, 0.002) << page[1].where;
    }
}
