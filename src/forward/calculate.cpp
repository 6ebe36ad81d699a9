// The calculation driver: the method, the chain of potential solvers, the normalisation and
// the apparent values of the datum list.
#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/cylinder_path.h"
#include "forward/mesh_reach.h"
#include "forward/solver_chain.h"

#include "display/display_commands.h"
#include "fdsolve/fdsolve.h"
#include "fdsolve/spline.h"
#include "fdsolve/transform.h"
#include "fesolve/fesolve.h"
#include "ipsolve/ipsolve.h"
#include "model/datum_points.h"
#include "model/globals.h"
#include "model/model_settings.h"
#include "model/phase_clock.h"
#include "model/plot_points.h"
#include "model/records.h"
#include "model/services.h"
#include "model/solver_io.h"
#include "model/utilities.h"
#include "platform/sys/sys.h"
#include "platform/sys/thread_pool.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace forward {

namespace {

// Whether the band elements give way to the sparse elements, which solve the same elements: the
// band factorisation, column after column, loses the precision of the solutions over a
// far-reaching layering sooner than the sparse solver's nested dissection (layer_reach_held),
// and where the band would not hold the layering's reach the sparse solver does (its
// resistivities hold every reach the calculation follows). The sensitivity values' work files
// are the band solver's alone.
bool band_gives_way(const ModelSettings& s) {
    if (s.jacob == 1 || !(layer_side_reach(s) > 0.0)) return false;
    const SolverMesh mesh(s, reach_for_model(s, widest_datum_span(s)));
    const bool ip = s.nip > 0;
    return !layer_reach_held(s, mesh, ip ? PrecisionRoad::ip_band : PrecisionRoad::band).holds() &&
           layer_reach_held(s, mesh, ip ? PrecisionRoad::ip_elements : PrecisionRoad::held).holds();
}

} // namespace

bool nine_point_road(const ModelSettings& s) {
    return s.fem == 0 && s.fd_type == 2 && s.nip == 0;
}

Solver chain_solver(const ModelSettings& s) {
    if (nine_point_road(s)) return Solver::fd_9pt;
    if (s.fem == 0) {
        if (s.fd_type == 0 && s.nip == 0) return Solver::fd_dm;
        return Solver::fd_5pt;
    }
    if (s.fem_variant != 0) return Solver::fe_q4;
    if (s.sparsefem != 0 || band_gives_way(s)) return Solver::fe_sparse;
    return Solver::fe_band;
}

namespace {

const char* solver_name(Solver solver) {
    switch (solver) {
    case Solver::fe_q4:
        return "calresfemq4 used\n";
    case Solver::fe_sparse:
        return "calresfem_l_dbl used\n";
    case Solver::fe_band:
        return "calresfem_sym_dbl used\n";
    default:
        return "";
    }
}

// Two values per cell, cells row by row, for the finite-element solvers.
void fill_element_conductivity(ModelSettings& s, const float* cells) {
    float* out = s.driver_cells_2x;
    for (int j = 1; j <= s.nz_cells; ++j)
        for (int i = 1; i <= s.nx_cells; ++i) {
            const float v = cells ? cells[index2d(i, j, s.nx_cells)] : 1.0f;
            *out++ = v;
            *out++ = v;
        }
}

// The survey of a run moved onto the solver mesh: its size, spacings and electrode columns.
void on_mesh(const SolverMesh& mesh, model::SurveyInputs& in) {
    in.nx = mesh.nx;
    in.nz = mesh.nz;
    in.node_col_dx = mesh.col_dx.data();
    in.node_row_dz = mesh.row_dz.data();
    in.margin_columns = mesh.column(in.margin_columns);
    in.nodes_per_spacing = mesh.nodes_per_spacing;
    if (!mesh.electrode_rows.empty()) in.electrode_water = mesh.electrode_rows.data();
}

// Whether the calculation is the one complex pass of the non-linear IP model. A spectral model
// (time constants) is calculated as one whatever type the user chose: the complex pass takes
// no time constants, and would leave the model without its spectra.
bool nonlinear_ip_chain(const ModelSettings& s) {
    return s.fem != 0 && s.complex_ip_model == 1 && s.nip > 0 && s.ntau <= 0;
}

// Whether the band solver is to write the Jacobian work files in the calculation's resistivity
// pass (the sensitivity option; the non-linear IP model's complex pass writes none).
bool asks_work_files(const ModelSettings& s) {
    return s.jacob == 1 && forward::chain_solver(s) == Solver::fe_band && !nonlinear_ip_chain(s);
}

// Whether the mesh of the datum span `span` cuts rows of the model near the surface or about
// the water floor for accurate potentials.
bool cuts_rows(const ModelSettings& s, float span) {
    return SolverMesh(s, reach_for_model(s, span)).split > 0;
}

// Whether the work files are written on the lines the calculation solves the data on, cut as
// it cuts them: where it cuts the model's rows, and for data formed with the remote electrodes'
// potentials, whose sensitivities take the remote electrodes' sources from the files (on the
// model's own columns the potentials of a remote electrode in the model's margin read up to
// 6.4 % off those on the columns cut around it).
bool work_files_cut(const ModelSettings& s, float span) {
    return cuts_rows(s, span) || uses_remote_electrodes(s, s.array_type);
}

} // namespace

