// The "Modified 9-point" formulation on cells of every shape: its cell block against the
// potentials the 2.5-D equation has in closed form, and the driver against the half-space and
// two-layer potentials on meshes of 2 to 16 node columns a spacing and rows thinner, as thick
// as and thicker than the columns are wide, beside the five-point formulation on the same mesh.
#include "default_mesh.h"
#include "fdsolve/fdsolve.h"
#include "fdsolve/ninepoint.h"

#include "support/layered_earth.h"
#include "support/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

using fd_test::Model;
using model::SolverStatus;

// The equation a node (x, z) of a uniform grid of dx x dz cells of conductivity 1 sets for
// wavenumber k, applied to the potential V: the sum of its four cells' blocks.
template <class Potential>
double interior_residual(double dx, double dz, double k, double x, double z, Potential V) {
    const fd::NinePointCell c(1.0, dx, dz, k * k, fd::fitted_mass_weight(k * dx),
                              fd::fitted_mass_weight(k * dz));
    double sum = 0.0;
    for (int sx : {-1, 1})
        for (int sz : {-1, 1})
            sum += c.diagonal * V(x, z) + c.along_x * V(x + sx * dx, z) +
                   c.along_z * V(x, z + sz * dz) + c.across * V(x + sx * dx, z + sz * dz);
    return sum;
}

TEST(NinePointCell, PotentialsOfTheEquationOnCellsOfEveryShape) {
    for (double dx : {0.0625, 0.25, 0.5, 1.0})
        for (double dz : {0.05, 0.25, 0.5, 2.0})
            for (double k : {0.0, 0.01, 0.4, 2.0, 8.0, 40.0}) {
                const fd::NinePointCell c(1.0, dx, dz, k * k, fd::fitted_mass_weight(k * dx),
                                          fd::fitted_mass_weight(k * dz));
                // Nodes across the cell never couple positively, and the checkerboard
                // potential keeps two thirds of the five-point block's stiffness, 2 (h + v),
                // with the wavenumber term's share 1/4 - beta_x - beta_z: the matrix stays
                // positive definite on cells of any shape.
                EXPECT_LE(c.across, 0.0) << dx << " " << dz << " " << k;
                const double h = dz / (2 * dx), v = dx / (2 * dz);
                const double mass =
                    k * k * dx * dz *
                    (0.25 - fd::fitted_mass_weight(k * dx) - fd::fitted_mass_weight(k * dz));
                EXPECT_NEAR(c.diagonal - c.along_x - c.along_z + c.across,
                            4.0 / 3.0 * (h + v) + mass, 1e-9 * (h + v + k * k * dx * dz))
                    << dx << " " << dz << " " << k;
                EXPECT_NEAR(c.diagonal + c.along_x + c.along_z + c.across, k * k * dx * dz / 4,
                            1e-12 * (1.0 + k * k * dx * dz));
                // exp(+-k x) and exp(+-k z) solve -div grad V + k^2 V = 0: exactly, at any
                // k dx and k dz; a linear potential solves it at k = 0.
                const double scale = c.diagonal + std::fabs(c.along_x) + std::fabs(c.along_z);
                auto along_x = [k](double x, double) { return std::exp(k * x); };
                auto along_z = [k](double, double z) { return std::exp(-k * z); };
                EXPECT_NEAR(interior_residual(dx, dz, k, 0.3, 0.7, along_x), 0.0,
                            1e-12 * scale * std::exp(k * (0.3 + dx)))
                    << dx << " " << dz << " " << k;
                EXPECT_NEAR(interior_residual(dx, dz, k, 0.3, 0.7, along_z), 0.0,
                            1e-12 * scale * std::exp(-k * (0.7 - dz)))
                    << dx << " " << dz << " " << k;
                if (k == 0.0) {
                    auto linear = [](double x, double z) { return 3 * x - z; };
                    EXPECT_NEAR(interior_residual(dx, dz, k, 0.3, 0.7, linear), 0.0, 1e-12 * scale);
                }
            }
    // The fourth-order weight 1/12 for resolved wavenumbers, 1/(k h)^2 - e^(-k h) beyond;
    // between, the closed form in extended precision (its difference cancels below 0.05).
    EXPECT_EQ(fd::fitted_mass_weight(0.0), 1.0 / 12.0);
    for (long double x : {0.01L, 0.0499L, 0.0501L, 0.3L, 3.0L}) {
        const long double s = std::sinh(x / 2);
        EXPECT_NEAR(fd::fitted_mass_weight(double(x)), double(1 / (x * x) - 1 / (4 * s * s)), 1e-13)
            << double(x);
    }
    EXPECT_NEAR(fd::fitted_mass_weight(20.0), 1.0 / 400.0 - std::exp(-20.0), 1e-15);
}

