// The non-linear IP run and the spectral IP run: the complex conductivities of the cells, the
// calls of the complex solvers and where their tables go.
#include "ipsolve/ipsolve.h"

#include "fesolve/solver_common.h"
#include "ipsolve/colecole.h"
#include "model/model_settings.h"
#include "model/services.h"
#include "model/utilities.h"
#include "platform/sys/page_array.h"
#include "platform/sys/thread_pool.h"

#include <algorithm>
#include <cstddef>
#include <vector>

using sys::PageArray;

// Fills the tau and exponent grids from their code grids, one pass each. In every row, the columns
// left of first_model_column take that column's code, and the columns right of last_model_column
// take that column's code; these codes are written back into the code grid. Every cell then gets
// list[code], so each code must index its list.
void set_fem_cell_values(int nx, int nz, const float* taus, std::int32_t* tau_codes,
                         float* tau_grid, int first_model_column, int last_model_column,
                         std::int32_t* cexp_codes, float* cexp_grid, const float* cexps) {
    for (int pass = 0; pass < 2; ++pass) {
        std::int32_t* codes = pass == 0 ? tau_codes : cexp_codes;
        const float* list = pass == 0 ? taus : cexps;
        float* grid = pass == 0 ? tau_grid : cexp_grid;
        for (int j = 1; j <= nz; ++j) {
            // These are read before the row is rewritten; the writes touch only columns outside
            // first..last, so both keep their values.
            const std::int32_t left = codes[index2d(first_model_column, j, nx)];
            const std::int32_t right = codes[index2d(last_model_column, j, nx)];
            for (int i = 1; i <= nx; ++i) {
                if (i < first_model_column) codes[index2d(i, j, nx)] = left;
                if (i > last_model_column) codes[index2d(i, j, nx)] = right;
                grid[index2d(i, j, nx)] = list[codes[index2d(i, j, nx)]];
            }
        }
    }
}

namespace {

// Two per-cell conductivity grids of the run.
struct CellGrids {
    PageArray<float> re, im;
    bool allocate(std::size_t cells) { return re.allocate(cells) && im.allocate(cells); }
    // The grids of the model's cells moved onto the cells of `mesh` (kept as they are without
    // one); false when the memory is refused.
    bool onto(const ip::Mesh* mesh) {
        if (!mesh) return true;
        const std::size_t cells = std::size_t(mesh->nx - 1) * std::size_t(mesh->nz - 1);
        // The new grids are built in a separate pair and moved in only when complete, so a refused
        // allocation leaves the current grids untouched.
        CellGrids moved;
        if (!moved.allocate(cells)) return false;
        // Mesh cell c takes the values of model cell cell_from[c], so the current grids must cover
        // every index cell_from holds.
        for (std::size_t c = 0; c < cells; ++c) {
            moved.re[c] = re[std::size_t(mesh->cell_from[c])];
            moved.im[c] = im[std::size_t(mesh->cell_from[c])];
        }
        *this = std::move(moved);
        return true;
    }
};

// The inputs of a run of the records on `mesh`, or on the model's node mesh without one.
ip::Inputs inputs_on(ModelSettings& s, const ProgLim& limits, const ip::Mesh* mesh) {
    ip::Inputs in = ip::make_inputs(s, limits);
    // Without a mesh, the inputs stay as make_inputs built them.
    if (!mesh) return in;
    in.nx = mesh->nx;
    in.nz = mesh->nz;
    in.node_col_dx = mesh->col_dx;
    in.node_row_dz = mesh->row_dz;
    in.node_x = mesh->node_x;
    in.node_z = mesh->node_z;
    in.margin_columns = mesh->margin_columns;
    // The mesh's electrode_water and wavenumber range replace the defaults only when it has them
    // (non-null, nky > 0).
    if (mesh->electrode_water) in.electrode_water = mesh->electrode_water;
    if (mesh->nky > 0) {
        in.ky_min = mesh->ky_min;
        in.nky = mesh->nky;
    }
    return in;
}

} // namespace

