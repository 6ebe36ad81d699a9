// The global records: defaults, the arrays sized from the program limits, the memory message
// when the page budget runs out, and the work files deleted at exit.
#include "support/model_records.h"
#include "support/session.h"

#include "model/globals.h"
#include "model/owned_arrays.h"
#include "model/snapshot.h"
#include "platform/sys/sys.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {
using test_support::GlobalRecords;
using test_support::Headless;
using test_support::limits_for;
using test_support::TempDir;

TEST(Records, DefaultsAfterStartUp) {
    GlobalRecords records;
    // The fields are read straight after the records object is constructed, so every value below
    // is the start-up default, before any model is read or any array is sized.
    const ModelSettings& m = Modelsettings;
    // Every field is compared as a double; float fields with float expectations.
    auto expect = [](const char* name, double actual, double expected) {
        // Equality is exact: a float field widened to double matches the same float literal
        // widened the same way, but would not match a double literal such as 0.002.
        EXPECT_EQ(actual, expected) << name;
    };
    expect("array_type (Wenner Alpha)", m.array_type, 1);
    expect("array_type_model", m.array_type_model, 1);
    expect("nlev", m.nlev, 5);
    expect("nx_nodes", m.nx_nodes, 200);
    expect("nz_nodes", m.nz_nodes, 20);
    // The cell counts are one less than the node counts, because cells lie between neighbouring
    // nodes: 200 nodes give 199 cells and 20 give 19.
    expect("nx_cells", m.nx_cells, 199);
    expect("nz_cells", m.nz_cells, 19);
    expect("nodes_per_spacing", m.nodes_per_spacing, 4);
    expect("margin_columns", m.margin_columns, 20);
    expect("unit_spacing", m.unit_spacing, 1.0);
    expect("nky", m.nky, 12);
    expect("ky_min", m.ky_min, 0.002f);
    expect("ky_max", m.ky_max, 8.0);
    expect("fd_type (Modified 5-point)", m.fd_type, 1);
    expect("distributed_source (point source)", m.distributed_source, 0);
    expect("current_node_weight", m.current_node_weight, 0.93f);
    // The side weight is what the current node's 0.93 leaves, split between two side nodes. It is
    // computed in float so that it equals the stored value bit for bit, about 0.035.
    expect("side_node_weight", m.side_node_weight, (1.0f - 0.93f) * 0.5f);
    expect("extend_depth", m.extend_depth, 1);
    expect("extend_depth_factor", m.extend_depth_factor, 2.5);
    expect("tank_x_left", m.tank_x_left, -90);
    expect("tank_wall_resistivity", m.tank_wall_resistivity, 100000);
    expect("cylinder_radius", m.cylinder_radius, 1.0);
    expect("max_geometric_factor", m.max_geometric_factor, 1055.5776f);
    expect("shift_nodes", m.shift_nodes, 1);
    expect("sens_type", m.sens_type, 1);
    expect("res_damping", m.res_damping, 0.001f);
    expect("sens_option_2", m.sens_option_2, 1);
    expect("n_a_spacings", m.n_a_spacings, 1);
    expect("n_n_values", m.n_n_values, 5);
    expect("n_a_spacings_wenner", m.n_a_spacings_wenner, 5);
    expect("max_potential", m.max_potential, 1.0);
    expect("fd_option", m.fd_option, 1);
    expect("freq_index", m.freq_index, 1);
    expect("cylinder_option", m.cylinder_option, 1);
    expect("sens_p1_x", m.sens_p1_x, 1.0f / 3.0f);
    expect("sens_p2_x", m.sens_p2_x, 2.0f / 3.0f);
    expect("sens_z_min", m.sens_z_min, 0.01f);
    expect("sens_scale_factor", m.sens_scale_factor, 100);
    expect("max_water_layers", m.max_water_layers, 3);
    expect("water_columns", m.water_columns, 1);
    expect("max_depth_ratio", m.max_depth_ratio, 10);
    expect("n_elec_positions", m.n_elec_positions, 2);
    expect("grad_param_a", m.grad_param_a, 9);
    expect("grad_param_b", m.grad_param_b, 10);
    expect("nelec", m.nelec, 0);
    expect("model_read", m.model_read, 0);
    expect("ProgLim::max_plot_levels", Proglim.max_plot_levels, 40);
    expect("ProgLim::max_electrodes_c", Proglim.max_electrodes_c, 301);
    // The runtime electrode limit is still 0 at start-up, unlike the fixed 301 above it; the
    // allocation tests set it through limits_for.
    expect("ProgLim::max_electrodes", Proglim.max_electrodes, 0);
    expect("PrintTrace::active", Printtrace.active, 0);
    expect("StatusWind::bar_length", Statuswind.bar_length, 0);
    expect("NextWind::next_flag", Nextwind.next_flag, 0);
    expect("Array3DSens::array_type", Array3dsens.array_type, 1);
    expect("Array3DSens::elec_x[3]", Array3dsens.elec_x[3], 2.0f / 3.0f);
    expect("Array3DSens::z_start", Array3dsens.z_start, 0.05f);
    expect("ModelResolution::opt_nelec", Modelresolution.opt_nelec, 22);
    expect("ModelResolution::opt_bgs_ratio", Modelresolution.opt_bgs_ratio, 0.8f);
    expect("ModelResolution::opt_max_arrays", Modelresolution.opt_max_arrays, 5000);
    expect("ModelResolution::opt_param_100", Modelresolution.opt_param_100, 100);

    // Text fields are compared by content with EXPECT_STREQ. An expected empty string means that
    // field starts with no text, not as a null pointer.
    const struct {
        const char* name;
        const char* actual;
        const char* expected;
    } texts[] = {
        {"nodes_file", m.nodes_file, "nodes.bin"},
        {"nodesadj_file", m.nodesadj_file, "nodesadj.bin"},
        {"model_file", m.model_file, "model.mod"},
        {"grfinite_file", m.grfinite_file, ""},
        {"ip_unit_text", m.ip_unit_text, "mV/V"},
        {"title_text", m.title_text, ""},
        {"PrintTrace::file_name", Printtrace.file_name, "c:\\zultracex64.txt"},
        {"StatusWind::window_name", Statuswind.window_name, "Status Window"},
        {"NextWind::window_name", Nextwind.window_name, "Next Window"},
        {"SystemSettings::version_text", Systemsettings.version_text, "VELDARIN ver. 3.03.01"},
        {"SystemSettings::window_class", Systemsettings.window_class,
         "2D Resistivity and IP Forward Modelling"},
        {"SystemSettings::menu_name", Systemsettings.menu_name, "Alteration"},
        {"SystemSettings::status_class", Systemsettings.status_class, "Status Windows"},
        {"ModelResolution::work_files[0]", Modelresolution.work_files[0], "elecs_opt.bin"},
        {"ModelResolution::work_files[7]", Modelresolution.work_files[7], "invmatrix.bin"},
    };
    for (const auto& t : texts)
        EXPECT_STREQ(t.actual, t.expected) << t.name;

    // The size is checked on the array itself, so it measures the buffer, not a pointer.
    EXPECT_EQ(sizeof Statuswind.text, 512u); // 511 characters and a zero
    // The working colour table must start as an exact copy of the saved table, over all 32
    // four-byte entries.
    EXPECT_EQ(std::memcmp(Progdisplay.colour_table, Progdisplay.saved_colour_table, 32 * 4), 0);
    EXPECT_EQ(Progdisplay.colour_table[13], 0x0000FFu); // pure red
    EXPECT_EQ(Progdisplay.colour_table[18], 0xFFFFFFu); // white
    // The entries are stored blue, green, red from the high byte down, so 0x800000 puts 128 in the
    // blue byte.
    EXPECT_EQ(Progdisplay.colour_table[0], 0x800000u);  // dark blue (0, 0, 128)
}

