// The block sensitivities of pole-pole and pole-dipole data of models with remote electrodes,
// whose data take the remote electrodes' potentials where the model puts them: against the
// derivative of the program's own data when one block's resistivity is perturbed.
#include "block_fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"
#include "model/globals.h"
#include "model/utilities.h"
#include "sensitivity/block_sensitivity.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/model_records.h"
#include "support/session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using block_test::block_jacobian;
using block_test::CalculatedModel;

// The Jacobian against the derivative of the data, in parts of a block's largest value over the
// data: measured up to 5.0e-5 (under water), elsewhere up to 3.4e-5.
constexpr double tolerance = 1e-4;

struct RemoteCase {
    const char* name;
    int nelec;
    double spacing;
    int array; ///< model-file code: 2 pole-pole, 6 pole-dipole
    double c2x, c2y, p2x, p2y;
    const char* rho;    ///< the top layer's and the base's
    const char* depths; ///< of the grid rows
    int layer_rows;     ///< rows of the top layer
    const char* water;  ///< the water line, or null
    /// How far the data with the work files may stand from those without them, relative: 0
    /// where the run takes no more wavenumbers than the files hold (to the last digit).
    double apart = 0.0;
    /// Of the Jacobian against the derivative of the data, in parts of a block's largest value.
    double tolerance = ::tolerance;
};

// The model file of a case: the layers under the whole line at 4 nodes a spacing.
std::string model_text(const RemoteCase& c) {
    std::ostringstream f;
    f << c.name << "\n" << c.nelec << "\n6\n";
    if (c.water)
        f << "1\n" << c.water << "\n";
    else
        f << "0\n";
    f << c.spacing << "\nFar electrodes\nC2 electrode location\n"
      << c.c2x << " " << c.c2y << "\nP2 electrode location\n"
      << c.p2x << " " << c.p2y << "\n2\n0 1\n2\n4\n"
      << c.rho << "\n";
    std::istringstream depths(c.depths);
    int rows = 0;
    for (double d; depths >> d;)
        ++rows;
    f << rows << "\n" << c.depths << "\n";
    for (int r = 0; r < rows; ++r)
        f << (r < c.layer_rows ? "0\n" : "1\n");
    f << c.array << "\n";
    return f.str();
}

// ln |dV| of every datum after a new calculation with the sensitivity option, as the data with
// the work files are formed (they hold at most 20 wavenumbers, where a remote electrode far off
// the line over layered ground makes a run without them take 25), in double precision from its
// pair and remote tables: ln |rho_a| but for the geometric factor. The data of potential electrodes
// either side of a remote one nearly cancel (0.04 ohm-m over 100 ohm-m, their relative derivative
// 27): their logarithm is far from linear over +-2 % of a block, and its difference quotients over
// a smaller step need more than the single precision of the apparent resistivities.
std::vector<double> ln_potential(ModelSettings& m) {
    block_test::ln_apparent(m, true);
    const int lead = Proglim.max_electrodes;
    std::vector<double> ln;
    for (int d = 0; d < m.ndata; ++d) {
        const forward::DatumElectrodes e = forward::datum_electrodes(m, m.array_type, d);
        double dv = m.potential_table_a[index2d(e.c1, e.p1, lead)];
        if (e.p2 > 0) dv -= m.potential_table_a[index2d(e.c1, e.p2, lead)];
        dv += forward::remote_difference(m, m.array_type, e, Potentialtables.fe_vector_a);
        ln.push_back(std::log(std::fabs(dv)));
    }
    return ln;
}

// d ln |rho_a| / d ln rho_b of every datum: central differences over +-0.05 % of block b. A
// remote electrode's potential jumps where its transform changes from holding its ratio beyond
// the resolved wavenumbers to continuing it (C2's at electrode 15 of the line 40 spacings beside
// it by 4e-4 of itself, when block 15 changes by 0.07 %), which steps of 0.25 % cross; below
// 0.03 % the data's rounding (1e-7 of them) shows.
std::vector<double> data_derivative(ModelSettings& m, int b) {
    return block_test::block_derivative(m, b, 5e-4, ln_potential);
}

const char* const rows = "0.25 0.5 0.75 1 1.5 2 3 4 6";

