// The block Jacobian of a finite-element run over a homogeneous half-space: against the change of
// the calculated apparent resistivities when one block's resistivity is perturbed, and against
// the closed-form 2-D sensitivity of the arrays integrated over the blocks.
#include "block_fixture.h"

#include "fdsolve/spline.h"
#include "fesolve/fesolve.h"
#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/mesh_reach.h"
#include "forward/solver_chain.h"
#include "model/globals.h"
#include "model/mesh_nodes.h"
#include "model/utilities.h"
#include "sensitivity/block_sensitivity.h"
#include "sensitivity/electrode_jacobian.h"
#include "sensitivity/kernels.h"
#include "support/fe_mesh.h"
#include "support/files.h"
#include "support/layered_earth.h"
#include "support/model_records.h"
#include "support/recording_backend.h"
#include "support/session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int nelec = 12, margin = 20, max_rows = 40;
constexpr double rho = 10.0;
// The block Jacobian against the derivative of the data it is of (a block perturbed by 2 %), in
// parts of a block's largest value over the data: measured up to 4.2e-4 on the model's rows and
// on rows the calculation cuts, near the surface and under water.
constexpr double jacobian_tolerance = 6e-4;

using block_test::block_jacobian;
using block_test::CalculatedModel;

// The half-space of the benchmarks on a line of 12 electrodes with p node columns a spacing, its
// work files in a fresh folder.
class HalfSpaceJacobian : public testing::Test {
  protected:
    explicit HalfSpaceJacobian(int p = 2)
        : per_spacing(p), records{test_support::bench_limits(nelec, max_rows, p)} {}
    void SetUp() override {
        ui::install_backend(&backend);
        model::set_work_file_paths(m, Modelresolution, dir.path);
        test_support::lay_out_bench_mesh(m, nelec, margin, per_spacing, max_rows, rho);
        m.ngrid_rows = 10;
        m.unit_spacing = 1.0f;
    }
    void TearDown() override { ui::install_backend(nullptr); }

    // The datum list of array `code`: spacings 1 to 3 (Wenner alpha, code 1) or factors 1 and 2
    // of spacing 1 (pole-dipole, code 6), every first electrode that fits.
    void data(int code) {
        m.array_type = code;
        int d = 0;
        for (int level = 1; level <= (code == 1 ? 3 : 2); ++level) {
            const int a = code == 1 ? level : 1;
            const float n = code == 1 ? 1.0f : float(level);
            const int length = code == 1 ? 3 * a : level + 1;
            for (int x = 1; x + length <= nelec; ++x, ++d)
                m.datum_first_electrode[d] = x, m.datum_a[d] = a, m.datum_n[d] = n;
        }
        m.ndata = d;
    }
    // The forward run (with the sensitivity work files when jacob is 1) and the apparent
    // resistivities of the datum list; false when either failed.
    bool calculate(int jacob) {
        m.jacob = jacob;
        const fe::Inputs in = fe::make_inputs(m, Proglim, m.driver_cells_2x, m.potential_table_a,
                                              m.potential_table_b, Potentialtables.fe_vector_a);
        if (calresfem_sym_dbl(in).code() != 0) return false;
        calappres_arrays(m, Proglim);
        for (int d = 0; d < m.ndata; ++d)
            if (!datum_formed(m, d)) return false;
        m.data_ready = 1;
        return true;
    }
    std::vector<double> apparent() const {
        return std::vector<double>(m.app_resistivity, m.app_resistivity + m.ndata);
    }
    std::vector<float> jacobian() { return block_jacobian(m); }
    // d ln(rho_a) / d ln(rho_b) of every datum by central differences: block b's cells at
    // resistivity rho (1 +- 2 %).
    std::vector<double> perturbed(int b) {
        const std::vector<float> cells(m.driver_cells_2x,
                                       m.driver_cells_2x + 2 * m.nx_cells * m.nz_cells);
        std::vector<double> ln[2];
        const double factors[2] = {1.02, 0.98};
        for (int side = 0; side < 2; ++side) {
            for (int c = m.sens_col_left[b]; c < m.sens_col_right[b]; ++c)
                for (int r = m.sens_row_top[b]; r < m.sens_row_bottom[b]; ++r)
                    for (int t = 0; t < 2; ++t)
                        m.driver_cells_2x[2 * index2d(c, r, m.nx_cells) + t] =
                            float(1.0 / (rho * factors[side]));
            EXPECT_TRUE(calculate(0));
            for (double v : apparent())
                ln[side].push_back(std::log(v));
            std::copy(cells.begin(), cells.end(), m.driver_cells_2x);
        }
        std::vector<double> j;
        for (int d = 0; d < m.ndata; ++d)
            j.push_back((ln[0][d] - ln[1][d]) / std::log(1.02 / 0.98));
        return j;
    }

    const int per_spacing;
    test_support::TempDir dir{"vd_fejac"};
    test_support::GlobalRecords records;
    test_support::RecordingBackend backend;
    ModelSettings& m = Modelsettings;
};

