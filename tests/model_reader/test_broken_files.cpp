// Broken model files: each is a fixture with one change, refused by one check with its exact
// message, caption, beep and error number; and files that are empty, missing, cut short,
// binary or hold numbers too large to read.
#include "reader_fixture.h"

#include "platform/sys/sys.h"

#include <random>

using namespace reader_test;

namespace {

// One broken model and the single refusal it must draw. EachCheckRefusesWithItsMessage compares
// every field below with the one message box that reading the text produces.
struct BrokenCase {
    // Handed to SCOPED_TRACE, so a failed expectation inside the loop over all cases names the
    // case it came from.
    const char* name;
    // Handed to read_text as it stands, so it never has to exist on disk. It is built from a
    // fixture by change, cut_before or many_rows, or written out in full.
    std::string text; ///< the file
    // Compared whole with the box text, newlines included. Most messages end in a note naming the
    // line of the file and what it holds.
    const char* message;
    // Always E or D. The borehole checks use D, except the three that want an electrode on a mesh
    // line, which use E like every other check.
    const char* caption;
    // Compared with the outcome's error number. Numbers repeat across unrelated checks (many are
    // 1), so only the number and the message together pin down which check refused.
    int error;
    // Whether the box beeped. Only the two water-layer count cases expect no beep.
    bool beep;
};

// Fixture text with one edit. The from pattern usually carries neighbouring newlines or values so
// that it matches the intended line only. For example, "\n41\n8\n" is the electrode count followed
// by the level count, not some other 41 in the file.
std::string change(const char* fixture_name, const std::string& from, const std::string& to) {
    // The fixture text and the pair are handed to replace_once. Whatever it does when `from` is
    // absent is not checked here.
    return replace_once(fixture_text(fixture_name), from, to);
}

// A good fixture cut just before the first occurrence of `at`, so the file ends partway through a
// line of values.
std::string cut_before(const char* fixture_name, const std::string& at) {
    const std::string text = fixture_text(fixture_name);
    // If `at` does not occur, find returns npos and substr(0, npos) keeps the whole text, giving a
    // complete file rather than a cut one.
    return text.substr(0, text.find(at));
}

// Puts `rows` in place of the grid-row count. rows_line spans the count and the first depths after
// it. With "\n9\n0.5 1.0" and 8, the text becomes "\n8\n" and those two depths leave that line.
// The callers add "0.5 1.0" to the end of the whole file, not back in place.
std::string many_rows(const char* fixture_name, const std::string& rows_line, int rows) {
    return change(fixture_name, rows_line, "\n" + std::to_string(rows) + "\n");
}

// `rows` depth lines `step` apart.
std::string thin_depths(int rows, double step) {
    // One line of `rows` depths, i * step for i from 1 to rows, each followed by a space and the
    // line closed by a newline.
    std::string text;
    // std::to_string prints a double with six decimals. thin_depths(3, 1e-4) gives "0.000100
    // 0.000200 0.000300 \n", and with 160 rows the last depth is 0.016000.
    for (int i = 1; i <= rows; ++i)
        text += std::to_string(i * step) + " ";
    // The trailing newline ends the depth line, so the rest of the fixture after the replaced line
    // stays on its own lines.
    return text + "\n";
}

// Caption of the general refusals, and also of the borehole electrodes that miss a mesh line.
const char* const E = "Error Message";
// Caption of the borehole checks, from boreholes in a cylinder down to an electrode outside the
// mesh.
const char* const D = "Data Error";

// Builds the table anew on each call, grouped as header and survey, grid, boreholes, block rows,
// and then cut, textual or oversized values. Each entry is a fixture with a single change, so the
// one check that change breaks is the one that refuses.
std::vector<BrokenCase> broken_cases() {
    const std::string cyl_remote = "\n1.0\nFar electrodes\nC2\n-100 0\nP2\n100 0\n2\n0 40\n";
    std::string cylinder_blocks = "Cylinder\n161\n5\n0\n1.0\n2\n0 2576\n2\n16\n10 100\n165\n";
    // Worked numbers in the expected texts. For water, 0.16 m x 2^20 = 167772.16 m, less the 16 m
    // of grid, gives 167756 m. The remote limit is 100000 spacings x 1.00 m, so -100001.0 is 1 m
    // over it. For boreholes, 159 surface plus 3 borehole electrodes make 162, one above 161. In
    // block_point.mod a block offset o lands on cell column o + 20: -25 with 8 blocks takes -5 to
    // 2, and 180 takes 200 to 207.
    return {
        // ---- Header and survey ----
        {"tank floor at the surface", change("tank.mod", "\n40.0\n", "\n-1.0\n"),
         "Error in the tank boundaries!\nThe Z boundary is at -1.00.\nThe depth of the tank floor "
         "must be greater than 0!"
         "\nLine 9 holds -1.0.",
         E, 1, true},
        {"too many electrodes", change("block_point.mod", "\n41\n8\n", "\n162\n8\n"),
         "Too many electrodes!\nMaximum number of electrodes is 161."
         "\nLine 2 holds 162.",
         E, 1, true},
        {"too few electrodes", change("block_point.mod", "\n41\n8\n", "\n9\n8\n"),
         "Too few electrodes!\n,You must have at least 10 electrodes."
         "\nLine 2 holds 9.",
         E, 2, true},
        {"no data levels", change("block_point.mod", "\n41\n8\n", "\n41\n0\n"),
         "Too few data levels!\nYou have 0 data levels.\nYou must have at least 1 data level."
         "\nLine 3 holds 0.",
         E, 1, true},
        {"no water layer", change("water_multi_layer.mod", "layers\n2\n", "layers\n0\n"),
         "Number of water layers is 0.\nYou must have at least 1 water layer!"
         "\nLine 6 holds 0.",
         E, 1, false},
        {"four water layers", change("water_multi_layer.mod", "layers\n2\n", "layers\n4\n"),
         "Number of water layers is 4.\nMaximum number of water layers allowed is 3!"
         "\nLine 6 holds 4.",
         E, 2, false},
        // The water's thickness is the depth of its floor: no water, less than none (read and
        // written as -2.000, its data those of +2 m), a layer above the one before it, and
        // water deeper than the single-precision depth lines can hold rows of 0.25 m apart in
        // (1e12 m was read, drawn for a minute and then refused by the solver): at most
        // 0.16 m x 2^20, less the 16 m of grid below the water.
        {"water without thickness", change("water_one_layer.mod", "20.0 0.0 20.0 1.5", "20 0 20 0"),
         "Error in line 5!\nWater layer 1 has its floor at a depth of 0 m,\ngiving it a "
         "thickness of 0 m.\nThe water layers must have a thickness greater than 0!",
         E, 1, true},
        {"water of negative thickness",
         change("water_one_layer.mod", "20.0 0.0 20.0 1.5", "20 0 20 -2.0"),
         "Error in line 5!\nWater layer 1 has its floor at a depth of -2 m,\ngiving it a "
         "thickness of -2 m.\nThe water layers must have a thickness greater than 0!",
         E, 1, true},
        {"second water layer above the first",
         change("water_multi_layer.mod", "50.0 0.0 20.0 0.8", "50.0 0.0 20.0 0.4"),
         "Error in line 10!\nWater layer 2 has its floor at a depth of 0.4 m,\ngiving it a "
         "thickness of -0.1 m.\nThe water layers must have a thickness greater than 0!",
         E, 1, true},
        {"water too deep for the mesh",
         change("water_one_layer.mod", "20.0 0.0 20.0 1.5", "20 0 20 1e12"),
         "Error in line 5!\nThe water is 1e+12 m deep. The mesh rows below it,\nas thin as "
         "0.16 m, cannot be told apart under\nso much water: it can be at most 167756 m deep.",
         E, 1, true},
        {"water over a cylinder",
         change("cylinder.mod", "\n5\n0\n1.0\n", "\n5\n1\n20 0 1 1\n1.0\n"),
         "You cannot have water layers for a cylinder model!"
         "\nLine 5 holds 1.",
         E, 1, true},
        {"zero spacing", change("block_point.mod", "\n0\n1.0\n2\n", "\n0\n0.0\n2\n"),
         "Error in electrode spacing\nThe electrode spacing must be greater than 0!"
         "\nLine 5 holds 0.0.",
         E, 1, true},
        {"remote electrodes of a cylinder", change("cylinder.mod", "\n1.0\n2\n0 40\n", cyl_remote),
         "You cannot have remote electrodes for a cylinder model!"
         "\nLine 7 holds \"Far electrodes\".",
         E, 1, true},
        // Before, a remote electrode of any distance was read; the solvers left it out (its
        // potentials 0) beyond the fourth-outermost column of the margin.
        {"remote electrode too far off the end",
         change("remote.mod", "\n-1000.0 0.0\n", "\n-100001.0 0.0\n"),
         "The remote electrode C2 stands 100001.0 m off the electrode line.\nA remote electrode "
         "can stand at most 100000 electrode spacings\n(100000.0 m) off the line."
         "\nLine 8 holds \"-100001.0 0.0\".",
         E, 1, true},
        {"remote electrode too far along strike",
         change("remote.mod", "\n1020.0 0.0\n", "\n10.0 -2.5e5\n"),
         "The remote electrode P2 stands 250000.0 m off the electrode line.\nA remote electrode "
         "can stand at most 100000 electrode spacings\n(100000.0 m) off the line."
         "\nLine 10 holds \"10.0 -2.5e5\".",
         E, 1, true},
        // Nearer than a spacing to the line's electrodes or to each other, their potentials were
        // written 3 to 13 % off.
        {"remote electrode half a spacing off the end",
         change("remote.mod", "\n-1000.0 0.0\n", "\n-0.5 0.0\n"),
         "The remote electrode C2 stands 0.50 m from the nearest electrode\nof the line. A "
         "remote electrode must stand at least one\nelectrode spacing (1.00 m) from the line's "
         "electrodes."
         "\nLine 8 holds \"-0.5 0.0\".",
         E, 1, true},
        {"remote electrode beside an electrode",
         change("remote.mod", "\n1020.0 0.0\n", "\n10.0 0.25\n"),
         "The remote electrode P2 stands 0.25 m from the nearest electrode\nof the line. A "
         "remote electrode must stand at least one\nelectrode spacing (1.00 m) from the line's "
         "electrodes."
         "\nLine 10 holds \"10.0 0.25\".",
         E, 1, true},
        {"remote electrodes beside each other",
         change("remote.mod", "\n1020.0 0.0\n", "\n-1000.5 0.0\n"),
         "The remote electrodes C2 and P2 stand 0.50 m apart.\nThey must stand at least one "
         "electrode spacing\n(1.00 m) apart."
         "\nLine 8 holds \"-1000.0 0.0\".\nLine 10 holds \"-1000.5 0.0\".",
         E, 1, true},
        // The calculation takes N surface and borehole electrodes together: one more was read
        // and the calculation then stopped with code -2.
        {"borehole electrodes beyond the limit",
         replace_once(replace_once(change("borehole_inclined.mod", "\n21\n6\n0\n1.0\nFar",
                                          "\n159\n6\n0\n1.0\nFar"),
                                   "\n120.0 0.0\n", "\n220.0 0.0\n"),
                      "\n0 80\n2\n4\n", "\n0 80\n2\n2\n"),
         "Too many electrodes!\nError in line 22: the model has 159 surface and 3 borehole\n"
         "electrodes, 162 in all, but at most 161 electrodes can be used.",
         E, 1, true},
        // ---- Grid ----
        {"cylinder without depths", change("cylinder.mod", "\n1.0\n2\n0 40\n", "\n1.0\n0\n0 40\n"),
         "You must specify the depths for a cylinder model!"
         "\nLine 7 holds 0.",
         E, 1, true},
        {"too many resistivities", change("block_point.mod", "\n1 8\n11\n", "\n1 8\n34\n"),
         "Too many model resistivity values!\nMaximum number of resistivity values is 33."
         "\nLine 8 holds 34.",
         E, 1, true},
        {"no resistivities", change("block_point.mod", "\n1 8\n11\n", "\n1 8\n0\n"),
         "Too few model resistivity values!\nYou must have at least 1 resistivity value."
         "\nLine 8 holds 0.",
         E, 1, true},
        {"three nodes per spacing", change("block_point.mod", "\n11\n4\n", "\n11\n3\n"),
         "Wrong number of nodes per electrode spacing set at 3!\nYou can only use 2 or 4 nodes per "
         "electrode spacing!"
         "\nLine 9 holds 3.",
         E, 1, true},
        {"cylinder block offset", change("cylinder.mod", "\n0 40\n", "\n1 40\n"),
         "The first block offset must be 0 for a cylinder model!"
         "\nLine 8 holds \"1 40\".",
         E, 1, true},
        {"cylinder block count", change("cylinder.mod", "\n0 40\n", "\n0 39\n"),
         "You must specify the resistivity of\nall the blocks for a cylinder model!\nFor this "
         "model you must have 40 blocks.\n"
         "Line 8 holds \"0 39\".",
         E, 2, true},
        {"negative resistivity", change("block_point.mod", "10 20 30", "10 -20 30"),
         "You cannot have a zero or negative resistivity value!\nPlease check you input model "
         "file format."
         "\nLine 10 holds -20.",
         E, 1, true},
        {"resistivity above 2000000", change("block_point.mod", "10 20 30", "10 2000001 30"),
         "Resistivity value cannot be more than 2000000!\nPlease check you input model file "
         "format."
         "\nLine 10 holds 2000001.",
         E, 2, true},
        // 1e-40 is a float denormal: its conductivity is infinite and the solvers failed with
        // only an error code.
        {"resistivity below 1e-30", change("block_point.mod", "10 20 30", "10 1e-40 30"),
         "Resistivity value cannot be less than 1e-30!\nPlease check you input model file "
         "format."
         "\nLine 10 holds 1e-40.",
         E, 2, true},
        {"water of zero resistivity", change("water_one_layer.mod", "20.0 0.0 20.0", "0 0 20"),
         "You cannot have a zero or negative resistivity value!\nPlease check you input model "
         "file format."
         "\nLine 5 holds 0.",
         E, 1, true},
        {"eight grid rows", many_rows("block_point.mod", "\n9\n0.5 1.0", 8) + "0.5 1.0",
         "Too few model grid rows!\nYou must have at least 9 vertical rows of blocks."
         "\nLine 11 holds 8.",
         E, 1, true},
        {"grid rows of the node-row limit",
         many_rows("block_point.mod", "\n9\n0.5 1.0", 165) + "0.5 1.0",
         "Too many model grid rows!\nYou cannot have more than 164 vertical rows of blocks."
         "\nLine 11 holds 165.",
         E, 2, true},
        {"three cylinder rings", change("cylinder.mod", "\n4\n10 8", "\n3\n10 8"),
         "Too few model grid rows for cylinder model!\nYou must have at least 4 vertical rows of "
         "blocks."
         "\nLine 12 holds 3.",
         E, 3, true},
        {"too many cylinder rings", change("cylinder.mod", "\n4\n10 8", "\n166\n10 8"),
         "Too many model grid rows!\nYou cannot have more than 165 vertical rows of blocks."
         "\nLine 12 holds 166.",
         E, 4, true},
        {"grid rows without room for water and floor",
         tank_text_with_rows(153, "160\n1\n40 0 10 60", "4000.0"),
         "Too many model grid rows!\nWith its water layers, tank floor and 83 node columns\nthis "
         "model can have at most 152 vertical rows of blocks."
         "\nLine 20 holds 153.",
         E, 2, true},
        {"node columns beyond the limit",
         replace_once(change("block_point.mod", "\n41\n8\n", "\n161\n8\n"), "\n11\n4\n",
                      "\n11\n6\n"),
         "Too many mesh node columns!\nThis model needs 1003 node columns, but the maximum\nnumber "
         "of node columns is 687. Please use fewer\nnodes per electrode spacing or fewer "
         "electrodes."
         "\nLine 2 holds 161 electrodes and line 9 holds 6 nodes per spacing.",
         E, 1, true},
        {"sixteen nodes per spacing on 41 electrodes",
         change("block_point.mod", "\n11\n4\n", "\n11\n16\n"),
         "Too many mesh node columns!\nThis model needs 703 node columns, but the maximum\nnumber "
         "of node columns is 687. Please use fewer\nnodes per electrode spacing or fewer "
         "electrodes."
         "\nLine 2 holds 41 electrodes and line 9 holds 16 nodes per spacing.",
         E, 1, true},
        {"cylinder of too many blocks", "Cylinder\n" + cylinder_blocks,
         "Too many model blocks for a cylinder model!\nThis model needs 425040 blocks, but the "
         "maximum\nnumber of blocks is 115934."
         "\nLine 12 holds 165.",
         E, 2, true},
        {"no blocks in a row", change("block_point.mod", "\n1 8\n", "\n1 0\n"),
         "Wrong number of blocks in a model row: 0!\nA model row must have at least 1 block."
         "\nLine 7 holds \"1 0\".",
         E, 1, true},
        {"blocks left of the mesh", change("block_point.mod", "\n1 8\n", "\n-25 8\n"),
         "The first block offset of -25 with 8 blocks a row\nputs the model blocks outside the "
         "mesh! The blocks\ntake the cell columns -5 to 2, but the mesh\nhas the cell columns 1 "
         "to 198."
         "\nLine 7 holds \"-25 8\".",
         E, 1, true},
        {"blocks right of the mesh", change("block_point.mod", "\n1 8\n", "\n180 8\n"),
         "The first block offset of 180 with 8 blocks a row\nputs the model blocks outside the "
         "mesh! The blocks\ntake the cell columns 200 to 207, but the mesh\nhas the cell columns "
         "1 to 198."
         "\nLine 7 holds \"180 8\".",
         E, 1, true},
        // More blocks than the electrode line has cells stand in the margins, but no further.
        {"more blocks than the mesh holds", change("block_point.mod", "\n1 8\n", "\n-19 200\n"),
         "The first block offset of -19 with 200 blocks a row\nputs the model blocks outside the "
         "mesh! The blocks\ntake the cell columns 1 to 200, but the mesh\nhas the cell columns 1 "
         "to 198."
         "\nLine 7 holds \"-19 200\".",
         E, 1, true},
        {"tank wall outside the mesh", change("tank.mod", "-6.0 28.0", "-6.0 2800.0"),
         "Error in the tank boundaries!\nThe X boundaries are at -6.00 and 2800.00.\nThey must "
         "lie inside the model mesh, the left one first,\nwith at least one mesh column between "
         "them."
         "\nLine 5 holds \"-6.0 2800.0\".",
         E, 1, true},
        {"tank walls swapped", change("tank.mod", "-6.0 28.0", "28.0 -6.0"),
         "Error in the tank boundaries!\nThe X boundaries are at 28.00 and -6.00.\nThey must lie "
         "inside the model mesh, the left one first,\nwith at least one mesh column between "
         "them."
         "\nLine 5 holds \"28.0 -6.0\".",
         E, 1, true},
        {"depths not increasing", change("block_point.mod", "0.5 1.0 1.5", "0.5 0.5 1.5"),
         "Error in depth of grid lines!\nDepth of grid lines must be given in increasing depth!"
         "\nLine 12 holds depth value number 2, 0.5,\nwhich is not below 0.5.",
         E, 1, true},
        {"depth step too large",
         change("block_point.mod", "0.5 1.0 1.5 2.0 2.75 3.5 4.5 5.5 7.0",
                "1 2 25 26 27 28 29 "
                "30 31"),
         "Error in depth of grid lines!\nDepth value number 3 seems to be too large."
         "\nLine 12 holds 25.",
         E, 2, true},
        {"first grid line deeper than the spacing",
         change("block_point.mod", "0.5 1.0 1.5 2.0", "1.01 1.5 1.75 2.0"),
         "Error in depth of grid lines!\nThe first grid line is 1.01 below the surface,\ndeeper "
         "than the unit electrode spacing of 1.\nThe mesh could not follow the potential "
         "between\nneighbouring electrodes."
         "\nLine 12 holds 1.01.",
         E, 3, true},
        {"grid too thin to be deepened",
         change("block_point.mod", "\n9\n0.5 1.0 1.5 2.0 2.75 3.5 4.5 5.5 7.0\n",
                "\n160\n" + thin_depths(160, 1e-4)),
         "Error in depth of grid lines!\nDeepened as far as 165 grid lines allow, the mesh\n"
         "reaches 0.017 below the surface, less than half\nof the 25 that the data levels need."
         "\nPlease use fewer or thicker rows of blocks."
         "\nLine 11 holds 160.",
         E, 4, true},
        {"radii not decreasing", change("cylinder.mod", "10 8 6 4", "10 8 9 4"),
         "Error in radius of grid lines!\nRadius of grid lines must be given in decreasing "
         "values!"
         "\nLine 13 holds 9.",
         E, 3, true},
        {"radius step too large", change("cylinder.mod", "10 8 6 4", "10 9.9 9.8 1"),
         "Error in depth of grid lines!\nDepth value number 4 seems to be too large."
         "\nLine 13 holds 1.",
         E, 4, true},
        {"outer radius zero", change("cylinder.mod", "10 8 6 4", "0 8 6 4"),
         "Error in radius of grid lines!\nRadius of grid lines must be greater than 0!"
         "\nLine 13 holds 0.",
         E, 3, true},
        // ---- Boreholes ----
        {"boreholes in a cylinder", change("cylinder.mod", "10 8 6 4\n", "10 8 6 4\nBoreholes\n"),
         "You cannot have boreholes in a cylinder model."
         "\nLine 14 holds \"Boreholes\".",
         D, 1, true},
        {"boreholes without depths", change("default_depths.mod", "\n11\n", "\n11\nboreholes\n"),
         "To include boreholes in your model,\nyou must specify the depth of the grid lines."
         "\nLine 14 holds \"boreholes\".",
         D, 2, true},
        {"31 boreholes", change("borehole_vertical.mod", "boreholes\n2\n", "boreholes\n31\n"),
         "The number of boreholes is 31!\nMaximum number allowed is 30!\n"
         "Line 15 holds 31.",
         D, 3, true},
        {"negative borehole count",
         change("borehole_vertical.mod", "boreholes\n2\n", "boreholes\n-1\n"),
         "The number of boreholes is -1!\nIt cannot be negative!\n"
         "Line 15 holds -1.",
         D, 3, true},
        {"33 electrodes in a borehole",
         change("borehole_vertical.mod", "Borehole 1\n3\n", "Borehole 1\n33\n"),
         "Maximum number of electrodes\nin a borehole is 32."
         "\nLine 17 holds 33.",
         D, 4, true},
        {"negative electrode count",
         change("borehole_vertical.mod", "Borehole 1\n3\n", "Borehole 1\n-3\n"),
         "Number of electrodes in borehole 1 is -3.\nIt cannot be negative!"
         "\nLine 17 holds -3.",
         D, 4, true},
        {"vertical borehole not vertical", change("borehole_vertical.mod", "5.0 8.0", "5.5 8.0"),
         "The x-locations of electrodes 1 and\n2 in borehole 1 are not the same!\nSorry, this "
         "program presently only\nsupports vertical boreholes."
         "\nLine 19 holds \"5.5 8.0\".",
         D, 5, true},
        {"borehole electrode above the one before",
         change("borehole_vertical.mod", "5.0 9.0", "5.0 7.0"),
         "The z-location of borehole 1 electrode\nnumber 2 is less than that of the\nprevious "
         "electrode. The borehole electrodes\nin the data file must be arranged\nin ascending "
         "order for the z-locations."
         "\nLine 20 holds \"5.0 7.0\".",
         D, 6, true},
        {"borehole electrodes at one depth", change("borehole_vertical.mod", "5.0 8.0", "5.0 4.0"),
         "The z-location of borehole 1 electrode\nnumber 1 is the same as that of the\nprevious "
         "electrode! The borehole electrodes\ncannot have the same z-locations."
         "\nLine 19 holds \"5.0 4.0\".",
         D, 7, true},
        {"later borehole electrode above ground",
         change("borehole_inclined.mod", "5.5 2.0", "5.5 -2.0"),
         "Depth of first borehole electrode 2 is -2.00.\nThe depth to a borehole electrode "
         "cannot\nbe zero or negative!"
         "\nLine 24 holds \"5.5 -2.0\".",
         D, 8, true},
        {"first electrode of the second borehole at the surface",
         change("borehole_vertical.mod", "12.5 1.0", "12.5 0.0"),
         "The depth to the borehole electrode\ncannot be zero or negative!"
         "\nLine 23 holds \"12.5 0.0\".",
         D, 9, true},
        {"borehole off the node columns",
         change("borehole_vertical.mod", "5.0 4.0\n5.0 8.0\n5.0 9.0", "5.1 4.0\n5.1 8.0\n5.1 9.0"),
         "The x-location for electrode number 1\nin borehole 1 does not fall on a mesh line."
         "\nLine 18 holds \"5.1 4.0\".",
         E, 10, true},
        {"borehole left of the first electrode",
         change("borehole_vertical.mod", "5.0 4.0\n5.0 8.0\n5.0 9.0",
                "-1.0 4.0\n-1.0 8.0\n-1.0 9.0"),
         "The x-location for electrode number 1\nin borehole 1 does not fall on a mesh line."
         "\nLine 18 holds \"-1.0 4.0\".",
         E, 10, true},
        {"borehole electrode between depth lines",
         change("borehole_vertical.mod", "5.0 9.0", "5.0 9.5"),
         "The z-location for electrode number 3\nin borehole 1 does not fall on a mesh line."
         "\nLine 20 holds \"5.0 9.5\".",
         E, 11, true},
        {"inclined borehole outside the mesh",
         change("borehole_inclined.mod", "6.1 3.0", "6100.0 3.0"),
         "Borehole electrode 3 at x = 6100.00 and depth 3.00\nlies outside the model mesh."
         "\nLine 25 holds \"6100.0 3.0\".",
         D, 12, true},
        // ---- Block rows ----
        {"short block row", change("block_point.mod", "11111111\n", "1111111\n"),
         "Error in model line 2.\nThis model line has only 7 values\nwhereas the earlier part of "
         "the file\nstates that there should be 8 values."
         "\nLine 14 holds \"1111111\".",
         E, 1, true},
        {"file ends in the last block row", change("block_point.mod", "89abcdef\n1\n", "89abcdef"),
         "Error in model line 9.\nThe end of the file was reached before\nall the model "
         "information was read in."
         "\nThe file ends after line 21.",
         E, 1, true},
        {"short cylinder row",
         change("cylinder.mod", "0000000000111111111100000000001111111111\n",
                "000000000011111111110000000000111111111\n"),
         "Error in model line 1"
         "\nLine 14 holds \"000000000011111111110000000000111111111\".",
         E, 1, true},
        // ---- Files cut short, text for numbers, numbers too large ----
        // The reader names the line where the file ends or where text stands for a number,
        // never a check of values the file does not hold.
        {"cut after the header", "Block model\n",
         "Error in model data file!\nThe file ends after line 1, before all the model values "
         "were read.\nPlease check your file format.",
         E, 1, true},
        {"not a model file", "hello world",
         "Error in model data file!\nThe file ends after line 1, before all the model values "
         "were read.\nPlease check your file format.",
         E, 1, true},
        {"cut in the depths", cut_before("block_point.mod", " 2.0 2.75"),
         "Error in model data file!\nThe file ends after line 12, before all the model values "
         "were read.\nPlease check your file format.",
         E, 1, true},
        {"a word for the electrode count", change("block_point.mod", "\n41\n8\n", "\nforty\n8\n"),
         "Error in model data file!\nLine 2 holds \"forty\" where a number belongs.\nPlease "
         "check your file format.",
         E, 1, true},
        {"a word among the depths", change("block_point.mod", "0.5 1.0 1.5", "0.5 one 1.5"),
         "Error in model data file!\nLine 12 holds \"one\" where a number belongs.\nPlease "
         "check your file format.",
         E, 1, true},
        // A token is one number or none: its leading digits are not read for it, and a count
        // holds no fraction (25.7 electrodes were read as 25).
        {"an exponent without digits", change("block_point.mod", "10 20 30", "10 1e 30"),
         "Error in model data file!\nLine 10 holds \"1e\" where a number belongs.\nPlease "
         "check your file format.",
         E, 1, true},
        {"a depth of two points", change("block_point.mod", "0.5 1.0 1.5", "0.5 1.0.1 1.5"),
         "Error in model data file!\nLine 12 holds \"1.0.1\" where a number belongs.\nPlease "
         "check your file format.",
         E, 1, true},
        {"electrodes with a fraction", change("block_point.mod", "\n41\n8\n", "\n25.7\n8\n"),
         "Error in model data file!\nLine 2 holds 25.7 where a whole number belongs.\nPlease "
         "check your file format.",
         E, 1, true},
        {"nodes per spacing with a fractional exponent",
         change("block_point.mod", "\n11\n4\n", "\n11\n4.5e0\n"),
         "Error in model data file!\nLine 9 holds 4.5e0 where a whole number belongs.\nPlease "
         "check your file format.",
         E, 1, true},
        {"spacing too large for a float",
         change("block_point.mod", "\n0\n1.0\n2\n", "\n0\n1e39\n2\n"),
         "Error in model data file!\nThe number 1e39 in line 5 is too large.\nPlease check your "
         "file format.",
         E, 1, true},
        {"electrode count beyond 32 bits",
         change("block_point.mod", "\n41\n8\n", "\n99999999999999\n8\n"),
         "Too many electrodes!\nMaximum number of electrodes is 161."
         "\nLine 2 holds 99999999999999.",
         E, 1, true},
        {"resistivity far too large", change("block_point.mod", "10 20 30", "10 1e300 30"),
         "Error in model data file!\nThe number 1e300 in line 10 is too large.\nPlease check "
         "your file format.",
         E, 1, true},
    };
}

} // namespace

