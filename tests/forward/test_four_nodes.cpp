// The model converted from 2 to 4 nodes per electrode spacing reads back as the same model with
// its blocks in place: water in one and three layers, IP and spectral IP values, the offset and
// gradient arrays, a first-block offset; the refusals write no file.
#include "fixture.h"

#include "forward/commands.h"
#include "forward/datafile.h"
#include "model/utilities.h"
#include "platform/sys/sys.h"

#include <cmath>
#include <vector>

using namespace forward_test;
using namespace test_support;

namespace {

// A model file of 13 electrodes with 2 nodes per spacing and 24 block columns.
struct TwoNodeModel {
    // Zero writes no water, one writes a single water line, and any other count writes the
    // three-layer form with its own header and three layer lines.
    int water_layers = 0;
    bool ip = false, spectral = false;
    int array = 1; ///< file code
    int offset = 0;
    // The number of resistivity values and of block codes used. code() takes its character from a
    // 13-character string, so values above 13 would index past it.
    int values = 3;
    // The text is written as given, so it must hold `rows` depths.
    std::string depths = "0.5 1.0 1.5 2.0 2.5 3.0 3.5 4.0 5.0";
    int rows = 9;

    // Block code of row r, column j (0-based): vertical bands that shift with depth.
    char code(int r, int j, int count) const { return "0123456789abc"[(j / 5 + r) % count]; }
    // Each of the `rows` lines holds 24 code characters, one per block column. For example, row 0
    // column 7 with count 3 gives (7 / 5 + 0) % 3 = 1, so '1'.
    std::string block_rows(int count) const {
        std::string out;
        for (int r = 0; r < rows; ++r) {
            for (int j = 0; j < 24; ++j)
                out += code(r, j, count);
            out += "\n";
        }
        return out;
    }
    // The sections are written in this order: title, "13,4", water, then spacing, node line,
    // offset with 24 columns and the value count, the values, the depths and the block rows. After
    // those come the optional IP or SIP tables and the array code with its extra lines.
    std::string text() const {
        std::string t = "Two nodes per spacing\n13,4\n";
        if (water_layers == 0) {
            t += "0\n";
        } else if (water_layers == 1) {
            t += "1\n5.0,0.0,12.0,0.4\n";
        } else {
            t += "1\nNumber of water layers\n3\n";
            const char* layers[] = {"5.0,0.0,12.0,0.2", "20.0,0.0,12.0,0.3", "50.0,0.0,12.0,0.4"};
            for (int k = 0; k < 3; ++k)
                t += "Layer " + std::to_string(k + 1) + " parameters\n" + layers[k] + "\n";
        }
        t += "1.0\n2\n" + std::to_string(offset) + ",24," + std::to_string(values) + "\n2\n";
        // Values are 10, 20, 30 and so on, space-separated, with a newline after the last one.
        for (int v = 0; v < values; ++v)
            t += std::to_string(10 * (v + 1)) + (v + 1 < values ? " " : "\n");
        t += std::to_string(rows) + "\n" + depths + "\n" + block_rows(values);
        // Spectral takes precedence: with both flags set, only the SIP sections are written.
        if (spectral) {
            t += "SIP present\n2\n0.01 0.05\n" + block_rows(2);
            t += "Time constant - Tau\n2\n0.01 0.1\n" + block_rows(2);
            t += "Exponent - C\n2\n0.25 0.5\n" + block_rows(2);
            t += "Number of frequencies\n3\nFrequency values\n1.0 10.0 100.0\n";
        } else if (ip) {
            t += "IP present\n2\n0.01 0.05\n" + block_rows(2);
        }
        t += std::to_string(array) + "\n";
        if (array == 8) t += "1.5\n";
        if (array == 9)
            t += "Gradient array C1 and C2 current electrodes locations\n0.0,0.0,0.0\n12.0,0.0,"
                 "0.0\n";
        return t;
    }
};

// The model a record holds, less the mesh columns.
struct Model {
    std::vector<int> ints;
    std::vector<float> floats;
    int margin = 0, nps = 0, nx_cells = 0, nz_cells = 0;
    std::vector<std::vector<int>> codes; ///< the four code tables of the cells