// The Jacobian is the derivative of the apparent resistivities the program calculates: a block
// perturbed by 2 % changes them as J says, for the four-electrode Wenner data and for the
// pole-dipole data (C1, P1, P2), which must not be taken for pole-pole.
TEST_F(HalfSpaceJacobian, IsTheDerivativeOfTheCalculatedApparentResistivity) {
    for (const int code : {1, 6}) {
        SCOPED_TRACE(testing::Message() << "array " << code);
        data(code);
        ASSERT_TRUE(calculate(1));
        const std::vector<float> j = jacobian();
        ASSERT_EQ(j.size(), std::size_t(m.ndata) * m.sens_nblocks);
        // Blocks at the surface and deeper, under the data and beside them, at the end of the line.
        const int cols = m.sens_ncols;
        double worst = 0.0;
        for (const int b : {5, 3 * cols + 5, 7 * cols + 2, 1 * cols + 0}) {
            const std::vector<double> fd = perturbed(b);
            double scale = 0.0;
            for (int d = 0; d < m.ndata; ++d)
                scale = std::max(scale, std::fabs(fd[d]));
            for (int d = 0; d < m.ndata; ++d) {
                const double error = std::fabs(j[std::size_t(d) * m.sens_nblocks + b] - fd[d]);
                worst = std::max(worst, error / scale);
                EXPECT_LT(error, 1e-3 * scale)
                    << "block " << b << " datum " << d << ": J "
                    << j[std::size_t(d) * m.sens_nblocks + b] << ", perturbation " << fd[d];
            }
        }
        std::printf("array %d: worst difference %.2e of the block's largest value\n", code, worst);
    }
}

// The integral of f over [x0, x1] x [z0, z1] by 8 x 8 Gauss-Legendre points.
template <class F> double block_integral(F f, double x0, double x1, double z0, double z1) {
    static const double node[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                   0.9602898564975363};
    static const double weight[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                     0.1012285362903763};
    double sum = 0.0;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 8; ++k) {
            const double u = (i < 4 ? -1 : 1) * node[i % 4], v = (k < 4 ? -1 : 1) * node[k % 4];
            const double x = 0.5 * (x0 + x1) + 0.5 * (x1 - x0) * u;
            const double z = 0.5 * (z0 + z1) + 0.5 * (z1 - z0) * v;
            sum += weight[i % 4] * weight[k % 4] * f(x, z);
        }
    return 0.25 * (x1 - x0) * (z1 - z0) * sum;
}

// On a solver mesh padded beyond the model's (the calculation widens it for the widest datum,
// and for remote electrodes far off the line), the work files hold the model's own cells and
// nodes, and the wavenumbers of the run: remote electrodes 1500 spacings off the line's ends
// take three below the settings' first. The Jacobian is still the derivative of the apparent
// resistivities of that padded run (a block perturbed by 2 %; within 0.1 % of the datum's
// largest value, as on the model's own mesh).
TEST_F(HalfSpaceJacobian, OfAPaddedRunIsTheDerivativeOfItsData) {
    data(1);
    const float span = 4.0f * float(nelec);
    const auto padded_run = [&](int jacob) {
        m.jacob = jacob;
        const model::SolverResult r = forward::run_solver(
            m, Proglim, forward::Solver::fe_band, span, m.cell_conductivity, m.potential_table_a,
            m.potential_table_b, Potentialtables.fe_vector_a);
        calappres_arrays(m, Proglim);
        m.data_ready = 1;
        return r.code();
    };
    ASSERT_TRUE(forward::SolverMesh(m, forward::reach_for_span(span), 60, false).padded());
    struct Case {
        float remote; ///< distance of C2 and P2 off the line's ends; 0 for none
        int wavenumbers;
    };
    for (const Case c : {Case{0.0f, 12}, Case{1500.0f, 15}}) {
        SCOPED_TRACE(testing::Message() << "remote electrodes " << c.remote << " spacings off");
        m.remote_electrodes = c.remote > 0.0f ? 1 : 0;
        m.c2_remote_x = -c.remote;
        m.p2_remote_x = float(nelec - 1) + c.remote;
        m.c2_remote_y = m.p2_remote_y = 0.0f;
        ASSERT_EQ(padded_run(1), 0);
        float k[fd::max_sensitivity_wavenumbers];
        int nk = 0;
        ASSERT_EQ(read_sensitivity_wavenumbers(m.fourier_values_file, k, nk), 0);
        EXPECT_EQ(nk, c.wavenumbers);
        const std::vector<float> j = jacobian();
        const std::vector<float> cells(m.cell_conductivity,
                                       m.cell_conductivity + m.nx_cells * m.nz_cells);
        for (const int b : {5, 3 * m.sens_ncols + 2}) {
            std::vector<double> ln[2];
            const double factors[2] = {1.02, 0.98};
            for (int side = 0; side < 2; ++side) {
                for (int col = m.sens_col_left[b]; col < m.sens_col_right[b]; ++col)
                    for (int r = m.sens_row_top[b]; r < m.sens_row_bottom[b]; ++r)
                        m.cell_conductivity[index2d(col, r, m.nx_cells)] =
                            float(1.0 / (rho * factors[side]));
                ASSERT_EQ(padded_run(1), 0);
                for (double v : apparent())
                    ln[side].push_back(std::log(v));
                std::copy(cells.begin(), cells.end(), m.cell_conductivity);
            }
            double scale = 0.0;
            std::vector<double> fd;
            for (int d = 0; d < m.ndata; ++d) {
                fd.push_back((ln[0][d] - ln[1][d]) / std::log(1.02 / 0.98));
                scale = std::max(scale, std::fabs(fd.back()));
            }
            for (int d = 0; d < m.ndata; ++d)
                EXPECT_NEAR(j[std::size_t(d) * m.sens_nblocks + b], fd[d], 1e-3 * scale)
                    << "block " << b << " datum " << d;
        }
    }
}

