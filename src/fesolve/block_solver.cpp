// The finite-element solver on tree-partitioned block storage: every cell split into two linear
// triangles with their own conductivities, the node grid ordered once by one-way dissection,
// the matrix factored block by block in single precision at every wavenumber.
#include "fesolve/fesolve.h"

#include "fdsolve/transform.h"
#include "fesolve/boundary.h"
#include "fesolve/element.h"
#include "fesolve/workers.h"
#include "matrix/blockorder.h"
#include "matrix/blockstore.h"
#include "matrix/gridgraph.h"
#include "model/model_settings.h"
#include "model/services.h"
#include "model/utilities.h"
#include "platform/sys/page_array.h"
#include "platform/sys/workers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using sys::PageArray;

// The ordering, kept for every wavenumber and shared by the workers.
struct BlockOrdering {
    // n is the mesh node count nx nz; nblks, envelope and offblock are the counts returned by the
    // partition, envelope and off-block steps, and they size each worker's diag, env and nonz
    // arrays.
    int n = 0, nblks = 0, envelope = 0, offblock = 0;
    // perm and invp hold 1-based numbers and are inverse to each other. xblk has nblks + 1 entries
    // and father has nblks. xenv and xnonz are indexed by new row. nzsubs is sized to the capacity
    // checked in order_grid.
    PageArray<int> perm, invp, xblk, father, xenv, xnonz, nzsubs;
    // Row of mesh node v in the new numbering (0-based, for the right-hand side).
    int row(int v) const { return invp[v - 1] - 1; }
};

// One worker's values of the block storage and its right-hand side.
struct BlockValues {
    PageArray<float> diag, env, nonz, rhs;

    // The calls short-circuit, so a refusal stops the later allocations. Every size comes from the
    // shared ordering, so all workers' values have the same shape.
    bool allocate(const BlockOrdering& o) {
        return diag.allocate(o.n) && env.allocate(o.envelope) && nonz.allocate(o.offblock) &&
               rhs.allocate(o.n);
    }
    // Returns add_block_sparse_entry's code unchanged. Callers treat a non-zero code as an entry
    // the storage cannot hold and stop with a matrix failure.
    int add(const BlockOrdering& o, int i, int j, float value) {
        return add_block_sparse_entry(i, j, value, o.invp.get(), diag.get(), o.xenv.get(),
                                      env.get(), o.xnonz.get(), o.nzsubs.get(), nonz.get());
    }
    // rhs is not cleared here because every solve in solve_sources fills it before use. The three
    // value arrays must be zeroed because assembly only adds into them and a worker reuses them
    // from one wavenumber to the next.
    void clear() {
        std::fill(diag.get(), diag.get() + diag.size(), 0.0f);
        std::fill(env.get(), env.get() + env.size(), 0.0f);
        std::fill(nonz.get(), nonz.get() + nonz.size(), 0.0f);
    }
};

struct BlockSetup {
    // n is the electrode count (nelec_total), nk the wavenumber count and stride the length of one
    // wavenumber's remote values.
    int n = 0, nk = 0, stride = 0;
    long long npairs = 0;
    bool remote = false;
    float xs = 0, zs = 0; // reference point of the boundary terms
    PageArray<float> k;
    // The mesh node (1-based) of each electrode, n entries.
    PageArray<int> node;
    fe::RemoteElectrodes remote_nodes;
};

// The wavenumber-domain values of every wavenumber: wavenumber m owns the slice at m.
struct BlockTables {
    PageArray<float> pairs;   // npairs per wavenumber
    PageArray<double> remote; // stride per wavenumber
};

// What stopped a wavenumber, reported by the caller: a status with its text, or for a pivot the
// mesh node.
struct BlockFailure {
    model::SolverStatus status = model::SolverStatus::ok;
    std::string text;
    int node = 0;
    // Formats into 256 bytes, so longer text is truncated. It returns 1 so that callers can write
    // return failure.set(...).
    template <class... Values> int set(model::SolverStatus s, const char* format, Values... v) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, v...);
        status = s;
        text = buffer;
        return 1;
    }
};

