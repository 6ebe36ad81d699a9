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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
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

// Within a remote electrode's sides the data take its potentials at points beside it, whose
// block sensitivities are not the electrodes' own: the sensitivities are refused there, nearer
// the line than 5 L^(2/3) (36.8 spacings beside 21 electrodes, 26.2 beside 13; below), and held
// from there on.
const RemoteCase cases[] = {
    {"C2 before the line", 21, 1.0, 6, -2.5, 0, 30, 0, "100 100", rows, 4, nullptr},
    {"C2 beside the line", 21, 1.0, 6, 10.5, 37, 30, 0, "100 20", rows, 4, nullptr, 1e-3},
    {"C2 beside an electrode", 21, 1.0, 6, 10, 37, 30, 0, "20 300", rows, 4, nullptr, 1e-3},
    // Electrodes that stand alike from C2 took the mean of both where their potentials stood
    // within 1e-3 of each other: the datum of C1 1, P1 9 and P2 11 m with C2 a spacing beside the
    // line did not move for a block change of 0.1 % and jumped after it, its Jacobian 0.117 where
    // its derivative is 54.7. The mean is now the mirrored ground's, and a change of a block
    // leaves the ground no longer mirrored: the Jacobian is that of each electrode's own point.
    {"C2 beside the line by its end", 13, 1.0, 6, 10, 27, -30, 0, "200 20", rows, 4, nullptr, 1e-3},
    {"C2 far beside the line", 32, 2.0, 6, 31, 100, 300, 0, "200 20", "0.5 1 1.5 2 3 4 5 6 8 10 12",
     8, nullptr, 1.1e-3},
    {"C2 and P2 beside the ends", 21, 1.0, 2, -5, 3, 25, 4, "100 20", rows, 4, nullptr, 7e-4},
    {"C2 and P2 beside the line", 21, 1.0, 2, 3, 37, 18, 37, "20 100", rows, 4, nullptr, 1e-3},
    // Each shared by the four node columns round it.
    {"C2 and P2 between node columns", 21, 1.0, 2, 3.1, 37, 17.9, 37, "20 100", rows, 4, nullptr,
     1e-3},
    // P2's potential from C2 at one x from C2's samples as far along the line as P2 stands from
    // it, its unit sources there in the remote-source file.
    {"C2 and P2 either side of the line at one x", 21, 1.0, 2, 10, 37, 10, -37, "20 100", rows, 4,
     nullptr, 1e-3},
    {"C2 past the end and P2 beside it under water", 21, 1.0, 2, 23, 0, 23, 2, "100 20", rows, 4,
     "20.0 0.0 20.0 1.0"},
    {"C2 beside the line under water", 21, 1.0, 6, 10.5, 37, 30, 0, "100 100", rows, 4,
     "20.0 0.0 20.0 1.0", 1e-3},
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
    std::printf("%s: %d data, worst difference %.2e of a block's largest, data %.1e apart\n",
                c.name, m.ndata, worst, apart);
}

