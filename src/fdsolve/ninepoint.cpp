// The cell block of the "Modified 9-point" formulation and its spread source, and the entry
// addition of the band or sparse storage it was written for; the formulation itself
// (fdsolve/ninepoint.h) runs in the sparse storage of the five-point drivers.
//
// The cell block. Write h = sigma dz / (2 dx) and v = sigma dx / (2 dz), the five-point
// formulation's horizontal and vertical terms. Every compact symmetric block that is exact for
// the fluxes of a linear potential through the cell (the bilinear element's) is the five-point
// block (h + v on the diagonal, -h along x, -v along z, nothing across) plus e times the
// checkerboard form (+1 on the diagonal and across, -1 along the edges), which vanishes on
// every linear potential: the bilinear element is e = -(h + v)/3, the five-point one e = 0.
// Divided by the cell's area, the form adds e dx dz / sigma d4/dx2dz2 to the operator, and the
// second differences along x and z leave -(dx^2 d4/dx4 + dz^2 d4/dz4) / 12. On the potentials
// the equation -div grad V + k^2 V = 0 has, the two cancel the fourth-order error of the
// wavenumber term's weights (below) exactly when e = -(h + v)/6: the compact fourth-order
// (Mehrstellen) block, on rectangles of any shape. It is taken on every cell. Its coupling of
// the two nodes of a row turns positive on cells wider than sqrt(5) times their height, as the
// bilinear element's does beyond sqrt(2): the matrix stays positive definite (the checkerboard
// form keeps two thirds of the five-point block's stiffness). Each other choice is second
// order on cells that are not square; the earlier
// block, e = (v - 3 h)/6 held within -(h + v)/4 and 0, cancelled the error of a potential at
// k = 0 along the rows only, and its samples read 0.4 to 2 % low at the wavenumbers that carry
// the arrays with a second line.
//
// The wavenumber term sigma k^2 V gives each cell sigma k^2 dx dz / 4 a corner, of which the
// corner keeps the share 1/4 - (beta_x + beta_z)/2 and passes beta_x / 2 to its neighbour
// along x, beta_z / 2 to that along z (fitted_mass_weight), so that potentials varying as
// exp(+-k x) or exp(+-k z) are reproduced at any k dx, k dz; beta = 1/12 for resolved
// wavenumbers is the fourth-order weight.
//
// A fourth-order block is fourth order for a source spread as its wavenumber term is: the
// current of an electrode goes to its node and the node's neighbours in the shares the node's
// column of the wavenumber term gives them (nine_point_source). On a point source the samples
// read low by the spreading's effect, (k h)^2 / 12 along the rows (8 % at k h = 1).
#include "fdsolve/ninepoint.h"

#include "fdsolve/fdsolve.h"

#include "matrix/band.h"
#include "matrix/sparse.h"

#include <algorithm>
#include <cmath>

