// The mesh the potential solvers of a block model run on: the model's own node mesh, or that
// mesh widened and deepened by padding columns and rows when the electrode arrays being
// calculated reach farther than it does. The model, its display and its files keep their own
// lines; only the solvers see the padding.
#pragma once

#include "fdsolve/spline.h"

#include <cmath>
#include <cstdint>
#include <vector>

class ModelSettings;
namespace model {
struct SurveyInputs;
}

namespace forward {

/// How far the mesh must reach for a set of data whose widest datum spans `span` unit
/// spacings: its bottom at least `depth` below the surface, its side edges at least `side`
/// beyond the first and the last electrode; and points it must hold with nodes (remote
/// electrodes; 0 for none) `hold_left` before the first and `hold_right` after the last
/// electrode.
struct Reach {
    float depth = 0.0f;
    float side = 0.0f;
    float hold_left = 0.0f, hold_right = 0.0f;
};
Reach reach_for_span(float span);

/// How far the mesh must reach for the record's data: reach_for_span of the widest datum span
/// `span`; on layered ground the sides twice that span plus twice the layering's reach
/// (layer_side_reach) beyond the line's ends, and the reach itself below the surface, and twice the
/// thickness a resistive layer's conductive base passes its current through (under any column)
/// below it; with remote electrodes (remote_electrodes > 0) twice the distance of the farthest pair
/// they make (a remote electrode and the farther end of the line, or C2 and P2) beyond the line's
/// ends and below the surface, so that their currents spread as into the ground beyond the mesh,
/// and the remote electrodes beyond the line's ends held (and the sides held out to their distance
/// along strike); with buried electrodes twice the farthest distance of one from another electrode
/// beyond the line's ends (on layered ground beyond twice the layering's reach) and below the
/// deepest of them.
Reach reach_for_model(const ModelSettings& settings, float span);

/// How far sideways (unit spacings) the layering of the model's outermost columns, which the
/// ground beyond the mesh continues, carries the current: at every rise of the resistivity
/// downwards the conductance of the rows above times the resistivity below, the largest; 0
/// without such a rise.
double layer_side_reach(const ModelSettings& settings);

/// The first wavenumber the layering needs (reciprocal unit spacings): a quarter over
/// layer_side_reach, or infinity without a reach.
double layer_first_wavenumber(const ModelSettings& settings);

/// The farthest layer_side_reach a calculation follows (unit spacings) when its wavenumbers start
/// at `first` (0 for a calculation at the one wavenumber 0, with line electrodes): as far as the
/// wavenumbers reach, a quarter over `first`, and no farther than 2,000,000 unit spacings, beyond
/// which a mesh that reaches as far loses the precision of its solutions.
double layer_reach_followed(double first);

/// How a calculation's data keep the precision of its solutions over a layering that carries the
/// current far: by the way its solver factors its matrices and whether a datum is a ratio of two
/// solutions (an IP value).
enum class PrecisionRoad {
    held,           ///< the finite differences' and the sparse elements' resistivities
    band,           ///< the band elements' resistivities
    quadrilateral,  ///< the quadrilateral elements' resistivities
    ip_differences, ///< linear IP by the finite differences
    ip_band,        ///< linear IP by the band elements
    ip_elements,    ///< linear IP by the sparse or the quadrilateral elements
    nonlinear_ip,   ///< the non-linear IP run
    spectral,       ///< the spectral run's in-phase and quadrature values
};

class SolverMesh;

/// A rise of the resistivity downwards in the model's outermost columns against how far a road
/// holds its precision over it: the layer's reach there (as layer_side_reach, unit spacings),
/// the reach held (infinity for a road that holds every reach followed), the rise's depth, the
/// thinnest row of the solver mesh above it and the thickness the ground above it counts as,
/// that of its conductance in its most conductive layer (the depth where that ground is one
/// layer; unit spacings).
struct LayerHold {
    double reach = 0.0, held = INFINITY, depth = 0.0, row = 0.0;
    double conducting = 0.0;
    bool holds() const { return !(reach > held); }
};

/// The rise of the model's layering that `road` holds least on `mesh` (the mesh its passes solve
/// on): the road holds a layer's reach up to a multiple of the thinnest mesh row above the rise
/// times the fourth root of the thickness the ground above it counts as (LayerHold::conducting),
/// a multiple measured for each road; rows thinner than half a node spacing count by their
/// couplings against the conductance of the ground above the rise.
LayerHold layer_reach_held(const ModelSettings& settings, const SolverMesh& mesh,
                           PrecisionRoad road);

/// How many times as far as the line's own a road holds pole-pole data whose remote electrodes
/// C2 and P2 stand where the model puts them: their potentials take away most of the potential
/// common to the line that a solution loses, but not all of it. Measured on pole-pole lines of 13
/// and 41 electrodes over 1 ohm-m (m 0.01) 1 m thick on 100000 to 2000000 ohm-m (m 0.1): with C2
/// 30000 m before the line and P2 30000 m past it the linear IP by differences read 0.17, 0.46
/// and 10.8 % off the layered earth at L = 1e5, 5e5 and 2e6 at 16 nodes a spacing (1.34 % at 2e6
/// at 8 nodes, 0.013 % at 4), the band elements' 0.78 % at 5e5; with C2 5 m before and P2 5 m past
/// the line the non-linear IP 0.14 and 4.2 % at 5e5 and 2e6 (16 nodes): each about where four
/// times the line's own reach held puts it.
constexpr double held_with_remote_electrodes = 4.0;

/// Wavenumbers for the pairs with a remote electrode (the settings' remote_electrodes > 0 and
/// `remote_pairs`: a solver that holds them) and with a buried one: when the first wavenumber
/// `first` (what the solver makes of in.ky_min) lies above 1/d, d the distance of the farthest
/// pair with a remote electrode (farthest_remote_pair), or above 0.5/d', d' the farthest
/// distance of a buried electrode from another electrode's image in the surface (unit
/// spacings), or above layer_first_wavenumber, in.nky grows by the fewest steps of the solver's
/// logarithmic spacing (from `first` to in.ky_max) that take the first wavenumber to those or
/// below, and in.ky_min falls by as many steps, at most to `most` wavenumbers in all: the
/// wavenumbers above stay as they were. A remote electrode more than two unit spacings off the
/// line along strike over ground that is not one medium throughout (with `remote_pairs`) takes
/// more wavenumbers between `first` and in.ky_max first, the fewest that bring their step in
/// ln k to 0.36 as far as `most` leaves room beside those the reach below needs. The two passes
/// of a linear IP model (`linear_ip`; the non-linear run too where
/// finer_nonlinear_wavenumbers) whose chargeability is not one value throughout
/// (chargeability_varies) start no higher than the settings' first wavenumber and take, after
/// those below, the fewest from their first to in.ky_max that bring the step to 0.36, as far as
/// `most` allows. Returns false when `most` fall short of the lowest the pairs or the layering
/// need (in.nky is then `most`, in.ky_min the lowest they reach), true otherwise.
bool reach_wavenumbers(const ModelSettings& settings, double first, model::SurveyInputs& in,
                       bool remote_pairs = true, int most = fd::max_wavenumbers,
                       bool linear_ip = false);

/// Whether the chargeability of the model's cells (ModelSettings::cell_conductivity_ip over
/// cell_conductivity) is not one value throughout: the IP pass of a linear IP model is then not
/// the resistivity pass's model scaled by one factor, and its passes take finer wavenumbers
/// (reach_wavenumbers). False without IP values.
bool chargeability_varies(const ModelSettings& settings);

/// Whether the non-linear IP run takes the finer wavenumbers of the linear IP's passes
/// (reach_wavenumbers with `linear_ip`, where the chargeability varies): on meshes of 8 nodes a
/// spacing and more.
bool finer_nonlinear_wavenumbers(const ModelSettings& settings);

/// A remote electrode off the line gives the line's electrodes that stand within its sides
/// (fd::side_distance along the line from its x) its potentials at points beside it as far from
/// it, which holds only where the ground is the same all along the line. Which of the remote
/// electrodes the data of the current array take (C2 with the pole-dipole and pole-pole arrays,
/// P2 with the pole-pole array) stands so over a model whose ground is not the same in every
/// column (the model's cells: resistivity, chargeability and Cole-Cole values, and the depths of
/// its nodes), nearer the line than remote_far_off_line: `which` 0 for C2, 1 for P2, -1 for
/// none; `least` the distance beyond the line's end, in unit spacings, from which it holds there
/// (its side distance).
struct RemoteBeside {
    int which = -1;
    double least = 0.0;
};
RemoteBeside remote_beside_unheld(const ModelSettings& settings);

/// How far off the line (unit spacings) a remote electrode beside it stands where the rule of
/// remote_beside_unheld holds over any ground: 40 times the line's length to the power 2/3.
double remote_far_off_line(const ModelSettings& settings);

/// The distance in unit spacings of the farthest pair with a remote electrode: a remote
/// electrode and the farther end of the line, or the two remote electrodes.
double farthest_remote_pair(const ModelSettings& settings);

/// The span of the widest datum of the record's datum list (ndata data of array_type, whose
/// electrodes datum_electrodes gives) in unit spacings, from its first to its last electrode
/// on the line (a remote electrode counts as none). An empty list, or one of an array code
/// without standard electrodes, spans the whole line, nelec - 1.
float widest_datum_span(const ModelSettings& settings);

/// Whether potentials solved on the mesh for the widest datum span `solved` serve the record's
/// datum list: its widest datum is no wider, or that mesh reaches it as well (it needs no more
/// padding).
bool potentials_reach(const ModelSettings& settings, float solved);
/// The same for data whose widest datum spans `span` unit spacings on the line: the mesh
/// reach_for_model gives for `span` has no more padding columns a side, nor rows, than the one
/// it gives for `solved`.
bool potentials_reach(const ModelSettings& settings, float solved, float span);

/// The most a graded solver mesh's rows and columns grow a line (1 or less: not graded).
struct MeshGrading {
    float rows = 0.0f, columns = 0.0f;
};

/// The most padding lines a graded mesh (growing by 1.2 a line or less) takes a side and below.
/// Sixty lines of it reach 3e6 spacings sideways and 1.1e5 down from a fourth-order road's line,
/// where a conductive layer over a resistive base may carry the current 2e6 spacings: 1 ohm-m
/// 10 m thick on 200000 ohm-m read pole-pole data of 1 to 13 m 0.94 % low on the nine-point road,
/// on 500000 ohm-m 3.8 %; 120 lines reach as far as 60 of the others' (0.18 and 0.05 %).
constexpr int graded_padding_lines = 120;

/// The solver mesh: the model's nx x nz nodes with `left` padding columns before its first
/// column, `right` after its last and `below` padding rows under its last row. Padding spacings
/// grow outward and downward by a fixed factor from the model's outermost column spacing and
/// its last row spacing (toward a held point by a smaller one). Rows within one unit spacing of
/// the surface that are thicker than 1.2 node spacings at the electrodes are split into equal
/// rows no thicker than that (`split` rows more), unless the electrodes stand on given rows
/// (boreholes, a tank, line electrodes); under water the rows about the water floor, and with
/// remote electrodes on the water surface the rows near it, as surface_row_limits (in the source)
/// says; the ground's rows about a boundary above ground fifty times as conductive likewise
/// (but on the nine-point road). Around every buried (borehole) electrode the rows, and the columns
/// outside the surface electrodes' span, are graded: a line through the electrode, lines beside
/// it as far apart as the spacing at the electrode (the node spacing at the electrodes, or an
/// eighth of its distance to the nearest other electrode where that is wider), their spacing
/// growing away from it until the model's own lines are as close (`split_columns` columns
/// more): by 2 a line (1.3 for the quadrilateral solver), and by 1.3 from the spacing an eighth
/// of the distance to the nearest electrode off the electrode's row (for the rows) or column
/// (for the columns) gives, whichever is closer; the rows within a unit spacing of the deepest
/// surface electrode's row likewise from that row at the node spacing (not in tank models or
/// with line electrodes); the surface electrodes' rows on this mesh are electrode_rows. Node x
/// and z come from the model's node tables (topography and the flat bottom row included; split
/// lines on the straight line between the model's nodes), the model's first column at x = 0 as in
/// them and the padding columns before it at negative x (col_x likewise); a padding column takes
/// the depths of the model column beside it, a padding row lies flat below the bottom row. With
/// remote electrodes the padding rows grow by the grading's factor, and the padding columns beyond
/// the line's ends are graded around the remote electrodes there as the model's columns are; the
/// model's columns beyond an end are held at the line's spacing near a remote electrode beside
/// the line by that end, and grow by 1.1 a column from both between the end and one up to 16
/// spacings past it.
class SolverMesh {
  public:
    /// The mesh of `settings` (nx_nodes, nz_nodes, node_col_dx, node_row_dz, node_x, node_z,
    /// the borehole electrodes) padded until it reaches `reach` and holds its points with four
    /// lines beyond each (which the remote electrodes' placement needs), with at most `max_padding`
    /// columns a side and rows; `max_padding` 0 keeps the model's mesh node for node (no lines
    /// split either). A `grading` grades the mesh from the line outward: the line's columns cut
    /// into equal parts no wider than a quarter of a unit spacing, the rows (below the deepest
    /// surface electrode's) no wider than that spacing grown by grading.rows a line from the
    /// surface, the columns beyond the line's ends by grading.columns a line from its ends, and
    /// the padding growing by them too. `split_lines` false pads
    /// without splitting: every model cell is then one
    /// cell of the mesh, model node column c its column c + left (the sensitivity work files
    /// are written on the model's cells where the rows need no cut).
    SolverMesh(const ModelSettings& settings, const Reach& reach, int max_padding = 60,
               bool split_lines = true, MeshGrading grading = MeshGrading());