// The mesh every pass of a calculation solves on: the model's, reaching the widest datum of
// the list (span unit spacings), the remote electrodes and the layering (reach_for_model).
// When the band solver writes the Jacobian work files its lines are the model's, padded only,
// unless the mesh cuts the model's rows or the data take the remote electrodes (work_files_cut):
// the files hold the cells and nodes of the model's part of the mesh (sens_work_column and _row
// name its lines), and a sensitivity block adds up the parts of its cells. The data with the
// files are then those without them.
// The nine-point formulation is fourth order: its samples carry so little error of their own
// that a mesh growing by 1.5 a line beneath them, and the boundary condition's homogeneous ground
// beyond it, would show. Its mesh is graded from the electrodes outward (rows growing by 1.5 a
// line read up to 0.8 % low, by 1.2 0.15 %, by 1.15 0.1 %, by 1.1 0.04 %), reaches twice as deep
// and four times as far sideways (a conductive layer's pole-pole data at five spacings 0.6 % low
// with the sides twice the line's reach away, 0.15 % at four times).
constexpr MeshGrading nine_point_grading{1.15f, 1.2f};
constexpr float nine_point_side = 4.0f, nine_point_depth = 2.0f;

SolverMesh chain_mesh(const ModelSettings& s, float span) {
    const Solver solver = chain_solver(s);
    Reach reach = reach_for_model(s, span);
    if (solver == Solver::fd_9pt) {
        reach.side *= nine_point_side;
        reach.depth *= nine_point_depth;
        return SolverMesh(s, reach, graded_padding_lines, true, nine_point_grading);
    }
    return SolverMesh(s, reach, 60, !(asks_work_files(s) && !work_files_cut(s, span)));
}

namespace {

// A mesh that does not hold a remote electrode would leave it without nodes, and potentials
// of 0 in its data: the run is refused with the reason.
model::SolverResult refuse_unheld() {
    model::report_error(model::Shown::box, "Error Message",
                        "A remote electrode stands farther off the line than the mesh "
                        "reaches:\nits potentials cannot be calculated.");
    return model::SolverResult::failure(model::SolverStatus::refused);
}

// A run with the sensitivity work files whose fd::max_sensitivity_wavenumbers wavenumbers, the
// most the files hold, start at `lowest` (reciprocal unit spacings), above what the farthest pair
// with a remote electrode needs: the transform would give its potentials too small (26 % with
// the first wavenumber 6 times what the pair needs, nearly 0 at 20 times), and the run is
// refused before it writes anything.
// A model with buried electrodes runs on the sparse solver, which writes no work files.
model::SolverResult refuse_far_remote(ModelSettings& s, float lowest) {
    const double far = farthest_remote_pair(s), held = 1.0 / double(lowest);
    s.sens_potentials_ready = 0;
    model::report_error(model::Shown::box, "Error Message",
                        "The remote electrodes stand too far off for the sensitivity values:\n"
                        "their farthest pair is %.1f m (%.0f unit spacings) apart, and the\n"
                        "sensitivity work files hold the potentials of pairs up to %.1f m\n"
                        "(%.0f unit spacings) apart. Place the remote electrodes nearer, or\n"
                        "calculate without the sensitivity values (Edit menu, \"Include\n"
                        "calculations for sensitivity values\", first answer No).",
                        far * s.unit_spacing, far, held * s.unit_spacing, held);
    return model::SolverResult::failure(model::SolverStatus::refused);
}

// Whether the layering carries the current farther than a run whose wavenumbers start at
// `first` (what its solver makes of the first) follows it (layer_reach_followed): a conductive
// layer over a resistive base whose reach the wavenumbers do not follow reads low (45 % over 1
// ohm-m 10 m thick on 10000 ohm-m with the first wavenumber 0.002, 800 times what the layer
// needs). Line electrodes are calculated at one wavenumber, 0. The slack takes in the rounding of
// the first wavenumber to single precision.
bool layers_beyond(const ModelSettings& s, double first) {
    const double followed = layer_reach_followed(s.electrode_type == 1 ? 0.0 : first);
    return layer_side_reach(s) > followed * (1.0 + 1e-6);
}

// A length to three significant figures, without an exponent.
std::string three_figures(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2e", v);
    std::snprintf(text, sizeof text, "%.0f", std::strtod(text, nullptr));
    return text;
}

// A run whose wavenumbers, starting at `first`, do not follow the layering (layers_beyond) is
// refused before anything is calculated or written, with the layering's reach and how far the
// run follows it; with the sensitivity work files, which hold fewer wavenumbers than a run
// without them, the box says so when such a run would follow the layers.
model::SolverResult refuse_far_layers(ModelSettings& s, double first, bool work_files,
                                      bool without_files_follow) {
    const double reach = layer_side_reach(s);
    const double followed = layer_reach_followed(s.electrode_type == 1 ? 0.0 : first);
    s.sens_potentials_ready = 0;
    const char* files = work_files && without_files_follow
                            ? "\nThe sensitivity work files hold fewer wavenumbers; without the\n"
                              "sensitivity values (Edit menu, \"Include calculations for\n"
                              "sensitivity values\", first answer No) the calculation follows it."
                            : "";
    model::report_error(model::Shown::box, "Error Message",
                        "The layers carry the current farther sideways than the calculation\n"
                        "follows: the conductive ground above the resistive base carries it\n"
                        "some %s m (%s unit spacings), and the calculation follows it\n"
                        "to %s m (%s unit spacings).%s",
                        three_figures(reach * s.unit_spacing).c_str(), three_figures(reach).c_str(),
                        three_figures(followed * s.unit_spacing).c_str(),
                        three_figures(followed).c_str(), files);
    return model::SolverResult::failure(model::SolverStatus::refused);
}

// The road whose precision a far-reaching layering tests (layer_reach_held) for the chain's
// passes: the non-linear IP run, the linear IP of the solver (the spectral chain's first two
// passes), or the solver's resistivities.
PrecisionRoad precision_road(const ModelSettings& s) {
    if (nonlinear_ip_chain(s)) return PrecisionRoad::nonlinear_ip;
    const Solver solver = chain_solver(s);
    if (s.nip > 0 && s.fem == 0) return PrecisionRoad::ip_differences;
    if (s.nip > 0)
        return solver == Solver::fe_band ? PrecisionRoad::ip_band : PrecisionRoad::ip_elements;
    if (solver == Solver::fe_band) return PrecisionRoad::band;
    if (solver == Solver::fe_q4) return PrecisionRoad::quadrilateral;
    return PrecisionRoad::held;
}

const char* road_words(PrecisionRoad road) {
    switch (road) {
    case PrecisionRoad::band:
        return "finite-element calculation";
    case PrecisionRoad::quadrilateral:
        return "quadrilateral finite-element calculation";
    case PrecisionRoad::ip_differences:
        return "IP calculation by finite differences";
    case PrecisionRoad::nonlinear_ip:
        return "non-linear IP calculation";
    case PrecisionRoad::spectral:
        return "spectral IP calculation";
    default:
        return "IP calculation by finite elements";
    }
}

} // namespace

