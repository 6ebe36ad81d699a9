// The read, calculate and save commands on a homogeneous model file: apparent values by finite
// differences and finite elements, the normalisation, a uniform chargeability, and the paths
// that must form no values and write no file.
#include "earth_reference.h"
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/datafile.h"
#include "model/services.h"
#include "model/utilities.h"
#include "platform/sys/sys.h"
#include "platform/sys/thread_pool.h"
#include "support/recording_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <utility>

using namespace forward_test;
using namespace test_support;

TEST(Commands, HomogeneousModelByFiniteDifferencesAndFiniteElements) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("homogeneous_wenner.mod"));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    EXPECT_NE(f.h.output().find("[File read] Completed reading of data file"), std::string::npos);
    EXPECT_EQ(m.data_ready, 0);
    struct Case {
        const char* name;
        int code, fem, sparse;
    };
    const Case cases[] = {
        {"Wenner FD", 1, 0, 0},        {"Wenner FE band", 1, 1, 0},   {"Wenner FE sparse", 1, 1, 1},
        {"Dipole-dipole FD", 5, 0, 0}, {"Dipole-dipole FE", 5, 1, 0}, {"Pole-dipole FD", 6, 0, 0},
        {"Pole-dipole FE", 6, 1, 0},   {"Schlumberger FD", 7, 0, 0},  {"Schlumberger FE", 7, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.array_type = c.code;
        m.fem = c.fem;
        m.sparsefem = c.sparse;
        EXPECT_EQ(f.calculate(), 130);
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        EXPECT_EQ(m.pot_values_present, 1);
        EXPECT_GT(m.ndata, 20);
        EXPECT_LT(f.worst(100.0), 0.02);
    }
    EXPECT_NE(f.h.output().find("[Message] Calculations completed.\\nTime taken was "),
              std::string::npos);
}

// The offset pole-dipole array over a half-space within 5 % for the offsets the reader takes
// (up to 3 spacings; the largest is the worst), by finite differences and elements on a short
// line (every datum) and by finite differences on one of more than 45 electrodes, whose
// smaller wavenumbers made offsets of 3.5 to 4.5 read 8 % low at a = 1 (its arrays spanning 10
// spacings and more are off by the reach of the mesh, whatever the offset, and left out).
// Offsets of 7 and 10 spacings read a third off.
TEST(Commands, OffsetPoleDipoleWithinFivePercentUpToTheLargestAcceptedOffset) {
    auto line = [](int nelec, const char* offset) {
        const int blocks = (nelec - 1) * 4;
        std::string text = "Offset pole-dipole over 100 ohm-m\n" + std::to_string(nelec) +
                           "\n4\n0\n1.0\n2\n0 " + std::to_string(blocks) +
                           "\n1\n4\n100\n20\n0.25 0.5 0.75 1.0 1.35 1.75 2.2 2.75 3.4 4.2 5.2 "
                           "6.5 8.0 10.0 12.5 15.5 19.5 24.0 30.0 37.0\n";
        for (int row = 0; row < 20; ++row)
            text += std::string(std::size_t(blocks), '0') + "\n";
        return text + "10\n" + offset + "\n";
    };
    const struct {
        int nelec;
        const char* offset;
        int fem;
    } cases[] = {{25, "0.5", 0}, {25, "3", 0}, {25, "0.5", 1},
                 {25, "3", 1},   {55, "1", 0}, {55, "3", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nelec) + " electrodes, offset " + c.offset +
                     (c.fem ? " FE" : " FD"));
        CommandFixture f;
        const ModelSettings& m = f.r.m;
        f.read(f.home.write("offset.mod", line(c.nelec, c.offset)));
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        f.r.m.fem = c.fem;
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        double worst = 0.0;
        int checked = 0;
        for (int d = 0; d < m.ndata; ++d) {
            if (c.nelec > 25 && m.datum_a[d] * (m.datum_n[d] + 1.0f) >= 10.0f) continue;
            ++checked;
            worst = std::max(worst, std::fabs(m.app_resistivity[d] / 100.0 - 1.0));
        }
        EXPECT_GT(checked, 150);
        EXPECT_LT(worst, 0.035);
    }
}

// The largest relative deviation of the data file's additional rows from the values `expected`
// of their value columns (after x, spacing and n), and their count.
struct RowDeviation {
    double worst = 0.0;
    int rows = 0;
};
RowDeviation additional_row_deviation(const std::string& text,
                                      const std::vector<double>& expected) {
    std::istringstream in(text.substr(text.find("Additional measurements\n")));
    RowDeviation d;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream values(line);
        double column[3];
        if (!(values >> column[0] >> column[1] >> column[2])) break;
        for (double x : expected) {
            double v = 0.0;
            values >> v;
            d.worst = std::max(d.worst, std::fabs(v / x - 1.0));
        }
        if (!values) break;
        ++d.rows;
    }
    return d;
}

