// The type of IP model across models read one after another: the user's choice holds for every
// model, each calculation takes what its model can have and the status line names it.
#include "window_fixture.h"

#include "model/model_settings.h"
#include "model/services.h"
#include "support/files.h"

#include <string>

namespace {

using test_support::read_file;

std::string example(const std::string& name) {
    return std::string(VELDARIN_SOURCE_DIR) + "/examples/" + name;
}

class ModelState : public WindowProgram {
  protected:
    ModelSettings& m = Modelsettings;
    void SetUp() override {
        WindowProgram::SetUp();
        ASSERT_TRUE(start());
        take_output();
    }
    // Reads and calculates `model`; the status line the run left.
    std::string calculated(const std::string& model) {
        answer("file " + (model.find('/') == std::string::npos ? example(model) : model));
        command(101);
        command(130);
        EXPECT_EQ(m.data_ready, 1) << model << "\n" << output();
        take_output();
        return status_line();
    }
    std::string data_file(const std::string& name) {
        const std::string path = home + name;
        answer("file " + path + "\ndialog NoiseDiaBox click 503 ok");
        command(103);
        return read_file(path);
    }
    void choose(const std::string& dialog, int button, int command_id) {
        answer("dialog " + dialog + " click " + std::to_string(button) + " ok");
        command(command_id);
    }
};

// The non-linear IP model the user chose holds for the models read after it. A spectral model
// is calculated with its spectra all the same (the complex run takes no time constants: it
// wrote one chargeability a datum and no frequencies, and the model's frequency list was gone);
// finite differences chosen afterwards take the linear model, whose apparent IP then follows
// the linear formula (the non-linear one gave 1052.6 mV/V for a chargeability of 0.05), and so
// does a cylinder model.
TEST_F(ModelState, EachRunTakesTheIpModelItsModelCanHaveAndTheStatusLineSaysWhich) {
    EXPECT_EQ(calculated("spectral_wenner.mod"), "Calculated by finite elements: the model has "
                                                 "spectral IP values. Spectral IP model at 3 "
                                                 "frequencies.");
    const std::string spectral_linear = data_file("spectral_linear.dat");
    ASSERT_NE(spectral_linear.find("Frequency values"), std::string::npos);

    choose("ComplexIPDiaBox", 572, 570);
    EXPECT_EQ(calculated("blocks_ip.mod"), "Calculated by finite elements. Non-linear IP model.");
    EXPECT_EQ(calculated("spectral_wenner.mod"),
              "Calculated by finite elements: the model has spectral IP values. Spectral IP "
              "model at 3 frequencies (the non-linear IP model takes no time constants).");
    EXPECT_EQ(m.nfreq, 3);
    EXPECT_EQ(data_file("spectral_nonlinear.dat"), spectral_linear);
    EXPECT_EQ(m.complex_ip_model, 1);

    EXPECT_EQ(calculated("chargeable_wenner.mod"),
              "Calculated by finite elements. Non-linear IP model.");
    for (int d = 0; d < m.ndata; ++d)
        ASSERT_NEAR(m.app_ip[d], 50.0f, 0.01f) << d;
    choose("FemDiaBox", 161, 122);
    EXPECT_EQ(calculated("chargeable_wenner.mod"),
              "Calculated by finite differences. Linear IP model (the non-linear one is "
              "calculated by finite elements only).");
    for (int d = 0; d < m.ndata; ++d)
        ASSERT_NEAR(m.app_ip[d], 50.0f, 0.01f) << d;
    EXPECT_EQ(calculated("two_layers.mod"), "Calculated by finite differences.");
    // A cylinder with IP values, the spectral cylinder without its time constants.
    std::string cylinder = read_file(std::string(VELDARIN_SOURCE_DIR) +
                                     "/tests/forward/fixtures/spectral_cylinder.mod");
    cylinder = cylinder.substr(0, cylinder.find("Time constant"));
    cylinder.replace(cylinder.find("SIP present"), 3, "IP");
    const std::string path = home + "ip_cylinder.mod";
    ASSERT_TRUE(sys::save_file(path, cylinder + "1\n"));
    EXPECT_EQ(calculated(path), "Cylinder model calculated. Linear IP model (the non-linear one "
                                "is not calculated for cylinder models).");
    EXPECT_TRUE(answered()) << err.str();
}

} // namespace
