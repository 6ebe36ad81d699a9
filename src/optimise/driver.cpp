// The optimisation run, phase by phase, and its script action.
#include "optimise/optimise.h"

#include "model/globals.h"
#include "model/records.h"
#include "model/services.h"
#include "model/text_format.h"
#include "model/utilities.h"
#include "optimise/options_dialog.h"
#include "optimise/pole_pole.h"
#include "optimise/protocol.h"
#include "optimise/report.h"
#include "optimise/resolution.h"
#include "optimise/run.h"
#include "optimise/selection.h"
#include "optimise/workspace.h"
#include "platform/sys/sys.h"
#include "platform/sys/thread_pool.h"
#include "platform/ui/ui.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace opt;

namespace {

// What the summary keeps of an iteration.
struct IterationRecord {
    // Written by iterate after a successful resolution: the iteration number, the seconds since
    // the Driver was built, the chosen array count and the resolution ratio. summary divides
    // arrays by comprehensive_count.
    int iteration = 0;
    double seconds = 0;
    int arrays = 0;
    double figure = 0;
};

// Removes the run's work files when it ends, however it ends.
struct WorkFiles {
    // The reference means the ModelResolution must outlive this object. Every path in work_files
    // is deleted, whether or not this run created it. Members are destroyed in reverse order, so
    // the Driver deletes the files after report_ and run_ have gone.
    explicit WorkFiles(const ModelResolution& settings) : s(settings) {}
    ~WorkFiles() {
        for (const char* path : s.work_files)
            sys::delete_file(path);
    }
    const ModelResolution& s;
};

// Members are built in declaration order. files_ and run_ take the settings, and report_ opens the
// file that report_name names. start_ is read when the Driver is built, so every time shown counts
// from then. run calls the phases in order, and each phase returns false to end the run.
class Driver {
  public:
    explicit Driver(ModelResolution& settings)
        : s_(settings), files_(settings), run_(settings), report_(report_name(settings)) {}
    void run();

  private:
    ModelResolution& s_;
    WorkFiles files_;
    Run run_;
    Report report_;
    ArrayList base_;
    // Sticky once set: stopped() sets it when a result equals resolution_stopped, and table() sets
    // it when its result is 3. Nothing clears it during the run.
    bool stopped_ = false; ///< the user pressed an abort key
    std::uint32_t start_ = sys::tick_count_ms();
    std::vector<IterationRecord> done_;
    // Comes from set_figure in comprehensive_set and is printed again at the end of the summary.
    double comprehensive_figure_ = 0;

