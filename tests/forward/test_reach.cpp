// The solver mesh reaches the widest datum of the set being calculated: homogeneous lines with
// shallow grids give the half-space value for every datum of the standard sets, padding cells
// take the nearest model cell's values, and the model keeps its own lines.
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/configurations/config_file.h"
#include "forward/configurations/configurations.h"
#include "forward/mesh_reach.h"
#include "model/datum_points.h"
#include "model/solver_io.h"
#include "model/utilities.h"
#include "support/borehole_text.h"
#include "support/layered_earth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace forward_test;
using test_support::read_file;

namespace {

// Depth lines of a line model: the default ones (21 spacings deep), the array's own default
// ones, or explicit ones from 0.25 down to 12 spacings.
enum class Depths { generic = 0, array_own = 1, explicit_12 = 2 };

// A line of `nelec` electrodes at 4 nodes a spacing with 16 grid rows at `depths`. `blocks`
// holds the block line, the resistivities and the nodes a spacing, and `rows` the 16 rows of
// block codes; by default a 100 ohm-m half-space of one block a row. The offset arrays stand
// one unit spacing off the line.
std::string
line_model(int nelec, int file_code, Depths depths, const std::string& blocks = "0 1\n1\n4\n100\n",
           const std::string& rows = "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n") {
    std::ostringstream f;
    f << "Line model\n" << nelec << "\n8\n0\n1.0\n" << int(depths) << "\n" << blocks << "16\n";
    if (depths == Depths::explicit_12)
        f << "0.25 0.5 0.75 1.0 1.3 1.65 2.05 2.5 3.05 3.7 4.5 5.5 6.8 8.3 10.0 12.0\n";
    f << rows << file_code << "\n";
    if (file_code == 8 || file_code == 10) f << "1.0\n";
    return f.str();
}

} // namespace