bool holds_pole_data(const ModelSettings& s) {
    return s.array_type == 4;
}

namespace {

// The road of the chain's passes and the rise of the layering it holds least (pole_layers_held).
struct ChainHold {
    LayerHold hold;
    PrecisionRoad road = PrecisionRoad::held;
};

ChainHold chain_layer_hold(const ModelSettings& s, float span, bool remote) {
    ChainHold chain{LayerHold(), precision_road(s)};
    if (layers_beyond(s, 0.0)) return chain;
    const SolverMesh mesh = chain_mesh(s, span);
    chain.hold = layer_reach_held(s, mesh, chain.road);
    if (s.fem != 0 && s.nip > 0 && s.ntau > 0 && chain.road != PrecisionRoad::nonlinear_ip) {
        const LayerHold spectral = layer_reach_held(s, mesh, PrecisionRoad::spectral);
        if (spectral.reach * chain.hold.held > chain.hold.reach * spectral.held)
            chain = {spectral, PrecisionRoad::spectral};
    }
    // Pole-pole data with remote electrodes cancel most of what the solutions lose.
    if (remote) chain.hold.held *= held_with_remote_electrodes;
    return chain;
}

void tell_imprecise_layers(const ModelSettings& s, const ChainHold& chain, const char* closing) {
    const LayerHold& hold = chain.hold;
    const double u = s.unit_spacing;
    // Ground of layers that conduct unlike one another counts as thick as its conductance would
    // be in its most conductive layer (layer_reach_held), which the box names too.
    char ground[160];
    if (hold.conducting < hold.depth)
        std::snprintf(ground, sizeof ground,
                      "over ground %.3g m thick, which conducts as %.3g m of its most\n"
                      "conductive layer does, with mesh rows of %.3g m",
                      hold.depth * u, hold.conducting * u, hold.row * u);
    else
        std::snprintf(ground, sizeof ground, "over ground %.3g m thick with mesh rows of %.3g m",
                      hold.depth * u, hold.row * u);
    model::report_error(model::Shown::box, "Error Message",
                        "The layers carry the current farther sideways than this calculation\n"
                        "holds the precision of pole-pole data: the conductive ground above\n"
                        "the resistive base carries it some %s m (%s unit spacings),\n"
                        "and %s the\n"
                        "%s holds it\n"
                        "to %s m (%s unit spacings). Thicker mesh rows near the surface\n"
                        "(fewer nodes a unit spacing) hold it farther; the data of the other\n"
                        "arrays keep their precision.%s",
                        three_figures(hold.reach * u).c_str(), three_figures(hold.reach).c_str(),
                        ground, road_words(chain.road), three_figures(hold.held * u).c_str(),
                        three_figures(hold.held).c_str(), closing);
}

} // namespace

bool remote_sides_held(const ModelSettings& s, bool tell) {
    const RemoteBeside beside = remote_beside_unheld(s);
    if (beside.which < 0) return true;
    if (tell) {
        const double u = s.unit_spacing;
        const double strike = beside.which == 0 ? s.c2_remote_y : s.p2_remote_y;
        const char* name = beside.which == 0 ? "C2" : "P2";
        model::report_error(model::Shown::box, "Error Message",
                            "The remote electrode %s stands %.2f m off the line beside its\n"
                            "electrodes, over ground that is not the same all along the\n"
                            "line. The calculation gives the electrodes within %.2f m of its\n"
                            "x its potentials at points beside it, which holds only where\n"
                            "the ground is the same along the line. Place it at least %.2f m\n"
                            "beyond the end of the line or %s m off it, or calculate an\n"
                            "array that does not take it.",
                            name, std::fabs(strike) * u, beside.least * u, beside.least * u,
                            three_figures(remote_far_off_line(s) * u).c_str());
    }
    return false;
}

bool pole_layers_held(const ModelSettings& s, float span, bool tell, const char* closing,
                      bool remote) {
    const ChainHold chain = chain_layer_hold(s, span, remote);
    if (chain.hold.holds()) return true;
    if (tell) tell_imprecise_layers(s, chain, closing);
    return false;
}

