// What the finite-element solvers of the block model share: messages, progress, input checks,
// the electrode pair table, and the space-domain transform of the remote-electrode values.
#pragma once

#include "fdsolve/electrode_nodes.h"
#include "model/solver_io.h"
#include "model/utilities.h"
#include "platform/sys/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

class ModelSettings;
struct ElectrodeNode;

namespace fe {

struct Inputs;

/// Writes the wavenumbers to the trace log: "nyk <nk>", then one line per wavenumber.
void trace_wavenumbers(int nk, const double* k);

/// "Insufficient memory for finite-element subroutine!." under "Error Message" (after the
/// beep); returns a no_memory failure.
model::SolverResult report_no_memory();
/// The box "Error at node %d." with its seven-line explanation under "Error Message" (only the
/// explanation when with_node is false); returns a pivot failure at node.
model::SolverResult report_factor_failure(int node, bool with_node = true);
/// The same box headed "Error at node %d wave number %d." (wave 1-based).
model::SolverResult report_factor_failure_at_wave(int node, int wave);
/// Formats and reports an error under "Error Message"; returns a failure of `status`.
model::SolverResult report_error(model::SolverStatus status, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/// Progress of wavenumber iky of nky: `format` (with one %5.1f) at 100 iky / nky percent and
/// the bar of that fraction of StatusWind::bar_width.
void report_progress(const char* format, int iky, int nky);

/// The wavenumber loop of a solver: work(worker, iky, stop) for every iky < nky on `workers`
/// threads (sys::run_steps), stopped by the user's break keys (user_aborted), with the progress
/// `format` (report_progress) as the wavenumbers are done, after shown(done) when given. `left`
/// is run_steps' call of a worker that has left the loop.
sys::StepsOutcome run_wavenumbers(
    int nky, int workers, const sys::StepWork& work, const char* format,
    const std::function<void(int worker, const std::atomic<bool>& stop)>& left = nullptr,
    const std::function<void(int done)>& shown = nullptr);

/// Checks what every solver needs: 2 <= nx, nz; 2 <= n <= the leading dimension of the output
/// tables (in.lead); nelec surface electrodes in columns margin_columns + e nodes_per_spacing
/// and rows electrode_water[e] + 1 inside the mesh; 1 <= nky <= 32 (2 at least when min_nky is
/// 2); n is in.nelec_total, nky the count given. Reports the reason and returns a bad_input
/// failure, else ok.
model::SolverResult check_mesh_and_electrodes(const Inputs& in, int nky, int min_nky);

/// Electrode nodes (node[e], 0-based e < n): surface electrodes in their columns and rows,
/// then every borehole electrode (in.borehole_x, in.borehole_z, every borehole's in turn) in the
/// node column (in.node_col_x) standing at its x within 0.001, on the last row of that column
/// whose depth (node_z) matches within 0.001, else on the nearest row (with a trace line). A
/// bad_input failure, after its message, for a borehole electrode on no node column (naming the
/// sparse solver, which holds it, when `sparse_alternative`) or electrode counts that do not add
/// up to n.
model::SolverResult place_electrodes(const Inputs& in, int n, const float* node_z, int* node,
                                     bool sparse_alternative = true);

/// Number of electrode pairs i < j of n electrodes, and the 0-based position of pair (i, j) in
/// the order (1, 2), (1, 3) .. (1, n), (2, 3) .. (n - 1, n).
inline long long pair_count(int n) {
    return (long long)n * (n - 1) / 2;
}
inline long long pair_position(int n, int i, int j) {
    return (long long)(i - 1) * (2 * n - i) / 2 + (j - i - 1);
}

/// The remote electrodes C2 and P2 with the mesh nodes that carry them.
struct RemoteElectrodes {
    float c2_x = 0, c2_y = 0, p2_x = 0, p2_y = 0;
    /// Where the electrodes stand on the mesh, along the line from the first electrode: their
    /// nodes' x by their weights.
    double c2_at = 0, p2_at = 0;
    /// The widest node spacing next to their nodes.
    double c2_spacing = 0, p2_spacing = 0;
    int c2_count = 0, p2_count = 0;
    int c2_node[most_electrode_columns] = {}, p2_node[most_electrode_columns] = {};
    float c2_weight[most_electrode_columns] = {}, p2_weight[most_electrode_columns] = {};
    /// The surface nodes either side of each that give its potentials at the electrodes near it
    /// along the line (fd::remote_sides; node 0: none).
    fd::RemoteSides c2_sides, p2_sides;
    int c2_side_node[2] = {0, 0}, p2_side_node[2] = {0, 0};
    /// C2's points beside it on its own row, from which P2's potential is taken near its x
    /// (fd::near_sides, fd::add_between_points; node 0: none).
    fd::RemoteSides c2_near;
    int c2_near_node[2] = {0, 0};
    /// How far below their nodes, on the surface row (the water surface), the water floor lies,
    /// on which the surface electrodes stand and from which the buried ones' depths count (0
    /// without water).
    double floor = 0.0;
    /// The widest node row of the water over the floor at C2's nodes (set_water_rows; 0 without
    /// water): its potentials at the floor are followed no farther than that spacing allows.
    double water_row = 0.0;
    /// The resistivity of the ground as each and the nodes at its sides see it (complex for a
    /// complex run), towards which their potentials are continued beyond the wavenumbers the
    /// mesh resolves (set_ground).
    using Ground = std::complex<double>;
    Ground c2_ground{fd::StrikeWeights::no_limit, 0.0}, p2_ground{fd::StrikeWeights::no_limit, 0.0};
    Ground c2_side_ground[2] = {{fd::StrikeWeights::no_limit, 0.0},
                                {fd::StrikeWeights::no_limit, 0.0}};
    Ground p2_side_ground[2] = {{fd::StrikeWeights::no_limit, 0.0},
                                {fd::StrikeWeights::no_limit, 0.0}};
    Ground c2_near_ground[2] = {{fd::StrikeWeights::no_limit, 0.0},
                                {fd::StrikeWeights::no_limit, 0.0}};
    /// How far either side of each the model's ground stands mirrored about it
    /// (fd::mirrored_reach; set_mirrored), 0 where not known.
    double c2_mirrored = 0.0, p2_mirrored = 0.0;

    /// The nodes of one remote electrode and their weights as a current source.
    struct Source {
        int count;
        const int* node;
        const float* weight;
    };
    /// Source 0 is C2, source 1 is P2.
    Source source(int which) const {
        return which == 0 ? Source{c2_count, c2_node, c2_weight}
                          : Source{p2_count, p2_node, p2_weight};
    }
    const int* side_nodes(int which) const { return which == 0 ? c2_side_node : p2_side_node; }

    /// A node whose potential of a remote electrode the remote values of n electrodes hold
    /// besides the electrodes' and P2's at C2, and the entry that holds it.
    struct Sampled {
        int node = 0, entry = 0;
    };
    /// Those of remote electrode `which` (0 C2, 1 P2): its sides, and C2's points beside it;
    /// returns how many there are (the nodes the mesh has, up to 4).
    int sampled(int which, int n, Sampled out[4]) const {
        int count = 0;
        for (int side = 0; side < 2; ++side)
            if (side_nodes(which)[side] > 0)
                out[count++] = {side_nodes(which)[side], fd::remote_side_entry(n, which, side)};
        for (int side = 0; which == 0 && side < 2; ++side)
            if (c2_near_node[side] > 0)
                out[count++] = {c2_near_node[side], fd::remote_near_entry(n, side)};
        return count;
    }

    /// The grounds from the conductivities sigma(i, j) (real or complex) of the cells of an
    /// nx x nz node mesh whose nodes are numbered (column - 1) nz + row
    /// (fd::point_source_resistivity).
    template <class Sigma> void set_ground(int nx, int nz, Sigma sigma) {
        const Ground none{fd::StrikeWeights::no_limit, 0.0};
        auto at = [&](int node) {
            return Ground(fd::point_source_resistivity(nx, nz, (node - 1) / nz + 1,
                                                       (node - 1) % nz + 1, sigma));
        };
        auto source_ground = [&](const Source& s) {
            return s.count > 0
                       ? shared_resistivity(s.count, s.weight, [&](int q) { return at(s.node[q]); })
                       : none;
        };
        c2_ground = source_ground(source(0));
        p2_ground = source_ground(source(1));
        for (int side = 0; side < 2; ++side) {
            c2_side_ground[side] = c2_side_node[side] > 0 ? at(c2_side_node[side]) : none;
            p2_side_ground[side] = p2_side_node[side] > 0 ? at(p2_side_node[side]) : none;
            c2_near_ground[side] = c2_near_node[side] > 0 ? at(c2_near_node[side]) : none;
        }
    }

    /// The widest node row over the floor in C2's first node column of a mesh of nz rows whose
    /// node (c, r), 0-based, stands at depth z(c, r) (unit spacings).
    template <class Z> void set_water_rows(int nz, Z z) {
        water_row = 0.0;
        if (!(floor > 0.0) || c2_count < 1) return;
        const int c = (c2_node[c2_count == most_electrode_columns ? 1 : 0] - 1) / nz;
        for (int r = 0; r + 1 < nz && double(z(c, r)) < floor - 1e-4; ++r)
            water_row = std::max(water_row, double(z(c, r + 1)) - double(z(c, r)));
    }

    /// The mirrored reaches of C2 and P2 on an nx x nz node mesh whose node (c, r), 0-based,
    /// stands at x(c, r) and depth z(c, r) (unit spacings, `first` the first electrode's x),
    /// its cells' values compared by same(i, j, i2, j2) (1-based cells).
    template <class X, class Z, class Same>
    void set_mirrored(int nx, int nz, double first, X x, Z z, Same same) {
        const auto column = [&](int i) { return double(x(i - 1, 0)) - first; };
        const auto depth = [&](int i, int j) { return double(z(i - 1, j - 1)); };
        c2_mirrored = c2_count > 0 ? fd::mirrored_reach(nx, nz, c2_at, column, same, depth) : 0.0;
        p2_mirrored = p2_count > 0 ? fd::mirrored_reach(nx, nz, p2_at, column, same, depth) : 0.0;
    }
};

/// The remote values of a wavenumber of n electrodes: C2 at the n electrodes, P2 at them, P2 at
/// C2, C2 and P2 at their two sides (RemoteElectrodes::side_nodes), then C2 at its points beside
/// it (RemoteElectrodes::c2_near_node; fd::remote_entries).
inline int remote_stride(int n) {
    return fd::remote_entries(n);
}

/// The node-potential tables a wavenumber of the band solver's remote-source work file holds:
/// the solutions of C2 and P2 as current sources, then of unit sources at C2's two sides and at
/// P2's (RemoteElectrodes::side_nodes) and at C2's points beside it (c2_near_node), each zero
/// where the mesh has none.
constexpr int remote_source_tables = 8;

/// The potentials of C2 and P2 at every electrode, of P2 at C2 and of C2 and P2 at their sides
/// into `row` (remote_stride(n) values for n electrodes). For each remote electrode with nodes,
/// rhs[source] (`size` equations) is cleared, its unit current spread over the equations
/// equation(node) (1-based), solve(b, first) solves in place from the first equation that
/// carries current, and at_electrode(b, e) gives electrode e's potential (0-based). The P2
/// solution stays in rhs[1].
template <class Equation, class Solve, class AtElectrode>
void solve_remote_sources(const RemoteElectrodes& r, int n, int size, double* const rhs[2],
                          Equation equation, Solve solve, AtElectrode at_electrode, double* row) {
    std::fill(row, row + remote_stride(n), 0.0);
    for (int source = 0; source < 2; ++source) {
        const RemoteElectrodes::Source s = r.source(source);
        if (s.count == 0) continue;
        double* b = rhs[source];
        std::fill(b, b + size, 0.0);
        int first = size;
        for (int q = 0; q < s.count; ++q) {
            const int i = equation(s.node[q]);
            b[i - 1] += s.weight[q];
            first = std::min(first, i);
        }
        solve(b, first);
        for (int e = 0; e < n; ++e)
            row[source * n + e] = at_electrode(b, e);
        RemoteElectrodes::Sampled sampled[4];
        for (int q = r.sampled(source, n, sampled) - 1; q >= 0; --q)
            row[sampled[q].entry] = b[equation(sampled[q].node) - 1];
    }
    if (r.c2_count > 0 && r.p2_count > 0)
        for (int q = 0; q < r.c2_count; ++q)
            row[2 * n] += r.c2_weight[q] * rhs[1][equation(r.c2_node[q]) - 1];
}

/// solve_remote_sources on a band matrix of `nodes` equations, the node numbers, factored in
/// place (band_cholesky_solve, band width bw): electrode e's potential at node[e].
void solve_remote_band(const RemoteElectrodes& r, int n, const double* band, int nodes, int bw,
                       const int* node, double* const rhs[2], double* row);

/// Places C2 and P2 on the surface nodes (get_electrode_node_numbers, columns at positions[]),
/// and keeps the result also in the model record (fe_remote_a, fe_remote_b, fe_small_table_a,
/// fe_small_table_b). Their sides' nodes stand in the row of the surface electrode nearest
/// them (electrode_water[e] + 1 of the nelec electrodes; the top row without the table), as
/// the electrodes whose potentials they give.
void place_remote_electrodes(ModelSettings& settings, int nodes_per_spacing, int nelec,
                             int margin_columns, int ny, int nx, const float* positions,
                             RemoteElectrodes& remote,
                             const std::int32_t* electrode_water = nullptr);

/// The same for a solver's inputs: the surface positions of the node columns and the remote
/// electrodes of `in`, placed into `remote` with their grounds (set_remote_ground; the memory
/// message when the positions cannot be had).
model::SolverResult place_remote_electrodes(const Inputs& in, RemoteElectrodes& remote);

/// Horizontal position and depth, in unit spacings from the first electrode, of electrode e
/// (0-based) of n: surface electrodes at (e, 0), borehole electrodes (e >= nelec) at their
/// record in `table`.
void electrode_position(const ElectrodeNode* table, int nelec, int e, double& x, double& z);

/// The pair tables in.table_a and in.table_b of n electrodes from their wavenumber-domain values
/// (npairs a wavenumber, nk wavenumbers k) by inverse_fourier_pair_potentials_dbl (m = 4), the
/// strike transforms continuing the pairs of surface electrodes towards the ground at them
/// (fd::point_source_resistivity over the first value of every cell of `in`; the pairs of
/// borehole electrodes hold their last ratio), in.shared_transform recording or applying the
/// transform of a linear IP model's passes. False when work memory is refused (tables
/// untouched).
bool transform_pair_values(const Inputs& in, int n, const double* values, int nk, const double* k,
                           long long npairs);

/// The resistivity of the ground as each of the n electrodes sees it (fd::point_source_resistivity
/// over the first value of every cell of `in`), NaN for the borehole electrodes.
std::vector<double> electrode_grounds(const Inputs& in, int n);

/// The grounds of `remote` (RemoteElectrodes::set_ground) over the first value of every cell of
/// `in`.
void set_remote_ground(const Inputs& in, RemoteElectrodes& remote);

/// Transforms the remote-electrode values of every wavenumber (rows of remote_stride(n)) to
/// space into `out` (2 n + 1 values: the potential of C2 at electrodes 1..n, of P2 at them, of
/// P2 at C2; 0 for an electrode that has no node): each by the ratio rule of
/// strike_point_potentials, its strike offset the remote y, its section-plane distance that
/// from where the remote electrode stands (at least a quarter of the node spacing at the
/// electrodes, `node_spacing`), the spacing its potentials are followed with the wider of that
/// and the remote electrode's, continued beyond it towards the grounds of `remote` and
/// `electrode_ground` (n values, NaN where none; null: held); at the surface electrodes near a
/// remote electrode along the line from its sides (fd::add_surface_points). `shared` as for
/// strike_point_potentials. Returns false when work memory is refused (out untouched).
bool transform_remote_values(const RemoteElectrodes& remote, const ElectrodeNode* table, int n,
                             int nelec, const double* values, int nk, const double* k,
                             double node_spacing, const double* electrode_ground, double* out,
                             fd::SharedTransform* shared = nullptr);

/// The transform points of transform_remote_values, for the solvers that transform the
/// samples by other rules too (the complex ones).
std::vector<fd::RemotePoint> remote_points(const RemoteElectrodes& remote,
                                           const ElectrodeNode* table, int n, int nelec,
                                           double node_spacing,
                                           const std::complex<double>* electrode_ground);

} // namespace fe