    static std::string report_name(ModelResolution& s);
    // Both tick counts are uint32_t, so their difference wraps modulo 2^32 and still gives the
    // elapsed time if the counter wrapped during the run.
    double seconds() const { return double(sys::tick_count_ms() - start_) * 0.001; }
    bool fail_memory();
    bool stopped(int result);
    bool prepare();
    bool generate();
    bool table();
    bool save_sets();
    bool comprehensive_set();
    bool base_set();
    void iterations();
    bool iterate(bool compare);
    bool may_go_on(int last_iteration, float array_limit) const;
    void summary();
    void outputs();
    // Report sections.
    void list_chosen();
    void block_line(const char* format, int block, bool ratio);
};

// Any method other than compare_r, eth and bgs takes the last title, including the combined
// method.
const char* title_of(int method, int eth_type) {
    switch (method) {
    case compare_r:
        return "Compare R method used";
    case eth:
        return eth_type == 0 ? "ETH method used" : "Modified ETH method used";
    case bgs:
        return "BGS method used";
    default:
        return "BGS-CPR method used";
    }
}

std::string Driver::report_name(ModelResolution& s) {
    static const char* names[] = {"model_res_cpr", "model_res_eth", "model_res_bgs",
                                  "model_res_bgs_cpr"};
    // An opt_param_2 outside 0..3 falls back to bgs, so names[] is always indexed within its four
    // entries.
    const int method = s.opt_param_2 >= 0 && s.opt_param_2 <= 3 ? s.opt_param_2 : bgs;
    std::string name = names[method];
    if (method == eth && s.eth_type != 0) name += "_mdf";
    if (method == compare_r && s.compare_r_variant != 0) name += "_trc";
    // %2d pads the electrode count to two places: 48 electrodes give "_48.txt", and 8 give "_
    // 8.txt".
    char tail[32];
    std::snprintf(tail, sizeof tail, "_%2d.txt", line_electrodes(s));
    // The name is stored in output_name, cut to its capacity. It is returned from there, so the
    // report file and the later error messages and closing box all use the same text.
    model::copy_text(s.output_name, sizeof s.output_name, (name + tail).c_str());
    return s.output_name;
}

// Returns false so that a caller can end its phase with return fail_memory().
bool Driver::fail_memory() {
    model::show_message("Insufficient memory for the array optimisation.", "Message");
    return false;
}

// x is the midpoint of the column's two edge positions, and z the midpoint of the layer's top and
// bottom depths. For example, positions 2 and 3 give x = 2.5. format must take six values, or
// seven when ratio is true.
void Driver::block_line(const char* format, int b, bool ratio) {
    const Grid& g = run_.grid;
    const int column = g.column(b), layer = g.layer(b);
    const double x = 0.5 * (g.position(column) + g.position(column + 1));
    const double z = 0.5 * (g.z[std::size_t(layer - 1)] + g.z[layer]);
    const double r = run_.resolution[std::size_t(b - 1)];
    // The ratio divides by the comprehensive resolution of the same block, which comprehensive_set
    // copied on success.
    if (ratio)
        report_.print(format, b, column, layer, x, z, r,
                      r / run_.comprehensive_resolution[std::size_t(b - 1)]);
    else
        report_.print(format, b, column, layer, x, z, r);
}

void Driver::list_chosen() {
    report_.print("\nIteration %d, Number in optimum arrays %d.\n", run_.iteration, run_.nchosen());
    report_.print("Arrays in optimized data set.\n No.  C1  C2  P1  P2\n");
    for (int k = 0; k < run_.nchosen(); ++k) {
        // chosen holds four electrode numbers per array, C1 C2 P1 P2, so array k starts at 4 k.
        const std::int32_t* e = run_.chosen.data() + 4 * std::size_t(k);
        report_.print("%4d %3d %3d %3d %3d\n", k + 1, e[0], e[1], e[2], e[3]);
    }
}

bool Driver::stopped(int result) {
    // Returns the sticky flag, so a stop seen in an earlier phase still reads as a stop here.
    if (result == resolution_stopped) stopped_ = true;
    return stopped_;
}

// The grid and the matrices of the run.
bool Driver::prepare() {
    build_grid(s_, run_.grid);
    report_.print("Number of model layers is %d.\nNumber of model blocks is %d.\n",
                  run_.grid.nlayers, run_.grid.nblocks);
    // The two matrices are stored as packed triangles of n(n + 1)/2 entries; 100 blocks give 5050.
    // The product is taken in size_t so that large block counts do not overflow int.
    const std::size_t packed = std::size_t(run_.nblocks()) * std::size_t(run_.nblocks() + 1) / 2;
    const std::size_t blocks = std::size_t(run_.nblocks());
    if (!run_.hessian.allocate(packed) || !run_.inverse.allocate(packed) ||
        !run_.resolution.allocate(blocks) || !run_.comprehensive_resolution.allocate(blocks) ||
        !run_.comprehensive_mean.allocate(blocks))
        return fail_memory();
    return true;
}

// The arrays, in memory; then whether the run has room for what it will write and hold.
bool Driver::generate() {
    if (!generate_arrays(s_, run_.grid, run_.candidates, base_)) return fail_memory();
    // Kept apart from candidates.count because every ratio of chosen to total arrays divides by
    // it.
    run_.comprehensive_count = run_.candidates.count;
    const WorkSpace need =
        work_space_needed(s_, run_.grid, run_.candidates.count, base_.count, sys::pool_threads());
    return work_space_available(s_, need);
}

// The pole-pole table and its work file.
bool Driver::table() {
    if (!run_.table.allocate(pole_pole_table_size(run_.grid))) return fail_memory();
    const int result = pole_pole_table(run_.grid, s_.work_files[2], run_.table.get());
    // A result of 3 counts as the user's stop, so no file error is shown for it. Any other
    // non-zero result is reported against work_files[2].
    if (result == 3) stopped_ = true;
    if (result != 0 && !stopped_) file_creation_error(s_.work_files[2]);
    return result == 0;
}

bool Driver::save_sets() {
    update_status("Saving base arrays", 0);
    // Base arrays go to work_files[0] and the comprehensive set to work_files[1]. base_set reads
    // the base set back from the first file.
    if (!save_arrays(s_.work_files[0], base_.e.get(), base_.count)) {
        file_creation_error(s_.work_files[0]);
        return false;
    }
    update_status("Saving comprehensive arrays", 0);
    if (!save_arrays(s_.work_files[1], run_.candidates.e.get(), run_.candidates.count)) {
        file_creation_error(s_.work_files[1]);
        return false;
    }
    static const char* kinds[] = {"Both Beta and Alpha arrays allowed.\n",
                                  "Only Beta arrays allowed.\n", "Only Alpha arrays allowed.\n"};
    report_.print("Number of electrodes in line is %d.\n", run_.grid.nelec);
    // An array_kinds value outside 0..2 prints the first line.
    report_.print("%s", kinds[s_.array_kinds >= 0 && s_.array_kinds <= 2 ? s_.array_kinds : 0]);
    report_.print("%s", s_.keep_symmetry == 1
                            ? "Attempt to preserve symmetry for final optimized array set "
                              "carried out.\n"
                            : "No attempt to preserve symmetry for final optimized array set.\n");
    report_.print("Number of arrays in comprehensive data set is %d.\nNumber of arrays in initial "
                  "optimized data set is %d.\n",
                  run_.candidates.count, base_.count);
    // chosen is sized for the base count and zero-filled, and base_set then reads the arrays into
    // it. Resetting base_ frees its arrays, which are now held only in the file.
    run_.chosen.assign(std::size_t(4) * std::size_t(base_.count), 0);
    base_ = ArrayList();
    update_status("End saving arrays", 0);
    return true;
}

bool Driver::comprehensive_set() {
    update_status("Model Resolution comprehensive data set.", 0);
    // Iteration -1 marks the comprehensive set's calculation.
    run_.iteration = -1;
    // The mean absolute sensitivities are computed only for the unmodified ETH method.
    if (run_.method == eth && s_.eth_type == 0)
        mean_abs_sensitivity(run_, run_.candidates.e.get(), run_.candidates.count,
                             run_.comprehensive_mean.get());
    const int result = set_resolution(run_, run_.candidates.e.get(), run_.candidates.count);
    if (stopped(result)) return false;
    // The rename follows any result except a stop, including a failed one.
    sys::rename_file(s_.work_files[3], s_.work_files[4]);
    if (result == resolution_ok) {
        report_.print("Model resolution values\nBlock  Horiz. Layer X-Center Z-Center "
                      "Resolution\n");
        for (int b = 1; b <= run_.nblocks(); ++b)
            block_line("%5d %5d %5d  %8.3f %8.3f %10.7f\n", b, false);
        report_.print("Comprehensive data set average model resolution %.4f\n", run_.figure);
    }
    // The figure is computed and printed even after a failed resolution, before the failure is
    // reported.
    comprehensive_figure_ = set_figure(run_);
    report_.print("Model resolution for comprehensive data set is %.4f\nDamping factor is %s\n",
                  comprehensive_figure_, model::significant_value("%.4f", s_.opt_damping).c_str());
    if (result != resolution_ok) {
        report_.print("Error in model resolution calcuation for comprehensive data set\n");
        return false;
    }
    // Keeps the comprehensive block resolutions as the reference for the ratio column of later
    // iterations.
    std::copy(run_.resolution.get(), run_.resolution.get() + run_.nblocks(),
              run_.comprehensive_resolution.get());
    update_status("End Model Resolution comprehensive data set.", 0);
    return true;
}

// The base set as iteration 0; false when its resolution failed (no iteration can follow).
bool Driver::base_set() {
    update_status("Readings Optimum arrays.", 0);
    update_status("Model Resolution initial base data set.", 0);
    update_status("Reading base arrays.", 0);
    run_.iteration = 0;
    // nchosen comes from the size that save_sets gave chosen. On a failed read, chosen is cleared,
    // so outputs writes an empty set.
    if (!load_arrays(s_.work_files[0], run_.chosen.data(), run_.nchosen())) {
        file_creation_error(s_.work_files[0]);
        run_.chosen.clear();
        return false;
    }
    list_chosen();
    const int result = chosen_set_resolution(run_);
    if (stopped(result) || result != resolution_ok) return false;
    report_.print("Damping factor %s\nUpdated model resolution values\n",
                  model::significant_value("%.4f", s_.opt_damping).c_str());
    for (int b = 1; b <= run_.nblocks(); ++b)
        block_line("%4d %4d %4d  %8.3f %8.3f %10.7f\n", b, false);
    report_.print("Iteration 0 Model resolution ratio %.4f\nRatio of optimum arrays number to "
                  "total arrays %.4f\n",
                  run_.figure, double(run_.nchosen()) / run_.comprehensive_count);
    report_.print("Time taken %.2f\n", seconds());
    report_.flush();
    return true;
}

bool Driver::may_go_on(int last_iteration, float array_limit) const {
    // The set may grow while the next size passes both limits: 100 chosen with an extra ratio of
    // 0.1 give 110, which must be under the candidate count and the array limit. A set next_flag
    // also ends the growth.
    const float grown = float(run_.nchosen()) * (1.0f + s_.opt_extra_ratio);
    return run_.iteration <= last_iteration && grown < float(run_.candidates.count) &&
           grown < array_limit && Nextwind.next_flag == 0;
}

// One iteration; false when it failed (the chosen set is then as before it).
bool Driver::iterate(bool compare) {
    iteration_progress(run_, -1.0);
    // Symmetry is sought only on the iteration equal to opt_max_iterations.
    const bool symmetric = s_.keep_symmetry == 1 && run_.iteration == s_.opt_max_iterations;
    // Compare-R goodness uses the blocked evaluation; otherwise the ETH/BGS goodness is used.
    // Ranking runs only after a zero goodness result.
    int result = compare ? compare_r_goodness(run_, Evaluation::blocked) : eth_bgs_goodness(run_);
    if (result == 0) result = rank_candidates(run_, symmetric);
    if (stopped(result) || result != 0) return false;
    // The ranked candidates replace the comprehensive set in work_files[1].
    save_arrays(s_.work_files[1], run_.candidates.e.get(), run_.candidates.count);
    const int before = run_.nchosen();
    std::vector<std::int32_t> added;
    add_arrays(run_, symmetric, added);
    // added holds four electrodes per new array, numbered on from the earlier count.
    report_.print("New arrays added %4d\nNew optimised arrays\n", int(added.size() / 4));
    for (std::size_t k = 0; k < added.size() / 4; ++k)
        report_.print("%6d  %3d %3d %3d %3d\n", before + int(k) + 1, added[4 * k], added[4 * k + 1],
                      added[4 * k + 2], added[4 * k + 3]);
    result = chosen_set_resolution(run_);
    if (stopped(result) || result != resolution_ok) {
        // Trims chosen back to its count before the additions, so a failed iteration leaves the
        // set as it was.
        run_.chosen.resize(std::size_t(4) * std::size_t(before));
        return false;
    }
    list_chosen();
    report_.print("Model resolution values\nBlock  Horiz. Layer X-Center Z-Center Resolution "
                  "Res. Ratio\n");
    for (int b = 1; b <= run_.nblocks(); ++b)
        block_line("%5d %5d %5d  %8.3f %8.3f %10.7f %10.7f\n", b, true);
    const double share = double(run_.nchosen()) / run_.comprehensive_count;
    report_.print("Iteration %d Model resolution ratio %.4f\nRatio of optimum arrays number to "
                  "total arrays %.4f\n",
                  run_.iteration, run_.figure, share);
    IterationRecord record{run_.iteration, seconds(), run_.nchosen(), run_.figure};
    report_.print("Time taken %.2f\n", record.seconds);
    // Only successful iterations are recorded, and summary lists only these.
    done_.push_back(record);
    report_.flush();
    return true;
}

void Driver::iterations() {
    run_.iteration = 1;
    bool failed = false;
    if (s_.opt_param_2 == combined_bgs_cr) {
        // The BGS phase runs iterations up to round(max iterations × ratio) under round(max arrays
        // × ratio) arrays. For example, 10 iterations with a ratio of 0.3 give iterations 1 to 3.
        const int last = round_to_int(float(s_.opt_max_iterations) * s_.opt_bgs_ratio);
        const float limit = float(round_to_int(float(s_.opt_max_arrays) * s_.opt_bgs_ratio));
        int bgs_done = 0;
        while (!failed && may_go_on(last, limit)) {
            failed = !iterate(false);
            if (!failed) ++bgs_done, ++run_.iteration;
        }
        // Clears the request that may have ended the BGS phase, so that it does not also stop the
        // compare-R phase. The iteration count carries on from the first phase.
        Nextwind.next_flag = 0;
        report_.print("Proportion and number of BGS iterations are %.2f and %d\n",
                      double(s_.opt_bgs_ratio), bgs_done);
    }
    const bool compare = s_.opt_param_2 == compare_r || s_.opt_param_2 == combined_bgs_cr;
    while (!failed && may_go_on(s_.opt_max_iterations, float(s_.opt_max_arrays))) {
        failed = !iterate(compare);
        if (!failed) ++run_.iteration;
    }
    // The last successful iteration, or 0 when none succeeded, for the closing box.
    run_.iteration = done_.empty() ? 0 : done_.back().iteration;
}

void Driver::summary() {
    report_.print("\nSummary of results\nIteration   Time taken   Number of arrays  No. of arrays "
                  "ratio   Resolution Ratio\n");
    for (const IterationRecord& r : done_)
        report_.print("   %3d    %10.1f         %5d               %6.4f              %6.4f\n",
                      r.iteration, r.seconds, r.arrays, double(r.arrays) / run_.comprehensive_count,
                      r.figure);
    report_.print("Comprehensive data set model resolution %.4f\n", comprehensive_figure_);
}

// The configuration and protocol files, then the closing box.
void Driver::outputs() {
    // The settings take the final chosen set, which may be the base set or an empty one.
    s_.arrays = run_.chosen;
    s_.narrays = run_.nchosen();
    write_optimised_config_file(s_, run_.chosen.data(), run_.nchosen());
    write_protocol_files(s_.cable_layout, s_.stem, run_.chosen.data(), run_.nchosen());
    // The files go into the current folder: the program folder, or the folder of the last
    // file chosen in a file dialog. The box names each with its folder.
    const std::string folder = sys::current_dir() + '/';
    const std::string report = folder + s_.output_name;
    const std::string config = folder + s_.stem + "_mod.txt";
    char numbers[512];
    std::snprintf(numbers, sizeof numbers,
                  "Calculation of optimized arrays completed.\nNumber of iterations %d.\nNumber "
                  "of electrodes is %d.\nNumber of optimized arrays is %d.\nRatio of optimum "
                  "arrays number to total arrays %.4f\nTotal time taken was %.1f s.\nModel "
                  "resolution ratio is %.3f.\n",
                  run_.iteration, run_.grid.nelec, run_.nchosen(),
                  double(run_.nchosen()) / run_.comprehensive_count, seconds(), run_.figure);
    std::string text =
        std::string(numbers) + "Results saved in the files\n" + report + "\n" + config + "\n";
    // Only cable layouts 1 and 2 name their protocol files in the box.
    if (s_.cable_layout == 1 || s_.cable_layout == 2) {
        text += std::string("\nAbem ") + (s_.cable_layout == 1 ? "2" : "4") +
                "-cables prococol files created as\n" + folder + s_.stem +
                (s_.cable_layout == 1 ? "_41.org" : "_S.org") + "\n";
    }
    // A success: the beep that ends the run, then the information icon of every save.
    beep();
    model::ask_message(text.c_str(), "Message", ui::mb_ok | ui::mb_iconinformation);
}

void Driver::run() {
    // The earlier set is cleared first, so any early return leaves no selection.
    s_.narrays = 0;
    s_.arrays.clear();
    // The combined method starts as bgs. Its compare-R phase is chosen by iterate's compare
    // argument, not by run_.method.
    run_.method = s_.opt_param_2 == combined_bgs_cr ? bgs : s_.opt_param_2;
    if (!report_.opened()) {
        file_creation_error(s_.output_name);
        return;
    }
    report_.print("%s\n", title_of(s_.opt_param_2, s_.eth_type));
    // The phases stop at the first false; each has already shown its own message except for a
    // stop.
    const bool ready = prepare() && generate() && table() && save_sets() && comprehensive_set();
    if (!ready) {
        if (!report_.close()) file_creation_error(s_.output_name);
        if (stopped_)
            model::show_message("The array optimisation was stopped by the user.\nNo optimised "
                                "set was selected.",
                                "Message");
        return;
    }
    // A failed base set skips the iterations, but the summary, the close and the outputs still
    // follow.
    if (base_set()) iterations();
    summary();
    update_status("Closing file.", 0);
    if (!report_.close()) file_creation_error(s_.output_name);
    outputs();
}

} // namespace

void optimise_arrays(ModelResolution& settings) {
    // The temporary Driver is destroyed as run returns, which deletes the work files.
    Driver(settings).run();
}

void optimise_command(ModelResolution& settings) {
    // Only a dialog result of 1 starts the run.
    if (ui::run_dialog(OptArrayDiaBox, OptArrayDiaBoxProc) != 1) return;
    // Clears any earlier next request so that it cannot end the new run's growth at once. The
    // status and next windows are shown only while the run lasts.
    Nextwind.next_flag = 0;
    ui::invalidate_next();
    ui::show_child(ui::Child::status, true);
    ui::show_child(ui::Child::next, true);
    optimise_arrays(settings);
    ui::show_child(ui::Child::status, false);
    ui::show_child(ui::Child::next, false);
}
