// Analytic potential of a layered earth that the solver tests compare against. Free of
// GoogleTest: the benchmarks may build it too.
#pragma once

namespace test_support {

/// Potential (V) at distance r on the surface of a layer of resistivity rho1 and thickness h over
/// a half-space of rho2, for a unit current (1 A) entering at the surface: the image series
/// rho1 / (2 pi) (1/r + 2 sum k^n / sqrt(r^2 + (2nh)^2)), k = (rho2 - rho1) / (rho2 + rho1),
/// n from 1 until k^(n-1) falls below 1e-16 (at most 4000 terms).
double two_layer_potential(double rho1, double rho2, double h, double r);

/// The same layer seen from below: potential (V) at distance r on the floor of the layer (water
/// under a surface that conducts no current) for a unit current entering on that floor:
/// rho1 rho2 / (2 pi (rho1 + rho2)) (1/r + (1 + k) sum k^(n-1) / sqrt(r^2 + (2nh)^2)).
double layer_floor_potential(double rho1, double rho2, double h, double r);

/// Potential (V) of a unit current (1 A) entering the ground at depth zs, at the point at depth zr
/// and horizontal distance r from it, in a layer of resistivity rho1 and thickness h over a
/// half-space of rho2 under a surface that conducts no current (h <= 0: a half-space of rho1).
/// By the Hankel integral of the solution in wavenumber l, a sum of e^(+-l z) in each of the
/// intervals the surface, the layer's floor and the source bound, less the point source's own
/// part 1 / (2 pi (sigma_above + sigma_below) R) (the conductivities on either side of the
/// source: none above it on the surface; R the distance), which is added in closed form.
/// Either point may lie on the surface, on the floor or anywhere else; r >= 0, and the two
/// points apart.
double buried_layer_potential(double rho1, double rho2, double h, double r, double zs, double zr);

} // namespace test_support
