// Electrode-position Jacobian.
#include "sensitivity/electrode_jacobian.h"

#include "fdsolve/spline.h"
#include "matrix/chunkfile.h"
#include "model/globals.h"
#include "model/result_check.h"
#include "model/services.h"
#include "model/text_format.h"
#include "model/utilities.h"
#include "platform/sys/page_array.h"
#include "platform/sys/sys.h"
#include "sensitivity/block_sensitivity.h"
#include "sensitivity/datum_fields.h"
#include "sensitivity/jacobian_transform.h"
#include "sensitivity/sensitivity_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using sys::PageArray;

namespace {

using sys::File;

constexpr int stencil = 9;
constexpr int terms_per_element = 10;

void message(const char* text) {
    model::show_message(text, "Message");
}

void error_box(const char* text) {
    model::show_message(text, "Error Message");
}

// Coefficients of position p in one component block, and the count of all positions.
long long position_count(const ModelSettings& s, int p) {
    int first = 0, last = 0;
    shift_column_range(s, p, first, last);
    return (long long)(s.nz_nodes - 1) * (last - first + 1) * terms_per_element;
}

long long component_count(const ModelSettings& s) {
    long long m = 0;
    for (int p = 0; p < s.n_elec_positions; ++p)
        m += position_count(s, p);
    return m;
}

// Stencil slot of the neighbour at column offset dc and row offset dr (-1..1 each).
int slot(int dc, int dr) {
    return (dc + 1) * 3 + (dr + 1);
}

// The shift matrix in the trace log, node by node with the sum of its entries.
void trace_shift_matrix(const ModelSettings& s, const float* shift) {
    if (Printtrace.active != 1) return;
    model::trace("Capacitence matrix shift values\n");
    const long long nodes = (long long)s.nx_nodes * s.nz_nodes;
    double total = 0.0;
    for (long long n = 0; n < nodes; ++n) {
        std::string line;
        model::appendf(line, "%5lld ", n + 1);
        double sum = 0.0;
        for (int e = 0; e < stencil; ++e) {
            const double v = shift[n * stencil + e];
            model::appendf(line, "%12.4e ", v);
            sum += v;
        }
        model::trace("%s sum=%12.4e\n", line.c_str(), sum);
        total += sum;
    }
    model::trace("Total sum=%12.4e\n", total);
}

// The lines of position p in the dump: each column of derivatives against its own largest value.
void dump_position(std::string& file, const ModelSettings& s, int p, const float* jx,
                   const float* jz) {
    const int n = s.ndata;
    const double x_scale = model::largest_size(jx, std::size_t(n));
    const double z_scale = model::largest_size(jz, std::size_t(n));
    if (s.array_type != 4) {
        model::appendf(file, "Electrode position %d\n  i   gtemp-x  gtemp-z\n", p + 1);
        for (int d = 0; d < n; ++d) {
            model::appendf(file, "%4d", d + 1);
            model::append_scaled_values(file, " %10.5f", {double(jx[d])}, x_scale);
            model::append_scaled_values(file, " %10.5f\n", {double(jz[d])}, z_scale);
        }
        return;
    }
    model::appendf(
        file, "Electrode shifted position %d\n  i     xc1    xp1    gtemp-x    gtemp-z\n", p + 2);
    std::vector<double> factor(std::size_t(std::max(n, 0)));
    double x_per_g = 0.0, z_per_g = 0.0;
    for (int d = 0; d < n; ++d) {
        factor[std::size_t(d)] = 6.283185 * std::fabs(double(s.p1_x[d]) - s.c1_x[d]);
        x_per_g = std::max(x_per_g, std::fabs(double(jx[d]) / factor[std::size_t(d)]));
        z_per_g = std::max(z_per_g, std::fabs(double(jz[d]) / factor[std::size_t(d)]));
    }
    for (int d = 0; d < n; ++d) {
        const double g = factor[std::size_t(d)];
        model::appendf(file, "%4d %6.1f %6.1f", d + 1, double(s.c1_x[d]), double(s.p1_x[d]));
        model::append_scaled_values(file, " %10.5f", {double(jx[d])}, x_scale);
        model::append_scaled_values(file, " %10.5f", {double(jz[d])}, z_scale);
        model::append_scaled_values(file, " %10.5f", {double(jx[d]) / g}, x_per_g);
        model::append_scaled_values(file, " %10.5f\n", {double(jz[d]) / g}, z_per_g);
    }
}

void write_dump(const ModelSettings& s, const float* jacobian, double seconds) {
    std::string file;
    const int n = s.ndata, positions = s.n_elec_positions;
    model::ResultValues values;
    model::appendf(file, "Jacobian of apprent resistivity wrt x and z electrode positions\n");
    for (int p = 0; p < positions; ++p) {
        const float* jx = jacobian + (long long)p * n;
        const float* jz = jacobian + (long long)(positions + p) * n;
        values.add(jx, std::size_t(n)).add(jz, std::size_t(n));
        dump_position(file, s, p, jx, jz);
    }
    model::appendf(file, "Number of coefs cols used %d out of %d.\nTime taken %.2f\n",
                   s.coefs_cols_used, s.nx_nodes * positions, seconds);
    if (!values.writable("electrode position derivatives")) return;
    if (!sys::save_file(s.dump_file, file)) {
        char text[600];
        std::snprintf(text, sizeof text, "Error in creating file\n%s", s.dump_file);
        model::show_message(text, "Error Message");
    }
}

// Everything the command holds while it runs.
struct PositionRun {
    ModelSettings& s;
    int nk = 0;
    float k[fd::max_sensitivity_wavenumbers] = {};
    File coefficients_file, potential_file;
    PageArray<float> coefficients, potentials, spectrum, jacobian;
    PageArray<std::int32_t> electrodes;
    long long m = 0, block = 0;
    // Each pair's weights in its datum (strike_pair_weights for the data the strike transforms
    // form, sensitivity_potential_weights for the others), nk per pair, 4 pairs a datum.
    PageArray<double> pair_weights;

