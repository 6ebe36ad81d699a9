// Block sensitivity and damped model resolution.
#include "sensitivity/block_sensitivity.h"

#include "fdsolve/electrode_nodes.h"
#include "fdsolve/spline.h"
#include "fdsolve/transform.h"
#include "matrix/chunkfile.h"
#include "matrix/matrixfile.h"
#include "matrix/packed.h"
#include "model/globals.h"
#include "model/mesh_nodes.h"
#include "model/remote_terms.h"
#include "model/services.h"
#include "model/utilities.h"
#include "platform/sys/page_array.h"
#include "platform/sys/sys.h"
#include "platform/sys/thread_pool.h"
#include "platform/ui/ui.h"
#include "sensitivity/datum_fields.h"
#include "sensitivity/remote_sources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using sys::PageArray;

namespace {

using sys::File;

constexpr double one_over_pi = 0.3183101550488765;

void open_error(const char* path) {
    char text[600];
    std::snprintf(text, sizeof text, "Error in opening file\n%s", path);
    model::show_message(text, "Error Message");
}

// The boxes of the resort and the memory checks are questions whose answer nobody reads.
void question_box(const char* text, const char* caption) {
    model::ask_message(text, caption, ui::mb_yesno | ui::mb_iconquestion);
}

void no_ram_box(double bytes) {
    char text[128];
    std::snprintf(text, sizeof text, "Insufficient RAM.\nAmount needed is %.2f GBs.",
                  bytes / (1024.0 * 1024.0 * 1024.0));
    question_box(text, "Memory error");
}

int bar(double fraction) {
    return round_to_int(float(fraction * Statuswind.bar_width));
}

// Node rows of block row i (1-based rows, top < bottom).
void block_rows(int i, bool thick_top, int& top, int& bottom) {
    if (!thick_top) {
        top = i + 1, bottom = i + 2;
    } else if (i == 0) {
        top = 1, bottom = 4;
    } else if (i == 1) {
        top = 4, bottom = 6;
    } else {
        top = i + 4, bottom = i + 5;
    }
}

// The mesh of the work files: the model's own, or its lines with the rows the calculation cut
// (and the columns then), on which model node column c and row r are column(c) and row(r).
struct WorkMesh {
    int nx = 0, nz = 0;
    const std::int32_t* columns = nullptr; // null on the model's own mesh
    const std::int32_t* rows = nullptr;

    explicit WorkMesh(const ModelSettings& m) : nx(m.sens_work_nx), nz(m.sens_work_nz) {
        if (!work_files_on_model_lines(m)) columns = m.sens_work_column, rows = m.sens_work_row;
    }
    int column(int model_column) const {
        return columns ? columns[model_column - 1] : model_column;
    }
    int row(int model_row) const { return rows ? rows[model_row - 1] : model_row; }
    long long cells() const { return (long long)(nx - 1) * (nz - 1); }
    long long nodes() const { return (long long)nx * nz; }
};

// Node (0-based, down the columns) of surface electrode e (1-based) in a potential table, as the
// band solver places its sources: model column margin_columns + (e - 1) nodes_per_spacing, model
// row electrode_water[e - 1] + 1. -1 for an electrode off the surface line or off the mesh.
long long surface_electrode_node(const ModelSettings& m, const WorkMesh& mesh, int e) {
    if (e < 1 || e > m.nelec) return -1;
    const int model_column = m.margin_columns + (e - 1) * m.nodes_per_spacing;
    const int model_row = m.electrode_water[e - 1] + 1;
    if (model_column < 1 || model_column > m.nx_nodes || model_row < 1 || model_row > m.nz_nodes)
        return -1;
    const long long column = mesh.column(model_column), row = mesh.row(model_row);
    if (column < 1 || column > mesh.nx || row < 1 || row > mesh.nz) return -1;
    return (column - 1) * mesh.nz + (row - 1);
}

// The electrode pairs of a datum, (source, receiver), whose wavenumber-domain potentials make
// the datum's: v(C1, P1) - v(C1, P2) - v(C2, P1) + v(C2, P2), the pairs a datum lacks left out.
constexpr int datum_pairs = 4;

// Data a step of the datum loop forms: the loop checks the abort keys and shows its progress
// between steps, and the pool's workers take the steps in turn.
constexpr int data_per_step = 32;

// The work files and arrays of one run of the wavenumber loop.
struct JacobianRun {
    ModelSettings& m;
    const WorkMesh mesh;
    int nk = 0;
    float k[fd::max_sensitivity_wavenumbers] = {};
    File terms_file, potential_file;
    PageArray<float> jacobian, terms, potentials;
    PageArray<std::int32_t> electrodes; // C1, C2, P1, P2 of every datum
    // The data take the remote electrodes' potentials: their sources and weights.
    bool with_remote = false;
    RemoteSources remote;
    // The weighted fields of the datum a worker forms: fields_per_worker x nodes() values a
    // worker (the two of the pairs' sources, and the remote electrodes' two receivers).
    int workers = 1;
    int fields_per_worker = 2;
    PageArray<double> sources;
    PageArray<double> weights; // nk per pair (datum_pairs per datum)
    // The equatorial dipole-dipole and offset pole-dipole data: pi x the derivative of each
    // pair's strike transform with respect to its limit (datum_pairs per datum).
    std::vector<double> by_limit;
    // Whether block b is mirrored in itself about remote electrode `which`'s x (2 b + which): a
    // change of it keeps the ground about that x as mirrored as it was (RemoteSources::weight).
    std::vector<char> mirrored_block;