// On a 96-electrode line the standard sets reach 32 spacings deep and beyond the line's ends;
// the model's own grid stops at 12 or 21 spacings and 44 beyond the ends. Without the padding
// the dipole-dipole data read up to 35 % off, the Wenner and pole-pole data 20 %. The
// equatorial dipole-dipole data read up to 2.8 % off and the offset pole-dipole ones
// 2.0 % before their strike transform followed the ratio of the samples to a half-space's.
TEST(MeshReach, EveryDatumOfTheStandardSetsOnShallowGrids) {
    CommandFixture f(96, 16000);
    ModelSettings& m = f.r.m;
    struct Case {
        const char* name;
        int file_code;
        Depths depths;
        int fem;
        double tolerance;
    };
    const Case cases[] = {
        {"dipole-dipole, default depths, finite differences", 3, Depths::generic, 0, 0.02},
        {"dipole-dipole, default depths, finite elements", 3, Depths::generic, 1, 0.02},
        {"dipole-dipole, 12 spacings deep, finite elements", 3, Depths::explicit_12, 1, 0.02},
        {"Wenner, 12 spacings deep, finite differences", 1, Depths::explicit_12, 0, 0.02},
        {"pole-pole, default depths, finite elements", 2, Depths::generic, 1, 0.03},
        {"Wenner-Schlumberger, default depths, finite differences", 7, Depths::generic, 0, 0.02},
        {"equatorial dipole-dipole, own depths, finite differences", 8, Depths::array_own, 0, 0.02},
        {"equatorial dipole-dipole, 12 spacings deep, finite elements", 8, Depths::explicit_12, 1,
         0.02},
        {"offset pole-dipole, default depths, finite differences", 10, Depths::generic, 0, 0.02},
        {"offset pole-dipole, default depths, finite elements", 10, Depths::generic, 1, 0.02},
        // Rows of 0.45 spacings: 4.3 and 5.2 % before the solvers split them; 0.7 % after.
        {"pole-pole, own depths, finite differences", 2, Depths::array_own, 0, 0.01},
        {"pole-pole, own depths, finite elements", 2, Depths::array_own, 1, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.read(f.home.write("line.mod", line_model(96, c.file_code, c.depths)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        const int nx = m.nx_nodes, nz = m.nz_nodes;
        m.fem = c.fem;
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        EXPECT_GT(m.ndata, 1000);
        EXPECT_LT(f.worst(100.0), c.tolerance);
        // The padding is the solvers' alone.
        EXPECT_EQ(m.nx_nodes, nx);
        EXPECT_EQ(m.nz_nodes, nz);
    }
}

// Four levels of pole-pole data on a 96-electrode line: the mesh's sides and bottom take the
// ground beyond them as seen from the mesh's centre, half the line from a source at an end, and
// a mesh reaching two spans of the data alone read them up to 6.7 % high there (finite
// differences; finite elements 6.5 %), now 0.88 and 0.78 %.
TEST(MeshReach, FewLevelsOnALongLineReachAsFarAsTheStandardSets) {
    CommandFixture f(96, 16000);
    ModelSettings& m = f.r.m;
    for (const int fem : {0, 1}) {
        SCOPED_TRACE(fem);
        f.read(f.home.write("line.mod", line_model(96, 2, Depths::generic)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        m.fem = fem;
        m.n_a_spacings_wenner = m.nlev = 4;
        m.ndata = calc_datum_points(m, f.r.limits);
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        ASSERT_EQ(forward::widest_datum_span(m), 4.0f);
        EXPECT_LT(f.worst(100.0), 0.01);
    }
}

// A model of three resistivities (left block, right block, bottom row) padded on both sides and
// below: padding spacings grow by 1.5 from the model's outermost ones, the model's nodes move
// right by the left padding, and every padding cell takes the nearest model cell's value.
TEST(MeshReach, PaddingCellsTakeTheNearestModelCell) {
    CommandFixture f(96, 16000);
    ModelSettings& m = f.r.m;
    std::string rows;
    for (int row = 1; row <= 16; ++row)
        rows += row == 16 ? "22\n" : "01\n";
    const std::string text =
        line_model(20, 3, Depths::explicit_12, "0 2\n3\n4\n10 100 1000\n", rows);
    f.read(f.home.write("blocks.mod", text));
    ASSERT_EQ(m.model_read, 1) << f.h.output();

    const forward::SolverMesh mesh(m, {200.0f, 150.0f});
    ASSERT_GT(mesh.left, 0);
    ASSERT_GT(mesh.below, 0);
    EXPECT_EQ(mesh.right, mesh.left);
    EXPECT_EQ(mesh.nx, m.nx_nodes + mesh.left + mesh.right);
    EXPECT_EQ(mesh.nz, m.nz_nodes + mesh.below);
    EXPECT_FLOAT_EQ(mesh.col_dx[std::size_t(mesh.left - 1)], m.node_col_dx[0] * 1.5f);
    EXPECT_FLOAT_EQ(mesh.row_dz[std::size_t(m.nz_nodes - 1)], m.node_row_dz[m.nz_nodes - 2] * 1.5f);
    float side = 0.0f, depth = 0.0f;
    for (int i = 0; i < mesh.left + m.margin_columns - 1; ++i)
        side += mesh.col_dx[std::size_t(i)];
    for (float dz : mesh.row_dz)
        depth += dz;
    EXPECT_GE(side, 150.0f);
    EXPECT_LT(side - mesh.col_dx[0], 150.0f); // no column more than needed
    EXPECT_GE(depth, 200.0f);
    const float shift = mesh.col_x[std::size_t(mesh.left)];
    EXPECT_FLOAT_EQ(mesh.node_x[std::size_t(mesh.left + 3) * mesh.nz], m.node_col_x[3] + shift);
    const std::size_t bottom = std::size_t(mesh.nz - 1);
    EXPECT_FLOAT_EQ(mesh.node_z[bottom], depth);

    std::vector<float> model_cells(std::size_t(m.nx_cells) * m.nz_cells);
    for (int j = 1; j <= m.nz_cells; ++j)
        for (int i = 1; i <= m.nx_cells; ++i)
            model_cells[index2d(i, j, m.nx_cells)] = float(i + 1000 * j);
    const std::vector<float> cells = mesh.cells(model_cells.data(), 1);
    auto cell = [&](int i, int j) { return cells[std::size_t(index2d(i, j, mesh.nx - 1))]; };
    const int last = mesh.nx - 1, deepest = mesh.nz - 1;
    EXPECT_EQ(cell(1, 1), model_cells[0]); // left of column 1
    EXPECT_EQ(cell(mesh.left + 5, 3), model_cells[index2d(5, 3, m.nx_cells)]);
    EXPECT_EQ(cell(last, 2), model_cells[index2d(m.nx_cells, 2, m.nx_cells)]);
    EXPECT_EQ(cell(mesh.left + 7, deepest), model_cells[index2d(7, m.nz_cells, m.nx_cells)]);
    EXPECT_EQ(cell(last, deepest), model_cells.back());

    // The record's own conductivities in the solver's mesh: the corner cells far outside take
    // the corner values of the model.
    set_code2res(m, 0, m.model_chargeabilities, m.ip_codes, m.cell_conductivity_ip, m.nx_nodes,
                 m.nz_nodes, m.model_col_start, m.model_col_end, m.resistivity_codes,
                 m.cell_conductivity, m.model_resistivities);
    const std::vector<float> sigma = mesh.cells(m.cell_conductivity, 1);
    EXPECT_FLOAT_EQ(sigma[0], 0.1f);
    EXPECT_FLOAT_EQ(sigma.back(), 0.001f);
    EXPECT_FLOAT_EQ(sigma[std::size_t(last - 1)], 0.01f);
}

// The rows of the pole-pole array's own depths (0.45 spacings) within a spacing of the surface
// are split in two for the solvers: each part takes the model row's cells and its nodes lie
// halfway between the model's. Line electrodes, which stand on given rows, keep theirs, as does
// the mesh kept node for node.
TEST(MeshReach, ThickRowsAtTheElectrodesAreSplit) {
    CommandFixture f(96, 16000);
    ModelSettings& m = f.r.m;
    std::string rows;
    for (int row = 1; row <= 16; ++row)
        rows += row % 2 ? "01\n" : "10\n";
    f.read(f.home.write("thick.mod",
                        line_model(20, 2, Depths::array_own, "0 2\n2\n4\n10 100\n", rows)));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    ASSERT_FLOAT_EQ(m.node_row_dz[0], 0.45f);

    const forward::SolverMesh mesh(m, {0.0f, 0.0f});
    EXPECT_FALSE(mesh.padded());
    ASSERT_EQ(mesh.split, 3); // the rows from 0, 0.45 and 0.9 down
    ASSERT_EQ(mesh.nz, m.nz_nodes + 3);
    for (int r = 0; r < 6; ++r)
        EXPECT_FLOAT_EQ(mesh.row_dz[std::size_t(r)], 0.225f) << r;
    for (int r = 6; r < mesh.nz - 1; ++r)
        EXPECT_FLOAT_EQ(mesh.row_dz[std::size_t(r)], m.node_row_dz[r - 3]) << r;
    const int column = 30;
    auto model_z = [&](int r) { return m.node_z[std::size_t(column) * m.nz_nodes + r]; };
    auto solver_z = [&](int r) { return mesh.node_z[std::size_t(column) * mesh.nz + r]; };
    EXPECT_FLOAT_EQ(solver_z(1), 0.5f * (model_z(0) + model_z(1)));
    EXPECT_FLOAT_EQ(solver_z(2), model_z(1));
    EXPECT_FLOAT_EQ(solver_z(7), model_z(4));
    EXPECT_FLOAT_EQ(solver_z(mesh.nz - 1), model_z(m.nz_nodes - 1));

    std::vector<float> model_cells(std::size_t(m.nx_cells) * m.nz_cells);
    for (int j = 1; j <= m.nz_cells; ++j)
        for (int i = 1; i <= m.nx_cells; ++i)
            model_cells[index2d(i, j, m.nx_cells)] = float(i + 1000 * j);
    const std::vector<float> cells = mesh.cells(model_cells.data(), 1);
    const int rows_of[] = {1, 1, 2, 2, 3, 3, 4, 5};
    for (int j = 1; j <= 8; ++j)
        EXPECT_EQ(cells[std::size_t(index2d(7, j, mesh.nx - 1))],
                  model_cells[index2d(7, rows_of[j - 1], m.nx_cells)])
            << j;

    EXPECT_EQ(forward::SolverMesh(m, {0.0f, 0.0f}, 0).split, 0);
    m.electrode_type = 1;
    EXPECT_EQ(forward::SolverMesh(m, {0.0f, 0.0f}).split, 0);
}

namespace {

// Reads `text` and calculates it.
void read_and_calculate(CommandFixture& f, const std::string& text) {
    f.read(f.home.write("line.mod", text));
    ASSERT_EQ(f.r.m.model_read, 1) << f.h.output();
    f.calculate();
    ASSERT_EQ(f.r.m.data_ready, 1) << f.h.output();
}

// After an array-type change that the potentials do not serve: no values and the advice to
// recalculate; the new calculation gives the half-space within 2 %.
void expect_a_new_calculation(CommandFixture& f) {
    EXPECT_EQ(f.r.m.data_ready, 0);
    EXPECT_NE(f.h.output().find("recalculate the potential"), std::string::npos);
    f.calculate();
    ASSERT_EQ(f.r.m.data_ready, 1) << f.h.output();
    EXPECT_LT(f.worst(100.0), 0.02);
}

} // namespace

// The potentials of one array type serve another only as far as their mesh reached: a wider
// set after the array-type change waits for a new calculation (the advice, no values) unless
// the mesh solved for reaches it too, a narrower one takes its values from them.
TEST(MeshReach, WiderArrayAfterTheCalculationAsksForANewOne) {
    CommandFixture f(96, 16000);
    ModelSettings& m = f.r.m;
    f.read(f.home.write("line.mod", line_model(96, 1, Depths::explicit_12)));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    m.nlev = 8; // Wenner to 24 spacings
    m.ndata = calc_datum_points(m, f.r.limits);
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    const float wenner = forward::widest_datum_span(m);
    m.array_type = 5; // dipole-dipole, to 95 spacings
    calappmod(m, f.r.limits, f.r.p, 1, nullptr);
    ASSERT_GT(forward::widest_datum_span(m), wenner);
    ASSERT_NO_FATAL_FAILURE(expect_a_new_calculation(f));
    for (int code : {1, 5}) { // narrower and as wide, on the mesh solved for 95 spacings
        m.array_type = code;
        calappmod(m, f.r.limits, f.r.p, 0, nullptr);
        EXPECT_EQ(m.data_ready, 1) << code;
        EXPECT_LT(f.worst(100.0), 0.02) << code;
    }
}

// The offset table holds the potential at the strike offset for the offset pole-dipole array
// and the section-plane potential less it for every other: a change to the offset pole-dipole
// array after the calculation of another asks for a new one instead of forming values from the
// other quantity (they read 100 % off), though the mesh reaches the new set.
TEST(MeshReach, OffsetArrayAfterTheCalculationOfAnotherAsksForANewOne) {
    CommandFixture f(96, 16000);
    ModelSettings& m = f.r.m;
    ASSERT_NO_FATAL_FAILURE(read_and_calculate(f, line_model(30, 3, Depths::generic)));
    m.array_type = 10;
    calappmod(m, f.r.limits, f.r.p, 1, nullptr);
    ASSERT_TRUE(forward::potentials_reach(m, m.potentials_span));
    expect_a_new_calculation(f);
}

namespace {

// A borehole's electrodes: x and depth in unit spacings (metres at the example's spacing).
using test_support::Hole;

Hole vertical_hole(float x) {
    Hole h;
    for (int z = 1; z <= 8; ++z)
        h.push_back({x, float(z)});
    return h;
}

// The example's depths, and the same with rows of 2 m below the deepest electrode (8 m).
const char* const example_depths =
    "0.25 0.5 0.75 1 1.5 2 2.5 3 3.5 4 4.5 5 5.5 6 6.5 7 7.5 8 8.5 9 10";
const char* const coarse_depths =
    "0.25 0.5 0.75 1 1.5 2 2.5 3 3.5 4 4.5 5 5.5 6 6.5 7 7.5 8 10 12 14";

// boreholes.mod on homogeneous ground (its block removed) with `nodes` nodes a spacing, the 21
// grid depths `depths` and the boreholes `holes`, inclined ones when `inclined`.
std::string borehole_model(int nodes, const char* depths, bool inclined,
                           const std::vector<Hole>& holes) {
    std::string t = read_file(example("boreholes.mod"));
    const auto replace = [&t](const std::string& from, const std::string& to) {
        const std::size_t at = t.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        t.replace(at, from.size(), to);
    };
    replace("\n4\n100 10\n", "\n" + std::to_string(nodes) + "\n100 100\n");
    replace("0.25 0.5 0.75 1 1.5 2 2.5 3 3.5 4 4.5 5 5.5 6 6.5 7 7.5 8 8.5 9 10", depths);
    // A block a cell along the 20 spacings of the line (the example's rows of 80 blocks, all of
    // 100 ohm-m now): as many blocks a row as cells.
    const std::string cells(std::size_t(20 * nodes), '0');
    replace("\n0 80\n", "\n0 " + std::to_string(cells.size()) + "\n");
    std::istringstream lines(t);
    std::string out;
    for (std::string line; std::getline(lines, line);)
        out += (line.size() == 80 && line.find_first_not_of("01") == std::string::npos ? cells
                                                                                       : line) +
               "\n";
    t = out;
    const std::size_t from = t.find("Boreholes\n"), to = t.find("\n0000") + 1;
    t.replace(from, to - from, test_support::boreholes_section(holes, inclined));
    return t;
}

// Reads the model file `text` and calculates it on the road `choose` sets after the reading: the
// run is refused with `message` (a glob of the box text) and forms no data.
void expect_refused(CommandFixture& f, const std::string& text,
                    const std::function<void(ModelSettings&)>& choose, const char* message) {
    f.read(f.home.write("refused.mod", text));
    ASSERT_EQ(f.r.m.model_read, 1) << f.h.output();
    choose(f.r.m);
    f.h.take_output();
    f.calculate();
    EXPECT_EQ(f.r.m.data_ready, 0);
    EXPECT_TRUE(f.h.showed(message)) << f.h.output();
}

std::string at(const std::pair<float, float>& e) {
    std::ostringstream o;
    o << e.first << "," << e.second;
    return o.str();
}

// Configuration lines of the sets of a survey with `holes`.
using Lines = std::vector<std::string>;
// Every pair of electrodes of a hole, and its four-electrode arrays of one spacing (C1, C2
// three electrodes apart, the potential electrodes between them).
Lines in_hole(const std::vector<Hole>& holes) {
    Lines l;
    for (const Hole& h : holes)
        for (std::size_t a = 0; a < h.size(); ++a) {
            for (std::size_t b = 0; b < h.size(); ++b)
                if (a != b) l.push_back("2 " + at(h[a]) + " " + at(h[b]));
            if (a + 3 < h.size())
                l.push_back("4 " + at(h[a]) + " " + at(h[a + 3]) + " " + at(h[a + 1]) + " " +
                            at(h[a + 2]));
        }
    return l;
}
// Every pair of electrodes in two holes.
Lines cross_hole(const std::vector<Hole>& holes) {
    Lines l;
    for (const Hole& p : holes)
        for (const Hole& q : holes)
            if (&p != &q)
                for (const auto& a : p)
                    for (const auto& b : q)
                        l.push_back("2 " + at(a) + " " + at(b));
    return l;
}
// Every second surface electrode with every hole electrode both ways, and as the current
// electrode of a potential dipole of neighbouring hole electrodes.
Lines surface_to_hole(const std::vector<Hole>& holes) {
    Lines l;
    for (int s = 0; s <= 20; s += 2)
        for (const Hole& h : holes)
            for (std::size_t b = 0; b < h.size(); ++b) {
                const std::string surface = std::to_string(s) + ",0";
                l.push_back("2 " + surface + " " + at(h[b]));
                l.push_back("2 " + at(h[b]) + " " + surface);
                if (b + 1 < h.size())
                    l.push_back("3 " + surface + " " + at(h[b]) + " " + at(h[b + 1]));
            }
    return l;
}
// Every hole electrode as the current electrode of a potential dipole of one spacing on the
// surface.
Lines hole_to_surface_dipole(const std::vector<Hole>& holes) {
    Lines l;
    for (int s = 0; s < 20; ++s)
        for (const Hole& h : holes)
            for (const auto& b : h)
                l.push_back("3 " + at(b) + " " + std::to_string(s) + ",0 " + std::to_string(s + 1) +
                            ",0");
    return l;
}

std::string configuration_file(const Lines& lines) {
    std::ostringstream o;
    o << "Arrays\nNumber of arrays\n"
      << lines.size() << "\nUnit electrode spacing\n1.0\nNew format\n";
    for (const std::string& l : lines)
        o << l << "\n";
    return o.str();
}

// The largest deviation of the configurations' apparent resistivities from `rho`; each must
// be formed.
double worst_configuration(const CommandFixture& f, const std::string& text, double rho) {
    forward::ConfigurationFile c;
    EXPECT_TRUE(forward::parse_configuration_file(text.data(), std::int32_t(text.size()), 1.0f, 1,
                                                  4000, c, {}));
    const forward::ConfigData data = forward::form_configuration_data(f.r.m, f.r.limits, c, true);
    EXPECT_EQ(data.formed, int(c.arrays.size()));
    double worst = 0.0;
    for (std::size_t k = 0; k < data.data.size(); ++k) {
        const forward::ConfigDatum& d = data.data[k];
        worst = std::max(worst, std::fabs(d.rho / rho - 1.0));
    }
    return worst;
}

// A point the mesh is graded around: where it stands on one axis, the spacing at it and the
// spacing's rise a unit of distance away from it.
struct GradedPoint {
    float at, h;
    float rise = 0.3f;
};

// The line interval [lo, hi] is no wider than the least over `points` of the spacing at a point
// grown by its rise times the distance from it (the last gap of a grading 2 % more, and a
// thousandth for rounding).
void expect_graded_interval(float lo, float hi, const std::vector<GradedPoint>& points,
                            const char* what, std::size_t index) {
    float allowed = INFINITY;
    for (const GradedPoint& p : points) {
        const float away = p.at < lo ? lo - p.at : p.at > hi ? p.at - hi : 0.0f;
        allowed = std::min(allowed, p.h + p.rise * away);
    }
    EXPECT_LE(hi - lo, 1.021f * allowed) << what << " " << index;
}

// The solver mesh of a flat model is graded around every borehole electrode: within the
// model's lines its rows (and its columns outside the surface electrodes' span) have a line
// through it and are no wider than the spacing at it grown by 2 a line away from it (by 1.3 for
// the quadrilateral solver), that spacing the node spacing or an eighth of the distance to the
// nearest other electrode where that is wider, nor than the same from the distance to the
// nearest electrode in another row (column) grown by 1.3 a line; the rows within a unit spacing
// of the surface also from the surface at the node spacing.
void expect_graded(const ModelSettings& m) {
    const forward::SolverMesh mesh(m, forward::reach_for_model(m, forward::widest_datum_span(m)));
    const float h = 1.0f / float(m.nodes_per_spacing);
    const int first = mesh.column(m.margin_columns) - 1;
    const int last = mesh.column(m.margin_columns + (m.nelec - 1) * m.nodes_per_spacing) - 1;
    const float x0 = mesh.col_x[std::size_t(first)];
    std::vector<GradedPoint> depths, xs;
    for (int k = 0; k < m.nborehole_nodes; ++k) {
        const float x = m.borehole_x[k], z = m.borehole_z[k];
        float nearest = INFINITY, off_row = INFINITY, off_column = INFINITY;
        const auto other = [&](float ox, float oz) {
            const float r = std::hypot(x - ox, z - oz);
            nearest = std::min(nearest, r);
            if (std::fabs(oz - z) > 0.1f * h) off_row = std::min(off_row, r);
            if (std::fabs(ox - x) > 0.1f * h) off_column = std::min(off_column, r);
        };
        for (int e = 0; e < m.nelec; ++e)
            other(float(e), 0.0f);
        for (int o = 0; o < m.nborehole_nodes; ++o)
            if (o != k) other(m.borehole_x[o], m.borehole_z[o]);
        const auto spacing = [h](float r) { return std::max(h, r / 8.0f); };
        const float near_rise = m.fem_variant != 0 ? 0.3f : 1.0f;
        depths.push_back({z, spacing(nearest), near_rise});
        xs.push_back({x0 + x, spacing(nearest), near_rise});
        if (std::isfinite(off_row)) depths.push_back({z, spacing(off_row)});
        if (std::isfinite(off_column)) xs.push_back({x0 + x, spacing(off_column)});
    }
    std::vector<GradedPoint> near_surface = depths;
    near_surface.push_back({0.0f, h});
    std::vector<float> lines{0.0f};
    for (float dz : mesh.row_dz)
        lines.push_back(lines.back() + dz);
    // The padding beyond the model's lines grows on its own.
    for (std::size_t j = 0; j + 1 + std::size_t(mesh.below) < lines.size(); ++j)
        expect_graded_interval(lines[j], lines[j + 1], lines[j] < 1.0f ? near_surface : depths,
                               "row", j);
    for (const GradedPoint& p : depths) {
        float nearest = INFINITY;
        for (float line : lines)
            nearest = std::min(nearest, std::fabs(line - p.at));
        EXPECT_LE(nearest, 0.1f * h) << "no row line through " << p.at;
    }
    for (std::size_t i = std::size_t(mesh.left); i + 1 + mesh.right < mesh.col_x.size(); ++i)
        if (int(i) < first || int(i) >= last)
            expect_graded_interval(mesh.col_x[i], mesh.col_x[i + 1], xs, "column", i);
}

} // namespace

// Borehole electrodes on homogeneous ground read the buried point source with its image:
// every configuration of the bundled example and in-hole, cross-hole and surface-to-hole sets,
// on the example's depths, with rows of 2 m below the deepest electrode and with an inclined
// borehole from the line's end out into the side columns. On the model's own lines they read
// 3.6 % off (in-hole arrays of 1 m through rows of 0.5 m), 10.8 % (an in-hole pair 1 m apart
// above the rows of 2 m) and 5.7 % (the inclined borehole in columns of 0.3 to 0.6 m); the
// solvers' mesh is graded around each electrode, the model keeps its lines.
TEST(MeshReach, BuriedElectrodesReadThePointSourceWithItsImage) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    const std::vector<Hole> example_holes = {vertical_hole(5), vertical_hole(15)};
    Hole slant; // from the last electrode's mesh line out beyond the line's end
    for (int z = 1; z <= 8; ++z)
        slant.push_back({20.5f + 0.25f * float(z), float(z)});
    const std::vector<Hole> edge_holes = {vertical_hole(5), slant};
    const Lines none;
    struct Case {
        const char* name;
        int nodes;
        const char* depths;
        bool inclined;
        const std::vector<Hole>& holes;
        bool example_file;
        const Lines sets;
        double tolerance;
    };
    const auto usual = [](const std::vector<Hole>& h) {
        Lines l = in_hole(h), c = cross_hole(h), s = surface_to_hole(h);
        l.insert(l.end(), c.begin(), c.end());
        l.insert(l.end(), s.begin(), s.end());
        return l;
    };
    // Measured 1.6 % (the in-hole arrays of 1 m) in the first three. A potential dipole of one
    // spacing on the surface by the top of a hole reads 4.4 % off at 4 nodes a spacing (as on
    // the model's own mesh of rows as fine as the columns): 1.1 % at 8 nodes a spacing.
    const Case cases[] = {
        {"the example's depths", 4, example_depths, false, example_holes, true,
         usual(example_holes), 0.02},
        {"rows of 2 m below the deepest electrode", 4, coarse_depths, false, example_holes, true,
         usual(example_holes), 0.02},
        {"an inclined borehole beyond the line's end", 4, coarse_depths, true, edge_holes, false,
         usual(edge_holes), 0.02},
        {"surface dipoles at 8 nodes a spacing", 8, example_depths, false, example_holes, false,
         hole_to_surface_dipole(example_holes), 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        ASSERT_NO_FATAL_FAILURE(text = borehole_model(c.nodes, c.depths, c.inclined, c.holes));
        f.read(f.home.write("boreholes.mod", text));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        ASSERT_EQ(m.nodes_per_spacing, c.nodes) << f.h.output();
        const std::vector<float> rows(m.node_row_dz, m.node_row_dz + m.nz_nodes - 1);
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        expect_graded(m);
        EXPECT_EQ(std::vector<float>(m.node_row_dz, m.node_row_dz + m.nz_nodes - 1), rows);
        if (c.example_file) {
            EXPECT_LT(worst_configuration(f, read_file(example("boreholes_arrays.txt")), 100.0),
                      c.tolerance);
        }
        EXPECT_LT(worst_configuration(f, configuration_file(c.sets), 100.0), c.tolerance);
    }
}

// The quadrilateral solver on the same sets, its borehole electrodes on the rows at their
// depths in the graded mesh. Measured 1.5 % (in-hole pairs 1 m apart), 2.8 % (in-hole arrays
// of four, 1.6 % for the band solver), 7.4 % at 2 nodes a spacing, whose rows of 0.5 m the
// grading keeps (10 % for the band solver), 1.45 % for the surface dipoles at 8 nodes a spacing.
// On every second row from the first and the model's lines the in-hole pairs read 7 times
// their value: its bilinear cells' potentials hardly fell with k beyond 3 there, and the
// transform's exponential end carried them on (98 % at 2 nodes a spacing before those samples
// were left out). A Jacobian run keeps the model's lines: there the in-hole pairs read 8.4 %
// off, and 3.5 times their value with those samples, whose fall stays flat over several
// intervals (not only the last one). The inclined borehole out beyond the line's end had all its
// electrodes in one column, that of the first electrode of the line (no surface electrode stands
// at its x): its surface-to-hole pairs read 660 times their value, its cross-hole pairs 3 times;
// each electrode in the column at its own x, 2.8 % (the in-hole arrays of four).
TEST(MeshReach, QuadrilateralSolverReadsBuriedElectrodes) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    const std::vector<Hole> holes = {vertical_hole(5), vertical_hole(15)};
    Hole slant; // from the last electrode's mesh line out beyond the line's end
    for (int z = 1; z <= 8; ++z)
        slant.push_back({20.5f + 0.25f * float(z), float(z)});
    const std::vector<Hole> edge_holes = {vertical_hole(5), slant};
    Lines pairs, fours;
    for (const std::string& l : in_hole(holes))
        (l[0] == '4' ? fours : pairs).push_back(l);
    Lines usual = pairs, every = in_hole(holes), edge = in_hole(edge_holes);
    for (const Lines& l : {cross_hole(holes), surface_to_hole(holes)}) {
        usual.insert(usual.end(), l.begin(), l.end());
        every.insert(every.end(), l.begin(), l.end());
    }
    for (const Lines& l : {cross_hole(edge_holes), surface_to_hole(edge_holes)})
        edge.insert(edge.end(), l.begin(), l.end());
    struct Case {
        const char* name;
        int nodes;
        const char* depths;
        bool example_file;
        const Lines& sets;
        double tolerance;
        bool model_lines = false;
        const std::vector<Hole>* case_holes = nullptr; // inclined holes, else `holes`
    };
    const Case cases[] = {
        {"pairs and the example's arrays", 4, example_depths, true, usual, 0.015},
        {"rows of 2 m below the deepest electrode", 4, coarse_depths, true, usual, 0.015},
        {"the model's own lines", 4, coarse_depths, true, usual, 0.09, true},
        {"in-hole arrays of four electrodes", 4, example_depths, false, fours, 0.03},
        {"2 nodes a spacing", 2, example_depths, true, every, 0.08},
        {"surface dipoles at 8 nodes a spacing", 8, example_depths, false,
         hole_to_surface_dipole(holes), 0.015},
        {"an inclined borehole beyond the line's end", 4, coarse_depths, false, edge, 0.03, false,
         &edge_holes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        ASSERT_NO_FATAL_FAILURE(text = borehole_model(c.nodes, c.depths, c.case_holes != nullptr,
                                                      c.case_holes ? *c.case_holes : holes));
        f.read(f.home.write("boreholes.mod", text));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        ASSERT_EQ(m.nodes_per_spacing, c.nodes) << f.h.output();
        m.fem_variant = 1;
        m.jacob = c.model_lines ? 1 : 0;
        f.calculate();
        m.jacob = 0;
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        if (c.example_file) {
            EXPECT_LT(worst_configuration(f, read_file(example("boreholes_arrays.txt")), 100.0),
                      c.tolerance);
        }
        EXPECT_LT(worst_configuration(f, configuration_file(c.sets), 100.0), c.tolerance);
    }
}

// The quadrilateral solver holds a buried electrode on a node of its rectangular grid only: an
// inclined hole whose electrodes stand between the node columns inside the line's span (where the
// columns are the model's) is refused with the reason, where each of its electrodes was put in
// the column of the surface electrode at the hole's x, or of the first electrode (its potentials
// then those of electrodes several spacings away, without a word).
TEST(MeshReach, QuadrilateralSolverRefusesElectrodesOffTheNodeColumns) {
    CommandFixture f(61, 4000);
    Hole between;
    for (int z = 1; z <= 8; ++z)
        between.push_back({10.3f + 0.25f * float(z), float(z)});
    std::string text;
    ASSERT_NO_FATAL_FAILURE(
        text = borehole_model(4, coarse_depths, true, {vertical_hole(5), between}));
    expect_refused(
        f, text, [](ModelSettings& s) { s.fem_variant = 1; },
        "Borehole electrode 9 at x = 10.550 unit spacings stands on no node\\ncolumn of the mesh");
}

namespace {

// A pole-pole line of 41 electrodes 2.5 m apart over a layer of rho1 and h metres on rho2,
// 12 levels (to 32.5 m), 16 grid rows to 30 m with lines at 2.5, 5 and 10 m.
std::string two_layer_line(double rho1, double rho2, double h) {
    const double depths[] = {0.625, 1.25, 1.875, 2.5, 3.25, 4.0, 5.0, 6.0,
                             7.5,   10.0, 12.5,  15,  18,   22,  26,  30};
    std::ostringstream f;
    f << "Two layers\n41\n12\n0\n2.5\n2\n0 1\n2\n4\n" << rho1 << " " << rho2 << "\n16\n";
    for (double d : depths)
        f << d << " ";
    f << "\n";
    double top = 0.0;
    for (double d : depths) {
        f << (top < h ? "0\n" : "1\n");
        top = d;
    }
    f << "2\n";
    return f.str();
}

// Largest deviation of the pole-pole apparent resistivities from the two-layer earth's, 2 pi r
// times its image-series potential at r.
double worst_two_layer(const ModelSettings& m, double rho1, double rho2, double h) {
    double worst = 0.0;
    for (int d = 0; d < m.ndata; ++d) {
        const forward::DatumElectrodes e = forward::datum_electrodes(m, m.array_type, d);
        const double r = std::abs(e.p1 - e.c1) * m.unit_spacing;
        const double expected =
            2.0 * M_PI * r * test_support::two_layer_potential(rho1, rho2, h, r);
        worst = std::max(worst, std::fabs(m.app_resistivity[d] / expected - 1.0));
    }
    return worst;
}

} // namespace

// The boundary condition takes the ground beyond the mesh as homogeneous; the mesh reaches as
// far as the layering carries the current. On the model's own margin of 44 spacings and a
// bottom two spans down, pole-pole data of 2.5 to 32.5 m read up to 3.7 % low over 10 ohm-m on
// 200 ohm-m at 5 m, 9.9 % low on 500 ohm-m and 4.9 % over 20 on 1000 ohm-m at 2.5 m (the
// reverse contrasts 1.3 to 1.6 % high), by finite differences and elements alike. Measured
// now 1.3 % at most, either contrast.
TEST(MeshReach, PolePoleOnTwoLayersOfEitherContrast) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    struct Case {
        double rho1, rho2, h;
    };
    const Case cases[] = {{10, 200, 5},  {200, 10, 5},  {10, 500, 5},   {500, 10, 5},
                          {10, 100, 10}, {100, 10, 10}, {20, 1000, 2.5}};
    for (const Case& c : cases)
        for (int fem : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.rho1) + " over " + std::to_string(c.rho2) + " at " +
                         std::to_string(c.h) + (fem ? " m, finite elements" : " m, differences"));
            f.read(f.home.write("layers.mod", two_layer_line(c.rho1, c.rho2, c.h)));
            ASSERT_EQ(m.model_read, 1) << f.h.output();
            m.fem = fem;
            f.calculate();
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            ASSERT_GT(m.ndata, 300);
            EXPECT_LT(worst_two_layer(m, c.rho1, c.rho2, c.h), 0.015);
        }
}

namespace {

// A homogeneous 10-electrode line at 4 nodes a spacing over the 12 grid depths `depths`, with
// the inclined boreholes `holes`.
std::string ten_electrode_line(const char* depths, const std::vector<Hole>& holes) {
    std::ostringstream text;
    text << "Buried electrodes\n10\n6\n0\n1.0\n2\n0 1\n1\n4\n100\n12\n"
         << depths << "\n"
         << test_support::boreholes_section(holes, true);
    for (int row = 0; row < 12; ++row)
        text << "0\n";
    text << "1\n";
    return text.str();
}

// Four holes two spacings apart from x = 1.5 beside the line of ten, each of eight electrodes 25
// spacings apart from 60 spacings deep; the last one, when `inclined`, from x = 7.5 a quarter of
// a spacing farther at each electrode (every electrode on a node column).
std::vector<Hole> four_holes(bool inclined) {
    std::vector<Hole> holes(4);
    for (int h = 0; h < 4; ++h)
        for (int k = 0; k < 8; ++k) {
            const float x = 1.5f + 2.0f * float(h) + (inclined && h == 3 ? 0.25f * float(k) : 0.0f);
            holes[std::size_t(h)].push_back({x, 60.0f + 25.0f * float(k)});
        }
    return holes;
}

// Pairs of every third electrode of the line of ten with every hole electrode, both ways.
Lines every_third_to_hole(const std::vector<Hole>& holes) {
    Lines l;
    for (int s = 0; s < 10; s += 3)
        for (const Hole& h : holes)
            for (const auto& e : h) {
                l.push_back("2 " + std::to_string(s) + ",0 " + at(e));
                l.push_back("2 " + at(e) + " " + std::to_string(s) + ",0");
            }
    return l;
}

} // namespace

// A buried electrode in thick rows: a 10-electrode line whose rows double down to 512 spacings,
// one electrode of an inclined borehole 556 m deep. The rows within two spacings of it were cut
// to the node spacing, the row of 512 spacings holding it into 2048 rows (8.5 s and 554 MB
// against 0.01 s without it); graded from the electrode outwards at the node spacing, and from
// the surface all the way down to it, 67 rows more; from an eighth of its distance to the line
// (70 spacings), the surface's grading within a spacing of it, 11. Its potentials from the
// surface electrodes and theirs at it read the buried point source with its image (measured
// 0.8 %, now 0.4 %).
TEST(MeshReach, BuriedElectrodeInThickRowsTakesAFewRows) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    f.read(f.home.write("deep.mod", ten_electrode_line("0.5 1 2 4 8 16 32 64 128 256 512 1024",
                                                       {Hole{{4.5f, 556.0f}}})));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    ASSERT_EQ(m.nborehole_nodes, 1);
    const forward::SolverMesh mesh(m, forward::reach_for_model(m, forward::widest_datum_span(m)));
    ASSERT_LE(mesh.split, 12);
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    expect_graded(m);
    Lines pairs;
    for (int s = 0; s < 10; ++s) {
        pairs.push_back("2 " + std::to_string(s) + ",0 4.5,556");
        pairs.push_back("2 4.5,556 " + std::to_string(s) + ",0");
    }
    EXPECT_LT(worst_configuration(f, configuration_file(pairs), 100.0), 0.02);
}

// Four holes two spacings apart beside a line of ten, each of eight electrodes 25 spacings apart
// from 60 to 235 spacings deep. Each electrode's nearest neighbour, in the next hole at its
// depth, set the rows at every electrode to the node spacing and their growth to 1.3 a line all
// the way to the next electrode down: 207 rows. Graded by 2 a line from there and by 1.3 from an
// eighth of the 25 spacings to the next electrode down, 129 rows; its in-hole, cross-hole and
// surface-to-hole pairs read the buried point source with its image as before (measured 0.36 %
// at most, 0.44 % before). The quadrilateral solver put every hole in the column of the surface
// electrode at its x, and the first electrode's column when none stands there: the four holes
// shared one column, the cross-hole pairs at one depth one node, and read 44 times their value;
// each electrode in the column at its own x, 0.42 % (in-hole 0.21 %, surface-to-hole 0.30 %,
// 1.35 % before).
TEST(MeshReach, HolesSideBySideKeepTheirFineRowsNearTheElectrodes) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    const std::vector<Hole> holes = four_holes(false);
    Lines pairs = in_hole(holes);
    for (const Lines& l : {cross_hole({holes[0], holes[1]}), cross_hole({holes[2], holes[3]}),
                           every_third_to_hole(holes)})
        pairs.insert(pairs.end(), l.begin(), l.end());
    for (int fem_variant : {0, 1}) {
        SCOPED_TRACE(fem_variant ? "quadrilateral solver" : "sparse solver");
        f.read(f.home.write("holes.mod",
                            ten_electrode_line("1 2 4 8 16 32 50 100 150 200 250 300", holes)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        ASSERT_EQ(m.nborehole_nodes, 32);
        m.fem_variant = fem_variant;
        const forward::SolverMesh mesh(m,
                                       forward::reach_for_model(m, forward::widest_datum_span(m)));
        // The quadrilateral solver's mesh keeps the growth of 1.3 a line around each electrode.
        if (fem_variant == 0) {
            EXPECT_LT(mesh.nz, 150);
        }
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        expect_graded(m);
        EXPECT_LT(worst_configuration(f, configuration_file(pairs), 100.0), 0.0045);
    }
}

// The non-linear IP model's complex solver (its real part the resistivity response) on the four
// holes beside the line of ten above, the last one inclined from 7.5 to 9.25 spacings, with a
// chargeability of 0.05: its in-hole, cross-hole and surface-to-hole pairs read the buried point
// source with its image as closely as the real solvers' (the same to 1e-6). It kept the line's
// own wavenumbers and took a rectangle for their integral below the first, and put a whole hole
// in the column of its first electrode: in-hole 26 %, surface-to-hole 28 %, the inclined hole's
// cross-hole pairs 86 % off. An electrode between the node columns is refused with the reason
// (it stood silently in the column of its hole's first electrode).
TEST(MeshReach, ComplexSolverReadsBuriedElectrodes) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    std::vector<Hole> holes = four_holes(true);
    const auto chargeable = [](const std::vector<Hole>& h) {
        std::string text = ten_electrode_line("1 2 4 8 16 32 50 100 150 200 250 300", h);
        std::string ip = "IP present\n1\n0.05\n"; // before the closing "1"
        for (int row = 0; row < 12; ++row)
            ip += "0\n";
        return text.insert(text.size() - 2, ip);
    };
    f.read(f.home.write("holes.mod", chargeable(holes)));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    ASSERT_EQ(m.nip, 1);
    m.complex_ip_model = 1;
    m.fem = 1;
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    struct Set {
        const char* name;
        Lines lines;
        double tolerance;
    } const sets[] = {
        {"in-hole", in_hole(holes), 0.004},
        {"cross-hole", cross_hole({holes[0], holes[1]}), 0.004},
        {"the inclined hole and its neighbour", cross_hole({holes[2], holes[3]}), 0.0055},
        {"surface-to-hole", every_third_to_hole(holes), 0.0025}};
    for (const Set& s : sets) {
        SCOPED_TRACE(s.name);
        EXPECT_LT(worst_configuration(f, configuration_file(s.lines), 100.0), s.tolerance);
    }
    holes[3][0].first = 7.6f;
    expect_refused(
        f, chargeable(holes), [](ModelSettings& s) { s.complex_ip_model = 1; },
        "Borehole electrode 25 at x = 7.600 unit spacings stands on no node\\n"
        "column of the mesh: this finite-element solver holds buried\\n"
        "electrodes on nodes only. Place it on a mesh line.");
}

// A hole of eight electrodes 50 spacings apart, from 60 to 410 spacings below a line of ten, in
// rows of 50 (fixtures/deep_hole.mod). The mesh reached two spans of the line's widest datum
// beyond its ends (18 spacings) and kept the wavenumbers of the line: the in-hole pairs read
// 159 % off, the in-hole arrays of four 42 %, by the quadrilateral solver 141 %; with the mesh
// reaching the hole but the wavenumbers as they were 5.1 % (the quadrilateral solver, whose own
// wavenumbers start at 0.01, 27 %). Every row within two spacings of an electrode was cut to the
// node spacing: 255 rows. Measured now 0.6 % (sparse solver) and 1.4 % (quadrilateral solver)
// in 83 rows, the spacing at an electrode an eighth of its distance to its neighbours, the
// wavenumbers reaching below the deepest electrode's distance from its neighbour's image (two
// more), those of the bundled borehole example as they were.
TEST(MeshReach, DeepHoleReadsThePointSourceWithItsImage) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    Hole hole;
    for (int k = 0; k < 8; ++k)
        hole.push_back({4.5f, 60.0f + 50.0f * float(k)});
    const Lines in = in_hole({hole});
    Lines surface = in;
    for (int s = 0; s < 10; ++s)
        for (const auto& e : hole) {
            surface.push_back("2 " + std::to_string(s) + ",0 " + at(e));
            surface.push_back("2 " + at(e) + " " + std::to_string(s) + ",0");
        }
    struct Case {
        const char* name;
        int fem_variant;
        const Lines& sets;
        double tolerance;
    } const cases[] = {{"sparse solver, in-hole and surface-to-hole", 0, surface, 0.01},
                       {"quadrilateral solver, in-hole", 1, in, 0.015}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.read(std::string(VELDARIN_TEST_DATA) + "/fixtures/deep_hole.mod");
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        m.fem_variant = c.fem_variant;
        const forward::SolverMesh mesh(m,
                                       forward::reach_for_model(m, forward::widest_datum_span(m)));
        EXPECT_LT(mesh.nz, 90);
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        expect_graded(m);
        EXPECT_LT(worst_configuration(f, configuration_file(c.sets), 100.0), c.tolerance);
    }
    model::SurveyInputs waves;
    waves.nky = m.nky;
    waves.ky_min = m.ky_min;
    waves.ky_max = m.ky_max;
    forward::reach_wavenumbers(m, waves.ky_min, waves);
    EXPECT_EQ(waves.nky, m.nky + 2);
    f.read(example("boreholes.mod"));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    waves.nky = m.nky;
    waves.ky_min = m.ky_min;
    forward::reach_wavenumbers(m, waves.ky_min, waves);
    EXPECT_EQ(waves.nky, m.nky);
}