    explicit PositionRun(ModelSettings& settings) : s(settings) {}
    int strike_weights();
    int wavenumber(int i);
    int read_component(int i, float* into);
    void transform();
};

// A first pass over the potential file for the pairs' samples, and their weights; the file is
// then rewound. The data the strike transforms form are not linear in the samples
// (the spline of the logarithm of the ratios V / K0(k d), continued towards the ground at the
// electrodes): the section-plane terms times 1 - cos(k s) (cos(k s)) on the transform's linear
// rule read the equatorial Jacobian up to 50 % of a column's largest value off the change of the
// data when an electrode moves (21 electrodes 1 m apart, offset 1 m, 100 ohm-m 1 m thick on 10
// ohm-m, 4 nodes a spacing; 25.6 % on a half-space, up to 2.8 % at 8 nodes), the offset
// pole-dipole 39 and 28 % (5.6 % at 8 nodes). Each pair takes the derivative of its transform
// with respect to its samples, as the block Jacobian does, and the terms are summed over the
// wavenumbers: within 5.4e-3 at 4 and 8 nodes over those grounds and blocks, where the
// dipole-dipole on the linear rule reads within 1.3e-2. The ground the transforms continue
// towards is that of the cells at the electrodes, which a move leaves as they are. Nor are the
// in-line data, whose pairs' section-plane integrals end in an exponential through the last two
// samples: on the linear rule the dipole-dipole, pole-dipole and Wenner read 1.28e-2, 1.31e-2 and
// 8.8e-3 of a column's largest value off over 100 ohm-m 1 m thick on 10 ohm-m (4 nodes a
// spacing), with each pair's derivative of its integral (as the block Jacobian's) 6.4e-4,
// 4.4e-4 and 5.4e-4; on a half-space the dipole-dipole 5.5e-3 (4.4e-3 on the linear rule), in
// the vertical shift of the first electrode under the far data.
int PositionRun::strike_weights() {
    const std::size_t n = std::size_t(s.ndata) * 4 * std::size_t(nk);
    const long long table = (long long)s.npot_electrodes * s.nx_nodes * s.nz_nodes;
    PageArray<double> samples(n);
    if (!samples.ok() || !pair_weights.allocate(n)) {
        model::show_message("Insufficient memory for the electrode position Jacobian.", "Message");
        return 1;
    }
    for (int i = 0; i < nk; ++i) {
        if (read_array_chunked(potential_file.get(), potentials.get(), table) < table) {
            error_box("Error in reading potentials file");
            return 1;
        }
        datum_pair_samples(s, electrodes.get(), potentials.get(), nk, i, samples.get());
    }
    std::rewind(potential_file.get());
    if (!takes_strike_pair_weights(s.array_type)) {
        for (std::size_t series = 0; series < n / std::size_t(nk); ++series)
            sensitivity_potential_weights(k, samples.get() + series * nk, nk,
                                          pair_weights.get() + series * nk);
        return 0;
    }
    std::fill(pair_weights.get(), pair_weights.get() + n, 0.0);
    if (strike_pair_weights(s, k, nk, electrodes.get(), samples.get(), pair_weights.get(), nullptr))
        return 0;
    model::show_message("Insufficient memory for the electrode position Jacobian.", "Message");
    return 1;
}

// The Jacobian in space: the sum of the wavenumbers' values, each pair's term taken with its
// weight in the data's own transform (strike_weights); the linear rule of the transform where
// there are no weights.
void PositionRun::transform() {
    if (!pair_weights.ok()) {
        Inverse_Fourier_Transform_Jacobian_X_Z(s, nk, k, spectrum.get(), jacobian.get());
        return;
    }
    for (long long j = 0; j < block; ++j) {
        double sum = 0.0;
        for (int i = 0; i < nk; ++i)
            sum += double(spectrum[j + i * block]);
        jacobian[j] = float(sum);
    }
}

int PositionRun::read_component(int i, float* into) {
    const long long got = read_array_chunked(coefficients_file.get(), coefficients.get(), m);
    if (got < m) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Error in reading coefficients file for wave %d\niread %lld expected %lld\n"
                      "number electrodes %d l1 %d n1 %d",
                      i + 1, got, m, s.n_elec_positions, s.nx_nodes - 1, s.nz_nodes - 1);
        error_box(text);
        return 1;
    }
    if (gradfemd2d_trap_elecs(s, potentials.get(), coefficients.get(), s.ndata, electrodes.get(),
                              s.datum_gfactor, s.datum_nelec, s.jacob_electrode, pair_weights.get(),
                              nk, i, into)) {
        model::show_message("Insufficient memory for the electrode position Jacobian.", "Message");
        return 1;
    }
    return 0;
}