// The non-linear IP road and the spectral IP road solve on the mesh that reaches the widest
// datum, as every other pass does: on a chargeable half-space of 61 electrodes their
// Wenner-Schlumberger data (spans up to 60 m) and additional rows keep the half-space's values.
// On the model's own mesh both roads read up to 5.0 % high at the widest spans and the
// non-linear road's additional rows 4.3 %.
TEST(Commands, ComplexRoadsSolveOnTheWidenedMesh) {
    const int nelec = 61, rows = 20;
    std::string model = "Chargeable half-space\n" + std::to_string(nelec) +
                        "\n8\n0\n1.0\n2\n0 1\n1\n4\n100\n" + std::to_string(rows) +
                        "\n0.25 0.5 0.75 1.0 1.35 1.75 2.2 2.75 3.4 4.2 5.2 6.5 8.0 10.0 12.5 15.5 "
                        "19.5 24.0 30.0 37.0\n";
    std::string codes;
    for (int j = 0; j < rows; ++j)
        codes += "0\n";
    const double m = 0.05, tau = 0.01, c = 0.5, frequencies[2] = {1.0, 10.0};
    const std::string nonlinear = model + codes + "IP present\n1\n0.05\n" + codes + "7\n";
    const std::string spectral = model + codes + "Spectral IP present\n1\n0.05\n" + codes +
                                 "Time constants\n1\n0.01\n" + codes +
                                 "Cole-Cole exponents\n1\n0.5\n" + codes +
                                 "Number of frequencies\n2\nFrequency values\n1.0 10.0\n7\n";
    for (const bool complex_ip : {true, false}) {
        SCOPED_TRACE(complex_ip ? "non-linear IP" : "spectral IP");
        CommandFixture f;
        ModelSettings& s = f.r.m;
        f.read(f.home.write("ws.mod", complex_ip ? nonlinear : spectral));
        ASSERT_EQ(s.model_read, 1) << f.h.output();
        s.fem = 1;
        s.complex_ip_model = complex_ip ? 1 : 0;
        f.calculate();
        ASSERT_EQ(s.data_ready, 1) << f.h.output();
        ASSERT_GT(s.ndata, 1500);
        double worst = 0.0;
        const std::size_t block = std::size_t(f.r.limits.max_data_points);
        for (int d = 0; d < s.ndata; ++d) {
            if (complex_ip) {
                worst = std::max(worst, std::fabs(s.app_resistivity[d] / 100.0 - 1.0));
                EXPECT_NEAR(s.app_ip[d], 1000.0 * m, 0.002) << d;
                continue;
            }
            for (int k = 0; k < 2; ++k) {
                const reference::Complex v(s.sip_inphase[d + k * block],
                                           s.sip_quadrature[d + k * block]);
                const reference::Complex x = reference::cole_cole(100.0, m, tau, c, frequencies[k]);
                worst = std::max(worst, std::abs(v - x) / std::abs(x));
            }
        }
        // The widest data read 0.2 % off; the smallest (a = 1) 1.27 %, the mesh's own error.
        EXPECT_LT(worst, 0.0135);
        std::string text;
        f.save_data_file(f.home.file("ws.dat"), &text);
        // The rows of the non-linear road: resistivity and IP; of the spectral road: the first
        // frequency's amplitude, then each frequency's in-phase and quadrature value.
        std::vector<double> expected = {100.0, 1000.0 * m};
        if (!complex_ip) {
            const reference::Complex r1 = reference::cole_cole(100.0, m, tau, c, frequencies[0]),
                                     r2 = reference::cole_cole(100.0, m, tau, c, frequencies[1]);
            expected = {std::abs(r1), r1.real(), r1.imag(), r2.real(), r2.imag()};
        }
        const RowDeviation rows_off = additional_row_deviation(text, expected);
        EXPECT_GT(rows_off.rows, 10000);
        EXPECT_LT(rows_off.worst, 0.011);
    }
}

// The additional rows of the offset pole-dipole have its geometry: current electrode on the
// second line, the potential dipole on the survey line. Over 10 ohm-m 1.5 m thick on 100 ohm-m
// they read the two-layer values of that geometry within 0.35 %, as its data do; they were the
// in-line pole-dipole's rows, 4.9 % off.
TEST(Commands, OffsetPoleDipoleAdditionalRowsOfTheOffsetGeometry) {
    std::string model = "Two layers\n16\n6\n0\n2.0\n2\n0 1\n2\n4\n10 100\n12\n0.5 1.0 1.5 2.0 "
                        "3.0 4.0 5.0 6.5 8.0 10.0 12.5 15.5\n0\n0\n0\n";
    for (int j = 0; j < 9; ++j)
        model += "1\n";
    const reference::Earth earth{10.0, 100.0, 1.5};
    CommandFixture f;
    f.read(f.home.write("layers.mod", model + "10\n1.0\n"));
    ASSERT_EQ(f.r.m.model_read, 1) << f.h.output();
    f.calculate();
    ASSERT_EQ(f.r.m.data_ready, 1) << f.h.output();
    std::string text;
    f.save_data_file(f.home.file("layers.dat"), &text);
    const std::size_t at = text.find("Additional measurements\n");
    ASSERT_NE(at, std::string::npos);
    // x spacing n rho: C1 at the first electrode (n > 0) or the last (n < 0), one metre across.
    std::istringstream in(text.substr(at, text.find("\n0\n", at) - at));
    std::string line;
    int count = 0;
    double worst = 0.0;
    for (double x, b, n, rho; std::getline(in, line);) {
        if (!(std::istringstream(line) >> x >> b >> n >> rho)) continue;
        const double m = std::fabs(n), first = x - 0.5 * b * (m + 1.0);
        reference::Electrodes e;
        e.c1 = reference::Point{n > 0 ? first : first + b * (m + 1.0), 1.0};
        e.p1 = reference::Point{n > 0 ? first + m * b : first + b, 0.0};
        e.p2 = reference::Point{n > 0 ? first + (m + 1.0) * b : first, 0.0};
        worst = std::max(worst,
                         std::fabs(rho / reference::apparent_resistivity(earth, e).real() - 1.0));
        ++count;
    }
    EXPECT_GT(count, 400);
    EXPECT_LT(worst, 0.006);
}