model::SolverResult calc_potentials_complex_ip(ModelSettings& s, const ProgLim& limits,
                                               double* remote_1, double* remote_2, double* remote_3,
                                               double* table_8, double* table_9,
                                               const ip::Mesh* mesh, double* remote_imaginary) {
    const int nxc = s.nx_cells, nzc = s.nz_cells;
    CellGrids cells;
    // The grids are sized by the node counts; the loop below fills k = 0 .. nx_cells nz_cells - 1.
    if (!cells.allocate(std::size_t(s.nx_nodes) * s.nz_nodes)) return fe::report_no_memory();
    // k runs row by row: k = (j - 1) nx_cells + i - 1.
    int k = 0;
    for (int j = 1; j <= nzc; ++j)
        for (int i = 1; i <= nxc; ++i, ++k) {
            const float rho = s.model_resistivities[s.resistivity_codes[index2d(i, j, nxc)]];
            const float m = s.model_chargeabilities[s.ip_codes[index2d(i, j, nxc)]];
            // 1/(rho (1 + i m)) = (rho - i m rho) / (rho² + (m rho)²)
            const float a = m * rho, d = rho * rho + a * a;
            // Example: rho = 100, m = 0.1 gives a = 10, d = 10100, and sigma = 0.0099 - 0.00099 i,
            // which is (1 - 0.1 i) / 101.
            cells.re[k] = rho / d;
            cells.im[k] = -a / d;
            model::trace("%4d %4d %4d  %9.4f %9.4f   %9.4f  %9.4f\n", i, j, k, double(rho),
                         double(m), double(cells.re[k]), double(cells.im[k]));
        }
    // `in` takes pointers into these grids, so `cells` must outlive calresfemsipd.
    if (!cells.onto(mesh)) return fe::report_no_memory();
    ip::Inputs in = inputs_on(s, limits, mesh);
    in.sigma_re = cells.re.get();
    in.sigma_im = cells.im.get();
    const ip::Outputs out{s.potential_table_a,
                          s.potential_table_a_ip,
                          s.potential_table_b,
                          s.potential_table_b_ip,
                          remote_1,
                          remote_2,
                          remote_3,
                          remote_imaginary};
    const model::SolverResult result = calresfemsipd(in, out);
    // On failure, table_8 and table_9 are left as they were.
    if (!result.ok()) return result;
    const int n = in.lead;
    // Copies the b tables for every electrode pair, at the solver's leading dimension in.lead.
    for (int i = 1; i <= s.nelec; ++i)
        for (int j = 1; j <= s.nelec; ++j) {
            table_8[index2d(i, j, n)] = s.potential_table_b[index2d(i, j, n)];
            table_9[index2d(i, j, n)] = s.potential_table_b_ip[index2d(i, j, n)];
        }
    return {};
}