    explicit JacobianRun(ModelSettings& model)
        : m(model), mesh(model), with_remote(model.data_with_remote == 1),
          workers(std::max(1, sys::pool_threads())), fields_per_worker(with_remote ? 6 : 2) {}
    long long cells() const { return mesh.cells(); }
    long long nodes() const { return mesh.nodes(); }
    const float* table(int electrode) const {
        return electrode_potential_table(electrode, potentials.get(), m.jacob_electrode,
                                         m.npot_electrodes, nodes());
    }
    const double* weight(int d, int pair) const {
        return weights.get() + (std::size_t(d) * datum_pairs + pair) * std::size_t(nk);
    }
    int open();
    int allocate();
    int read_potentials();
    int compute_pair_weights();
    void add_pair_limits();
    int wavenumber(int i);
    void store_electrodes();
    void add_datum(int d, int i, double factor, int worker);
    void add_remote_limits();
    void normalise();
};

// Within a remote electrode's sides the data take its potentials at points beside it, so the
// sensitivity of a block beside an electrode there is the side points', not the electrode's.
// Over a half-space, against the derivative of the data by the half-space's own Green's
// functions over the blocks (in parts of the datum's largest block value, the larger of its
// whole and of its two current electrodes' parts), the pole-dipole data of 21 electrodes with C2
// 1 to 10 spacings beside the line read up to 1.5 off at 4 and 8 nodes a spacing, where the
// line's own read 0.142 and 0.036 (from the blocks by the electrodes). Farther off they fall to
// the line's own: at 4 nodes from 14 spacings beside the middle or the last of 13 electrodes, 16
// to 20 beside the middle of 21 and 20 to 24 beside the last, 30 beside the middle of 41 and 40
// beside the last (3.4 times the line's length to the power 2/3); at 8 nodes 0.046 and 0.048 at
// 4 times that power beside the last of 13 and of 21, and the line's own at 5 times it.
constexpr double sensitivity_beside_line = 5.0;

// Whether the block sensitivities of the data hold the remote electrodes the data take; where
// not, says so in a box with the least distances at which they do.
bool remote_sides_hold_sensitivities(const ModelSettings& m) {
    const double off_line =
        sensitivity_beside_line * std::cbrt(std::pow(std::max(m.nelec - 1, 1), 2));
    const float at[2] = {m.c2_remote_x, m.p2_remote_x}, strike[2] = {m.c2_remote_y, m.p2_remote_y};
    double side = 0.0;
    const int which =
        fd::remote_beside_within(at, strike, m.array_type == 4 ? 2 : 1, m.nelec, off_line, side);
    if (which < 0) return true;
    const double u = m.unit_spacing;
    char text[512];
    std::snprintf(text, sizeof text,
                  "The remote electrode %s stands %.2f m off the line beside its\n"
                  "electrodes. The sensitivities of the electrodes within %.2f m\n"
                  "of its x would be those of points beside it, not theirs.\n"
                  "For sensitivity values, place it at least %.2f m beyond the\n"
                  "end of the line or %.2f m off it.",
                  which == 0 ? "C2" : "P2", std::fabs(double(strike[which])) * u, side * u,
                  side * u, off_line * u);
    model::show_message(text, "Message");
    return false;
}

int JacobianRun::open() {
    if (int code = read_sensitivity_wavenumbers(m.fourier_values_file, k, nk)) return code;
    terms_file.reset(std::fopen(m.jacob_file, "rb"));
    if (!terms_file) {
        open_error(m.jacob_file);
        return 1;
    }
    potential_file.reset(std::fopen(m.grfinite_file, "rb"));
    if (!potential_file) {
        open_error(m.grfinite_file);
        return 1;
    }
    if (!with_remote) return 0;
    if (m.sens_remote_sources != 1) {
        model::show_message(
            "The data of this array take the potentials of the remote\nelectrodes, which the "
            "sensitivity work files of this\ncalculation do not hold: it was made for an array "
            "that\ndoes not use them. You need to calculate the potentials\nagain for this "
            "array first.",
            "Message");
        return 6;
    }
    if (!remote_sides_hold_sensitivities(m)) return 6;
    // The remote values the data take.
    std::vector<char> needed(std::size_t(2 * std::max(m.npot_electrodes, 0) + 1), 0);
    for (int d = 0; d < m.ndata; ++d) {
        model::RemoteTerm terms[3];
        const int count = model::remote_terms(m.array_type, m.remote_electrodes, m.npot_electrodes,
                                              m.datum_c1[d], m.datum_p1[d], m.datum_p2[d], terms);
        for (int t = 0; t < count; ++t)
            if (terms[t].entry >= 0 && std::size_t(terms[t].entry) < needed.size())
                needed[std::size_t(terms[t].entry)] = 1;
    }
    // The blocks mirrored in themselves about C2's and P2's x, within a rounding of the columns'
    // positions.
    mirrored_block.assign(2 * std::size_t(std::max(m.sens_nblocks, 0)), 0);
    const double first = m.node_col_x[m.margin_columns - 1];
    const double at[2] = {m.c2_remote_x, m.p2_remote_x};
    for (int b = 0; b < m.sens_nblocks; ++b) {
        const double left = m.node_col_x[m.sens_col_left[b] - 1] - first,
                     right = m.node_col_x[m.sens_col_right[b] - 1] - first;
        for (int which = 0; which < 2; ++which)
            mirrored_block[2 * std::size_t(b) + std::size_t(which)] =
                std::fabs(left + right - 2.0 * at[which]) <=
                1e-5 * std::max(1.0, std::fabs(at[which]));
    }
    RemoteSources::Remotes remotes;
    remotes.at[0] = m.c2_remote_x, remotes.at[1] = m.p2_remote_x;
    remotes.strike[0] = m.c2_remote_y, remotes.strike[1] = m.p2_remote_y;
    remotes.below = model::borehole_depth_origin(m);
    return remote.open(m.grfinite_remote_file, k, nk, m.npot_electrodes, nodes(), cells(), needed,
                       remotes);
}

int JacobianRun::allocate() {
    const double bytes = 4.0 * double(m.ndata) * double(m.sens_nblocks);
    if (!jacobian.allocate(std::size_t(m.ndata) * std::size_t(m.sens_nblocks))) {
        no_ram_box(bytes);
        return 3;
    }
    const long long table = (long long)m.npot_electrodes * nodes();
    const std::size_t nweights = std::size_t(m.ndata) * datum_pairs * std::size_t(nk);
    if (!electrodes.allocate(4 * std::size_t(m.ndata)) ||
        !terms.allocate(std::size_t(cells() * 10)) || !potentials.allocate(std::size_t(table)) ||
        !sources.allocate(std::size_t(fields_per_worker * workers) * std::size_t(nodes())) ||
        !weights.allocate(nweights)) {
        no_ram_box(bytes + 4.0 * double(cells() * 10 + table) +
                   8.0 * fields_per_worker * workers * double(nodes()) + 8.0 * double(nweights));
        return 3;
    }
    return 0;
}

// The node potentials of the next wavenumber.
int JacobianRun::read_potentials() {
    const long long ntable = (long long)m.npot_electrodes * nodes();
    if (read_array_chunked(potential_file.get(), potentials.get(), ntable) == ntable) return 0;
    model::show_message("Error in reading potentials file", "Error Message");
    return 4;
}

// A first pass over the potential file for the wavenumber-domain potential of every pair of
// every datum (the source's table at the receiver's node; NaN where the datum lacks the pair or
// an electrode has no table or surface node), and from them the pairs' weights; the file is
// then rewound for the Jacobian.
int JacobianRun::compute_pair_weights() {
    const std::size_t n = std::size_t(m.ndata) * datum_pairs * std::size_t(nk);
    PageArray<double> samples(n);
    if (!samples.ok()) {
        no_ram_box(8.0 * double(n));
        return 3;
    }
    for (int i = 0; i < nk; ++i) {
        if (int code = read_potentials()) return code;
        datum_pair_samples(m, electrodes.get(), potentials.get(), nk, i, samples.get());
    }
    std::rewind(potential_file.get());
    for (std::size_t series = 0; series < n / std::size_t(nk); ++series)
        sensitivity_potential_weights(k, samples.get() + series * nk, nk,
                                      weights.get() + series * nk);
    if (!takes_strike_pair_weights(m.array_type)) return 0;
    by_limit.assign(std::size_t(m.ndata) * datum_pairs, 0.0);
    if (strike_pair_weights(m, k, nk, electrodes.get(), samples.get(), weights.get(),
                            by_limit.data()))
        return 0;
    no_ram_box(8.0 * double(m.npot_electrodes) * nk * 6.0);
    return 3;
}

// The resistivity of the ground at surface electrode e (1-based) as the band solver's strike
// transforms take it (fd::point_source_resistivity of the cells at its node), with the cells
// (0-based, down the model's rows) that meet there; NaN off the mesh.
double electrode_ground(const ModelSettings& m, int e, std::vector<long long>& cells) {
    cells.clear();
    if (e < 1 || e > m.nelec) return fd::StrikeWeights::no_limit;
    const int column = m.margin_columns + (e - 1) * m.nodes_per_spacing;
    const int row = m.electrode_water[e - 1] + 1;
    const double rho =
        fd::point_source_resistivity(m.nx_nodes, m.nz_nodes, column, row, [&](int i, int j) {
            cells.push_back(index2d(i, j, m.nx_cells));
            return double(m.cell_conductivity[cells.back()]);
        });
    return cells.empty() ? fd::StrikeWeights::no_limit : rho;
}

} // namespace

