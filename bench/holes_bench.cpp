// Borehole models through the batch run's steps, one by one: read, calculate (the model sections
// drawn, then the solvers), display, bitmap and data file, each timed on the wall clock, with the
// solver mesh, the canvas the picture took and the peak resident memory of the run. A second run
// calculates without a canvas (the solvers alone): its wall seconds, the CPU seconds of its
// phases (summed over the threads that ran them) and its peak page memory. Every run is a
// process of its own, so that each peak is its own; of HOLES_BENCH_REPEAT runs (3 by default)
// the fastest is printed. HOLES_BENCH_THREADS=T calculates alone on T threads (the machine's by
// default).
//
//   holes_bench               the four models below, written into a temporary folder
//   holes_bench MODEL.mod...  the model files given
//   holes_bench --accuracy    b0 and b on homogeneous ground: the worst deviation of their
//                             in-hole, cross-hole and surface-to-hole pairs from the buried point
//                             source with its image in the surface
//
// The models: a homogeneous line of 40 electrodes at 2 nodes a spacing over rows of 25 spacings
// down to 900 (line); the same with one hole of 32 electrodes 25 spacings apart, 4 spacings
// along the line (b0), and with 17 such holes 2 spacings apart (b); a 10-electrode line at
// 4 nodes a spacing over rows doubling down to 1024 spacings, one buried electrode 556 spacings
// deep (deep).
#include "display/display_commands.h"
#include "forward/commands.h"
#include "forward/configurations/config_file.h"
#include "forward/configurations/configurations.h"
#include "forward/mesh_reach.h"
#include "forward/noise.h"
#include "model/globals.h"
#include "model/model_settings.h"
#include "model/phase_clock.h"
#include "model/solver_io.h"
#include "platform/sys/sys.h"
#include "platform/sys/thread_pool.h"
#include "platform/ui/headless/backend.h"
#include "platform/ui/ui.h"
#include "shell/dispatch.h"
#include "shell/main_window.h"
#include "support/borehole_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A homogeneous 100 ohm-m line of `nelec` electrodes (Wenner alpha) over the row depths
// `depths`, with the boreholes `holes` (x and depth of each electrode; inclined ones, which may
// stand between the node columns, when `inclined`).
using test_support::Hole;
std::string model_text(const char* name, int nelec, int nodes, const std::vector<float>& depths,
                       const std::vector<Hole>& holes, bool inclined = false) {
    std::ostringstream t;
    t << name << "\n"
      << nelec << "\n6\n0\n1.0\n2\n0 1\n1\n"
      << nodes << "\n100\n"
      << depths.size() << "\n";
    for (float d : depths)
        t << d << " ";
    t << "\n";
    if (!holes.empty()) t << test_support::boreholes_section(holes, inclined);
    for (std::size_t r = 0; r < depths.size(); ++r)
        t << "0\n";
    t << "1\n";
    return t.str();
}

// The electrodes of the built-in holes (x, depth): `n` holes 2 spacings apart from x = 4, each of
// 32 electrodes 25 spacings apart from 25 spacings down.
std::vector<Hole> holes(int n) {
    std::vector<Hole> h{std::size_t(n)};
    for (int k = 0; k < n; ++k)
        for (int e = 1; e <= 32; ++e)
            h[std::size_t(k)].push_back({4.0f + 2.0f * float(k), 25.0f * float(e)});
    return h;
}

// The built-in models, written into `dir`; their paths.
std::vector<std::string> write_models(const std::string& dir) {
    std::vector<float> rows{0.5f, 1, 2, 4, 8, 16, 25};
    for (float d = 50; d <= 900; d += 25)
        rows.push_back(d);
    const std::vector<std::pair<std::string, std::string>> models{
        {"line", model_text("line", 40, 2, rows, {})},
        {"b0", model_text("one hole", 40, 2, rows, holes(1))},
        {"b", model_text("17 holes", 40, 2, rows, holes(17))},
        {"deep",
         model_text("deep electrode", 10, 4, {0.5f, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024},
                    {Hole{{4.5f, 556.0f}}}, true)}};
    std::vector<std::string> paths;
    for (const auto& [name, text] : models) {
        paths.push_back(dir + "/" + name + ".mod");
        std::ofstream(paths.back()) << text;
    }
    return paths;
}