// One refusal per check: its exact message and caption, the beep before it (or none), the
// error number and result 1.
TEST(BrokenFiles, EachCheckRefusesWithItsMessage) {
    // Each case is read on its own through read_text. Nothing read by one case carries into the
    // next.
    for (const BrokenCase& c : broken_cases()) {
        // Without the trace, a failure in this loop would show only the shared lines below, not
        // which case broke.
        SCOPED_TRACE(c.name);
        const ReadOutcome out = read_text(c.text);
        // Result 1 marks a refusal for every check, whatever its error number.
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.error, c.error);
        // ASSERT ends the whole test function on failure, not just this case. If a case yields no
        // box or two boxes, the cases after it go unchecked until it is mended.
        ASSERT_EQ(out.boxes.size(), 1u);
        EXPECT_EQ(out.boxes[0].text, c.message);
        EXPECT_EQ(out.boxes[0].caption, c.caption);
        EXPECT_EQ(out.boxes[0].beeped, c.beep);
        // The mask keeps only bits 4 to 7 of the box flags, which must equal
        // ui::mb_iconexclamation. Other flag bits may vary without failing the test.
        EXPECT_EQ(out.boxes[0].flags & 0xF0, unsigned(ui::mb_iconexclamation));
        // The completion line must be absent. A refusal has to stop the read rather than be shown
        // and then passed over.
        EXPECT_FALSE(out.has_line("Reading of data file is complete."));
    }
}

