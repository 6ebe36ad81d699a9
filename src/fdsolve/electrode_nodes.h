// Placing an electrode that lies off the survey line's node columns (a remote electrode) onto
// one node column, or between two with linear weights, and the points of the mesh its
// potentials at the line's electrodes are taken at.
#pragma once

#include "fdsolve/transform.h"

#include <cmath>
#include <complex>
#include <vector>

/// Places a remote electrode at p = electrode_x + reference_x, `strike` off the line, on the
/// node columns whose x coordinates are positions[0..last_column], where it stands (survey
/// electrodes' columns, the 1-based first_column, first_column + step, ... of `electrodes`
/// electrodes, are columns like any other). Writes list[0] = count and list[1..count] = 0-based
/// columns, weights[0..count-1]:
///   count 1: within 1e-6 max(1, |p|) of the nearest column (a few roundings of the
///            positions), weight 1;
///   count 4: the two columns either side of p with the weights of cubic interpolation
///            (summing to 1; the outer two negative, the inner two the positive ones), where
///            the four stand evenly spaced and span no more than the distance to the nearest
///            survey electrode;
///   count 2: elsewhere, the nearest column and its neighbour toward p with linear weights
///            (summing to 1);
///   count 0: a chosen column lies below 3 or above last_column - 2 (too near the mesh edge).
/// Of two columns at the same distance the lower index is the nearest.
void find_electrode_nodes(int first_column, int step, int electrodes, int last_column,
                          float electrode_x, float reference_x, const float* positions, int* list,
                          float* weights, float strike);

/// The most columns find_electrode_nodes shares an electrode by.
constexpr int most_electrode_columns = 4;

/// The resistivity of the ground as a remote electrode shared by `count` nodes sees it, at(q)
/// that of node q: the harmonic mean by its positive weights, those of the columns either side
/// of it (of four; of one or two, by all of them). Real or complex, as at(q) is.
template <class W, class At> auto shared_resistivity(int count, const W* weights, At at) {
    decltype(at(0)) conductance = 0.0;
    double sum = 0.0;
    for (int q = 0; q < count; ++q)
        if (weights[q] > W(0)) {
            conductance += double(weights[q]) / at(q);
            sum += double(weights[q]);
        }
    return (count == most_electrode_columns ? sum : 1.0) / conductance;
}

/// The same rule with double-precision positions and weights.
void find_electrode_column(int first_column, int step, int electrodes, int last_column,
                           float electrode_x, double reference_x, const double* positions,
                           int* list, double* weights, float strike);

/// Places the remote electrodes C2 (kind 2) or C2 and P2 (kind 4) on the surface columns of a
/// grid of nx node columns at `positions` (unit spacings); the x of C2 and P2 are relative to
/// the first survey electrode, which stands in the 1-based column m, and c2_y, p2_y their
/// strike offsets. On return
/// `list` holds the C2 columns (1-based) followed by the P2 columns, `weights` their weights
/// (up to most_electrode_columns of each),
/// and *c2_count, *p2_count how many each has (0: no node, the electrode is left out). The
/// electrodes are placed on the surface row.
void find_remote_electrode_nodes(int nodes_per_spacing, int nelec, int kind, int m, int nx,
                                 const double* positions, float c2_x, float p2_x, int* list,
                                 double* weights, int* c2_count, int* p2_count, float c2_y,
                                 float p2_y);

/// The same with single-precision positions and weights (the placement of find_electrode_nodes).
void find_remote_electrode_nodes_flt(int nodes_per_spacing, int nelec, int kind, int m, int nx,
                                     const float* positions, float c2_x, float p2_x, int* list,
                                     float* weights, int* c2_count, int* p2_count, float c2_y,
                                     float p2_y);

/// The widest node spacing next to the given 0-based node columns (count of them) of a row of
/// n columns at `positions`: how coarsely the mesh follows a potential there.
double widest_spacing_at(const double* positions, int n, const int* columns, int count);
double widest_spacing_at(const float* positions, int n, const int* columns, int count);

