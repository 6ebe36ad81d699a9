// A model file saved with its results keeps the apparent IP of the type of IP model that made
// its potentials, whichever type the program that reads it back has chosen: the file does not
// say the type, and the read tells it from the potentials.
#include "fixture.h"

#include "forward/apparent.h"
#include "forward/commands.h"
#include "model/utilities.h"

#include <cmath>
#include <string>
#include <vector>

using namespace forward_test;
using namespace test_support;

namespace {

struct Calculated {
    std::vector<float> rho, ip;
};

Calculated values_of(const ModelSettings& m) {
    return {std::vector<float>(m.app_resistivity, m.app_resistivity + m.ndata),
            std::vector<float>(m.app_ip, m.app_ip + m.ndata)};
}

// `model` with its list of chargeabilities replaced by `values`.
std::string with_chargeabilities(const std::string& model, const std::string& values) {
    std::string text = read_file(model);
    const std::size_t list = text.find("IP present\n2\n") + 13;
    text.replace(list, text.find('\n', list) - list, values);
    return text;
}

} // namespace

// Each model calculated with each type, saved with its results, and read back with the other
// type chosen: its data are those before the save. The non-linear model's results read with the
// linear formula gave 22334024 mV/V where -0.045 was written (the IP blocks), linear ones with
// the non-linear formula about 1000 mV/V more than they were.
TEST(ResultsIpType, ReadBackWithTheIpModelThatMadeThem) {
    const std::string blocks = example("blocks_ip.mod");
    const std::string fixtures = std::string(VELDARIN_TEST_DATA) + "/fixtures/";
    TempDir models;
    const std::string cases[] = {
        blocks,
        example("chargeable_wenner.mod"),
        fixtures + "water_ip.mod",
        fixtures + "topography_remote_ip.mod",
        fixtures + "boreholes_ip.mod",
        models.write("strong.mod", with_chargeabilities(blocks, "0.3 0.8")),
        models.write("weak_block.mod", with_chargeabilities(blocks, "0.6 0.02")),
        // A negative chargeability gives the non-linear model IP potentials below 0 about it.
        models.write("negative_block.mod", with_chargeabilities(blocks, "0.02 -0.1")),
    };
    for (const std::string& model : cases)
        for (const int type : {0, 1}) {
            SCOPED_TRACE(model + (type == 1 ? " non-linear" : " linear"));
            CommandFixture f;
            ModelSettings& m = f.r.m;
            m.complex_ip_model = type;
            m.fem_chosen = 1;
            f.read(model);
            ASSERT_EQ(m.model_read, 1) << f.h.output();
            f.calculate();
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            const Calculated before = values_of(m);
            const std::string saved = f.home.file("saved.mod");
            f.h.answer("file " + saved);
            save_results_command(Progdisplay, m, 0);
            // A new program, the other type chosen.
            m.complex_ip_model = 1 - type;
            f.read(saved);
            // A pole-dipole model with remote electrodes is saved without its potentials, which
            // cannot form its data: it waits for a calculation, and no IP of either type is
            // formed.
            if (forward::uses_remote_electrodes(m, m.array_type)) {
                EXPECT_EQ(m.pot_values_present, 0);
                EXPECT_EQ(m.data_ready, 0);
                continue;
            }
            ASSERT_EQ(m.data_ready, 1) << f.h.output();
            EXPECT_EQ(m.potentials_ip_type, type);
            const Calculated after = values_of(m);
            ASSERT_EQ(after.ip.size(), before.ip.size());
            for (std::size_t d = 0; d < before.ip.size(); ++d) {
                ASSERT_NEAR(after.rho[d], before.rho[d], 1e-5 * before.rho[d]) << d;
                ASSERT_NEAR(after.ip[d], before.ip[d], 1e-4 * std::fabs(before.ip[d]) + 1e-5) << d;
            }
        }
}

// Potentials that fit both types are not used: the chargeabilities of this model (-0.5 about
// the blocks, 0.8 in the conductive one) give the linear model's ratios about 0.67, within
// what the non-linear model gives too. The read says so, and the data file asks for a
// calculation.
TEST(ResultsIpType, PotentialsThatFitBothTypesAskForACalculation) {
    CommandFixture f;
    ModelSettings& m = f.r.m;
    f.read(f.home.write("both.mod", with_chargeabilities(example("blocks_ip.mod"), "-0.5 0.8")));
    f.calculate();
    ASSERT_EQ(m.data_ready, 1) << f.h.output();
    const std::string saved = f.home.file("saved.mod");
    f.h.answer("file " + saved);
    save_results_command(Progdisplay, m, 0);
    f.h.take_output();
    f.read(saved);
    ASSERT_EQ(m.model_read, 1);
    EXPECT_EQ(m.data_ready, 0);
    EXPECT_EQ(m.pot_values_present, 0);
    EXPECT_NE(f.h.take_output().find("The IP potentials of this file do not tell the type of IP "
                                     "model"),
              std::string::npos);
    f.h.answer("file " + f.home.file("data.dat") + "\ndialog NoiseDiaBox click 503 ok");
    save_results_command(Progdisplay, m, 1);
    EXPECT_NE(f.h.take_output().find("There are no calculated results to save."),
              std::string::npos);
    EXPECT_FALSE(sys::file_exists(f.home.file("data.dat")));
}