namespace {

// Data the chain would not hold are refused before anything is calculated or written: those of
// a remote electrode beside the line over ground not the same along it (remote_sides_held, its
// box), and pole-pole data whose layering the chain's road does not hold (pole_layers_held), with
// the layer's reach, the reach held and what it depends on (tell_imprecise_layers).
model::SolverResult refuse_unheld_data(ModelSettings& s, float span) {
    if (!remote_sides_held(s, true)) {
        s.sens_potentials_ready = 0;
        return model::SolverResult::failure(model::SolverStatus::refused);
    }
    if (!holds_pole_data(s) || pole_layers_held(s, span, true, "", s.remote_electrodes > 0))
        return {};
    s.sens_potentials_ready = 0;
    return model::SolverResult::failure(model::SolverStatus::refused);
}

// The lines of the mesh the band solver's work files hold, the model's part of `mesh`: which of
// its node columns and rows each of the model's is, for the files' readers.
void keep_work_lines(ModelSettings& s, const SolverMesh& mesh) {
    for (int c = 1; c <= s.nx_nodes; ++c)
        s.sens_work_column[c - 1] = mesh.column(c) - mesh.left;
    for (int r = 1; r <= s.nz_nodes; ++r)
        s.sens_work_row[r - 1] = mesh.row(r);
}

// Runs `solver` with inputs `in` on `mesh` (the model's own mesh when it has not changed).
model::SolverResult run_element_solver(const ModelSettings& s, Solver solver, fe::Inputs in,
                                       const SolverMesh& mesh) {
    // The solvers may move nodes onto electrodes: the padded nodes are copies of their own.
    const std::vector<float> padded = mesh.cells(s.driver_cells_2x, 2);
    std::vector<float> node_x = mesh.node_x, node_z = mesh.node_z;
    if (mesh.changed()) {
        on_mesh(mesh, in);
        in.cells = padded.data();
        in.node_x = node_x.data();
        in.node_z = node_z.data();
        in.node_col_x = mesh.col_x.data();
        in.model_left = mesh.left;
        in.model_nx = s.nx_nodes + mesh.split_columns;
        in.model_nz = s.nz_nodes + mesh.split;
        in.model_cells = s.driver_cells_2x;
    }
    if (solver == Solver::fe_q4) return calresfemq4(in);
    if (solver == Solver::fe_sparse) return calresfem_l_dbl(in);
    return calresfem_sym_dbl(in);
}

} // namespace