TEST(Commands, NormalisationAndUniformChargeability) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("homogeneous_wenner.mod"));
    ASSERT_EQ(m.model_read, 1);
    m.array_type = 5;
    for (int fem : {0, 1}) {
        m.fem = fem;
        m.normalise = 1;
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        EXPECT_LT(f.worst(100.0), 1e-4) << "fem " << fem;
    }
    // A uniform chargeability m gives the apparent chargeability 1000 m mV/V.
    m.normalise = 0;
    m.nip = 1;
    m.model_chargeabilities[0] = 0.08f;
    std::fill(m.ip_codes, m.ip_codes + m.nx_cells * m.nz_cells, 0);
    for (int fem : {0, 1}) {
        m.fem = fem;
        f.calculate();
        ASSERT_EQ(m.data_ready, 1) << f.h.output();
        for (int d = 0; d < m.ndata; ++d)
            EXPECT_NEAR(m.app_ip[d], 80.0, 1e-3) << d;
    }
}

// Under water the electrodes stand on its floor, inside the homogeneous run's mesh: the
// normalisation divides by the potentials of electrodes that deep in a homogeneous space below
// the water surface, which water of the ground's resistivity then gives exactly (with the
// surface geometric factor, 100 (1 + a / sqrt(a^2 + 4 T^2)) / 2 for the pole-pole of spacing a
// under water T deep).
TEST(Commands, NormalisationUnderWaterTakesTheElectrodesOnTheFloor) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    std::string text = "Water of the ground's resistivity\n21\n4\n1\nNumber of water layers\n1\n"
                       "Water\n100 0 20 1.5\n1.0\n2\n0 1\n1\n4\n100\n10\n"
                       "0.25 0.5 0.75 1 1.5 2 3 4 6 8\n";
    for (int row = 0; row < 10; ++row)
        text += "0\n";
    f.read(f.home.write("water.mod", text + "2\n"));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    m.normalise = 1;
    ASSERT_EQ(f.calculate(), 130);
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    ASSERT_GT(m.ndata, 20);
    for (int d = 0; d < m.ndata; ++d) {
        const double a = m.datum_a[d], t = 1.5;
        EXPECT_NEAR(m.app_resistivity[d], 50.0 * (1.0 + a / std::sqrt(a * a + 4.0 * t * t)), 1e-3)
            << "a = " << a;
    }
    m.normalise = 0;
}

// A pass that fails ends the chain: no apparent values, no ready flags, no completion message.
TEST(Commands, FailedCalculationFormsNoValues) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("homogeneous_wenner.mod"));
    ASSERT_EQ(m.model_read, 1);
    m.nky = 40; // more wavenumbers than the solvers take
    m.nip = 1;
    m.app_resistivity[0] = -7.0f;
    m.pot_values_present = 0;
    f.calculate();
    EXPECT_EQ(m.data_ready, 0);
    EXPECT_EQ(m.pot_values_present, 0);
    EXPECT_EQ(m.app_resistivity[0], -7.0f);
    EXPECT_EQ(f.h.output().find("Calculations completed"), std::string::npos);
    // The cause is named in words, not only as a code.
    EXPECT_NE(f.h.output().find("Calculations stopped by an error (code 1):\\nthe "
                                "finite-difference solver could not use the model or mesh."),
              std::string::npos)
        << f.h.output();

    // No data to save now: the data-file command refuses before asking for a file.
    EXPECT_EQ(save_results_command(Progdisplay, m, 1), 103);
    EXPECT_EQ(forward::last_save_outcome(), forward::SaveOutcome::refused);
    EXPECT_NE(f.h.output().find("There are no calculated results to save."), std::string::npos);
}

