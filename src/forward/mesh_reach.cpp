// The solver mesh of a block model: the model's node mesh with padding columns and rows, its
// lines cut finer near the surface electrodes and around the buried ones.
#include "forward/mesh_reach.h"

#include "forward/apparent.h"
#include "forward/solver_chain.h"

#include "fdsolve/electrode_nodes.h"
#include "fdsolve/spline.h"

#include "model/mesh_nodes.h"
#include "model/model_settings.h"
#include "model/solver_io.h"
#include "model/utilities.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace forward {

namespace {

// Padding spacings grow by half again each: the reach of a long line's widest array in a few
// rows. Measured on homogeneous lines of 96 to 601 electrodes: every datum of the standard
// sets within 2 % of the half-space value (pole-pole 3 %) with the bottom and the side edges
// two spans of the widest datum away; at one span the pole-pole data of a 96-electrode line
// read 3.4 % off, at half a span the Wenner data of 301 electrodes 5 %.
constexpr float growth = 1.5f;
// The mesh's sides and bottom take the ground beyond them as it is seen from the mesh's centre:
// a source near an end of a long line stands half the line from it, and the sides and bottom
// must lie farther than two spans of short data. Two spans of the widest datum of the standard
// sets (a third of the line or more) reach far enough, those of fewer levels chosen do not: a
// 221-electrode pole-pole line over 100 ohm-m with 12 'a' spacings read its a = 12 data 16 %
// high at the line's ends (101 ohm-m in its middle), a 301-electrode one with a up to 12 and 27
// over 10 ohm-m 2.5 m thick on 100 ohm-m 14 and 13.5 %, and a 101-electrode one with a up to 22
// 2.3 %; the mesh reaching at least as far as for data a third of the line wide, as the
// standard sets', reads them within 0.9, 1.2 and 1.2 %.
constexpr float span_per_line = 1.0f / 3.0f;
// A graded mesh (a fourth-order formulation's) takes at least four columns a unit spacing along
// the line: at two nodes a spacing its samples of the wavenumbers that carry the nearest
// data are those of cells half a spacing wide (a layer of half a spacing of 200 over 20 ohm-m:
// the equatorial dipole-dipole's nearest data 2.6 % off, at four columns a spacing 0.35 %).
constexpr float graded_line_spacing = 0.25f;
constexpr float reach_per_span = 2.0f;
// A remote electrode's current spreads through the ground beyond it and beyond the electrodes
// it is measured at: measured on homogeneous ground with remote electrodes 60 to 1000 spacings
// off a 21-electrode line, their potentials at the electrodes read 4 to 8 % off with the bottom
// and the sides just beyond them (the model's own 6 spacings deep), within 1.2 % with them
// twice their distance from the line away; P2's potential from C2, both 3000 spacings off the
// ends of a 61-electrode line, 2.2 % off with them twice that distance away, 0.8 % with them
// twice the 6060 spacings between the two.
constexpr float remote_per_distance = 2.0f;
// A buried electrode's current spreads around it: measured with a hole of 32 electrodes down
// to 835 spacings below a 40-electrode line (the sides two spans of its widest datum, 78
// spacings, beyond the line's ends), its in-hole pairs read up to 105 % off; with the sides and
// the bottom once the farthest pair a buried electrode makes away (beyond the line's ends,
// below the deepest electrode) 0.4 %, twice 0.2 %.
constexpr float buried_per_distance = 2.0f;
// On layered ground a buried electrode's pairs reach the sides through the layering too: a
// conductive layer carries the current of both of a pair's electrodes farther sideways, and the
// farther apart they stand the more of the pair's small potential the boundary, which takes the
// ground beyond it as homogeneous, takes away. Measured with pole-pole pairs between two holes 22
// spacings apart (electrodes 0.5 to 6.5 spacings deep) and from the surface into them, against
// the layered earth's Hankel integral, with the sides the farther of twice the layer's reach and
// twice the farthest pair away, the farthest cross-hole pairs at 4 and 8 nodes a spacing: 10
// over 100 ohm-m 2.5 spacings thick 3.0 and 3.2 % low (refined, the padding ended elsewhere), 1
// spacing thick 1.2 and 1.3 %, 10 over 200 ohm-m 2.5 spacings thick 2.4 and 1.6 %, 10 over 1000
// ohm-m 1 spacing thick 1.3 and 0.7 %, homogeneous ground 0.05 %; with the sides twice the
// farthest pair beyond twice the layer's reach 0.01 and 0.06 %, 0.2 and 0.3 %, 0.2 and 0.3 %,
// 0.6 and 0.6 % (now high: the wavenumbers of the line do not reach so far), homogeneous ground
// as before; twice the pair beyond the layer's reach 1.0 and 0.7 % on 2.5 spacings.
constexpr float layer_reaches_beyond_buried = 2.0f;
// The wavenumbers continue below the first one as a point source's potential, which the
// potential of a buried electrode is only with its image in the surface as well, while that
// image is still near: the in-hole pairs of that hole read up to 4.7 % off with the first
// wavenumber 1.55 over the farthest distance of an electrode from another's image, 1.1 % at
// 0.73, 0.2 % at 0.33.
constexpr double image_wavenumber = 0.5;
// The boundary condition takes the ground beyond the mesh as homogeneous: a conductive layer
// over a resistive base carries the current farther sideways, a resistive layer over a
// conductive base sends it deeper. Measured with pole-pole data of 2.5 to 32.5 m on a
// 41-electrode line (the model's margin 44 spacings, the bottom two spans down): 10 ohm-m over
// 200 ohm-m at 5 m read 0.4 to 3.7 % low, 10 over 500 ohm-m 3.6 to 9.9 %, 10 over 100 ohm-m at
// 10 m and 20 over 1000 ohm-m at 2 m up to 3.8 %; with the sides twice the layers' reach away
// all within 1.1 % (at 4 and 8 times: 1.8 and 2.1 %, the near data's own error growing). 200
// over 10 ohm-m read up to 1.3 % high, 0.9 % with the bottom four times as deep.
constexpr float reach_per_layer = 2.0f;
// A chargeable model's IP is a small part of its potentials (the difference of two solutions, or
// the imaginary part of one), and that of a pole-pole datum holds the far field's share, which
// the current carries into the base out to several times the layering's reach. Measured with
// pole-pole data of 1 to 13 m on a 41-electrode line, 1 ohm-m 1 m thick (m 0.01) over a base of
// m 0.1, against the complex layered earth: with the sides twice the reach away the non-linear
// IP read 1.8 to 3.3 % off over 200 and 2000 ohm-m at 2 to 16 nodes a spacing, not converging
// with refinement (1.4 % over 20 ohm-m at 4 nodes), the linear IP up to 2.9 % and the spectral
// quadrature up to 4.2 %; at three times the reach 0.65 to 1.4 %, at four 0.27 to 0.87 %, at
// six within 0.5 % on every IP road (the spectral quadrature 0.61 %; 10 ohm-m 2 m thick over
// 100 ohm-m 0.36 %, 1.38 % before), the resistivities some 0.3 points farther off, within 1.0 %.
// So a chargeable model's sides lie six times the layering's reach away.
constexpr float chargeable_reach_per_layer = 6.0f;
// Each electrode of a datum sends its current out through the layering: the datum's far
// electrode stands its own length nearer the side than the near one, and the layering's reach
// lies beyond the widest datum's, not beside it. Measured with pole-pole pairs of half the widest
// to the widest on lines of 25, 41 and 81 electrodes at 4 nodes a spacing, the mesh that of the
// widest, against the layered earth: with the sides the farther of twice the widest datum and
// twice the layering's reach away, 10 ohm-m 2.5 spacings thick on 100 ohm-m (L = 25 spacings)
// read 2.9 % low at 24 spacings on 25 electrodes (8 nodes a spacing 3.2 %) and 1.8 % at 20 on 41,
// 10 ohm-m 1 spacing thick on 1000 ohm-m and 5 thick on 200 ohm-m (L = 100) 3.0 and 2.9 % at 80
// on 81; with the sides twice the widest datum beyond twice the layering's reach 0.9 % (0.6 %),
// 0.4, 0.6 and 0.6 %, at every width within 0.9 % (three layers of L = 260 spacings as before,
// 1.2 % at most, the reach the farther). The bottom as deep as twice the widest datum beyond the
// reach read up to 0.3 points lower.
// The base under a conductive layer takes the current in as far out as the layer carries it
// and spreads it about as deep: the bottom lies at least the layer's reach below the surface.
// Measured with pole-pole data of 1 to 13 m on a 41-electrode line at 4 nodes a spacing, the
// wavenumbers reaching as low as layer_wavenumber has them: 10 over 10000 ohm-m at 2 m read up
// to 6.6 % high with the bottom at the model's own 45 m, 0.58 % with it half the layer's reach
// down, 0.50 % at the reach, 0.43 % at twice (10 over 5000 ohm-m: 4.8 % high, then 0.53, 0.41
// and 0.45 % off; 10 over 100000 ohm-m: 9.9 %, then 0.73, 0.56 and 0.51 %; 1 ohm-m 10 m thick
// over 10000 ohm-m: 10.5 %, then 0.85, 0.78 and 0.77 %). Deeper still, the nine-point road
// reads the data of 20 over 200 ohm-m at one spacing 0.1 % lower than at the reach, closer to
// the error of its own samples.
constexpr float depth_per_layer = 1.0f;
// The wavenumbers reach below the first one the settings give as far as the layering carries
// the current: the samples of a conductive layer over a resistive base still rise below 1/L, L
// the layer's sideways reach (the conductance above the base times the base's resistivity),
// where the continuation below the first wavenumber takes them as a homogeneous earth's. On the
// same line and mesh, 10 over 10000 ohm-m at 2 m (L = 2000 spacings) read up to 13.2 % low
// with the settings' first wavenumber, 0.002; with it at or below 1/L 2.0 % low, 0.5/L 0.43 %,
// 0.25/L 0.50 % high, 0.125/L 0.48 % (10 over 100000 ohm-m: 34 % low, then 1.3 % low, 0.36, 0.56
// and 0.55 % high; 1 ohm-m 10 m thick over 10000 ohm-m: 45 % low, then 0.64 to 0.78 % high).
// The nine-point road reads 10 over 5000 ohm-m 7.6 % low, then 2.8, 0.86, 0.25 and 0.11 %.
constexpr double layer_wavenumber = 0.25;
// The farthest a layer's reach is followed: a mesh that reaches farther holds cells millions of
// times as wide as they are tall, whose solutions lose their precision. Measured with pole-pole
// data of 1 to 13 m on a 41-electrode line at 4 nodes a spacing over 1 ohm-m 10 m thick on
// 100000 to 1000000 ohm-m (L = 1e6 to 1e7 spacings): the band elements read 0.73 % and 0.67 %
// high at L = 1e6 and 2e6 (at 16 nodes a spacing 0.37 and 0.34 % off), 1.3 % low at 5e6 and
// 3.1 % at 1e7, and at 4e7 the element roads fail to factorise, at 5e7 the finite differences.
constexpr double farthest_layer_reach = 2e6;
// A remote electrode off the line along strike gives its potentials at the line by the cosine
// transform over the wavenumbers, in which the ratio of each sample to a homogeneous earth's is
// a spline of ln k. On layered ground that ratio turns from the deep ground's resistivity to the
// top layer's across the wavenumbers of the layering, where cos(k s) at the strike distance s
// turns faster than the samples: the spline's misfit there (0.1 to 0.3 % of the ratio at the
// settings' step of 0.75 in ln k) is not cancelled as the potential is, some 1/s of the samples'
// size. Measured with exact two-layer samples at the settings' 12 wavenumbers from 0.002 to 8,
// the potentials of points 0.5 to 20 spacings along the line and 4 to 80 off it spread by up to
// 3.1 % over 200 ohm-m 2 spacings thick on 20 ohm-m, 3.4 % over 100 on 10 ohm-m 5 spacings thick
// and 15 % over 1000 on 20 ohm-m 1 spacing thick (0.04 % over the reverse contrast); the
// pole-dipole data of 32 electrodes 2 m apart over 200 ohm-m 4 m thick on 20 ohm-m with C2 80 m
// off the line read 2.4 to 3.5 % off on every road where their potential electrodes stood near
// C2's x (the nine-point road 2.4 % at 4 and 8 nodes a spacing), with C2 40 m off 10 to 12 %
// (of the larger of the datum and C2's share in it). At a step of 0.36 (25 wavenumbers) the
// spreads are 0.03, 0.06 and 2.0 % (0.15 % where the electrodes take their own samples, beyond
// the sides of fd::remote_sides), and with C2 80 m off every road's data read as its line's
// own, the nine-point road's 0.15 %; at a step of 0.42 0.22 %, at 0.45 0.73 %. Up to two
// spacings off the line the spreads stay within 0.9 % at the settings' step (1000 on 20 ohm-m),
// less than the second-order roads' own error beside a remote electrode there (0.6 to 1.7 % at 4
// nodes a spacing): those keep the settings' wavenumbers, as homogeneous ground does, on which the
// ratio rule is exact.
constexpr double strike_step = 0.36;
constexpr double strike_dense_from = 2.0;
// The linear IP is the difference of about 1 % between the potentials of two passes, the
// resistivity model's and the model whose conductivities the chargeabilities lower; the IP pass
// forms each section-plane potential on the resistivity pass's spline times the ratio of the two
// passes' samples (fd::SharedTransform). Where the chargeability varies that ratio turns across
// the wavenumbers of the layering, and a datum whose potentials nearly cancel (a wide
// dipole-dipole, a surface dipole over a dipole in a borehole) takes a difference of 1e-3 to 1e-2
// of its pairs' ratios: the spline between the settings' 12 wavenumbers (a step of 0.75 in ln k)
// follows the ratio too coarsely for that, whatever the mesh. Measured with exact layered-earth
// samples on 25 electrodes 1 m apart (dipole-dipole a 1 to 8, n 1 to 8; pole-dipole, Wenner,
// Wenner-Schlumberger, pole-pole) over 24 layered earths (contrasts to 1:1000 both ways, thin
// resistive and conductive layers, the chargeable layer above, within and below): at the
// settings' step the dipole-dipole read up to 14 % off Seigel's chargeability over 20 ohm-m
// (m 0.01) 2 m, 20000 ohm-m (m 0.2) 0.5 m, 20 ohm-m (m 0.01), 40 % over 20000 ohm-m (m 0.1) 1 m
// on 20 ohm-m (m 0.01), with its sign turned over 100 ohm-m (m 0.01) 2 m on 10 ohm-m (m 0.001),
// the pole-dipole up to 36 %, the pole-pole 4.6 %; from the same first wavenumber at a step of
// 0.5 the dipole-dipole 2.4 %, at 0.45 0.59 %, at 0.4 1.36 %, at 0.36 (as far as 32 wavenumbers
// in all allow) 0.62 %, every array within 0.78 % and the resistivities within 0.17 %, where the
// settings' step read them up to 2.0 % off. Where the chargeability is one value throughout,
// the IP pass is the resistivity pass's model scaled by one factor, whose ratio the shared spline
// takes exactly: such models keep the settings' wavenumbers.
constexpr double ip_step = 0.36;
// Below the first wavenumber each pass takes its own low-wavenumber tail, which for a pair 10 to
// 20 spacings apart holds a fifth of its potential where the first is 0.005: the quadrilateral
// elements, whose wavenumbers start at 0.01 (0.0052 over a layering that carries the current 30
// spacings), read the IP of surface dipoles over dipoles in boreholes 4.9 % off (20 ohm-m (m
// 0.01) 6 m thick on 100 ohm-m (m 0.1), boreholes at 5 and 15 m), the dipole-dipole over 20
// ohm-m (m 0.01) 4.5 m thick on 100 ohm-m (m 0.1) 0.94 % and the pole-dipole 1.25 %; from the
// settings' first, 0.002, which the other roads take, 1.47, 0.13 and 0.25 %. (With the settings'
// 12 wavenumbers from 0.01 the borehole data happened to read within 1.1 %, 10 % from 0.002.)
// The passes of such models start no higher than the settings' first wavenumber.
// Within that reach the lowest wavenumbers' solutions over a conductive layer on a very resistive
// base are nearly one potential over the whole layer out to the layer's reach, and the solvers
// find that potential as a small difference of the large couplings of the thin mesh rows across
// the wide padding columns: a solution keeps less of its precision the farther the layer carries
// the current and the thinner the rows above the base (the rows of the top unit spacing are cut
// to the node spacing). What a solution loses is a potential common to the whole line, which a
// difference of potentials cancels: pole-pole data lose it, every other array keeps its
// precision (non-linear IP of Wenner and dipole-dipole data over 1 ohm-m 1 m thick on 2000000
// ohm-m at 16 nodes a spacing within 0.15 %, pole-pole 23 % off). How much a pole-pole datum
// loses depends on the road: the band factorisation, column after column, loses more than the
// sparse solvers' nested dissection, and an IP value, a small difference of two solutions (the
// linear IP) or the small part of one (the non-linear and spectral runs), some seven times as
// much as a resistivity. Measured with pole-pole data of 1 to 13 m on a 41-electrode line at 2,
// 4, 8 and 16 nodes a spacing (rows of 0.25 m in the top metre, cut to 0.125 and 0.0625 m at 8
// and 16 nodes) over 1 ohm-m 0.5, 1 and 10 m thick on bases of 20000 to 2000000 ohm-m
// (L = 1e5 to 2e6 spacings, chargeabilities 0.01 over 0.1, apparent IP 16 to 18 mV/V), against
// the same roads factorised in extended precision (the band and complex runs) or against the
// chargeability of a uniformly chargeable earth (m 0.0177, the sparse solvers' linear IP): at
// L = 1e6 over 1 m the non-linear IP lost 0.75, 4.0 and 14 % at 4, 8 and 16 nodes a spacing
// (2e6: 2.5, 10 and 23 %), the spectral quadrature 0.95, 3.2 and (5e5) 4.5 %, the band
// elements' resistivities 0.10, 0.46 and 2.2 % (2e6: 0.32, 1.6 and 4.6 %), the finite
// differences' linear IP 0.48, 2.6 and 13 %. A road loses 0.5 % of a datum at a reach that is
// nearly the same multiple of the thinnest row above the base at every node count (the
// non-linear IP at 3.3e6, 3.1e6 and 3.2e6 times it, the 2 and the 4 nodes a spacing alike on
// rows of 0.25 m) and grows with the fourth root of the base's depth (at 10 m 1.8 to 3.4 times
// as far as at 1 m, at 0.5 m 0.84 times): the multiple is the least each road measured, in unit
// spacings per unit spacing of row. The finite differences' and the sparse elements'
// resistivities read within 0.8 % of the layered earth at every reach and node count, their
// own mesh's error; the quadrilateral elements' lose 0.5 % at about 1.1e7 rows (0.88 and 3.4 %
// at 1e6 and 2e6 at 16 nodes a spacing).
// Over more layers than two the rise's depth is not what a road holds farther with: the loss
// follows the thickness the ground above the rise would take, with its conductance, in its most
// conductive layer (the depth itself where that ground is one layer), and the rise's reach. The
// non-linear IP at 8 nodes a spacing on the 41-electrode line (chargeabilities 0.01 above the
// base and 0.1 in it, apparent IP 12 to 18 mV/V), at L = 2e6: 1 ohm-m 1 m thick over 30 m of
// 100000, 100, 30 and 10 ohm-m on the base read 11.5, 11.3, 7.8 and 4.1 % low, about as 1 ohm-m
// as thick as their conductance (1.0, 1.3, 2 and 4 m: 1, 2 and 4 m read 11.5, 9.1 and 5.3 %)
// and not as 31 m (0.75 %); 10 ohm-m 1 m thick over 1 ohm-m 4.5 m 1.9 % (as 4.6 m: 4 and 8 m
// read 5.3 and 2.9 %); 1 ohm-m 1 m over 10000 ohm-m 4 m over 1 ohm-m 5 m 0.8 % at 1e6, where 1 m
// alone read 4.9 % (6 m of conductance: 4 and 8 m 1.9 and 1.2 %). Credited the base's depth, the
// rule held 1 ohm-m 1 m over 100000 ohm-m 30 m to 2.4 times the reach it holds over 1 m on the
// base, and just within it the non-linear IP read 2.0, 2.6 and 4.1 % low at 4, 8 and 16 nodes a
// spacing, the band elements' linear IP 1.7 to 2.6 %, the spectral quadrature 2.8 to 3.4 %, the
// band and the quadrilateral elements' resistivities at 16 nodes 2.0 and 2.2 %. With the
// thickness that conducts, just within the reach held over 1 ohm-m 1 m thick on 10 ohm-m 3 and
// 30 m, 100 ohm-m 15 m, 1000 ohm-m 3 m, 10000 ohm-m 15 m and 100000 ohm-m 30 m, 10 ohm-m 1 m on
// 1 ohm-m 4.5 m and 1 ohm-m 2 m on 0.2 ohm-m 3 m, each on a base, at 4, 8 and 16 nodes a
// spacing: the non-linear IP within 0.96 %, the spectral quadrature 0.96 %, the linear IP by
// the finite differences 0.64 %, the band elements 1.41 %, the sparse elements 0.77 % and the
// quadrilateral 1.73 % (1.63 % over 1 m on the base), the band elements' resistivities 0.54 %
// and the quadrilateral elements' 0.45 % (1.75 % at 4 nodes under the resistive cover, their
// mesh's); just beyond it every one refused, or the band elements' given way to the sparse.
// A row thinner than the rows about it (a model grid that starts with a row of 1 mm, then 5 mm,
// 2.5 cm and so on) loses as much as its coupling across it, the ground's conductivity over its
// thickness, adds to the couplings of the rows above the base against their conductance: rows
// of one thickness h lose as h, these as the square root of the conductance over the sum of the
// couplings. Measured on the 41-electrode line at 4 nodes a spacing with the linear IP by
// differences: under 1 ohm-m 1 m thick with a first row of 1 mm the IP read 0.67 % off at
// L = 1e5 and 19.6 % at 5e5 (rows of 0.25 m: 0.27 % at 5e5), under 0.1 mm 2.8 % at 5e4; under
// 20 ohm-m 50 m thick with a first row of 1 mm 0.15, 0.51 and 3.8 % at 2.5e5, 1e6 and 2e6, under
// 0.1 mm 0.55 and 7.1 % at 2.5e5 and 5e5, about where the couplings put them (held at 67400,
// 21500, 473000 and 152000 spacings); the non-linear IP at 16 nodes, the band elements' linear
// IP and the spectral run likewise. Held by the thinnest row, 20 ohm-m 50 m on 10000 ohm-m
// (L = 25000) under a first row of 1 mm was refused at 6380 spacings (the linear IP by
// differences at 4 nodes) where its data read within 0.46 % (resistivity) and 0.10 % (IP); on
// every IP road at 4 and 16 nodes under rows of 1 and 0.1 mm within 0.90 % and 0.48 %.
// Rows of half a node spacing and more count as the thinnest did (the mesh cuts the rows of
// the top unit spacing to the node spacing, and the rule's multiples were measured on them), so
// that a layering held by them is held as before.
double held_per_row(PrecisionRoad road) {
    switch (road) {
    case PrecisionRoad::band: // 7.9e6 to 1.0e7 measured
        return 8e6;
    case PrecisionRoad::quadrilateral:
        return 1.1e7;
    case PrecisionRoad::ip_differences: // 2.4e6 to 4e6
        return 2.4e6;
    case PrecisionRoad::ip_band: // 1.7e6 to 3.3e6
        return 1.7e6;
    case PrecisionRoad::ip_elements: // the sparse 2.6e6 to 4e6, the quadrilateral 2.6e6 to 7e6
        return 2.6e6;
    case PrecisionRoad::nonlinear_ip: // 3.1e6 to 3.4e6
        return 3e6;
    case PrecisionRoad::spectral: // 2.5e6 to 3.0e6
        return 2.5e6;
    case PrecisionRoad::held:
        break;
    }
    return INFINITY;
}

// A remote electrode is placed on the nodes nearest to it unless they are among the three
// outermost lines of the mesh: four lines beyond it give it its nodes. Its potentials at the
// line cross the padding between them: measured on homogeneous ground with the electrodes 300
// to 100000 spacings off a 21-electrode line at 4 to 12 nodes a spacing, they read up to 2.2 %
// off through padding that grows by 1.5 a column, within 1 % through padding that grows by 1.2
// up to the electrode (0.3 % at 1.15).
constexpr int lines_beyond_held = 4;
constexpr float toward_held = 1.2f;

// Spacings added beyond `reached` (from the spacing `last` on) until `target` is reached and,
// with a point to hold `hold` out (0: none), until lines_beyond_held lines lie beyond it, of
// which `beyond` are there already; they grow by toward_held up to that point and by `outward`
// beyond it. `holds`: whether the point is held within `most` spacings.
struct Padding {
    std::vector<float> steps;
    bool holds = true;
};
Padding padding(float reached, float last, float target, int most, float hold = 0.0f,
                int beyond = lines_beyond_held, float outward = growth) {
    Padding p;
    while ((reached < target || (hold > 0.0f && beyond < lines_beyond_held)) &&
           int(p.steps.size()) < most) {
        last *= reached < hold ? toward_held : outward;
        reached += last;
        p.steps.push_back(last);
        if (reached > hold) ++beyond;
    }
    p.holds = !(hold > 0.0f) || beyond >= lines_beyond_held;
    return p;
}

// The number of lines among those at `widths` outward from a line's end (the innermost first)
// that lie beyond `hold`.
int lines_beyond(const float* widths, int n, int step, float hold) {
    int beyond = 0;
    float at = 0.0f;
    for (int i = 0; i < n; ++i) {
        at += widths[i * step];
        if (at > hold) ++beyond;
    }
    return beyond;
}

bool standard_array(int code) {
    return (code >= 1 && code <= 10) || code == 15;
}

// Rows whose top lies within one unit spacing of the surface and that are thicker than 1.2
// node spacings along the line are split into equal rows no thicker than that. Measured on a
// pole-pole line with its own default depths (rows of 0.45 spacings at 4 nodes a spacing):
// neighbouring electrodes read 4.3 % (finite differences) and 5.2 % (elements) high, with the
// rows split 0.6 %.
constexpr float split_near = 1.0f, thickest_near = 1.2f;

// Models whose electrodes stand on nodes of a given row: water rows, boreholes, a tank's
// floor and line electrodes keep the model's rows.
bool rows_may_split(const ModelSettings& s) {
    return s.water_present != 1 && s.nboreholes == 0 && s.tank_model != 1 &&
           s.electrode_type == 0 && s.nodes_per_spacing >= 1;
}

// Under water the electrodes stand on the water floor, with water above them and ground below,
// and the rows on both sides of the floor set the error of the nearest data as a dry surface's
// first rows do. The reader makes the water rows a quarter of the water's depth for water up to a
// unit spacing deep (a quarter of a spacing at one spacing) and 0.16 of a spacing at the floor of
// deeper water, and the solvers kept them and the ground rows below whatever the nodes a spacing.
// Measured against the buried point source with its image in the water surface (water 0.1 to 6
// spacings deep, 20 over 20 and 5 over 100 ohm-m, dipole-dipole, Wenner, pole-pole and
// pole-dipole lines on the program's own rows), the first dipole-dipole level read 2.0 and 2.7 %
// high at one spacing, 1.4 and 1.8 % at 0.9, 0.7 and 0.5 % at 1.1, and at 8 nodes a spacing 3.4
// and 4.0 % at one spacing, 2.2 and 1.9 % at 1.1. Now the ground rows within a unit spacing below
// the floor are cut as a dry surface's are (thickest_near node spacings), and the water rows within
// half a unit spacing above it to water_near_floor node spacings, about as thin as the reader makes
// them at the floor of deeper water at 4 nodes a spacing: from 0.2 spacings deep on, the first
// level reads within 0.9 % at 4 nodes a spacing (5 over 100 ohm-m at 0.2 spacings 1.0 %, as
// before), neighbouring depths within 0.6 points of each other, and within 0.8 % at 8 nodes a
// spacing (100 over 5 ohm-m 1.8 % at 4 nodes at every depth, a dry surface's own error on such
// rows, and 0.4 % at 8). Water rows cut to one node spacing kept the 2.0 % at 4 nodes a spacing;
// cut to 0.6 node spacings, the reader's rows of 0.16 were cut too, and 6 spacings of 5 ohm-m
// read 2.0 % low.
constexpr float water_near_floor = 0.7f, water_near = 0.5f;

// The remote electrodes of a model under water stand on its surface, and their potentials at
// the electrodes on the floor cross the water's rows, which the reader makes thickest at the
// surface (0.66 spacings under 3 spacings of water, a quarter of the depth under up to one) and
// no node count refines. Against the layered earth's image solution, C2 on the surface 1 to 3
// spacings beside 13 electrodes on the floor, pole-dipole (of the larger of the datum and C2's
// share): under 3 spacings of 20 over 100 ohm-m at 16 nodes a spacing the data read 1.05 % off
// by band elements and 2.39 % by quadrilaterals (their own points a spacing and two along read
// 0.18 % apart), their line's own data 0.59 and 0.48 %; under 2 spacings of 0.3 over 200 ohm-m
// 0.77 and 0.96 %. With the water rows whose top lies within a unit spacing of the surface cut
// to surface_source_thickest node spacings: 0.53 and 0.67 %, and 0.47 and 0.38 %, nowhere more
// than 0.12 points worse over half a spacing to 3 spacings of water, contrasts of 1:5 to 1:670 both
// ways and 4 to 16 nodes a spacing. Cut to 1.2 node spacings as a dry surface's rows are, the rows
// of a unit spacing of water (a quarter) were cut at 6 nodes a spacing too, and the datum whose P1
// stands straight across C2 read 1.11 % off where it read 0.60 %.
constexpr float surface_source_near = 1.0f, surface_source_thickest = 2.0f;

bool cuts_under_water(const ModelSettings& s) {
    return s.water_present == 1 && s.tank_model != 1 && s.electrode_type == 0 &&
           s.nodes_per_spacing >= 1 && s.electrode_water;
}

// The row (from 0) of the water floor: that of the deepest surface electrode.
int floor_row(const ModelSettings& s) {
    int row = 0;
    for (int e = 0; e < s.nelec; ++e)
        row = std::max(row, int(s.electrode_water[e]));
    return row;
}

// Where current passes down from resistive ground into conductive ground, the potential in the
// rows above the boundary falls steeply with depth, and the model file's rows, which no node
// count refines, set the error of the data whose current reaches it: most the IP of a cover on a
// base that is not chargeable (or of a base under a cover that is not), a small difference of two
// such potentials. Against the complex layered earth (25 to 31 electrodes, the worse of
// dipole-dipole and pole-dipole by band elements, rows of a quarter spacing to 2 spacings then
// growing by 1.25), 300 ohm-m (m 0.2) 2.5 spacings on 3 ohm-m (m 0) read its IP 5.7, 5.6 and 5.5 %
// off at 4, 8 and 16 nodes a spacing, 1000 (m 0.1) 2 spacings on 10 (m 0) 3.9, 3.2 and 2.9 %, 100
// (m 0.1) 3 on 1 (m 0) 3.8, 3.2 and 3.2 %, and a conductive layer of 0.2 ohm-m 0.3 spacings thick a
// spacing down in 100 ohm-m (m 0.05) 10.6, 2.8 and 0.9 %. So the rows that reach within
// boundary_near unit spacings (or boundary_reach of its depth, where that is farther) of a boundary
// where a column's resistivity falls boundary_contrast times or more downward are cut to
// boundary_thickest node spacings, or to boundary_share of the boundary's depth where that is
// thicker: those IP then read 1.4, 1.2 and 1.1 %; 1.8, 0.7 and 0.5 %; 1.0, 0.3 and 0.3 %; 5.4,
// 1.5 and 0.8 %, and their resistivities 1.7 to 0.2 % off where they read 2.6 to 0.9 %. Covers
// of 1000:1 and more read their resistivities and IP about half as far off as before at 4 and 8
// nodes (the equatorial dipole-dipole over 1000 on 1 ohm-m, 10.5 and 2.6 % at a = 6, now 5.1 and
// 1.3 %). A cover 6 spacings thick under 41 electrodes read its pole-dipole IP 3.3 and 2.9 % off
// at 4 and 8 nodes, 1.1 and 0.7 % with the window a unit spacing wide, 0.6 and 0.2 % with it 0.4
// of the depth. Cut to 1.2 node spacings as near the surface, the first cover read 2.6 % at 4
// nodes. Cut, a conductive cover on a resistive base (10 ohm-m 2 spacings on 1000), whose current
// runs along the cover, read its IP as before and its resistivities up to 0.12 points farther off
// (0.35 % at 8 nodes), as did 10:1 covers (the line's own data over 200 on 20 ohm-m a spacing
// thick up to 0.08 points at 4 nodes), where the coarse columns' error and the rows' had
// cancelled: both keep their rows (the IP over such covers is given in the README). The
// nine-point road carries no IP and keeps its rows too: cut rows beside the model's thicker ones
// cost its fourth order, 15 electrodes over 100000 ohm-m 2 spacings on 10 ohm-m read their
// pole-pole data 0.29 % off at 4 nodes where 0.11 %.
constexpr float boundary_contrast = 50.0f, boundary_near = 1.0f, boundary_reach = 0.4f,
                boundary_thickest = 0.6f, boundary_share = 0.05f;

// The depths (unit spacings below the model's top) of the boundaries between model rows where
// the resistivity of some column of cells falls boundary_contrast times or more downward.
std::vector<float> falling_boundaries(const ModelSettings& s) {
    std::vector<float> at;
    if (!s.model_resistivities || !s.resistivity_codes) return at;
    const auto rho = [&](int i, int j) {
        return s.model_resistivities[s.resistivity_codes[index2d(i, j, s.nx_cells)]];
    };
    float depth = 0.0f;
    for (int j = 1; j < s.nz_cells && j < s.nz_nodes - 1; ++j) {
        depth += s.node_row_dz[j - 1];
        for (int i = 1; i <= s.nx_cells; ++i)
            if (rho(i, j) >= boundary_contrast * rho(i, j + 1)) {
                at.push_back(depth);
                break;
            }
    }
    return at;
}

// The thickest each model row (from 0) may be before the solver mesh cuts it for the surface
// electrodes and the boundaries above conductive ground (infinity: kept whole).
std::vector<float> surface_row_limits(const ModelSettings& s) {
    const int mz = s.nz_nodes;
    const float node_spacing = s.node_col_dx[std::clamp(s.margin_columns - 1, 0, s.nx_nodes - 2)];
    std::vector<float> thickest(std::size_t(std::max(mz - 1, 0)), INFINITY);
    float top = 0.0f;
    if (rows_may_split(s)) {
        for (int j = 0; j < mz - 1; top += s.node_row_dz[j++])
            if (top < split_near) thickest[std::size_t(j)] = thickest_near * node_spacing;
    } else if (cuts_under_water(s)) {
        const int floor = floor_row(s);
        const bool source_on_surface =
            s.remote_electrodes > 0 && uses_remote_electrodes(s, s.array_type);
        float depth = 0.0f;
        for (int j = 0; j < floor && j < mz - 1; ++j)
            depth += s.node_row_dz[j];
        for (int j = 0; j < mz - 1; top += s.node_row_dz[j++]) {
            const float bottom = top + s.node_row_dz[j];
            if (j < floor && depth - bottom < water_near)
                thickest[std::size_t(j)] = water_near_floor * node_spacing;
            if (j >= floor && top - depth < split_near)
                thickest[std::size_t(j)] = thickest_near * node_spacing;
            if (source_on_surface && j < floor && top < surface_source_near)
                thickest[std::size_t(j)] =
                    std::min(thickest[std::size_t(j)], surface_source_thickest * node_spacing);
        }
    }
    // The ground's rows about the boundaries below the surface electrodes (a water floor's own
    // rows as above), with boreholes too.
    const bool dry = s.water_present != 1 && s.tank_model != 1 && s.electrode_type == 0 &&
                     s.nodes_per_spacing >= 1;
    if ((dry || cuts_under_water(s)) && !nine_point_road(s)) {
        const int floor = dry ? 0 : floor_row(s);
        top = 0.0f;
        for (int j = 0; j < floor && j < mz - 1; ++j)
            top += s.node_row_dz[j];
        std::vector<float> boundaries = falling_boundaries(s);
        const float ground = top;
        boundaries.erase(std::remove_if(boundaries.begin(), boundaries.end(),
                                        [ground](float b) { return b <= ground + 1e-6f; }),
                         boundaries.end());
        for (int j = floor; j < mz - 1; top += s.node_row_dz[j++]) {
            const float bottom = top + s.node_row_dz[j];
            for (const float b : boundaries) {
                const float near = std::max(boundary_near, boundary_reach * b);
                if (bottom > b - near && top < b + near)
                    thickest[std::size_t(j)] =
                        std::min(thickest[std::size_t(j)],
                                 std::max(boundary_thickest * node_spacing, boundary_share * b));
            }
        }
    }
    return thickest;
}

// Around a buried electrode (and down from the surface electrodes' row) the lines are the
// spacing at the electrode apart, one passing through the electrode, and their spacing grows by
// graded_growth a line away from it until the model's own lines are as close. Measured with
// boreholes of electrodes from 1 to 8 m on homogeneous ground at 4 nodes a spacing: on the
// model's lines an in-hole pair 1 m apart read 10.8 % off above rows of 2 m, an in-hole array
// of 1 m through rows of 0.5 m 3.6 % and an inclined borehole in the side columns 5.7 %; with
// the lines within two spacings of every electrode no wider than the node spacing, every
// in-hole, cross-hole and surface-to-hole array 1.6 % at most, but a row of 500 spacings around
// an electrode became 2000 rows. Graded by 1.3 they read 1.6 % at most as well (by 1.4 and 1.5
// the quadrilateral solver's in-hole pairs 1.5 and 1.6 %, its surface dipoles by a hole at 8
// nodes a spacing 1.4 % with the rows graded down from the surface, 3.8 % without).
constexpr float graded_growth = 1.3f;
// The potential a point source gives at a distance r depends on the mesh around it through the
// spacing there over r: the spacing at a buried electrode is an eighth of its distance to the
// nearest other electrode, or the node spacing where that is wider. Measured with a hole of 32
// electrodes 25 spacings apart below a line at 4 nodes a spacing, on homogeneous ground: its
// in-hole arrays of four read 0.1 % off at a sixteenth (386 rows), 0.5 % at an eighth (257),
// 0.8 % at a sixth (240), 1.7 % at a quarter (191; so do the arrays of one spacing at the node
// spacing of a quarter), against 756 rows at the node spacing.
constexpr float spacing_per_distance = 0.125f;
// A pair's potential depends on the mesh within about its own length of its electrodes: the fine
// lines an electrode's nearest neighbour asks for need not reach as far as those its pairs with
// electrodes off its line along an axis ask for. Along each axis the lines are graded from an
// eighth of the distance to the nearest other electrode, growing by near_growth a line, and from
// an eighth of the distance to the nearest electrode off the electrode's line of that axis (in
// another row for the rows), growing by graded_growth, whichever is closer. Measured with 17
// holes 2 spacings apart, each of 32 electrodes 25 spacings apart, below a 40-electrode line at 4
// nodes a spacing on homogeneous ground (the rows at every electrode a quarter of a spacing):
// graded by 1.3 from there, 756 rows, their in-hole pairs 0.20 % off at most, surface-to-hole
// pairs 0.34 %, in-hole arrays of four 0.25 %, cross-hole pairs 0.48 %; graded by 2 up to the
// rows the in-hole pairs ask for, 449 rows, 0.24, 0.39, 0.22 and 0.40 % (by 2.5, 401 rows, 0.31,
// 0.39, 0.34 and 0.32 %; by 3, 385 rows, the cross-hole pairs 0.68 %). By 1.5 throughout (591
// rows), the surface-to-hole pairs of a single such hole read 1.0 % off (0.4 % by 1.3). The
// quadrilateral solver's bilinear cells keep 1.3 from the nearest electrode as well: by 2 its
// in-hole pairs of those 17 holes read 0.70 % off, its in-hole arrays of four 1.13 % (0.18 and
// 0.17 % by 1.3).
constexpr float near_growth = 2.0f;
// The last gap between the lines graded from both ends of an interval may be 2 % wider than the
// spacing there: a gap just over it would otherwise take a line more (a row in every interval of
// a hole of electrodes two spacings apart, 143 rows where 125 do, its arrays as close).
constexpr float last_gap_slack = 1.02f;

bool grades_buried(const ModelSettings& s) {
    return s.nboreholes > 0 && s.nborehole_nodes > 0 && s.tank_model != 1 &&
           s.electrode_type == 0 && s.nodes_per_spacing >= 1;
}

// How the solver mesh cuts each model interval of an axis: into parts no wider than `widest`
// (infinity: kept whole), first at the fractions `at` of it (ascending), where buried
// electrodes stand and the lines graded around them lie.
struct Cuts {
    std::vector<float> widest;
    std::vector<std::vector<float>> at;
    explicit Cuts(int n)
        : widest(std::size_t(std::max(n, 0)), INFINITY), at(std::size_t(std::max(n, 0))) {}
    void narrow(int i, float width) {
        widest[std::size_t(i)] = std::min(widest[std::size_t(i)], width);
    }
    // A cut at `v` in interval i of [lo, hi], unless v lies within `margin` of its ends.
    void cut(int i, float lo, float hi, float v, float margin) {
        if (!(v > lo + margin && v < hi - margin)) return;
        std::vector<float>& a = at[std::size_t(i)];
        const float f = (v - lo) / (hi - lo);
        if (std::find(a.begin(), a.end(), f) == a.end())
            a.insert(std::upper_bound(a.begin(), a.end(), f), f);
    }
};
struct Widest {
    Cuts rows, columns;
};

// Positions of the n + 1 ends of n intervals of `widths`, the first at 0 (summed as the node
// tables' columns are).
std::vector<float> line_positions(const float* widths, int n) {
    std::vector<float> p(std::size_t(n) + 1, 0.0f);
    model::column_positions(widths, n + 1, 0, p.data());
    return p;
}

// The node (from 0) of `lines` nearest `v`.
int nearest_line(const std::vector<float>& lines, float v) {
    int best = 0;
    for (int i = 1; i < int(lines.size()); ++i)
        if (std::fabs(lines[std::size_t(i)] - v) < std::fabs(lines[std::size_t(best)] - v))
            best = i;
    return best;
}

// A point the lines are graded around: where it stands, the spacing at it and the spacing's
// rise a unit of distance away from it (its growth a line less one).
struct Graded {
    float at, h;
    float rise = graded_growth - 1.0f;
    float spacing(float y) const { return h + rise * std::fabs(y - at); }
    bool operator<(const Graded& o) const {
        return at < o.at || (at == o.at && (rise < o.rise || (rise == o.rise && h < o.h)));
    }
};

// The graded spacing at y around the points `at`: the least over them of the spacing at a
// point grown by its rise times the distance to it; `rise` receives the rise of that point.
float graded_spacing(const std::vector<Graded>& at, float y, float* rise = nullptr) {
    float spacing = INFINITY;
    for (const Graded& g : at)
        if (g.spacing(y) < spacing) {
            spacing = g.spacing(y);
            if (rise) *rise = g.rise;
        }
    return spacing;
}

// The longest step from y in `direction` (+1 or -1) no longer than the graded spacing anywhere
// along it: the spacing at y, or where that step would end a point nearer, that spacing over the
// growth of the point it comes from (the spacing falls by that rise a unit of the step), and no
// longer than any point ahead allows (the spacing at it and its rise times the rest of the way,
// over its growth).
float step_from(const std::vector<Graded>& at, float y, float direction) {
    float rise = 0.0f;
    const float here = graded_spacing(at, y, &rise);
    if (!(graded_spacing(at, y + direction * here) < here)) return here;
    float step = here / (1.0f + rise);
    for (const Graded& g : at) {
        const float ahead = direction * (g.at - y);
        if (ahead > 0.0f) step = std::min(step, (g.h + g.rise * ahead) / (1.0f + g.rise));
    }
    return step;
}

// Lines between a and b (a < b, the points `at` outside it) no farther apart than the graded
// spacing between them (the last gap last_gap_slack times it): taken from both ends inwards,
// the narrower side first; a last gap under half the steps beside it is shared with the step
// before it. (Between the points the spacing is the least of lines rising from them, so its
// least over a gap is at an end.)
std::vector<float> graded_lines(const std::vector<Graded>& at, float a, float b) {
    std::vector<float> left, right;
    float l = a, r = b;
    bool left_last = true;
    for (;;) {
        const float sl = step_from(at, l, 1.0f), sr = step_from(at, r, -1.0f);
        if (r - l <= last_gap_slack * std::min(sl, sr)) {
            std::vector<float>& last = left_last ? left : right;
            if (r - l < 0.5f * std::min(sl, sr) && !last.empty()) {
                const float from = left_last ? (left.size() > 1 ? left[left.size() - 2] : a)
                                             : (right.size() > 1 ? right[right.size() - 2] : b);
                last.back() = 0.5f * (from + (left_last ? r : l));
            }
            break;
        }
        if (sl <= sr) {
            l += sl;
            left.push_back(l);
            left_last = true;
        } else {
            r -= sr;
            right.push_back(r);
            left_last = false;
        }
    }
    left.insert(left.end(), right.rbegin(), right.rend());
    return left;
}

// Cuts the model intervals i of an axis whose lines are `lines` (ascending) and that `graded`
// allows around the points `at`: a line through each point (unless within `margin` of a model
// line) and graded lines between. Of the points at one place with one rise, the finest counts.
template <class Allowed>
void grade_axis(const std::vector<float>& lines, std::vector<Graded> at, float margin,
                Allowed graded, Cuts& cuts) {
    std::sort(at.begin(), at.end());
    at.erase(std::unique(
                 at.begin(), at.end(),
                 [](const Graded& a, const Graded& b) { return a.at == b.at && a.rise == b.rise; }),
             at.end());
    for (int i = 0; i + 1 < int(lines.size()); ++i) {
        if (!graded(i)) continue;
        const float lo = lines[std::size_t(i)], hi = lines[std::size_t(i) + 1];
        std::vector<float> ends{lo};
        for (const Graded& p : at)
            if (p.at > lo + margin && p.at < hi - margin && p.at != ends.back())
                ends.push_back(p.at);
        ends.push_back(hi);
        for (std::size_t e = 0; e + 1 < ends.size(); ++e) {
            if (e > 0) cuts.cut(i, lo, hi, ends[e], 0.0f);
            for (float v : graded_lines(at, ends[e], ends[e + 1]))
                cuts.cut(i, lo, hi, v, 0.0f);
        }
    }
}

// Where an electrode stands: x along the model's node columns (the first at 0), z in the
// node tables' frame (down, topography included) and its depth below the surface there, all in
// unit spacings.
struct Electrode {
    float x, z, depth;
};

// The nelec surface electrodes on their nodes, then the buried ones.
std::vector<Electrode> electrode_places(const ModelSettings& s) {
    const int mx = s.nx_nodes, mz = s.nz_nodes;
    const std::vector<float> x = line_positions(s.node_col_dx, mx - 1);
    const int first = std::clamp(s.margin_columns - 1, 0, mx - 1);
    std::vector<Electrode> at;
    for (int e = 0; e < s.nelec; ++e) {
        const std::size_t c = std::size_t(std::min(first + e * s.nodes_per_spacing, mx - 1));
        const float* z = s.node_z + c * mz;
        at.push_back({x[c], z[s.electrode_water[e]], z[s.electrode_water[e]] - z[0]});
    }
    // A borehole electrode's depth counts from the water floor.
    const float origin = model::borehole_depth_origin(s);
    for (int k = 0; k < s.nborehole_nodes; ++k) {
        const float bx = x[std::size_t(first)] + s.borehole_x[k];
        const float* z = s.node_z + std::size_t(nearest_line(x, bx)) * mz;
        const float bz = s.borehole_z[k] + origin;
        at.push_back({bx, bz, bz - z[0]});
    }
    return at;
}

float distance(const Electrode& a, const Electrode& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The spacings the mesh grades from at buried electrode k (from 0) of `at` (electrode_places),
// from the distances to the nearest other electrode and to the nearest one off the electrode's
// row and off its column (farther than `off` in depth or x): an eighth of each, or the node
// spacing where that is wider; infinity where there is no such electrode (the nearest: the
// node spacing).
struct BuriedSpacings {
    float nearest = INFINITY, off_row = INFINITY, off_column = INFINITY;
};
BuriedSpacings buried_spacings(const ModelSettings& s, const std::vector<Electrode>& at, int k,
                               float node_spacing, float off) {
    const std::size_t self = std::size_t(s.nelec + k);
    const Electrode& e = at[self];
    BuriedSpacings d;
    for (std::size_t o = 0; o < at.size(); ++o) {
        if (o == self) continue;
        const float r = distance(at[o], e);
        d.nearest = std::min(d.nearest, r);
        if (std::fabs(at[o].depth - e.depth) > off) d.off_row = std::min(d.off_row, r);
        if (std::fabs(at[o].x - e.x) > off) d.off_column = std::min(d.off_column, r);
    }
    const auto spacing = [&](float r) {
        return std::isfinite(r) ? std::max(node_spacing, spacing_per_distance * r) : r;
    };
    return {std::isfinite(d.nearest) ? spacing(d.nearest) : node_spacing, spacing(d.off_row),
            spacing(d.off_column)};
}

// The intervals around the buried electrodes graded: rows from the deepest surface electrode's
// row down (the water rows above are cut for the water floor alone) by the depths below the
// surface of the column nearest each electrode, those whose top lies within one unit spacing of
// that row also from it; columns outside the surface electrodes' span (the electrodes are found
// by their column numbers from the first one).
void grade_around_buried(const ModelSettings& s, int first, int last, float node_spacing,
                         Widest& w) {
    const int mx = s.nx_nodes, mz = s.nz_nodes;
    const std::vector<float> x = line_positions(s.node_col_dx, mx - 1);
    const std::vector<float> depth = line_positions(s.node_row_dz, mz - 1);
    const int surface_rows = floor_row(s);
    const std::vector<Electrode> at = electrode_places(s);
    const float margin = 0.1f * node_spacing, surface = depth[std::size_t(surface_rows)];
    const float near_rise = (s.fem_variant != 0 ? graded_growth : near_growth) - 1.0f;
    std::vector<Graded> xs, depths;
    for (int k = 0; k < s.nborehole_nodes; ++k) {
        const Electrode& e = at[std::size_t(s.nelec + k)];
        const BuriedSpacings h = buried_spacings(s, at, k, node_spacing, margin);
        xs.push_back({e.x, h.nearest, near_rise});
        depths.push_back({e.depth, h.nearest, near_rise});
        if (std::isfinite(h.off_column)) xs.push_back({e.x, h.off_column});
        if (std::isfinite(h.off_row)) depths.push_back({e.depth, h.off_row});
    }
    const auto near_surface = [&](int j) { return depth[std::size_t(j)] < surface + split_near; };
    grade_axis(
        depth, depths, margin, [&](int j) { return j >= surface_rows && !near_surface(j); },
        w.rows);
    depths.push_back({surface, node_spacing});
    grade_axis(
        depth, depths, margin, [&](int j) { return j >= surface_rows && near_surface(j); }, w.rows);
    grade_axis(
        x, xs, margin, [&](int i) { return i < first || i >= last; }, w.columns);
}

// A remote electrode beside the line's ends stands in the model's margin, whose columns grow
// outward: its current enters the ground through a column as wide as several spacings, where a
// resistive top layer passes it on to what lies below within a few layer thicknesses of it.
// Measured on 25 electrodes 2.5 m apart, C2 4 and P2 26 spacings off the ends: over 1000 ohm-m
// on 20 ohm-m at 2.5 m their potentials read 12 % high, over 200 ohm-m on 10 ohm-m at 20 m 6 %
// high; with the columns graded around them from the node spacing at the electrodes, as around
// a buried electrode, 3.4 and 1.5 %, about what the line's own pole-pole reads on such earths
// (2.8 % at 3 spacings over the first).
// The pairs a remote electrode makes with the line are carried by wavenumbers whose solutions
// spread as far as the pair is long: the padding beyond the electrode and below the model lies
// within their reach. Measured on a half-space with C2 and P2 100 to 3000 spacings off the ends
// of a 40-electrode line at 4, 8 and 16 nodes a spacing, where the padding of 1.5 a line began
// a few spacings beyond the electrode (or held it in a column of 60 spacings), their potentials
// read up to 2.3 % low (Dey & Morrison's matrix; the five-point 1.5 %, the band elements 1.3 %),
// varying with the distance and the nodes; with the padding columns graded around the
// electrodes as well, 0.8 % (0.3 and 0.16 %), the same at every distance and node count; with
// the padding rows growing by graded_growth too, 0.33 % at most on every road.
bool grades_remote(const ModelSettings& s) {
    return s.remote_electrodes > 0 && s.tank_model != 1 && s.electrode_type == 0 &&
           s.nodes_per_spacing >= 1;
}

// The columns around the remote electrodes graded, outside the surface electrodes' span.
void grade_around_remote(const ModelSettings& s, int first, int last, float node_spacing,
                         Widest& w) {
    const std::vector<float> x = line_positions(s.node_col_dx, s.nx_nodes - 1);
    const std::vector<Graded> xs{{x[std::size_t(first)] + s.c2_remote_x, node_spacing},
                                 {x[std::size_t(first)] + s.p2_remote_x, node_spacing}};
    grade_axis(
        x, xs, 0.1f * node_spacing, [&](int i) { return i < first || i >= last; }, w.columns);
}

// A remote electrode beside the line by its end, or a few spacings past it, gives the last
// electrodes potentials from samples whose mesh error grows where the model's columns beyond the
// end widen (by 1.25 a column from half a spacing past the last electrode): 25 electrodes over
// 200 ohm-m 1 m thick on 20 ohm-m, C2 a spacing beside the line half a spacing past its last
// electrode read the datum of C1 16, P1 24 and P2 25 m 2.3 % low at 6 nodes a spacing
// (five-point; 2.4 % on the original finite differences), 2.5 spacings beside the last electrode
// 2.3 % (original, 6 nodes), 2 spacings beside a spacing past the end 2.4 % (original, 16 nodes).
// With the columns at the line's spacing out to 3 spacings beyond its sides (fd::side_distance,
// fd::held_beyond_sides; 2 did as well at 2 to 6 spacings beside the line) every datum reads as
// the line's own, 0.4 to 1.0 %. Over shallow water, whose sides may stand nearer, the columns
// are held as far as on dry ground.
// The IP of a pole-dipole datum whose C2 stands on the line's axis a few spacings past its end
// holds C2's share, which the chargeable ground between the two carries, where the columns grew
// from both by 1.3 a column (to 1.2 spacings between the last electrode and C2 7 spacings past
// it): over 100 ohm-m (m 0.1) 2 m thick on 20 ohm-m (m 0.01) the spectral quadrature read up to
// 2.4 and 2.9 % off at 4 nodes a spacing with C2 7 and 11 spacings past the end (1.8 and 2.3 % at
// 6 to 16 nodes; the line's own 1.2 and 1.0 %), the non-linear IP 2.4 and 2.9 %, the linear IP
// 3.3 %. Graded by 1.1 a column from both they read 1.1 to 1.4 % (with the complex run's ratio
// rule of the imaginary part), the linear IP 1.3 to 1.7 % with C2 7 spacings past at 4 and 8
// nodes (the line's own 1.4 to 1.6 %). From 14 spacings past the end on C2's share is too small
// for the columns to show (1.2 % at 4 and 16 nodes either way).
constexpr float between_rise = 0.1f, between_reach = 16.0f;

// The model's columns beyond the line's ends no wider than `spacing` (the line's) from the end
// to fd::held_beyond_sides spacings beyond the sides (fd::side_distance) of a remote
// electrode that stands less than that beyond the end, before it or beside the line; and,
// between the end and a remote electrode up to between_reach spacings beyond it, no wider than
// `spacing` grown by between_rise for each unit spacing from the nearer of the two.
void narrow_near_remote(const ModelSettings& s, int first, int last, float spacing, Widest& w) {
    const std::vector<float> x = line_positions(s.node_col_dx, s.nx_nodes - 1);
    const float start = x[std::size_t(first)], end = x[std::size_t(last)];
    for (const auto& [rx, ry] :
         {std::pair{s.c2_remote_x, s.c2_remote_y}, std::pair{s.p2_remote_x, s.p2_remote_y}}) {
        const float held = float(fd::side_distance(ry) + fd::held_beyond_sides);
        for (int i = 0; i + 1 < s.nx_nodes; ++i) {
            if (i >= first && i < last) continue;
            const bool after = i >= last;
            const float lo = x[std::size_t(i)], hi = x[std::size_t(i) + 1];
            // Distances beyond the end: of the interval's near and far line and of the remote
            // electrode (negative before the end).
            const float near = after ? lo - end : start - hi, far = after ? hi - end : start - lo;
            const float beyond = after ? start + rx - end : -rx;
            if (beyond < held && near < beyond + held)
                w.columns.narrow(i, spacing);
            else if (beyond > 0.0f && beyond <= between_reach && near < beyond)
                w.columns.narrow(i, spacing + between_rise *
                                                  std::max(0.0f, std::min(near, beyond - far)));
        }
    }
}

// Lines spaced as lines growing by `grading` a line from `spacing` at the surface and at the
// line's ends grow them: a row at depth z no wider than spacing + (grading.rows - 1) z, a
// column x beyond the line's ends likewise with grading.columns; the rows above the deepest
// surface electrode's (water rows) as they are, the line's columns no wider than `spacing`.
void grade_from_line(const ModelSettings& s, int first, int last, float spacing,
                     MeshGrading grading, Widest& w) {
    const int mx = s.nx_nodes, mz = s.nz_nodes;
    const float down = grading.rows - 1.0f, out = grading.columns - 1.0f;
    const int top = floor_row(s); // the deepest surface electrode's row
    float x = 0.0f;
    for (int j = top; j < mz - 1; x += s.node_row_dz[j++])
        w.rows.narrow(j, spacing + down * x);
    x = 0.0f;
    for (int i = first - 1; i >= 0; x += s.node_col_dx[i--])
        w.columns.narrow(i, spacing + out * x);
    x = 0.0f;
    for (int i = last; i < mx - 1; x += s.node_col_dx[i++])
        w.columns.narrow(i, spacing + out * x);
    for (int i = first; i < last; ++i)
        w.columns.narrow(i, spacing);
}

// The widest intervals of the solver mesh: the rows near the surface electrodes and the lines
// around the buried ones; a graded mesh's as grade_from_line grades them from `line_spacing`
// (the node spacing, or a whole fraction of it).
Widest widest_intervals(const ModelSettings& s, bool graded, MeshGrading grading,
                        float line_spacing) {
    const int mx = s.nx_nodes, mz = s.nz_nodes;
    const int first = std::clamp(s.margin_columns - 1, 0, mx - 2);
    const int last = first + (s.nelec - 1) * s.nodes_per_spacing;
    const float node_spacing = s.node_col_dx[first];
    Widest w{Cuts(mz - 1), Cuts(mx - 1)};
    const std::vector<float> thickest = surface_row_limits(s);
    for (int j = 0; j < mz - 1; ++j)
        w.rows.narrow(j, thickest[std::size_t(j)]);
    if (graded) grade_from_line(s, first, last, line_spacing, grading, w);
    if (grades_buried(s)) grade_around_buried(s, first, last, node_spacing, w);
    if (grades_remote(s)) {
        grade_around_remote(s, first, last, node_spacing, w);
        narrow_near_remote(s, first, last, line_spacing, w);
    }
    return w;
}

// The lines of one axis of the solver mesh within the model's: solver interval k is the part
// of model interval from[k] that starts at the fraction part[k] of it, width[k] wide.
struct AxisCut {
    std::vector<int> from;
    std::vector<float> part, width;
    int added = 0;
};

// The model's intervals `widths` cut as `cuts` says: at its cuts first, each piece then into
// the fewest equal parts no wider than its widest.
AxisCut cut_axis(const float* widths, const Cuts& cuts) {
    AxisCut a;
    for (std::size_t i = 0; i < cuts.widest.size(); ++i) {
        std::vector<float> ends = cuts.at[i];
        ends.insert(ends.begin(), 0.0f);
        ends.push_back(1.0f);
        const float w = widths[i], widest = cuts.widest[i];
        for (std::size_t e = 0; e + 1 < ends.size(); ++e) {
            const float piece = w * (ends[e + 1] - ends[e]);
            const int parts = piece > widest ? int(std::ceil(piece / widest)) : 1;
            for (int p = 0; p < parts; ++p) {
                a.width.push_back(piece / float(parts));
                a.from.push_back(int(i));
                a.part.push_back(ends[e] + (ends[e + 1] - ends[e]) * float(p) / float(parts));
            }
            a.added += parts;
        }
        --a.added;
    }
    return a;
}

// The padding `steps` of one side, outward from the model's edge `edge` unit spacings beyond
// the line's end, cut around the remote electrodes that stand `held` beyond it (a line through
// each) as the model's columns are (grade_around_remote).
std::vector<float> graded_padding(const std::vector<float>& steps, float edge,
                                  const std::vector<float>& held, float node_spacing) {
    if (held.empty() || steps.empty()) return steps;
    std::vector<float> lines = line_positions(steps.data(), int(steps.size()));
    for (float& v : lines)
        v += edge;
    std::vector<Graded> at;
    for (const float h : held)
        at.push_back({h, node_spacing});
    Cuts cuts(int(steps.size()));
    grade_axis(
        lines, at, 0.1f * node_spacing, [](int) { return true; }, cuts);
    return cut_axis(steps.data(), cuts).width;
}

} // namespace

Reach reach_for_span(float span) {
    return {reach_per_span * span, reach_per_span * span};
}

double farthest_remote_pair(const ModelSettings& s) {
    const double last = s.nelec - 1;
    double far =
        std::hypot(double(s.p2_remote_x) - s.c2_remote_x, double(s.p2_remote_y) - s.c2_remote_y);
    for (const auto& [x, y] :
         {std::pair{s.c2_remote_x, s.c2_remote_y}, std::pair{s.p2_remote_x, s.p2_remote_y}})
        far = std::max({far, std::hypot(double(x), double(y)), std::hypot(x - last, double(y))});
    return far;
}

namespace {

// The values of model cell (i, j) (from 1) that the calculation gives its conductivities, as
// set_code2res and the complex runs read them: the tank's wall outside a tank model's tank.
struct CellGround {
    float rho = 0.0f, m = 0.0f, cexp = 0.0f, tau = 0.0f;
    bool operator==(const CellGround& o) const {
        return rho == o.rho && m == o.m && cexp == o.cexp && tau == o.tau;
    }
};
CellGround cell_ground(const ModelSettings& s, int i, int j) {
    if (s.tank_model == 1 &&
        !(i > s.tank_left_column && i < s.tank_right_column && j < s.tank_bottom_row))
        return {s.tank_wall_resistivity};
    const std::size_t at = std::size_t(index2d(i, j, s.nx_cells));
    CellGround g{s.model_resistivities[s.resistivity_codes[at]]};
    if (s.nip > 0) g.m = s.model_chargeabilities[s.ip_codes[at]];
    if (s.ntau > 0) {
        g.cexp = s.model_cexps[s.cexp_codes[at]];
        g.tau = s.model_taus[s.tau_codes[at]];
    }
    return g;
}

} // namespace

// The rule that gives the electrodes within a remote electrode's sides its potentials at points
// beside it (fd::add_surface_points) stands for the ground at the electrode by that beside the
// remote electrode, on whichever side. Against the exact solution of a vertical contact, 13
// electrodes a spacing apart and 10:1 contacts either way 0 to 8 spacings from C2's x, the error
// of the larger of the datum and C2's share reached 224 % with C2 a spacing off the line beside
// an electrode and the contact a spacing from its x (9.7 % at two spacings, 2.7 % at four), 100 %
// with C2 midway between two electrodes and the contact 1.5 to 3.5 spacings from it (16 % at
// eight), and up to 715 % with C2 2 to 6 spacings off; 5 % contacts 1.5 to 5 % (52 % at worst).
// It reaches far: C2 48 spacings beside the end of those 13 electrodes 70 %, 60 spacings 36 %;
// 40 spacings beside the middle of 41 electrodes 29 %, 80 spacings 3.8 %, 160 spacings 0.84 %,
// on every road at 6 and 16 nodes a spacing. Beyond the line's end by its side distance or more,
// where no electrode stands within its sides, the same contacts read within 2.2 %. Far off the
// line the error of C2's part falls as L^2 / y^3 (L the line's length, y C2's distance off it):
// over 100:1 contacts 2 to 30 spacings from C2's x, C2 on the resistive side, 10 electrodes with
// C2 beside the last 72, 90 and 173 spacings off read 7.4, 3.65 and 0.85 %; 41 electrodes with
// C2 beside the middle 200, 320 and 400 spacings off 5.7, 2.1 and 1.5 %; 61 electrodes 400
// spacings beside the last 2.0 %, 614 beside the middle or the last 0.95 % (the line's own data
// 0.8 to 0.9 %; the quadrilaterals' 2.2 % at 6 nodes). From far_beside_line times L^(2/3) off
// the line it holds.
// Ground mirrored about C2's x is not enough: a change of the ground near the line that keeps it
// mirrored moves the potential at an electrode within the sides, not at the side points it is
// taken at. 21 electrodes over 100 ohm-m, C2 3 spacings beside the middle, 4 nodes a spacing:
// against the first-order change of the data (the half-space's Green's functions over the
// changed blocks), in parts of the change the datum's largest block makes, a 1 % change of the
// top half spacing within a spacing either side of C2's x moved the data 1.2 off it, of the top
// quarter spacing 1 to 2 spacings either side 1.3, 2 to 3 spacings 0.56, 3 to 4 spacings 0.23, and
// at the line's ends 0.04 (the first-order error itself).
constexpr double far_beside_line = 40.0;

double remote_far_off_line(const ModelSettings& s) {
    return far_beside_line * std::cbrt(std::pow(std::max(s.nelec - 1, 1), 2));
}

namespace {

// Whether every column of the model's cells holds the values and node depths of the first:
// ground the same all along the line.
bool same_along_line(const ModelSettings& s) {
    const int nx = s.nx_nodes, nz = s.nz_nodes;
    const auto depth = [&](int i, int j) {
        return double(s.node_z[std::size_t(i - 1) * nz + std::size_t(j - 1)]);
    };
    for (int i = 2; i <= nx; ++i)
        for (int j = 1; j <= nz; ++j)
            if ((i < nx && j < nz && !(cell_ground(s, i, j) == cell_ground(s, 1, j))) ||
                std::fabs(depth(i, j) - depth(1, j)) > 1e-4)
                return false;
    return true;
}

} // namespace

RemoteBeside remote_beside_unheld(const ModelSettings& s) {
    RemoteBeside beside;
    if (s.remote_electrodes <= 0 || s.cylinder_model || s.nelec < 1 || s.nx_cells < 1 ||
        !uses_remote_electrodes(s, s.array_type) || same_along_line(s))
        return beside;
    const float at[2] = {s.c2_remote_x, s.p2_remote_x}, strike[2] = {s.c2_remote_y, s.p2_remote_y};
    // The sides as on dry ground: over shallow water they stand no farther, so this refuses every
    // place where the side rule takes an electrode.
    beside.which = fd::remote_beside_within(at, strike, s.array_type == 4 ? 2 : 1, s.nelec,
                                            remote_far_off_line(s), beside.least);
    return beside;
}

namespace {

// How far a layered earth carries current beyond the mesh, from its conductivities `sigma`
// (cell (i, j) at index2d(i, j, nx_cells)) down model cell column `column` (from 1): sideways,
// at every rise of the resistivity downwards, the conductance of the rows above it times the
// resistivity below (the distance at which the ground below takes over from a conductive
// layer); downwards, at every fall, the transverse resistance of the rows above it divided by
// the resistivity below (the thickness of the ground below that passes current as the
// resistive layer does).
struct LayerReach {
    double side = 0.0, depth = 0.0;
};
LayerReach layer_reach(const ModelSettings& s, const float* sigma, int column) {
    LayerReach r;
    double conductance = 0.0, resistance = 0.0;
    for (int j = 1; j <= s.nz_cells; ++j) {
        const double cell = sigma[index2d(column, j, s.nx_cells)];
        if (j > 1) {
            const double above = sigma[index2d(column, j - 1, s.nx_cells)];
            if (cell < above) r.side = std::max(r.side, conductance / cell);
            if (cell > above) r.depth = std::max(r.depth, resistance * cell);
        }
        conductance += s.node_row_dz[j - 1] * cell;
        resistance += s.node_row_dz[j - 1] / cell;
    }
    return r;
}

// The farthest pairs a buried electrode makes with any other electrode, in the section plane
// and with the other's mirror image in the surface (a half-space's potential holds that image),
// and the depth of the deepest buried electrode; all 0 without buried electrodes.
struct BuriedReach {
    float direct = 0.0f, image = 0.0f, deepest = 0.0f;
};
BuriedReach buried_reach(const ModelSettings& s) {
    BuriedReach r;
    if (s.nborehole_nodes <= 0 || s.nx_nodes < 2 || s.nz_nodes < 1) return r;
    const std::vector<Electrode> at = electrode_places(s);
    for (std::size_t b = std::size_t(s.nelec); b < at.size(); ++b) {
        r.deepest = std::max(r.deepest, at[b].depth);
        for (std::size_t o = 0; o < at.size(); ++o)
            if (o != b) {
                r.direct = std::max(r.direct, distance(at[b], at[o]));
                r.image =
                    std::max(r.image, std::hypot(at[b].x - at[o].x, at[b].depth + at[o].depth));
            }
    }
    return r;
}

// Whether a remote electrode stands farther off the line along strike than strike_dense_from
// over ground that is not one medium throughout: flat, every cell of one resistivity and, with
// chargeabilities or Cole-Cole values, of one of each. The ratio rule of the strike transform is
// exact on one medium.
bool far_off_line_on_varied_ground(const ModelSettings& s) {
    if (s.remote_electrodes <= 0) return false;
    if (std::fabs(s.c2_remote_y) <= strike_dense_from &&
        std::fabs(s.p2_remote_y) <= strike_dense_from)
        return false;
    if (s.tflag > 0 || !s.cell_conductivity) return true;
    const int cells = s.nx_cells * s.nz_cells;
    auto varies = [cells](const auto* v) {
        return v && std::any_of(v, v + cells, [&](auto x) { return x != v[0]; });
    };
    if (varies(s.cell_conductivity)) return true;
    if (s.nip > 0 && varies(s.cell_conductivity_ip)) return true;
    return (s.ntau > 0 && varies(s.tau_codes)) || (s.ncip > 0 && varies(s.cexp_codes));
}

} // namespace

bool chargeability_varies(const ModelSettings& s) {
    if (s.nip <= 0 || !s.cell_conductivity || !s.cell_conductivity_ip) return false;
    const int cells = s.nx_cells * s.nz_cells;
    double first = NAN;
    for (int c = 0; c < cells; ++c) {
        if (!(s.cell_conductivity[c] > 0.0f)) continue;
        const double factor = double(s.cell_conductivity_ip[c]) / double(s.cell_conductivity[c]);
        if (std::isnan(first)) first = factor;
        // The products of one factor with the cells' conductivities differ from it by their
        // rounding, some 6e-8.
        if (std::fabs(factor - first) > 1e-6 * first) return true;
    }
    return false;
}

// The non-linear run integrates each pair's imaginary part on the spline of its real part, the
// ratio of the two parts' samples a spline of its own; over a resistive cover that is not
// chargeable on a chargeable base that ratio rises from the cover's phase to the base's across
// the wavenumbers of the cover's thickness, and the settings' 12 follow it too coarsely. Over 2
// and 5 m of 2000 and 20000 ohm-m (m 0) on 20 ohm-m (m 0.1), 25 electrodes 1 m apart, the
// dipole-dipole IP read up to 3.65 % off the complex layered earth at 8 and 16 nodes a spacing
// (5 m of 2000 ohm-m), the pole-dipole 2.37 %; on the linear IP's wavenumbers (a step of 0.36)
// 2.05 and 2.05 %, where the resistivities read 2.09 % off; 20000 ohm-m (m 0.1) 1 m thick on 20
// ohm-m (m 0.01) 0.47 % at 16 nodes (0.65 %). On coarser meshes the settings' step holds the
// data nearer, its own error offsetting the mesh's, where the finer step's error falls with the
// mesh: with a remote electrode a spacing beside the middle of the line the data read 1.62, 0.43
// and 0.35 % off at 4, 6 and 16 nodes a spacing, on the finer step 1.41, 0.81 and 0.21 %; the IP
// of cross-hole dipoles 1 m deep 0.76, 1.80 and 1.42 % at 4, 8 and 16 nodes, on the finer step
// 2.45 % at 4. Below 8 nodes a spacing the run keeps the settings' wavenumbers, and the thick
// covers read as before there (2 m of 20000 ohm-m (m 0) on 20 ohm-m (m 0.1) the dipole-dipole IP
// 3.0 % off at 4 nodes, 2.0 % on the finer step).
constexpr int finer_nonlinear_from_nodes = 8;

bool finer_nonlinear_wavenumbers(const ModelSettings& s) {
    return s.nodes_per_spacing >= finer_nonlinear_from_nodes;
}

double layer_side_reach(const ModelSettings& s) {
    double side = 0.0;
    if (s.cell_conductivity && s.nx_cells > 0)
        for (const int i : {1, s.nx_cells})
            side = std::max(side, layer_reach(s, s.cell_conductivity, i).side);
    return side;
}

double layer_first_wavenumber(const ModelSettings& s) {
    const double side = layer_side_reach(s);
    return side > 0.0 ? layer_wavenumber / side : INFINITY;
}

double layer_reach_followed(double first) {
    return first > 0.0 ? std::min(farthest_layer_reach, layer_wavenumber / first)
                       : farthest_layer_reach;
}

LayerHold layer_reach_held(const ModelSettings& s, const SolverMesh& mesh, PrecisionRoad road) {
    LayerHold hold;
    const double per_row = held_per_row(road);
    if (!std::isfinite(per_row) || !s.cell_conductivity || s.nx_cells <= 0) return hold;
    // The rises of the model's outermost columns, which the ground beyond the mesh continues
    // (as layer_side_reach), against the mesh rows above each.
    const double regular_row = mesh.nodes_per_spacing > 0 ? 0.5 / mesh.nodes_per_spacing : 0.0;
    for (const int i : {1, s.nx_cells}) {
        double conductance = 0.0, depth = 0.0, thinnest = INFINITY, most = 0.0;
        double coupling = 0.0, regular = INFINITY;
        for (int j = 1; j <= s.nz_cells; ++j) {
            const double cell = s.cell_conductivity[index2d(i, j, s.nx_cells)];
            if (j > 1 && cell < s.cell_conductivity[index2d(i, j - 1, s.nx_cells)]) {
                // The ground above the rise counts as thick as its conductance would be in its
                // most conductive layer (held_per_row): the depth on two layers, less where a
                // resistive layer lies between a conductive one and the rise.
                const double thick =
                    conductance < most * depth * (1.0 - 1e-9) ? conductance / most : depth;
                const double fourth = std::pow(thick, 0.25);
                // Rows thinner than half a node spacing count by their couplings against the
                // ground's conductance (held_per_row), as far as the rows of the mesh would.
                const double rows =
                    std::max(thinnest * fourth,
                             std::min(std::sqrt(conductance / coupling), regular * fourth));
                const LayerHold rise{conductance / cell, per_row * rows, depth, thinnest, thick};
                if (rise.reach * hold.held > hold.reach * rise.held) hold = rise;
            }
            for (int r = mesh.row(j); r < mesh.row(j + 1); ++r) {
                const double row = mesh.row_dz[std::size_t(r - 1)];
                thinnest = std::min(thinnest, row);
                coupling += cell / row;
                if (row >= regular_row) regular = std::min(regular, row);
            }
            conductance += s.node_row_dz[j - 1] * cell;
            depth += s.node_row_dz[j - 1];
            most = std::max(most, cell);
        }
    }
    return hold;
}

Reach reach_for_model(const ModelSettings& s, float span) {
    Reach r = reach_for_span(std::max(span, span_per_line * float(s.nelec - 1)));
    // The ground below is every column; beyond the sides, the model's outermost columns.
    if (s.cell_conductivity && s.nx_cells > 0)
        for (int i = 1; i <= s.nx_cells; ++i) {
            const LayerReach layer = layer_reach(s, s.cell_conductivity, i);
            r.depth = std::max(r.depth, reach_per_layer * float(layer.depth));
        }
    const float layered = float(layer_side_reach(s));
    const float layer_side =
        (s.nip > 0 || s.ntau > 0 ? chargeable_reach_per_layer : reach_per_layer) * layered;
    // The layering's reach beyond the widest datum's.
    r.side = std::max(r.side, reach_per_span * span + layer_side);
    r.depth = std::max(r.depth, depth_per_layer * layered);
    const float remote =
        s.remote_electrodes > 0 ? remote_per_distance * float(farthest_remote_pair(s)) : 0.0f;
    r.side = std::max(r.side, remote);
    r.depth = std::max(r.depth, remote);
    const BuriedReach buried = buried_reach(s);
    if (buried.direct > 0.0f) {
        r.side = std::max(r.side, buried_per_distance *
                                      (buried.direct + layer_reaches_beyond_buried * layer_side));
        r.depth = std::max(r.depth, buried.deepest + buried_per_distance * buried.direct);
    }
    const float last = float(s.nelec - 1);
    if (s.remote_electrodes > 0)
        for (const float x : {s.c2_remote_x, s.p2_remote_x}) {
            if (x < 0.0f) r.hold_left = std::max(r.hold_left, -x);
            if (x > last) r.hold_right = std::max(r.hold_right, x - last);
        }
    // Off the line along strike, a remote electrode's potentials are carried by the wavenumbers
    // below 1/|y|, whose solutions spread as far sideways: the columns grow gently out to that
    // distance on both sides (1000 m off a line of 1 m, a half-space's potentials 1.6 % off
    // without, 1.0 % with).
    if (s.remote_electrodes > 0)
        for (const float y : {s.c2_remote_y, s.p2_remote_y}) {
            r.hold_left = std::max(r.hold_left, std::fabs(y));
            r.hold_right = std::max(r.hold_right, std::fabs(y));
        }
    return r;
}

bool reach_wavenumbers(const ModelSettings& s, double first, model::SurveyInputs& in,
                       bool remote_pairs, int most, bool linear_ip) {
    if (in.nky < 2 || !(first > 0.0) || !(in.ky_max > first)) return true;
    double lowest = INFINITY; // the first wavenumber the pairs need
    if (remote_pairs && s.remote_electrodes > 0) lowest = 1.0 / farthest_remote_pair(s);
    const BuriedReach buried = buried_reach(s);
    if (buried.image > 0.0f) lowest = std::min(lowest, image_wavenumber / double(buried.image));
    lowest = std::min(lowest, layer_first_wavenumber(s));
    const double span = std::log(double(in.ky_max) / first);
    // The wavenumbers below the first the pairs or the layering need at a step of `step`.
    auto below = [&](double step) {
        return first > lowest ? int(std::ceil(std::log(first / lowest) / step)) : 0;
    };
    // Off the line, the fewest more between the first and the last that bring their step to
    // strike_step, as far as `most` leaves room beside those below.
    if (remote_pairs && far_off_line_on_varied_ground(s))
        for (int n = in.nky + 1; span / double(in.nky - 1) > strike_step; ++n) {
            if (n + below(span / double(n - 1)) > most) break;
            in.nky = n;
        }
    bool reached = true;
    double from = first; // the first wavenumber of the run
    if (first > lowest) {
        const double step = span / double(in.nky - 1);
        const int needed = below(step);
        const int more = std::min(needed, most - in.nky);
        if (more > 0) {
            in.nky += more;
            in.ky_min = float(double(in.ky_min) * std::exp(-double(more) * step));
            from = first * std::exp(-double(more) * step);
        }
        reached = more >= needed;
    }
    // The passes of a linear IP model whose chargeability varies: the fewest from the run's first,
    // no higher than the settings' first, to its last at a step of ip_step, as far as `most`
    // allows.
    if (linear_ip && chargeability_varies(s)) {
        if (from > double(s.ky_min)) {
            from = double(s.ky_min);
            in.ky_min = s.ky_min;
        }
        const int fine = int(std::ceil(std::log(double(in.ky_max) / from) / ip_step - 1e-9)) + 1;
        in.nky = std::max(in.nky, std::min(fine, most));
    }
    return reached;
}

float widest_datum_span(const ModelSettings& s) {
    const float line = float(std::max(s.nelec - 1, 1));
    if (s.ndata <= 0 || !standard_array(s.array_type)) return line;
    int widest = 1;
    for (int d = 0; d < s.ndata; ++d) {
        const DatumElectrodes e = datum_electrodes(s, s.array_type, d);
        int low = s.nelec, high = 1;
        for (int x : {e.c1, e.c2, e.p1, e.p2})
            if (x >= 1 && x <= s.nelec) {
                low = std::min(low, x);
                high = std::max(high, x);
            }
        widest = std::max(widest, high - low);
    }
    return float(widest);
}

bool potentials_reach(const ModelSettings& s, float solved) {
    return potentials_reach(s, solved, widest_datum_span(s));
}

bool potentials_reach(const ModelSettings& s, float solved, float span) {
    if (span <= solved) return true;
    const SolverMesh needed(s, reach_for_model(s, span)), had(s, reach_for_model(s, solved));
    return needed.left <= had.left && needed.right <= had.right && needed.below <= had.below;
}

SolverMesh::SolverMesh(const ModelSettings& s, const Reach& reach, int max_padding,
                       bool split_lines, MeshGrading grading)
    : model_nx_(s.nx_nodes), model_nz_(s.nz_nodes) {
    const int mx = s.nx_nodes, mz = s.nz_nodes;
    const int first = s.margin_columns - 1, last = first + (s.nelec - 1) * s.nodes_per_spacing;
    const bool graded =
        grading.rows > 1.0f && grading.columns > 1.0f && max_padding > 0 && split_lines;

    // The model's lines, some cut finer: solver row r (0-based) lies in model row row_from_[r]
    // from the fraction row_part_[r] of it on, and likewise the columns.
    Widest widest{Cuts(mz - 1), Cuts(mx - 1)};
    // A graded mesh's line columns are cut into equal parts no wider than a quarter of a unit
    // spacing: the electrodes keep a column every nodes_per_spacing.
    const float node_spacing = s.node_col_dx[std::clamp(first, 0, mx - 2)];
    const int line_parts =
        graded ? std::max(1, int(std::ceil(node_spacing / graded_line_spacing - 1e-3f))) : 1;
    nodes_per_spacing = s.nodes_per_spacing * line_parts;
    if (max_padding > 0 && split_lines)
        widest = widest_intervals(s, graded, grading, node_spacing / float(line_parts));
    AxisCut rows = cut_axis(s.node_row_dz, widest.rows);
    AxisCut columns = cut_axis(s.node_col_dx, widest.columns);

    // The padding grows from the outermost lines (of the graded mesh, cut as it is; else the
    // model's own).
    float left_width = 0.0f, right_width = 0.0f, depth = 0.0f;
    for (int i = 0; i < first; ++i)
        left_width += s.node_col_dx[i];
    for (int i = last; i < mx - 1; ++i)
        right_width += s.node_col_dx[i];
    for (int j = 0; j < mz - 1; ++j)
        depth += s.node_row_dz[j];
    const float by = graded ? std::min(grading.columns, growth) : growth;
    const float outer_left = graded ? columns.width.front() : s.node_col_dx[0];
    const float outer_right = graded ? columns.width.back() : s.node_col_dx[mx - 2];
    const float outer_below = graded ? rows.width.back() : s.node_row_dz[mz - 2];
    const Padding padded_left =
        padding(left_width, outer_left, reach.side, max_padding, reach.hold_left,
                lines_beyond(s.node_col_dx + first - 1, first, -1, reach.hold_left), by);
    const Padding padded_right =
        padding(right_width, outer_right, reach.side, max_padding, reach.hold_right,
                lines_beyond(s.node_col_dx + last, mx - 1 - last, 1, reach.hold_right), by);
    // The remote electrodes beyond the line's ends, as far beyond them.
    std::vector<float> held_left, held_right;
    if (max_padding > 0 && grades_remote(s))
        for (const float x : {s.c2_remote_x, s.p2_remote_x}) {
            if (x < 0.0f) held_left.push_back(-x);
            if (x > float(s.nelec - 1)) held_right.push_back(x - float(s.nelec - 1));
        }
    const std::vector<float> pad_left =
        graded_padding(padded_left.steps, left_width, held_left, node_spacing);
    const std::vector<float> pad_right =
        graded_padding(padded_right.steps, right_width, held_right, node_spacing);
    const float below_by = graded             ? std::min(grading.rows, growth)
                           : grades_remote(s) ? graded_growth
                                              : growth;
    const std::vector<float> pad_below =
        padding(depth, outer_below, reach.depth, max_padding, 0.0f, lines_beyond_held, below_by)
            .steps;
    holds = padded_left.holds && padded_right.holds;
    left = int(pad_left.size());
    right = int(pad_right.size());
    below = int(pad_below.size());

    split = rows.added;
    split_columns = columns.added;
    row_from_ = std::move(rows.from);
    row_part_ = std::move(rows.part);
    col_from_ = std::move(columns.from);
    col_part_ = std::move(columns.part);
    nx = mx + split_columns + left + right;
    nz = mz + split + below;
    column_of_.assign(std::size_t(mx), 0);
    for (int k = int(col_from_.size()) - 1; k >= 0; --k)
        if (col_part_[std::size_t(k)] == 0.0f)
            column_of_[std::size_t(col_from_[std::size_t(k)])] = left + k;
    column_of_[std::size_t(mx - 1)] = left + int(col_from_.size());
    row_of_.assign(std::size_t(mz), 0);
    for (int k = int(row_from_.size()) - 1; k >= 0; --k)
        if (row_part_[std::size_t(k)] == 0.0f) row_of_[std::size_t(row_from_[std::size_t(k)])] = k;
    row_of_[std::size_t(mz - 1)] = int(row_from_.size());
    if (s.electrode_water)
        for (int e = 0; e < s.nelec; ++e)
            electrode_rows.push_back(row(s.electrode_water[e] + 1) - 1);

    col_dx.assign(pad_left.rbegin(), pad_left.rend());
    col_dx.insert(col_dx.end(), columns.width.begin(), columns.width.end());
    col_dx.insert(col_dx.end(), pad_right.begin(), pad_right.end());
    // The model's first column stays at x = 0, the padding to its left at negative x: a mesh
    // widened for a conductive layer over a resistive base may reach a million spacings beyond
    // the line, where single precision counted from its left edge would put the electrodes'
    // columns (a sixteenth of a spacing apart) on one value. The model's columns stand where
    // its node tables put them.
    col_x.assign(std::size_t(nx), 0.0f);
    model::column_positions(col_dx.data(), nx, left, col_x.data());
    row_dz = std::move(rows.width);
    row_dz.insert(row_dz.end(), pad_below.begin(), pad_below.end());
    place_nodes(s);
}

int SolverMesh::column(int model_column) const {
    return column_of_[std::size_t(std::clamp(model_column, 1, model_nx_) - 1)] + 1;
}

int SolverMesh::row(int model_row) const {
    return row_of_[std::size_t(std::clamp(model_row, 1, model_nz_) - 1)] + 1;
}

namespace {

// Where a solver line lies in the model's lines of one axis: in model interval `at` from the
// fraction `part` of it on (part 0 for a model line itself).
struct LineIn {
    int at = 0;
    float part = 0.0f;
};

// Solver line k (0-based, counted from the first model line) of an axis whose cut intervals
// are from / part, the model having `lines` lines: the last model line beyond the cut ones.
LineIn line_in(const std::vector<int>& from, const std::vector<float>& part, int k, int lines) {
    if (k < 0) return {0, 0.0f};
    if (k >= int(from.size())) return {lines - 1, 0.0f};
    return {from[std::size_t(k)], part[std::size_t(k)]};
}

// The value of a model node table (mz values a column) at a point within the model's lines:
// on the straight lines between the model's nodes around it.
float model_value(const float* table, int mz, const LineIn& c, const LineIn& r) {
    auto at = [&](int i, int j) { return table[std::size_t(i) * mz + j]; };
    auto down = [&](int i) {
        const float v = at(i, r.at);
        return r.part > 0.0f ? v + r.part * (at(i, r.at + 1) - v) : v;
    };
    const float v = down(c.at);
    return c.part > 0.0f ? v + c.part * (down(c.at + 1) - v) : v;
}

} // namespace

void SolverMesh::place_nodes(const ModelSettings& s) {
    // Node positions: the model's nodes where they are, nodes of split lines on the straight
    // lines between the model's nodes around them, padding columns at the depths of the model
    // column beside them, padding rows flat below the bottom row.
    const int mx = model_nx_, mz = model_nz_;
    const int rows = mz + split;            // the model's rows, split
    const int columns = mx + split_columns; // the model's columns, split
    node_x.assign(std::size_t(nx) * nz, 0.0f);
    node_z.assign(node_x.size(), 0.0f);
    for (int c = 0; c < nx; ++c) {
        const bool model_column = c >= left && c < left + columns;
        const LineIn mc = line_in(col_from_, col_part_, c - left, mx);
        for (int r = 0; r < nz; ++r) {
            const std::size_t at = std::size_t(c) * nz + r;
            const LineIn mr = line_in(row_from_, row_part_, std::min(r, rows - 1), mz);
            node_x[at] = model_column ? model_value(s.node_x, mz, mc, mr) : col_x[c];
            node_z[at] = model_value(s.node_z, mz, mc, mr);
            if (r >= rows) {
                float below_bottom = 0.0f;
                for (int k = rows; k <= r; ++k)
                    below_bottom += row_dz[std::size_t(k - 1)];
                node_z[at] += below_bottom;
            }
        }
    }
}

std::vector<int> SolverMesh::cell_sources() const {
    std::vector<int> from(std::size_t(nx - 1) * (nz - 1));
    for (int j = 1; j < nz; ++j)
        for (int i = 1; i < nx; ++i) {
            const int k = i - 1 - left;
            const int mi = k < 0                        ? 1
                           : k >= int(col_from_.size()) ? model_nx_ - 1
                                                        : col_from_[std::size_t(k)] + 1;
            const int mj =
                j <= int(row_from_.size()) ? row_from_[std::size_t(j - 1)] + 1 : model_nz_ - 1;
            from[std::size_t(index2d(i, j, nx - 1))] = index2d(mi, mj, model_nx_ - 1);
        }
    return from;
}

std::vector<float> SolverMesh::cells(const float* model_cells, int per_cell) const {
    const std::vector<int> from = cell_sources();
    std::vector<float> out(from.size() * std::size_t(per_cell));
    for (std::size_t c = 0; c < from.size(); ++c) {
        const float* values = model_cells + std::size_t(from[c]) * per_cell;
        std::copy(values, values + per_cell, out.begin() + c * std::size_t(per_cell));
    }
    return out;
}

} // namespace forward