model::SolverResult run_solver(ModelSettings& s, const ProgLim& limits, Solver solver, float span,
                               const float* cells, double* table_a, double* table_b, double* remote,
                               fd::SharedTransform* shared) {
    // Only the resistivity model's pass writes the Jacobian work files.
    model::PhaseTimer timer(model::Phase::setup);
    const SolverMesh mesh = chain_mesh(s, span);
    if (!mesh.holds) return refuse_unheld();
    if (solver == Solver::fd_9pt || solver == Solver::fd_dm || solver == Solver::fd_5pt) {
        if (!cells) {
            std::fill(s.cell_work, s.cell_work + s.nx_cells * s.nz_cells, 1.0f);
            cells = s.cell_work;
        }
        const std::vector<float> padded = mesh.cells(cells, 1);
        timer.stop();
        fd::Inputs in = fd::make_inputs(s, limits, cells, table_a, table_b, remote);
        in.shared_transform = shared;
        reach_wavenumbers(s, fd::first_wavenumber(in), in, true, fd::max_wavenumbers,
                          shared != nullptr);
        if (layers_beyond(s, fd::first_wavenumber(in)))
            return refuse_far_layers(s, fd::first_wavenumber(in), false, false);
        if (mesh.changed()) {
            on_mesh(mesh, in);
            in.conductivity = padded.data();
        }
        if (solver == Solver::fd_9pt) return calaresforward_9pt(in);
        if (solver == Solver::fd_dm) return calaresforward_dm(in);
        return calaresforward_dbl(in);
    }
    timer.stop();
    fill_element_conductivity(s, cells);
    model::trace("%s", solver_name(solver));
    fe::Inputs in = fe::make_inputs(s, limits, s.driver_cells_2x, table_a, table_b, remote);
    in.shared_transform = shared;
    if (cells != s.cell_conductivity) in.jacobian = 0;
    // The wavenumbers reach as low as the pairs with remote and buried electrodes need, in the
    // Jacobian work files too, which hold no more of them than their readers take.
    const bool work_files = in.jacobian == 1 && solver == Solver::fe_band;
    if (work_files) keep_work_lines(s, mesh);
    // The IP pass of a chain whose resistivity pass writes the files is solved as that pass's
    // tables were, on its wavenumbers and where its second run cuts the columns about the remote
    // electrodes (below): the linear IP is the difference of the two passes' potentials, and
    // with the IP pass on the model's own columns and its own wavenumbers the Wenner data of a
    // line with C2 2.5 m before it read their IP 1.13 % off those of the calculation without the
    // option (over 100 ohm-m, m 0.1, 2 m thick on 20 ohm-m, m 0.01).
    const bool ip_of_files = cells == s.cell_conductivity_ip && asks_work_files(s);
    const int most =
        work_files || ip_of_files ? fd::max_sensitivity_wavenumbers : fd::max_wavenumbers;
    // The two passes of a linear IP model whose chargeability varies take the finer wavenumbers
    // their difference needs (reach_wavenumbers) beyond what the files hold: the files are
    // written on as fine ones as they hold, the IP pass is solved on the finer ones, and the
    // resistivity pass takes its tables from a second run on them, without the files (below), so
    // that the option leaves the data of the calculation as they are without it. The block
    // Jacobian of the files' wavenumbers is then the derivative of those data within 4.3e-4 of
    // each block's largest value (4.2e-4 where both took the settings' wavenumbers; on the
    // settings' wavenumbers, files of the resistivity model alone, 3.4e-3).
    model::SurveyInputs tables = in;
    const bool finer_tables =
        shared && (work_files || ip_of_files) && forward::chargeability_varies(s);
    if (solver != Solver::fe_q4) {
        const bool reached = reach_wavenumbers(s, in.ky_min, in, true, most, shared != nullptr);
        if (layers_beyond(s, in.ky_min)) {
            model::SurveyInputs without = in;
            without.nky = s.nky;
            without.ky_min = s.ky_min;
            reach_wavenumbers(s, without.ky_min, without);
            return refuse_far_layers(s, in.ky_min, work_files, !layers_beyond(s, without.ky_min));
        }
        if (!reached && work_files) return refuse_far_remote(s, in.ky_min);
        if (finer_tables)
            reach_wavenumbers(s, tables.ky_min, tables, true, fd::max_wavenumbers, true);
        else
            tables = in;
        if (ip_of_files) {
            in.nky = tables.nky;
            in.ky_min = tables.ky_min;
        }
    }
    // The quadrilateral solver's own wavenumbers run from 0.01 to 12: the pairs with remote and
    // buried electrodes may take them lower.
    if (solver == Solver::fe_q4) {
        model::SurveyInputs own = in;
        own.ky_min = in.q4_first_wavenumber;
        own.ky_max = 12.0f;
        reach_wavenumbers(s, own.ky_min, own, true, fd::max_wavenumbers, shared != nullptr);
        if (layers_beyond(s, own.ky_min)) return refuse_far_layers(s, own.ky_min, false, false);
        in.nky = own.nky;
        in.q4_first_wavenumber = own.ky_min;
    }
    if (ip_of_files && mesh.split == 0 && mesh.split_columns == 0) {
        const SolverMesh cut(s, reach_for_model(s, span));
        if (cut.split_columns > 0) return run_element_solver(s, solver, in, cut);
    }
    model::SolverResult r = run_element_solver(s, solver, in, mesh);
    // Work files written on the model's own lines, where the calculation cuts only the columns
    // about remote electrodes: on the model's columns the potentials of a remote electrode in
    // the model's margin read up to 6.4 % off those on the columns cut around it over 200 ohm-m
    // on 10 (7.9 % over 1000 on 20), and the line's data 0.06 to 0.1 %: the tables come from a
    // second run on those columns, without the files, whose remote electrodes' sources are then
    // not those of the tables. So do the tables of a linear IP model's resistivity pass whose
    // wavenumbers the files do not hold (the files' own remote sources are those of their data).
    if (!r.ok() || !work_files) return r;
    std::optional<SolverMesh> cut;
    if (mesh.split == 0 && mesh.split_columns == 0) {
        cut.emplace(s, reach_for_model(s, span));
        if (cut->split_columns == 0) cut.reset();
    }
    if (cut || tables.nky != in.nky || tables.ky_min != in.ky_min) {
        in.jacobian = 0;
        if (cut) s.sens_remote_sources = 0;
        in.nky = tables.nky;
        in.ky_min = tables.ky_min;
        r = run_element_solver(s, solver, in, cut ? *cut : mesh);
    }
    return r;
}

model::SolverResult run_complex_solver(ModelSettings& s, const ProgLim& limits, Potentials& p,
                                       ComplexPass pass, float span) {
    model::PhaseTimer timer(model::Phase::setup);
    const SolverMesh mesh = chain_mesh(s, span);
    if (!mesh.holds) return refuse_unheld();
    const std::vector<int> from = mesh.cell_sources();
    // The node positions of a mesh under topography; a flat mesh's nodes stand at their
    // column positions and row depths.
    std::vector<float> node_x, node_z;
    if (s.tflag > 0) node_x = mesh.node_x, node_z = mesh.node_z;
    ip::Mesh on;
    on.nx = mesh.nx;
    on.nz = mesh.nz;
    on.col_dx = mesh.col_dx.data();
    on.row_dz = mesh.row_dz.data();
    on.node_x = node_x.empty() ? nullptr : node_x.data();
    on.node_z = node_z.empty() ? nullptr : node_z.data();
    on.margin_columns = mesh.column(s.margin_columns);
    on.cell_from = from.data();
    on.electrode_water = mesh.electrode_rows.empty() ? nullptr : mesh.electrode_rows.data();
    // The wavenumbers the real solvers take for the same survey: pairs of deep electrodes and
    // with remote ones need them lower than the settings' first. The non-linear run of a model
    // whose chargeability varies takes the finer ones of the linear IP's passes on the finer
    // meshes (finer_nonlinear_wavenumbers).
    model::SurveyInputs waves;
    model::fill_survey_inputs(s, limits, nullptr, nullptr, nullptr, waves);
    reach_wavenumbers(s, waves.ky_min, waves, true, fd::max_wavenumbers,
                      pass == ComplexPass::nonlinear_ip && finer_nonlinear_wavenumbers(s));
    if (layers_beyond(s, waves.ky_min)) return refuse_far_layers(s, waves.ky_min, false, false);
    on.ky_min = waves.ky_min;
    on.nky = waves.nky;
    timer.stop();
    if (pass == ComplexPass::nonlinear_ip)
        return calc_potentials_complex_ip(s, limits, p.ip_vector_a, p.ip_vector_b, p.ip_vector_c,
                                          p.ip_table_a, p.ip_table_b, &on, p.fe_vector_b);
    return calc_potentials_spectral_ip(s, limits, p.ip_vector_a, p.ip_vector_b, p.ip_vector_c,
                                       p.spectral_table_a, p.ip_table_a, p.spectral_table_b,
                                       p.ip_table_b, p.spectral_remote, &on, p.spectral_dc,
                                       p.spectral_dc_remote);
}

} // namespace forward