    // The constructor copies every scalar and array into its own vectors. A later read into the
    // same settings then leaves the snapshot unchanged.
    explicit Model(const ModelSettings& m)
        : margin(m.margin_columns), nps(m.nodes_per_spacing), nx_cells(m.nx_cells),
          nz_cells(m.nz_cells) {
        ints = {m.nelec,
                m.nresis,
                m.nip,
                m.ntau,
                m.ncip,
                m.nfreq,
                m.nz_nodes,
                m.water_present,
                m.nwater,
                m.nwater_layers,
                m.array_type,
                m.ndata,
                m.geometric_factor_type};
        // The arrays are appended after these scalars in a fixed order, so one vector comparison
        // checks all of them in turn.
        floats = {m.unit_spacing, m.zwatermax, m.water_x1, m.water_x2, m.electrode_offset};
        auto add = [this](const float* v, int n) { floats.insert(floats.end(), v, v + n); };
        add(m.model_resistivities, m.nresis);
        add(m.model_chargeabilities, m.nip);
        add(m.model_taus, m.ntau);
        add(m.model_cexps, m.ncip);
        add(m.frequencies, m.nfreq);
        add(m.depth_lines, m.nz_nodes);
        add(m.water_resistivity, m.nwater_layers);
        add(m.water_thickness, m.nwater_layers);
        // All four code tables are copied, even for a model without IP. expect_same_model compares
        // only the first `tables` of them.
        for (const std::int32_t* table :
             {m.resistivity_codes, m.ip_codes, m.tau_codes, m.cexp_codes})
            codes.emplace_back(table, table + m.nx_cells * m.nz_cells);
    }
    // Code of table t in row r at x (electrode steps from the first electrode, the middle of a
    // cell of the finer mesh).
    int code_at(int t, int r, float x) const {
        // At the sampled cell middles, each two-node column covers two four-node columns. For
        // example, x = 0.375 falls in column margin + 0 at nps 2, but in margin + 1 at nps 4.
        const int c = margin + int(std::floor(x * float(nps)));
        return codes[std::size_t(t)][std::size_t(index2d(c, r, nx_cells))];
    }
};

// `tables` is how many code tables to compare: 1 for resistivity only, 2 with IP, 4 with spectral
// IP. The x samples run from -1.875 to 13.875 in quarter steps, the middles of the four-node
// cells.
void expect_same_model(const Model& two, const Model& four, int tables) {
    EXPECT_EQ(two.nps, 2);
    EXPECT_EQ(four.nps, 4);
    EXPECT_EQ(two.ints, four.ints);
    ASSERT_EQ(two.floats.size(), four.floats.size());
    for (std::size_t i = 0; i < two.floats.size(); ++i)
        EXPECT_FLOAT_EQ(two.floats[i], four.floats[i]) << i;
    ASSERT_EQ(two.nz_cells, four.nz_cells);
    // Every cell of the finer mesh from 2 spacings left of the line to 2 right of it.
    for (int t = 0; t < tables; ++t)
        for (int r = 1; r <= four.nz_cells; ++r)
            for (float x = -2.0f + 0.125f; x < 14.0f; x += 0.25f)
                ASSERT_EQ(two.code_at(t, r, x), four.code_at(t, r, x))
                    << "table " << t << " row " << r << " x " << x;
}

// convert() reads the source into the fixture's settings, then queues the target path as the
// answer to the command's file prompt. It expects the command to return 5330, which the refusal
// test also expects.
struct Conversion : CommandFixture {
    std::string convert(const std::string& source_text, const std::string& name) {
        const std::string source = home.write("source_" + name, source_text);
        read(source);
        EXPECT_EQ(r.m.model_read, 1) << h.output();
        const std::string target = home.file(name);
        // The answer must be queued before the command runs, because the command asks for the file
        // name.
        h.answer("file " + target);
        EXPECT_EQ(convert_model_4nodes_command(Progdisplay, r.m), 5330);
        return target;
    }
};

TEST(FourNodes, ModelsReadBackWithTheirBlocksInPlace) {
    struct Case {
        const char* name;
        TwoNodeModel model;
        int tables;
    };
    // Starts from a default model and applies one change, so each case differs from the default
    // only in the fields its lambda sets.
    auto with = [](auto change) {
        TwoNodeModel m;
        change(m);
        return m;
    };
    const Case cases[] = {
        {"plain.mod", TwoNodeModel{}, 1},
        {"water_one.mod", with([](TwoNodeModel& m) { m.water_layers = 1; }), 1},
        {"water_three_ip.mod", with([](TwoNodeModel& m) { m.water_layers = 3, m.ip = true; }), 2},
        {"ip_offset.mod", with([](TwoNodeModel& m) { m.ip = true, m.offset = 2; }), 2},
        {"spectral.mod", with([](TwoNodeModel& m) { m.spectral = true; }), 4},
        {"equatorial.mod", with([](TwoNodeModel& m) { m.array = 8; }), 1},
        {"gradient.mod", with([](TwoNodeModel& m) { m.array = 9, m.offset = -2; }), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conversion f;
        const std::string path = f.convert(c.model.text(), c.name);
        // The snapshot must be taken before f.read(path), which replaces the two-node settings
        // with the converted ones.
        const Model two(f.r.m);
        EXPECT_TRUE(f.h.showed(std::string("BOX [Message] New model saved in file\\n") + path))
            << f.h.output();
        EXPECT_EQ(f.h.backend.box_flags().back(),
                  unsigned(ui::mb_ok | ui::mb_iconinformation)); // a success
        f.read(path);
        ASSERT_EQ(f.r.m.model_read, 1) << f.h.output();
        EXPECT_EQ(f.r.m.pot_values_present, 0);
        expect_same_model(two, Model(f.r.m), c.tables);
    }
}

// The block characters, each twice, and the depth formats by size.
TEST(FourNodes, RowsAndDepthsAsWritten) {
    // Thirteen values use every code character from '0' to 'c', and the depths range over sizes
    // that are written in different formats.
    TwoNodeModel model;
    model.values = 13;
    model.depths = "0.5 1.0 2.0 4.0 8.0 12.25 40.0 150.0 500.0 1500.0";
    model.rows = 10;
    Conversion f;
    const std::string text = read_file(f.convert(model.text(), "rows.mod"));
    EXPECT_NE(text.find("\n4\n"), std::string::npos);
    // Offset 0 is kept, the 24 block columns become 48, and the 13 values are kept.
    EXPECT_NE(text.find("\n0,48,13\n"), std::string::npos) << text;
    // The rows of codes for source rows 0 and 8 are built here. Each five-column band doubles to
    // ten characters, and the last band (columns 20 to 23) doubles to eight.
    auto row = [](const char* codes) {
        std::string out;
        for (int k = 0; k < 5; ++k)
            out += std::string(k < 4 ? 10 : 8, codes[k]);
        return "\n" + out + "\n";
    };
    EXPECT_NE(text.find(row("01234")), std::string::npos) << text; // "12" as "1122"
    EXPECT_NE(text.find(row("89abc")), std::string::npos) << text; // code 12 as "cc"
    // Each depth is looked for with its leading spaces and precision. The last one, 1500, has no
    // comma after it.
    for (const char* depth : {"  0.5000,", "  12.250,", "  150.00,", "  1500.0"})
        EXPECT_NE(text.find(depth), std::string::npos) << depth;
}

// Three refusals are checked: no model read, a model that already has 4 nodes, and a target in a
// folder that does not exist.
TEST(FourNodes, RefusalsWriteNothing) {
    Conversion f;
    // Without a model.
    f.h.take_output();
    EXPECT_EQ(convert_model_4nodes_command(Progdisplay, f.r.m), 5330);
    EXPECT_EQ(f.h.take_output(), "BEEP\nBOX [Message] You must first read in a model!\\nPlease "
                                 "use the File option to read in a model file.\n");
    // A model of 4 nodes.
    const std::string target = f.home.file("again.mod");
    f.read(example("homogeneous_wenner.mod"));
    f.h.take_output();
    // The answer is queued even though the command refuses. The file check that follows then shows
    // the command wrote nothing at the target.
    f.h.answer("file " + target);
    convert_model_4nodes_command(Progdisplay, f.r.m);
    EXPECT_EQ(f.h.take_output(), "BEEP\nBOX [Error Message] The model already has 4 nodes "
                                 "between adjacent electrodes!\\n\n");
    EXPECT_FALSE(sys::file_exists(target));
    // A file that cannot be created.
    f.read(f.home.write("two.mod", TwoNodeModel{}.text()));
    f.h.take_output();
    f.h.answer("file /no/such/folder/four.mod");
    convert_model_4nodes_command(Progdisplay, f.r.m);
    const std::string shown = f.h.take_output();
    EXPECT_NE(shown.find("[Error Message] There has been an error in creating\\nthe file "
                         "/no/such/folder/four.mod."),
              std::string::npos)
        << shown;
    // The creation error must not be followed by the success message.
    EXPECT_EQ(shown.find("New model saved"), std::string::npos);
    EXPECT_TRUE(f.h.answered()) << f.h.err.str();
}

} // namespace