// The model file needs no calculation: a model just read is saved without potentials, and the
// saved file reads back to the same model (a second save writes the same text). Without a
// model both save commands refuse before asking for a file.
TEST(Commands, ModelFileOfAModelNotCalculated) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    for (int mode : {0, 1}) {
        EXPECT_EQ(save_results_command(Progdisplay, m, mode), 102 + mode);
        EXPECT_EQ(forward::last_save_outcome(), forward::SaveOutcome::refused);
    }
    EXPECT_NE(f.h.output().find("[Message] You must first read in a model!"), std::string::npos);

    f.read(example("homogeneous_wenner.mod"));
    ASSERT_EQ(m.model_read, 1);
    ASSERT_EQ(m.data_ready, 0);
    const std::string first = f.home.file("first.mod"), second = f.home.file("second.mod");
    f.h.answer("file " + first);
    EXPECT_EQ(save_results_command(Progdisplay, m, 0), 102);
    EXPECT_EQ(forward::last_save_outcome(), forward::SaveOutcome::written) << f.h.output();
    const std::string text = read_file(first);
    // The array line, the line after it and the potentials flag 0; no potential values.
    EXPECT_NE(text.find("\n1\n0\n0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("e-0"), std::string::npos) << text;

    f.read(first);
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    EXPECT_EQ(m.nelec, 25);
    EXPECT_EQ(m.model_resistivities[0], 100.0f);
    f.h.answer("file " + second);
    save_results_command(Progdisplay, m, 0);
    EXPECT_EQ(read_file(second), text);
    EXPECT_TRUE(f.h.backend.answers().empty());
}

TEST(Commands, RefusalsWithoutAModelAndForModelKindsWithoutSolvers) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.calculate();
    EXPECT_NE(f.h.output().find("[Message] You must first read in a model!"), std::string::npos);
    EXPECT_EQ(f.h.output().find("Calculations completed"), std::string::npos);
    f.read(example("homogeneous_wenner.mod"));
    ASSERT_EQ(m.model_read, 1);
    struct Case {
        const char* text;
        std::function<void()> set, reset;
    };
    const Case cases[] = {
        // Spectra of gradient, offset pole-dipole and multiple-gradient data cannot be formed.
        {"[Error Message] This array is not supported for a spectral IP model",
         [&] { m.nip = 1, m.ntau = 1, m.array_type = 9; },
         [&] { m.nip = m.ntau = 0, m.array_type = 1; }},
        {"[Error Message] This array is not supported for a spectral IP model",
         [&] { m.nip = 1, m.ntau = 1, m.nfreq = 2, m.array_type = 8; },
         [&] { m.nip = m.ntau = m.nfreq = 0, m.array_type = 1; }}};
    for (const Case& c : cases) {
        c.set();
        f.calculate();
        c.reset();
        EXPECT_NE(f.h.output().find(c.text), std::string::npos) << c.text;
        EXPECT_EQ(m.data_ready, 0);
    }
    EXPECT_EQ(f.h.output().find("Calculations completed"), std::string::npos);
}

TEST(Commands, SaveWritesTheDataFileAfterTheNoiseDialog) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("homogeneous_wenner.mod"));
    f.calculate();
    ASSERT_EQ(m.data_ready, 1);
    const std::string path = f.home.file("out.dat");
    f.h.answer("file " + path + "\ndialog NoiseDiaBox click 503 ok");
    Progdisplay.model_displayed = 1;
    save_results_command(Progdisplay, m, 1);
    EXPECT_EQ(forward::last_save_outcome(), forward::SaveOutcome::written);
    // The window shows its picture again, and the status line says what was written.
    EXPECT_EQ(Progdisplay.model_displayed, 1);
    EXPECT_EQ(std::string(status_line()), "Data file written: " + path);
    const std::string text = read_file(path);
    EXPECT_EQ(text.rfind("Homogeneous half-space of 100 ohm-m, Wenner array\n   1.00\n1\n", 0), 0u)
        << text;
    const std::string model_path = f.home.file("out.mod");
    f.h.answer("file " + model_path);
    save_results_command(Progdisplay, m, 0);
    EXPECT_EQ(forward::last_save_outcome(), forward::SaveOutcome::written);
    EXPECT_TRUE(f.h.backend.answers().empty());
}

// One and eight solver threads write the same data file, byte for byte: a two-layer model with
// a chargeable lower layer, by finite differences and both finite-element solvers, through the
// calculate and save commands.
TEST(Commands, EightThreadsWriteTheDataFileOfOneThread) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    std::string model = "Two layers with IP, dipole-dipole\n25\n8\n0\n1.0\n2\n0 1\n2\n4\n"
                        "100 10\n10\n0.5 1.0 1.5 2.0 2.5 3.0 4.0 5.0 6.5 8.0\n";
    const char* const rows = "0\n0\n0\n1\n1\n1\n1\n1\n1\n1\n";
    model += rows + std::string("IP present\n2\n0.01 0.05\n") + rows + "3\n";
    f.read(f.home.write("layers.mod", model));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    struct Solver {
        const char* name;
        int fem, sparse;
    };
    for (const Solver& solver :
         {Solver{"fd", 0, 0}, Solver{"fe band", 1, 0}, Solver{"fe sparse", 1, 1}}) {
        std::string files[2];
        for (int t = 0; t < 2; ++t) {
            sys::set_pool_threads(t == 0 ? 1 : 8);
            m.fem = solver.fem;
            m.sparsefem = solver.sparse;
            f.calculate();
            sys::set_pool_threads(0);
            ASSERT_EQ(m.data_ready, 1) << solver.name << f.h.output();
            const std::string path = f.home.file(
                "out" + std::to_string(solver.fem + solver.sparse) + std::to_string(t) + ".dat");
            ASSERT_NO_FATAL_FAILURE(f.save_data_file(path, &files[t])) << solver.name;
        }
        EXPECT_EQ(files[1], files[0]) << solver.name;
        // Both layers show: the data are not those of a half-space.
        const auto [low, high] = std::minmax_element(m.app_ip, m.app_ip + m.ndata);
        EXPECT_GT(*high - *low, 1.0) << solver.name;
    }
}

