// The synthetic finite-element run of the block-sensitivity tests.
#include "block_fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/mesh_reach.h"
#include "forward/solver_chain.h"
#include "model/utilities.h"
#include "platform/ui/ui.h"
#include "sensitivity/block_sensitivity.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace block_test {

namespace {
// snprintf cuts the path to the field's size and still ends it with a NUL, so an over-long temp
// path gives a shortened name rather than an overrun.
void copy_path(char* field, std::size_t size, const std::string& path) {
    std::snprintf(field, size, "%s", path.c_str());
}
// Writes the floats in the machine's own byte order, with a 4-byte int32 count before them when
// with_count is set. On a failed open, ASSERT_NE returns from this helper only, and the test goes
// on.
void write_floats(const std::string& path, const std::vector<float>& v, bool with_count) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (with_count) {
        const std::int32_t n = std::int32_t(v.size());
        std::fwrite(&n, 4, 1, f);
    }
    std::fwrite(v.data(), sizeof(float), v.size(), f);
    std::fclose(f);
}
} // namespace

// Points every work-file name of the record into the temp directory, so whatever the run reads or
// writes stays there.
void SyntheticRun::SetUp() {
    ui::install_backend(&backend);
    Statuswind.bar_width = 100;
    copy_path(m.fourier_values_file, sizeof m.fourier_values_file, dir.path + "fourier_values.bin");
    copy_path(m.jacob_file, sizeof m.jacob_file, dir.path + "jacob.bin");
    copy_path(m.grfinite_file, sizeof m.grfinite_file, dir.path + "grfinite_r.bin");
    copy_path(m.grfile_file, sizeof m.grfile_file, dir.path + "grfile.bin");
    copy_path(m.hessmatrix_file, sizeof m.hessmatrix_file, dir.path + "hessmatrix.bin");
    copy_path(m.hessmatrix_row_file, sizeof m.hessmatrix_row_file, dir.path + "hessmatrix_row.bin");
    copy_path(m.jacob_elec_positions_file, sizeof m.jacob_elec_positions_file,
              dir.path + "jacob_elec_positions.bin");
    copy_path(m.grfile_elec_file, sizeof m.grfile_elec_file, dir.path + "grfile_elec.bin");
    copy_path(m.dump_file, sizeof m.dump_file, dir.path + "dump_file.txt");
}

void SyntheticRun::TearDown() {
    ui::install_backend(nullptr);
}

void SyntheticRun::lay_out(int nelec, int nz) {
    m.nelec = nelec;
    m.nodes_per_spacing = 1;
    m.margin_columns = 2;
    m.nx_nodes = 2 * 2 + (nelec - 1);
    m.nz_nodes = nz;
    m.nx_cells = m.nx_nodes - 1;
    m.nz_cells = nz - 1;
    m.ngrid_rows = 10;
    m.unit_spacing = 1.0f;
    m.array_type = 4;
    m.electrode_offset_ratio = 0.3f;
    for (int c = 1; c <= m.nx_nodes; ++c)
        m.node_col_x[c - 1] = float(c - 2);
    for (int r = 1; r <= nz; ++r)
        m.depth_lines[r - 1] = 0.5f * float(r - 1);
    // Only cell column 3 of row 1 differs from 1; every other cell stays 1.
    for (int c = 1; c <= m.nx_cells; ++c)
        for (int r = 1; r <= m.nz_cells; ++r)
            m.cell_conductivity[index2d(c, r, m.nx_cells)] = c == 3 && r == 1 ? 0.25f : 1.0f;
    m.ndata = 2;
    // The counts as the apparent values store them: 2 for the pole-dipole too.
    const int c1[2] = {1, 1}, p1[2] = {2, 2}, p2[2] = {0, 3}, count[2] = {2, 2};
    const float rho[2] = {2.0f, 1.0f};
    for (int d = 0; d < 2; ++d) {
        m.datum_c1[d] = c1[d], m.datum_c2[d] = 0, m.datum_p1[d] = p1[d], m.datum_p2[d] = p2[d];
        m.datum_nelec[d] = count[d];
        m.datum_gfactor[d] = float(M_PI);
        m.app_resistivity[d] = rho[d];
        m.c1_z[d] = 9.0f; // the run sets every depth to 0
    }
    m.sens_work_nx = m.nx_nodes, m.sens_work_nz = m.nz_nodes;
    m.npot_electrodes = nelec;
    // Electrode e's potentials start at (e-1) x nodes in the potential file: with nelec 3 and nz 7
    // that is 0, 42 and 84. The int64 cast keeps the product from overflowing int on large meshes.
    for (int e = 1; e <= nelec; ++e)
        m.jacob_electrode[e - 1] = std::int64_t(e - 1) * m.nx_nodes * m.nz_nodes;
    m.sens_potentials_ready = 1;
    m.data_ready = 1;
}