TEST(Records, ConstructorAllocatesOnlyItsOwnArrays) {
    GlobalRecords records;
    ModelSettings& m = Modelsettings;
    // A fresh records object allocates only a few small arrays itself: the title text, two small
    // tables and three water arrays.
    EXPECT_NE(m.title_text, nullptr);
    EXPECT_NE(m.fe_small_table_a, nullptr);
    EXPECT_NE(m.fe_small_table_b, nullptr);
    for (float* w : {m.water_thickness, m.water_resistivity, m.water_layer_work}) {
        ASSERT_NE(w, nullptr);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(w[k], 0.0f); // 3 layers x 1 column + 1, zeroed
    }
    // The IP codes have no storage of their own before the model arrays are allocated, so this
    // pointer stays null until then.
    EXPECT_EQ(m.ip_codes, nullptr);
    int arrays = 0;
    // Empty capacities make the visitor walk every array pointer without needing sizes. Each one
    // must still be null, and counting them shows that the walk covers the whole set.
    model::visit_settings_arrays(m, model::ModelCapacities{},
                                 [&arrays](auto*& p, std::size_t, const char* name) {
                                     EXPECT_EQ(p, nullptr) << name;
                                     ++arrays;
                                 });
    model::visit_potentials_arrays(
        Potentialtables, model::ModelCapacities{},
        [](auto*& p, std::size_t, const char* name) { EXPECT_EQ(p, nullptr) << name; });
    // More than 130 model arrays are expected, so a visitor that silently skipped most of them
    // would fail here.
    EXPECT_GT(arrays, 130);
}