void datum_pair_samples(const ModelSettings& m, const std::int32_t* electrodes,
                        const float* potentials, int nk, int i, double* samples) {
    const WorkMesh mesh(m);
    for (int d = 0; d < m.ndata; ++d) {
        const DatumElectrodes e = pick_datum_electrodes(d, electrodes, m.datum_nelec);
        const int pairs[datum_pairs][2] = {
            {e.first, e.second}, {e.first, e.third}, {e.fourth, e.second}, {e.fourth, e.third}};
        for (int q = 0; q < datum_pairs; ++q) {
            const float* t = electrode_potential_table(pairs[q][0], potentials, m.jacob_electrode,
                                                       m.npot_electrodes, mesh.nodes());
            const long long node = surface_electrode_node(m, mesh, pairs[q][1]);
            samples[(std::size_t(d) * datum_pairs + q) * nk + i] =
                t && node >= 0 ? double(t[node]) : std::nan("");
        }
    }
}

bool takes_strike_pair_weights(int array_type) {
    return array_type == 8 || array_type == 10;
}

// The equatorial dipole-dipole (8) reads its pair's section-plane potential less that at the
// strike offset, the offset pole-dipole (10) its pairs' potentials at the strike offset, both by
// the pairs' strike transforms (fd::StrikeWeights, as the band solver forms them: its
// wavenumbers, strike offset, node spacing and distances, continued beyond the resolved
// wavenumbers towards the ground at the electrodes). The difference takes the spline of the
// logarithm of the ratios V / K0(k d), not linear in the samples: the section-plane weights times
// 1 - cos(k s) made the equatorial Jacobian over 100 ohm-m 1 m thick on 10 ohm-m (21 electrodes,
// offset 1, 4 nodes a spacing) up to 43 % of a block's largest value off the derivative of the
// data (13.9 % on a half-space). Each pair's weights are the derivative of its data's rule with
// respect to its samples, and its derivative with respect to the limit goes to the cells at its
// electrodes (add_pair_limits), by central differences over a millionth of each.
bool strike_pair_weights(const ModelSettings& m, const float* k, int nk,
                         const std::int32_t* electrodes, const double* samples, double* weights,
                         double* by_limit) {
    const int count = m.npot_electrodes - 1;
    if (count < 1 || nk < 1) return true;
    const int workers = std::max(1, sys::pool_threads());
    const bool at_offset = m.array_type == 10;
    const std::vector<double> kd(k, k + nk);
    const double s = m.electrode_offset_ratio > 0.0f ? double(m.electrode_offset_ratio) : 1.0;
    fd::StrikeWeights strike;
    if (!strike.prepare(kd.data(), nk, s, 1.0 / m.nodes_per_spacing, count, workers)) return false;
    std::vector<double> ground(std::size_t(std::max(m.nelec, 0)));
    std::vector<long long> cells;
    for (int e = 1; e <= m.nelec; ++e)
        ground[std::size_t(e - 1)] = electrode_ground(m, e, cells);
    sys::run_in_parallel(m.ndata, workers, [&](int, int d) {
        const DatumElectrodes e = pick_datum_electrodes(d, electrodes, m.datum_nelec);
        const int pairs[datum_pairs][2] = {
            {e.first, e.second}, {e.first, e.third}, {e.fourth, e.second}, {e.fourth, e.third}};
        double u[fd::max_sensitivity_wavenumbers];
        for (int q = 0; q < datum_pairs; ++q) {
            const std::size_t series = std::size_t(d) * datum_pairs + std::size_t(q);
            const double* v = samples + series * std::size_t(nk);
            const int distance = std::abs(pairs[q][1] - pairs[q][0]);
            if (pairs[q][0] < 1 || pairs[q][1] < 1 || distance < 1 || distance > count ||
                !std::isfinite(v[0]))
                continue;
            // A pair whose first sample is negative is transformed negated.
            const double sign = v[0] < 0.0 ? -1.0 : 1.0;
            bool finite = true;
            for (int i = 0; i < nk; ++i) {
                u[i] = sign * v[i];
                finite = finite && std::isfinite(u[i]);
            }
            if (!finite) continue;
            const int last = count_significant_dbl(nk, u);
            const auto ground_at = [&](int electrode) {
                return electrode >= 1 && electrode <= m.nelec ? ground[std::size_t(electrode - 1)]
                                                              : fd::StrikeWeights::no_limit;
            };
            const double limit = fd::pair_limit(ground_at(pairs[q][0]), ground_at(pairs[q][1]));
            const auto rule = [&](double at_limit) {
                return at_offset ? strike.strike(u, last, distance, at_limit)
                                 : strike.difference(u, last, distance, at_limit);
            };
            double* w = weights + series * std::size_t(nk);
            for (int i = 0; i < nk; ++i) {
                const double keep = u[i], step = 1e-6 * std::fabs(keep);
                w[i] = 0.0;
                if (!(step > 0.0)) continue;
                u[i] = keep + step;
                const double up = rule(limit);
                u[i] = keep - step;
                const double down = rule(limit);
                u[i] = keep;
                const double derivative = sign * M_PI * (up - down) / (2.0 * step);
                w[i] = std::isfinite(derivative) ? derivative : 0.0;
            }
            const double step = 1e-6 * std::fabs(limit);
            if (by_limit && step > 0.0) {
                const double derivative =
                    M_PI * (rule(limit + step) - rule(limit - step)) / (2.0 * step);
                by_limit[series] = std::isfinite(derivative) ? derivative : 0.0;
            }
        }
    });
    return true;
}