// The models the finite-element solvers take on their own give the same data file on one and
// on eight threads too: boreholes with a chargeable block (the sparse solver, its electrodes
// spread over their cells) and topography with remote electrodes and a uniform chargeability
// (the band solver).
TEST(Commands, EightThreadsWriteTheDataFileOfOneThreadForBoreholesAndTopography) {
    const struct {
        const char* model;
        int sparse;
        double least_spread; ///< of the apparent IP values, mV/V
    } cases[] = {{"boreholes_ip.mod", 1, 1.0}, {"topography_remote_ip.mod", 0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        CommandFixture f;
        ModelSettings& m = f.r.m;
        f.read(std::string(VELDARIN_TEST_DATA) + "/fixtures/" + c.model);
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        m.shift_nodes = 0;
        std::string files[2];
        for (int t = 0; t < 2; ++t) {
            sys::set_pool_threads(t == 0 ? 1 : 8);
            f.calculate();
            sys::set_pool_threads(0);
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            EXPECT_EQ(m.fem, 1);
            EXPECT_EQ(m.sparsefem, c.sparse);
            ASSERT_NO_FATAL_FAILURE(
                f.save_data_file(f.home.file("out" + std::to_string(t) + ".dat"), &files[t]));
        }
        EXPECT_EQ(files[1], files[0]);
        const auto [low, high] = std::minmax_element(m.app_ip, m.app_ip + m.ndata);
        EXPECT_GT(*low, 0.0f);
        EXPECT_GE(*high - *low, c.least_spread);
    }
}

// The complex and cylinder solvers give the same data file on one and on eight threads too: a
// Cole-Cole half-space under a hill (the spectral run at three frequencies), topography with
// remote electrodes and a chargeability taken into a complex resistivity (the non-linear IP
// run), the chargeable cylinder and a spectral one.
TEST(Commands, EightThreadsWriteTheDataFileOfOneThreadForComplexAndCylinderModels) {
    const struct {
        std::string model;
        bool nonlinear;
    } cases[] = {{std::string(VELDARIN_TEST_DATA) + "/fixtures/topography_spectral.mod", false},
                 {std::string(VELDARIN_TEST_DATA) + "/fixtures/topography_remote_ip.mod", true},
                 {example("cylinder_wenner.mod"), false},
                 {std::string(VELDARIN_TEST_DATA) + "/fixtures/spectral_cylinder.mod", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        CommandFixture f;
        ModelSettings& m = f.r.m;
        f.read(c.model);
        ASSERT_EQ(m.model_read, 1) << f.h.output();
        std::string files[2];
        for (int t = 0; t < 2; ++t) {
            m.complex_ip_model = c.nonlinear ? 1 : 0;
            {
                const test_support::PoolThreads threads(t == 0 ? 1 : 8);
                f.calculate();
            }
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            ASSERT_NO_FATAL_FAILURE(
                f.save_data_file(f.home.file("out" + std::to_string(t) + ".dat"), &files[t]));
        }
        EXPECT_EQ(files[1], files[0]);
        EXPECT_GT(files[0].size(), 1000u);
    }
}

// The status line under the completion box says that the run finished, with a full bar: the
// cylinder solver's last report was "93.3% completed" (its 15 wavenumbers), the block model's
// "Calculating Potentials". After it the window's status line says what was calculated.
TEST(Commands, StatusLineOfAFinishedRunSaysItFinished) {
    // The status line as each box shows over it.
    struct StatusAtBoxes : test_support::RecordingBackend {
        std::vector<std::pair<std::string, int>> status;
        int message_box(const std::string& text, const std::string& caption,
                        unsigned flags) override {
            status.emplace_back(Statuswind.text, Statuswind.bar_length);
            return RecordingBackend::message_box(text, caption, flags);
        }
    };
    const struct {
        const char* example;
        const char* method;
    } cases[] = {{"cylinder_wenner.mod", "Cylinder model calculated. Linear IP model."},
                 {"homogeneous_wenner.mod", "Calculated by finite differences."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        CommandFixture f;
        f.read(example(c.example));
        ASSERT_EQ(f.r.m.model_read, 1) << f.h.output();
        StatusAtBoxes boxes;
        ui::install_backend(&boxes);
        f.calculate();
        ui::install_backend(&f.h.backend);
        ASSERT_EQ(f.r.m.data_ready, 1);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text.rfind("Calculations completed.", 0), 0u);
        EXPECT_EQ(boxes.status[0].first, "Calculations completed");
        EXPECT_EQ(boxes.status[0].second, Statuswind.bar_width);
        EXPECT_STREQ(status_line(), c.method);
    }
}

// A file that cannot be read leaves the model that was loaded, with its results and its name
// in the title: a file that is no model, and a model file cut after its electrode line, whose
// first values the reader had stored before it refused the file.
TEST(Commands, FailedReadKeepsTheLoadedModel) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("homogeneous_wenner.mod"));
    f.calculate();
    ASSERT_EQ(m.data_ready, 1);
    const std::string title = ui::title();
    const float first = m.app_resistivity[0];
    const int ndata = m.ndata;
    const std::string chargeable = read_file(example("chargeable_wenner.mod"));
    const std::string files[] = {
        f.home.write("hello.mod", "hello world"),
        f.home.write("cut.mod", chargeable.substr(0, chargeable.find("\n1.0\n"))),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        f.h.out.str("");
        f.read(file);
        EXPECT_NE(f.h.output().find("[Error Message] Error in model data file!\\nThe file ends "
                                    "after line"),
                  std::string::npos)
            << f.h.output();
        EXPECT_EQ(m.model_read, 1);
        EXPECT_EQ(std::string(m.namefile), example("homogeneous_wenner.mod"));
        EXPECT_EQ(ui::title(), title);
        EXPECT_EQ(m.nelec, 25);
        EXPECT_EQ(m.nip, 0);
        EXPECT_EQ(m.model_resistivities[0], 100.0f);
        EXPECT_EQ(m.data_ready, 1);
        EXPECT_EQ(m.ndata, ndata);
        EXPECT_EQ(m.app_resistivity[0], first);
    }
    // The kept model calculates and saves as before.
    f.calculate();
    EXPECT_EQ(m.data_ready, 1);
    EXPECT_LT(f.worst(100.0), 0.02);
}

