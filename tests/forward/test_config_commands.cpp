// The commands that run an array configuration file: 1140 on borehole models calculated end to
// end (every electrode matched, the apparent resistivity of the half-space, under water too),
// electrodes between the line's moved onto it and said, configurations wider than the
// potentials' mesh reaches refused (by 1140 and by 5271), the routine by the number of
// boreholes, the model left as it was on every path, and 5271, which ends with the array type it
// found.
#include "fixture.h"

#include "forward/commands.h"
#include "forward/configurations/configurations.h"
#include "forward/mesh_reach.h"
#include "forward/solver_chain.h"
#include "model/array_type.h"
#include "model/utilities.h"
#include "platform/sys/sys.h"
#include "sensitivity/sensitivity_commands.h"
#include "support/layered_earth.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace forward_test;
using test_support::read_file;

namespace {

// A homogeneous 100 ohm-m model of 21 surface electrodes at spacing a (metres) with
// `boreholes` vertical boreholes of four electrodes each, at x = 6a, 14a and 10a, depths a to 4a;
// with `water` metres of water of 100 ohm-m over it, the electrodes on its floor and the depths
// below the floor; with `ip` a chargeability of 0.05.
std::string borehole_model(int boreholes, float a, float water = 0.0f, bool ip = false) {
    std::ostringstream t;
    t << "Homogeneous model with " << boreholes << " boreholes\n21\n4\n";
    if (water > 0.0f)
        t << "1\nNumber of water layers\n1\nWater\n100 0 " << 20 * a << " " << water << "\n";
    else
        t << "0\n";
    t << a << "\n2\n0 80\n1\n4\n100\n10\n";
    for (int k = 1; k <= 10; ++k)
        t << k * a << (k < 10 ? " " : "\n");
    t << "Boreholes\nNumber of boreholes\n" << boreholes << "\n";
    const int x[3] = {6, 14, 10};
    for (int b = 0; b < boreholes; ++b) {
        t << "Borehole " << b + 1 << "\n4\n";
        for (int k = 1; k <= 4; ++k)
            t << x[b] * a << " " << k * a << "\n";
    }
    for (int row = 0; row < 10; ++row)
        t << std::string(80, '0') << "\n";
    if (ip) {
        t << "IP present\n1\n0.05\n";
        for (int row = 0; row < 10; ++row)
            t << std::string(80, '0') << "\n";
    }
    t << "3\n";
    return t.str();
}

// Configurations over the boreholes in metres (new layout): cross-hole, surface to hole, hole
// to surface and in-hole, each electrode on a model electrode.
std::string borehole_configurations(int boreholes, float a) {
    std::ostringstream t;
    auto at = [&](int x, int z) {
        std::ostringstream p;
        p << x * a << "," << z * a;
        return p.str();
    };
    std::vector<std::string> lines = {
        "4 " + at(6, 1) + " " + at(14, 1) + " " + at(6, 3) + " " + at(14, 3),
        "3 " + at(2, 0) + " " + at(6, 2) + " " + at(14, 2),
        "2 " + at(6, 4) + " " + at(14, 4),
        "4 " + at(4, 0) + " " + at(14, 4) + " " + at(8, 0) + " " + at(12, 0),
        "2 " + at(14, 1) + " " + at(14, 3),
    };
    if (boreholes == 3) {
        lines.push_back("4 " + at(10, 1) + " " + at(6, 1) + " " + at(10, 3) + " " + at(6, 3));
        lines.push_back("3 " + at(16, 0) + " " + at(10, 2) + " " + at(6, 2));
    }
    t << "Borehole configurations\nNumber of arrays\n"
      << lines.size() << "\nUnit electrode spacing\n"
      << a << "\nNew format\n";
    for (const std::string& l : lines)
        t << l << "\n";
    return t.str();
}

// The apparent resistivities of the data lines of a general-array file with electrode lists.
std::vector<double> apparent_resistivities(const std::string& text) {
    std::vector<double> values;
    std::istringstream in(text.substr(text.find("Measured Data\n") + 14));
    std::string line;
    while (std::getline(in, line) && line.size() > 2 && line[1] == ' ') {
        for (char& c : line)
            if (c == ',') c = ' ';
        std::istringstream w(line);
        int count;
        double v;
        w >> count;
        for (int i = 0; i <= 2 * count; ++i)
            w >> v;
        values.push_back(v);
    }
    return values;
}

} // namespace