// The closed-form 2-D sensitivity of the Wenner data integrated over a block, times the
// geometric factor (the sensitivity of the whole half-space is 1), is the finite-element
// Jacobian for the blocks two spacings or more from every electrode of the datum: within 10 %
// (measured 6.7 %) where it is at least 1 % of the datum's largest, and within 0.3 % of the
// largest elsewhere (measured 0.08 %; there the pair terms of the datum nearly cancel and the
// mesh's error in them shows, up to 17 % of the block's own value).
TEST_F(HalfSpaceJacobian, MatchesTheClosedFormSensitivityOverTheBlocks) {
    data(1);
    ASSERT_TRUE(calculate(1));
    const std::vector<float> j = jacobian();
    const float x0 = m.node_col_x[m.margin_columns - 1];
    double worst = 0.0, worst_small = 0.0;
    int compared = 0;
    for (int d = 0; d < m.ndata; ++d) {
        const float* row = j.data() + std::size_t(d) * m.sens_nblocks;
        double largest = 0.0;
        for (int b = 0; b < m.sens_nblocks; ++b)
            largest = std::max(largest, double(std::fabs(row[b])));
        // Electrode e stands at x = e - 1.
        const float c1 = float(m.datum_c1[d] - 1), c2 = float(m.datum_c2[d] - 1);
        const float p1 = float(m.datum_p1[d] - 1), p2 = float(m.datum_p2[d] - 1);
        const auto S = [&](double x, double z) {
            const float u = float(x), w = float(z);
            return sens2d_pole_pole(u - c1, w, p1 - c1) - sens2d_pole_pole(u - c1, w, p2 - c1) -
                   sens2d_pole_pole(u - c2, w, p1 - c2) + sens2d_pole_pole(u - c2, w, p2 - c2);
        };
        for (int b = 0; b < m.sens_nblocks; ++b) {
            const double xa = m.node_col_x[m.sens_col_left[b] - 1] - x0;
            const double xb = m.node_col_x[m.sens_col_right[b] - 1] - x0;
            const double za = m.depth_lines[m.sens_row_top[b] - 1];
            const double zb = m.depth_lines[m.sens_row_bottom[b] - 1];
            bool far = true;
            for (const double e : {c1, c2, p1, p2})
                far = far && std::hypot(std::max({xa - e, e - xb, 0.0}), za) >= 2.0;
            if (!far) continue;
            ++compared;
            const double kernel = m.datum_gfactor[d] * block_integral(S, xa, xb, za, zb);
            const double error = std::fabs(row[b] - kernel);
            if (std::fabs(kernel) >= 0.01 * largest) {
                worst = std::max(worst, error / std::fabs(kernel));
                EXPECT_LT(error, 0.1 * std::fabs(kernel))
                    << "datum " << d << " block " << b << ": finite elements " << row[b]
                    << ", kernels " << kernel;
            } else {
                worst_small = std::max(worst_small, error / largest);
                EXPECT_LT(error, 0.003 * largest) << "datum " << d << " block " << b;
            }
        }
    }
    EXPECT_GT(compared, 500);
    std::printf("%d blocks and data compared: worst difference %.1f %% of the kernels' value, "
                "%.2f %% of the datum's largest where that is below 1 %%\n",
                compared, 100 * worst, 100 * worst_small);
}

// The electrode-position Jacobian of the program's own run against the change of the apparent
// resistivities when electrode 1 or 2 is moved by +-0.01 spacings (along the line, then up) and
// the potentials calculated again: over the half-space, and over 10 ohm-m on 100 ohm-m below 1.5
// spacings, with the model files' usual 4 node columns a spacing.
class PositionJacobianPhysics : public HalfSpaceJacobian {
  protected:
    explicit PositionJacobianPhysics(int per_spacing = 4) : HalfSpaceJacobian(per_spacing) {}
    // The mesh under the surface with electrode e (0-based) moved by (dx, dz).
    void place_nodes(int e, float dx, float dz) {
        m.elec_x[e] = float(e) + dx;
        m.elec_z[e] = dz;
        float bottom = 0.0f;
        set_fe_node_spacing(m, m.margin_columns, m.node_col_dx, m.nodes_per_spacing, m.nx_nodes,
                            m.node_col_x);
        Set_Topo_Grid_Nodes(&bottom, m.nelec, m.nx_nodes, m.nz_nodes, m.margin_columns,
                            m.nodes_per_spacing, m.tflag, m.node_col_x, m.depth_lines,
                            m.node_col_dx, m.node_row_dz, m.node_x, m.node_z, m.elec_x, m.elec_z);
    }
    // d rho_a / d(x or z) of electrode e for every datum, by central differences.
    std::vector<double> moved(int e, int component) {
        const float h = 0.01f;
        std::vector<double> side[2];
        for (int s = 0; s < 2; ++s) {
            const float step = s == 0 ? h : -h;
            place_nodes(e, component == 0 ? step : 0.0f, component == 1 ? step : 0.0f);
            EXPECT_TRUE(calculate(0));
            side[s] = apparent();
        }
        place_nodes(e, 0.0f, 0.0f);
        std::vector<double> j;
        for (int d = 0; d < m.ndata; ++d)
            j.push_back((side[0][d] - side[1][d]) / (2.0 * h));
        return j;
    }
    void set_lower_layer(double depth, double lower) {
        for (int r = 1; r <= m.nz_cells; ++r)
            for (int c = 1; c <= m.nx_cells; ++c)
                for (int t = 0; t < 2; ++t)
                    m.driver_cells_2x[2 * index2d(c, r, m.nx_cells) + t] =
                        float(1.0 / (m.depth_lines[r - 1] >= depth ? lower : rho));
    }
};

