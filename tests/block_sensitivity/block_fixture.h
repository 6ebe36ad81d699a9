// A small synthetic finite-element run for the block sensitivity: the mesh, data and work files
// of nelec electrodes one node column apart, 7 node rows, every cell with unit element terms on
// the diagonal and constant node potentials per electrode.
#pragma once

#include "model/globals.h"
#include "support/files.h"
#include "support/model_records.h"
#include "support/recording_backend.h"
#include "support/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace block_test {

class SyntheticRun : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// Lays out the mesh of nelec electrodes (margin 2 columns each side, one node column a
    /// spacing, nz node rows 0.5 apart, conductivity 1 but 0.25 in the cells of the second block
    /// of the top row) and two data: pole-pole 1-2 (apparent resistivity 2) and pole-dipole
    /// 1-2-3 (1), both with the geometric factor pi and, as the apparent values store it for
    /// both arrays, the electrode count 2; the potentials and apparent values ready.
    void lay_out(int nelec, int nz = 7);
    /// Writes the three work files for the wavenumbers k: diagonal unit element terms, and node
    /// potentials 2, 3, 5, 7, ... for electrodes 1, 2, 3, 4, ...
    void write_work_files(const std::vector<float>& k);
    /// J[d][b] as the Jacobian file holds it in datum order, or the file in block order.
    std::vector<float> jacobian_file() const;

    test_support::TempDir dir{"vd_blocks"};
    test_support::GlobalRecords records{test_support::limits_for(20, 200)};
    test_support::RecordingBackend backend;
    ModelSettings& m = Modelsettings;
};

/// A model read from its file and calculated by the band solver, with or without the sensitivity
/// work files.
struct CalculatedModel {
    test_support::GlobalRecords records{test_support::limits_for(64, 4000)};
    test_support::Headless h;
    test_support::TempDir home{"vd_model"};
    ModelSettings& m = Modelsettings;

    explicit CalculatedModel(const std::string& text);
    void calculate(int jacob);
    std::vector<float> apparent() const {
        return std::vector<float>(m.app_resistivity, m.app_resistivity + m.ndata);
    }
};

/// The block Jacobian of the record's work files in datum order: ndata rows of sens_nblocks
/// values.
std::vector<float> block_jacobian(ModelSettings& m);

/// ln rho_a of every datum of the record's list as the calculation without the work files
/// forms it (the band solver on the mesh of its widest datum) for the conductivities as they
/// stand; `with_files`, as the calculation with them (the record's jacob 1) forms it, which
/// rewrites them.
std::vector<double> ln_apparent(ModelSettings& m, bool with_files = false);

/// d ln(rho_a) / d ln(rho_b) of every datum of the list by central differences of that
/// calculation: the resistivity of block b's cells (sens_row_top .. and sens_col_left ..) times
/// 1 +- 2 %. Leaves the conductivities as they were and the record's data those of the last
/// perturbed run.
std::vector<double> ln_apparent_derivative(ModelSettings& m, int b);

/// The same of the values `ln` gives for every datum after a calculation of its own (as
/// ln_apparent), the block's resistivity times 1 +- step as its single-precision conductivities
/// take it.
std::vector<double> block_derivative(ModelSettings& m, int b, double step,
                                     const std::function<std::vector<double>(ModelSettings&)>& ln);

} // namespace block_test