namespace {

// A dipole-dipole line of 25 electrodes on the floor of water `depth` unit spacings deep of
// `water` ohm-m over `ground` ohm-m, at `nodes` nodes a spacing on the program's own rows; with a
// chargeability of 0.01 when `chargeable`.
std::string water_line(double depth, double water, double ground, int nodes, bool chargeable) {
    std::ostringstream f;
    f << "Water\n25\n8\n1\nNumber of water layers\n1\nWater layer\n"
      << water << " 0.0 24.0 " << depth << "\n1.0\n0\n0 1\n1\n"
      << nodes << "\n"
      << ground << "\n12\n";
    for (int row = 0; row < 12; ++row)
        f << "0\n";
    if (chargeable) {
        f << "IP present\n1\n0.01\n";
        for (int row = 0; row < 12; ++row)
            f << "0\n";
    }
    f << "3\n";
    return f.str();
}

// The largest deviation of the apparent resistivities (the surface geometric factor) from those
// of the electrodes on the floor of water `depth` deep of `water` ohm-m over `ground` ohm-m, of
// the first level's data (a = 1, n = 1) and of all.
struct WaterDeviation {
    double first = 0.0, all = 0.0;
};
WaterDeviation worst_under_water(const ModelSettings& m, double depth, double water,
                                 double ground) {
    WaterDeviation worst;
    for (int d = 0; d < m.ndata; ++d) {
        const forward::DatumElectrodes e = forward::datum_electrodes(m, m.array_type, d);
        const int at[4] = {e.c1, e.c2, e.p1, e.p2};
        double v = 0.0, g = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int p = 2; p < 4; ++p) {
                const double r = std::abs(at[p] - at[c]) * m.unit_spacing;
                const double sign = (c == 0) == (p == 2) ? 1.0 : -1.0;
                v += sign * test_support::layer_floor_potential(water, ground, depth, r);
                g += sign / r;
            }
        const double off = std::fabs(m.app_resistivity[d] / (2.0 * M_PI * v / g) - 1.0);
        worst.all = std::max(worst.all, off);
        if (*std::max_element(at, at + 4) - *std::min_element(at, at + 4) == 3)
            worst.first = std::max(worst.first, off);
    }
    return worst;
}

} // namespace