// One-way dissection of the six-neighbour graph of the triangulated grid and the storage it
// gives; the ordering's own work arrays are freed on return.
model::SolverResult order_grid(int nx, int nz, BlockOrdering& s) {
    const int n = nx * nz;
    s.n = n;
    // Each node of the triangulated grid has at most six neighbours, so 6n adjacency entries
    // suffice. nzsubs is given the same size, which becomes the capacity checked below.
    PageArray<int> xadj(n + 1), adjncy(6 * std::size_t(n)), mask(n), xls(n + 1), ls(n), bnum(n);
    if (!xadj.ok() || !adjncy.ok() || !mask.ok() || !xls.ok() || !ls.ok() || !bnum.ok() ||
        !s.perm.allocate(n) || !s.invp.allocate(n) || !s.xblk.allocate(n + 1) ||
        !s.xenv.allocate(n + 1) || !s.xnonz.allocate(n + 1) || !s.nzsubs.allocate(adjncy.size()))
        return fe::report_no_memory();
    set_adj_2d(xadj.get(), adjncy.get(), nz, nx);
    s.nblks = one_way_dissection_partition(n, xadj.get(), adjncy.get(), mask.get(), s.xblk.get(),
                                           s.perm.get(), xls.get(), ls.get());
    number_blocks_rcm(xadj.get(), adjncy.get(), s.perm.get(), s.nblks, s.xblk.get(), bnum.get(),
                      mask.get(), ls.get(), xls.get());
    // Inverts perm: if perm[0] = 5, then invp[4] = 1, so mesh node 5 becomes row 1.
    for (int k = 1; k <= n; ++k)
        s.invp[s.perm[k - 1] - 1] = k;
    // father can only be allocated once the partition has returned nblks.
    if (!s.father.allocate(s.nblks)) return fe::report_no_memory();
    find_tree_adjacency_1wd(xadj.get(), adjncy.get(), s.perm.get(), s.nblks, s.xblk.get(),
                            s.father.get(), bnum.get());
    s.envelope = find_tree_envelope_1wd(xadj.get(), adjncy.get(), s.perm.get(), s.invp.get(),
                                        s.nblks, s.xblk.get(), s.xenv.get(), mask.get(), ls.get());
    const int capacity = int(s.nzsubs.size());
    // The count returned may exceed the capacity it was given; this is checked before any value
    // array is sized from it.
    s.offblock =
        find_off_block_nonzeros_1wd(xadj.get(), adjncy.get(), s.perm.get(), s.invp.get(), s.nblks,
                                    s.xblk.get(), s.xnonz.get(), s.nzsubs.get(), capacity);
    if (s.offblock > capacity)
        return fe::report_error(model::SolverStatus::ordering,
                                "The block ordering needs %d off-block entries,\nmore than the "
                                "%d it was given.",
                                s.offblock, capacity);
    return {};
}

model::SolverResult allocate(BlockSetup& setup, BlockTables& tables) {
    const bool ok = setup.k.allocate(setup.nk) && setup.node.allocate(setup.n) &&
                    tables.pairs.allocate(std::size_t(setup.npairs) * setup.nk) &&
                    (!setup.remote || tables.remote.allocate(std::size_t(setup.stride) * setup.nk));
    return ok ? model::SolverResult{} : fe::report_no_memory();
}

// The two triangles of every cell, each with its own conductivity; 0, or 1 with the failure.
int add_cells(const fe::Inputs& in, float w, const BlockOrdering& o, BlockValues& s,
              BlockFailure& failure) {
    const int nx = in.nx, nz = in.nz;
    // Narrows each element term to float before it enters the single-precision storage.
    auto add = [&](int i, int j, double value) { return s.add(o, i, j, float(value)); };
    // Cell (c, r) runs over columns 1 to nx - 1 and rows 1 to nz - 1; each cell adds two
    // triangles.
    for (int c = 1; c < nx; ++c)
        for (int r = 1; r < nz; ++r) {
            int code[6], v[3];
            const int t =
                add_cell_triangles(c, r, nx, nz, w, in.cells, in.node_x, in.node_z, add, code, v);
            // t is 0 on success, 1 when the first triangle's entry failed and any other value for
            // the second. code and v are printed with either message.
            if (t != 0)
                return failure.set(
                    model::SolverStatus::matrix,
                    t == 1 ? "Error in first matrix allocation %d/%d  %d/%d\n%d %d %d %d %d "
                             "%d\n%d %d %d"
                           : "Error in second matrix allocation %d/%d  %d/%d\n%d %d %d %d %d "
                             "%d\n%d %d %d",
                    c, nx - 1, r, nz - 1, code[0], code[1], code[2], code[3], code[4], code[5],
                    v[0], v[1], v[2]);
        }
    return 0;
}