namespace {

// The part of the equatorial and offset data that the ground at their electrodes gives through
// the limit of their pairs' strike transforms (strike_pair_weights): with the datum factor and
// the pairs' signs, the derivative of the limit 2 rho_a rho_b / (pi (rho_a + rho_b)) of the
// resistivities 2 / (sum of the conductivities of the cells at each electrode), to the blocks
// that hold those cells.
void JacobianRun::add_pair_limits() {
    if (by_limit.empty()) return;
    std::vector<int> block_of(std::size_t(std::max(m.nx_cells * m.nz_cells, 0)), -1);
    for (int b = 0; b < m.sens_nblocks; ++b)
        for (int c = m.sens_col_left[b]; c < m.sens_col_right[b]; ++c)
            for (int r = m.sens_row_top[b]; r < m.sens_row_bottom[b]; ++r)
                block_of[std::size_t(index2d(c, r, m.nx_cells))] = b;
    const double pair_sign[datum_pairs] = {1.0, -1.0, -1.0, 1.0};
    std::vector<long long> cells[2];
    for (int d = 0; d < m.ndata; ++d) {
        const DatumElectrodes e = pick_datum_electrodes(d, electrodes.get(), m.datum_nelec);
        const int pairs[datum_pairs][2] = {
            {e.first, e.second}, {e.first, e.third}, {e.fourth, e.second}, {e.fourth, e.third}};
        const double factor = -double(m.datum_gfactor[d]) * one_over_pi;
        float* row = jacobian.get() + std::size_t(d) * m.sens_nblocks;
        for (int q = 0; q < datum_pairs; ++q) {
            const double by = by_limit[std::size_t(d) * datum_pairs + std::size_t(q)];
            if (by == 0.0) continue;
            const double rho[2] = {electrode_ground(m, pairs[q][0], cells[0]),
                                   electrode_ground(m, pairs[q][1], cells[1])};
            for (int end = 0; end < 2; ++end) {
                const double other = rho[1 - end], sum = rho[0] + rho[1];
                // d limit / d rho at this end, times d rho / d sigma of each of its cells.
                const double by_cell =
                    2.0 * one_over_pi * other * other / (sum * sum) * (-0.5 * rho[end] * rho[end]);
                for (const long long c : cells[end])
                    if (const int b = block_of[std::size_t(c)]; b >= 0)
                        row[b] += float(factor * pair_sign[q] * by * by_cell);
            }
        }
    }
}

// Adds the datum factor x the derivative of the datum's wavenumber-domain potential at
// wavenumber i, with every pair's weight, to each block: with P(e) the potential table of
// electrode e and s(B, A) = -(B, K A) over the block's cells (K the cell terms),
//   s(P(P1), w11 P(C1) - w21 P(C2)) - s(P(P2), w12 P(C1) - w22 P(C2)),
// wXY the weight of pair (CX, PY) at i; the terms of missing electrodes left out. Data formed
// with the remote electrodes' potentials add, for each remote source R (C2, P2) of their
// remote terms, s(P(R), sum of the terms' signs x their points' weights x the receivers' tables)
// (the cell terms are symmetric: s(B, A) = s(A, B)). A model cell the calculation cut is the
// cells it was cut into, which take its resistivity: the derivative with respect to it is the
// sum over them. Writes only the datum's row of the Jacobian and the worker's fields.
void JacobianRun::add_datum(int d, int i, double factor, int worker) {
    const ModelSettings& s = m;
    const DatumElectrodes e = pick_datum_electrodes(d, electrodes.get(), s.datum_nelec);
    if (e.count < 2) return;
    const float *c1 = table(e.first), *p1 = table(e.second);
    const float* p2 = e.count > 2 ? table(e.third) : nullptr;
    const float* c2 = e.count == 4 ? table(e.fourth) : nullptr;
    if (!c1 || !p1 || (e.count > 2 && !p2) || (e.count == 4 && !c2)) return;
    const double w11 = weight(d, 0)[i], w12 = weight(d, 1)[i];
    const double w21 = weight(d, 2)[i], w22 = weight(d, 3)[i];
    double* fields =
        sources.get() + std::size_t(fields_per_worker) * std::size_t(worker) * std::size_t(nodes());
    // The fields s(B, A) is summed over: B a table, A a weighted field, with their signs; a
    // remote electrode's receivers for the blocks mirrored in themselves about its x (`only`
    // 1) and for the others (2) where its points' shares differ between them, else for all (0).
    struct Pair {
        const float* b;
        const double* a;
        double sign;
        int source = 0, only = 0;
    };
    Pair pairs[6];
    int npairs = 0;
    double* source_p1 = fields;
    for (long long n = 0; n < nodes(); ++n)
        source_p1[n] = w11 * c1[n] - (c2 ? w21 * c2[n] : 0.0);
    pairs[npairs++] = {p1, source_p1, 1.0};
    if (p2) {
        double* source_p2 = fields + nodes();
        for (long long n = 0; n < nodes(); ++n)
            source_p2[n] = w12 * c1[n] - (c2 ? w22 * c2[n] : 0.0);
        pairs[npairs++] = {p2, source_p2, -1.0};
    }
    if (with_remote) {
        model::RemoteTerm terms[3];
        const int count =
            model::remote_terms(s.array_type, s.remote_electrodes, remote.electrodes(), e.first,
                                e.second, e.third, terms);
        double* receivers[2][2] = {{fields + 2 * nodes(), fields + 3 * nodes()},
                                   {fields + 4 * nodes(), fields + 5 * nodes()}};
        bool used[2] = {false, false};
        for (int t = 0; t < count; ++t)
            for (const int j : remote.points_of(terms[t].entry)) {
                const RemoteSources::SampleFields f = remote.fields(j);
                const float* receiver =
                    f.electrode > 0 ? table(f.electrode) : remote.table(f.table);
                if (!receiver) continue;
                for (int set = 0; set < (remote.mirrored(f.source) ? 2 : 1); ++set) {
                    const double w = terms[t].sign * remote.weight(j, i, set == 0);
                    double* r = receivers[set][f.source];
                    if (!used[f.source]) std::fill(r, r + nodes(), 0.0);
                    for (long long n = 0; n < nodes(); ++n)
                        r[n] += w * receiver[n];
                }
                used[f.source] = true;
            }
        for (int which = 0; which < 2; ++which) {
            if (!used[which]) continue;
            const bool two = remote.mirrored(which);
            pairs[npairs++] = {remote.table(which), receivers[0][which], 1.0, which, two ? 1 : 0};
            if (two) pairs[npairs++] = {remote.table(which), receivers[1][which], 1.0, which, 2};
        }
    }
    const int nz = mesh.nz;
    float* row = jacobian.get() + std::size_t(d) * s.sens_nblocks;
    for (int b = 0; b < s.sens_nblocks; ++b) {
        double sum = 0.0;
        const int right = mesh.column(s.sens_col_right[b]), bottom = mesh.row(s.sens_row_bottom[b]);
        for (int c = mesh.column(s.sens_col_left[b]); c < right; ++c)
            for (int r = mesh.row(s.sens_row_top[b]); r < bottom; ++r) {
                const long long node = (long long)(c - 1) * nz + (r - 1); // 0-based top-left
                const long long corner[4] = {node, node + nz, node + 1, node + nz + 1};
                const float* t = terms.get() + ((long long)(c - 1) * (nz - 1) + (r - 1)) * 10;
                // The ten terms are the upper triangle of the symmetric 4 x 4 matrix by rows.
                double kmat[4][4];
                for (int p = 0, q = 0; p < 4; ++p)
                    for (int j = p; j < 4; ++j, ++q)
                        kmat[p][j] = kmat[j][p] = t[q];
                for (int q = 0; q < npairs; ++q) {
                    const Pair& f = pairs[q];
                    if (f.only != 0 &&
                        (f.only == 1) !=
                            bool(mirrored_block[2 * std::size_t(b) + std::size_t(f.source)]))
                        continue;
                    double a[4];
                    for (int j = 0; j < 4; ++j)
                        a[j] = f.a[corner[j]];
                    double form = 0.0;
                    for (int p = 0; p < 4; ++p) {
                        double ka = 0.0;
                        for (int j = 0; j < 4; ++j)
                            ka += kmat[p][j] * a[j];
                        form += f.b[corner[p]] * ka;
                    }
                    sum -= f.sign * form;
                }
            }
        row[b] += float(factor * sum);
    }
}

void JacobianRun::store_electrodes() {
    for (int d = 0; d < m.ndata; ++d) {
        electrodes[4 * d] = m.datum_c1[d], electrodes[4 * d + 1] = m.datum_c2[d];
        electrodes[4 * d + 2] = m.datum_p1[d], electrodes[4 * d + 3] = m.datum_p2[d];
    }
}

// The terms and potentials of wavenumber i, and its part of every datum's row, the data in steps
// shared by the workers with the progress shown between them. Returns 0; 4 after the message of
// a short file; 5 when the user stopped it (the rows are then part-made).
int JacobianRun::wavenumber(int i) {
    const long long nterms = cells() * 10;
    if (read_array_chunked(terms_file.get(), terms.get(), nterms) != nterms) {
        model::show_message("Error in reading coefficients file", "Error Message");
        return 4;
    }
    if (int code = read_potentials()) return code;
    if (with_remote)
        if (int code = remote.next_wavenumber()) return code;
    const int steps = (m.ndata + data_per_step - 1) / data_per_step;
    const auto step = [&](int worker, int l, const std::atomic<bool>& stop) {
        for (int d = l * data_per_step; d < std::min(m.ndata, (l + 1) * data_per_step); ++d) {
            if (stop.load()) return sys::step_stopped;
            add_datum(d, i, -double(m.datum_gfactor[d]) * one_over_pi, worker);
        }
        return sys::step_done;
    };
    const auto progress = [&](int done) {
        const double fraction = (i + double(done) / std::max(steps, 1)) / nk;
        char text[128];
        std::snprintf(text, sizeof text, "Jacobian calculations - %5.1f%% completed",
                      100.0 * fraction);
        update_status(text, bar(fraction));
    };
    if (!sys::run_steps(steps, workers, step, user_aborted, progress).aborted) return 0;
    model::show_message("The sensitivity calculation stopped by the user.\nNothing was saved.",
                        "Message");
    return 5;
}

// The part of the remote electrodes' potentials that the ground at their ends gives (their
// transforms continue the samples beyond the resolved wavenumbers towards it): with the datum
// factor and the remote terms' signs, the derivative through each point's limit, to the blocks
// that hold the cells about the point's ends.
void JacobianRun::add_remote_limits() {
    if (!with_remote) return;
    std::vector<int> block_of(std::size_t(cells()), -1);
    for (int b = 0; b < m.sens_nblocks; ++b)
        for (int c = mesh.column(m.sens_col_left[b]); c < mesh.column(m.sens_col_right[b]); ++c)
            for (int r = mesh.row(m.sens_row_top[b]); r < mesh.row(m.sens_row_bottom[b]); ++r)
                block_of[std::size_t((long long)(c - 1) * (mesh.nz - 1) + (r - 1))] = b;
    for (int d = 0; d < m.ndata; ++d) {
        const DatumElectrodes e = pick_datum_electrodes(d, electrodes.get(), m.datum_nelec);
        if (e.count < 2) continue;
        model::RemoteTerm terms[3];
        const int count =
            model::remote_terms(m.array_type, m.remote_electrodes, remote.electrodes(), e.first,
                                e.second, e.third, terms);
        const double factor = -double(m.datum_gfactor[d]) * one_over_pi;
        float* row = jacobian.get() + std::size_t(d) * m.sens_nblocks;
        for (int t = 0; t < count; ++t)
            for (const int j : remote.points_of(terms[t].entry))
                for (const RemoteSources::LimitCell& c : remote.limit_cells(j))
                    if (const int b = block_of[std::size_t(c.cell)]; b >= 0) {
                        const int which = remote.fields(j).source;
                        const bool kept = mirrored_block[2 * std::size_t(b) + std::size_t(which)];
                        row[b] +=
                            float(factor * terms[t].sign * c.derivative * remote.share(j, kept));
                    }
    }
}

// J / (block resistivity x apparent resistivity); a datum without an apparent value keeps 0.
// Where the ground is mirrored about a remote electrode's x and a change of block b leaves it no
// longer so, the data it changes are those by each electrode's own point (RemoteSources::weight):
// the apparent resistivity the change starts from is theirs (the mean's less the change of the
// remote values by the own points, their datum factor times the remote terms' signs).
void JacobianRun::normalise() {
    for (int d = 0; d < m.ndata; ++d) {
        float* row = jacobian.get() + std::size_t(d) * m.sens_nblocks;
        const double rho_a = m.app_resistivity[d];
        model::RemoteTerm terms[3];
        int count = 0;
        if (with_remote) {
            const DatumElectrodes e = pick_datum_electrodes(d, electrodes.get(), m.datum_nelec);
            if (e.count >= 2)
                count = model::remote_terms(m.array_type, m.remote_electrodes, remote.electrodes(),
                                            e.first, e.second, e.third, terms);
        }
        for (int b = 0; b < m.sens_nblocks; ++b) {
            double own = rho_a;
            for (int t = 0; t < count; ++t) {
                const int which = std::min(terms[t].entry / std::max(remote.electrodes(), 1), 1);
                if (!mirrored_block[2 * std::size_t(b) + std::size_t(which)])
                    own += double(m.datum_gfactor[d]) * terms[t].sign *
                           remote.own_change(terms[t].entry);
            }
            const double scale = double(m.sens_block_resistivity[b]) * own;
            row[b] = scale != 0.0 && std::isfinite(scale) ? float(row[b] / scale) : 0.0f;
        }
    }
}

// Rewrites the Jacobian file in block order from the matrix in memory.
int resort_jacobian(const ModelSettings& m, const float* jacobian) {
    PageArray<float> column(std::size_t(m.ndata));
    if (!column.ok()) {
        question_box("Insufficient memory for pvall and grtemp", "Memory error");
        return 3;
    }
    sys::AtomicFile out(m.grfile_file);
    bool ok = out.opened();
    for (int b = 0; ok && b < m.sens_nblocks; ++b) {
        for (int d = 0; d < m.ndata; ++d)
            column[d] = jacobian[std::size_t(d) * m.sens_nblocks + b];
        ok = out.write(column.get(), std::size_t(m.ndata) * sizeof(float));
        if (b % 64 == 0 || b == m.sens_nblocks - 1) {
            char text[128];
            std::snprintf(text, sizeof text, "Resorting partial derivatives %d/%d M", b,
                          m.sens_nblocks);
            update_status(text, bar(double(b) / m.sens_nblocks));
        }
    }
    if (ok && out.commit()) return 0;
    beep();
    question_box("File write error in grfile", "File error");
    return 1;
}

void sum_sensitivities(ModelSettings& m, const float* jacobian) {
    for (int b = 0; b < m.sens_nblocks; ++b) {
        double sum = 0.0;
        for (int d = 0; d < m.ndata; ++d)
            sum += std::fabs(jacobian[std::size_t(d) * m.sens_nblocks + b]);
        m.sens_total[b] = float(sum);
        m.sens_unit_area[b] =
            m.sens_block_area[b] != 0.0f ? float(sum / m.sens_block_area[b]) : 0.0f;
    }
}

int compute_resolution(ModelSettings& m) {
    if (int code =
            create_hessian_from_jacobian(m.grfile_file, m.sens_nblocks, m.ndata, m.hessmatrix_file))
        return code;
    update_status("Changing matrix format.", 0);
    if (int code = update_hessian_file(m.hessmatrix_file, m.hessmatrix_row_file, m.sens_nblocks))
        return code;
    update_status("Calculating resolution matrix.", 0);
    const int code = damped_resolution_diagonal(m.sens_nblocks, m.res_damping, m.resolution,
                                                m.hessmatrix_row_file);
    if (code > 0) return 0; // inversion failure: shown, resolution left at zero
    if (code != 0) return code;
    float smallest = m.sens_block_area[0];
    for (int b = 1; b < m.sens_nblocks; ++b)
        smallest = std::min(smallest, m.sens_block_area[b]);
    for (int b = 0; b < m.sens_nblocks; ++b)
        m.resolution_normalized[b] =
            m.sens_block_area[b] != 0.0f ? m.resolution[b] * smallest / m.sens_block_area[b] : 0.0f;
    return 0;
}

} // namespace