int PositionRun::wavenumber(int i) {
    char text[128];
    std::snprintf(text, sizeof text, "Jacobian calculations - %5.1f%% completed", 100.0 * i / nk);
    update_status(text, round_to_int(float(double(i) / nk * Statuswind.bar_width)));
    const long long table = (long long)s.npot_electrodes * s.nx_nodes * s.nz_nodes;
    if (read_array_chunked(potential_file.get(), potentials.get(), table) < table) {
        error_box("Error in reading potentials file");
        return 1;
    }
    float* x_part = spectrum.get() + i * block;
    if (int code = read_component(i, x_part)) return code;
    return read_component(i, x_part + block / 2);
}

} // namespace

void shift_column_range(const ModelSettings& s, int p, int& first, int& last) {
    first = s.jacob_elec_a[p] - 1;
    last = s.jacob_elec_b[p] + 1;
}

void assemble_shift_matrix(const ModelSettings& s, int p, const float* coefficients, float* shift) {
    const int nx = s.nx_nodes, nz = s.nz_nodes;
    for (long long i = 0; i < (long long)nx * nz * stencil; ++i)
        shift[i] = 0.0f;
    int first = 0, last = 0;
    shift_column_range(s, p, first, last);
    int counter = 0;
    for (int c = first; c <= last; ++c)
        for (int r = 1; r <= nz - 1; ++r, counter += terms_per_element) {
            if (c < 1 || c > nx - 1) continue;
            const float* t = coefficients + counter;
            const int col[4] = {c, c + 1, c, c + 1}, row[4] = {r, r, r + 1, r + 1};
            for (int a = 0, q = 0; a < 4; ++a)
                for (int b = a; b < 4; ++b, ++q) {
                    const long long na = (long long)(col[a] - 1) * nz + (row[a] - 1);
                    const long long nb = (long long)(col[b] - 1) * nz + (row[b] - 1);
                    shift[na * stencil + slot(col[b] - col[a], row[b] - row[a])] += t[q];
                    if (a != b)
                        shift[nb * stencil + slot(col[a] - col[b], row[a] - row[b])] += t[q];
                }
        }
}