// The mixed boundary terms of the left, bottom and right edges; 0, or 1 with the failure.
int add_boundary(const fe::Inputs& in, const BlockSetup& setup, double k, const BlockOrdering& o,
                 BlockValues& s, BlockFailure& failure) {
    const int nx = in.nx, nz = in.nz;
    // Counts edges in the order the messages assume: nz - 1 left, nx - 1 bottom, then nz - 1
    // right. With nx = 4 and nz = 5, edges 1–4 are left, 5–7 bottom (edge < 8) and 8–11 right, so
    // edge 8 is reported as right edge 8 - 4 - 3 = 1.
    int edge = 0;
    const int code = fe::add_mixed_boundary(
        fe::BoundaryRatio::bessel_flt, nx, nz, k, setup.xs, setup.zs,
        [&](int v) { return double(in.node_x[v - 1]); },
        [&](int v) { return double(in.node_z[v - 1]); }, in.cells,
        [&](int a, int b, double f) {
            ++edge;
            // Each edge adds 2f to both diagonals and f to the off-diagonal. All three adds run
            // before any check, so each code can be printed.
            const int r1 = s.add(o, a, a, float(2 * f)), r2 = s.add(o, b, b, float(2 * f)),
                      r3 = s.add(o, a, b, float(f));
            if (!(r1 || r2 || r3)) return 0;
            if (edge < nz)
                failure.set(model::SolverStatus::matrix,
                            "Error in 3rd matrix allocation  %d/%d\n%d %d %d\n%d %d", edge, nz - 1,
                            r1, r2, r3, a, b);
            else if (edge < nz + nx - 1)
                failure.set(model::SolverStatus::matrix,
                            "Error in 4th matrix allocation  %d/%d\n%d %d %d\n%d %d",
                            edge - (nz - 1), nx - 1, r1, r2, r3, a, b);
            else
                failure.set(model::SolverStatus::matrix,
                            "Error in 5th matrix allocation  %d/%d\n%d %d %d\n%d %d",
                            edge - (nz - 1) - (nx - 1), nz - 1, r1, r2, r3, a, b);
            // A non-zero sum marks the failure; the failure record has already been filled just
            // above.
            return r1 + r2 + r3;
        });
    // Any non-zero code from the boundary routine collapses to 1.
    return code ? 1 : 0;
}

// Solves the worker's right-hand side in place; false when the solve's work memory is refused.
bool solve(const BlockOrdering& o, BlockValues& s) {
    return block_sparse_solve(o.nblks, o.xblk.get(), s.diag.get(), o.xenv.get(), s.env.get(),
                              o.xnonz.get(), s.nonz.get(), o.nzsubs.get(), s.rhs.get()) == 0;
}

// Every source but the last, then the remote electrodes, into slice m of the tables; 0, or 1
// (no memory) with the failure, or sys::step_stopped.
int solve_sources(const BlockSetup& setup, const BlockOrdering& o, BlockValues& s,
                  BlockTables& tables, int m, BlockFailure& failure,
                  const std::function<bool()>& stopping) {
    const int n = setup.n;
    float* rhs = s.rhs.get();
    float* pair_block = tables.pairs.get() + std::size_t(m) * setup.npairs;
    const auto no_memory = [&] {
        failure.status = model::SolverStatus::no_memory;
        return 1;
    };
    // Electrode i gets a unit current at its node's row, and only the pairs j > i are read from
    // its solution. The last electrode therefore needs no solve of its own; its potentials come in
    // as j from every earlier source.
    for (int i = 1; i < n; ++i) {
        // The stop request is checked before each solve, so a stop takes effect within one source.
        if (stopping()) return sys::step_stopped;
        // Cleared over every mesh row (o.n), not the electrode count n, since the solve overwrites
        // the whole vector.
        std::fill(rhs, rhs + o.n, 0.0f);
        rhs[o.row(setup.node[i - 1])] = 1.0f;
        if (!solve(o, s)) return no_memory();
        for (int j = i + 1; j <= n; ++j)
            pair_block[fe::pair_position(n, i, j)] = rhs[o.row(setup.node[j - 1])];
    }
    if (!setup.remote) return 0;
    const fe::RemoteElectrodes& r = setup.remote_nodes;
    double* row = tables.remote.get() + std::size_t(m) * setup.stride;
    // Zeroed first so that a source with no nodes leaves its entries 0.
    std::fill(row, row + setup.stride, 0.0);
    for (int source = 0; source < 2; ++source) {
        const fe::RemoteElectrodes::Source remote = r.source(source);
        if (remote.count == 0) continue;
        std::fill(rhs, rhs + o.n, 0.0f);
        for (int q = 0; q < remote.count; ++q)
            rhs[o.row(remote.node[q])] += remote.weight[q];
        if (!solve(o, s)) return no_memory();
        for (int e = 0; e < n; ++e)
            row[source * n + e] = rhs[o.row(setup.node[e])];
        fe::RemoteElectrodes::Sampled sampled[4];
        // sampled returns how many of its at most four records it filled; each record gives a
        // remote-values entry and the node to read it from.
        for (int q = r.sampled(source, n, sampled) - 1; q >= 0; --q)
            row[sampled[q].entry] = rhs[o.row(sampled[q].node)];
        // Entry 2n is the weighted sum over the c2 nodes of source 1's solution only.
        if (source == 1 && r.c2_count > 0)
            for (int q = 0; q < r.c2_count; ++q)
                row[2 * n] += r.c2_weight[q] * rhs[o.row(r.c2_node[q])];
    }
    return 0;
}