bool work_files_on_model_lines(const ModelSettings& m) {
    return m.sens_work_nx == m.nx_nodes && m.sens_work_nz == m.nz_nodes;
}

int set_sensitivity_block_counts(ModelSettings& m) {
    m.sens_nrows = std::min(m.ngrid_rows, m.nz_nodes - 5);
    if (m.sens_thick_top_rows > 0) m.sens_nrows -= 3;
    m.sens_ncols = m.nelec - 1;
    m.sens_nblocks = m.sens_nrows * m.sens_ncols;
    if (m.sens_nrows > 0 && m.sens_ncols > 0) return 0;
    m.sens_nblocks = 0;
    model::show_message("The model has too few node rows for sensitivity blocks.", "Message");
    return 1;
}

int setup_sensitivity_blocks(ModelSettings& m) {
    if (int code = set_sensitivity_block_counts(m)) return code;
    const int nps = m.nodes_per_spacing, first = m.margin_columns;
    const float x0 = m.node_col_x[first - 1];
    for (int i = 0; i < m.sens_nrows; ++i) {
        int top = 0, bottom = 0;
        block_rows(i, m.sens_thick_top_rows > 0, top, bottom);
        int left = first;
        for (int j = 0; j < m.sens_ncols; ++j) {
            const int b = i * m.sens_ncols + j;
            int lo = left, hi = left + nps;
            if (m.extend_side_blocks == 1 && j == 0) lo = left - nps;
            if (m.extend_side_blocks == 1 && j == m.sens_ncols - 1) hi = lo + 2 * nps;
            m.sens_row_top[b] = top, m.sens_row_bottom[b] = bottom;
            m.sens_col_left[b] = lo, m.sens_col_right[b] = hi;
            double log_sum = 0.0;
            for (int c = lo; c < hi; ++c)
                for (int r = top; r < bottom; ++r)
                    log_sum +=
                        std::log(1.0 / double(m.cell_conductivity[index2d(c, r, m.nx_cells)]));
            m.sens_block_resistivity[b] =
                float(std::exp(log_sum / double((hi - lo) * (bottom - top))));
            const float x = (m.node_col_x[lo - 1] + m.node_col_x[hi - 1]) * 0.5f - x0;
            m.sens_block_x[b] = std::clamp(x, 0.0f, float(m.nelec - 1));
            m.sens_block_z[b] = (m.depth_lines[top - 1] + m.depth_lines[bottom - 1]) * 0.5f;
            m.sens_block_area[b] = (m.depth_lines[bottom - 1] - m.depth_lines[top - 1]) *
                                   (m.node_col_x[hi - 1] - m.node_col_x[lo - 1]);
            m.sens_total[b] = m.sens_unit_area[b] = 0.0f;
            m.resolution[b] = m.resolution_normalized[b] = 0.0f;
            left = hi;
        }
    }
    return 0;
}