// Within 0.1 % of the column's largest value for every datum (measured 0.026 %; on the linear
// rule of the transform, which the pairs took before their data's own, 0.66 %), the data beside
// the electrode as those across the line; the vertical shifts change sign along the wavenumbers
// over the layers, which the transform must keep.
TEST_F(PositionJacobianPhysics, IsTheChangeOfTheDataWhenAnElectrodeMoves) {
    data(1);
    for (const double lower : {rho, 100.0}) {
        SCOPED_TRACE(testing::Message() << "lower resistivity " << lower);
        set_lower_layer(1.5, lower);
        ASSERT_TRUE(calculate(1));
        int view = 0;
        Calculate_Jacobian_Elec_Position(view, m);
        const std::string bytes = test_support::read_file(m.grfile_elec_file);
        const int n = m.ndata, positions = m.n_elec_positions;
        ASSERT_EQ(bytes.size(), 4u * 2 * positions * n);
        std::vector<float> j(bytes.size() / 4);
        std::memcpy(j.data(), bytes.data(), bytes.size());
        for (int p = 0; p < positions; ++p)
            for (int component = 0; component < 2; ++component) {
                const std::vector<double> fd = moved(p, component);
                double scale = 0.0, worst = 0.0;
                for (int d = 0; d < n; ++d)
                    scale = std::max(scale, std::fabs(fd[d]));
                for (int d = 0; d < n; ++d) {
                    const double value = j[std::size_t(component * positions + p) * n + d];
                    worst = std::max(worst, std::fabs(value - fd[d]) / scale);
                    EXPECT_NEAR(value, fd[d], 0.001 * scale)
                        << "electrode " << p + 1 << (component ? " z" : " x") << " datum " << d;
                }
                std::printf("electrode %d %c: largest %.4g, worst difference %.2e of it\n", p + 1,
                            component ? 'z' : 'x', scale, worst);
            }
    }
}

// On 2 node columns a spacing the samples of the last wavenumbers are noise, and electrode 1 at
// x = 0.009 to 0.01 brings the last two samples of pair (1, 3) within 1 % of each other: the
// exponential end through them made that potential jump by 15 % in a move of 0.0005 over the
// half-space, by 1.6 % over 10 ohm-m on 100 ohm-m below 1 spacing (the layer series of equal
// resistivities is the half-space's). Every pair potential of electrode 1 must change as the
// analytic one does, within 0.025 % of its value a step (measured 0.017 %, pair (1, 2), whose
// end is noise too), and stay within 0.5 % of it (measured 0.43 % and 0.47 %).
class PositionOnACoarseMesh : public PositionJacobianPhysics {
  protected:
    PositionOnACoarseMesh() : PositionJacobianPhysics(2) {}
};

TEST_F(PositionOnACoarseMesh, AMoveOfAnElectrodeChangesThePotentialsAsTheAnalyticOnes) {
    data(1);
    const int lead = Proglim.max_electrodes;
    for (const double lower : {rho, 100.0}) {
        set_lower_layer(1.0, lower);
        std::vector<double> pot, exact, pot_before, exact_before;
        for (int step = 0; step <= 8; ++step) {
            const float x = 0.008f + 0.0005f * float(step);
            place_nodes(0, x, 0.0f);
            ASSERT_TRUE(calculate(0));
            pot.clear();
            exact.clear();
            for (int b = 2; b <= nelec; ++b) {
                pot.push_back(m.potential_table_a[index2d(1, b, lead)]);
                exact.push_back(
                    test_support::two_layer_potential(rho, lower, 1.0, b - 1 - double(x)));
                EXPECT_NEAR(pot.back(), exact.back(), 0.005 * exact.back())
                    << "lower " << lower << " x " << x << " pair 1-" << b;
            }
            for (std::size_t i = 0; step > 0 && i < pot.size(); ++i)
                EXPECT_NEAR(pot[i] - pot_before[i], exact[i] - exact_before[i], 2.5e-4 * pot[i])
                    << "lower " << lower << " x " << x << " pair 1-" << i + 2;
            pot_before = pot;
            exact_before = exact;
        }
    }
}

} // namespace

