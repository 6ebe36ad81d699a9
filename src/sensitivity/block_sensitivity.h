// Sensitivity and damped model resolution of the sensitivity blocks, from the work files of a
// finite-element run with the sensitivity option (ModelSettings::jacob = 1).
//
// Sensitivity blocks: one electrode spacing wide and one node row deep (three for the first row
// when sens_thick_top_rows > 0), sens_ncols = nelec - 1 per row, numbered row by row from the
// top left (block = row x sens_ncols + column, 0-based).
//
// Work files read (paths in ModelSettings), on the mesh of sens_work_nx x sens_work_nz nodes:
// fourier_values_file (int32 nk, nk float32 wavenumbers), jacob_file (per wavenumber, for every
// cell down each node column, 10 float32 unit-conductivity element terms), grfinite_file (per
// wavenumber, npot_electrodes tables of sens_work_nx x sens_work_nz float32 node potentials,
// nodes down each column; electrode e's table starts at jacob_electrode[e - 1]). That mesh is
// the model's (nx_nodes x nz_nodes), or its lines with rows cut near the surface or about the
// water floor (and columns then), model node column c and row r its sens_work_column[c - 1] and
// sens_work_row[r - 1]: a block's cells are then the cells its own were cut into. Data that
// take the remote electrodes' potentials (data_with_remote) read their sources from
// grfinite_remote_file too (RemoteSources). Written: grfile_file (the Jacobian, float32, block
// order after the resort), hessmatrix_file and hessmatrix_row_file (with the resolution).
#pragma once

#include "model/model_settings.h"

#include <cstdint>

/// Whether the band solver's work files hold the model's own mesh (sens_work_nx x sens_work_nz
/// nodes are nx_nodes x nz_nodes), not its lines with rows cut.
bool work_files_on_model_lines(const ModelSettings& model);

/// Sets sens_nrows = min(ngrid_rows, nz_nodes - 5), less 3 with sens_thick_top_rows > 0,
/// sens_ncols = nelec - 1 and sens_nblocks. Returns 0, or 1 (sens_nblocks 0) after the box
/// "The model has too few node rows for sensitivity blocks." when no block fits.
int set_sensitivity_block_counts(ModelSettings& model);

/// Sets the counts as set_sensitivity_block_counts and, per block, the bounding node rows and
/// columns, the geometric mean resistivity, the centre (x from the first electrode, clamped to
/// 0 .. nelec - 1; depth) and the area, in unit spacings; zeroes sens_total, sens_unit_area,
/// resolution and resolution_normalized. Returns 0, or 1 after the box "The model has too few
/// node rows for sensitivity blocks." when no block row fits (nothing set then but the counts).
int setup_sensitivity_blocks(ModelSettings& model);

/// Electrode x and z of every datum in c1_x .. p2_z: x = (electrode - 1) x unit_spacing, in
/// metres, and z = 0; a datum without some electrode gets x = -unit_spacing for it.
void set_datum_electrode_positions(ModelSettings& model);

/// Reads the wavenumber file into k (room for fd::max_sensitivity_wavenumbers). Returns 0; 1 after
/// "Error in opening file\n%s" (caption "Error Message") when it cannot be opened; 2, without a
/// message, when nk is outside 1..20 or the file is short.
int read_sensitivity_wavenumbers(const char* path, float* k, int& nk);

/// Fixed integration weights of the wavenumbers: w[0] = k[0] + (k[1] - k[0]) / 2, w[i] =
/// (k[i+1] - k[i-1]) / 2, w[nk-1] = (k[nk-1] - k[nk-2]) / 2; a single wavenumber has w[0] =
/// k[0].
void sensitivity_wavenumber_weights(const float* k, int nk, double* w);

/// Integration weights of the wavenumber-domain potentials v[0..nk-1] of one electrode pair:
/// w[i] is the derivative with respect to v[i] of the integral the finite-element solver takes
/// of its pair potentials (fd::potential_integral of the significant samples, four spline
/// sub-steps), so that the Jacobian is that of the apparent resistivity as the program
/// calculates it; the sum of w[i] v[i] is then that integral. The fixed weights above overrate
/// the integral of a falling potential on the coarse logarithmic wavenumbers (by about a tenth)
/// and would scale every sensitivity so. A first sample of 0, samples that do not fall at the
/// end (where the integral's exponential end has no limit) or values that are not finite give
/// the fixed weights.
void sensitivity_potential_weights(const float* k, const double* v, int nk, double* w);