// Capacities in elements at N = 161, D = 16000 (X = 687, C = 686 x 169) and at N = 295,
// D = 80000 (X = 1223, C = 1222 x 169).
TEST(Records, OwnedArraySizesAtTwoLimitSettings) {
    // Each row gives an array's element count at the small and the large limits and its element
    // size. Most counts follow the limits, while fixed ones such as plot_level_z stay the same at
    // both.
    const struct {
        const char* name;
        std::size_t small, large;
        std::size_t element_bytes;
    } expected[] = {
        {"ModelSettings::node_z", 115934, 206518, 4},
        {"ModelSettings::resistivity_codes", 463740, 826076, 4},
        {"ModelSettings::cell_sigma_dbl_1", 115934, 206518, 8},
        {"ModelSettings::driver_cells_2x", 231868, 413036, 4},
        {"ModelSettings::electrode_table", 163, 297, 44},
        {"ModelSettings::display_grid_a", 3737281, 6653121, 4},
        {"ModelSettings::display_poly_b", 1868640, 3326560, 4},
        {"ModelSettings::display_cells", 116790, 207910, 4},
        {"ModelSettings::node_col_x", 688, 1224, 4},
        {"ModelSettings::depth_lines", 171, 171, 4},
        {"ModelSettings::plot_levels", 6441, 11801, 4},
        {"ModelSettings::plot_level_z", 42, 42, 4},
        {"ModelSettings::electrode_spacing_table", 25760, 47200, 4},
        {"ModelSettings::app_res_grid", 25760, 47200, 4},
        {"ModelSettings::electrode_water", 162, 296, 4},
        {"ModelSettings::electrode_node", 163, 297, 4},
        {"ModelSettings::elec_x", 648, 1184, 4},
        {"ModelSettings::app_resistivity", 16001, 80001, 4},
        {"ModelSettings::app_ip", 16000, 80000, 4},
        {"ModelSettings::datum_median_depth", 32000, 160000, 4},
        {"ModelSettings::gen_array_3", 192000, 960000, 4},
        {"ModelSettings::sip_inphase", 192000, 960000, 4},
        {"ModelSettings::potential_table_a", 25921, 87025, 8},
        {"ModelSettings::borehole_x", 961, 961, 4},
        {"ModelSettings::issbor", 31, 31, 4},
        {"ModelSettings::model_resistivities", 44, 44, 4},
        {"ModelSettings::mark_list_a", 132, 132, 4},
        {"ModelSettings::level_counts", 161, 161, 4},
        {"ModelSettings::frequencies", 13, 13, 4},
        {"ModelSettings::depth_factors", 60, 60, 4},
        {"ModelSettings::model_title", 256, 256, 1},
        {"Potentials::ip_vector_a", 323, 591, 8},
        {"Potentials::spectral_table_b", 311052, 1044300, 8},
        {"Potentials::cylinder_table", 25921, 87025, 8},
    };
    // The sizes are keyed by name. A name listed twice would collapse into one entry, and the size
    // comparison further down would then catch it.
    std::map<std::string, model::OwnedArraySize> small, large;
    for (const auto& a : model::owned_array_sizes(limits_for(161, 16000)))
        small[a.name] = a;
    for (const auto& a : model::owned_array_sizes(limits_for(295, 80000)))
        large[a.name] = a;
    for (const auto& e : expected) {
        // This is an ASSERT because a missing name must stop the test before operator[] inserts an
        // empty entry and hides the gap.
        ASSERT_EQ(small.count(e.name), 1u) << e.name;
        EXPECT_EQ(small[e.name].elements, e.small) << e.name;
        EXPECT_EQ(large[e.name].elements, e.large) << e.name;
        // Bytes are checked only at the small limits, as elements times the element size: for
        // node_z that is 115934 x 4 = 463736.
        EXPECT_EQ(small[e.name].bytes, e.small * e.element_bytes) << e.name;
    }
    // Every array listed once, none empty; the whole set takes about 95 MiB at N = 161.
    std::size_t total = 0;
    for (const auto& a : model::owned_array_sizes(limits_for(161, 16000))) {
        EXPECT_GT(a.elements, 0u) << a.name;
        total += a.bytes;
    }
    // A map with fewer entries than the list means some name was repeated.
    EXPECT_EQ(small.size(), model::owned_array_sizes(limits_for(161, 16000)).size());
    // The bounds are 85 << 20 = 89128960 and 105 << 20 = 110100480 bytes, bracketing the expected
    // total of about 95 MiB.
    EXPECT_GT(total, 85u << 20);
    EXPECT_LT(total, 105u << 20);
}