namespace {

// A line long enough that the node-potential tables of its last electrodes start past 2^24
// floats into a wavenumber's block of the potentials file: 1201 electrodes one node column
// apart over 13 node rows (15,847 nodes a table, an odd count, so that every other start is
// odd; a float holds only the even counts between 2^24 and 2^25). Two wavenumbers keep the
// files at 150 MB.
class LongLineJacobian : public testing::Test {
  protected:
    static constexpr int n = 1201, rows = 13, margin = 10;
    LongLineJacobian() : records{test_support::bench_limits(n, rows + 2, 1)} {}
    void SetUp() override {
        ui::install_backend(&backend);
        model::set_work_file_paths(m, Modelresolution, dir.path);
        m.depth_lines[0] = 0.0f;
        for (int r = 1; r < rows; ++r) {
            m.node_row_dz[r - 1] = 0.5f * float(r);
            m.depth_lines[r] = m.depth_lines[r - 1] + m.node_row_dz[r - 1];
        }
        test_support::lay_out_fe_mesh(m, n, margin, 1, rows, 10.0);
        for (int c = 0; c < m.nx_cells * m.nz_cells; ++c)
            m.cell_conductivity[c] = 0.1f;
        m.ngrid_rows = 10;
        m.unit_spacing = 1.0f;
        m.nky = 2;
    }
    void TearDown() override { ui::install_backend(nullptr); }

    test_support::TempDir dir{"vd_longjac"};
    test_support::GlobalRecords records;
    test_support::RecordingBackend backend;
    ModelSettings& m = Modelsettings;
};

// On homogeneous ground the Jacobian of a datum at the right end of the line is the mirror image
// of that of the mirrored datum at the left end: the tables of the right-end electrodes are
// read where the solver wrote them, not a node beside.
TEST_F(LongLineJacobian, IsMirrorSymmetricAtTheEndsOfTheLine) {
    ASSERT_GT(std::int64_t(n - 1) * m.nx_nodes * m.nz_nodes, std::int64_t(1) << 24);
    ASSERT_EQ(m.nx_nodes * m.nz_nodes % 2, 1);
    // Pole-pole and Wenner at the left end, then their mirror images at the right end.
    m.array_type = 1;
    const int c1[4] = {2, 1, n - 1, n}, p1[4] = {3, 2, n - 2, n - 1}, p2[4] = {0, 3, 0, n - 2};
    const int c2[4] = {0, 4, 0, n - 3};
    m.ndata = 4;
    for (int d = 0; d < 4; ++d) {
        m.datum_c1[d] = c1[d], m.datum_c2[d] = c2[d], m.datum_p1[d] = p1[d], m.datum_p2[d] = p2[d];
        m.datum_nelec[d] = 2;
        m.datum_gfactor[d] = float(2.0 * M_PI);
        m.app_resistivity[d] = 10.0f;
    }
    m.jacob = 1;
    m.n_elec_positions = 0;
    const fe::Inputs in = fe::make_inputs(m, Proglim, m.driver_cells_2x, m.potential_table_a,
                                          m.potential_table_b, Potentialtables.fe_vector_a);
    ASSERT_EQ(calresfem_sym_dbl(in).code(), 0);
    for (int e = 1; e <= n; ++e)
        ASSERT_EQ(m.jacob_electrode[e - 1], std::int64_t(e - 1) * m.nx_nodes * m.nz_nodes);
    m.calc_resolution = 0;
    m.jacobian_by_datum = 1;
    ASSERT_EQ(calculate_sensitivity_resolution(m), 0);
    const std::string bytes = test_support::read_file(m.grfile_file);
    ASSERT_EQ(bytes.size(), 4u * 4 * std::size_t(m.sens_nblocks));
    std::vector<float> j(bytes.size() / 4);
    std::memcpy(j.data(), bytes.data(), bytes.size());
    const int cols = m.sens_ncols;
    for (int d = 0; d < 2; ++d) {
        const float* left = j.data() + std::size_t(d) * m.sens_nblocks;
        const float* right = j.data() + std::size_t(d + 2) * m.sens_nblocks;
        double largest = 0.0, worst = 0.0;
        for (int b = 0; b < m.sens_nblocks; ++b)
            largest = std::max(largest, double(std::fabs(left[b])));
        ASSERT_GT(largest, 0.0);
        for (int b = 0; b < m.sens_nblocks; ++b) {
            const int mirror = (b / cols) * cols + (cols - 1 - b % cols);
            worst = std::max(worst, std::fabs(double(right[mirror]) - left[b]) / largest);
        }
        EXPECT_LT(worst, 1e-4) << "datum " << d;
    }
}

} // namespace

namespace {

// A Wenner line of 21 electrodes 1 m apart at `nodes` nodes a spacing over 100 ohm-m, its rows
// `top` metres thick down to 1 m (two at least) and growing by 1.2 below, to 10 m (nine rows at
// least); with `remote` electrodes C2 2.5 m before the first electrode and P2 25 m along the
// line 2 m beside it, which the Wenner data do not use but about which the calculation cuts
// columns. (Farther off the line a remote electrode makes ground that is not one medium take
// finer wavenumbers, so that a block perturbed on the half-space would change them too.)
std::string rows_model(int nodes, double top, bool remote = false) {
    std::vector<double> depths;
    double z = 0.0, step = top;
    while (z < 1.0 - 1e-6 || depths.size() < 2)
        depths.push_back(z += top);
    while (z < 10.0 || depths.size() < 9)
        depths.push_back(z += step *= 1.2);
    std::ostringstream f;
    f << "Rows near the surface\n21\n6\n0\n1.0\n";
    if (remote) f << "Far electrodes\nC2 electrode location\n-2.5 0\nP2 electrode location\n25 2\n";
    f << "2\n0 1\n1\n" << nodes << "\n100\n" << depths.size() << "\n";
    for (double d : depths)
        f << d << " ";
    f << "\n";
    for (std::size_t r = 0; r < depths.size(); ++r)
        f << "0\n";
    f << "1\n";
    return f.str();
}

} // namespace

