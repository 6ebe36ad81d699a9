// The commands that form apparent values from the potentials held, each on its own: over a
// conductive layer on a very resistive base the solutions lose a potential common to the whole
// line, which pole-pole data keep, and every command refuses those data where the calculation's
// road does not hold their precision, with one box and nothing written; over a layering it
// holds every command forms them.
#include "window_fixture.h"

#include "forward/datafile.h"
#include "model/model_settings.h"
#include "support/files.h"
#include "support/layered_earth.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

namespace {

using test_support::read_file;

// A line of 10 electrodes 1 m apart at 4 nodes a spacing over 1 ohm-m 1 m thick (m 0.01) on a
// base of `base` ohm-m (m 0.1), array `array` of the model file (1 Wenner, 2 pole-pole): rows a
// quarter metre thick down to 2 m, then growing.
std::string layered_line(double base, int array) {
    std::ostringstream f, codes;
    f << "Layers\n10\n8\n0\n1.0\n2\n0 1\n2\n4\n1 " << base << "\n22\n0.25 0.5 0.75 1 1.25 1.5 "
      << "1.75 2 2.5 3.125 3.90625 4.88281 6.10352 7.62939 9.53674 11.9209 14.9012 18.6265 "
      << "23.2831 29.1038 36.3798 45.4747\n";
    for (int row = 0; row < 22; ++row)
        codes << (row < 4 ? "0\n" : "1\n");
    f << codes.str() << "IP present\n2\n0.01 0.1\n" << codes.str() << array << "\n";
    return f.str();
}

// The layerings: over 2000000 ohm-m the layer carries the current 2000000 spacings, over 100000
// ohm-m 100000, and the finite differences' linear IP at 4 nodes a spacing holds the precision
// of pole-pole data to 600000 (over 2000000 ohm-m the pole-pole IP formed from the Wenner
// line's potentials reads 3.4 to 3.5 % low).
struct Layering {
    const char* name;
    double base;
    bool held;
};
const Layering layerings[] = {{"refused", 2e6, false}, {"held", 1e5, true}};
void PrintTo(const Layering& layering, std::ostream* out) {
    *out << layering.name;
}

const char* const refusal = "holds the precision of pole-pole data";

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The program started, its output taken; read() reads a model file by the read command.
class Program : public WindowProgram {
  protected:
    ModelSettings& m = Modelsettings;
    void SetUp() override {
        WindowProgram::SetUp();
        ASSERT_TRUE(start());
        take_output();
    }
    void read(const std::string& path) {
        answer("file " + path);
        command(101);
    }
};

class PotentialData : public Program, public ::testing::WithParamInterface<Layering> {
  protected:
    std::string wenner, pole_pole;
    void SetUp() override {
        Program::SetUp();
        wenner = home_dir.write("wenner.mod", layered_line(GetParam().base, 1));
        pole_pole = home_dir.write("pole_pole.mod", layered_line(GetParam().base, 2));
        take_output();
    }
    // The Wenner line calculated, then, with `to_pole_pole`, its array changed to pole-pole.
    void wenner_calculated(bool to_pole_pole) {
        read(wenner);
        command(130);
        ASSERT_EQ(m.data_ready, 1) << output();
        if (!to_pole_pole) return;
        answer("dialog ArrayTypeDiaBox2 click 202 ok");
        command(112);
        ASSERT_EQ(m.array_type, 4);
    }
    // The data file of the data in force through the save command, or "" when it refuses it.
    std::string saved_data(const std::string& name) {
        const std::string path = home + name;
        if (m.data_ready == 1) answer("file " + path + "\ndialog NoiseDiaBox click 503 ok");
        command(103);
        return sys::file_exists(path) ? read_file(path) : "";
    }
};

// A command of the table: the steps before it (the model read, calculated, its array changed;
// none for a model file written before, of the refused layering alone), then the command
// itself; the file it writes of its own (the configurations' data file, the older layout)
// where it does not leave the data for the save command, and whether it reads a model file,
// whose box says what becomes of the file's results.
struct Route {
    const char* name;
    std::function<void()> before, command;
    const char* own_file = nullptr;
    bool reads_file = false;
};

} // namespace