float gradelec_sum(float factor, const ModelSettings& s, int p, const float* shift,
                   const double* field_a, const double* field_b) {
    const int nx = s.nx_nodes, nz = s.nz_nodes;
    int first = 0, last = 0;
    shift_column_range(s, p, first, last);
    double total = 0.0;
    for (int c = std::max(first - 1, 1); c <= std::min(last + 1, nx); ++c)
        for (int r = 1; r <= nz; ++r) {
            const long long n = (long long)(c - 1) * nz + (r - 1);
            double sum = 0.0;
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int cc = c + dc, rr = r + dr;
                    if (cc < 1 || cc > nx || rr < 1 || rr > nz) continue;
                    sum += shift[n * stencil + slot(dc, dr)] *
                           field_a[(long long)(cc - 1) * nz + (rr - 1)];
                }
            total += sum * field_b[n];
        }
    model::trace("gradelec %3d %4d %4d %12.4e\n", p, first, last, total);
    return float(double(factor) * total);
}

int gradfemd2d_trap_elecs(ModelSettings& s, const float* potentials, const float* coefficients,
                          int n, const std::int32_t* electrodes, const float* gfactors,
                          const std::int32_t* datum_nelec, const std::int64_t* pot_index,
                          const double* pair_weights, int nk, int i, float* output) {
    model::trace("gradfemd2d_trap_elecs\n");
    s.grad_param_a = stencil;
    const long long nodes = (long long)s.nx_nodes * s.nz_nodes;
    PageArray<std::int32_t> c1(std::size_t(n) + 1), c2(std::size_t(n) + 1), p1(std::size_t(n) + 1),
        p2(std::size_t(n) + 1);
    PageArray<float> factor(std::size_t(n) + 1), shift(std::size_t(nodes * stencil));
    PageArray<double> field_a{std::size_t(nodes)}, field_b{std::size_t(nodes)};
    if (!c1.ok() || !c2.ok() || !p1.ok() || !p2.ok() || !factor.ok() || !shift.ok() ||
        !field_a.ok() || !field_b.ok())
        return 1;
    collect_datum_electrodes(n, electrodes, gfactors, false, false, 0.0f, c1.get(), c2.get(),
                             p1.get(), p2.get(), factor.get());
    const auto table = [&](int electrode) {
        return electrode_potential_table(electrode, potentials, pot_index, s.npot_electrodes,
                                         nodes);
    };
    const float* part = coefficients;
    for (int p = 0; p < s.n_elec_positions; ++p) {
        assemble_shift_matrix(s, p, part, shift.get());
        if (p == 1) trace_shift_matrix(s, shift.get()); // the second position's, once a matrix
        for (int d = 0; d < n; ++d) {
            const DatumElectrodes e = pick_datum_electrodes(d, electrodes, datum_nelec);
            float* into = output + (long long)p * n + d;
            if (!pair_weights) {
                if (form_datum_fields(e, potentials, pot_index, s.npot_electrodes, nodes,
                                      field_a.get(), field_b.get()))
                    *into +=
                        gradelec_sum(factor[d], s, p, shift.get(), field_a.get(), field_b.get());
                continue;
            }
            // Each receiver with its sources, each pair by its weight at this wavenumber.
            const float *t_c1 = table(e.first), *t_p1 = table(e.second);
            const float* t_p2 = e.count > 2 ? table(e.third) : nullptr;
            const float* t_c2 = e.count == 4 ? table(e.fourth) : nullptr;
            if (e.count < 2 || !t_c1 || !t_p1 || (e.count > 2 && !t_p2) || (e.count == 4 && !t_c2))
                continue;
            const double* w = pair_weights + std::size_t(d) * 4 * std::size_t(nk) + std::size_t(i);
            const float* receivers[2] = {t_p1, t_p2};
            for (int r = 0; r < 2 && receivers[r]; ++r) {
                const double from_c1 = w[std::size_t(r) * nk], from_c2 = w[std::size_t(2 + r) * nk];
                for (long long j = 0; j < nodes; ++j) {
                    field_a[j] = from_c1 * t_c1[j] - (t_c2 ? from_c2 * t_c2[j] : 0.0);
                    field_b[j] = receivers[r][j];
                }
                *into += (r == 0 ? 1.0f : -1.0f) *
                         gradelec_sum(factor[d], s, p, shift.get(), field_a.get(), field_b.get());
            }
        }
        part += position_count(s, p);
    }
    return 0;
}