namespace {

// The worst difference of the block Jacobian of the record's work files from the derivative of
// the data of the calculation without them (a block perturbed by 2 %), over `blocks`, in parts
// of each block's largest value over the data; a block perturbed by `step`, if given.
double worst_jacobian_error(ModelSettings& m, const std::vector<int>& blocks, double step = 0.0) {
    const std::vector<float> j = block_jacobian(m);
    EXPECT_EQ(j.size(), std::size_t(m.ndata) * m.sens_nblocks);
    double worst = 0.0;
    for (const int b : blocks) {
        const std::vector<double> fd =
            step > 0.0
                ? block_test::block_derivative(
                      m, b, step, [](ModelSettings& r) { return block_test::ln_apparent(r); })
                : block_test::ln_apparent_derivative(m, b);
        double scale = 0.0;
        for (const double v : fd)
            scale = std::max(scale, std::fabs(v));
        for (int d = 0; d < m.ndata; ++d) {
            const double error = std::fabs(j[std::size_t(d) * m.sens_nblocks + b] - fd[d]) / scale;
            EXPECT_LT(error, jacobian_tolerance) << "block " << b << " datum " << d;
            worst = std::max(worst, error);
        }
    }
    return worst;
}

// The model `text` calculated without and with the sensitivity work files: the data are the same,
// the files are written (on the model's rows with `cut` rows more), and the block Jacobian of
// `blocks` is the derivative of the data (a block perturbed by `step`, if given, else by 2 %).
void expect_the_derivative_of_the_data(const std::string& text, int cut,
                                       const std::vector<int>& blocks, double step = 0.0) {
    CalculatedModel f(text);
    ModelSettings& m = f.m;
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    f.calculate(0);
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    const std::vector<float> without = f.apparent();
    f.h.take_output();
    f.calculate(1);
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    const std::vector<float> with = f.apparent();
    double worst_data = 0.0;
    for (int d = 0; d < m.ndata; ++d)
        worst_data = std::max(worst_data, std::fabs(double(with[d]) / without[d] - 1.0));
    EXPECT_LT(worst_data, 1e-6);
    const std::string boxes = f.h.take_output();
    EXPECT_EQ(boxes.find("sensitivity"), std::string::npos) << boxes;
    ASSERT_EQ(m.sens_potentials_ready, 1);
    EXPECT_EQ(m.sens_work_nz, m.nz_nodes + cut);
    const double worst = worst_jacobian_error(m, blocks, step);
    std::printf("%d rows cut: data %.2e off, Jacobian %.2e of the largest\n", cut, worst_data,
                worst);
}

} // namespace

// The calculation cuts rows near the surface thicker than 1.2 node spacings. The one with the
// sensitivity work files kept them, as the files held the model's own cells: the data of rows
// half a spacing thick at 4 nodes a spacing read 11.3 % off instead of 0.83 % (a spacing thick
// at 2 nodes 20.3 % instead of 7.6 %, rows of a quarter at 8 nodes 2.5 % instead of 0.26 %);
// then such a model was calculated without the files, and had no sensitivity values. The files
// hold the cut rows now, as the calculation without them solves on (and the columns it cuts
// about remote electrodes then), and a block's cells are the cells its own were cut into: the
// data are those without the files, and the Jacobian of the top blocks (on the cut rows), of
// the end blocks and of deeper ones is their derivative.
TEST(SensitivityOptionRows, TheDataAndTheJacobianAreThoseOfTheCalculationWithoutTheFiles) {
    struct Case {
        double top;
        int nodes;
        bool remote;
        int cut; ///< rows the calculation adds
    };
    const Case cases[] = {{0.25, 4, false, 0}, {0.5, 2, false, 0},  {0.5, 4, false, 2},
                          {1.0, 2, false, 1},  {0.25, 8, false, 4}, {0.5, 4, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows of " << c.top << " m at " << c.nodes << " nodes"
                                        << (c.remote ? " with remote electrodes" : ""));
        const int cols = 20;
        expect_the_derivative_of_the_data(rows_model(c.nodes, c.top, c.remote), c.cut,
                                          {0, 5, cols - 1, cols + 5, 3 * cols + 2});
        if (c.remote) {
            EXPECT_GT(Modelsettings.sens_work_nx, Modelsettings.nx_nodes);
        }
    }
}

