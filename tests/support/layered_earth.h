// Analytic potential of a layered earth that the solver tests compare against. Free of
// GoogleTest: the benchmarks may build it too.
#pragma once

#include <array>
#include <complex>
#include <vector>

namespace test_support {

/// Nodes and weights of 16-point Gauss-Legendre quadrature on [-1, 1], by Newton's iteration on
/// the Legendre polynomial from the Chebyshev guesses.
struct GaussRule {
    std::array<double, 16> x{}, w{};
};
const GaussRule& gauss_legendre_16();

/// Potential (V) at distance r on the surface of a layer of resistivity rho1 and thickness h over
/// a half-space of rho2, for a unit current (1 A) entering at the surface: the image series
/// rho1 / (2 pi) (1/r + 2 sum k^n / sqrt(r^2 + (2nh)^2)), k = (rho2 - rho1) / (rho2 + rho1),
/// n from 1 until k^(n-1) falls below 1e-16; where that takes more than 4000 terms (|k| above
/// 0.991, a contrast above about 200), layered_potential of the same earth.
double two_layer_potential(double rho1, double rho2, double h, double r);

/// The same layer seen from below: potential (V) at distance r on the floor of the layer (water
/// under a surface that conducts no current) for a unit current entering on that floor:
/// rho1 rho2 / (2 pi (rho1 + rho2)) (1/r + (1 + k) sum k^(n-1) / sqrt(r^2 + (2nh)^2)); where the
/// series takes more than 4000 terms, buried_layer_potential with both points on the floor.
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
/// The same of complex resistivities (one frequency's, or rho (1 + i m)): the solution of the
/// real ones with complex conductivities.
std::complex<double> buried_layer_potential(std::complex<double> rho1, std::complex<double> rho2,
                                            double h, double r, double zs, double zr);

/// One layer of a layered earth: its resistivity and thickness (the last layer, the half-space
/// below, takes no thickness).
struct Layer {
    double rho = 0.0, h = 0.0;
};

/// Potential (V) at distance r on the surface of the layers `earth` (from the top) for a unit
/// current entering at the surface, by the Hankel integral of the resistivity transform T(l):
/// (1/(2 pi)) (rho1 / r + int_0^inf (T(l) - rho1) J0(l r) dl), T of the half-space its
/// resistivity and, upwards, (T + rho tanh(l h)) / (1 + T tanh(l h) / rho). The integral runs on
/// 16-point Gauss-Legendre panels that double in width from 1e-16 of 1/r until they are a quarter
/// period of J0 or a quarter of the thinnest layer's reciprocal wide, out to where e^(-2 l h1)
/// falls below 1e-20; the part below 1e-16/r is the rectangle there. It follows contrasts of
/// 1e6 and layers whose conductance carries current 1e8 times r sideways.
double layered_potential(const std::vector<Layer>& earth, double r);

/// The same of complex resistivities (one frequency's, or rho (1 + i m)).
struct ComplexLayer {
    std::complex<double> rho;
    double h = 0.0;
};
std::complex<double> layered_potential(const std::vector<ComplexLayer>& earth, double r);

} // namespace test_support