// The read dialog of a first run (the input folder is still the program folder) opens in the
// bundled examples; after that in the folder of the last model read.
TEST(Commands, ReadDialogOpensInTheExamplesThenInTheFolderOfTheLastModel) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    model::copy_text(Systemsettings.program_dir, sizeof Systemsettings.program_dir,
                     f.home.path.c_str());
    model::copy_text(Systemsettings.initial_dir, sizeof Systemsettings.initial_dir,
                     f.home.path.c_str());
    f.read("homogeneous_wenner.mod");
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    EXPECT_EQ(std::string(m.namefile), example("homogeneous_wenner.mod"));

    const std::string other = f.home.file("models/two.mod");
    ASSERT_EQ(mkdir(f.home.file("models").c_str(), 0755), 0);
    f.home.write("models/two.mod", read_file(example("chargeable_wenner.mod")));
    f.read(other);
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    f.read("two.mod"); // in the folder of the last model, not in the examples
    EXPECT_EQ(std::string(m.namefile), other);
    EXPECT_TRUE(f.h.backend.answers().empty());
}

// The data file is proposed after the model ("homogeneous_wenner.dat" in the file dialog);
// Cancel in the file dialog or in either noise dialog ends the save and writes nothing.
TEST(Commands, SaveProposesTheModelsNameAndCancelWritesNothing) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("homogeneous_wenner.mod"));
    f.calculate();
    ASSERT_EQ(m.data_ready, 1);
    f.h.answer("file cancel");
    save_results_command(Progdisplay, m, 1);
    EXPECT_STREQ(Systemsettings.file_name, "homogeneous_wenner.dat");
    const std::string path = f.home.file("out.dat");
    const char* cancels[] = {
        "dialog NoiseDiaBox cancel",
        "dialog NoiseDiaBox click 504 set 500 5 click 502 ok\ndialog VoltNoiseDiaBox cancel",
    };
    for (const char* cancel : cancels) {
        SCOPED_TRACE(cancel);
        f.h.answer("file " + path + "\n" + cancel);
        save_results_command(Progdisplay, m, 1);
        EXPECT_EQ(forward::last_save_outcome(), forward::SaveOutcome::cancelled);
        EXPECT_STREQ(status_line(), "Save cancelled: nothing was written.");
        EXPECT_FALSE(sys::file_exists(path));
        EXPECT_TRUE(f.h.backend.answers().empty());
    }
}

// A new array type takes its datum list and values from the potentials already calculated; a
// model without potentials gets the list and the advice, and no ready data.
TEST(Commands, NewArrayTypeFromThePotentials) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("homogeneous_wenner.mod"));
    f.calculate();
    ASSERT_EQ(m.data_ready, 1);
    const int wenner_data = m.ndata;
    m.array_type = 5;
    calappmod(m, f.r.limits, f.r.p, 1, nullptr);
    EXPECT_NE(m.ndata, wenner_data);
    EXPECT_EQ(m.array_type_copy, 5);
    EXPECT_LT(f.worst(100.0), 0.02);
    EXPECT_NE(f.h.output().find("The new apparent resistivity values with " +
                                std::to_string(m.ndata) + " data points"),
              std::string::npos);

    m.pot_values_present = 0;
    m.array_type = 1;
    calappmod(m, f.r.limits, f.r.p, 1, nullptr);
    EXPECT_EQ(m.ndata, wenner_data);
    EXPECT_EQ(m.data_ready, 0);
    EXPECT_NE(f.h.output().find("recalculate the potential"), std::string::npos);

    const int previous = 1;
    m.cylinder_model = 1;
    m.array_type = 4;
    calappmod(m, f.r.limits, f.r.p, 1, &previous);
    EXPECT_EQ(m.array_type, 1);
    EXPECT_NE(f.h.output().find("This array is not supported for a cylindrical symmetry"),
              std::string::npos);
    m.cylinder_model = 0;
}