// Assembles, factors and solves wavenumber m on one worker's values. Reads only `in`, `setup`
// and the ordering; writes the worker's values, slice m of the tables and `failure`, and reports
// nothing (it may run on a worker thread).
int solve_wavenumber(const fe::Inputs& in, const BlockSetup& setup, const BlockOrdering& o, int m,
                     BlockValues& s, BlockTables& tables, BlockFailure& failure,
                     const std::function<bool()>& stopping) {
    if (stopping()) return sys::step_stopped;
    const double k = setup.k[m];
    // The worker's values still hold the previous wavenumber's factor, and assembly only adds.
    s.clear();
    // The cells receive k² as a single-precision float.
    if (add_cells(in, float(k * k), o, s, failure) != 0) return 1;
    if (add_boundary(in, setup, k, o, s, failure) != 0) return 1;
    int flag = 0;
    // flag < 0 means the factor's work memory was refused; flag > 0 is the 1-based block of a
    // failed pivot, with row its 1-based place in that block.
    const int row =
        block_sparse_factor(o.nblks, o.xblk.get(), o.father.get(), s.diag.get(), o.xenv.get(),
                            s.env.get(), o.xnonz.get(), s.nonz.get(), o.nzsubs.get(), &flag);
    if (flag < 0) {
        failure.status = model::SolverStatus::no_memory;
        return 1;
    }
    if (flag > 0) {
        failure.status = model::SolverStatus::pivot;
        // xblk and perm are 1-based. If block flag starts at new row 10 and row is 3, the failing
        // new row is 12, at perm[11], which gives its mesh node.
        failure.node = o.perm[o.xblk[flag - 1] + row - 2];
        return 1;
    }
    return solve_sources(setup, o, s, tables, m, failure, stopping);
}

model::SolverResult write_outputs(const fe::Inputs& in, const BlockSetup& setup,
                                  const BlockTables& values) {
    // A non-zero return from the transform is reported as a memory failure.
    if (inverse_fourier_pair_potentials(in.electrode_offset_ratio, values.pairs.get(), in.table_a,
                                        in.table_b, setup.n, setup.nk, setup.k.get(), 4,
                                        int(setup.npairs), in.lead) != 0)
        return fe::report_no_memory();
    if (!setup.remote) return {};
    std::vector<double> k(setup.k.get(), setup.k.get() + setup.nk);
    if (!fe::transform_remote_values(setup.remote_nodes, in.settings->electrode_table, setup.n,
                                     in.nelec, values.remote.get(), setup.nk, k.data(),
                                     1.0 / in.nodes_per_spacing,
                                     fe::electrode_grounds(in, setup.n).data(), in.remote_table))
        return fe::report_no_memory();
    return {};
}