headless::Action answer(headless::ActionKind kind, const std::string& text = {}, int id = 0) {
    headless::Action a;
    a.kind = kind;
    a.text = text;
    a.id = id;
    return a;
}

headless::Action dialog_ok(const std::string& name, int click = 0) {
    headless::Action a = answer(headless::ActionKind::dialog, name);
    headless::DialogStep step;
    if (click != 0) {
        step.kind = headless::DialogStep::Kind::click;
        step.id = click;
        a.steps.push_back(step);
    }
    step.kind = headless::DialogStep::Kind::ok;
    a.steps.push_back(step);
    return a;
}

// The program on the headless backend, started as the batch starts it.
class Program {
  public:
    Program() : transcript_(sink_, nullptr, std::cerr, "holes_bench"), backend_(transcript_, ".") {
        ui::reset();
        ui::install_backend(&backend_);
        backend_.set_screen(1024, 768);
        shell::Machine m;
        m.memory_bytes = sys::physical_memory_bytes();
        m.widest_limits = true;
        if (!shell::start_program(m)) std::abort();
        idle();
    }
    ~Program() {
        shell::end_program();
        ui::install_backend(nullptr);
        ui::reset();
    }
    /// Wall seconds of menu command `id` with the answers given, up to the idle queue's end.
    double command(int id, const std::vector<headless::Action>& answers) {
        for (const headless::Action& a : answers)
            backend_.push_answer(a);
        const double start = sys::wall_seconds();
        ui::Event e;
        e.kind = ui::EventKind::command;
        e.id = id;
        ui::dispatch(e);
        idle();
        return sys::wall_seconds() - start;
    }

  private:
    std::ostringstream sink_;
    headless::Transcript transcript_;
    headless::ScriptBackend backend_;
    void idle() {
        ui::Event e;
        while (backend_.next_event(e))
            ui::dispatch(e);
    }
};

// What one run measured: wall seconds of the batch's steps and of the whole run, the sizes,
// the calculation alone (wall seconds, CPU seconds of its phases, peak page memory) and the
// peak resident memory of each run.
struct Figures {
    double read = 0, calculate = 0, display = 0, bitmap = 0, data = 0, batch = 0, batch_mib = 0;
    int nx = 0, nz = 0, nky = 0, ndata = 0, width = 0, height = 0;
    double alone = 0, alone_pages_mib = 0, alone_mib = 0;
    double phases[int(model::Phase::count)] = {};
};

// The batch's steps on `path`, in this process.
bool batch_steps(const std::string& path, const std::string& dir, Figures& f) {
    const double start = sys::wall_seconds();
    Program program;
    ModelSettings& m = Modelsettings;
    using headless::ActionKind;
    f.read = program.command(shell::cmd::read_model, {answer(ActionKind::file, path)});
    if (m.model_read != 1) return false;
    const forward::SolverMesh mesh(m, forward::reach_for_model(m, forward::widest_datum_span(m)));
    f.nx = mesh.nx;
    f.nz = mesh.nz;
    model::SurveyInputs waves;
    model::fill_survey_inputs(m, Proglim, nullptr, nullptr, nullptr, waves);
    forward::reach_wavenumbers(m, waves.ky_min, waves);
    f.nky = waves.nky;
    f.calculate = program.command(shell::cmd::calculate, {});
    if (m.data_ready != 1) return false;
    f.ndata = m.ndata;
    std::vector<headless::Action> shown;
    for (const std::string& name : display_dialogs(m))
        shown.push_back(dialog_ok(name));
    f.display = program.command(shell::cmd::display_model, shown);
    f.width = Progdisplay.canvas_width;
    f.height = Progdisplay.canvas_height;
    const std::string bmp = dir + "/out.bmp", dat = dir + "/out.dat";
    std::remove(bmp.c_str());
    std::remove(dat.c_str());
    f.bitmap = program.command(shell::cmd::save_screen_bmp, {answer(ActionKind::file, bmp)});
    f.data = program.command(
        shell::cmd::save_data_file,
        {answer(ActionKind::file, dat), dialog_ok("NoiseDiaBox", noise_control::no_noise)});
    f.batch = sys::wall_seconds() - start;
    return true;
}