// A homogeneous run that fails leaves the potentials as they were.
TEST(Commands, FailedNormalisationRunScalesNothing) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("homogeneous_wenner.mod"));
    f.calculate();
    ASSERT_EQ(m.data_ready, 1);
    const int n = f.r.limits.max_electrodes;
    const std::vector<double> before(m.potential_table_a, m.potential_table_a + n * n);
    m.nky = 40;
    EXPECT_FALSE(normalise_potentials(m, f.r.limits, f.r.p).ok());
    EXPECT_EQ(std::vector<double>(m.potential_table_a, m.potential_table_a + n * n), before);
}

// The non-linear IP model: one complex run whose imaginary parts are the chargeability times
// the real ones, so that every datum shows 1000 m.
TEST(Commands, NonLinearIpModelRunsTheComplexSolverOnce) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("chargeable_wenner.mod"));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    m.complex_ip_model = 1;
    m.fem = 1;
    m.nfreq = 5; // a left-over count the complex run must not use
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    EXPECT_EQ(m.nfreq, 0);
    EXPECT_LT(f.worst(100.0), 0.03);
    for (int d = 0; d < m.ndata; ++d)
        EXPECT_NEAR(m.app_ip[d], 50.0, 5e-3) << d;
    const int n = f.r.limits.max_electrodes;
    for (int j = 2; j <= m.nelec; ++j)
        EXPECT_NEAR(m.potential_table_a_ip[index2d(1, j, n)] /
                        m.potential_table_a[index2d(1, j, n)],
                    0.05, 1e-5)
            << j;
}

// The non-linear IP model's complex run writes no sensitivity work files: with the sensitivity
// option on it still cuts the rows near the surface, which the run with the files keeps. On rows
// half a spacing thick its data read as without the option (they read 111.8 ohm-m where those
// read 101.3).
TEST(Commands, NonLinearIpModelWithTheSensitivityOptionCutsTheRows) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    std::string text = read_file(example("chargeable_wenner.mod"));
    const std::string depths = "0.25 0.5 0.75 1.0 1.35";
    ASSERT_NE(text.find(depths), std::string::npos);
    text.replace(text.find(depths), depths.size(), "0.5 1.0 1.1 1.2 1.35");
    f.read(f.home.write("thick_rows.mod", text));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    m.complex_ip_model = 1;
    m.fem = 1;
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    const std::vector<float> without(m.app_resistivity, m.app_resistivity + m.ndata);
    m.jacob = 1;
    f.calculate();
    m.jacob = 0;
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    for (int d = 0; d < m.ndata; ++d)
        EXPECT_NEAR(m.app_resistivity[d], without[std::size_t(d)], 1e-6f * without[std::size_t(d)])
            << d;
}

// A homogeneous Cole-Cole half-space: every frequency's block holds its potentials, each datum
// shows the Cole-Cole phases, and the fit finds the model's tau and c.
TEST(Commands, SpectralModelGivesTheColeColeSpectrumOfEveryDatum) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("spectral_wenner.mod"));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    ASSERT_EQ(m.nfreq, 3);
    const int n = f.r.limits.max_electrodes;
    const std::size_t block = std::size_t(n) * n;
    std::fill(Potentialtables.spectral_table_a, Potentialtables.spectral_table_a + 12 * block, 0.0);
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    for (int b = 0; b < 12; ++b)
        EXPECT_EQ(Potentialtables.spectral_table_a[b * block + index2d(1, 2, n)] != 0.0, b < 3)
            << b;
    const double phases[] = {12.7204, 21.3050, 17.6829}; // rho0 100, m 0.1, tau 0.01, c 0.5
    const std::size_t stride = std::size_t(f.r.limits.max_data_points);
    for (int d = 0; d < m.ndata; ++d) {
        ASSERT_TRUE(datum_formed(m, d)) << d;
        for (int k = 0; k < 3; ++k) {
            const double phase =
                -1000 * std::atan(m.sip_quadrature[d + k * stride] / m.sip_inphase[d + k * stride]);
            EXPECT_NEAR(phase, phases[k], 1e-3 * phases[k]) << d << " " << k;
        }
        EXPECT_NEAR(m.datum_tau[d], 0.01, 2e-4) << d;
        EXPECT_NEAR(m.datum_cexp[d], 0.5, 0.01) << d;
    }
}