void set_datum_electrode_positions(ModelSettings& m) {
    for (int d = 0; d < m.ndata; ++d) {
        m.c1_x[d] = float(m.datum_c1[d] - 1) * m.unit_spacing;
        m.c2_x[d] = float(m.datum_c2[d] - 1) * m.unit_spacing;
        m.p1_x[d] = float(m.datum_p1[d] - 1) * m.unit_spacing;
        m.p2_x[d] = float(m.datum_p2[d] - 1) * m.unit_spacing;
        m.c1_z[d] = m.c2_z[d] = m.p1_z[d] = m.p2_z[d] = 0.0f;
    }
}

int read_sensitivity_wavenumbers(const char* path, float* k, int& nk) {
    File file(std::fopen(path, "rb"));
    if (!file) {
        open_error(path);
        return 1;
    }
    std::int32_t count = 0;
    if (std::fread(&count, 4, 1, file.get()) != 1) return 2;
    nk = count;
    if (nk < 1 || nk > fd::max_sensitivity_wavenumbers) return 2;
    return read_array_chunked(file.get(), k, nk) == nk ? 0 : 2;
}

void sensitivity_wavenumber_weights(const float* k, int nk, double* w) {
    if (nk == 1) {
        w[0] = k[0];
        return;
    }
    w[0] = double(k[0]) + 0.5 * (double(k[1]) - k[0]);
    for (int i = 1; i < nk - 1; ++i)
        w[i] = 0.5 * (double(k[i + 1]) - k[i - 1]);
    w[nk - 1] = 0.5 * (double(k[nk - 1]) - k[nk - 2]);
}

