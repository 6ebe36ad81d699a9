// Electrode-to-node-column mapping by the nearest column or linear interpolation between two,
// and the points a remote electrode's potentials at the electrodes are taken at.
#include "fdsolve/electrode_nodes.h"

#include "model/utilities.h"
#include "platform/sys/thread_pool.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How far a node column may stand from a position it is meant to stand at: the positions (unit
// spacings from the mesh's left edge, up to a few thousand) are sums of single-precision
// spacings, rounded once, so within a few roundings of their magnitude. Far less than any node
// spacing: a position between two columns is never taken for one of them (1e-4 of the
// magnitude, as it was, took C2 0.03 spacings off a column at 16 nodes for the column).
double rounding_reach(double x) {
    return 1e-6 * std::max(1.0, std::fabs(x));
}

// Electrodes as far from a remote electrode's x as this (unit spacings) either side stand alike
// from it: a point source's potential changes over it by less than the mesh's error.
constexpr double alike_within = 1e-4;
// True when the `count` columns from `first` on stand evenly spaced: within 1 % of one another,
// far more than the single-precision sums of the columns stray (up to 4e-4 of a spacing at 12
// nodes a spacing, a few hundred spacings from the mesh's edge), far less than the margins'
// columns widen (by a quarter a column).
template <class T> bool evenly_spaced(const T* positions, int first, int count) {
    const double h = double(positions[first + 1]) - double(positions[first]);
    for (int i = first + 1; i + 1 < first + count; ++i)
        if (std::fabs(double(positions[i + 1]) - double(positions[i]) - h) > 1e-2 * h) return false;
    return h > 0.0;
}

// The distance from p, `strike` off the line, to the nearest of `electrodes` survey electrodes
// in the 1-based columns first_column, first_column + step, ... (HUGE_VAL without any).
template <class T>
double nearest_electrode(const T* positions, int first_column, int step, int electrodes,
                         int last_column, double p, double strike) {
    double nearest = HUGE_VAL;
    for (int e = 0; e < electrodes; ++e) {
        const int c = first_column - 1 + e * step;
        if (c < 0 || c > last_column) break;
        nearest = std::min(nearest, std::hypot(p - double(positions[c]), strike));
    }
    return nearest;
}