// Under water the calculation cuts the water rows within half a unit spacing of the floor to 0.7
// node spacings and the ground rows within a unit spacing below it to 1.2; the water rows follow
// from the water's depth, so that the user could not make them thin enough for the sensitivity
// values. With the work files on the cut rows, water a spacing deep (its lowest water rows cut),
// 1.5 spacings over ground rows of half a spacing (the ground rows cut), over rows of a quarter
// (none cut), and the example of 2 m of water on a line 2 m apart, have sensitivity values that
// are the derivative of their data, in the water, at its floor and below.
TEST(SensitivityOptionRows, UnderWaterTheJacobianIsTheDerivativeOfTheData) {
    const auto water_model = [](double depth, const char* rows) {
        std::ostringstream f;
        f << "Water rows\n21\n6\n1\n20.0 0.0 20.0 " << depth << "\n1.0\n2\n0 1\n1\n4\n100\n9\n"
          << rows << "\n";
        for (int r = 0; r < 9; ++r)
            f << "0\n";
        f << "1\n";
        return f.str();
    };
    struct Case {
        std::string text;
        int cut;
        int water_rows; ///< block rows in the water
    };
    const Case cases[] = {
        {water_model(1.0, "0.25 0.5 0.75 1 1.5 2 3 4 6"), 2, 4},
        {water_model(1.5, "0.5 1 1.5 2 2.5 3 4 5 6"), 2, 6},
        {water_model(1.5, "0.25 0.5 0.75 1 1.5 2 3 4 6"), 0, 6},
        {test_support::read_file(std::string(VELDARIN_SOURCE_DIR) + "/examples/water_layer.mod"), 2,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, c.text.find('\n')) + ", " + std::to_string(c.cut) +
                     " rows cut");
        const int cols = c.text.rfind("Water rows", 0) == 0 ? 20 : 24;
        const int floor = c.water_rows * cols;
        expect_the_derivative_of_the_data(c.text, c.cut,
                                          {5, floor - cols + 7, floor + 9, floor + 2 * cols + 3});
    }
}

namespace {

// 21 electrodes 1 m apart at 4 nodes a spacing, rows 0.25 to 6 m, of array file code `code`
// with the offset line (of the arrays that have one): 100 ohm-m throughout, or `top` ohm-m 1 m
// thick on `base`; under 20 ohm-m water `water` m deep, if given.
std::string offset_array_model(int code, double top, double base, double water = 0.0) {
    std::ostringstream f;
    f << "Offset array\n21\n6\n";
    if (water > 0.0)
        f << "1\n20.0 0.0 20.0 " << water << "\n";
    else
        f << "0\n";
    f << "1.0\n2\n0 1\n2\n4\n" << top << " " << base << "\n9\n0.25 0.5 0.75 1 1.5 2 3 4 6\n";
    for (int r = 0; r < 9; ++r)
        f << (r < 4 ? 0 : 1) << "\n";
    f << code << "\n";
    if (code == 8 || code == 10) f << "1.0\n";
    return f.str();
}

} // namespace

// The equatorial dipole-dipole reads its pair's section-plane potential less that at the
// strike offset, the offset pole-dipole its pairs' potentials at the offset, by the strike
// transforms, which continue the samples beyond the resolved wavenumbers towards the ground at
// the electrodes and take the spline of the logarithm of their ratios: the section-plane
// weights times 1 - cos(k s) (cos(k s)) made the equatorial Jacobian up to 13.9 % of a block's
// largest value off the derivative of the data on the half-space, 43.7 % over 100 ohm-m 1 m
// thick on 10 ohm-m and 36.2 % over 1000 on 1, near the surface under a = 1 and 2, 41.9 % under
// 1 m of water on 10 ohm-m (the offset pole-dipole 5.3 and 13.6 %). The Jacobian is the
// derivative of the data on the half-space, over both layers and under the water, the blocks at
// the electrodes (whose ground the continuation takes) among them. On the half-space a block is
// perturbed by 0.5 %: there the ratio at the last resolved wavenumber lies next to the limit, and a
// block at an electrode changed by 2 % takes the transform from the held ratio to the continuation,
// whose slope differs (the secant of datum 1 read 0.2696 where steps of 0.5 and 0.1 % read 0.2865,
// as the Jacobian). Over the layers by 2 %, the step of the other tests (over 1000 on 1 the data of
// 0.5 % read a deep block 7.4e-4 of its largest off, by 2 % 2.9e-4).
TEST(OffsetArrayJacobian, IsTheDerivativeOfTheData) {
    struct Case {
        int code;
        double top, base, water;
        int cut; ///< rows the calculation adds
    };
    const Case cases[] = {{8, 100, 100, 0, 0}, {8, 100, 10, 0, 0},   {8, 1000, 1, 0, 10},
                          {8, 100, 10, 1, 2},  {10, 100, 100, 0, 0}, {10, 100, 10, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "array " << c.code << ", " << c.top << " on " << c.base
                                        << " under water " << c.water << " m deep");
        const int cols = 20;
        expect_the_derivative_of_the_data(offset_array_model(c.code, c.top, c.base, c.water), c.cut,
                                          {0, 5, cols - 1, cols + 5, 3 * cols + 2, 4 * cols + 9},
                                          c.top == c.base ? 0.005 : 0.02);
    }
}