// The summary line of a value is written before its check.
TEST(BrokenFiles, SummaryComesBeforeTheRefusal) {
    // Nine electrodes is below the minimum of 10. The summary line with the value must still have
    // been written before the box.
    const ReadOutcome out = read_text(change("block_point.mod", "\n41\n8\n", "\n9\n8\n"));
    EXPECT_TRUE(out.has_line("Number of electrodes is 9."));
    // Two equal depths fail the increasing-depth check, but the depth line is summarised first.
    const ReadOutcome depths = read_text(change("block_point.mod", "0.5 1.0 1.5", "0.5 0.5 1.5"));
    // Depths are written with two decimals in fields seven wide, so 0.5 appears as three spaces
    // and "0.50" twice.
    EXPECT_TRUE(depths.has_line("   0.50   0.50"));
}

TEST(BrokenFiles, EmptyMissingAndUnreadableFiles) {
    // An empty text gets its own message, distinct from the cut-short message that "Block model\n"
    // draws.
    ReadOutcome out = read_text("");
    EXPECT_EQ(out.result, 1);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].text, "Model data file error!\nThis file appears to be empty.");
    EXPECT_EQ(out.boxes[0].caption, "Error Message");
    // Nothing reaches the summary for an empty file. Its refusal comes before any value is read.
    EXPECT_TRUE(out.summary.empty());

    // A path under the test data directory that no fixture uses. The message quotes it verbatim
    // between its two lines.
    const std::string missing = std::string(VELDARIN_TEST_DATA) + "/fixtures/no_such.mod";
    out = read_model(missing);
    EXPECT_EQ(out.result, 1);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].text,
              "Model data file error!\nThe file " + missing + "\ncannot be opened.");

    // A directory path cannot be read as a model either. Only the shared tail of the message is
    // checked, since the quoted path forms its middle.
    out = read_model(std::string(VELDARIN_TEST_DATA) + "/fixtures");
    EXPECT_EQ(out.result, 1);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_NE(out.boxes[0].text.find("cannot be opened."), std::string::npos);

    // No page memory left for the file text.
    sys::set_page_budget(sys::page_bytes_in_use());
    // The page budget equals the pages already in use, so no page is left for the file text. The
    // refusal is the allocation message rather than any check of the model.
    out = read_model(fixture("block_point.mod"));
    // Set back to -1 before any assertion. A failing ASSERT below returns from the test at once
    // and would otherwise leave the budget in place for later tests.
    sys::set_page_budget(-1);
    EXPECT_EQ(out.result, 1);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].text,
              "Problem in allocating memory for this file!\nPress any key to continue.");
}