TEST(Commands, SpectralRunFailingAtItsSecondFrequencyFormsNothing) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(example("spectral_wenner.mod"));
    ASSERT_EQ(m.model_read, 1) << f.h.output();
    // A frequency that is not a number gives cells that are not numbers: the first pivot fails.
    m.frequencies[1] = std::nanf("");
    m.app_resistivity[0] = 7.0f;
    f.calculate();
    EXPECT_EQ(m.data_ready, 0);
    EXPECT_EQ(m.pot_values_present, 0);
    EXPECT_EQ(m.app_resistivity[0], 7.0f);
    EXPECT_NE(f.h.output().find("Error at node 1."), std::string::npos) << f.h.output();
    EXPECT_EQ(f.h.output().find("Calculations completed"), std::string::npos);
}

namespace {

// The hill example with `sections` (IP, spectral IP) after its rows of codes: a homogeneous
// earth under a surface that is not flat.
std::string hill_with(const std::string& sections) {
    const std::string text = read_file(example("hill.mod"));
    const std::size_t array = text.find("\n1\n0\n0\n0\n1\n9\n");
    EXPECT_NE(array, std::string::npos);
    return text.substr(0, array + 1) + sections + text.substr(array + 1);
}

// One chargeability (or Cole-Cole value) for the 12 rows of the hill.
std::string one_value_section(const std::string& header, const std::string& value) {
    std::string text = header + "\n1\n" + value + "\n";
    for (int row = 0; row < 12; ++row)
        text += "0\n";
    return text;
}

// What the hill does to each datum by one road: its value under the hill over its value under
// the flat surface of the same model (a flat elevation list), with `sections` after the rows
// and the IP model `complex_ip`; value(d) picks the datum's value.
std::vector<double> hill_factors(CommandFixture& f, const std::string& sections, int complex_ip,
                                 const std::function<double(int)>& value) {
    ModelSettings& m = f.r.m;
    m.complex_ip_model = complex_ip;
    std::vector<double> factors;
    for (const bool hill : {false, true}) {
        std::string text = hill_with(sections);
        if (!hill) {
            const std::size_t points = text.find("\n9\n0 0\n");
            text = text.substr(0, points) + "\n2\n0 0\n60 0\n0\n0\n";
        }
        f.read(f.home.write(hill ? "hill.mod" : "flat.mod", text));
        EXPECT_EQ(m.model_read, 1) << f.h.output();
        f.calculate();
        EXPECT_EQ(m.data_ready, 1) << f.h.output();
        factors.resize(std::size_t(m.ndata), 1.0);
        for (int d = 0; d < m.ndata; ++d)
            factors[std::size_t(d)] = hill ? value(d) / factors[std::size_t(d)] : value(d);
    }
    return factors;
}

// Largest relative difference of two roads' factors.
double factor_difference(const std::vector<double>& a, const std::vector<double>& b) {
    EXPECT_EQ(a.size(), b.size());
    double worst = 0.0;
    for (std::size_t d = 0; d < std::min(a.size(), b.size()); ++d)
        worst = std::max(worst, std::fabs(a[d] / b[d] - 1.0));
    return worst;
}

} // namespace

// The complex runs (the non-linear IP model, the spectra) on the mesh under the topography: in
// a homogeneous earth the hill changes every potential by what the geometry gives, whatever
// the complex resistivity, so each road's datum reads the hill as the finite elements of the
// resistivity pass do, on the same widened mesh (the non-linear IP model's factors within
// 3.9e-7; 5.6e-4 when the complex runs kept the model's own mesh), and the spectra read
// it alike at every frequency (within 2.6e-7). The spectra take their pairs by the ratio rule
// at the pairs' distances, on a flat surface as under the hill, where the resistivity pass takes
// the spline of ln V: their factors differ by 0.71 %, within the mesh's own error on the hill's
// neighbouring electrodes at 4 nodes a spacing (up to 1.0 % by the ratio rule and 0.7 % by the
// spline against 8 nodes and rows of a quarter metre, where the two rules agree within
// 0.03 %). On the flat mesh the complex runs used, they read no hill at all: 59 % off at the
// worst datum.
TEST(Commands, ComplexAndSpectralRunsFollowTheTopography) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    auto resistivity = [&m](int d) { return double(m.app_resistivity[d]); };
    const std::string ip = one_value_section("IP present", "0.05");
    const std::vector<double> linear = hill_factors(f, ip, 0, resistivity);
    EXPECT_LT(factor_difference(hill_factors(f, ip, 1, resistivity), linear), 1e-4);

    const std::string spectral = one_value_section("Spectral IP present", "0.1") +
                                 one_value_section("Time constants", "0.01") +
                                 one_value_section("Cole-Cole exponents", "0.5") +
                                 "Number of frequencies\n3\nFrequency values\n1.0 10.0 100.0\n";
    const std::vector<double> direct = hill_factors(f, spectral, 0, resistivity);
    const std::size_t stride = std::size_t(f.r.limits.max_data_points);
    std::vector<double> first;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::vector<double> in_phase = hill_factors(
            f, spectral, 0, [&](int d) { return double(m.sip_inphase[d + k * stride]); });
        EXPECT_LT(factor_difference(in_phase, direct), 0.01) << k;
        if (k == 0) first = in_phase;
        EXPECT_LT(factor_difference(in_phase, first), 1e-6) << k;
    }
}