TEST(ConfigurationCommands, BoreholeModelsMatchEveryElectrode) {
    for (const int boreholes : {2, 3})
        for (const float a : {1.0f, 2.5f}) {
            CommandFixture f;
            const std::string model = f.home.write("boreholes.mod", borehole_model(boreholes, a));
            f.read(model);
            ASSERT_EQ(f.calculate(), 130) << f.h.output();
            const std::string configurations =
                f.home.write("configs.txt", borehole_configurations(boreholes, a));
            const std::string out = f.home.file("boreholes.dat");
            f.h.take_output();
            const int array = f.r.m.array_type, ndata = f.r.m.ndata;
            f.h.answer("file " + out + "\ndialog NoiseDiaBox ok\nfile " + configurations +
                       "\nbox yes");
            EXPECT_EQ(save_general_array_file(Progdisplay, f.r.m), 1140);
            const std::string boxes = f.h.take_output();
            EXPECT_TRUE(f.h.answered()) << boxes;
            EXPECT_NE(boxes.find("BOX [ORBANTEL format] Apparent resistivity values saved in "
                                 "file\\n" +
                                 out + "."),
                      std::string::npos)
                << boxes;
            // A success, with the information icon of every save.
            EXPECT_EQ(f.h.backend.box_flags().back(), unsigned(ui::mb_ok | ui::mb_iconinformation));
            EXPECT_EQ(boxes.find("left out"), std::string::npos) << boxes;
            const std::string text = read_file(out);
            // Three boreholes take the routine that lists every borehole.
            EXPECT_EQ(text.find("Number of boreholes\n3\n") != std::string::npos, boreholes == 3)
                << text;
            const std::vector<double> rho = apparent_resistivities(text);
            ASSERT_EQ(rho.size(), boreholes == 3 ? 7u : 5u) << text;
            for (std::size_t k = 0; k < rho.size(); ++k)
                EXPECT_NEAR(rho[k], 100.0, 5.0)
                    << boreholes << " boreholes, a = " << a << ", " << k;
            // The model keeps its array and its data.
            EXPECT_EQ(f.r.m.array_type, array);
            EXPECT_EQ(f.r.m.ndata, ndata);
        }
}

// Under water of the ground's resistivity the earth is a half-space whose surface is the
// water's: the potentials of the borehole electrodes (depths below the floor) and their
// geometric factors (the image in the water surface) give its resistivity, as without water:
// cross-hole, in-hole, surface-to-hole and hole-to-surface arrays.
TEST(ConfigurationCommands, BoreholesUnderWaterGiveTheHalfSpace) {
    // The sparse elements, the quadrilateral ones, the non-linear IP model's complex run, and the
    // sparse elements normalised by the homogeneous run, which is then exact.
    enum Road { sparse, quadrilateral, complex_ip, normalised };
    const struct {
        int boreholes;
        float a, water;
        Road road;
    } cases[] = {{2, 1.0f, 2.0f, sparse},        {3, 2.5f, 1.5f, sparse},
                 {2, 1.0f, 2.0f, quadrilateral}, {2, 1.0f, 2.0f, complex_ip},
                 {3, 1.0f, 2.0f, normalised},    {2, 1.0f, 0.0f, sparse}};
    for (const auto& c : cases) {
        CommandFixture f;
        f.read(f.home.write("boreholes.mod",
                            borehole_model(c.boreholes, c.a, c.water, c.road == complex_ip)));
        if (c.road == quadrilateral) f.r.m.fem_variant = 1;
        if (c.road == complex_ip) f.r.m.complex_ip_model = 1;
        if (c.road == normalised) f.r.m.normalise = 1;
        ASSERT_EQ(f.calculate(), 130) << f.h.output();
        const std::string configurations =
            f.home.write("configs.txt", borehole_configurations(c.boreholes, c.a));
        const std::string out = f.home.file("boreholes.dat");
        f.h.take_output();
        f.h.answer("file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " + configurations +
                   "\nbox yes");
        EXPECT_EQ(save_general_array_file(Progdisplay, f.r.m), 1140);
        EXPECT_TRUE(f.h.answered()) << f.h.output();
        const std::vector<double> rho = apparent_resistivities(read_file(out));
        ASSERT_EQ(rho.size(), c.boreholes == 3 ? 7u : 5u) << read_file(out);
        // Measured within 0.56 % on every road (0.36 % without water); the depths counted from
        // the water surface read up to 44 % high (normalised 16 to 24 %).
        for (std::size_t k = 0; k < rho.size(); ++k)
            EXPECT_NEAR(rho[k], 100.0, c.road == normalised ? 0.01 : 0.75)
                << c.water << " m of water, road " << c.road << ", configuration " << k;
    }
}