void sensitivity_potential_weights(const float* k, const double* v, int nk, double* w) {
    sensitivity_wavenumber_weights(k, nk, w);
    if (nk < 2 || nk > fd::max_sensitivity_wavenumbers) return;
    // The integral is odd in v: negative potentials have the weights of their negation.
    double kd[fd::max_sensitivity_wavenumbers], s[fd::max_sensitivity_wavenumbers];
    const double sign = v[0] < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < nk; ++i) {
        kd[i] = k[i], s[i] = sign * v[i];
        if (!std::isfinite(s[i])) return;
    }
    if (!(s[0] > 0.0)) return;
    const int n = count_significant_dbl(nk, s);
    // Near a flat end the exponential end's integral, v / decay, has no bound.
    if (n < 2 || !(s[n - 1] > 0.0) || !(s[n - 2] > s[n - 1] * (1.0 + 1e-4))) return;
    double d[fd::max_sensitivity_wavenumbers];
    for (int i = 0; i < n; ++i) {
        // Central differences: the integral is smooth in each falling sample.
        const double keep = s[i], h = 1e-6 * std::fabs(keep);
        if (!(h > 0.0)) return;
        s[i] = keep + h;
        const double up = fd::potential_integral(kd, s, n, 4);
        s[i] = keep - h;
        const double down = fd::potential_integral(kd, s, n, 4);
        s[i] = keep;
        d[i] = (up - down) / (2.0 * h);
        if (!std::isfinite(d[i])) return;
    }
    for (int i = 0; i < nk; ++i)
        w[i] = i < n ? d[i] : 0.0;
}