// Fourth order on cells of every shape: on V = exp(a x) cos(b z) with a^2 = k^2 + b^2, a
// potential of the equation that varies along both axes, a node's residual per unit area falls
// at least sixteen times as the cells halve (on square cells at k = 0, the harmonic potentials'
// case, sixty-four times). The earlier block, second order on cells that are not square, fell
// four times there.
TEST(NinePointCell, FourthOrderOnCellsOfEveryShape) {
    for (double ratio : {0.2, 0.5, 1.0, 2.0, 5.0})
        for (double k : {0.0, 0.5, 2.0}) {
            const double b = 0.8, a = std::sqrt(k * k + b * b);
            auto V = [&](double x, double z) { return std::exp(a * x) * std::cos(b * z); };
            auto residual = [&](double h) {
                const double dx = h, dz = h / ratio;
                return std::fabs(interior_residual(dx, dz, k, 0.3, 0.7, V)) / (dx * dz);
            };
            const double coarse = residual(0.1), fine = residual(0.05);
            EXPECT_GT(coarse / fine, 14.0) << ratio << " " << k;
        }
}

// The spread source of a surface node with cells of one size either side: for resolved
// wavenumbers two thirds of the current at the node, a twelfth at each side node and a sixth
// at the node below (the fourth-order weights folded at the surface); at k h >> 1 all of it at
// the node.
TEST(NinePointCell, SpreadSourceOfASurfaceNode) {
    const float dx[2] = {0.25f, 0.25f}, dz[2] = {0.25f, 0.5f}, sigma[4] = {2.0f, 2.0f, 1.0f, 1.0f};
    fd::Geometry g;
    g.nx = g.nz = 3;
    g.dx_table = dx;
    g.dz_table = dz;
    g.conductivity = sigma;
    const int column = 2, row = 1;
    const fd::Stencil resolved = fd::nine_point_source(g, column, row, 1e-6);
    EXPECT_NEAR(resolved.centre, 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(resolved.left, 1.0 / 12.0, 1e-9);
    EXPECT_NEAR(resolved.right, 1.0 / 12.0, 1e-9);
    EXPECT_NEAR(resolved.below, 1.0 / 6.0, 1e-9);
    EXPECT_EQ(resolved.above, 0.0);
    const fd::Stencil steep = fd::nine_point_source(g, column, row, 400.0);
    EXPECT_NEAR(steep.centre, 1.0, 1e-3);
    // Cells of different widths either side: the spread keeps the node's place (no first
    // moment) and its second moment. (The wavenumber term's own column would move the source
    // a sixth of the difference towards the wider cell.)
    const float uneven[2] = {0.2f, 0.3f};
    g.dx_table = uneven;
    const fd::Stencil moved = fd::nine_point_source(g, column, row, 1e-6);
    EXPECT_NEAR(moved.right * 0.3 - moved.left * 0.2, 0.0, 1e-7);
    EXPECT_NEAR(moved.right * 0.09 + moved.left * 0.04, (0.008 + 0.027) / (6 * 0.5), 1e-7);
    // A contact through the node (1 | 10): each side keeps its conductivity's share, a
    // sixty-sixth of the current on the resistive side and ten on the conductive one (evened as
    // one ground's, a twelfth each), and on cells of different widths its place by their sizes.
    const float contact[4] = {1.0f, 10.0f, 1.0f, 10.0f};
    g.conductivity = contact;
    g.dx_table = dx;
    const fd::Stencil sides = fd::nine_point_source(g, column, row, 1e-6);
    EXPECT_NEAR(sides.left, 1.0 / 66.0, 1e-9);
    EXPECT_NEAR(sides.right, 10.0 / 66.0, 1e-9);
    EXPECT_NEAR(sides.below, 1.0 / 6.0, 1e-9);
    g.dx_table = uneven;
    const fd::Stencil sides_moved = fd::nine_point_source(g, column, row, 1e-6);
    EXPECT_NEAR(sides_moved.right / 10.0 * 0.3 - sides_moved.left * 0.2, 0.0, 1e-7);
    for (const fd::Stencil& s : {resolved, steep, moved, sides, sides_moved})
        EXPECT_NEAR(s.centre + s.left + s.right + s.above + s.below, 1.0, 1e-12);
}

// A mesh: node columns a spacing and row spacings.
struct Mesh {
    const char* name;
    int per_spacing;
    std::vector<float> rows;
};
Mesh program_depths(int per_spacing, float factor) {
    return {"program's depths", per_spacing, Model::default_rows(factor)};
}
Mesh given_depths(int per_spacing, float first) {
    return {"given depths", per_spacing, Model::given_rows(first)};
}

// Worst |value / analytic - 1| of the potentials of a half-space over pole-pole (distances 1
// to 4), Wenner (a = 1 to 3) and dipole-dipole (a = 1, n = 1 to 4) data starting at
// electrodes 5 to 8 of 21.
double worst_half_space_error(const Mesh& mesh, fd_test::Driver run) {
    Model model(21);
    model.lay_out(mesh.per_spacing, mesh.rows);
    if (run == calaresforward_9pt) model.grade(1.2f);
    EXPECT_EQ(model.run(run).status, SolverStatus::ok) << mesh.name;
    auto pot = [&](int a, int b) { return model.pot(std::min(a, b), std::max(a, b)); };
    auto v = [&](int c1, int c2, int p1, int p2) {
        return pot(c1, p1) - pot(c1, p2) - pot(c2, p1) + pot(c2, p2);
    };
    double worst = 0.0;
    auto take = [&worst](double ratio) { worst = std::max(worst, std::fabs(ratio - 1.0)); };
    for (int e = 5; e <= 8; ++e) {
        for (int d = 1; d <= 4; ++d)
            take(2 * pi * d * pot(e, e + d));
        for (int a = 1; a <= 3; ++a)
            take(2 * pi * a * v(e, e + 3 * a, e + a, e + 2 * a));
        for (int n = 1; n <= 4; ++n)
            take(pi * n * (n + 1) * (n + 2) * v(e + 1, e, e + 1 + n, e + 2 + n));
    }
    return worst;
}

class NinePoint : public ::testing::Test {
  protected:
    void SetUp() override { Modelsettings.distributed_source = 0; }
    test_support::GlobalRecords records_;
};

// Cells from 3.3 times wider than tall to 7.2 times taller than wide, the nine-point
// formulation on the mesh graded as the calculation grades its mesh (rows and margins growing
// by 1.2, reaching twice as far), the five-point one on the mesh itself. Tolerances are the
// nine-point formulation's measured worst errors, rounded up: it is 0.12 to 0.57 % off, 2.5 %
// with two nodes a spacing and rows of half a spacing; the five-point formulation 1.5, 3.6,
// 9.9, 1.6, 1.3, 3.0, 3.4, 12.5, 0.20 and 0.28 % off; the earlier nine-point block, second
// order on cells that are not square, was held to 0.95, 3.2, 4.1, 0.95, 0.6, 0.17, 0.71, 2.8,
// 0.12 and 0.47 % on the meshes themselves.
TEST_F(NinePoint, HalfSpaceOnCellsOfEveryShape) {
    const struct {
        Mesh mesh;
        double tolerance;
    } cases[] = {
        {program_depths(2, 1.0f), 0.0016},   // 0.5 x 0.25 at the surface
        {program_depths(2, 0.6f), 0.006},    // 0.5 x 0.15
        {given_depths(2, 0.5f), 0.026},      // square
        {program_depths(4, 1.0f), 0.0019},   // square
        {given_depths(4, 0.1f), 0.0032},     // 0.25 x 0.1
        {program_depths(8, 1.0f), 0.0023},   // 0.125 x 0.25
        {program_depths(16, 1.0f), 0.0013},  // 0.0625 x 0.25
        {program_depths(16, 1.8f), 0.002},   // 0.0625 x 0.45
        {given_depths(16, 0.0625f), 0.0015}, // square
        {program_depths(4, 0.8f), 0.0017},   // 0.25 x 0.2
    };
    for (const auto& c : cases) {
        const double nine = worst_half_space_error(c.mesh, calaresforward_9pt);
        const double five = worst_half_space_error(c.mesh, calaresforward_dbl);
        const double first = c.mesh.rows[0];
        EXPECT_LT(nine, c.tolerance) << c.mesh.name << " " << c.mesh.per_spacing << " " << first;
        EXPECT_LE(nine, five) << c.mesh.name << " " << c.mesh.per_spacing << " " << first;
    }
}

// Worst |value / image series - 1| of the pole-pole potentials (distances 1 to 6, from
// electrodes 5 to 8 of 21) of a layer of rho1 one unit spacing thick over rho2.
double worst_two_layer_error(const Mesh& mesh, fd_test::Driver run, double rho1, double rho2) {
    Model model(21);
    model.lay_out(mesh.per_spacing, mesh.rows);
    if (run == calaresforward_9pt) model.grade(1.2f);
    model.layers(rho1, rho2, 1.0);
    EXPECT_EQ(model.run(run).status, SolverStatus::ok) << mesh.name;
    double worst = 0.0;
    for (int e = 5; e <= 8; ++e)
        for (int d = 1; d <= 6; ++d)
            worst = std::max(worst,
                             std::fabs(model.pot(e, e + d) /
                                           test_support::two_layer_potential(rho1, rho2, 1.0, d) -
                                       1.0));
    return worst;
}

// The layer's floor on a grid line of every mesh, the formulations' meshes as above. The
// nine-point formulation is 0.12 and 0.15, 0.15 and 0.34, 0.26 and 1.8, 1.5 and 0.06 % off;
// the five-point formulation 0.26 and 1.5, 0.60 and 4.7, 1.4 and 8.6, 3.4 and 2.9 % off; the
// earlier nine-point block was held to 0.22 and 1.45, 0.42 and 3.6, 0.65 and 3.5, 3.45 and
// 0.55 %. (A
// resistive base at one spacing leaves 1.5 % at 16 columns a spacing, 3.4 % on the mesh that
// reaches half as far: the mesh's sides assume homogeneous ground.)
TEST_F(NinePoint, TwoLayerEarthOnCellsOfEveryShape) {
    const struct {
        Mesh mesh;
        double resistive_base, conductive_base;
    } cases[] = {
        {program_depths(2, 1.0f), 0.0013, 0.0016},
        {given_depths(2, 0.1f), 0.0016, 0.0036},
        {given_depths(2, 0.5f), 0.0028, 0.019},
        {program_depths(16, 1.0f), 0.016, 0.0007},
    };
    for (const auto& c : cases) {
        const double first = c.mesh.rows[0];
        for (const bool resistive : {true, false}) {
            const double rho1 = resistive ? 10.0 : 100.0, rho2 = resistive ? 100.0 : 10.0;
            const double nine = worst_two_layer_error(c.mesh, calaresforward_9pt, rho1, rho2);
            const double five = worst_two_layer_error(c.mesh, calaresforward_dbl, rho1, rho2);
            EXPECT_LT(nine, resistive ? c.resistive_base : c.conductive_base)
                << c.mesh.per_spacing << " " << first << " " << rho1;
            EXPECT_LE(nine, five) << c.mesh.per_spacing << " " << first << " " << rho1;
        }
    }
}

// The arrays with a second line read their data from the strike table: the equatorial
// dipole-dipole the potential of a pair d spacings apart less that at d across the offset s
// (difference d = 1 to 5), the offset pole-dipole that at the offset (the datum C1 across from
// electrode e, P1 and P2 at e + d and e + d + 1, d = 1 to 5); worst |value / exact - 1| over
// the pairs from electrodes 8 to 10 of 21, per cent.
struct SecondLine {
    double equatorial = 0.0, pole_dipole = 0.0;
};
struct Earth {
    const char* name;
    double rho1, rho2;
    int rows; // of the top layer (of 0.25, then 0.35 growing by 1.1); 0: a half-space of rho1
};
SecondLine second_line_errors(const Earth& e, int per_spacing, double s_equatorial,
                              double s_pole_dipole, fd_test::Driver run) {
    SecondLine worst;
    for (const int array_type : {8, 10}) {
        Model model(21);
        model.lay_out(per_spacing, Model::given_rows(0.25f));
        const double h = std::accumulate(model.dz.begin(), model.dz.begin() + e.rows, 0.0);
        model.layers(e.rho1, e.rows > 0 ? e.rho2 : e.rho1, e.rows > 0 ? h : 1.0);
        const double s = array_type == 8 ? s_equatorial : s_pole_dipole;
        model.offset = float(s);
        fd::Inputs in = model.inputs();
        in.array_type = array_type;
        EXPECT_EQ(run(in).status, SolverStatus::ok) << e.name;
        auto potential = [&](double d, double offset) {
            const double r = std::hypot(d, offset);
            return e.rows > 0 ? test_support::two_layer_potential(e.rho1, e.rho2, h, r)
                              : e.rho1 / (2 * pi * r);
        };
        for (int a = 8; a <= 10; ++a)
            for (int d = 1; d <= 5; ++d) {
                double& w = array_type == 8 ? worst.equatorial : worst.pole_dipole;
                const double value =
                    array_type == 8 ? model.offset_pot(a, a + d)
                                    : model.offset_pot(a, a + d) - model.offset_pot(a, a + d + 1);
                const double exact = array_type == 8 ? potential(d, 0.0) - potential(d, s)
                                                     : potential(d, s) - potential(d + 1, s);
                w = std::max(w, 100.0 * std::fabs(value / exact - 1.0));
            }
    }
    return worst;
}

// Equatorial dipole-dipole (offset 1.5 spacings) and offset pole-dipole (1) over layers half a
// spacing to two spacings thick of 200 over 20 ohm-m and the reverse, and a half-space at
// offsets 0.5 to 3, at two and four nodes a spacing: each formulation within its measured
// error. The strike transforms held the ratio of the last sample the mesh resolves: on the
// layers at two nodes a spacing both formulations were 15 to 29 % off; at four, over the
// resistive layers, the nine-point formulation 3.3 and 8.0 % (the five-point one 2.1 and
// 4.2, its samples reading high where the transform read low). Now at four nodes a spacing the
// nine-point's worst over the layers is below the five-point's; it trails it over the
// conductive layers by up to 0.5 % (its samples of the last resolved wavenumbers read low by
// (k h)^2 / 12, h the node spacing). At two nodes a spacing the cells are twice as wide as tall,
// where the nine-point block is the five-point one: the two are within 0.4 % of each other on
// the layers. The offset pole-dipole's part below the first wavenumber comes from the tail of
// the first two samples: with the first ratio held there, every datum over the resistive base
// read 0.1 to 0.35 % low, which hid as much of the near data's own error (20 over 200 ohm-m at
// four nodes a spacing, five-point: 0.39 and 0.47 %, now 0.57 and 0.71; nine-point 0.30 and
// 0.47, now 0.14 and 0.21).
TEST_F(NinePoint, SecondLineArraysOverLayeredEarths) {
    const Earth half_space{"half-space", 100.0, 100.0, 0},
        earths[] = {{"200 over 20, 1", 200, 20, 4},   {"20 over 200, 1", 20, 200, 4},
                    {"200 over 20, 0.5", 200, 20, 2}, {"20 over 200, 0.5", 20, 200, 2},
                    {"200 over 20, 2.2", 200, 20, 7}, {"20 over 200, 2.2", 20, 200, 7}};
    struct Case {
        const Earth& earth;
        int per_spacing;
        double s_equatorial, s_pole_dipole;
        SecondLine five, nine; // bounds, per cent
    };
    const Case cases[] = {
        {half_space, 2, 1.5, 1.0, {0.87, 0.52}, {0.75, 0.4}},
        {half_space, 2, 0.5, 3.0, {0.92, 0.44}, {0.78, 0.95}},
        {half_space, 2, 3.0, 0.5, {0.75, 0.56}, {0.69, 0.44}},
        {half_space, 4, 1.5, 1.0, {1.13, 0.59}, {1.15, 0.37}},
        {half_space, 4, 0.5, 3.0, {1.32, 0.71}, {1.46, 0.54}},
        {half_space, 4, 3.0, 0.5, {0.82, 0.92}, {0.71, 0.47}},
        {earths[0], 2, 1.5, 1.0, {3.1, 2.2}, {2.7, 2.38}},
        {earths[0], 4, 1.5, 1.0, {2.78, 1.58}, {1.2, 0.53}},
        {earths[1], 2, 1.5, 1.0, {2.8, 0.59}, {2.63, 0.52}},
        {earths[1], 4, 1.5, 1.0, {0.62, 0.6}, {0.92, 0.15}},
        {earths[2], 2, 1.5, 1.0, {2.74, 13.0}, {2.46, 13.1}},
        {earths[2], 4, 1.5, 1.0, {7.5, 7.3}, {2.3, 2.75}},
        {earths[3], 2, 1.5, 1.0, {7.3, 1.21}, {7.4, 1.14}},
        {earths[3], 4, 1.5, 1.0, {0.75, 0.49}, {1.24, 0.34}},
        {earths[4], 2, 1.5, 1.0, {0.75, 0.73}, {0.67, 0.58}},
        {earths[4], 4, 1.5, 1.0, {1.11, 0.64}, {1.14, 0.28}},
        {earths[5], 2, 1.5, 1.0, {0.84, 0.28}, {0.6, 0.2}},
        {earths[5], 4, 1.5, 1.0, {1.01, 0.75}, {1.03, 0.22}},
    };
    SecondLine five_layers, nine_layers; // the worst over the layers at four nodes a spacing
    for (const Case& c : cases) {
        const SecondLine five = second_line_errors(c.earth, c.per_spacing, c.s_equatorial,
                                                   c.s_pole_dipole, calaresforward_dbl);
        const SecondLine nine = second_line_errors(c.earth, c.per_spacing, c.s_equatorial,
                                                   c.s_pole_dipole, calaresforward_9pt);
        SCOPED_TRACE(std::string(c.earth.name) + ", " + std::to_string(c.per_spacing) +
                     " nodes a spacing, offsets " + std::to_string(c.s_equatorial) + " and " +
                     std::to_string(c.s_pole_dipole));
        EXPECT_LT(five.equatorial, c.five.equatorial);
        EXPECT_LT(five.pole_dipole, c.five.pole_dipole);
        EXPECT_LT(nine.equatorial, c.nine.equatorial);
        EXPECT_LT(nine.pole_dipole, c.nine.pole_dipole);
        if (c.earth.rows > 0 && c.per_spacing == 4) {
            five_layers = {std::max(five_layers.equatorial, five.equatorial),
                           std::max(five_layers.pole_dipole, five.pole_dipole)};
            nine_layers = {std::max(nine_layers.equatorial, nine.equatorial),
                           std::max(nine_layers.pole_dipole, nine.pole_dipole)};
        }
    }
    EXPECT_LE(nine_layers.equatorial, five_layers.equatorial);
    EXPECT_LE(nine_layers.pole_dipole, five_layers.pole_dipole);
}

} // namespace
