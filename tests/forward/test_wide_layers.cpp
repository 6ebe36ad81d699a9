// Layered ground that carries the current far beyond the line: a conductive layer over a very
// resistive base. The solver mesh reaches as far as the layering carries the current, up to a
// million unit spacings beyond the line, and every road of the calculation takes that mesh.
#include "fixture.h"

#include "forward/apparent.h"
#include "support/layered_earth.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace forward_test;
using test_support::Layer;

namespace {

// A pole-pole line of `nelec` electrodes 1 m apart at `nodes` nodes a spacing over `earth`
// (layers from the top, the last the base): grid lines every quarter metre down to 2 m, at every
// layer boundary and growing below, the rows coded by the layer they lie in. With
// `chargeabilities` the layers' IP values follow, one for each.
std::string layered_line(int nelec, int nodes, const std::vector<Layer>& earth,
                         const std::vector<double>& chargeabilities = {}) {
    std::vector<double> bounds;
    double top = 0.0;
    for (std::size_t i = 0; i + 1 < earth.size(); ++i)
        bounds.push_back(top += earth[i].h);
    std::vector<double> depths;
    for (double d = 0.25; d <= 2.0; d += 0.25)
        depths.push_back(d);
    for (double step = 0.5, d = 2.0; d < 40.0 + bounds.back(); step *= 1.25)
        depths.push_back(d += step);
    depths.insert(depths.end(), bounds.begin(), bounds.end());
    std::sort(depths.begin(), depths.end());
    depths.erase(std::unique(depths.begin(), depths.end(),
                             [](double a, double b) { return std::fabs(a - b) < 0.05; }),
                 depths.end());
    std::ostringstream codes;
    double above = 0.0;
    for (double d : depths) {
        codes << std::count_if(bounds.begin(), bounds.end(), [&](double b) {
            return above >= b - 1e-9;
        }) << "\n";
        above = d;
    }
    std::ostringstream f;
    f << "Layers\n" << nelec << "\n8\n0\n1.0\n2\n0 1\n" << earth.size() << "\n" << nodes << "\n";
    for (const Layer& l : earth)
        f << l.rho << " ";
    f << "\n" << depths.size() << "\n";
    for (double d : depths)
        f << d << " ";
    f << "\n" << codes.str();
    if (!chargeabilities.empty()) {
        f << "IP present\n" << chargeabilities.size() << "\n";
        for (double m : chargeabilities)
            f << m << " ";
        f << "\n" << codes.str();
    }
    f << "2\n";
    return f.str();
}

// The roads of the calculation: the three finite-difference formulations, the band, sparse and
// quadrilateral finite elements (not yet), linear IP by differences and elements, non-linear IP.
struct Road {
    const char* name;
    int fem, fd_type, sparse, variant, nonlinear;
    bool ip;
};
const Road five_point{"five-point", 0, 1, 0, 0, 0, false};
const Road element_roads[] = {{"band elements", 1, 1, 0, 0, 0, false},
                              {"sparse elements", 1, 1, 1, 0, 0, false},
                              {"linear IP, elements", 1, 1, 0, 0, 0, true},
                              {"non-linear IP", 1, 1, 0, 0, 1, true}};

// Reads `text` and calculates it on `road`; the apparent resistivities, or none when the
// calculation gave no data.
std::vector<float> calculate(CommandFixture& f, const std::string& text, const Road& road) {
    ModelSettings& m = f.r.m;
    f.read(f.home.write("layers.mod", text));
    EXPECT_EQ(m.model_read, 1) << f.h.output();
    m.fem = road.fem;
    m.fd_type = road.fd_type;
    m.sparsefem = road.sparse;
    m.fem_variant = road.variant;
    m.complex_ip_model = road.nonlinear;
    f.calculate();
    if (m.data_ready != 1) return {};
    return std::vector<float>(m.app_resistivity, m.app_resistivity + m.ndata);
}

} // namespace

// A 15-electrode line at 8 nodes a spacing over 1 ohm-m 10 m thick on 100000 ohm-m: the mesh
// reaches two million spacings beyond the line, where the element roads' node positions, in
// single precision counted from the mesh's left edge, put the electrodes' columns an eighth of
// a spacing apart on one value: "the finite-element matrix could not be factorised" on the band
// and sparse roads and both IP roads by elements, where the five-point road calculated the
// model. Measured now: every element road within 0.11 % of the five-point road's data.
TEST(WideLayers, ElementRoadsTakeTheMeshOfTheDifferences) {
    CommandFixture f(61, 4000);
    const std::string text = layered_line(15, 8, {{1.0, 10.0}, {100000.0}}, {0.01, 0.03});
    const std::vector<float> differences = calculate(f, text, five_point);
    ASSERT_FALSE(differences.empty()) << f.h.output();
    for (const Road& road : element_roads) {
        SCOPED_TRACE(road.name);
        const std::vector<float> elements = calculate(f, text, road);
        ASSERT_EQ(elements.size(), differences.size()) << f.h.output();
        double worst = 0.0;
        for (std::size_t d = 0; d < elements.size(); ++d)
            worst = std::max(worst, std::fabs(double(elements[d]) / differences[d] - 1.0));
        EXPECT_LT(worst, 0.0012);
    }
}