model::SolverResult calc_potentials_spectral_ip(
    ModelSettings& s, const ProgLim& limits, double* remote_1, double* remote_2, double* remote_3,
    double* real_blocks, double* table_8, double* imag_blocks, double* table_9,
    double* remote_blocks, const ip::Mesh* mesh, double* dc_table, double* dc_remote) {
    const int nxc = s.nx_cells, nzc = s.nz_cells;
    const std::size_t cells = std::size_t(s.nx_nodes) * s.nz_nodes;
    // The cells of the mesh solved on: the model's, or those of `mesh`.
    const std::size_t solver_cells =
        mesh ? std::size_t(mesh->nx - 1) * std::size_t(mesh->nz - 1) : std::size_t(nxc) * nzc;
    // At most 12 frequencies are solved. Example: nfreq = 5 with dc_table gives runs = 6 and first
    // = 1, so run 0 is the zero frequency and run 3 is frequency 2; without dc_table, runs = 5 and
    // first = 0.
    const int nfreq = std::min(s.nfreq, 12);
    // Run f 0 is the zero frequency, with dc_table; run f + 1 frequency f.
    const int runs = nfreq > 0 && dc_table ? nfreq + 1 : nfreq, first = runs - nfreq;
    PageArray<float> tau(cells), cexp(cells);
    // There is one conductivity pair per run, so no two runs fill the same grid; the max guards
    // against runs of 0 or less.
    std::vector<CellGrids> sigma(std::size_t(std::max(runs, 0)));
    bool ok = tau.ok() && cexp.ok();
    for (CellGrids& g : sigma)
        ok = ok && g.allocate(solver_cells);
    ip::Inputs in = inputs_on(s, limits, mesh);
    // m values make one remote table. block is one lead-by-lead table of a frequency, and
    // remote_block is one frequency's two remote halves of 2 lead + 1 each.
    const int lead = in.lead, m = 2 * in.nelec_total + 1;
    const std::size_t block = std::size_t(lead) * lead,
                      remote_block = 2 * (2 * std::size_t(lead) + 1);
    // Each run's remote values apart, placed in the tables when the run has ended; the zero
    // frequency's imaginary parts (0) apart.
    PageArray<double> remote(3 * std::size_t(m) * std::max(runs, 1)), dc_imaginary;
    // dc_imaginary is allocated only when the zero-frequency run exists, as the target of its
    // imaginary table.
    if (!ok || !remote.ok() || (first > 0 && !dc_imaginary.allocate(block)))
        return fe::report_no_memory();
    // Every cell with its own codes, as for the resistivities and chargeabilities below.
    set_fem_cell_values(nxc, nzc, s.model_taus, s.tau_codes, tau.get(), 1, nxc, s.cexp_codes,
                        cexp.get(), s.model_cexps);
    std::vector<ip::Frequency> frequencies(sigma.size());
    // Each run r fills its own conductivities, Frequency entry and remote slice; table_8 and
    // table_9 are the same pointers in every run.
    sys::run_in_parallel(runs, sys::pool_threads(), [&](int, int r) {
        const int f = r - first;
        CellGrids& g = sigma[std::size_t(r)];
        for (std::size_t c = 0; c < solver_cells; ++c) {
            // Without a mesh, solver cell c is model cell c.
            const std::size_t from = mesh ? std::size_t(mesh->cell_from[c]) : c;
            float im, amplitude, phase;
            // The zero-frequency run (f < 0) evaluates the Cole-Cole model at frequency 0. im,
            // amplitude and phase are discarded; only g.re and g.im are kept.
            cole_cole_complex_resistivity(s.model_resistivities[s.resistivity_codes[from]],
                                          s.model_chargeabilities[s.ip_codes[from]], tau[from],
                                          cexp[from], f < 0 ? 0.0f : s.frequencies[f], &im,
                                          &amplitude, &phase, &g.re[c], &g.im[c]);
        }
        ip::Frequency& q = frequencies[std::size_t(r)];
        q.sigma_re = g.re.get();
        q.sigma_im = g.im.get();
        // Run r's three remote tables start at 3 m r, m apart.
        double* kept = remote.get() + 3 * std::size_t(m) * r;
        // Frequency f's tables are the f-th lead² block of real_blocks and imag_blocks; the zero
        // frequency writes dc_table and dc_imaginary instead.
        q.out = ip::Outputs{f < 0 ? dc_table : real_blocks + f * block,
                            f < 0 ? dc_imaginary.get() : imag_blocks + f * block,
                            table_8,
                            table_9,
                            kept,
                            kept + m,
                            kept + 2 * m};
    });
    // written counts the runs solve_frequencies finished; the remote copies below use only those,
    // also when result reports a failure.
    int written = 0;
    const model::SolverResult result =
        ip::solve_frequencies(in, frequencies.data(), runs, &written);
    if (s.remote_electrodes > 0) {
        for (int r = 0; r < written; ++r) {
            const ip::Outputs& out = frequencies[std::size_t(r)].out;
            const int f = r - first;
            // The zero frequency keeps only remote_1, in dc_remote.
            if (f < 0) {
                std::copy(out.remote_1, out.remote_1 + m, dc_remote);
                continue;
            }
            // Each frequency's block holds remote_1 in its first half and remote_3 from
            // remote_block / 2 = 2 lead + 1 onward.
            if (remote_blocks) {
                double* kept = remote_blocks + f * remote_block;
                std::copy(out.remote_1, out.remote_1 + m, kept);
                std::copy(out.remote_3, out.remote_3 + m, kept + remote_block / 2);
            }
            // The last finished run's three remote tables become the caller's remote_1, remote_2
            // and remote_3.
            if (r == written - 1) {
                std::copy(out.remote_1, out.remote_1 + m, remote_1);
                std::copy(out.remote_2, out.remote_2 + m, remote_2);
                std::copy(out.remote_3, out.remote_3 + m, remote_3);
            }
        }
    }
    // The solver's status is returned even when the remote values of a partial set of runs have
    // been copied.
    return result;
}