// For each wavenumber the file holds 10 floats per cell and then nodes floats per electrode. The
// 10 are a row-packed upper triangle of a 4 x 4 matrix, whose diagonal sits at positions 0, 4, 7
// and 9. The electrode potentials come out as 2, 3, 5, 7, ...
void SyntheticRun::write_work_files(const std::vector<float>& k) {
    write_floats(dir.path + "fourier_values.bin", k, true);
    const int cells = m.nx_cells * m.nz_cells, nodes = m.nx_nodes * m.nz_nodes;
    const float unit[10] = {1, 0, 0, 0, 1, 0, 0, 1, 0, 1};
    std::vector<float> terms, potentials;
    for (std::size_t i = 0; i < k.size(); ++i) {
        for (int c = 0; c < cells; ++c)
            terms.insert(terms.end(), unit, unit + 10);
        for (int e = 1; e <= m.nelec; ++e)
            potentials.insert(potentials.end(), nodes, e == 1 ? 2.0f : float(2 * e - 1));
    }
    write_floats(dir.path + "jacob.bin", terms, false);
    write_floats(dir.path + "grfinite_r.bin", potentials, false);
}

// Reads the file as whole floats and drops any trailing bytes. An empty file gives an empty
// vector, because the copy is skipped.
std::vector<float> SyntheticRun::jacobian_file() const {
    const std::string bytes = test_support::read_file(m.grfile_file);
    std::vector<float> v(bytes.size() / 4);
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

// The file answer is queued before read_model_command asks for the name, so the read takes the
// model written into home.
CalculatedModel::CalculatedModel(const std::string& text) {
    model::set_work_file_paths(m, Modelresolution, home.path);
    Systemsettings.initial_dir[0] = '\0';
    h.answer("file " + home.write("model.mod", text));
    read_model_command(Progdisplay, m);
}

// Forces the finite-element band solver (sparsefem 0) whatever the model file chose.
void CalculatedModel::calculate(int jacob) {
    m.fem = 1;
    m.sparsefem = 0;
    m.jacob = jacob;
    start_calculations(Progdisplay, m, Proglim, Potentialtables);
}

// jacobian_by_datum 1 makes the file come out in datum order: ndata rows of sens_nblocks values.
std::vector<float> block_jacobian(ModelSettings& m) {
    m.calc_resolution = 0;
    m.jacobian_by_datum = 1;
    EXPECT_EQ(calculate_sensitivity_resolution(m), 0);
    const std::string bytes = test_support::read_file(m.grfile_file);
    std::vector<float> j(bytes.size() / 4);
    std::memcpy(j.data(), bytes.data(), j.size() * 4);
    return j;
}

std::vector<double> ln_apparent(ModelSettings& m, bool with_files) {
    const int jacob = m.jacob;
    // With jacob at 0 the solver writes no sensitivity work files. jacob is put back before
    // calappres_arrays so the record keeps its setting.
    if (!with_files) m.jacob = 0;
    forward::run_solver(m, Proglim, forward::Solver::fe_band, forward::widest_datum_span(m),
                        m.cell_conductivity, m.potential_table_a, m.potential_table_b,
                        Potentialtables.fe_vector_a);
    m.jacob = jacob;
    calappres_arrays(m, Proglim, &Potentialtables);
    std::vector<double> ln;
    for (int d = 0; d < m.ndata; ++d)
        ln.push_back(std::log(double(m.app_resistivity[d])));
    return ln;
}

// The block covers the half-open ranges sens_col_left <= c < sens_col_right and sens_row_top <= r
// < sens_row_bottom. Conductivity is divided by the factor, which multiplies resistivity by 1 +-
// step.
std::vector<double> block_derivative(ModelSettings& m, int b, double step,
                                     const std::function<std::vector<double>(ModelSettings&)>& ln) {
    const std::vector<float> cells(m.cell_conductivity,
                                   m.cell_conductivity + m.nx_cells * m.nz_cells);
    std::vector<double> values[2];
    // The factors as the single-precision conductivities take them.
    double ln_factor[2] = {};
    const int first = index2d(m.sens_col_left[b], m.sens_row_top[b], m.nx_cells);
    for (int side = 0; side < 2; ++side) {
        const double factor = side == 0 ? 1.0 + step : 1.0 - step;
        for (int c = m.sens_col_left[b]; c < m.sens_col_right[b]; ++c)
            for (int r = m.sens_row_top[b]; r < m.sens_row_bottom[b]; ++r) {
                const int cell = index2d(c, r, m.nx_cells);
                m.cell_conductivity[cell] = float(cells[std::size_t(cell)] / factor);
            }
        // The log ratio is taken from the stored float of the block's first cell, so
        // single-precision rounding enters the denominator. With step 0.02 it is about ln 1.02 -
        // ln 0.98 = 0.0198 + 0.0202 = 0.0400.
        ln_factor[side] =
            std::log(double(cells[std::size_t(first)]) / double(m.cell_conductivity[first]));
        values[side] = ln(m);
        // Restoring after each side makes the second perturbation start from the original model
        // and leaves the conductivities as they were.
        std::copy(cells.begin(), cells.end(), m.cell_conductivity);
    }
    std::vector<double> j;
    for (int d = 0; d < m.ndata; ++d)
        j.push_back((values[0][d] - values[1][d]) / (ln_factor[0] - ln_factor[1]));
    return j;
}

std::vector<double> ln_apparent_derivative(ModelSettings& m, int b) {
    return block_derivative(m, b, 0.02, [](ModelSettings& r) { return ln_apparent(r); });
}

} // namespace block_test