// One body for the float and double twins; T is the type of the positions and weights.
// A remote electrode stands where the model puts it: on the column at its x (within a
// rounding's reach of it) or shared by the four columns round it, two either side, with the
// weights of cubic interpolation, survey electrodes' columns among them. Shared by two with
// linear weights, the sources' spread along the line (half the weights' product times the
// spacing squared times the potential's second derivative) read its potentials a spacing or two
// from it several times worse than on a column; the four's spread cancels to the fourth order.
// 17 electrodes, pole-dipole over 200 ohm-m 1 m thick on 20 ohm-m, C2 1 to 1.3 spacings beside
// x 3.3, 7.9 and 12.125: by two, the data up to 8.3 % off at 4 nodes a spacing and 2.1 % at 6
// (nine-point 5.8 and 2.3 %); by four 3.4 and 1.63 % (nine-point 2.15 and 0.45 %), with C2 on
// the columns either side 3.5 and 1.65 % (nine-point 0.25 and 0.20 %).
// By two where the four do not stand evenly spaced (the margins, whose columns widen outward)
// or span more than its distance to the nearest electrode (so that the outer two stand as near
// the electrodes as the source's spread): there four read worse (C2 2 spacings beside 3.6 before
// the first of 11 electrodes over a half-space, five-point: its potentials 0.95 % low for
// 0.45 %; C2 a spacing beside 25 electrodes at 2 nodes a spacing, original finite differences:
// the data 15.4 % off for 10.1 %), and by two near the mesh's edges.
// Its potentials at the electrodes in the section plane within a unit spacing of it (farther
// far off the line) are taken that far off (remote_sides), so no receiver's potential is that
// of a node or two from the source; moved a column aside, as it once was, its potentials had to
// be moved back along the line, which over a resistive layer a spacing thick read 5 to 6 % off
// two spacings from it (a linear interpolation of the potential between the electrodes, where
// it changes fast with the distance).
template <class T>
void place_electrode(int first_column, int step, int electrodes, int last_column, double p,
                     double strike, const T* positions, int* list, T* weights) {
    int nearest = 0;
    double d = p - positions[0];
    for (int i = 1; i <= last_column; ++i)
        if (std::fabs(p - positions[i]) < std::fabs(d)) {
            nearest = i;
            d = p - positions[i];
        }
    const int toward = d >= 0.0 ? 1 : -1;
    const int a = nearest, b = std::fabs(d) <= rounding_reach(p) ? nearest : nearest + toward;
    list[0] = 0;
    if (a < 3 || b < 3 || a > last_column - 2 || b > last_column - 2) return;
    if (a == b) {
        list[0] = 1;
        list[1] = a;
        weights[0] = T(1);
        return;
    }
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (lo - 1 >= 3 && hi + 1 <= last_column - 2 && evenly_spaced(positions, lo - 1, 4) &&
        3.0 * (double(positions[hi]) - double(positions[lo])) <=
            nearest_electrode(positions, first_column, step, electrodes, last_column, p, strike)) {
        // The outer two weights are negative, the inner two positive.
        const int c[4] = {lo - 1, lo, hi, hi + 1};
        list[0] = 4;
        for (int i = 0; i < 4; ++i) {
            double w = 1.0;
            for (int j = 0; j < 4; ++j)
                if (j != i)
                    w *= (p - double(positions[c[j]])) /
                         (double(positions[c[i]]) - double(positions[c[j]]));
            list[i + 1] = c[i];
            weights[i] = T(w);
        }
        return;
    }
    const double width = std::fabs(double(positions[b]) - double(positions[a]));
    list[0] = 2;
    list[1] = a;
    list[2] = b;
    weights[0] = T(std::fabs(p - double(positions[b])) / width);
    weights[1] = T(std::fabs(p - double(positions[a])) / width);
}

} // namespace

void find_electrode_nodes(int first_column, int step, int electrodes, int last_column,
                          float electrode_x, float reference_x, const float* positions, int* list,
                          float* weights, float strike) {
    place_electrode(first_column, step, electrodes, last_column, double(electrode_x + reference_x),
                    double(strike), positions, list, weights);
}

void find_electrode_column(int first_column, int step, int electrodes, int last_column,
                           float electrode_x, double reference_x, const double* positions,
                           int* list, double* weights, float strike) {
    place_electrode(first_column, step, electrodes, last_column, electrode_x + reference_x,
                    double(strike), positions, list, weights);
}

namespace {

// The twins of one placement, chosen by the type of the positions.
void place_one(int first_column, int step, int electrodes, int last_column, float electrode_x,
               float reference_x, const float* positions, int* list, float* weights, float strike) {
    find_electrode_nodes(first_column, step, electrodes, last_column, electrode_x, reference_x,
                         positions, list, weights, strike);
}
void place_one(int first_column, int step, int electrodes, int last_column, float electrode_x,
               double reference_x, const double* positions, int* list, double* weights,
               float strike) {
    find_electrode_column(first_column, step, electrodes, last_column, electrode_x, reference_x,
                          positions, list, weights, strike);
}

template <class T>
void place_remote(int nodes_per_spacing, int nelec, int kind, int m, int nx, const T* positions,
                  float c2_x, float p2_x, int* list, T* weights, int* c2_count, int* p2_count,
                  float c2_y, float p2_y) {
    const T reference = positions[m - 1];
    int found[1 + most_electrode_columns];
    T w[most_electrode_columns];
    const float remote_x[2] = {c2_x, p2_x}, strike[2] = {c2_y, p2_y};
    int* counts[2] = {c2_count, p2_count};
    *p2_count = 0;
    int placed = 0;
    for (int which = 0; which < (kind == 4 ? 2 : 1); ++which) {
        place_one(m, nodes_per_spacing, nelec, nx - 1, remote_x[which], reference, positions, found,
                  w, strike[which]);
        *counts[which] = found[0];
        for (int i = 0; i < found[0]; ++i, ++placed) {
            list[placed] = found[i + 1] + 1;
            weights[placed] = w[i];
        }
    }
}

} // namespace