const RemoteCase cases[] = {
    {"C2 before the line", 21, 1.0, 6, -2.5, 0, 30, 0, "100 100", rows, 4, nullptr},
    {"C2 beside the line", 21, 1.0, 6, 10.5, 1, 30, 0, "100 20", rows, 4, nullptr},
    // The electrode at C2's x takes C2's potential at its sides, in the section plane, by the
    // rule of its other points (the ratio rule): by another rule there it would read 8 % of a
    // block's largest value off. Measured 1.34e-4, the data of a cover 15 times as conductive
    // as the base curving more over the blocks' steps.
    {"C2 a spacing beside an electrode", 21, 1.0, 6, 10, 1, 30, 0, "20 300", rows, 4, nullptr, 0.0,
     2e-4},
    // Electrodes that stand alike from C2 took the mean of both where their potentials stood
    // within 1e-3 of each other: the datum of C1 1, P1 9 and P2 11 m did not move for a block
    // change of 0.1 % and jumped after it, its Jacobian 0.117 where its derivative is 54.7. The
    // mean is now the mirrored ground's, and a change of a block leaves the ground no longer
    // mirrored: the Jacobian is that of each electrode's own point. Measured 2.32e-4 (that
    // datum's, 2.3e-4 of itself under C2), the resistive cover's data curving over the blocks'
    // steps as above.
    {"C2 a spacing beside the line by its end", 13, 1.0, 6, 10, 1, -30, 0, "200 20", rows, 4,
     nullptr, 0.0, 3e-4},
    {"C2 far beside the line", 32, 2.0, 6, 31, 80, 300, 0, "200 20", "0.5 1 1.5 2 3 4 5 6 8 10 12",
     8, nullptr, 1.1e-3},
    {"C2 and P2 beside the ends", 21, 1.0, 2, -5, 3, 25, 4, "100 20", rows, 4, nullptr, 7e-4},
    {"C2 and P2 beside the line", 21, 1.0, 2, 3, 2, 18, 2, "20 100", rows, 4, nullptr},
    // P2's potential from C2 at one x from C2's samples as far along the line as P2 stands from
    // it, its unit sources there in the remote-source file.
    {"C2 and P2 either side of the line at one x", 21, 1.0, 2, 10, 2, 10, -2, "20 100", rows, 4,
     nullptr},
    {"C2 past the end and P2 beside it under water", 21, 1.0, 2, 23, 0, 23, 2, "100 20", rows, 4,
     "20.0 0.0 20.0 1.0"},
    {"C2 beside the line under water", 21, 1.0, 6, 10.5, 2, 30, 0, "100 100", rows, 4,
     "20.0 0.0 20.0 1.0"},
    // Over water a spacing deep the sides stand three quarters of a spacing along the line.
    {"C2 a spacing beside an electrode under water", 21, 1.0, 6, 10, 1, 30, 0, "100 100", rows, 4,
     "20.0 0.0 20.0 1.0"},
};

class RemoteElectrodeSensitivity : public ::testing::TestWithParam<int> {};

} // namespace

// The sensitivities took the line's electrodes alone: pole-dipole data with C2 2.5 m before the
// first of 21 electrodes over 100 ohm-m were up to 121 % of a block's largest value off the
// derivative of the data (C2 25 m before it 14 %, 500 m 0.089 %; the other cases here 7.2 % to
// 16 times the largest). They take the remote electrodes' node potentials now (their samples'
// weights in the program's transform of them, the strike distance's cos(k y) among them, and the
// ground their transform continues towards), on the lines the data are calculated on: before
// the line, beside it between and beyond its ends, far beside it, under water, for pole-pole
// (C2 and P2) and pole-dipole (C2) data. The data with the work files are those without them,
// but where a remote electrode more than two spacings off the line over layered ground makes the
// run without them take finer wavenumbers than the files' 20 (up to 0.11 % apart here).
TEST_P(RemoteElectrodeSensitivity, IsTheDerivativeOfTheData) {
    const RemoteCase& c = cases[GetParam()];
    CalculatedModel f(model_text(c));
    ModelSettings& m = f.m;
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    f.calculate(0);
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    const std::vector<float> without(m.app_resistivity, m.app_resistivity + m.ndata);
    f.calculate(1);
    ASSERT_EQ(m.sens_potentials_ready, 1) << f.h.output();
    ASSERT_EQ(m.data_with_remote, 1);
    double apart = 0.0;
    for (int d = 0; d < m.ndata; ++d) {
        apart = std::max(apart, std::fabs(m.app_resistivity[d] / without[std::size_t(d)] - 1.0));
        if (c.apart == 0.0) {
            ASSERT_EQ(m.app_resistivity[d], without[std::size_t(d)]) << "datum " << d;
        }
    }
    EXPECT_LE(apart, c.apart);
    const std::vector<float> j = block_jacobian(m);
    ASSERT_EQ(j.size(), std::size_t(m.ndata) * m.sens_nblocks);
    // Blocks at the surface at the line's start and under C2's x, below them, deeper, and
    // at the line's end.
    const int cols = m.sens_ncols, under = std::max(0, std::min(cols - 1, int(c.c2x / c.spacing)));
    double worst = 0.0;
    for (const int b : {0, under, cols + under, 3 * cols + 2, 5 * cols + cols - 1}) {
        const std::vector<double> fd = data_derivative(m, b);
        double scale = 0.0;
        for (const double v : fd)
            scale = std::max(scale, std::fabs(v));
        for (int d = 0; d < m.ndata; ++d) {
            const double error = std::fabs(j[std::size_t(d) * m.sens_nblocks + b] - fd[d]);
            worst = std::max(worst, error / scale);
            EXPECT_LT(error, c.tolerance * scale)
                << "block " << b << " datum " << d << ": J "
                << j[std::size_t(d) * m.sens_nblocks + b] << ", data " << fd[d];
        }
    }
    std::printf("%s: %d data, worst difference %.2e of a block's largest\n", c.name, m.ndata,
                worst);
}

INSTANTIATE_TEST_SUITE_P(RemoteElectrodes, RemoteElectrodeSensitivity,
                         ::testing::Range(0, int(std::size(cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(cases[info.param].name);
                         });