namespace {

// The electrode-position Jacobian of the model `text` calculated with the work files, in
// parts of each column's largest value, against the change of its data when electrode 1 or 2
// moves by +-0.0025 spacings along the line, then up (the nodes under the surface with it), and
// the calculation is made again; the worst difference. With `change_to`, the data are those of
// that array formed from the potentials by an array change after the calculation.
double worst_position_error(const std::string& text, double tolerance, int change_to = 0) {
    CalculatedModel f(text);
    ModelSettings& m = f.m;
    EXPECT_EQ(m.model_read, 1) << f.h.output();
    f.calculate(1);
    if (change_to > 0) {
        m.array_type = change_to;
        calappmod(m, Proglim, Potentialtables, 0, nullptr);
    }
    EXPECT_EQ(m.data_ready, 1) << f.h.output();
    int view = 0;
    Calculate_Jacobian_Elec_Position(view, m);
    const std::string bytes = test_support::read_file(m.grfile_elec_file);
    const int n = m.ndata, positions = m.n_elec_positions;
    EXPECT_EQ(bytes.size(), 4u * 2 * positions * n) << f.h.output();
    if (bytes.size() != 4u * 2 * positions * n) return 1.0;
    std::vector<float> j(bytes.size() / 4);
    std::memcpy(j.data(), bytes.data(), bytes.size());
    const double h = 0.0025;
    double worst = 0.0;
    for (int p = 0; p < positions; ++p)
        for (int component = 0; component < 2; ++component) {
            float* moved = component == 0 ? m.elec_x : m.elec_z;
            const float at = moved[p];
            std::vector<double> ln[2];
            for (int side = 0; side < 2; ++side) {
                moved[p] = at + float(side == 0 ? h : -h);
                model::place_mesh_nodes(m);
                ln[side] = block_test::ln_apparent(m);
            }
            moved[p] = at;
            model::place_mesh_nodes(m);
            std::vector<double> change;
            double scale = 0.0;
            for (int d = 0; d < n; ++d) {
                change.push_back((std::exp(ln[0][d]) - std::exp(ln[1][d])) / (2.0 * h));
                scale = std::max(scale, std::fabs(change.back()));
            }
            for (int d = 0; d < n; ++d) {
                const double value = j[std::size_t(component * positions + p) * n + d];
                const double error = std::fabs(value - change[std::size_t(d)]) / scale;
                EXPECT_LT(error, tolerance)
                    << "electrode " << p + 1 << (component ? " z" : " x") << " datum " << d + 1
                    << ": J " << value << ", change " << change[std::size_t(d)];
                worst = std::max(worst, error);
            }
        }
    return worst;
}

} // namespace

// The equatorial dipole-dipole and the offset pole-dipole read their pairs by the strike
// transforms (the spline of the logarithm of the ratios V / K0(k d), continued towards the
// ground at the electrodes): the electrode-position Jacobian took the section-plane terms times
// 1 - cos(k s) (cos(k s)) on the linear rule of the transform, and read up to 25.6 and 50.2 % of
// a column's largest value off the change of the equatorial data on the half-space and over
// 100 ohm-m 1 m thick on 10 ohm-m, the offset pole-dipole 28.1 and 39.4 % (electrode 1 along
// the line). Each pair now takes the derivative of its transform, as the block Jacobian:
// within 5.5e-4, 1.5e-4, 5.2e-3 and 4.7e-4; the equatorial data an array change forms from the
// dipole-dipole's calculation 6.8e-3 and 1.5e-3 (25.6 and 50.2 % before). The tolerance is set
// from the dipole-dipole's own on the linear rule on these grounds, 4.4e-3 and 1.28e-2. The
// in-line arrays' pairs take the derivative of their section-plane integrals now too: over the
// layers the dipole-dipole, pole-dipole and Wenner within 6.4e-4, 4.4e-4 and 5.4e-4 (1.28e-2,
// 1.31e-2 and 8.8e-3 on the linear rule); on the half-space the dipole-dipole 5.5e-3 (4.4e-3),
// the vertical shift of electrode 1 under the far data, which the rule does not form. Steps
// of 0.0025 spacings: steps of 0.01 cross jumps of the offset data (over 100 on 10 ohm-m at 8
// nodes a spacing the offset pole-dipole's first datum rises 0.147 a step of 0.0025, and 0.233
// between 0.005 and 0.0075).
TEST(OffsetArrayPositionJacobian, IsTheChangeOfTheDataWhenAnElectrodeMoves) {
    struct Case {
        int code;
        double top, base;
        int change_to = 0; ///< the array the data are changed to after the calculation
        double tolerance = 1.5e-2;
    };
    const Case cases[] = {{8, 100, 100},          {8, 100, 10},          {10, 100, 100},
                          {10, 100, 10},          {3, 100, 100, 8},      {3, 100, 10, 8},
                          {3, 100, 100, 0, 6e-3}, {3, 100, 10, 0, 1e-3}, {6, 100, 10, 0, 1e-3},
                          {1, 100, 10, 0, 1e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "array " << c.code << " changed to " << c.change_to
                                        << ", " << c.top << " on " << c.base);
        const double worst = worst_position_error(offset_array_model(c.code, c.top, c.base),
                                                  c.tolerance, c.change_to);
        std::printf("array %d (changed to %d), %g on %g: worst %.2e of a column's largest\n",
                    c.code, c.change_to, c.top, c.base, worst);
    }
}