namespace {

using forward::Solver;

// Why the run needs finite elements, which the finite differences cannot take; null when it
// does not.
const char* finite_element_cause(const ModelSettings& s) {
    if (s.jacob > 0) return "the sensitivity values are included";
    if (s.tflag > 0) return "the model has topography";
    if (s.water_present > 0) return "the model has water layers";
    if (s.nborehole_nodes > 0) return "the model has boreholes";
    if (s.ntau > 0) return "the model has spectral IP values";
    if (s.electrode_type == 1) return "the model has line electrodes";
    return nullptr;
}

// Method forced by the model: finite elements for what finite differences cannot model. It
// holds until the next model is read, which starts from the user's own choice again.
void force_method(ModelSettings& s) {
    if (s.jacob > 0) {
        s.fem = 1;
        s.sparsefem = 0;
        model::trace("Start model 1 cal fem %d sparsefem %d\n", s.fem, s.sparsefem);
    }
    if (finite_element_cause(s)) s.fem = 1;
}

// The type of IP model a completed run used on a model with IP values, for the status line
// ("" without IP values), and why it is not the one the user chose when it is not.
std::string ip_model_text(const ModelSettings& s, bool finite_elements) {
    if (s.nip <= 0) return "";
    const bool chosen_nonlinear = s.complex_ip_model == 1;
    if (s.ntau > 0)
        return " Spectral IP model at " + std::to_string(s.nfreq) + " frequencies" +
               (chosen_nonlinear ? " (the non-linear IP model takes no time constants)." : ".");
    if (s.potentials_ip_type == 1) return " Non-linear IP model.";
    if (!chosen_nonlinear) return " Linear IP model.";
    if (s.cylinder_model)
        return " Linear IP model (the non-linear one is not calculated for cylinder models).";
    return finite_elements ? " Linear IP model."
                           : " Linear IP model (the non-linear one is calculated by finite "
                             "elements only).";
}

// The status line of a completed run names its method, and why when the model chose it, and
// the type of IP model it used.
void tell_method(const ModelSettings& s, bool finite_elements) {
    std::string text = finite_elements ? "Calculated by finite elements"
                                       : "Calculated by finite "
                                         "differences";
    if (const char* cause = finite_element_cause(s); finite_elements && cause)
        text += std::string(": ") + cause;
    set_status_line((text + "." + ip_model_text(s, finite_elements)).c_str());
}

// The resistivity pass and, with IP values, the IP pass and, with time constants too, the
// spectral pass; or the one complex pass of the non-linear IP model, on a mesh that reaches the
// datum span `span`. The first failure ends the chain.
model::SolverResult run_chain(ModelSettings& s, const ProgLim& limits, Potentials& p, float span) {
    if (const model::SolverResult held = forward::refuse_unheld_data(s, span); !held.ok())
        return held;
    // The apparent IP of the tables follows the run that fills them.
    s.potentials_ip_type = forward::nonlinear_ip_chain(s) ? 1 : 0;
    if (forward::nonlinear_ip_chain(s)) {
        model::trace("Complex Resistivity Model FEM\n");
        s.nfreq = 0;
        const model::SolverResult status =
            forward::run_complex_solver(s, limits, p, forward::ComplexPass::nonlinear_ip, span);
        // The real part is this model's resistivity response: its remote-electrode potentials
        // go where the data file reads those of the resistivity pass; the imaginary part went
        // where the apparent values read those of the IP pass.
        if (status.ok() && s.remote_electrodes > 0)
            std::copy(p.ip_vector_a, p.ip_vector_a + 2 * std::size_t(limits.max_electrodes) + 1,
                      p.fe_vector_a);
        return status;
    }
    const Solver solver = forward::chain_solver(s);
    // The IP pass forms its potentials by the resistivity pass's transforms, so that their
    // difference, the linear IP, is the transform of the samples' difference alone.
    fd::SharedTransform shared(fd::SharedTransform::Pass::resistivity);
    model::SolverResult status =
        forward::run_solver(s, limits, solver, span, s.cell_conductivity, s.potential_table_a,
                            s.potential_table_b, p.fe_vector_a, s.nip > 0 ? &shared : nullptr);
    if (!status.ok() || s.nip <= 0) return status;
    shared.set_pass(fd::SharedTransform::Pass::ip);
    status =
        forward::run_solver(s, limits, solver, span, s.cell_conductivity_ip, s.potential_table_a_ip,
                            s.potential_table_b_ip, p.fe_vector_b, &shared);
    if (!status.ok() || s.fem == 0 || s.ntau <= 0) return status;
    return forward::run_complex_solver(s, limits, p, forward::ComplexPass::spectral_ip, span);
}

// The finite-element potentials of every electrode pair in the trace log: the two resistivity
// tables and, with IP values, the two IP tables.
void trace_pair_potentials(const ModelSettings& s, int lead) {
    if (Printtrace.active != 1) return;
    model::trace("Finite-element potentials %d\n", s.nelec);
    for (int i = 1; i < s.nelec; ++i)
        for (int j = i + 1; j <= s.nelec; ++j) {
            const int at = index2d(i, j, lead);
            char ip[64] = "";
            if (s.nip > 0)
                std::snprintf(ip, sizeof ip, " %12.4e %12.4e", s.potential_table_a_ip[at],
                              s.potential_table_b_ip[at]);
            model::trace("%3d %3d %12.4e %12.4e%s\n", i, j, s.potential_table_a[at],
                         s.potential_table_b[at], ip);
        }
}

// The misfit of the model file's measured apparent resistivities (ndata_read of them, the
// start of the datum list) against the values calculated for them so far (from the file's
// potentials or its calculated values, or by the last calculation), as a percentage; NaN
// unless the datum list is the file's own and every value is above 0.
float file_data_misfit(const ModelSettings& s) {
    const int n = s.ndata_read;
    if (s.array_type != s.datum_array_type || n < 1 || n > s.ndata) return NAN;
    for (int d = 0; d < n; ++d)
        if (!(s.measured_values[d] > 0.0f) || !(s.app_resistivity[d] > 0.0f)) return NAN;
    std::vector<float> shown(static_cast<std::size_t>(n)), log_ratio(shown.size());
    float rms = 0.0f;
    rms_log_misfit(0, n, shown.data(), s.measured_values, s.app_resistivity, &rms,
                   log_ratio.data());
    return 100.0f * rms;
}

// The datum list the apparent values are formed for, made before the solvers run: their mesh
// must reach its widest datum. A model file's own list of its array type is kept (a spectral
// model forms its spectra for it too); any other is made anew. The new list's depth order may be
// left to `later`.
void prepare_datum_list(ModelSettings& s, const ProgLim& limits, DatumOrder* later) {
    if (s.array_type != s.datum_array_type) s.ndata = calc_datum_points(s, limits, later);
}

// The depth order of a new datum list left to come, worked out on a thread of its own while the
// solvers run (they read nothing of the list but its widest span) and placed in the settings
// when they have ended.
class OrderBesideTheSolvers {
  public:
    OrderBesideTheSolvers(ModelSettings& s, DatumOrder& order) : s_(s), order_(order) {
        if (order_.pending())
            beside_.emplace([this] {
                model::PhaseTimer timer(model::Phase::setup);
                order_.work_out();
            });
    }
    ~OrderBesideTheSolvers() {
        beside_.reset();
        order_.place(s_);
    }
    OrderBesideTheSolvers(const OrderBesideTheSolvers&) = delete;
    OrderBesideTheSolvers& operator=(const OrderBesideTheSolvers&) = delete;