// Sums the byte sizes of every owned array at the given limits. The tests compare this sum with
// the page accounting and use it to size the page budget.
std::size_t total_bytes(const ProgLim& limits) {
    std::size_t total = 0;
    for (const auto& a : model::owned_array_sizes(limits))
        total += a.bytes;
    return total;
}

TEST(Records, AllocationTakesEveryArrayAndReleaseGivesItBack) {
    GlobalRecords records;
    const ProgLim limits = limits_for(161, 16000);
    const model::ModelCapacities c = model::model_capacities(limits);
    // The baseline is taken after the records are constructed, so their own small arrays are not
    // counted.
    const long long before = sys::page_bytes_in_use();
    ASSERT_EQ(model::allocate_model_arrays(Modelsettings, Potentialtables, limits), 0);
    // The growth must equal the summed sizes exactly, so any array allocated twice or left out
    // would show up here.
    EXPECT_EQ(sys::page_bytes_in_use() - before, (long long)total_bytes(limits));

    ModelSettings& m = Modelsettings;
    model::visit_settings_arrays(
        m, c, [](auto*& p, std::size_t, const char* name) { EXPECT_NE(p, nullptr) << name; });
    // The four code arrays share one block of 4C elements, with the IP, Cole exponent and tau
    // codes starting at offsets C, 2C and 3C.
    EXPECT_EQ(m.ip_codes, m.resistivity_codes + c.C);
    EXPECT_EQ(m.cexp_codes, m.resistivity_codes + 2 * c.C);
    EXPECT_EQ(m.tau_codes, m.resistivity_codes + 3 * c.C);
    // A cell's IP code lives beside, not on, its resistivity code.
    m.resistivity_codes[0] = 3;
    m.ip_codes[0] = 7;
    m.tau_codes[c.C - 1] = 9;
    EXPECT_EQ(m.resistivity_codes[0], 3);
    EXPECT_EQ(m.cexp_codes[c.C - 1], 0);
    // Only the first D geometric factors start at 1.0; the entry just past them stays 0.0.
    EXPECT_EQ(m.datum_gfactor[0], 1.0f);
    EXPECT_EQ(m.datum_gfactor[c.D - 1], 1.0f);
    EXPECT_EQ(m.datum_gfactor[c.D], 0.0f);
    EXPECT_EQ(m.node_z[c.C - 1], 0.0f); // zero-filled

    // Release must return every page and set every pointer back to null, including the derived
    // ip_codes pointer.
    model::release_model_arrays(m, Potentialtables);
    EXPECT_EQ(sys::page_bytes_in_use(), before);
    EXPECT_EQ(m.node_z, nullptr);
    EXPECT_EQ(m.ip_codes, nullptr);
}