namespace fd {

/// Electrodes nearer a remote electrode than this along the line (unit spacings) stand within a
/// few node spacings of its nodes in the section plane, where the mesh does not follow its
/// potential: their potentials are taken at the surface nodes about as far either side of it
/// (remote_sides), the distance of the line's own nearest electrodes.
constexpr double near_along_line = 1.0;
/// How far along the line the sides of a remote electrode stand for each unit spacing it stands
/// off the line, and the farthest (side_distance).
constexpr double side_per_strike = 0.75, widest_side = 4.0;
/// How far beyond the sides of a remote electrode (side_distance) by the line's end the mesh
/// beyond the end is the line's (forward/mesh_reach gives the measured reason).
constexpr double held_beyond_sides = 3.0;
/// How far beyond two electrodes that stand alike from a remote electrode (beyond its sides, or
/// within them its sides) the ground must stand mirrored about its x for them to take alike
/// potentials from it: all of it (electrode_nodes.cpp gives the measured reason).
constexpr double mirrored_beyond = HUGE_VAL;

/// How far along the line the sides of a remote electrode `strike` unit spacings off the line
/// stand, within which the electrodes take their potentials there (remote_sides):
/// side_per_strike times its strike distance, from near_along_line to widest_side. With the
/// electrodes `below` it on the floor of water no deeper than near_along_line, from the
/// distance at which the sides stand near_along_line from it, but no less than
/// side_per_strike times near_along_line (electrode_nodes.cpp gives the measured reasons).
double side_distance(double strike, double below = 0.0);

/// The side distance (on dry ground) of a remote electrode at x = `at` (unit spacings from the
/// first of the line's `nelec` electrodes, a spacing apart) `strike` off the line, where one of
/// them stands within its sides and so takes its potentials at points beside it; 0 where none
/// does.
double sides_holding_electrode(double at, double strike, int nelec);

/// Which of the first `count` remote electrodes at x = at[i], strike[i] off the line (0 C2, 1
/// P2) stands nearer the line than `off_line` with an electrode within its sides
/// (sides_holding_electrode): its index, with its side distance in `side`; -1 for none.
int remote_beside_within(const float* at, const float* strike, int count, int nelec,
                         double off_line, double& side);

/// The surface node columns that give a remote electrode's potentials at the electrodes near it
/// along the line: column[0] before it and column[1] after it (1-based; 0 where the mesh has
/// none), each the one nearest `within` from it and no farther, at `along` from it; the
/// electrodes nearer it than `within` along the line take their potentials there.
struct RemoteSides {
    int column[2] = {0, 0};
    double along[2] = {0.0, 0.0};
    double within = near_along_line;
};

/// The sides of a remote electrode at x = `at` of a row of n node columns at `positions`,
/// `strike` unit spacings off the line and `below` above the electrodes' row (side_distance).
RemoteSides remote_sides(const double* positions, int n, double at, double strike,
                         double below = 0.0);
RemoteSides remote_sides(const float* positions, int n, double at, double strike,
                         double below = 0.0);

/// The strike distance at which a point `side_along` along the line from a remote electrode is
/// as far from it as an electrode `along` the line and `strike` off it (0 when it is not that
/// far): on ground that changes little along the line there, the point's potential is the
/// electrode's.
double side_strike(double along, double strike, double side_along);

/// The node columns a remote electrode's source is shared by, where its potentials are followed
/// far enough for the sharing to show (the fourth-order finite differences, four columns): their x
/// less the electrode's and their weights (count 0: taken as a point source), and the least
/// distance a point is taken from a column (a quarter of the node spacing).
struct SharedSource {
    int count = 0;
    double least = 0.0;
    double offset[most_electrode_columns] = {};
    double weight[most_electrode_columns] = {};
};

/// One potential of a remote electrode from its wavenumber-domain samples: those of sample row
/// `sample` (0-based) at the section-plane distance d and the strike distance s, followed to
/// k h = 0.5 and continued beyond towards `limit` (pair_limit of complex grounds: its real part
/// for the real part of the potential, its imaginary part for the imaginary part; NaN: held),
/// adding `share` of itself to entry `value` of the remote table.
/// A point of an electrode that stands alike from the remote electrode with another takes part
/// in both entries, its own and the other's (add_surface_points gives the shares).
struct RemotePoint {
    int sample = 0, value = 0;
    double d = 0.0, s = 0.0, h = 0.0, share = 1.0;
    std::complex<double> limit{StrikeWeights::no_limit, StrikeWeights::no_limit};
    /// by the ratio rule in the section plane too (a side point of a remote electrode off the
    /// line, whose other points stand off the plane)
    bool ratio = false;
    /// from a remote electrode on the water surface to a point on the water floor, whose limit is
    /// below_surface_limit of the floor point's ground, not pair_limit, and whose h is no less
    /// than the widest water row
    bool below_surface = false;
    /// the remote electrode's source where it is shared by several columns, and where the point
    /// stands from it: along the line and below its nodes (spread_source_factors)
    SharedSource source;
    double along = 0.0, below = 0.0;
};

/// What the samples at the nk wavenumbers k of a point `along` the line and `below` a remote
/// electrode shared by several columns (`source`) are taken times (`factor`), so that they read as
/// those of a point source at the point's distance d: a homogeneous earth's K0(k d) over the
/// columns' weighted K0 of their distances from the point (none under source.least). All 1 for a
/// point source.
void spread_source_factors(const SharedSource& source, double along, double below, double d,
                           const double* k, int nk, double* factor);

/// The entries of a row of remote values of n electrodes: C2 at the n electrodes, P2 at them, P2
/// at C2, C2 and P2 at their sides, then C2 at the points beside it (near_sides).
inline int remote_entries(int n) {
    return 2 * n + 7;
}

/// The entry of a row of remote values of n electrodes that holds side `side` (0, 1) of remote
/// electrode `which` (0 C2, 1 P2).
inline int remote_side_entry(int n, int which, int side) {
    return 2 * n + 1 + 2 * which + side;
}

/// The entry that holds C2's potential at its point beside it `side` (0 before it, 1 after).
inline int remote_near_entry(int n, int side) {
    return 2 * n + 5 + side;
}

/// What entry `entry` of a row of remote values of n electrodes holds: the potential of remote
/// electrode `source` (0 C2, 1 P2) at electrode `electrode` (0-based), at C2 (`at_c2`, the
/// source P2), at its side `side` or at C2's point beside it `near` (the source C2); -1 where
/// it is not at one.
struct RemoteEntry {
    int source = 0, electrode = -1, side = -1, near = -1;
    bool at_c2 = false;
};
inline RemoteEntry remote_entry(int n, int entry) {
    RemoteEntry r;
    if (entry < 2 * n) {
        r.source = entry / n, r.electrode = entry % n;
    } else if (entry == 2 * n) {
        r.source = 1, r.at_c2 = true;
    } else if (entry < remote_near_entry(n, 0)) {
        r.source = (entry - 2 * n - 1) / 2, r.side = (entry - 2 * n - 1) % 2;
    } else {
        r.source = 0, r.near = entry - remote_near_entry(n, 0);
    }
    return r;
}

/// How far along the line from C2 its points beside it stand for remote electrodes `apart` unit
/// spacings apart: that distance, from near_along_line to widest_side.
double near_distance(double apart);

/// The surface node columns near_distance(apart) either side of C2 at x = `at` of a row of n
/// node columns at `positions`, each the one nearest that distance and no farther: where P2
/// stands within a unit spacing of C2's x, its potential is taken there (add_between_points).
RemoteSides near_sides(const double* positions, int n, double at, double apart);
RemoteSides near_sides(const float* positions, int n, double at, double apart);

/// A remote electrode on the mesh, as its points at the surface electrodes need it.
struct RemoteOnMesh {
    using Ground = std::complex<double>;
    double at = 0.0;     ///< x of its nodes by their weights (unit spacings)
    double strike = 0.0; ///< its distance from the section plane
    double h = 0.0;      ///< the spacing its potentials are followed with
    Ground ground{StrikeWeights::no_limit, 0.0}; ///< the resistivity of the ground it sees
    RemoteSides sides;
    int side_sample[2] = {-1, -1}; ///< the sample rows of its sides
    /// how far below its nodes the surface electrodes and its sides stand (the water floor
    /// under it on the water surface)
    double below = 0.0;
    /// the widest node row of the water between it and the floor (0 without water)
    double water_row = 0.0;
    Ground side_ground[2] = {{StrikeWeights::no_limit, 0.0}, {StrikeWeights::no_limit, 0.0}};
    /// C2's points beside it on its own row (near_sides), their sample rows and grounds
    RemoteSides near;
    int near_sample[2] = {-1, -1};
    Ground near_ground[2] = {{StrikeWeights::no_limit, 0.0}, {StrikeWeights::no_limit, 0.0}};
    /// how far either side of its x along the line the model's ground stands mirrored about it
    /// (mirrored_reach; 0: not known to)
    double mirrored = 0.0;
    /// the columns its source is shared by, where that shows (SharedSource; count 0: none)
    SharedSource source;
};

/// How far either side of x = `at` the ground of a mesh of nx x nz nodes stands mirrored about
/// `at`, through its whole depth: the least distance along the line from `at` to a column of
/// cells (between node columns i and i + 1, 1-based, at x(i) and x(i + 1), the units of `at`)
/// whose cells' values (same(i, j, i2, j) of cells (i, j) and (i2, j), j = 1 .. nz - 1) or
/// midpoint depths (depth(i, j) of node (i, j), within 1e-4) are not those of the cells at its
/// mirror image about `at` (the column of cells that holds the image of its midpoint; beyond
/// the mesh the edge column, which stands for the ground beyond); HUGE_VAL where there is none.
/// It tests the model's ground, not the potentials the mesh gives on it, so that what follows
/// from it changes with the model alone.
template <class X, class Same, class Depth>
double mirrored_reach(int nx, int nz, double at, X x, Same same, Depth depth) {
    double reach = HUGE_VAL;
    const auto column_of = [&](double image) {
        int lo = 1, hi = nx - 1; // the cell columns
        if (image <= x(2)) return 1;
        if (image >= x(nx - 1)) return nx - 1;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (image < x(mid) ? hi : lo) = mid;
        }
        return lo;
    };
    for (int i = 1; i < nx; ++i) {
        const double left = x(i), right = x(i + 1);
        const double near = at < left ? left - at : at > right ? at - right : 0.0;
        if (near >= reach) continue;
        const int image = column_of(2.0 * at - 0.5 * (left + right));
        bool alike = true;
        for (int j = 1; alike && j < nz; ++j)
            alike =
                same(i, j, image, j) && std::fabs(depth(i, j) + depth(i + 1, j) - depth(image, j) -
                                                  depth(image + 1, j)) <= 2e-4;
        if (!alike) reach = near;
    }
    return reach;
}