  private:
    ModelSettings& s_;
    DatumOrder& order_;
    std::optional<sys::Beside> beside_;
};

// The apparent values of the datum list from potentials whose mesh reached the datum span
// `span`.
void form_apparent_values(ModelSettings& s, const ProgLim& limits, Potentials& p, float span) {
    // What the potentials' mesh reached for: an array-type change may not go wider.
    s.potentials_span = span;
    s.potentials_array_type = s.array_type;
    s.remote_potentials_present = 1;
    s.pot_values_present = 1;
    // The chain refused the data its road does not hold before it ran (refuse_unheld_data).
    forward::form_potential_data(s, limits, &p, forward::Tell::nothing);
}

// The cause of a failed calculation in words, from the family of the solver that ran and its
// result (the solver has reported its own message before; this one names the outcome).
std::string failure_cause(bool finite_elements, model::SolverResult result) {
    using model::SolverStatus;
    if (result.status == SolverStatus::bad_result)
        return "the homogeneous run gave no potential to normalise by";
    if (!finite_elements) return "the finite-difference solver could not use the model or mesh";
    switch (result.status) {
    case SolverStatus::no_memory:
        return "there was not enough memory for the finite-element solver";
    case SolverStatus::bad_input:
        return "the mesh, the electrodes or the wavenumbers do not fit the finite-element solver";
    case SolverStatus::ordering:
        return "the ordering of the finite-element matrix failed";
    case SolverStatus::matrix:
        return "an element of the mesh fell outside the finite-element matrix";
    case SolverStatus::file:
        return "a work file of the finite-element solver could not be written";
    default:
        return "the finite-element matrix could not be factorised at node " +
               std::to_string(result.row) +
               ": a resistivity or a mesh interval lies outside the range the solver handles";
    }
}

// The code the ending shows: the result's own, but 1 for every failure of a finite-difference
// solver other than a pivot, as the calculation has always shown them.
int failure_code(bool finite_elements, model::SolverResult result) {
    if (finite_elements || result.status == model::SolverStatus::pivot) return result.code();
    return 1;
}

void show_ending(model::SolverResult status, bool finite_elements, double seconds) {
    char text[512];
    if (status.ok()) {
        // The status line says the run finished, not the last step's progress (a cylinder's
        // solver reports the start of its last wavenumber: "93.3% completed").
        update_status("Calculations completed", Statuswind.bar_width);
        std::snprintf(text, sizeof text, "Calculations completed.\nTime taken was %.2f seconds.",
                      seconds);
        dialog_result = model::ask_message(text, "Message", ui::mb_ok | ui::mb_iconinformation);
    } else if (status.status == model::SolverStatus::refused) {
        // The refusal's own box has said why the model was not calculated.
    } else if (status.status == model::SolverStatus::user_abort) {
        model::show_message("Calculations stopped by the user.\nNo apparent values were formed.",
                            "Message");
        set_status_line("Calculation stopped by the user.");
    } else {
        std::snprintf(text, sizeof text,
                      "Calculations stopped by an error (code %d):\n%s.\nNo apparent values "
                      "were formed.",
                      failure_code(finite_elements, status),
                      failure_cause(finite_elements, status).c_str());
        model::show_message(text, "Error Message");
    }
}

} // namespace