int calculate_sensitivity_resolution(ModelSettings& m) {
    // The blocks are laid out anew and their sums zeroed: the values of an earlier run are gone,
    // whatever stops this one.
    m.sens_values_ready = 0;
    if (int code = setup_sensitivity_blocks(m)) return code;
    set_datum_electrode_positions(m);
    JacobianRun run(m);
    if (int code = run.open()) return code;
    if (int code = run.allocate()) return code;
    run.store_electrodes();
    if (int code = run.compute_pair_weights()) return code;
    for (int i = 0; i < run.nk; ++i)
        if (int code = run.wavenumber(i)) return code;
    run.add_remote_limits();
    run.add_pair_limits();
    run.normalise();
    run.terms.release();
    run.potentials.release();

    update_status("Saving Jacobian", Statuswind.bar_width);
    if (int code =
            save_jacobian_matrix_file(m.grfile_file, run.jacobian.get(), m.ndata, m.sens_nblocks))
        return code;
    if (m.calc_resolution == 1) m.jacobian_by_datum = 0;
    if (m.jacobian_by_datum == 0)
        if (int code = resort_jacobian(m, run.jacobian.get())) return code;
    sum_sensitivities(m, run.jacobian.get());
    m.sens_values_ready = 1;
    run.jacobian.release();
    if (m.calc_resolution == 1) return compute_resolution(m);
    return 0;
}

int damped_resolution_diagonal(int n, float damping, float* result, const char* hessian_row_path) {
    for (int i = 0; i < n; ++i)
        result[i] = 0.0f;
    const std::size_t size = mx::packed_size(n) + 1;
    PageArray<double> h(size), inverse(size);
    if (!h.ok() || !inverse.ok()) {
        question_box("Insufficient memory for model resolution calculation.", "Memory error");
        return packed_no_memory;
    }
    if (int code = read_hessian_file(hessian_row_path, h.get(), n)) return code;
    std::copy(h.get(), h.get() + size, inverse.get());
    add_damping_to_packed_diagonal(n, damping, inverse.get());
    const int code = invert_packed_symmetric(n, inverse.get());
    if (code == packed_no_memory) {
        question_box("Insufficient memory for model resolution calculation.", "Memory error");
        return code;
    }
    if (code != 0) {
        char text[128];
        std::snprintf(text, sizeof text, "Inversion error %d.\nDamping factor %.4f", code,
                      double(damping));
        model::show_message(text, "Message");
        return code;
    }
    packed_symmetric_product_diagonal(result, inverse.get(), h.get(), n);
    return 0;
}

int save_jacobian_matrix_file(const char* path, const float* values, long long rows,
                              long long columns) {
    char text[700];
    sys::AtomicFile out(path);
    if (!out.opened()) {
        std::snprintf(text, sizeof text, "Error in creating Jacobian matrix file %s.", path);
        beep();
        update_status(text, 0);
        return 2;
    }
    const long long expected = rows * columns;
    long long written = 0;
    for (long long offset = 0; offset < expected; offset += array_chunk_values) {
        const long long count = std::min<long long>(array_chunk_values, expected - offset);
        if (!out.write(values + offset, std::size_t(count) * sizeof(float))) break;
        written += count;
    }
    if (written == expected && out.commit()) return 0;
    std::snprintf(text, sizeof text, "Error in saving Jacobian matrix file %s. %lld/%lld", path,
                  written, expected);
    beep();
    update_status(text, 0);
    return 1;
}