/// The share of the side after a remote electrode (RemoteSides::column[1]) in the potential of
/// an electrode `offset` along the line from it (its x less the remote electrode's) within its
/// sides, `before` and `after` along the line from it, `within` their distance
/// (RemoteSides::within): from each side as near as the electrode stands to it where the sides
/// stand two spacings or more apart, from both alike within a unit spacing, between the two in
/// proportion.
double side_after(double offset, double before, double after, double within);

/// The points of remote electrode r at the nelec surface electrodes, electrode e (x = e, r.below
/// below r's nodes, the ground ground[e] there) giving entry value0 + e of the remote table: one
/// at the electrode (sample row first_sample + e, at least `nearest` from r in the section
/// plane), or, for an electrode less than r.sides.within from r along the line, one at each side
/// of r (side_after; both alike where another electrode stands as far from r's x the other
/// side, within 1e-4 spacings, and the ground is mirrored about r's x (r.mirrored, as far as
/// mirrored_beyond); all where it has one side only), at the strike distance that puts it as far
/// from r as the electrode is (side_strike). Two electrodes beyond the sides that stand alike from
/// r, less than held_beyond_sides beyond them, each add their point to the other's entry too: each
/// takes half of its own and half of the other's where the ground stands mirrored about r's x
/// beyond the farther of them as far as mirrored_beyond, else its own alone (the other's share
/// 0; the points are there alike, so that the points of a model's calculations stand alike
/// whatever its ground).
void add_surface_points(const RemoteOnMesh& r, int nelec, int first_sample, int value0,
                        const std::complex<double>* ground, double nearest,
                        std::vector<RemotePoint>& points);