// Configurations with electrodes between the line's (2.4 and 6.3 m on a line of 1 m) take the
// potentials of the nearest electrodes: their values and the positions written are those of
// the same arrays on those electrodes (the half-space's within the mesh's 1.2 %), and the run
// says so. They read 60 to 121 ohm-m without a word, the factor of the positions written.
TEST(ConfigurationCommands, ElectrodesBetweenTheLinesAreMovedAndSaid) {
    CommandFixture f;
    f.read(example("homogeneous_wenner.mod"));
    ASSERT_EQ(f.calculate(), 130) << f.h.output();
    const std::string header = "Configurations\nNumber of arrays\n4\nUnit electrode spacing\n1\n"
                               "New format\n";
    const std::string between = "4 2.4,0 5,0 3,0 4,0\n4 3,0 6.3,0 4,0 5,0\n2 2.4,0 3,0\n"
                                "3 6.3,0 8,0 9.4,0\n";
    const std::string on = "4 2,0 5,0 3,0 4,0\n4 3,0 6,0 4,0 5,0\n2 2,0 3,0\n3 6,0 8,0 9,0\n";
    std::string files[2], boxes[2];
    for (int k = 0; k < 2; ++k) {
        const std::string configurations =
            f.home.write("configs.txt", header + (k == 0 ? between : on));
        const std::string out = f.home.file(k == 0 ? "between.dat" : "on.dat");
        f.h.take_output();
        f.h.answer("file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " + configurations +
                   "\nbox yes");
        EXPECT_EQ(save_general_array_file(Progdisplay, f.r.m), 1140);
        EXPECT_TRUE(f.h.answered()) << f.h.output();
        boxes[k] = f.h.take_output();
        files[k] = read_file(out);
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_NE(boxes[0].find("BOX [Electrode location error] 4 of the 4 array configurations "
                            "have electrodes that\\nstand between the electrodes of the model."),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(boxes[1].find("Electrode location error"), std::string::npos) << boxes[1];
    std::istringstream text(files[0]);
    int data = 0;
    for (std::string l; std::getline(text, l);)
        if (l.size() > 30 && l[1] == ' ' && l[0] >= '2' && l[0] <= '4') {
            EXPECT_NEAR(std::stod(l.substr(l.find_last_of(' ') + 1)), 100.0, 1.5) << l;
            ++data;
        }
    EXPECT_EQ(data, 4) << files[0];
}

// The apparent resistivities of configurations come from potentials whose mesh reaches their
// electrodes: on a line of 49 electrodes 1 m apart over 100 ohm-m calculated for Wenner a = 1
// and 2, Wenner a = 16 and a pole-pole across the line (102.7 and 96.5 ohm-m there) are refused
// with nothing written; calculated for a = 1 to 16 they are the half-space's (measured within
// 0.2 %).
TEST(ConfigurationCommands, ConfigurationsBeyondThePotentialsMeshAreRefused) {
    CommandFixture f;
    std::string line = "Homogeneous line\n49\n8\n0\n1.0\n2\n0 1\n1\n4\n100\n12\n0.25 0.5 "
                       "0.75 1.0 1.35 1.75 2.2 2.75 3.4 4.2 5.2 6.5\n";
    for (int row = 0; row < 12; ++row)
        line += "0\n";
    f.read(f.home.write("line.mod", line + "1\n"));
    const std::string configurations =
        f.home.write("wide.txt", "Wide\nNumber of arrays\n2\nUnit electrode spacing\n1\nNew "
                                 "format\n4 0,0 48,0 16,0 32,0\n2 0,0 48,0\n");
    const std::string out = f.home.file("wide.dat");
    for (const char* spacings : {"2", "16"}) {
        const int previous = f.r.m.array_type;
        f.h.answer(std::string("dialog ArrayTypeDiaBox2 set 212 ") + spacings + " ok");
        ASSERT_EQ(ui::run_dialog(ArrayTypeDiaBox2, ArrayTypeDiaBox2Proc), 1);
        calappmod(f.r.m, f.r.limits, f.r.p, 0, &previous);
        ASSERT_EQ(f.calculate(), 130) << f.h.output();
        f.h.take_output();
        f.h.answer("file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " + configurations);
        if (spacings[0] == '1') f.h.answer("box yes");
        save_general_array_file(Progdisplay, f.r.m);
        EXPECT_TRUE(f.h.answered()) << spacings << ": " << f.h.output();
        const std::string boxes = f.h.take_output();
        if (spacings[0] == '2') {
            const std::string refused =
                "BEEP\nBOX [Message] The widest configuration spans 48.0 unit spacings, but "
                "the\\npotentials were calculated for data up to 6.0 unit spacings\\nwide: their "
                "mesh does not reach far enough for it.\\nChoose wider data with 'Change array "
                "type' and calculate\\nthe potentials again.\n";
            EXPECT_EQ(boxes, refused);
            EXPECT_FALSE(sys::file_exists(out));
            // The sensitivities of non-standard arrays are refused the same and end there: the
            // standard array's would pass for the configurations'.
            f.h.answer("file " + configurations);
            EXPECT_EQ(sensitivity_nonstd_command(Progdisplay, f.r.m, SensitivityHooks{}), 5271);
            EXPECT_EQ(f.h.take_output(), refused);
            continue;
        }
        // The data lines: the electrode count, the positions, the apparent resistivity last.
        std::istringstream text(read_file(out));
        int data = 0;
        for (std::string l; std::getline(text, l);)
            if (l.size() > 40 && (l[0] == '4' || l[0] == '2') && l[1] == ' ') {
                EXPECT_NEAR(std::stod(l.substr(l.find_last_of(' ') + 1)), 100.0, 0.5) << l;
                ++data;
            }
        EXPECT_EQ(data, 2) << read_file(out);
    }
}

namespace {

// A line of 25 electrodes 1 m apart at 4 nodes a spacing, its grid 42 m deep, over a layer of
// rho1 ohm-m, h metres thick, on rho2 ohm-m, its data those of the array of file code `array` (2
// pole-pole, 1 to 8 m; 3 dipole-dipole, across the whole line).
std::string layer_line(double rho1, double rho2, double h, int array) {
    const double depths[] = {0.25, 0.5, 0.75, 1,  1.25, 1.5, 1.75, 2,   2.25, 2.5,
                             2.75, 3,   3.5,  4,  5,    6,   7,    8.5, 10,   12,
                             14,   17,  20,   23, 27,   31,  36,   42};
    std::ostringstream t;
    t << "Layer\n25\n8\n0\n1.0\n2\n0 1\n2\n4\n"
      << rho1 << " " << rho2 << "\n"
      << std::size(depths) << "\n";
    for (const double d : depths)
        t << d << " ";
    t << "\n";
    double top = 0.0;
    for (const double d : depths) {
        t << (top < h ? "0\n" : "1\n");
        top = d;
    }
    t << array << "\n";
    return t.str();
}

// A configuration file of the pole-pole pairs (C1, P1) on the line.
std::string pole_pole_pairs(const std::vector<std::pair<int, int>>& pairs) {
    std::ostringstream t;
    t << "Long pairs\nNumber of arrays\n"
      << pairs.size() << "\nUnit electrode spacing\n1\nNew format\n";
    for (const auto& [c, p] : pairs)
        t << "2 " << c << ",0 " << p << ",0\n";
    return t.str();
}

} // namespace

// Configurations are written when the mesh of the potentials is the one the calculation would
// have taken for them, layering and all. On a conductive layer that carries the current about as
// far as the pairs are long (10 ohm-m 2.5 m thick over 100 ohm-m, 25 m), pole-pole pairs of 21 m
// after pole-pole data of 1 to 8 m are refused by 1140 and 5271, where they were written 2.6 %
// low: the check weighed the spans alone, the mesh having been widened for the layer alike. After
// dipole-dipole data across the line, pairs of 21 to 24 m are written within 1 % of the layered
// earth's image series (measured 0.93 %), where they read 2.6 to 2.9 % low with the sides of the
// mesh the farther of twice the data's span and twice the layer's reach away. On homogeneous
// ground the pairs of 21 m after the pole-pole data are written, as before.
TEST(ConfigurationCommands, LongPairsOnALayerTakeTheMeshTheyNeed) {
    const struct {
        double rho1, rho2;
        int array;
        bool refused;
    } cases[] = {{10, 100, 2, true}, {10, 100, 3, false}, {100, 100, 2, false}};
    const std::vector<std::pair<int, int>> short_pairs = {{0, 21}, {3, 24}},
                                           long_pairs = {{0, 21}, {0, 23}, {1, 24}, {0, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rho1 << " over " << c.rho2 << " ohm-m, array " << c.array);
        CommandFixture f;
        f.read(f.home.write("layer.mod", layer_line(c.rho1, c.rho2, 2.5, c.array)));
        ASSERT_EQ(f.calculate(), 130) << f.h.output();
        ASSERT_EQ(f.r.m.data_ready, 1) << f.h.output();
        const auto& pairs = c.array == 2 ? short_pairs : long_pairs;
        const std::string configurations = f.home.write("pairs.txt", pole_pole_pairs(pairs));
        const std::string out = f.home.file("pairs.dat");
        f.h.take_output();
        f.h.answer("file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " + configurations);
        if (!c.refused) f.h.answer("box yes");
        EXPECT_EQ(save_general_array_file(Progdisplay, f.r.m), 1140);
        EXPECT_TRUE(f.h.answered()) << f.h.output();
        const std::string boxes = f.h.take_output();
        if (c.refused) {
            const std::string refused =
                "BEEP\nBOX [Message] The widest configuration spans 21.0 unit spacings, but "
                "the\\npotentials were calculated for data up to 8.0 unit spacings\\nwide: their "
                "mesh does not reach far enough for it.\\nChoose wider data with 'Change array "
                "type' and calculate\\nthe potentials again.\n";
            EXPECT_EQ(boxes, refused);
            EXPECT_FALSE(sys::file_exists(out));
            f.h.answer("file " + configurations);
            EXPECT_EQ(sensitivity_nonstd_command(Progdisplay, f.r.m, SensitivityHooks{}), 5271);
            EXPECT_EQ(f.h.take_output(), refused);
            continue;
        }
        std::istringstream text(read_file(out));
        std::size_t k = 0;
        for (std::string l; std::getline(text, l);)
            if (l.size() > 20 && l[0] == '2' && l[1] == ' ') {
                ASSERT_LT(k, pairs.size()) << read_file(out);
                const double r = pairs[k].second - pairs[k].first;
                const double expected =
                    2.0 * M_PI * r * test_support::two_layer_potential(c.rho1, c.rho2, 2.5, r);
                EXPECT_NEAR(std::stod(l.substr(l.find_last_of(' ') + 1)) / expected, 1.0, 0.01)
                    << l;
                ++k;
            }
        EXPECT_EQ(k, pairs.size()) << read_file(out);
    }
}

// Whatever dialog is cancelled, and after the data are written, the model keeps its array type
// and its datum list with their values: the next data file holds the same data as before.
TEST(ConfigurationCommands, TheModelKeepsItsArrayAndDataOnEveryPath) {
    CommandFixture f;
    f.read(example("homogeneous_wenner.mod"));
    ModelSettings& m = f.r.m;
    m.array_type = 5; // dipole-dipole, its datum list made by the calculation
    ASSERT_EQ(f.calculate(), 130);
    ASSERT_EQ(m.array_type, 5);
    const int ndata = m.ndata;
    const std::vector<float> rho(m.app_resistivity, m.app_resistivity + ndata);
    const std::vector<int> first(m.datum_first_electrode, m.datum_first_electrode + ndata);
    const std::string configurations = f.home.write(
        "configs.txt", "Surface configurations\nNumber of arrays\n2\nUnit electrode spacing\n"
                       "1\nNew format\n4 0,0 3,0 1,0 2,0\n4 2,0 5,0 3,0 4,0\n");
    const std::string out = f.home.file("general.dat");
    const struct {
        const char* name;
        std::string answers;
        bool written;
    } paths[] = {
        {"file dialog", "file cancel", false},
        {"noise dialog", "file " + out + "\ndialog NoiseDiaBox cancel", false},
        {"configuration file", "file " + out + "\ndialog NoiseDiaBox ok\nfile cancel", false},
        {"voltage noise",
         "file " + out + "\ndialog NoiseDiaBox click 504 click 502 set 500 5 ok\nfile " +
             configurations + "\ndialog VoltNoiseDiaBox cancel",
         false},
        {"written",
         "file " + out + "\ndialog NoiseDiaBox click 503 ok\nfile " + configurations + "\nbox yes",
         true},
    };
    for (const auto& p : paths) {
        std::remove(out.c_str());
        f.h.take_output();
        f.h.answer(p.answers);
        EXPECT_EQ(save_general_array_file(Progdisplay, m), 1140) << p.name;
        EXPECT_TRUE(f.h.answered()) << p.name << ": " << f.h.err.str() << f.h.output();
        EXPECT_EQ(sys::file_exists(out), p.written) << p.name << ": " << f.h.output();
        EXPECT_EQ(m.array_type, 5) << p.name;
        ASSERT_EQ(m.ndata, ndata) << p.name;
        EXPECT_EQ(std::vector<float>(m.app_resistivity, m.app_resistivity + ndata), rho) << p.name;
        EXPECT_EQ(std::vector<int>(m.datum_first_electrode, m.datum_first_electrode + ndata), first)
            << p.name;
        EXPECT_EQ(m.data_ready, 1) << p.name;
    }
    // The data file of the model is that of its own array.
    f.h.answer("file " + f.home.file("model.dat") + "\ndialog NoiseDiaBox click 503 ok");
    save_results_command(Progdisplay, m, 1);
    const std::string text = read_file(f.home.file("model.dat"));
    EXPECT_EQ(text.substr(text.find('\n', text.find('\n') + 1) + 1, 2), "3\n") << text;
}

TEST(ConfigurationCommands, NonStandardSensitivityKeepsTheArrayTypeOfACylinderModel) {
    CommandFixture f;
    f.read(example("cylinder_wenner.mod"));
    const int type = f.r.m.array_type;
    f.h.take_output();
    EXPECT_EQ(sensitivity_nonstd_command(Progdisplay, f.r.m, SensitivityHooks{}), 5271);
    const std::string boxes = f.h.take_output();
    // Nothing replaced the datum list: nothing is calculated or rebuilt.
    EXPECT_EQ(boxes, "BEEP\nBOX [Error Message] You must first run the 'Calculate the\\napprent "
                     "resistivity values' option.\n");
    EXPECT_EQ(f.r.m.array_type, type);
    EXPECT_EQ(f.r.m.sens_option_2, 1);
}

// A configuration file's data are formed from the line's pair potentials alone, whatever the
// model's array: on a pole-dipole line with C2 beside it, whose own data take C2's potentials,
// the sensitivities of pole-dipole configurations (5271) are the derivative of the
// configurations' data (a block by the electrodes and C2 perturbed by 2 %: measured within
// 1.6e-4 of the largest, where C2's sources would put them up to 4 times the largest off), and
// the model's data, which take C2's potentials, come back after the command.
TEST(ConfigurationCommands, ConfigurationSensitivitiesTakeNoRemoteElectrodes) {
    CommandFixture f;
    std::string text = "Remote C2\n21\n6\n0\n1.0\nFar electrodes\nC2 electrode location\n10.5 "
                       "2\nP2 electrode location\n40 0\n2\n0 1\n1\n4\n100\n9\n0.25 0.5 0.75 1 "
                       "1.5 2 3 4 6\n";
    for (int r = 0; r < 9; ++r)
        text += "0\n";
    f.read(f.home.write("remote.mod", text + "6\n"));
    ModelSettings& m = f.r.m;
    m.jacob = 1;
    ASSERT_EQ(f.calculate(), 130) << f.h.output();
    ASSERT_EQ(m.sens_potentials_ready, 1) << f.h.output();
    ASSERT_EQ(m.data_with_remote, 1);
    const int ndata = m.ndata;
    // C1, P1 and P2 (electrode numbers) of the two configurations.
    const int electrodes[2][3] = {{3, 11, 12}, {19, 13, 12}};
    const std::string configurations = f.home.write(
        "configs.txt", "Pole-dipole configurations\nNumber of arrays\n2\nUnit electrode "
                       "spacing\n1\nNew format\n3 2,0 10,0 11,0\n3 18,0 12,0 11,0\n");
    f.h.take_output();
    f.h.answer("file " + configurations + "\nbox no\nbox no");
    EXPECT_EQ(sensitivity_nonstd_command(Progdisplay, m, SensitivityHooks{}), 5271);
    EXPECT_TRUE(f.h.answered()) << f.h.output();
    ASSERT_EQ(m.sens_values_ready, 1);
    EXPECT_EQ(m.array_type, 6);
    EXPECT_EQ(m.ndata, ndata);
    EXPECT_EQ(m.data_with_remote, 1);
    // The Jacobian file in block order: two values a block.
    const std::string bytes = read_file(m.grfile_file);
    ASSERT_EQ(bytes.size(), 4u * 2 * std::size_t(m.sens_nblocks));
    const float span = forward::widest_datum_span(m);
    const std::vector<float> cells(m.cell_conductivity,
                                   m.cell_conductivity + m.nx_cells * m.nz_cells);
    const int lead = f.r.limits.max_electrodes;
    for (const int b : {10, m.sens_ncols + 11}) {
        double ln[2][2];
        for (int side = 0; side < 2; ++side) {
            const double factor = side == 0 ? 1.02 : 0.98;
            for (int c = m.sens_col_left[b]; c < m.sens_col_right[b]; ++c)
                for (int r = m.sens_row_top[b]; r < m.sens_row_bottom[b]; ++r)
                    m.cell_conductivity[index2d(c, r, m.nx_cells)] =
                        float(cells[std::size_t(index2d(c, r, m.nx_cells))] / factor);
            m.jacob = 0;
            ASSERT_TRUE(forward::run_solver(m, f.r.limits, forward::Solver::fe_band, span,
                                            m.cell_conductivity, m.potential_table_a,
                                            m.potential_table_b, f.r.p.fe_vector_a)
                            .ok());
            for (int d = 0; d < 2; ++d) {
                const int* e = electrodes[d];
                ln[side][d] = std::log(m.potential_table_a[index2d(e[0], e[1], lead)] -
                                       m.potential_table_a[index2d(e[0], e[2], lead)]);
            }
            std::copy(cells.begin(), cells.end(), m.cell_conductivity);
        }
        double fd[2], j[2], largest = 0.0;
        for (int d = 0; d < 2; ++d) {
            fd[d] = (ln[0][d] - ln[1][d]) / std::log(1.02 / 0.98);
            float v;
            std::memcpy(&v, bytes.data() + 4 * (2 * std::size_t(b) + d), 4);
            j[d] = v;
            largest = std::max(largest, std::fabs(fd[d]));
        }
        for (int d = 0; d < 2; ++d)
            EXPECT_NEAR(j[d], fd[d], 4e-4 * largest) << "block " << b << " configuration " << d;
    }
}