model::SolverResult set_up(const fe::Inputs& in, BlockSetup& setup, BlockOrdering& ordering,
                           BlockTables& tables) {
    if (model::SolverResult r = fe::check_mesh_and_electrodes(in, in.nky, 2); !r.ok()) return r;
    // Written as a negation so that NaN limits are refused too; ky_min must be positive because
    // block_wavenumbers takes its logarithm.
    if (!(in.ky_min > 0.0f && in.ky_max > in.ky_min))
        return fe::report_error(model::SolverStatus::bad_input,
                                "The wavenumbers must be positive and increasing (%g to %g).",
                                double(in.ky_min), double(in.ky_max));
    setup.n = in.nelec_total;
    setup.nk = in.nky;
    setup.npairs = fe::pair_count(setup.n);
    setup.stride = fe::remote_stride(setup.n);
    setup.remote = in.remote_electrodes > 0;
    // The ordering comes first because it depends only on the grid; it is kept for every
    // wavenumber.
    if (model::SolverResult r = order_grid(in.nx, in.nz, ordering); !r.ok()) return r;
    if (model::SolverResult r = allocate(setup, tables); !r.ok()) return r;
    // Needs setup.k allocated just above; nky of at least 2 is assumed by the step.
    block_wavenumbers(in.ky_min, in.ky_max, setup.nk, setup.k.get());
    if (model::SolverResult r = fe::place_electrodes(in, setup.n, in.node_z, setup.node.get());
        !r.ok())
        return r;
    // Index (nx / 2 - 1) nz is row 1 of column nx / 2. zs is the depth at node index
    // electrode_water[0], which is column 1, row electrode_water[0] + 1, the first electrode's
    // row.
    setup.xs = in.node_x[(in.nx / 2 - 1) * in.nz];
    setup.zs = in.node_z[in.electrode_water[0]];
    if (!setup.remote) return {};
    return fe::place_remote_electrodes(in, setup.remote_nodes);
}

} // namespace

void block_wavenumbers(float kmin, float kmax, int nk, float* k) {
    // With kmin 0.01, kmax 1 and nk 3, step = ln 100 / 2 ≈ 2.303 and k[1] = exp(ln 0.01 + 2.303) ≈
    // 0.1.
    const float l1 = std::log(kmin), step = (std::log(kmax) - l1) / float(nk - 1);
    k[0] = kmin;
    for (int i = 2; i < nk; ++i)
        k[i - 1] = std::exp(l1 + float(i - 1) * step);
    // Both ends are set directly rather than taken from exp(log), so rounding cannot move them.
    k[nk - 1] = kmax;
}

model::SolverResult calc_potentials_fem_wavenumbers(const fe::Inputs& in) {
    BlockSetup setup;
    BlockOrdering ordering;
    BlockTables tables;
    if (model::SolverResult r = set_up(in, setup, ordering, tables); !r.ok()) return r;
    std::vector<BlockValues> work(1);
    long long worker_bytes = 0;
    // The first worker's arrays are counted in bytes; that count sizes the request for each
    // further worker.
    if (!sys::take_counting(worker_bytes, [&] { return work[0].allocate(ordering); }))
        return fe::report_no_memory();
    // Adds workers up to the thread count or the number of wavenumbers, fewer when memory refuses;
    // work keeps at least the first one.
    sys::take_workers(work, std::min(sys::pool_threads(), setup.nk), worker_bytes,
                      [&](BlockValues& w) { return w.allocate(ordering); });
    // One record per wavenumber, so workers running at once never write the same record.
    std::vector<BlockFailure> failures(std::size_t(setup.nk));
    bool aborted = false;
    const sys::StepsOutcome outcome = fe::run_wavenumbers(
        setup.nk, int(work.size()),
        [&](int w, int m, const std::atomic<bool>& stop) {
            fe::StopTest stopping(stop, work.size() == 1, aborted);
            return solve_wavenumber(in, setup, ordering, m, work[std::size_t(w)], tables,
                                    failures[std::size_t(m)], [&] { return stopping(); });
        },
        "Finite-Element Calculations - %5.1f%% completed");
    // Frees the workers' factors before the transform allocates its own memory.
    work.clear();
    if (outcome.aborted || aborted)
        return model::SolverResult::failure(model::SolverStatus::user_abort);
    if (outcome.failed >= 0) {
        const BlockFailure& f = failures[std::size_t(outcome.failed)];
        // outcome.failed is 0-based, and the message counts wavenumbers from 1.
        if (f.status == model::SolverStatus::pivot)
            return fe::report_factor_failure_at_wave(f.node, outcome.failed + 1);
        if (f.status == model::SolverStatus::no_memory) return fe::report_no_memory();
        // The text goes through "%s", so nothing in it is read as a format.
        return fe::report_error(f.status, "%s", f.text.c_str());
    }
    // The progress status is reset before the transforms run.
    update_status("Calculating Potentials", 0);
    return write_outputs(in, setup, tables);
}