/// The points of P2's potential from C2 (c2, p2; entry `value` of the remote table): one at P2's
/// nodes (sample row `sample`) in the section plane as far from C2 as P2 stands along the line (at
/// least `nearest`), at their strike distance apart; where P2 stands within a unit spacing of
/// C2's x (less 1e-4), one at each of C2's points beside it (c2.near, near_distance of the two's
/// distance along the line), alike, at the strike distance that puts it as far from C2 as P2 is
/// (side_strike; none beyond 4 spacings: the reader holds the two a unit spacing apart at least).
void add_between_points(const RemoteOnMesh& c2, const RemoteOnMesh& p2, int sample, int value,
                        double nearest, std::vector<RemotePoint>& points);

/// The `count` entries of a remote table `out` (cleared first) from `points` over the samples
/// `values` (row j of wavenumber i at index2d(j + 1, i, ld); nk wavenumbers k): each point's
/// strike_point_potentials times its share added to its entry, continued towards the real part
/// of its limit, or with `imaginary` (the samples the imaginary parts of complex ones) towards
/// its imaginary part; `shared` as for strike_point_potentials. Returns 0, or 1 when work memory
/// is refused (out untouched).
int transform_remote_points(const std::vector<RemotePoint>& points, const double* values, int ld,
                            int nk, const double* k, bool ratio_in_plane, double* out, int count,
                            bool imaginary = false, SharedTransform* shared = nullptr);

} // namespace fd