INSTANTIATE_TEST_SUITE_P(RemoteElectrodes, RemoteElectrodeSensitivity,
                         ::testing::Range(0, int(std::size(cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return test_support::case_name(cases[info.param].name);
                         });

namespace {

// The half-space's own block sensitivities, an independent reference: for surface electrodes A
// and M, the integral over a block (x0..x1, z0..z1, all of the strike) of grad(1/|r - A|) .
// grad(1/|r - M|), taken by Green's identity over the block's faces (1/|r - M| is harmonic in the
// ground, its normal derivative 0 on the surface but at M), by nested Gauss-Kronrod quadrature.
// Against the whole volume's integral taken directly, within 1e-8.
struct Surface {
    double x, y;
};

double gauss_kronrod(const std::function<double(double)>& f, double a, double b, double tol,
                     int depth = 0) {
    static const double x[8] = {
        0.991455371120813, 0.949107912342759, 0.864864423359769, 0.741531185599394,
        0.586087235467691, 0.405845151377397, 0.207784955007898, 0.0};
    static const double wk[8] = {0.022935322010529, 0.063092092629979, 0.104790010322250,
                                 0.140653259715525, 0.169004726639267, 0.190350578064785,
                                 0.204432940075298, 0.209482141084728};
    static const double wg[4] = {0.129484966168870, 0.279705391489277, 0.381830050505119,
                                 0.417959183673469};
    const double c = 0.5 * (a + b), h = 0.5 * (b - a), fc = f(c);
    double kronrod = wk[7] * fc, gauss = wg[3] * fc;
    for (int i = 0; i < 7; ++i) {
        const double f1 = f(c - h * x[i]), f2 = f(c + h * x[i]);
        kronrod += wk[i] * (f1 + f2);
        if (i % 2 == 1) gauss += wg[i / 2] * (f1 + f2);
    }
    const double error = std::fabs((kronrod - gauss) * h);
    if (error <= tol || error <= 1e-7 * std::fabs(kronrod * h) || depth > 18) return kronrod * h;
    return gauss_kronrod(f, a, c, 0.7 * tol, depth + 1) +
           gauss_kronrod(f, c, b, 0.7 * tol, depth + 1);
}

// The integral of f over the whole strike, split at the electrodes' strike positions.
double along_strike(const std::function<double(double)>& f, double y1, double y2, double tol) {
    const auto mapped = [&](double t) {
        return f(t / (1 - t * t)) * (1 + t * t) / ((1 - t * t) * (1 - t * t));
    };
    const auto to_t = [](double y) {
        return y == 0 ? 0.0 : (std::sqrt(1 + 4 * y * y) - 1) / (2 * y);
    };
    const double t[4] = {-1 + 1e-12, to_t(std::min(y1, y2)), to_t(std::max(y1, y2)), 1 - 1e-12};
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        if (t[i + 1] > t[i]) sum += gauss_kronrod(mapped, t[i], t[i + 1], tol);
    return sum;
}

double block_integral(Surface a, Surface m, double x0, double x1, double z0, double z1) {
    constexpr double tol = 1e-5, pi = 3.14159265358979323846;
    const auto g_a = [&](double x, double y, double z) {
        return 1 / std::sqrt((x - a.x) * (x - a.x) + (y - a.y) * (y - a.y) + z * z);
    };
    const auto r3 = [&](double x, double y, double z) {
        const double r2 = (x - m.x) * (x - m.x) + (y - m.y) * (y - m.y) + z * z;
        return r2 * std::sqrt(r2);
    };
    // g_a times the derivative of 1/|r - M| along the face's normal (+z, or +x at `side` x).
    const auto flat = [&](double z) {
        return gauss_kronrod(
            [&](double x) {
                return along_strike([&](double y) { return -g_a(x, y, z) * z / r3(x, y, z); }, a.y,
                                    m.y, tol * 1e-2);
            },
            x0, x1, tol);
    };
    double sum = flat(z1) - (z0 > 0 ? flat(z0) : 0.0);
    for (const double side : {x0, x1}) {
        if (side == m.x) continue;
        sum +=
            (side == x1 ? 1 : -1) *
            gauss_kronrod(
                [&](double z) {
                    return along_strike(
                        [&](double y) { return -g_a(side, y, z) * (side - m.x) / r3(side, y, z); },
                        a.y, m.y, tol * 1e-2);
                },
                z0, z1, tol);
    }
    // The current M gives into the block through its top face.
    if (z0 == 0 && m.y == 0 && m.x >= x0 && m.x <= x1)
        sum += 2 * pi * (m.x > x0 && m.x < x1 ? 1.0 : 0.5) / std::hypot(m.x - a.x, m.y - a.y);
    return sum;
}

struct HalfSpacePlace {
    const char* name;
    int nelec;
    double c2x, c2y;
};

} // namespace

// Over a half-space, d ln rho_a / d ln rho_b of pole-dipole data with C2 beside the line where
// the sensitivities are calculated, against the half-space's own: for data with a potential
// electrode within C2's sides (every datum of the line's own and of C2 past its end), the worst
// difference over the blocks of the top two rows, in parts of the datum's largest block value
// (the larger of its whole and its two current electrodes' parts), within 0.01 of the line's own
// at 4 nodes a spacing (0.142, from the blocks by the electrodes). Nearer the line, where the
// sensitivities are now refused, they read up to 1.5 off (C2 1 to 10 spacings beside the line).
TEST(RemoteElectrodeSensitivity, HoldsTheHalfSpacesOwn) {
    // Under the sanitizers (21 s for all) the line's own and the least of the places beside it,
    // which take the code the others take.
#ifdef VELDARIN_SANITIZED
    const HalfSpacePlace places[] = {{"the line's own", 21, 300, 0},
                                     {"C2 beside the last of 13", 13, 12, 27}};
#else
    const HalfSpacePlace places[] = {{"the line's own", 21, 300, 0},
                                     {"C2 beside the middle", 21, 10.5, 37},
                                     {"C2 beside the last", 21, 20, 37},
                                     {"C2 beside the last of 13", 13, 12, 27},
                                     {"C2 past the end by its sides", 21, 23.25, 3}};
#endif
    double own = 0.0;
    for (const HalfSpacePlace& place : places) {
        const RemoteCase c{place.name, place.nelec, 1.0,       6,    place.c2x, place.c2y,
                           -300,       0,           "100 100", rows, 4,         nullptr};
        CalculatedModel f(model_text(c));
        ModelSettings& m = f.m;
        f.calculate(1);
        ASSERT_EQ(m.sens_potentials_ready, 1) << place.name << f.h.output();
        const std::vector<float> j = block_jacobian(m);
        const int nb = m.sens_nblocks, nz = m.nz_nodes;
        const double first = m.node_col_x[m.margin_columns - 1];
        const Surface c2{place.c2x, place.c2y};
        const double side = std::min(4.0, std::max(1.0, 0.75 * place.c2y));
        std::map<std::tuple<int, int, int>, double> integrals; // source (0: C2), receiver, block
        const auto integral = [&](int source, int receiver, int b) {
            auto [at, added] = integrals.try_emplace({source, receiver, b}, 0.0);
            if (added) {
                const int l = m.sens_col_left[b], r = m.sens_col_right[b];
                const std::size_t column = std::size_t(l - 1) * nz;
                at->second =
                    block_integral(source == 0 ? c2 : Surface{source - 1.0, 0}, {receiver - 1.0, 0},
                                   m.node_col_x[l - 1] - first, m.node_col_x[r - 1] - first,
                                   m.node_z[column + std::size_t(m.sens_row_top[b] - 1)],
                                   m.node_z[column + std::size_t(m.sens_row_bottom[b] - 1)]);
            }
            return at->second;
        };
        double worst = 0.0;
        for (int d = 0; d < m.ndata; ++d) {
            const forward::DatumElectrodes e = forward::datum_electrodes(m, m.array_type, d);
            const double p1 = e.p1 - 1.0, p2 = e.p2 - 1.0;
            const double near = std::max(side, 3.5);
            const bool within = std::fabs(p1 - c2.x) < near || std::fabs(p2 - c2.x) < near;
            const bool own_line = place.c2x == 300;
            if (p2 - p1 > 1 || (own_line ? std::fabs(p1 - 10) > 1 : !within)) continue;
            const auto inverse = [](Surface s, double x) { return 1 / std::hypot(s.x - x, s.y); };
            const Surface c1{e.c1 - 1.0, 0};
            const double v = inverse(c1, p1) - inverse(c1, p2) - inverse(c2, p1) + inverse(c2, p2);
            std::vector<double> born(std::size_t(nb), 0.0);
            double scale = 0.0;
            for (int b = 0; b < 2 * m.sens_ncols; ++b) {
                const double by_c1 = integral(e.c1, e.p1, b) - integral(e.c1, e.p2, b),
                             by_c2 = integral(0, e.p2, b) - integral(0, e.p1, b);
                born[std::size_t(b)] = (by_c1 + by_c2) / (2 * 3.14159265358979323846 * v);
                scale = std::max({scale, std::fabs(born[std::size_t(b)]),
                                  std::fabs(by_c1 / (2 * 3.14159265358979323846 * v)),
                                  std::fabs(by_c2 / (2 * 3.14159265358979323846 * v))});
            }
            for (int b = 0; b < 2 * m.sens_ncols; ++b)
                worst = std::max(
                    worst,
                    std::fabs(double(j[std::size_t(d) * nb + b]) - born[std::size_t(b)]) / scale);
        }
        if (own == 0.0) own = worst;
        EXPECT_LE(worst, own + 0.01) << place.name;
        std::printf("%s: worst %.4f of the datum's largest block value (%zu integrals)\n",
                    place.name, worst, integrals.size());
    }
}

// Nearer the line the block sensitivities are refused, with one box that names the distances
// from which they hold; the data stay calculated.
TEST(RemoteElectrodeSensitivity, NearTheLineWithinItsSidesIsRefused) {
    struct Row {
        const char* name;
        int nelec, array;
        double c2x, c2y, p2x, p2y;
        const char* water;
        const char* box; ///< the box's text, or null where the sensitivities are calculated
    };
    const Row table[] = {
        {"a spacing beside the middle", 21, 6, 10.5, 1, -300, 0, nullptr,
         "The remote electrode C2 stands 1.00 m off the line beside its\\nelectrodes. The "
         "sensitivities of the electrodes within 1.00 m\\nof its x would be those of points "
         "beside it, not theirs.\\nFor sensitivity values, place it at least 1.00 m beyond "
         "the\\nend of the line or 36.84 m off it."},
        {"just within the distance beside 13", 13, 6, 10, 26.1, -300, 0, nullptr,
         "The remote electrode C2 stands 26.10 m off the line beside its\\nelectrodes. The "
         "sensitivities of the electrodes within 4.00 m\\nof its x would be those of points "
         "beside it, not theirs.\\nFor sensitivity values, place it at least 4.00 m beyond "
         "the\\nend of the line or 26.21 m off it."},
        {"a spacing beside an electrode under water", 21, 6, 10, 1, -300, 0, "20.0 0.0 20.0 1.0",
         "The remote electrode C2 stands 1.00 m off the line beside its\\nelectrodes. The "
         "sensitivities of the electrodes within 1.00 m\\nof its x would be those of points "
         "beside it, not theirs.\\nFor sensitivity values, place it at least 1.00 m beyond "
         "the\\nend of the line or 36.84 m off it."},
        {"P2 of pole-pole data beside the middle", 21, 2, -5, 3, 10, 2, nullptr,
         "The remote electrode P2 stands 2.00 m off the line beside its\\nelectrodes. The "
         "sensitivities of the electrodes within 1.50 m\\nof its x would be those of points "
         "beside it, not theirs.\\nFor sensitivity values, place it at least 1.50 m beyond "
         "the\\nend of the line or 36.84 m off it."},
        {"past the end by its sides", 21, 6, 22.25, 3, -300, 0, nullptr, nullptr},
    };
    for (const Row& row : table) {
        const RemoteCase c{row.name, row.nelec, 1.0,      row.array, row.c2x, row.c2y,
                           row.p2x,  row.p2y,   "100 20", rows,      4,       row.water};
        CalculatedModel f(model_text(c));
        ModelSettings& m = f.m;
        f.calculate(1);
        ASSERT_EQ(m.data_ready, 1) << row.name << f.h.output();
        ASSERT_EQ(m.sens_potentials_ready, 1) << row.name;
        m.calc_resolution = 0;
        m.jacobian_by_datum = 1;
        const std::string before = f.h.output();
        const int code = calculate_sensitivity_resolution(m);
        const std::string said = f.h.output().substr(before.size());
        if (!row.box) {
            EXPECT_EQ(code, 0) << row.name << said;
            EXPECT_EQ(m.sens_values_ready, 1) << row.name;
            continue;
        }
        EXPECT_NE(code, 0) << row.name;
        EXPECT_EQ(m.sens_values_ready, 0) << row.name;
        EXPECT_NE(said.find(row.box), std::string::npos) << row.name << ": " << said;
        std::FILE* written = std::fopen(m.grfile_file, "rb");
        EXPECT_EQ(written, nullptr) << row.name;
        if (written) std::fclose(written);
    }
}