// Bytes of every value and every cut of a good file: always one refusal or a complete read,
// never more than one message.
TEST(BrokenFiles, BinaryAndCutFilesGiveOneMessage) {
    // The fixed seed gives the same byte strings on every run, so a failing trial can be replayed.
    std::mt19937 random(12345);
    for (int trial = 0; trial < 30; ++trial) {
        // Lengths run from 1 to 600 bytes. The length is never 0, so the empty-file message is not
        // what these trials reach.
        std::string bytes(std::size_t(1 + random() % 600), '\0');
        for (char& b : bytes)
            b = char(random() % 256);
        const ReadOutcome out = read_text(bytes);
        // Random bytes are expected never to read as a complete model: always result 1 with
        // exactly one box.
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.boxes.size(), 1u);
    }
    // The inclined-borehole fixture covers the most sections: the far electrodes, the grid and the
    // boreholes.
    const std::string good = fixture_text("borehole_inclined.mod");
    // Prefixes of 1, 8, 15 and so on bytes, stopping short of the whole file, so cuts land inside
    // values, between lines and in each section.
    for (std::size_t cut = 1; cut < good.size(); cut += 7) {
        const ReadOutcome out = read_text(good.substr(0, cut));
        // The cut length is streamed into any failure message, so the failing prefix can be
        // rebuilt.
        EXPECT_LE(out.boxes.size(), 1u) << cut;
        // A prefix may still read as complete, with result 0 and no box. Otherwise it must be a
        // refusal with its one box, never a refusal without a message or a success with one.
        EXPECT_EQ(out.result == 0, out.boxes.empty()) << cut;
    }
}