// The calculation alone (no canvas to draw the model sections on), in this process.
bool calculation_alone(const std::string& path, Figures& f) {
    Program program;
    ModelSettings& m = Modelsettings;
    program.command(shell::cmd::read_model, {answer(headless::ActionKind::file, path)});
    if (m.model_read != 1) return false;
    gfx::Canvas* const canvas = Progdisplay.canvas_dc;
    Progdisplay.canvas_dc = nullptr;
    if (const char* threads = std::getenv("HOLES_BENCH_THREADS"))
        sys::set_pool_threads(std::atoi(threads));
    const long long base = sys::page_bytes_in_use();
    sys::reset_page_peak();
    model::reset_phase_seconds();
    const double start = sys::wall_seconds();
    start_calculations(Progdisplay, m, Proglim, Potentialtables);
    f.alone = sys::wall_seconds() - start;
    Progdisplay.canvas_dc = canvas;
    f.alone_pages_mib = double(sys::page_bytes_peak() - base) / 1048576.0;
    for (int p = 0; p < int(model::Phase::count); ++p)
        f.phases[p] = model::phase_seconds(model::Phase(p));
    return m.data_ready == 1;
}

// Runs `work` (which fills the figures) in a child process and takes back the figures; false
// when it failed. `mib` receives the child's peak resident memory.
template <class Work> bool in_child(Work work, Figures& f, double& mib) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return false;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        const bool ok = work(f);
        const bool sent = ::write(pipe_ends[1], &f, sizeof f) == ssize_t(sizeof f);
        std::_Exit(ok && sent ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    const bool read = child > 0 && ::read(pipe_ends[0], &f, sizeof f) == ssize_t(sizeof f);
    ::close(pipe_ends[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || !read)
        return false;
    mib = double(usage.ru_maxrss) / 1024.0;
    return true;
}

void print(const Figures& f) {
    std::printf("  mesh %d x %d (%d nodes), %d wavenumbers, %d data; canvas %d x %d\n", f.nx, f.nz,
                f.nx * f.nz, f.nky, f.ndata, f.width, f.height);
    std::printf("  batch %.3f s, peak %.1f MiB resident: read %.3f  calculate %.3f  display "
                "%.3f  bitmap %.3f  data %.3f\n",
                f.batch, f.batch_mib, f.read, f.calculate, f.display, f.bitmap, f.data);
    std::printf("  calculation alone %.3f s, peak %.1f MiB resident, %.1f MiB of pages; CPU "
                "[s]:",
                f.alone, f.alone_mib, f.alone_pages_mib);
    for (int p = 0; p < int(model::Phase::count); ++p)
        std::printf(" %s %.3f%s", model::phase_name(model::Phase(p)), f.phases[p],
                    p + 1 < int(model::Phase::count) ? "," : "\n");
}

std::string at(const std::pair<float, float>& e) {
    std::ostringstream o;
    o << e.first << "," << e.second;
    return o.str();
}

// The worst deviation of the apparent resistivities of the configurations `lines` (new
// format) from the 100 ohm-m of the homogeneous ground, as the program forms them from the
// potentials (the point source with its image in the surface).
double worst_deviation(const std::vector<std::string>& lines) {
    std::ostringstream text;
    text << "Arrays\nNumber of arrays\n"
         << lines.size() << "\nUnit electrode spacing\n1.0\nNew format\n";
    for (const std::string& l : lines)
        text << l << "\n";
    const std::string t = text.str();
    forward::ConfigurationFile file;
    if (!forward::parse_configuration_file(t.data(), std::int32_t(t.size()), 1.0f, 1,
                                           int(lines.size()), file, {}))
        return NAN;
    const forward::ConfigData data =
        forward::form_configuration_data(Modelsettings, Proglim, file, true);
    if (data.formed != int(lines.size())) return NAN;
    double worst = 0.0;
    for (const forward::ConfigDatum& d : data.data)
        worst = std::max(worst, std::fabs(double(d.rho) / 100.0 - 1.0));
    return worst;
}

// Every pair of electrodes within each hole; every pair of electrodes of neighbouring holes;
// every third surface electrode with every hole electrode, both ways.
std::vector<std::string> in_hole(const std::vector<Hole>& hs) {
    std::vector<std::string> l;
    for (const Hole& h : hs)
        for (const auto& a : h)
            for (const auto& b : h)
                if (&a != &b) l.push_back("2 " + at(a) + " " + at(b));
    return l;
}
std::vector<std::string> cross_hole(const std::vector<Hole>& hs) {
    std::vector<std::string> l;
    for (std::size_t k = 0; k + 1 < hs.size(); ++k)
        for (const auto& a : hs[k])
            for (const auto& b : hs[k + 1]) {
                l.push_back("2 " + at(a) + " " + at(b));
                l.push_back("2 " + at(b) + " " + at(a));
            }
    return l;
}
std::vector<std::string> surface_to_hole(const std::vector<Hole>& hs, int nelec) {
    std::vector<std::string> l;
    for (int s = 0; s < nelec; s += 3)
        for (const Hole& h : hs)
            for (const auto& e : h) {
                l.push_back("2 " + std::to_string(s) + ",0 " + at(e));
                l.push_back("2 " + at(e) + " " + std::to_string(s) + ",0");
            }
    return l;
}

// The sets of the built-in borehole models against the half-space.
void accuracy(const std::string& dir) {
    const std::vector<std::string> paths = write_models(dir);
    const struct {
        const char* name;
        int path, holes;
    } models[] = {{"b0", 1, 1}, {"b", 2, 17}};
    Program program;
    for (const auto& model : models) {
        program.command(shell::cmd::read_model,
                        {answer(headless::ActionKind::file, paths[std::size_t(model.path)])});
        program.command(shell::cmd::calculate, {});
        if (Modelsettings.data_ready != 1) {
            std::printf("%s: the calculation failed\n", model.name);
            continue;
        }
        const std::vector<Hole> h = holes(model.holes);
        std::printf("%s: worst deviation from the half-space: in-hole %.3f %%", model.name,
                    100.0 * worst_deviation(in_hole(h)));
        if (h.size() > 1)
            std::printf(", cross-hole %.3f %%", 100.0 * worst_deviation(cross_hole(h)));
        std::printf(", surface-to-hole %.3f %%\n",
                    100.0 * worst_deviation(surface_to_hole(h, Modelsettings.nelec)));
    }
}

} // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/holes_bench_XXXXXX";
    if (!::mkdtemp(dir)) return 1;
    ::setenv("VELDARIN_HOME", dir, 1);
    const char* repeat_text = std::getenv("HOLES_BENCH_REPEAT");
    const int repeat = repeat_text ? std::max(1, std::atoi(repeat_text)) : 3;
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.size() == 1 && paths[0] == "--accuracy") {
        accuracy(dir);
        paths.clear();
    } else if (paths.empty()) {
        paths = write_models(dir);
    }
    for (const std::string& path : paths) {
        std::printf("%s\n", path.c_str());
        // The fastest of the runs of each: a run another program slowed down does not count.
        Figures best, alone;
        bool ok = true;
        for (int r = 0; r < repeat && ok; ++r) {
            Figures f;
            double mib = 0;
            ok = in_child([&](Figures& g) { return batch_steps(path, dir, g); }, f, mib);
            f.batch_mib = mib;
            if (ok && (r == 0 || f.batch < best.batch)) best = f;
            Figures g;
            ok = ok && in_child([&](Figures& h) { return calculation_alone(path, h); }, g, mib);
            g.alone_mib = mib;
            if (ok && (r == 0 || g.alone < alone.alone)) alone = g;
        }
        if (!ok) {
            std::printf("  the run failed\n");
            continue;
        }
        best.alone = alone.alone;
        best.alone_mib = alone.alone_mib;
        best.alone_pages_mib = alone.alone_pages_mib;
        std::copy(alone.phases, alone.phases + int(model::Phase::count), best.phases);
        print(best);
    }
    const std::string remove = std::string("rm -rf ") + dir;
    return std::system(remove.c_str()) == 0 ? 0 : 1;
}