void find_remote_electrode_nodes(int nodes_per_spacing, int nelec, int kind, int m, int nx,
                                 const double* positions, float c2_x, float p2_x, int* list,
                                 double* weights, int* c2_count, int* p2_count, float c2_y,
                                 float p2_y) {
    place_remote(nodes_per_spacing, nelec, kind, m, nx, positions, c2_x, p2_x, list, weights,
                 c2_count, p2_count, c2_y, p2_y);
}

void find_remote_electrode_nodes_flt(int nodes_per_spacing, int nelec, int kind, int m, int nx,
                                     const float* positions, float c2_x, float p2_x, int* list,
                                     float* weights, int* c2_count, int* p2_count, float c2_y,
                                     float p2_y) {
    place_remote(nodes_per_spacing, nelec, kind, m, nx, positions, c2_x, p2_x, list, weights,
                 c2_count, p2_count, c2_y, p2_y);
}

namespace {

template <class T> double widest_spacing(const T* positions, int n, const int* columns, int count) {
    double widest = 0.0;
    for (int q = 0; q < count; ++q) {
        const int c = columns[q];
        if (c > 0) widest = std::max(widest, double(positions[c]) - double(positions[c - 1]));
        if (c + 1 < n) widest = std::max(widest, double(positions[c + 1]) - double(positions[c]));
    }
    return widest;
}

} // namespace

double widest_spacing_at(const double* positions, int n, const int* columns, int count) {
    return widest_spacing(positions, n, columns, count);
}

double widest_spacing_at(const float* positions, int n, const int* columns, int count) {
    return widest_spacing(positions, n, columns, count);
}

namespace {

template <class T> fd::RemoteSides sides_of(const T* positions, int n, double at, double within) {
    fd::RemoteSides sides;
    sides.within = within;
    for (int side = 0; side < 2; ++side) {
        const double target = at + (side == 0 ? -sides.within : sides.within);
        double best = HUGE_VAL;
        for (int i = 0; i < n; ++i) {
            const double along = std::fabs(double(positions[i]) - at);
            const bool beside = side == 0 ? double(positions[i]) < at : double(positions[i]) > at;
            // No farther than `within`: never beyond the electrodes it stands for.
            if (!beside || along > sides.within + rounding_reach(at)) continue;
            if (std::fabs(double(positions[i]) - target) < best) {
                best = std::fabs(double(positions[i]) - target);
                sides.column[side] = i + 1;
                sides.along[side] = along;
            }
        }
    }
    return sides;
}

} // namespace