// At the widest limits the arrays are reserved, not touched: what a new set holds besides zeros
// is a small part of its capacity. A snapshot puts back exactly what the record held, the parts
// written since (on pages the snapshot had, and on pages it never saw) cleared again.
TEST(Records, ArraysStayUntouchedAndTheSnapshotPutsBackExactly) {
    GlobalRecords records;
    // 601 electrodes and 80000 data points give the largest capacities tested here.
    const ProgLim limits = limits_for(601, 80000);
    const model::ModelCapacities c = model::model_capacities(limits);
    ASSERT_EQ(model::allocate_model_arrays(Modelsettings, Potentialtables, limits), 0);
    ModelSettings& m = Modelsettings;
    std::size_t written = 0;
    // Counts the bytes actually written in each array. Reserved but untouched pages add nothing to
    // this count.
    model::visit_settings_arrays(m, c, [&written](auto*& p, std::size_t count, const char*) {
        for (const sys::ByteRange& r : sys::written_ranges(p, count * sizeof *p))
            written += r.bytes;
    });
    // The written part must stay under 1 percent of the total reservation.
    EXPECT_LT(written, total_bytes(limits) / 100) << written << " of " << total_bytes(limits);

    m.nelec = 24;
    m.node_x[1000] = 7.0f;
    m.cell_conductivity[3] = 2.0;
    // This is a copy of node_x made before the snapshot, including the 7.0 at index 1000, and it
    // is the reference for the check after restore.
    const std::vector<float> node_x(m.node_x, m.node_x + c.C);
    {
        // The snapshot lives only in this block. restore is called while the snapshot still
        // exists.
        const model::ModelSnapshot kept(m, limits);
        m.nelec = 601;
        m.node_x[1000] = 8.0f;
        m.node_x[1001] = 9.0f;
        // The last element sits on a page the snapshot never saw, so restore has to clear it
        // rather than copy it back.
        m.node_x[c.C - 1] = 10.0f;
        m.cell_conductivity[c.C / 2] = 3.0;
        kept.restore();
    }
    EXPECT_EQ(m.nelec, 24);
    EXPECT_TRUE(std::equal(node_x.begin(), node_x.end(), m.node_x));
    EXPECT_EQ(m.cell_conductivity[3], 2.0);
    // This element was written only after the snapshot was taken, so restore must return it to
    // zero.
    EXPECT_EQ(m.cell_conductivity[c.C / 2], 0.0);
    model::release_model_arrays(m, Potentialtables);
}

TEST(Records, PageBudgetReachesTheMemoryMessage) {
    GlobalRecords records;
    const ProgLim limits = limits_for(161, 16000);
    const long long total = (long long)total_bytes(limits);
    const long long before = sys::page_bytes_in_use();
    // Each budget is short of the full total, down to a single byte, so allocation must fail
    // partway through and give back what it took.
    for (long long room : {0LL, 1000LL, total / 2, total - 1}) {
        SCOPED_TRACE(room);
        Headless ui;
        // The budget is absolute, so the baseline is added to the room. Setting it to -1 right
        // after the call removes the cap, so the checks and later steps run without it.
        sys::set_page_budget(before + room);
        EXPECT_EQ(model::allocate_model_arrays(Modelsettings, Potentialtables, limits), 1);
        sys::set_page_budget(-1);
        EXPECT_EQ(ui.output(),
                  "BEEP\nBOX [Error Message] Insufficient memory for the model arrays!.\n");
        EXPECT_EQ(sys::page_bytes_in_use(), before); // what was taken is given back
        model::visit_settings_arrays(
            Modelsettings, model::ModelCapacities{},
            [](auto*& p, std::size_t, const char* name) { EXPECT_EQ(p, nullptr) << name; });
        EXPECT_EQ(Potentialtables.ip_vector_a, nullptr);
    }
    Headless ui;
    // Exactly the total is enough, while total - 1 failed above, so the failure point sits exactly
    // at the summed size.
    sys::set_page_budget(before + total);
    EXPECT_EQ(model::allocate_model_arrays(Modelsettings, Potentialtables, limits), 0);
    sys::set_page_budget(-1);
    EXPECT_EQ(ui.output(), "");
}

