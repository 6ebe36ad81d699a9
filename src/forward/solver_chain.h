// The potential solvers of the calculation driver, as one call per pass (used by the driver
// and the normalisation).
#pragma once

#include "forward/mesh_reach.h"
#include "model/records_fwd.h"
#include "model/solver_io.h"

namespace forward {

/// The solver of a chain row.
enum class Solver { fd_9pt, fd_dm, fd_5pt, fe_q4, fe_sparse, fe_band };

/// The solver the settings choose: finite differences (fem 0) by fd_type, with IP values always
/// the "Modified 5-point" one; finite elements by fem_variant, then sparsefem.
Solver chain_solver(const ModelSettings& settings);
/// Whether the calculation takes the fourth-order differences (chain_solver's fd_9pt, told
/// without building the mesh that chain_solver builds to choose among the element solvers).
bool nine_point_road(const ModelSettings& settings);

class SolverMesh;

/// The mesh run_solver and run_complex_solver solve on for the datum span `span`: the model's
/// mesh reaching the widest datum, the remote and buried electrodes and the layering
/// (reach_for_model); for the nine-point formulation graded from the electrodes outward and
/// reaching twice as far.
SolverMesh chain_mesh(const ModelSettings& settings, float span);

/// Runs `solver` once on the per-cell conductivities `cells` (nullptr: every cell 1.0) into
/// the pair tables table_a and table_b and the remote-electrode table `remote` (2 N + 1
/// doubles; may be nullptr for the finite-difference solvers), on a mesh that reaches the datum
/// span `span` (widest_datum_span of the datum list). The finite-element solvers get
/// ModelSettings::driver_cells_2x filled from the cells; the tables' leading dimension is
/// limits.max_electrodes. The wavenumbers reach as low as the pairs with remote and buried
/// electrodes and the layering need (reach_wavenumbers); a layering whose reach the most
/// wavenumbers the run takes cannot follow is refused (bad_input, after a box that names both
/// reaches and, with the sensitivity option, that the run without it follows the layering when
/// it does; sens_potentials_ready 0, nothing calculated). With the sensitivity option (jacob 1)
/// only the band solver's pass of the resistivity model (cells = cell_conductivity) writes the
/// Jacobian work files, with at most fd::max_sensitivity_wavenumbers wavenumbers: a model whose
/// remote pairs need more is refused (bad_input, after a box that names their distance;
/// sens_potentials_ready 0, nothing written). The files hold the model's part of the mesh, whose
/// lines sens_work_column and sens_work_row name: the model's own, padded but not split, or,
/// where the mesh cuts the model's rows near the surface or about the water floor, or the data
/// take the remote electrodes' potentials (uses_remote_electrodes), the cut rows and columns, as
/// without the option. On the model's own lines with columns cut around remote electrodes
/// otherwise, the tables come from a second run on them without the files (whose remote
/// sources are then not the tables': sens_remote_sources 0). `shared`, when given, records the
/// transforms of a linear IP model's resistivity pass, or applies them to its IP pass's samples
/// (fd::SharedTransform); where the model's chargeability varies both passes take the finer
/// wavenumbers of reach_wavenumbers, with the sensitivity option too: the resistivity pass then
/// takes its tables from a second run on them without the files, whose wavenumbers stay within
/// the files' most. Returns the solver's result.
model::SolverResult run_solver(ModelSettings& settings, const ProgLim& limits, Solver solver,
                               float span, const float* cells, double* table_a, double* table_b,
                               double* remote, fd::SharedTransform* shared = nullptr);

/// Whether the datum list holds pole-pole data: the potential of one electrode alone (less the
/// remote electrodes' where the model puts them), which over a far-reaching layering loses the
/// precision of its solutions sooner than any difference of potentials on the line does.
bool holds_pole_data(const ModelSettings& settings);

/// Whether the road of the chain's passes for the datum span `span` (the spectral chain's
/// linear IP passes and its spectral run, the worse) holds the precision of pole-pole data over
/// every rise of the model's layering on their mesh (layer_reach_held; a layering the passes do
/// not follow, layer_reach_followed, they refuse themselves). Where it does not, and with
/// `tell`, the box says why: the layer's reach, the reach held and what it depends on, then
/// `closing` (a line of the command's own). `remote`: the data take the remote electrodes'
/// potentials too (the pole-pole array of a model with remote electrodes), which hold them
/// farther (held_with_remote_electrodes).
bool pole_layers_held(const ModelSettings& settings, float span, bool tell,
                      const char* closing = "", bool remote = false);

/// Whether the remote electrodes the data of the current array take stand where the line's
/// electrodes take their potentials by a rule the model's ground holds (remote_beside_unheld).
/// Where they do not, and with `tell`, the box names the remote electrode, why, and the least
/// distances at which it holds: beyond the line's end, and off the line (remote_far_off_line).
bool remote_sides_held(const ModelSettings& settings, bool tell);

/// The complex passes of the chain: the non-linear IP run (every pass of the IP model) and the
/// spectral IP run (after the resistivity and IP passes).
enum class ComplexPass { nonlinear_ip, spectral_ip };

/// Runs `pass` (calc_potentials_complex_ip or calc_potentials_spectral_ip) on the mesh that
/// run_solver takes for the datum span `span`, into the tables of `potentials` the calculation
/// reads them from (Potentials ip_vector_a to _c and ip_table_a and _b; the spectral run also
/// spectral_table_a and _b, spectral_remote and its zero frequency's spectral_dc and
/// spectral_dc_remote), with the wavenumbers run_solver takes; a
/// layering they cannot follow is refused as run_solver refuses it. Returns the run's result.
model::SolverResult run_complex_solver(ModelSettings& settings, const ProgLim& limits,
                                       Potentials& potentials, ComplexPass pass, float span);

} // namespace forward