void Calculate_Jacobian_Elec_Position(int& view_result, ModelSettings& s) {
    view_result = 5270;
    if (!sensitivity_potentials_ready(s) || !sensitivity_data_ready(s)) return;
    // The shifts move the line's electrodes alone: the terms of the remote electrodes'
    // potentials in the data are not among them.
    if (s.data_with_remote == 1) {
        model::show_message("The electrode-position Jacobian is not calculated for data\nthat "
                            "take the potentials of the remote electrodes\n(the pole-pole and "
                            "pole-dipole data of a model\nwith remote electrodes).",
                            "Message");
        return;
    }
    // The shifts of the electrodes move the record's own nodes.
    if (!work_files_on_model_lines(s) && s.sens_work_nz == s.nz_nodes) {
        model::show_message("The electrode-position Jacobian cannot be calculated on this "
                            "model's columns:\nthe calculation cut its columns about the remote "
                            "electrodes\nfor the data that take their potentials, and the "
                            "Jacobian\nis calculated on the model's own columns.",
                            "Message");
        return;
    }
    if (!work_files_on_model_lines(s)) {
        model::show_message("The electrode-position Jacobian cannot be calculated on this "
                            "model's rows:\nthe calculation cuts its rows near the surface "
                            "(under water,\nabout the water floor) and above ground fifty times "
                            "as\nconductive for accurate potentials, and the Jacobian\nis "
                            "calculated on the model's own rows.",
                            "Message");
        return;
    }
    const int n = s.ndata, positions = s.n_elec_positions;
    model::trace("Calculate_Jacobian_Elec_Position for %d data points and %d electrode positions\n",
                 n, positions);
    if (set_sensitivity_block_counts(s)) return;
    PositionRun run(s);
    model::trace("Reading wave numbers file %s\n", s.fourier_values_file);
    if (read_sensitivity_wavenumbers(s.fourier_values_file, run.k, run.nk)) return;
    model::trace("Wave numbers\n");
    for (int i = 0; i < run.nk; ++i)
        model::trace("%d %9.5f\n", i, double(run.k[i]));

    model::trace("Setting electrode numbers\n");
    if (!run.electrodes.allocate(4 * std::size_t(n))) {
        model::show_message("Insufficient memory for the electrode position Jacobian.", "Message");
        return;
    }
    for (int d = 0; d < n; ++d) {
        run.electrodes[4 * d] = s.datum_c1[d], run.electrodes[4 * d + 1] = s.datum_c2[d];
        run.electrodes[4 * d + 2] = s.datum_p1[d], run.electrodes[4 * d + 3] = s.datum_p2[d];
    }
    set_datum_electrode_positions(s);

    for (auto [file, path] :
         {std::pair<File*, const char*>{&run.coefficients_file, s.jacob_elec_positions_file},
          {&run.potential_file, s.grfinite_file}}) {
        model::trace("Opening %s file\n", path);
        file->reset(std::fopen(path, "rb"));
        if (!*file) {
            char text[600];
            std::snprintf(text, sizeof text, "Error in opening file\n%s", path);
            error_box(text);
            return;
        }
    }
    run.m = component_count(s);
    run.block = 2LL * positions * n;
    const long long table = (long long)s.npot_electrodes * s.nx_nodes * s.nz_nodes;
    if (!run.coefficients.allocate(std::size_t(run.m)) ||
        !run.potentials.allocate(std::size_t(table)) ||
        !run.spectrum.allocate(std::size_t(run.nk * run.block + 1)) ||
        !run.jacobian.allocate(std::size_t(run.block + 1))) {
        model::show_message("Insufficient memory for the electrode position Jacobian.", "Message");
        return;
    }
    const std::uint32_t start = sys::tick_count_ms();
    if (run.strike_weights()) return;
    for (int i = 0; i < run.nk; ++i)
        if (run.wavenumber(i)) return;
    run.coefficients_file.reset();
    run.potential_file.reset();
    model::trace("Completed Jacobian calculations\n");
    run.transform();

    const double seconds = double(sys::tick_count_ms() - start) * 0.001;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Calculated Jacobian for %d data points for change in %d electrode position.\n"
                  "Time taken %.2f s.",
                  n, positions, seconds);
    message(text);
    write_dump(s, run.jacobian.get(), seconds);
    update_status("Saving Jacobian for electrodes positions", Statuswind.bar_width);
    save_jacobian_matrix_file(s.grfile_elec_file, run.jacobian.get(), 2LL * positions, n);
}
