// The spectral road over two Cole-Cole layers: the in-phase, quadrature and phase of every
// dipole-dipole datum at four frequencies against the complex image series of the two layers'
// Cole-Cole resistivities (earth_reference.h), through the program's own read and calculate
// commands. The quadrature is a small part of the potential whose share moves between the
// layers' phases over the wavenumbers: transformed on its own (a spline of the logarithm of each
// part) it read up to 2.9 % off over the conductive cover, oscillating with n, and solved in
// single precision a homogeneous earth's phase drifted off with the array's width.
#include "earth_reference.h"
#include "fixture.h"

#include "forward/apparent.h"

#include <cmath>
#include <sstream>
#include <string>

using namespace forward_test;

namespace {

constexpr int nelec = 25;
constexpr double tau = 0.01, cexp = 0.5, cover = 3.0;
const double frequencies[] = {0.1, 1.0, 10.0, 100.0};

struct Case {
    const char* name;
    double rho1, rho2, m1, m2; // the cover (3 m) and the ground below
    int nodes;                 // nodes a spacing; the rows a quarter, or an eighth, of a spacing
    // The worst errors allowed (per cent): the in-phase, the quadrature and the phase (relative).
    double in_phase, quadrature, phase;
};

// The bounds are the worst errors measured rounded up by some 10 %: the in-phase values those of
// the mesh (the smallest arrays at the ends of the line), the quadrature within them. Before,
// the quadrature and the phase read 2.9 and 2.3 % off over the conductive cover at 4 nodes a
// spacing, 3.0 and 2.5 % at 8 (0.30 and 0.35 % now, 0.27 % with the mesh's sides nearer), 1.3
// and 0.94 % over the resistive cover at 8 (0.33 and 0.22 %); the homogeneous earth's phase
// 0.12 % (3e-6 now).
const Case cases[] = {
    {"conductive cover", 20.0, 200.0, 0.02, 0.15, 4, 1.96, 1.9, 0.36},
    {"conductive cover, refined", 20.0, 200.0, 0.02, 0.15, 8, 0.29, 0.33, 0.38},
    {"resistive cover, refined", 200.0, 20.0, 0.15, 0.02, 8, 0.3, 0.36, 0.25},
    // One phase everywhere: any phase error is the solver's or the transform's, not the mesh's.
    {"homogeneous", 20.0, 20.0, 0.15, 0.15, 4, 1.97, 1.97, 0.001},
};

std::string model_file(const Case& c) {
    std::ostringstream depths, codes, zeros;
    int rows = 0;
    const double row = 1.0 / c.nodes < 0.25 ? 1.0 / c.nodes : 0.25;
    auto add = [&](double z) {
        depths << z << " ";
        codes << (z <= cover + 1e-9 ? "0\n" : "1\n");
        zeros << "0\n";
        ++rows;
    };
    for (double z = row; z < cover + 1e-9; z += row)
        add(z);
    for (double z : {3.5, 4.0, 5.0, 6.0, 7.5, 9.0, 11.0, 13.5, 16.5, 20.0, 24.0, 29.0})
        add(z);
    std::ostringstream f;
    f << "Two Cole-Cole layers\n"
      << nelec << "\n8\n0\n1.0\n2\n0 1\n2\n"
      << c.nodes << "\n"
      << c.rho1 << " " << c.rho2 << "\n"
      << rows << "\n"
      << depths.str() << "\n"
      << codes.str() << "Spectral IP present\n2\n"
      << c.m1 << " " << c.m2 << "\n"
      << codes.str() << "Time constants\n1\n"
      << tau << "\n"
      << zeros.str() << "Cole-Cole exponents\n1\n"
      << cexp << "\n"
      << zeros.str() << "Number of frequencies\n4\nFrequency values\n";
    for (double q : frequencies)
        f << q << " ";
    f << "\n3\n";
    return f.str();
}

struct Worst {
    double error = 0.0;
    std::string where;
    void take(double e, const std::string& at) {
        if (std::fabs(e) > std::fabs(error)) error = e, where = at;
    }
};

TEST(SpectralRoad, QuadratureAndPhaseOverTwoColeColeLayers) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFixture f;
        ModelSettings& s = f.r.m;
        f.read(f.home.write("layers.mod", model_file(c)));
        ASSERT_EQ(s.model_read, 1) << f.h.output();
        f.calculate();
        ASSERT_EQ(s.data_ready, 1) << f.h.output();
        ASSERT_GT(s.ndata, 300);
        const std::size_t block = std::size_t(f.r.limits.max_data_points);
        Worst in_phase, quadrature, phase;
        for (int d = 0; d < s.ndata; ++d) {
            const forward::DatumElectrodes e = forward::datum_electrodes(s, s.array_type, d);
            auto at = [](int electrode) { return reference::Point{electrode - 1.0, 0.0}; };
            const reference::Electrodes where{at(e.c1), at(e.c2), at(e.p1), at(e.p2)};
            for (int k = 0; k < 4; ++k) {
                const reference::Earth earth{
                    reference::cole_cole(c.rho1, c.m1, tau, cexp, frequencies[k]),
                    reference::cole_cole(c.rho2, c.m2, tau, cexp, frequencies[k]), cover};
                const reference::Complex x = reference::apparent_resistivity(earth, where);
                const reference::Complex v(s.sip_inphase[d + k * block],
                                           s.sip_quadrature[d + k * block]);
                std::ostringstream datum;
                datum << "C1 " << e.c1 << " C2 " << e.c2 << " P1 " << e.p1 << " P2 " << e.p2
                      << " at " << frequencies[k] << " Hz";
                in_phase.take(v.real() / x.real() - 1.0, datum.str());
                quadrature.take(v.imag() / x.imag() - 1.0, datum.str());
                phase.take(std::arg(v) / std::arg(x) - 1.0, datum.str());
            }
        }
        EXPECT_LE(100.0 * std::fabs(in_phase.error), c.in_phase) << in_phase.where;
        EXPECT_LE(100.0 * std::fabs(quadrature.error), c.quadrature) << quadrature.where;
        EXPECT_LE(100.0 * std::fabs(phase.error), c.phase) << phase.where;
    }
}

} // namespace