int start_calculations(ProgDisplay& display, ModelSettings& s, const ProgLim& limits,
                       Potentials& p) {
    force_method(s);
    erase_window();
    clear_area(display.canvas_dc, display.canvas_width, display.canvas_height);
    display.model_displayed = 1;
    display.editmode = 0;
    ui::set_cursor(ui::Cursor::wait);
    update_status("Start Calculations", 0);
    const double start = sys::wall_seconds();
    model::trace("Start model 2 cal fem %d sparsefem %d\n", s.fem, s.sparsefem);
    if (s.nboreholes > 0) {
        forward::set_electrode_positions(s, true);
        s.sparsefem = 1;
    } else {
        forward::set_electrode_positions(s, false);
    }
    model::trace("Start model 3 cal fem %d sparsefem %d issbor %d\n", s.fem, s.sparsefem,
                 s.issbor[0]);
    if (s.model_read != 1) {
        beep();
        model::ask_message("You must first read in a model!\nPlease use the File option to read "
                           "in a model file.",
                           "Message", ui::mb_ok | ui::mb_iconexclamation);
        ui::set_cursor(ui::Cursor::arrow);
        return 130;
    }
    model::trace("Start model a cal fem %d sparsefem %d\n", s.fem, s.sparsefem);
    s.data_ready = 0;
    s.results_stale = 0; // this calculation's results, or none, are the edited model's
    display.grid_flag = 0;
    if (s.cylinder_model) {
        // The cylinder's IP pass is the linear model's.
        s.potentials_ip_type = 0;
        const std::optional<model::SolverResult> status =
            forward::calculate_cylinder_model(display, s, limits, p);
        ui::set_cursor(ui::Cursor::arrow);
        if (status) show_ending(*status, true, sys::wall_seconds() - start);
        if (status && status->ok())
            set_status_line(("Cylinder model calculated." + ip_model_text(s, true)).c_str());
        update_status("End Calculations", 0);
        ui::show_child(ui::Child::status, false);
        return 130;
    }
    // Time constants without IP values make no spectra.
    if (s.ntau > 0 && s.nip <= 0) s.nfreq = 0;
    if (s.ntau > 0 && !forward::spectral_array_supported(s)) {
        model::show_message("This array is not supported for a spectral IP model", "Error Message");
        ui::set_cursor(ui::Cursor::arrow);
        update_status("End Calculations", 0);
        return 130;
    }
    // A datum list that is the model file's own: the misfit of its data, printed over the
    // resistivity section (a line more of room above it), and the plotting positions.
    float misfit = NAN;
    if (s.array_type == s.datum_array_type) {
        misfit = file_data_misfit(s);
        std::vector<float> x(std::size_t(std::max(1, s.ndata))), z(x.size());
        calc_plot_points(s, limits, x.data(), z.data());
    }
    // The model sections, drawn before the solvers run, show what is being calculated.
    const int top = (std::isfinite(misfit) ? 6 : 5) * display.char_h;
    const int bottom = draw_model_sections(display, s, top, misfit);
    display.drawn_height = std::min(bottom, display.canvas_height);
    display.drawn_width = std::min(display.plot_width, display.canvas_width);
    ui::show_child(ui::Child::status, true);
    // Every cell with its own code, as the model sections show it: the reader gives the cells
    // beyond the file's block columns the codes of the edge blocks, and an edit may change any.
    set_code2res(s, s.nip, s.model_chargeabilities, s.ip_codes, s.cell_conductivity_ip, s.nx_nodes,
                 s.nz_nodes, 1, s.nx_cells, s.resistivity_codes, s.cell_conductivity,
                 s.model_resistivities);
    model::trace("nip %d ntau %d ncip %d\n", s.nip, s.ntau, s.ncip);
    model::trace("fem %d sfem %d t %d\n", s.fem, s.sparsefem, s.tflag);
    model::trace("Conductivity\n");
    model::trace("Conductivity IP\n");
    model::trace("Start model c cal fem %d sparsefem %d\n", s.fem, s.sparsefem);

    model::PhaseTimer setup(model::Phase::setup);
    // On one solver thread the new list is ordered at once, as it always was.
    DatumOrder order;
    prepare_datum_list(s, limits, sys::pool_threads() > 1 ? &order : nullptr);
    const float span = forward::widest_datum_span(s);
    setup.stop();
    model::SolverResult status;
    {
        const OrderBesideTheSolvers beside(s, order);
        status = run_chain(s, limits, p, span);
    }
    if (s.fem != 0) trace_pair_potentials(s, limits.max_electrodes);
    if (status.ok() && s.normalise == 1) status = normalise_potentials(s, limits, p);
    if (status.ok()) {
        model::PhaseTimer timer(model::Phase::apparent);
        form_apparent_values(s, limits, p, span);
    }

    ui::set_cursor(ui::Cursor::arrow);
    model::trace("\nissbor1 %d issbor2 %d\n", s.issbor[0], s.issbor[1]);
    beep();
    const forward::Solver solver = forward::chain_solver(s);
    const bool finite_elements =
        solver != Solver::fd_9pt && solver != Solver::fd_dm && solver != Solver::fd_5pt;
    show_ending(status, finite_elements, sys::wall_seconds() - start);
    if (status.ok()) tell_method(s, finite_elements);
    update_status("End Calculations", 0);
    ui::show_child(ui::Child::status, false);
    return 130;
}