    int nx = 0, nz = 0;                 ///< node columns and rows
    int left = 0, right = 0, below = 0; ///< padding columns and rows
    bool holds = true;                  ///< whether every point of the reach is held
    int split = 0;                      ///< rows added by splitting the model's
    int split_columns = 0;              ///< columns added by splitting the model's
    int nodes_per_spacing = 0;          ///< node columns a unit spacing along the line
    std::vector<float> col_dx;          ///< nx - 1 column spacings
    std::vector<float> col_x;           ///< nx column positions, the model's first at 0
    std::vector<float> row_dz;          ///< nz - 1 row spacings
    std::vector<float> node_x, node_z;  ///< nx nz node positions, down the columns
    /// The rows above each surface electrode (the settings' electrode_water on this mesh).
    std::vector<std::int32_t> electrode_rows;

    bool padded() const { return left + right + below > 0; }
    /// Whether the mesh differs from the model's: padded or split.
    bool changed() const { return padded() || split > 0 || split_columns > 0; }
    /// The node column (from 1) of this mesh that model node column `model_column` (from 1)
    /// became.
    int column(int model_column) const;
    /// The node row (from 1) of this mesh that model node row `model_row` (from 1) became.
    int row(int model_row) const;

    /// A cell table of the model (`per_cell` values a cell, cell (i, j) from
    /// per_cell index2d(i, j, nx_nodes - 1)) on this mesh: a padding cell takes the values of
    /// the nearest model cell, a split cell those of the cell it was cut from.
    std::vector<float> cells(const float* model_cells, int per_cell) const;

    /// The model cell each cell of this mesh takes its values from, as cells() takes them:
    /// entry index2d(i, j, nx - 1) holds index2d(mi, mj, nx_nodes - 1) of model cell (mi, mj).
    std::vector<int> cell_sources() const;

  private:
    int model_nx_ = 0, model_nz_ = 0;
    std::vector<int> row_from_;   ///< the model row (0-based) of each split row
    std::vector<float> row_part_; ///< where in it the split row starts, as a fraction
    std::vector<int> col_from_;   ///< the model column (0-based) of each split column
    std::vector<float> col_part_; ///< likewise
    std::vector<int> column_of_;  ///< the solver column (0-based) of each model node column
    std::vector<int> row_of_;     ///< the solver row (0-based) of each model node row

    void place_nodes(const ModelSettings& settings);
};

} // namespace forward