TEST(Records, StartUpWithoutMemoryShowsTheMessageAndStillEnds) {
    // The globals are torn down first so that init_globals starts from nothing, with a budget
    // equal to current use that leaves no room.
    model::exit_globals();
    Headless ui;
    sys::set_page_budget(sys::page_bytes_in_use());
    EXPECT_EQ(init_globals(), 1);
    sys::set_page_budget(-1);
    EXPECT_EQ(ui.output(),
              "BEEP\nBOX [Error Message] Insufficient memory to start the program!.\n");
    // After the failed start-up the title text is null, even though a records object would
    // normally allocate it.
    EXPECT_EQ(Modelsettings.title_text, nullptr);
    // exit_globals must still run after a failed start-up and leave the globals not alive, and
    // calling it again must have no effect.
    model::exit_globals();
    EXPECT_FALSE(model::globals_alive());
    model::exit_globals(); // a second exit does nothing
}

// These are the fifteen work files that exit must remove from the work folder.
const char* const deleted_at_exit[] = {
    "grfinite_r.bin", "fourier_values.bin", "jacob_elec_positions.bin", "jacob.bin",
    "grfile.bin",     "grfile_elec.bin",    "hessmatrix.bin",           "hessmatrix_row.bin",
    "invmatrix.bin",  "grad2d_pp.bin",      "gradmatrix.bin",           "gradmatrix_complete.bin",
    "elecs_opt.bin",  "elecs_file.bin",     "grfinite_remote.bin"};
// These are files in the same folder that exit must leave alone, including one other .bin file.
const char* const kept_at_exit[] = {"dump_file.txt", "nodesfile.xxx", "nodesadj.bin",
                                    "model.mod",     "kwoptrace.txt", "other.bin"};

TEST(Records, ExitDeletesExactlyTheWorkFiles) {
    TempDir dir;
    ASSERT_EQ(init_globals(), 0);
    // After this call every work-file path points into the temporary folder; nodes_file also takes
    // the name nodesfile.xxx instead of nodes.bin.
    model::set_work_file_paths(Modelsettings, Modelresolution, dir.path);
    EXPECT_EQ(std::string(Modelsettings.nodes_file), dir.file("nodesfile.xxx"));
    EXPECT_EQ(std::string(Modelresolution.work_files[4]), dir.file("gradmatrix_complete.bin"));
    // Both groups of files are created before exit, so the test can check that only the deleted
    // group goes.
    for (const char* name : deleted_at_exit)
        dir.touch(name);
    for (const char* name : kept_at_exit)
        dir.touch(name);
    model::exit_globals();
    for (const char* name : deleted_at_exit)
        EXPECT_FALSE(sys::file_exists(dir.file(name))) << name;
    for (const char* name : kept_at_exit)
        EXPECT_TRUE(sys::file_exists(dir.file(name))) << name;
}

// A work folder deep in the file system (a long program folder and the run's own folder in it)
// still gets every work-file path whole, never one cut to another name.
TEST(Records, WorkFilePathsFitADeepFolder) {
    ASSERT_EQ(init_globals(), 0);
    // This path is 1 + 420 + 1 + 19 + 1 = 442 characters long. Adding jacob_elec_positions.bin
    // makes a 466-character path that must stay whole.
    const std::string deep = "/" + std::string(420, 'd') + "/work.4194304.AbCdEf/";
    // The fourth argument gives a separate folder for listings; dump_file is placed there and not
    // in the work folder.
    model::set_work_file_paths(Modelsettings, Modelresolution, deep, "/listings/");
    EXPECT_EQ(std::string(Modelsettings.nodes_file), deep + "nodesfile.xxx");
    EXPECT_EQ(std::string(Modelsettings.nodesadj_file), deep + "nodesadj.bin");
    EXPECT_EQ(std::string(Modelsettings.jacob_elec_positions_file),
              deep + "jacob_elec_positions.bin");
    EXPECT_EQ(std::string(Modelresolution.work_files[4]), deep + "gradmatrix_complete.bin");
    EXPECT_EQ(std::string(Modelsettings.dump_file), "/listings/dump_file.txt");
    model::exit_globals();
}

TEST(Records, ExitCreatesNoFileThatStays) {
    TempDir dir;
    ASSERT_EQ(init_globals(), 0);
    model::set_work_file_paths(Modelsettings, Modelresolution, dir.path);
    model::exit_globals();
    for (const char* name : deleted_at_exit)
        EXPECT_FALSE(sys::file_exists(dir.file(name))) << name;
    // ls -A lists hidden files too, and test -z succeeds only when that list is empty, so any file
    // that exit creates and keeps makes the command fail.
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir.path + "')\"").c_str()), 0);
}

} // namespace