/// The wavenumber-domain potentials of the pairs (C1, P1), (C1, P2), (C2, P1), (C2, P2) of every
/// datum (electrodes: C1, C2, P1, P2 of each) at wavenumber i of nk, from that wavenumber's
/// node-potential tables (`potentials`, electrode e's at jacob_electrode[e - 1] on the work
/// files' mesh): the source's table at the receiver's surface node, where the band solver placed
/// it, into samples[(4 d + pair) nk + i]; NaN where the datum lacks the pair or an electrode has
/// no table or surface node.
void datum_pair_samples(const ModelSettings& model, const std::int32_t* electrodes,
                        const float* potentials, int nk, int i, double* samples);

/// Whether the data of array_type read their pairs by the strike transforms
/// (strike_pair_weights): the equatorial dipole-dipole (8) and the offset pole-dipole (10).
bool takes_strike_pair_weights(int array_type);

/// For those data: the weights of each pair's samples (datum_pair_samples) in its datum's value,
/// pi x the derivative of the pair's strike transform (fd::StrikeWeights as the band solver forms
/// it, continued beyond the resolved wavenumbers towards the ground at the pair's electrodes)
/// with respect to each sample, into weights[(4 d + pair) nk + i] (a pair the datum lacks, or
/// whose samples are not all finite, left as it was), and, with by_limit given, pi x its derivative
/// with respect to that limit into by_limit[4 d + pair]. Returns false when the transforms' work
/// arrays cannot be had.
bool strike_pair_weights(const ModelSettings& model, const float* k, int nk,
                         const std::int32_t* electrodes, const double* samples, double* weights,
                         double* by_limit);

/// The whole computation: blocks, datum positions, the Jacobian d ln(rho_a) / d ln(rho_block)
/// of every datum and block summed over the wavenumbers, each electrode pair of a datum with
/// its own weights (sensitivity_potential_weights of the pair's potentials, read in a first
/// pass at the electrode nodes where the band solver placed the sources), and for data that
/// take the remote electrodes' potentials each of those with the weights of its transform and
/// the ground it continues towards (RemoteSources; refused with a box, result 6, when the work
/// files hold no remote sources of the data's calculation), saved to grfile_file and resorted
/// into block order, the integrated sensitivity and the sensitivity per unit area, and with
/// calc_resolution = 1 the Hessian files and the diagonal of the damped resolution matrix
/// (res_damping) with its area-normalised form. sens_values_ready is 0 from the start (the
/// blocks' values are zeroed) and 1 once the sums are made. The data of each wavenumber are
/// formed in steps the thread pool's workers share (the values do not depend on their number),
/// with the progress shown and the abort keys checked between steps: a break (also one typed
/// ahead) gives 5 after "The sensitivity calculation stopped by the user.\nNothing was saved."
/// Returns 0; non-zero after the message of the failure (see the source), including a failed
/// Hessian file (no resolution is then computed from it). A matrix that the damping
/// leaves not positive definite gives "Inversion error %d.\nDamping factor %.4f", zero
/// resolution values and the result 0.
int calculate_sensitivity_resolution(ModelSettings& model);

/// The diagonal of (H + damping I)^-1 H for the Hessian file in lower-by-rows order at
/// hessian_row_path, into result[0..n-1]. Returns 0; the read result (the reader's message in
/// the status line); packed_no_memory after "Insufficient memory for model resolution
/// calculation." (caption "Memory error"); or the inversion's step after the box "Inversion
/// error %d.\nDamping factor %.4f" (caption "Message"), result all zero then.
int damped_resolution_diagonal(int n, float damping, float* result, const char* hessian_row_path);

/// Writes rows x columns float32 values to path (no partial file on failure). Returns 0; 2
/// after a beep and "Error in creating Jacobian matrix file %s." in the status line; 1 after
/// "Error in saving Jacobian matrix file %s. %d/%d".
int save_jacobian_matrix_file(const char* path, const float* values, long long rows,
                              long long columns);