// The electrodes stand on the water floor: the water rows above them and the ground rows below
// set the error of the nearest data. The reader gives water up to a unit spacing deep four rows of
// a quarter of its depth and deeper water rows of 0.16 spacings at the floor, and the mesh kept
// them and the ground rows below: the first level read 2.0 % high on water of 20 ohm-m one
// spacing deep over 20 ohm-m and 2.7 % on 5 over 100 ohm-m (1.5 and 1.8 % at 0.9 spacings, 0.8
// and 0.5 % at 1.1), and at 8 nodes a spacing 3.4 and 4.0 %. The rows about the floor are cut
// now: measured 0.41 and 0.05 % at one spacing (0.27 and 0.12 % at 0.9 spacings, 0.84 and 0.50 %
// at 1.1; all the data of 5 over 100 ohm-m 0.67 %), 0.32 and 0.79 % at 8 nodes a spacing, and
// the non-linear IP model's complex solver, on the electrodes' rows of the cut mesh too, 0.41 %.
TEST(MeshReach, WaterOfAnyDepthReadsTheLayerOverTheElectrodes) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    struct Case {
        double depth, water, ground;
        int nodes;
        bool complex;
        double first, all;
    };
    const Case cases[] = {
        {0.9, 20, 20, 4, false, 0.009, 0.009}, {1.0, 20, 20, 4, false, 0.009, 0.009},
        {1.1, 20, 20, 4, false, 0.009, 0.009}, {0.9, 5, 100, 4, false, 0.006, 0.008},
        {1.0, 5, 100, 4, false, 0.006, 0.008}, {1.1, 5, 100, 4, false, 0.006, 0.008},
        {1.0, 20, 20, 8, false, 0.004, 0.004}, {1.0, 5, 100, 8, false, 0.009, 0.009},
        {1.0, 20, 20, 4, true, 0.005, 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.water << " over " << c.ground << " ohm-m, water " << c.depth << " deep, "
                     << c.nodes << " nodes" << (c.complex ? ", complex solver" : ""));
        f.read(
            f.home.write("water.mod", water_line(c.depth, c.water, c.ground, c.nodes, c.complex)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        ASSERT_EQ(m.geometric_factor_type, 0);
        if (c.complex) m.complex_ip_model = 1;
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        ASSERT_GT(m.ndata, 300);
        const WaterDeviation worst = worst_under_water(m, c.depth, c.water, c.ground);
        EXPECT_LT(worst.first, c.first);
        EXPECT_LT(worst.all, c.all);
    }
}

namespace {

// Two holes at x = 1 and 23 beside a line of 25 electrodes at `nodes` nodes a spacing, each of
// seven electrodes 0.5 to 6.5 spacings deep, in a layer of `rho1` ohm-m `h` spacings thick over
// `rho2` ohm-m.
std::string holes_in_layers(double rho1, double rho2, double h, int nodes) {
    const double depths[] = {0.125, 0.25, 0.375, 0.5, 0.75, 1,   1.25, 1.5, 1.75, 2, 2.25, 2.5,
                             3,     3.5,  4,     4.5, 5,    5.5, 6,    6.5, 7,    8, 9,    10};
    std::vector<Hole> holes(2);
    for (int k = 0; k < 7; ++k) {
        holes[0].push_back({1.0f, 0.5f + float(k)});
        holes[1].push_back({23.0f, 0.5f + float(k)});
    }
    std::ostringstream f;
    f << "Holes in layers\n25\n8\n0\n1.0\n2\n0 1\n2\n"
      << nodes << "\n"
      << rho1 << " " << rho2 << "\n"
      << std::size(depths) << "\n";
    for (double d : depths)
        f << d << " ";
    f << "\n" << test_support::boreholes_section(holes, false);
    double top = 0.0;
    for (double d : depths) {
        f << (0.5 * (top + d) < h ? "0\n" : "1\n");
        top = d;
    }
    f << "2\n";
    return f.str();
}

} // namespace

// Pole-pole pairs of electrodes in two holes 22 spacings apart and from the surface into them,
// on a conductive layer: the mesh reached twice the farthest pair or twice the layer's reach,
// whichever was farther, and the boundary, which takes the ground beyond it as homogeneous, took
// the current the layer carries out to it: 10 over 100 ohm-m 2.5 spacings thick read 3.0 % low
// and, refined, 3.2 % (the padding ending elsewhere), 1 spacing thick 1.2 and 1.3 %, against
// 0.1 % on homogeneous ground. The sides reach twice the farthest pair beyond twice the layer's
// reach: measured 0.36 and 0.37 % (a surface electrode by a hole; the farthest pairs 0.01 and
// 0.06 %), 1 spacing thick 0.24 %. The configuration check lets them through: the mesh reaches
// every pair a buried electrode makes whatever the data, where the check took the 22 spacings
// between the holes for a span along the line and refused them after the line's data of 8.
TEST(MeshReach, BuriedPairsFarApartOnALayer) {
    CommandFixture f(61, 4000);
    ModelSettings& m = f.r.m;
    struct Case {
        double rho1, rho2, h;
        int nodes;
    };
    const Case cases[] = {{10, 100, 2.5, 4}, {10, 100, 2.5, 8}, {10, 100, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rho1 << " over " << c.rho2 << " ohm-m at " << c.h
                                        << ", " << c.nodes << " nodes");
        f.read(f.home.write("holes.mod", holes_in_layers(c.rho1, c.rho2, c.h, c.nodes)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        ASSERT_EQ(m.nborehole_nodes, 14);
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        struct Pair {
            float x1, z1, x2, z2;
        };
        std::vector<Pair> pairs;
        for (int a = 0; a < 7; ++a) {
            for (int b = 0; b < 7; ++b)
                pairs.push_back({1.0f, 0.5f + float(a), 23.0f, 0.5f + float(b)});
            for (int s = 0; s < 25; s += 8)
                for (const float x : {1.0f, 23.0f})
                    pairs.push_back({float(s), 0.0f, x, 0.5f + float(a)});
        }
        Lines lines;
        for (const Pair& p : pairs)
            lines.push_back("2 " + at({p.x1, p.z1}) + " " + at({p.x2, p.z2}));
        const std::string text = configuration_file(lines);
        forward::ConfigurationFile file;
        ASSERT_TRUE(forward::parse_configuration_file(text.data(), std::int32_t(text.size()), 1.0f,
                                                      1, 4000, file, {}));
        const forward::ConfigData data =
            forward::form_configuration_data(m, f.r.limits, file, true);
        ASSERT_EQ(data.formed, int(pairs.size()));
        EXPECT_TRUE(forward::configurations_in_reach(m, data)) << f.h.output();
        double worst = 0.0;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const Pair& p = pairs[k];
            const double expected = test_support::buried_layer_potential(
                c.rho1, c.rho2, c.h, std::fabs(p.x2 - p.x1), p.z1, p.z2);
            worst = std::max(worst, std::fabs(data.data[k].v / expected - 1.0));
        }
        EXPECT_LT(worst, 0.0045);
    }
}
