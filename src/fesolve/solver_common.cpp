// Messages, progress, input checks, remote-electrode placement and transform shared by the
// finite-element solvers.
#include "fesolve/solver_common.h"

#include "fdsolve/electrode_nodes.h"
#include "fdsolve/spline.h"
#include "fdsolve/transform.h"
#include "fesolve/electrode_map.h"
#include "fesolve/fesolve.h"
#include "matrix/band.h"
#include "model/globals.h"
#include "model/mesh_nodes.h"
#include "model/services.h"
#include "model/utilities.h"
#include "platform/sys/page_array.h"

#include <algorithm>

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace fe {

// Gathers the survey inputs, then copies in pointers to the settings' mesh, borehole and cell
// arrays rather than their contents, so `s` and `cells` must outlive the returned Inputs.
// `jacobian` becomes 1 only when `s.jacob` is exactly 1 and 0 for any other value.
Inputs make_inputs(ModelSettings& s, const ProgLim& limits, const float* cells, double* table_a,
                   double* table_b, double* remote_table) {
    Inputs in;
    model::fill_survey_inputs(s, limits, table_a, table_b, remote_table, in);
    in.settings = &s;
    in.node_x = s.node_x;
    in.node_z = s.node_z;
    in.node_col_x = s.node_col_x;
    in.cells = cells;
    in.nelec_total = s.nelec_total;
    in.nboreholes = s.nboreholes;
    in.issbor = s.issbor;
    in.borehole_x = s.borehole_x;
    in.borehole_z = s.borehole_z;
    in.borehole_depth_origin = model::borehole_depth_origin(s);
    in.jacobian = s.jacob == 1 ? 1 : 0;
    return in;
}

namespace {

// Node of a borehole electrode at `depth` in node column `column`: the last row whose node
// depth matches within 0.001; failing that the nearest row, noted in the trace.
int borehole_node(int column, int nz, const float* node_z, float depth, int electrode) {
    // `match` stays 0 until some row lies within 0.001, and the loop goes on after a hit, so the
    // last matching row wins. `nearest` starts at row 1 and moves only on a strictly smaller
    // distance, so on a tie the upper row is kept.
    int match = 0, nearest = 1;
    for (int r = 1; r <= nz; ++r) {
        const float z = node_z[index2d(r, column, nz)];
        if (std::fabs(z - depth) <= 0.001f) match = r;
        if (std::fabs(z - depth) < std::fabs(node_z[index2d(nearest, column, nz)] - depth))
            nearest = r;
    }
    // The fallback is noted only in the trace and is not an error, so an electrode between two
    // rows still gets a node.
    if (match == 0) {
        model::trace("borehole electrode %d depth %8.3f matches no node row of column %d: "
                     "nearest row %d at %8.3f\n",
                     electrode, double(depth), column, nearest,
                     double(node_z[index2d(nearest, column, nz)]));
        match = nearest;
    }
    // Node numbers run down each column from 1, nz per column. For example, column 3, row 4 with
    // nz = 10 gives 2 * 10 + 4 = 24.
    return (column - 1) * nz + match;
}

// The node column (from 1) standing at x within 0.001, else 0: the solvers on the rectangular
// node grid hold a buried electrode on a node only, and one a column off would stand as far
// from its neighbours in the next hole as from those in its own.
int borehole_column(const float* column_x, int nx, float x) {
    // The first column within tolerance is returned, so when two columns stand within 0.001 of x
    // the leftmost wins.
    for (int c = 1; c <= nx; ++c)
        if (std::fabs(column_x[c - 1] - x) <= 0.001f) return c;
    return 0;
}

} // namespace

// Electrode nodes of the surface and borehole electrodes; a bad_input failure after the
// message.
model::SolverResult place_electrodes(const Inputs& in, int n, const float* node_z, int* node,
                                     bool sparse_alternative) {
    // A surface electrode e stands in node column margin_columns + e * nodes_per_spacing, on row
    // electrode_water[e] + 1. For example, margin 5, 2 nodes per spacing, nz = 20, e = 3 and water
    // 0 give (4 + 6) * 20 + 1 = 201. check_mesh_and_electrodes keeps these inside the mesh.
    const int nx = in.nx, nz = in.nz;
    for (int e = 0; e < in.nelec; ++e)
        node[e] =
            (in.margin_columns - 1 + e * in.nodes_per_spacing) * nz + 1 + in.electrode_water[e];
    // Borehole x positions count from the column of the first surface electrode.
    const float reference = in.node_col_x[in.margin_columns - 1];
    int e = in.nelec;
    // Borehole electrodes take the numbers after the surface ones, hole by hole. `k` runs on
    // across all holes into the shared borehole arrays, and the `e < n` guard stops at the model's
    // electrode count.
    for (int b = 0; b < in.nboreholes; ++b)
        for (int i = 0; i < in.issbor[b] && e < n; ++i, ++e) {
            const int k = e - in.nelec;
            const int column = borehole_column(in.node_col_x, nx, reference + in.borehole_x[k]);
            if (column == 0)
                return report_error(model::SolverStatus::bad_input,
                                    "Borehole electrode %d at x = %.3f unit spacings stands on "
                                    "no node\ncolumn of the mesh: this finite-element solver "
                                    "holds buried\nelectrodes on nodes only. Place it on a "
                                    "mesh line%s.",
                                    k + 1, double(in.borehole_x[k]),
                                    sparse_alternative ? "\nor use the sparse finite-element solver"
                                                       : "");
            // Borehole depths are shifted by the depth origin before being matched to node rows.
            node[e] = borehole_node(column, nz, node_z, in.borehole_z[k] + in.borehole_depth_origin,
                                    e + 1);
        }
    // Because the inner loop stops at n, this is reached only when the holes held fewer electrodes
    // than the model needs.
    if (e != n)
        return report_error(model::SolverStatus::bad_input,
                            "The model has %d electrodes, but %d surface\nand %d borehole "
                            "electrodes were given.",
                            n, in.nelec, e - in.nelec);
    return {};
}

// The trace numbers the wavenumbers from 1.
void trace_wavenumbers(int nk, const double* k) {
    model::trace("nyk %d\n", nk);
    for (int i = 0; i < nk; ++i)
        model::trace("%2d %10.7f\n", i + 1, k[i]);
}

// The message box is shown before the no_memory failure is returned, so callers only pass the
// result on.
model::SolverResult report_no_memory() {
    return report_error(model::SolverStatus::no_memory,
                        "Insufficient memory for finite-element subroutine!.");
}

namespace {

// An empty `head` leaves the general message alone. The result carries the failing node, so
// callers can report the pivot row.
model::SolverResult report_factor_failure_headed(int node, const char* head) {
    model::report_error(model::Shown::box, "Error Message",
                        "%s"
                        "There has been an error in calculating\n"
                        "the potential values for this model.\n"
                        "Please check your input model to ensure\n"
                        "that the model resistivities and the grid\n"
                        "lines depth have reasonable values. If you\n"
                        "read in a inversion results file, the file\n"
                        "format might have been accidentally changed.",
                        head);
    return model::SolverResult::pivot_at(node);
}

} // namespace

// Without `with_node` the head stays empty, and no node number appears in the box.
model::SolverResult report_factor_failure(int node, bool with_node) {
    char head[48] = "";
    if (with_node) std::snprintf(head, sizeof head, "Error at node %d.\n", node);
    return report_factor_failure_headed(node, head);
}

model::SolverResult report_factor_failure_at_wave(int node, int wave) {
    char head[64];
    std::snprintf(head, sizeof head, "Error at node %d wave number %d.\n", node, wave);
    return report_factor_failure_headed(node, head);
}

// The text is cut at 639 characters. It goes on through "%s", so a percent sign in the formatted
// text is not read as a conversion.
model::SolverResult report_error(model::SolverStatus status, const char* format, ...) {
    char text[640];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    model::report_error(model::Shown::box, "Error Message", "%s", text);
    return model::SolverResult::failure(status);
}

// The percentage is iky / nky and sets the filled part of the bar. For example, 3 of 12
// wavenumbers on a bar 200 wide gives 25% and 50 units. `format` must take exactly one
// floating-point conversion.
void report_progress(const char* format, int iky, int nky) {
    const float percentage = float(iky) * 100.0f / float(nky);
    char text[2048];
    std::snprintf(text, sizeof text, format, double(percentage));
    update_status(text, round_to_int(percentage * 0.01f * float(Statuswind.bar_width)));
}

// Wraps sys::run_steps with user_aborted as the abort test. After each finished step, the optional
// `shown` callback runs before the status line is updated. `left` is handed on unchanged; the q4
// solver passes the item board's help through it.
sys::StepsOutcome
run_wavenumbers(int nky, int workers, const sys::StepWork& work, const char* format,
                const std::function<void(int worker, const std::atomic<bool>& stop)>& left,
                const std::function<void(int done)>& shown) {
    return sys::run_steps(
        nky, workers, work, user_aborted,
        [&](int done) {
            if (shown) shown(done);
            report_progress(format, done, nky);
        },
        left);
}

// Every check shows its own message box. A passing result guarantees a wavenumber count in
// [min_nky, fd::max_wavenumbers], a mesh of at least 2 x 2 nodes, and 2 to `lead` electrodes with
// at least one on the surface.
model::SolverResult check_mesh_and_electrodes(const Inputs& in, int nky, int min_nky) {
    using model::SolverStatus;
    const int nx = in.nx, nz = in.nz, n = in.nelec_total, nelec = in.nelec;
    if (nky < min_nky || nky > fd::max_wavenumbers)
        return report_error(SolverStatus::bad_input,
                            "The number of wavenumbers (%d) must lie between %d and %d.", nky,
                            min_nky, fd::max_wavenumbers);
    if (nx < 2 || nz < 2)
        return report_error(SolverStatus::bad_input,
                            "The finite-element mesh of %d x %d nodes is too small.", nx, nz);
    if (n < 2 || nelec < 1 || n < nelec || n > in.lead)
        return report_error(SolverStatus::bad_input,
                            "The model has %d electrodes (%d on the surface);\n"
                            "the calculation takes 2 to %d electrodes.",
                            n, nelec, in.lead);
    // This uses the same column and row formula as place_electrodes, so the surface node numbers
    // computed there fall inside the mesh once this check passes.
    for (int e = 0; e < nelec; ++e) {
        const int column = in.margin_columns + e * in.nodes_per_spacing;
        const int row = in.electrode_water[e] + 1;
        if (column < 1 || column > nx || row < 1 || row > nz)
            return report_error(SolverStatus::bad_input,
                                "Electrode %d (node column %d, row %d) lies outside\n"
                                "the finite-element mesh of %d x %d nodes.",
                                e + 1, column, row, nx, nz);
    }
    return {};
}

void place_remote_electrodes(ModelSettings& settings, int nodes_per_spacing, int nelec,
                             int margin_columns, int ny, int nx, const float* positions,
                             RemoteElectrodes& remote, const std::int32_t* electrode_water) {
    // get_electrode_node_numbers lays out C2's nodes in list[1..na] and P2's in list[na + 2 .. na
    // + 1 + nb], with their weights in weights[0..na - 1] and weights[na..]. list[0] and list[na +
    // 1] are not read here.
    int list[2 + 2 * most_electrode_columns] = {};
    float weights[2 * most_electrode_columns] = {};
    int na = 0, nb = 0;
    get_electrode_node_numbers(nodes_per_spacing, nelec, margin_columns, ny, nx, positions,
                               remote.c2_x, remote.p2_x, list, weights, &na, &nb, remote.c2_y,
                               remote.p2_y);
    remote.c2_count = na;
    remote.p2_count = nb;
    const double first = positions[margin_columns - 1];
    // Node numbers are column-major with ny rows, so (node - 1) / ny is the 0-based column. x is
    // measured from the first surface electrode's column.
    auto x_of = [&](int node) { return double(positions[(node - 1) / ny]) - first; };
    remote.c2_at = remote.c2_x;
    remote.p2_at = remote.p2_x;
    // When nodes were found, the position is rebuilt as the weighted sum of the node columns' x;
    // otherwise the given x stays. For example, weights 0.25 and 0.75 at 10 and 12 give 11.5.
    if (na > 0) remote.c2_at = 0.0;
    if (nb > 0) remote.p2_at = 0.0;
    for (int i = 0; i < na; ++i) {
        remote.c2_node[i] = list[1 + i];
        remote.c2_weight[i] = weights[i];
        remote.c2_at += weights[i] * x_of(list[1 + i]);
    }
    for (int i = 0; i < nb; ++i) {
        remote.p2_node[i] = list[na + 2 + i];
        remote.p2_weight[i] = weights[na + i];
        remote.p2_at += weights[na + i] * x_of(list[na + 2 + i]);
    }
    // The spacing next to the columns either side of each (those of positive weight).
    const auto spacing = [&](const int* nodes, const float* w, int count) {
        // Only columns of positive weight count, so a node carried with zero weight does not widen
        // the spacing.
        int columns[most_electrode_columns] = {}, inner = 0;
        for (int i = 0; i < count; ++i)
            if (w[i] > 0.0f) columns[inner++] = (nodes[i] - 1) / ny;
        return widest_spacing_at(positions, nx, columns, inner);
    };
    remote.c2_spacing = spacing(list + 1, weights, na);
    remote.p2_spacing = spacing(list + na + 2, weights + na, nb);
    remote.floor = model::borehole_depth_origin(settings);
    remote.c2_sides =
        fd::remote_sides(positions, nx, first + remote.c2_at, remote.c2_y, remote.floor);
    remote.p2_sides =
        fd::remote_sides(positions, nx, first + remote.p2_at, remote.p2_y, remote.floor);
    // The row of the surface electrode nearest column c (1-based).
    auto row_at = [&](int c) {
        // Without a water table, or without surface electrodes, the side nodes sit on the top row.
        if (!electrode_water || nelec < 1) return 1;
        const double along = double(positions[c - 1]) - first;
        // Rounding the distance from the first electrode picks the electrode index, clamped to the
        // line. For example, along = 3.4 picks electrode 3, and its water row + 1 is then kept
        // within 1..ny.
        const int e = std::clamp(int(std::lround(along)), 0, nelec - 1);
        return std::clamp(int(electrode_water[e]) + 1, 1, ny);
    };
    remote.c2_near =
        fd::near_sides(positions, nx, first + remote.c2_at,
                       std::hypot(remote.p2_at - remote.c2_at, double(remote.p2_y) - remote.c2_y));
    for (int side = 0; side < 2; ++side) {
        const int c2 = remote.c2_sides.column[side], p2 = remote.p2_sides.column[side];
        // A side node of 0 marks a source with no nodes or no column on that side. remote_points
        // tests for this before adding the side's sample.
        remote.c2_side_node[side] = na > 0 && c2 > 0 ? (c2 - 1) * ny + row_at(c2) : 0;
        remote.p2_side_node[side] = nb > 0 && p2 > 0 ? (p2 - 1) * ny + row_at(p2) : 0;
        // On C2's own row, the surface.
        const int near = remote.c2_near.column[side];
        // C2's near nodes always lie on row 1.
        remote.c2_near_node[side] = na > 0 && near > 0 ? (near - 1) * ny + 1 : 0;
    }
    // The counts go back into the settings. The small tables, when present, receive the first six
    // list entries and the first four weights.
    settings.fe_remote_a = na;
    settings.fe_remote_b = nb;
    if (settings.fe_small_table_a)
        std::copy(list, list + 6, static_cast<int*>(settings.fe_small_table_a));
    if (settings.fe_small_table_b)
        std::copy(weights, weights + 4, static_cast<float*>(settings.fe_small_table_b));
    model::trace("remote electrodes C2 %d nodes %d %d  P2 %d nodes %d %d\n", na, remote.c2_node[0],
                 remote.c2_node[1], nb, remote.p2_node[0], remote.p2_node[1]);
}

// Surface electrodes, and every electrode when there is no table, stand at x = e unit spacings on
// the surface.
void electrode_position(const ElectrodeNode* table, int nelec, int e, double& x, double& z) {
    if (e < nelec || table == nullptr) {
        x = e;
        z = 0.0;
        return;
    }
    x = table[e].x;
    z = table[e].z;
}

std::vector<fd::RemotePoint> remote_points(const RemoteElectrodes& remote,
                                           const ElectrodeNode* table, int n, int nelec,
                                           double node_spacing,
                                           const std::complex<double>* electrode_ground) {
    // `nearest` (a quarter of a node spacing) is the least distance any point is given, which
    // keeps distances above zero for electrodes on the remote's position.
    std::vector<fd::RemotePoint> points;
    const double nearest = 0.25 * node_spacing;
    // The vector holds at least one entry even for n = 0. Grounds default to no limit and are
    // overwritten only when a table is given.
    std::vector<std::complex<double>> ground(static_cast<std::size_t>(std::max(n, 1)),
                                             {fd::StrikeWeights::no_limit, 0.0});
    if (electrode_ground) std::copy(electrode_ground, electrode_ground + n, ground.begin());
    fd::RemoteOnMesh on[2];
    for (int source = 0; source < 2; ++source) {
        const bool present = source == 0 ? remote.c2_count > 0 : remote.p2_count > 0;
        fd::RemoteOnMesh& m = on[source];
        m.at = source == 0 ? remote.c2_at : remote.p2_at;
        m.strike = source == 0 ? remote.c2_y : remote.p2_y;
        // The spacing used is never below the node spacing.
        m.h = std::max(node_spacing, source == 0 ? remote.c2_spacing : remote.p2_spacing);
        m.ground = source == 0 ? remote.c2_ground : remote.p2_ground;
        m.sides = source == 0 ? remote.c2_sides : remote.p2_sides;
        m.below = remote.floor;
        m.water_row = remote.water_row;
        m.mirrored = source == 0 ? remote.c2_mirrored : remote.p2_mirrored;
        for (int side = 0; side < 2; ++side)
            if (remote.side_nodes(source)[side] > 0) {
                m.side_sample[side] = fd::remote_side_entry(n, source, side);
                m.side_ground[side] =
                    source == 0 ? remote.c2_side_ground[side] : remote.p2_side_ground[side];
            }
        if (source == 0) {
            m.near = remote.c2_near;
            for (int side = 0; side < 2; ++side)
                if (remote.c2_near_node[side] > 0) {
                    m.near_sample[side] = fd::remote_near_entry(n, side);
                    m.near_ground[side] = remote.c2_near_ground[side];
                }
        }
        // The mesh description is filled even for an absent source, since add_between_points below
        // reads both.
        if (!present) continue;
        fd::add_surface_points(m, nelec, source * n, source * n, ground.data(), nearest, points);
        // The borehole electrodes from where the remote electrode stands, below the surface
        // (their depths count from the water floor).
        for (int e = nelec; e < n; ++e) {
            double x, z;
            electrode_position(table, nelec, e, x, z);
            fd::RemotePoint p;
            // Samples of source s lie at s * n + e, after the n values of C2 when s is P2. Depth
            // adds the floor, since borehole depths count from it.
            p.sample = p.value = source * n + e;
            p.d = std::max(std::hypot(m.at - x, z + remote.floor), nearest);
            p.s = m.strike;
            p.h = m.h;
            points.push_back(p);
        }
    }
    // The C2-P2 value sits in entry 2n and exists only when both remotes stand on the mesh.
    if (remote.c2_count > 0 && remote.p2_count > 0)
        fd::add_between_points(on[0], on[1], 2 * n, 2 * n, nearest, points);
    return points;
}

bool transform_remote_values(const RemoteElectrodes& remote, const ElectrodeNode* table, int n,
                             int nelec, const double* values, int nk, const double* k,
                             double node_spacing, const double* electrode_ground, double* out,
                             fd::SharedTransform* shared) {
    std::vector<std::complex<double>> ground;
    // The doubles become complex grounds with zero imaginary part. Without a table a null pointer
    // is passed, and the no-limit defaults apply.
    if (electrode_ground) ground.assign(electrode_ground, electrode_ground + n);
    const std::vector<fd::RemotePoint> points = remote_points(
        remote, table, n, nelec, node_spacing, electrode_ground ? ground.data() : nullptr);
    // Returns true only when the transform returns 0. The q4 solver treats false as a memory
    // failure.
    return fd::transform_remote_points(points, values, remote_stride(n), nk, k, false, out,
                                       2 * n + 1, false, shared) == 0;
}

std::vector<double> electrode_grounds(const Inputs& in, int n) {
    std::vector<double> ground(static_cast<std::size_t>(std::max(n, 0)));
    // Each cell holds two values; the first (index 2 * cell) is the one read as the conductivity
    // here.
    auto sigma = [&](int i, int j) { return in.cells[2 * std::size_t(index2d(i, j, in.nx - 1))]; };
    for (int e = 0; e < n; ++e)
        ground[std::size_t(e)] =
            e < in.nelec
                ? fd::point_source_resistivity(in.nx, in.nz,
                                               in.margin_columns + e * in.nodes_per_spacing,
                                               in.electrode_water[e] + 1, sigma)
                : fd::StrikeWeights::no_limit;
    return ground;
}

void set_remote_ground(const Inputs& in, RemoteElectrodes& remote) {
    remote.set_ground(in.nx, in.nz, [&](int i, int j) {
        return in.cells[2 * std::size_t(index2d(i, j, in.nx - 1))];
    });
    const auto at = [&](const float* v) {
        return [v, nz = in.nz](int c, int r) { return v[std::size_t(c) * nz + r]; };
    };
    // Both values of a cell: a linear IP model's passes then stand alike.
    const auto same = [&](int i, int j, int i2, int j2) {
        const std::size_t a = 2 * std::size_t(index2d(i, j, in.nx - 1)),
                          b = 2 * std::size_t(index2d(i2, j2, in.nx - 1));
        return in.cells[a] == in.cells[b] && in.cells[a + 1] == in.cells[b + 1];
    };
    // The reference x is the top node of the first surface electrode's column.
    remote.set_mirrored(in.nx, in.nz, in.node_x[std::size_t(in.margin_columns - 1) * in.nz],
                        at(in.node_x), at(in.node_z), same);
    remote.set_water_rows(in.nz, at(in.node_z));
}

bool transform_pair_values(const Inputs& in, int n, const double* values, int nk, const double* k,
                           long long npairs) {
    const std::vector<double> ground = electrode_grounds(in, n);
    // This is the double-precision transform; it returns true on a result of 0.
    return inverse_fourier_pair_potentials_dbl(in.electrode_offset_ratio, values, in.table_a,
                                               in.table_b, n, nk, k, 4, int(npairs), in.lead,
                                               in.array_type, 1.0 / in.nodes_per_spacing,
                                               ground.data(), in.shared_transform) == 0;
}

void solve_remote_band(const RemoteElectrodes& r, int n, const double* band, int nodes, int bw,
                       const int* node, double* const rhs[2], double* row) {
    // Equations map to themselves, each solve starts at the source's first equation, and a
    // potential is read at the electrode's 1-based node, hence the `- 1`.
    solve_remote_sources(
        r, n, nodes, rhs, [](int equation) { return equation; },
        [&](double* b, int first) { band_cholesky_solve(band, nodes, b, bw, first, 1); },
        [&](const double* b, int e) { return b[node[e] - 1]; }, row);
}

model::SolverResult place_remote_electrodes(const Inputs& in, RemoteElectrodes& r) {
    sys::PageArray<float> positions(in.nx);
    if (!positions.ok()) return report_no_memory();
    // Each column's x is taken from its top node, node_x[(c - 1) * nz].
    for (int c = 1; c <= in.nx; ++c)
        positions[c - 1] = in.node_x[(c - 1) * in.nz];
    r.c2_x = in.c2_x;
    r.c2_y = in.c2_y;
    r.p2_x = in.p2_x;
    r.p2_y = in.p2_y;
    // Positions must be copied in first, since placement reads the given x and strike of C2 and
    // P2. The grounds are set after the nodes exist.
    place_remote_electrodes(*in.settings, in.nodes_per_spacing, in.nelec, in.margin_columns, in.nz,
                            in.nx, positions.get(), r, in.electrode_water);
    set_remote_ground(in, r);
    return {};
}

} // namespace fe