// Each command alone, after the steps that lead to it: over the refused layering it shows the
// calculation's box once and forms and writes no pole-pole data (the datum list without values,
// so that the pseudosection shows none and the save command has none to write: before, the
// geometric-factor command, the older data file and a model file's read formed the array
// change's refused data, and the data file held them, the IP 3.4 to 3.5 % low here and 54 to
// 61 % high on 41 electrodes at 16 nodes a spacing); a model file keeps its model, its measured
// data and its potentials, which give the other arrays' data. Over the layering held every
// command forms the data as before: the same data (byte for byte), within 0.53 % and 0.58 % (IP)
// of the layered earth.
TEST_P(PotentialData, EveryCommandRefusesThePolePoleDataTheRoadDoesNotHold) {
    const Layering& layering = GetParam();
    const std::string configurations =
        home_dir.write("pair.txt", "Configurations\nNumber of arrays\n1\nUnit electrode "
                                   "spacing\n1\nNew format\n2 0,0 3,0\n");
    const std::string older =
        std::string(VELDARIN_SOURCE_DIR) + "/tests/forward/fixtures/pole_pole_layers_older.mod";
    const Route routes[] = {
        {"calculation", [this] { read(pole_pole); }, [this] { command(130); }},
        {"array change", [this] { wenner_calculated(false); },
         [this] {
             answer("dialog ArrayTypeDiaBox2 click 202 ok");
             command(112);
         }},
        {"geometric factor", [this] { wenner_calculated(true); },
         [this] {
             answer("dialog GeomDiaBox ok");
             command(123);
         }},
        {"model file saved and read",
         [this] {
             wenner_calculated(true);
             answer("file " + home + "saved.mod");
             command(102);
         },
         [this] { read(home + "saved.mod"); }, nullptr, true},
        {"model file written before", nullptr, [this, &older] { read(older); }, nullptr, true},
        {"configuration file", [this] { wenner_calculated(false); },
         [this, &configurations] {
             answer("file " + home + "pair.dat\ndialog NoiseDiaBox click 503 ok\nfile " +
                    configurations);
             command(1140);
         },
         "pair.dat"},
        {"older data file", [this] { wenner_calculated(true); },
         [this] {
             save_inv_datafile_from_record(m, Systemsettings, Progdisplay, 99,
                                           (home + "older.dat").c_str());
         },
         "older.dat"},
    };
    std::string first;
    for (const Route& route : routes) {
        if (!route.before && layering.held) continue;
        SCOPED_TRACE(route.name);
        if (route.before) route.before();
        take_output();
        route.command();
        const std::string out = take_output();
        EXPECT_EQ(count(out, refusal), layering.held ? 0u : 1u) << out;
        EXPECT_EQ(count(out, "The pole-pole data of this file are not formed from its "
                             "potentials: its\\nresults are not used for them."),
                  route.reads_file && !layering.held ? 1u : 0u)
            << out;
        if (route.own_file) {
            EXPECT_EQ(sys::file_exists(home + route.own_file), layering.held) << out;
            continue;
        }
        EXPECT_EQ(m.model_read, 1);
        EXPECT_EQ(m.array_type, 4);
        EXPECT_EQ(m.data_ready, layering.held ? 1 : 0);
        int formed = 0;
        for (int d = 0; d < m.ndata; ++d)
            formed += m.app_resistivity[d] != 0.0f || m.app_ip[d] != 0.0f;
        EXPECT_EQ(formed, layering.held ? m.ndata : 0);
        const std::string data = saved_data("data" + std::to_string(&route - routes) + ".dat");
        EXPECT_EQ(data.empty(), !layering.held) << output();
        // The model file's own data set is kept, without the values the file calculated for it.
        if (!route.before) {
            EXPECT_EQ(m.ndata, 4);
            EXPECT_FLOAT_EQ(m.measured_values[0], 14.71f);
            EXPECT_EQ(m.pot_values_present, 1);
        }
        if (!layering.held) continue;
        // The road's own error at 4 nodes a spacing: 0.53 % and 0.84 % (IP) at most.
        for (int d = 0; d < m.ndata; ++d) {
            const double a = m.datum_a[d];
            const double rho = 2.0 * M_PI * a * test_support::two_layer_potential(1.0, 1e5, 1.0, a);
            const double raised =
                2.0 * M_PI * a * test_support::two_layer_potential(1.0 / 0.99, 1e5 / 0.9, 1.0, a);
            EXPECT_NEAR(m.app_resistivity[d] / rho, 1.0, 0.006) << d;
            EXPECT_NEAR(m.app_ip[d] / (1000.0 * (1.0 - rho / raised)), 1.0, 0.009) << d;
        }
        // From the Wenner line's potentials every command forms the same data.
        if (first.empty()) first = data;
        EXPECT_EQ(data, first);
    }
    // After a refused array change the pseudosection shows no values: none is asked a contour
    // level for.
    if (!layering.held) {
        wenner_calculated(true);
        take_output();
        command(111);
        EXPECT_EQ(output().find("NOANSWER"), std::string::npos) << output();
    }
    EXPECT_TRUE(answered()) << err.str();
}