namespace fd {

double fitted_mass_weight(double kh) {
    const double x2 = kh * kh;
    // The series of 1/x^2 - 1/(4 sinh^2(x/2)) where the difference would cancel.
    if (kh < 0.05) return 1.0 / 12.0 - x2 / 240.0 + x2 * x2 / 6048.0;
    const double s = std::sinh(0.5 * kh);
    return 1.0 / x2 - 1.0 / (4.0 * s * s);
}

NinePointCell::NinePointCell(double sigma, double dx, double dz, double k2, double beta_x,
                             double beta_z) {
    const double h = sigma * dz * (0.5 / dx), v = sigma * dx * (0.5 / dz);
    const double mass = sigma * k2 * dx * dz;
    const double mx = 0.5 * beta_x * mass, mz = 0.5 * beta_z * mass;
    const double e = -(h + v) / 6.0;
    diagonal = h + v + e + (0.25 * mass - mx - mz);
    along_x = -h - e + mx;
    along_z = -v - e + mz;
    across = e;
}

bool NinePointWeights::prepare(const Geometry& g, double k) {
    if (!x.allocate(g.nx - 1) || !z.allocate(g.nz - 1)) return false;
    for (int i = 1; i < g.nx; ++i)
        x[i - 1] = fitted_mass_weight(k * g.dx(i));
    for (int j = 1; j < g.nz; ++j)
        z[j - 1] = fitted_mass_weight(k * g.dz(j));
    return true;
}

namespace {

// Weights a and b of the neighbours at distances da and db either side of a node rebalanced so
// that the spread has no first moment (the source stays where the node is) and keeps its
// second, a da^2 + b db^2; on cells of one size they stay as they are. On cells of different
// sizes the column of the wavenumber term moves the source towards the wider cell, by a sixth
// of the difference: a remote electrode on a line 0.1 node spacings from the next read its
// potentials up to 1.4 % high. At most a third of the current goes to the two neighbours.
//
// The rule is one of the cells' sizes: where the ground either side differs (conductivities ca and
// cb, the means over the cells on each side; equal for one ground) it rebalances the weights the
// sides' cells give by their sizes alone (a / ca, b / cb) and gives each side its conductivity
// back. The wavenumber term's column gives the neighbour in the conductive ground the larger share,
// as the potential of a point source on a contact asks: it changes slowly there and fast in the
// resistive ground. Evened as one ground's, a node on a contact of 100 | 10 ohm-m put a twelfth of
// its current on its resistive neighbour, five and a half times the term's share, and the data of a
// line with an electrode on a contact read up to 44 % off at 4 nodes a spacing and 10.5 % at 16
// (pole-dipole with a potential electrode on it: 25 % at 6 nodes, 9.3 % at 16; with C2 a spacing
// beside the line on it too, 158 % and 40 %); with the term's shares, within 0.43 % (the five-point
// road 0.5 to 1.9 %).
void centre_pair(double& a, double& b, double da, double db, double ca, double cb) {
    if (a == 0.0 || b == 0.0) return;
    const bool one_ground = ca == cb;
    if (!one_ground) a /= ca, b /= cb;
    const double second = a * da * da + b * db * db, each = second / (da + db);
    a = each / da;
    b = each / db;
    if (!one_ground) a *= ca, b *= cb;
    const double share = a + b;
    if (share > 1.0 / 3.0) a /= 3.0 * share, b /= 3.0 * share;
}

} // namespace

Stencil nine_point_source(const Geometry& g, int column, int row, double k) {
    // The node's column of the wavenumber term (without its factor k^2): each cell around the
    // node keeps sigma dx dz (1/4 - (beta_x + beta_z)/2) at the node and passes sigma dx dz
    // beta_x / 2 to the neighbour along x, sigma dx dz beta_z / 2 to that along z.
    Stencil s{0.0, 0.0, 0.0, 0.0, 0.0};
    // The cells' areas and masses on each side: left, right, above, below.
    double area[4] = {0.0, 0.0, 0.0, 0.0}, mass_of[4] = {0.0, 0.0, 0.0, 0.0};
    double total = 0.0;
    for (int i = column - 1; i <= column; ++i)
        for (int j = row - 1; j <= row; ++j) {
            if (!g.cell(i, j)) continue;
            const double dx = g.dx(i), dz = g.dz(j), mass = g.sigma(i, j) * dx * dz;
            const double bx = fitted_mass_weight(k * dx), bz = fitted_mass_weight(k * dz);
            s.centre += mass * (0.25 - 0.5 * (bx + bz));
            (i < column ? s.left : s.right) += 0.5 * bx * mass;
            (j < row ? s.above : s.below) += 0.5 * bz * mass;
            for (int side : {i < column ? 0 : 1, j < row ? 2 : 3}) {
                area[side] += dx * dz;
                mass_of[side] += mass;
            }
            total += 0.25 * mass;
        }
    if (!(total > 0.0)) return {};
    for (double* w : {&s.left, &s.right, &s.above, &s.below})
        *w /= total;
    // Whether the ground is the same either side along x (row by row) and along z (column by
    // column); where it is not, the mean conductivity of each side's cells.
    bool alike_x = true, alike_z = true;
    for (int j = row - 1; j <= row; ++j)
        if (g.cell(column - 1, j) && g.cell(column, j))
            alike_x = alike_x && g.sigma(column - 1, j) == g.sigma(column, j);
    for (int i = column - 1; i <= column; ++i)
        if (g.cell(i, row - 1) && g.cell(i, row))
            alike_z = alike_z && g.sigma(i, row - 1) == g.sigma(i, row);
    const auto ground = [&](bool alike, int side) {
        return alike ? 1.0 : mass_of[side] / area[side];
    };
    if (column > 1 && column < g.nx)
        centre_pair(s.left, s.right, g.dx(column - 1), g.dx(column), ground(alike_x, 0),
                    ground(alike_x, 1));
    if (row > 1 && row < g.nz)
        centre_pair(s.above, s.below, g.dz(row - 1), g.dz(row), ground(alike_z, 2),
                    ground(alike_z, 3));
    s.centre = 1.0 - s.left - s.right - s.above - s.below;
    return s;
}

} // namespace fd

int add_matrix_entry_dbl(int sparse, int i, int j, int w, double value, double* band, double* lnz,
                         double* diag, const int* xlnz, const int* nzsub, const int* xnzsub,
                         const int* invp) {
    if (sparse != 0) return add_sparse_entry_dbl(value, lnz, i, j, diag, xlnz, nzsub, xnzsub, invp);
    if (i - j > w || j - i > w) return 1;
    band[sym_band_index(i, j, w + 1)] += value;
    return 0;
}