namespace fd {

// The potentials of a remote electrode off the line at the electrodes near its x are those of
// points of the section plane a few node spacings from its nodes, where a second-order mesh's
// error shifts them by an amount that changes fast with the distance (over 200 ohm-m 2
// spacings thick on 20 ohm-m at 4 nodes a spacing, +0.23 % of the low wavenumbers' samples a
// spacing from it, +0.02 % at 1.5, -0.11 % at 2.5, -0.3 % beyond 5). Far along strike that shift
// passes the cosine transform nearly whole, while the potential changes across a dipole by a
// small part of itself: the pole-dipole data of 32 electrodes 2 m apart over 200 ohm-m 4 m thick
// on 20 ohm-m with C2 5 to 20 spacings off the line read up to 3.9 % off on the five-point road,
// 4.8 % on the original finite differences, 3.8 % by band elements and 19 % by quadrilaterals
// where their potential electrodes stood near C2's x (their lines' own data 1.1, 1.8, 1.2 and
// 3.1 %). With its sides three quarters of its strike distance along the line, up to 4
// spacings, the electrodes within share their sides' shift, and every road's data read as its
// line's own (1000 on 20 ohm-m 4 m thick: within 0.9 % of it); at half the distance (up to 3)
// the band elements read 0.3 % beyond it; at the full distance the electrode at its x takes the
// potential of a side in the section plane, 0.36 % off where the others read within 0.3 %.
// The sides stand at least a unit spacing along the line, out of the few node spacings about the
// remote electrode's nodes where its row does not follow its potential; with C2 a spacing off
// the line, the electrode straight across it then takes its potential at a point in the section
// plane. From the water surface to electrodes on the floor the sides stand the water's depth
// below C2, out of those node spacings already, and a unit spacing from C2 is enough. C2 a
// spacing beside 13 electrodes on the floor, pole-dipole: C2's share in the data (of the larger
// of the datum and the share) with the sides a unit spacing along the line / a unit spacing from
// C2 (0.87 spacings along under half a spacing of water):
//   half a spacing of 5 ohm-m on 200 ohm-m: 1.62 / 0.94 % at 4 nodes a spacing (the rest of the
//   data 1.31 %), 1.05 / 0.62 % at 6;
//   a spacing of 20 ohm-m on 100 ohm-m: 0.99 / 0.55 % at 4, 0.67 / 0.41 % at 6;
//   a spacing of 100 ohm-m on 20 ohm-m: 1.39 / 1.18 % at 4, 0.89 / 0.75 % at 6.
// On dry ground sides three quarters of a spacing along read worse (three layers, C2 a spacing
// beside the middle of 25 electrodes, band elements at 4 nodes: 2.73 % for 2.40), and so did
// water 2 and 3 spacings deep with C2 between two electrodes (1.14 % for 1.00 at 4 nodes).
double side_distance(double strike, double below) {
    const double least =
        below > 0.0 && below <= near_along_line
            ? std::max(side_per_strike * near_along_line,
                       std::sqrt(near_along_line * near_along_line - below * below))
            : near_along_line;
    return std::clamp(side_per_strike * std::fabs(strike), least, widest_side);
}

double sides_holding_electrode(double at, double strike, int nelec) {
    const double side = side_distance(strike);
    // The electrode nearest its x, with the slack of the side rule's own test, for positions
    // read in single precision.
    const double nearest = std::clamp(std::round(at), 0.0, double(std::max(nelec - 1, 0)));
    return nelec > 0 && std::fabs(at - nearest) < side - 1e-4 ? side : 0.0;
}

int remote_beside_within(const float* at, const float* strike, int count, int nelec,
                         double off_line, double& side) {
    for (int which = 0; which < count; ++which) {
        side = sides_holding_electrode(at[which], strike[which], nelec);
        if (side > 0.0 && std::fabs(double(strike[which])) < off_line) return which;
    }
    side = 0.0;
    return -1;
}

RemoteSides remote_sides(const double* positions, int n, double at, double strike, double below) {
    return sides_of(positions, n, at, side_distance(strike, below));
}

RemoteSides remote_sides(const float* positions, int n, double at, double strike, double below) {
    return sides_of(positions, n, at, side_distance(strike, below));
}

double near_distance(double apart) {
    return std::clamp(apart, near_along_line, widest_side);
}

RemoteSides near_sides(const double* positions, int n, double at, double apart) {
    return sides_of(positions, n, at, near_distance(apart));
}

RemoteSides near_sides(const float* positions, int n, double at, double apart) {
    return sides_of(positions, n, at, near_distance(apart));
}

double side_strike(double along, double strike, double side_along) {
    return std::sqrt(std::max(along * along + strike * strike - side_along * side_along, 0.0));
}

double side_after(double offset, double before, double after, double within) {
    const double lean = std::clamp(within - near_along_line, 0.0, 1.0);
    return 0.5 + lean * (std::clamp((offset + before) / (before + after), 0.0, 1.0) - 0.5);
}

// Beyond the wavenumbers the mesh resolves (k h = 0.5), the potential of a remote electrode at a
// point on the line is continued towards the limit of its ratio to a homogeneous earth's. From
// the water surface to an electrode on the floor, the limit is not the pair's across a contact
// (pair_limit), which takes both on one plane: over 1 m of 20 ohm-m on 100 ohm-m it gave 18.2/pi
// where the image series gives 33.3/pi, and with C2 on the surface a spacing beside 13 electrodes
// on the floor at 4 nodes a spacing the electrode straight across read 0.68 % low where its
// neighbours read 0.23 % low, the datum of C1 4, P1 10 and P2 11 m 3.6 % off (of C2's share in
// it); with the surface's limit 0.46 and 0.39 % low, and the datum 0.92 % off. Nor does the mesh
// resolve the potential there to the node spacing: the path crosses the water's rows, which
// follow from its depth whatever the nodes a spacing (a quarter metre under 1 m of water, 0.66 m
// under 3 m), and the electrode straight across, whose point lies in the section plane, takes
// the wavenumbers those rows do not resolve nearly whole. Followed to the node spacing, that
// datum read 1.8 and 1.25 % off at 6 and 16 nodes a spacing, under 2 m of water 2.5 % at both,
// under 3 m 2.9, 3.9 and 4.0 % at 4, 6 and 16 (its non-linear IP 12 % at 6); followed to the
// widest water row, 0.92, 0.60 and 0.38 %, under 2 m 0.78, 0.90 and 0.63 %, under 3 m 0.91,
// 1.03 and 1.05 % (the IP 2.7 %).
namespace {

void set_source(const RemoteOnMesh& r, double along, double nearest, RemotePoint& p) {
    if (r.source.count < 2) return;
    p.source = r.source;
    p.source.least = nearest;
    p.along = along;
    p.below = r.below;
}

void set_reach(const RemoteOnMesh& r, std::complex<double> ground, RemotePoint& p) {
    p.below_surface = r.below > 0.0;
    p.h = p.below_surface ? std::max(r.h, r.water_row) : r.h;
    p.limit = p.below_surface ? below_surface_limit(ground) : pair_limit(r.ground, ground);
}

} // namespace

void add_surface_points(const RemoteOnMesh& r, int nelec, int first_sample, int value0,
                        const std::complex<double>* ground, double nearest,
                        std::vector<RemotePoint>& points) {
    const int sides = (r.side_sample[0] >= 0 ? 1 : 0) + (r.side_sample[1] >= 0 ? 1 : 0);
    // Where each electrode's own point stands among the points (none within the sides).
    std::vector<std::size_t> own(static_cast<std::size_t>(std::max(nelec, 0)), points.max_size());
    for (int e = 0; e < nelec; ++e) {
        const double along = std::fabs(r.at - e);
        // In the section plane from the remote electrode's nodes.
        const double from = std::hypot(along, r.below);
        if (along < r.sides.within - alike_within && sides > 0) {
            // From each side as near as the electrode stands to it, where the sides stand a few
            // spacings apart; within a unit spacing, from both alike, so that the electrodes
            // either side of it take alike what the mesh gives. By the line's end the mesh
            // beyond differs from the mesh before it: C2 a spacing off at 23.5 of a line of 25
            // at 12 nodes a spacing, five-point, read 0.46 % low at the electrode at 24 by its
            // nearer side and 0.18 % at 23, and the data of the dipoles about it up to 74 % off
            // (89 % on the original finite differences at 6 nodes); alike, 0.32 % at both, and
            // every datum within 2.3 % at any node count (3.1 % by quadrilaterals). Between a
            // unit spacing and two, the one leans into the other, but for an electrode that has
            // another as far from the remote electrode's x the other side: the two take both
            // sides alike. Leaning, they took the mesh beyond the end at their side's weight: C2
            // two spacings beside 25 electrodes at 23.5 over 200 ohm-m 1 m thick on 20 ohm-m gave
            // the electrodes at 23 and 24 potentials 0.11 % apart at 6 nodes a spacing, and the
            // datum of C1 15, P1 23 and P2 24 m, to which it adds nothing, read 7.2 % low
            // (five-point; 11.4 % by band elements at 4 nodes); alike, 0.94 %. Alike only where
            // the model's ground is mirrored about the remote electrode's x, as beyond the sides
            // below: over a contact of 100 on 95.24 ohm-m half a spacing past C2 3 spacings
            // beside 25 electrodes at 23 m the datum of C1 6, P1 22 and P2 24 m, which carries
            // only the difference of the two's potentials as C2's share, read 15.2 to 15.7 % off
            // on every road at 4 to 16 nodes a spacing; leaning, 2.7 to 3.3 % (the program
            // before the last round 0.07 to 3.8 %).
            const double opposite = 2.0 * r.at - e;
            const bool alike = std::fabs(opposite - std::round(opposite)) <= alike_within &&
                               opposite > -0.5 && opposite < nelec - 0.5 &&
                               r.sides.within + mirrored_beyond <= r.mirrored;
            const double after =
                alike ? 0.5
                      : side_after(e - r.at, r.sides.along[0], r.sides.along[1], r.sides.within);
            for (int side = 0; side < 2; ++side) {
                if (r.side_sample[side] < 0) continue;
                const double side_from = std::hypot(r.sides.along[side], r.below);
                RemotePoint p;
                p.sample = r.side_sample[side];
                p.value = value0 + e;
                p.d = std::max(side_from, nearest);
                p.s = side_strike(from, r.strike, side_from);
                set_reach(r, r.side_ground[side], p);
                p.share = sides == 1 ? 1.0 : side == 0 ? 1.0 - after : after;
                // By the ratio rule as the remote electrode's other points, also where the
                // electrode stands as far from it as the side does and the point falls in the
                // section plane (a spacing beside it, the least distance the line allows): by
                // the spline of ln V there, over 20 ohm-m 1.5 spacings thick on 300 ohm-m, the
                // electrode read 0.45 % high where its neighbours read 0.13 % low, and the data
                // of the dipoles by it up to 4.6 % off, their chargeability 12 %.
                p.ratio = true;
                set_source(r, side == 0 ? -r.sides.along[0] : r.sides.along[1], nearest, p);
                points.push_back(p);
            }
            continue;
        }
        RemotePoint p;
        p.sample = first_sample + e;
        p.value = value0 + e;
        p.d = std::max(from, nearest);
        p.s = r.strike;
        set_reach(r, ground[e], p);
        set_source(r, e - r.at, nearest, p);
        own[std::size_t(e)] = points.size();
        points.push_back(p);
    }
    // Farther off, the electrodes take their own samples, which by the line's end the mesh beyond
    // it, not quite the line's, gives 1e-4 to 5e-4 of themselves apart where two stand alike
    // from the remote electrode: the data of the dipoles about it, to which it adds nothing,
    // take that whole, their chargeability most (a spacing beside 13 electrodes a spacing and a
    // half before the last, over 100 ohm-m (m 0.1) 2 m thick on 20 ohm-m: the spectral
    // quadrature 3.5 % off at 16 nodes a spacing, the non-linear IP 3.2 %). Within
    // held_beyond_sides beyond the sides, where the mesh beyond the end is held at the line's
    // spacing, each of two such electrodes also takes the other's point: half of each where the
    // model's ground stands mirrored about the remote electrode's x (0.87 and 0.93 % now). Where
    // it does not, each keeps its own: a dipole that straddles the remote electrode's x carries
    // only the difference of the two as its share, and a mean takes that away. The mean was
    // switched by how far apart the two's potentials stood (within 1e-3 of each other), which
    // made the data jump under a small change of a block and the sensitivities miss it, and
    // over a contact of 100 on 95.24 ohm-m 3.5 spacings past C2 a spacing beside 25 electrodes
    // at 20 m took C2's share from C1 3, P1 19 and P2 21 m: 8.0 to 9.5 % off on every road.
    // The test is of the whole ground (mirrored_beyond): by the exact image solution, the
    // share the mean takes away from that datum is 16 % of it over that contact, 1.2 % 12
    // spacings past C2, and over a contact of 10:1 still 3.7 % 40 spacings past.
    for (int e = 0; e < nelec; ++e) {
        const double along = r.at - e;
        const double opposite = r.at + along;
        const int other = int(std::lround(opposite));
        if (along < r.sides.within - alike_within || along >= r.sides.within + held_beyond_sides ||
            std::fabs(opposite - other) > alike_within || other >= nelec ||
            own[std::size_t(e)] >= points.size() || own[std::size_t(other)] >= points.size())
            continue;
        const double mean = along + mirrored_beyond <= r.mirrored ? 0.5 : 0.0;
        RemotePoint mine = points[own[std::size_t(e)]], theirs = points[own[std::size_t(other)]];
        points[own[std::size_t(e)]].share = points[own[std::size_t(other)]].share = 1.0 - mean;
        std::swap(mine.value, theirs.value);
        mine.share = theirs.share = mean;
        points.push_back(mine);
        points.push_back(theirs);
    }
}

// P2's potential from C2 comes from C2's samples where P2 stands in the section plane; at C2's
// own x that is C2's own nodes, whose potential is the mesh's at its source node, not the point
// source's K0 at any distance the transform can take it from (a quarter of the node spacing):
// over 200 ohm-m 1 m thick on 20 ohm-m, C2 and P2 a spacing either side of 13 electrodes read
// it 11 % low at 6 nodes a spacing on the five-point road (26 % by quadrilaterals) and the
// pole-pole data 33 % off (36 % by band elements, 78 % by quadrilaterals); C2 3 and P2 6 spacings
// beside the middle of 25 electrodes 142 % at 4 nodes. Where the ground is the same along the
// line, P2's potential is C2's at any point as far from it: in the section plane as far along
// the line as P2 stands from C2 (the line's own pairs at that distance), up to 4 spacings, off
// it beyond. A unit spacing along, at the strike distance that made up the rest, the data read
// 9.3 % off at 4 nodes where as far along 3.8 % (C2 3 and P2 6 spacings beside the line,
// five-point; band elements 11.7 and 3.8 %). Every place of a table of such pairs beside the
// line and past its end now reads its pole-pole data within 1.1 % at 6 and 16 nodes a spacing
// (quadrilaterals 3.0 % at 6), 3.2 % at 4 (quadrilaterals 4.8 %), their IP within 1.25 %.
void add_between_points(const RemoteOnMesh& c2, const RemoteOnMesh& p2, int sample, int value,
                        double nearest, std::vector<RemotePoint>& points) {
    const double along = std::fabs(p2.at - c2.at), strike = double(p2.strike) - c2.strike;
    const double h = std::max(c2.h, p2.h);
    const int sides = (c2.near_sample[0] >= 0 ? 1 : 0) + (c2.near_sample[1] >= 0 ? 1 : 0);
    if (along < near_along_line - alike_within && sides > 0) {
        for (int side = 0; side < 2; ++side) {
            if (c2.near_sample[side] < 0) continue;
            RemotePoint p;
            p.sample = c2.near_sample[side];
            p.value = value;
            p.d = std::max(c2.near.along[side], nearest);
            p.s = side_strike(along, strike, c2.near.along[side]);
            p.h = h;
            p.limit = pair_limit(c2.ground, c2.near_ground[side]);
            p.share = 1.0 / sides;
            p.ratio = true;
            points.push_back(p);
        }
        return;
    }
    RemotePoint between;
    between.sample = sample;
    between.value = value;
    between.d = std::max(along, nearest);
    between.s = strike;
    between.h = h;
    between.limit = pair_limit(c2.ground, p2.ground);
    points.push_back(between);
}

// The fourth-order finite differences follow a remote electrode's potentials to k h = 1, where
// the columns' source no longer reads as a point's: a spacing from C2 between two columns at 4
// nodes a spacing, their weighted K0 falls to 0.9 of the point's by then (k = 4), and the ratio
// rule, which divides by the point's, read the electrode at 7 m 0.08 % high where its neighbours
// read 0.11 % low over a half-space (C2 a spacing beside 7.9 m; on a column at 8 m, 0.07 % low),
// 0.63 % high over 200 ohm-m 1 m thick on 20 ohm-m, and the pole-dipole data up to 2.15 % off
// (of the larger of the datum and C2's share) where on a column 0.25 %. Taken times the ratio of
// the two, the samples read as of the point source: that electrode 0.06 % low and 0.03 % high,
// the data within 0.26 %. On the second-order roads, followed to k h = 0.5, the ratio stays
// within 0.7 % of 1, and taking it moved their data both ways by up to half a point: they take
// the samples as they come. Where the columns' weighted K0 falls below half its positive part,
// beyond any wavenumber the mesh resolves, the factor holds.
void spread_source_factors(const SharedSource& source, double along, double below, double d,
                           const double* k, int nk, double* factor) {
    double held = 1.0;
    for (int i = 0; i < nk; ++i) {
        if (source.count > 1) {
            double columns = 0.0, positive = 0.0;
            for (int c = 0; c < source.count; ++c) {
                const double r =
                    std::max(std::hypot(along - source.offset[c], below), source.least);
                const double term = source.weight[c] * std::cyl_bessel_k(0.0, k[i] * r);
                columns += term;
                if (term > 0.0) positive += term;
            }
            if (columns > 0.5 * positive) held = std::cyl_bessel_k(0.0, k[i] * d) / columns;
        }
        factor[i] = held;
    }
}

int transform_remote_points(const std::vector<RemotePoint>& points, const double* values, int ld,
                            int nk, const double* k, bool ratio_in_plane, double* out, int count,
                            bool imaginary, SharedTransform* shared) {
    const int n = int(points.size());
    std::vector<double> d(points.size()), s(d), h(d), limit(d), y(d);
    std::vector<unsigned char> by_ratio(points.size());
    std::vector<double> series(std::size_t(n) * std::size_t(std::max(nk, 0)) + 1);
    const int workers = std::max(1, std::min(sys::pool_threads(), n));
    std::vector<std::vector<double>> factor(std::size_t(workers),
                                            std::vector<double>(std::size_t(std::max(nk, 0)) + 1));
    sys::run_in_parallel(n, workers, [&](int worker, int j) {
        const RemotePoint& p = points[std::size_t(j)];
        d[std::size_t(j)] = p.d;
        s[std::size_t(j)] = p.s;
        h[std::size_t(j)] = p.h;
        limit[std::size_t(j)] = imaginary ? p.limit.imag() : p.limit.real();
        by_ratio[std::size_t(j)] = p.ratio ? 1 : 0;
        double* f = factor[std::size_t(worker)].data();
        spread_source_factors(p.source, p.along, p.below, p.d, k, nk, f);
        for (int i = 1; i <= nk; ++i)
            series[std::size_t(index2d(j + 1, i, n))] =
                values[index2d(p.sample + 1, i, ld)] * f[i - 1];
    });
    if (n > 0 &&
        strike_point_potentials(d.data(), s.data(), h.data(), series.data(), y.data(), n, nk, k, n,
                                ratio_in_plane, limit.data(), shared, by_ratio.data()) != 0)
        return 1;
    std::fill(out, out + count, 0.0);
    for (int j = 0; j < n; ++j)
        out[points[std::size_t(j)].value] += points[std::size_t(j)].share * y[std::size_t(j)];
    return 0;
}

} // namespace fd