INSTANTIATE_TEST_SUITE_P(Layerings, PotentialData, ::testing::ValuesIn(layerings),
                         [](const ::testing::TestParamInfo<Layering>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// 13 electrodes 1 m apart at 6 nodes a spacing over a contact of 100 on 10 ohm-m at 8 m, C2 a
// spacing beside the line at 6 m, P2 200 m before it; array `array` of the model file (3
// dipole-dipole, 6 pole-dipole).
std::string contact_line(int array) {
    std::ostringstream f;
    f << "Remote electrode by a contact\n13\n8\n0\n1.0\nFar electrodes\nC2 electrode location\n"
      << "6 1\nP2 electrode location\n-200 0\n2\n47 2\n2\n6\n100 10\n12\n"
      << "0.25 0.5 0.75 1 1.5 2 3 4 6 8 11 15\n";
    for (int row = 0; row < 12; ++row)
        f << "01\n";
    f << array << "\n";
    return f.str();
}

class RemoteBesideTheLine : public Program {
  protected:
    // The dipole-dipole line calculated (its data do not take C2), its array changed to
    // pole-dipole.
    void dipole_dipole_changed() {
        read(home_dir.write("dipoles.mod", contact_line(3)));
        command(130);
        ASSERT_EQ(m.data_ready, 1) << output();
        answer("dialog ArrayTypeDiaBox2 click 206 ok");
        command(112);
        ASSERT_EQ(m.array_type, 6);
    }
};

} // namespace

// Over a contact, C2 beside the line with electrodes within its sides: every command that forms
// pole-dipole data from the potentials refuses them with one box naming the least distance past
// the line's end it holds, and writes none.
TEST_F(RemoteBesideTheLine, EveryCommandRefusesItsData) {
    const char* const box = "The remote electrode C2 stands 1.00 m off the line";
    const Route routes[] = {
        {"calculation", [this] { read(home_dir.write("poles.mod", contact_line(6))); },
         [this] { command(130); }},
        {"array change", [this] { read(home_dir.write("dipoles.mod", contact_line(3))); },
         [this] {
             command(130);
             take_output();
             answer("dialog ArrayTypeDiaBox2 click 206 ok");
             command(112);
         }},
        {"geometric factor", [this] { dipole_dipole_changed(); },
         [this] {
             answer("dialog GeomDiaBox ok");
             command(123);
         }},
        {"older data file", [this] { dipole_dipole_changed(); },
         [this] {
             save_inv_datafile_from_record(m, Systemsettings, Progdisplay, 99,
                                           (home + "older.dat").c_str());
         },
         "older.dat"},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        route.before();
        take_output();
        route.command();
        const std::string out = take_output();
        EXPECT_EQ(count(out, box), 1u) << out;
        EXPECT_EQ(count(out, "Place it at least 1.00 m"), 1u) << out;
        if (route.own_file) {
            EXPECT_FALSE(sys::file_exists(home + route.own_file)) << out;
            continue;
        }
        EXPECT_EQ(m.array_type, 6);
        EXPECT_EQ(m.data_ready, 0);
        const std::string path = home + "data.dat";
        command(103);
        EXPECT_FALSE(sys::file_exists(path)) << output();
    }
    EXPECT_TRUE(answered()) << err.str();
}
