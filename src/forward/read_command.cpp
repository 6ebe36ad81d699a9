// The read-model command and the set-up of a model after the model-file reader.
#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/cylinder_path.h"
#include "forward/mesh_reach.h"
#include "forward/model_state.h"

#include "display/display_commands.h"
#include "model/datum_points.h"
#include "model/globals.h"
#include "model/mesh_nodes.h"
#include "model/model_settings.h"
#include "model/reader/readmodel.h"
#include "model/records.h"
#include "model/services.h"
#include "model/snapshot.h"
#include "model/utilities.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace forward {

void set_electrode_positions(ModelSettings& s, bool boreholes) {
    for (int j = 0; j < s.nelec; ++j) {
        s.driver_elec_2[j] = float(j);
        s.driver_elec_3[j] = 0.0f;
    }
    model::trace("end set xpelec\n");
    s.nelec_total = s.nelec;
    if (!boreholes) return;
    s.borehole_nodes_per_spacing = s.nodes_per_spacing;
    // The depths count from the water floor, the grid lines from the top of the mesh.
    const float origin = model::borehole_depth_origin(s);
    int first = 0; // electrodes of the earlier boreholes
    for (int b = 0; b < s.nboreholes; ++b) {
        const int k = s.nelec + first;
        s.nelec_total += s.issbor[b];
        // The hole's own x: one between two surface electrodes matches none of them.
        s.borehole_column[b] =
            s.margin_columns + round_to_int(float(s.nodes_per_spacing) * s.borehole_x[first]);
        s.borehole_first_row[b] = s.nodes_per_spacing;
        for (int r = 0; r < s.nz_nodes; ++r)
            if (std::fabs(s.depth_lines[r] - (s.borehole_z[first] + origin)) <= 0.001f)
                s.borehole_first_row[b] = r;
        for (int i = 0; i < s.issbor[b]; ++i) {
            s.driver_elec_2[k + i] = s.borehole_x[first + i];
            s.driver_elec_3[k + i] = s.borehole_z[first + i];
        }
        first += s.issbor[b];
    }
}

} // namespace forward

namespace {

int colour_step(int nresis) {
    if (nresis <= 4) return 4;
    if (nresis <= 6) return 3;
    if (nresis <= 8) return 2;
    return 1;
}

void clear_tags(ModelSettings& s, int cells) {
    std::fill(s.display_poly_a, s.display_poly_a + cells, 0);
    std::fill(s.display_poly_b, s.display_poly_b + cells, 0);
}

// Surface electrode of each borehole: the last one at the borehole's x.
void set_borehole_surface_electrodes(ModelSettings& s) {
    int first = 0;
    for (int b = 0; b < s.nboreholes; ++b) {
        for (int j = 0; j < s.nelec; ++j)
            if (s.borehole_elec_a[j] == s.borehole_x[first]) s.borehole_first[b] = j;
        first += s.issbor[b];
    }
}

// The type of IP model whose potentials a model file holds (0 linear, 1 non-linear), or -1
// when they cannot tell. The file does not say it; its IP tables do. The linear model's are the
// potentials of the model with the IP conductivities (1 - m) / rho, the non-linear model's the
// imaginary part of the potentials of the complex resistivity rho (1 + i m): over a model of
// one chargeability m a pair's Vip / V is 1 / (1 - m) for the first and m for the second, and
// over the model's chargeabilities from lo to hi it lies within 1 / (1 - lo) .. 1 / (1 - hi)
// and lo .. hi (measured on blocks of two chargeabilities from -0.9 to 0.9, under water and
// with boreholes: every pair's ratio within them). The median of the pairs' ratios decides
// when it lies within one range alone; the two ranges meet only when the chargeabilities reach
// down to 1 - 1 / hi (-0.25 for hi = 0.8, -1 for hi = 0.5). The linear model's IP potentials,
// those of positive conductivities, are all above 0: a table with others is not its own.
int file_ip_type(const ModelSettings& s, const ProgLim& limits) {
    float lo = 0.0f, hi = 0.0f;
    bool any = false;
    for (int j = 1; j <= s.nz_cells; ++j)
        for (int i = 1; i <= s.nx_cells; ++i) {
            const int code = std::clamp(s.ip_codes[index2d(i, j, s.nx_cells)], 0, s.nip - 1);
            const float m = s.model_chargeabilities[code];
            lo = any ? std::min(lo, m) : m;
            hi = any ? std::max(hi, m) : m;
            any = true;
        }
    std::vector<double> ratios;
    bool ip_positive = true;
    const int n = limits.max_electrodes;
    for (int i = 1; i < s.nelec; ++i)
        for (int j = i + 1; j <= s.nelec; ++j) {
            const double v = s.potential_table_a[index2d(i, j, n)],
                         ip = s.potential_table_a_ip[index2d(i, j, n)];
            ip_positive = ip_positive && ip > 0.0;
            if (v > 0.0) ratios.push_back(ip / v);
        }
    if (!any || ratios.empty()) return -1;
    const auto middle = ratios.begin() + std::ptrdiff_t(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    const double r = *middle;
    // A little room for the solvers' own error on a coarse mesh.
    constexpr double room = 0.02;
    const auto within = [r](double a, double b) { return r >= a - room && r <= b + room; };
    const bool linear = within(1.0 / (1.0 - double(lo)), 1.0 / (1.0 - double(hi)));
    const bool nonlinear = within(lo, hi);
    if (linear == nonlinear || (linear && !ip_positive)) return -1;
    return linear ? 0 : 1;
}

// Apparent values from the potentials the model file holds. A model with remote electrodes
// forms its pole-pole and pole-dipole data with their potentials too, which a model file does
// not hold (the program writes no potentials for such a model): those of a file written before
// give no data, and the model is calculated anew for them. Its other arrays never use them:
// their potentials give their data as a calculation does.
void apparent_values_from_file(ModelSettings& s) {
    if (s.pot_values_present != 1) return;
    if (forward::uses_remote_electrodes(s, s.array_type)) {
        s.pot_values_present = s.calc_values_present = 0;
        model::show_message("The potentials of this file do not hold those of its remote "
                            "electrodes,\nwith which its data are formed: its results are not "
                            "used. Please use\nthe 'Calculate potential values' option for its "
                            "apparent values.",
                            "Message");
        return;
    }
    if (s.nip > 0) {
        const int type = file_ip_type(s, Proglim);
        if (type < 0) {
            // IP values of the wrong formula would be absurd (1000 times too large, or of the
            // other sign): the results are left for a calculation to make.
            s.pot_values_present = s.calc_values_present = 0;
            model::show_message("The IP potentials of this file do not tell the type of IP model "
                                "(linear or\nnon-linear) that made them: its results are not "
                                "used. Please use\nthe 'Calculate potential values' option for "
                                "its apparent values.",
                                "Message");
            return;
        }
        s.potentials_ip_type = type;
    }
    if (s.array_type != s.datum_array_type) s.ndata = calc_datum_points(s, Proglim);
    // The potentials of a model file were calculated for its own datum list.
    s.potentials_span = forward::widest_datum_span(s);
    s.potentials_array_type = s.array_type;
    // Pole-pole data the calculation's road does not hold over the file's layering are not
    // formed, as a calculation of them is refused, nor are the values the file gave them: the
    // model and its potentials stay, for the other arrays or a calculation on another road.
    forward::form_potential_data(s, Proglim, nullptr, forward::Tell::model_file);
}

// Steps of a block model after a successful read.
void set_up_block_model(ProgDisplay& display, ModelSettings& s, const char* path) {
    model::trace("set grid initial\n");
    model::copy_text(Systemsettings.model_path, sizeof Systemsettings.model_path, path);
    s.electrode_offset_ratio = s.electrode_offset / s.unit_spacing;
    model::trace("set code2res l %d %d %d n %d\n", s.nx_nodes, s.model_col_start, s.model_col_end,
                 s.nz_nodes);
    set_code2res(s, s.nip, s.model_chargeabilities, s.ip_codes, s.cell_conductivity_ip, s.nx_nodes,
                 s.nz_nodes, s.model_col_start, s.model_col_end, s.resistivity_codes,
                 s.cell_conductivity, s.model_resistivities);
    model::trace("end set code2res\n");
    s.electrode_node_first = s.margin_columns;
    s.electrode_node_last = s.margin_columns + (s.nelec - 1) * s.nodes_per_spacing;
    const int range[4] = {s.electrode_node_first, s.electrode_node_last, s.electrode_node_first,
                          s.electrode_node_last};
    std::copy(range, range + 4, s.electrode_node_range);
    model::copy_text(s.title_text, 256, path);
    if (s.datum_array_type > 0) s.ndata_read = std::max(s.ndata, 0);
    model::trace("set xscale\n");
    set_section_layout(display, s);
    clear_tags(s, s.nx_cells * s.nz_cells);
    model::trace("end set tag\n");
    if (s.nborehole_nodes > 0) set_borehole_surface_electrodes(s);
    s.array_type_copy = s.array_type;
    model::trace("end set nlev\n");
    apparent_values_from_file(s);
    forward::set_electrode_positions(s, s.nborehole_nodes > 0);
    model::trace("set tank\n");
    model::trace("end set tank\n");
}

void finish_read(ModelSettings& s, const char* path) {
    model::trace("issbor1 %d issbor2 %d\n", s.issbor[0], s.issbor[1]);
    model::trace("get datadir\n");
    const std::string folder = sys::current_dir();
    model::copy_text(Systemsettings.initial_dir, sizeof Systemsettings.initial_dir, folder.c_str());
    model::trace("datadir is %s\nprogram is dir %s\n", Systemsettings.initial_dir,
                 Systemsettings.program_dir);
    const std::string name = sys::file_title(path);
    const std::size_t dot = name.rfind('.');
    const std::string pattern = "*" + (dot == std::string::npos ? std::string() : name.substr(dot));
    model::copy_text(s.model_file, sizeof s.model_file, pattern.c_str());
    ui::set_title(std::string(Systemsettings.version_text) + " - " + path);
    const std::string text = "Completed reading of data file\n" + std::string(path) + ".";
    dialog_result =
        model::ask_message(text.c_str(), "File read", ui::mb_ok | ui::mb_iconinformation);
}

// The folder the read dialog opens in: that of the last model read. Before the first model, while
// that is still the program folder, the bundled examples, when the program stands in the build
// tree beside them.
std::string model_folder(const SystemSettings& system, const ModelSettings& s) {
#ifdef VELDARIN_EXAMPLES_DIR
    std::error_code ec;
    if (s.model_read != 1 &&
        std::filesystem::equivalent(system.initial_dir, system.program_dir, ec) &&
        std::filesystem::is_directory(VELDARIN_EXAMPLES_DIR, ec))
        return VELDARIN_EXAMPLES_DIR "/";
#endif
    return system.initial_dir;
}

} // namespace

int read_model_command(ProgDisplay& display, ModelSettings& s) {
    erase_window();
    clear_area(display.canvas_dc, display.canvas_width, display.canvas_height);
    display.editmode = 0;
    SystemSettings& system = Systemsettings;
    const std::string folder = model_folder(system, s);
    sys::set_current_dir(folder);
    model::copy_text(system.file_name, sizeof system.file_name, "*.mod");
    model::copy_text(system.file_title, sizeof system.file_title, "2D Model File");
    if (!open_file_dialog(system.file_name, system.file_title, folder.c_str())) return 101;

    // A file that cannot be read leaves the model that was loaded, whatever the reader had
    // stored before it refused the file.
    const model::ModelSnapshot loaded(s, Proglim);
    char path[sizeof system.file_name];
    model::copy_text(path, sizeof path, system.file_name);
    model::copy_text(s.namefile, 256, path);
    display.model_displayed = 0;
    forward::forget_model(s);
    const int failed = readmodel_2D(Proglim, s, s.model_title, path, &ui::window_canvas());
    model::trace("after readataf Grid size %d %d  %d %d\nznode %.2f %.2f %.2f\n", s.le, s.nx_nodes,
                 s.ne, s.nz_nodes, s.depth_lines[0], s.depth_lines[1], s.depth_lines[2]);
    s.array_type_model = s.array_type;
    if (s.tflag > 0) s.fem = 1;
    if (failed) {
        loaded.restore();
        if (s.model_read == 1) {
            const std::string kept =
                std::string("The file was not read; the model stays: ") + s.namefile;
            set_status_line(kept.c_str());
            redisplay_model(display, s);
        }
        return 101;
    }
    forward::forget_model_pictures(display, s);
    std::fill(s.datum_gfactor, s.datum_gfactor + Proglim.max_data_points, 1.0f);
    s.nlev_read = s.nlev;
    s.nlev = s.nelec / 3;
    s.n_a_spacings = s.nelec / 3;
    // The segments of a multiple gradient come from the model file: its datum list is made
    // from them.
    if (s.array_type != 15) s.n_n_values = std::min(s.nelec / 2, 8);
    s.model_read = 1;
    model::trace("set models initial\n");
    const int step = colour_step(s.nresis);
    for (int i = 0; i < s.nresis; ++i)
        s.colour_marks[i] = step * i;
    if (s.cylinder_model) {
        model::trace("cylinder le %d ne %d  le*ne %d\n", s.le, s.ne, s.le * s.ne);
        model::copy_text(system.model_path, sizeof system.model_path, path);
        clear_tags(s, s.le * s.ne);
        forward::keep_cylinder_mesh(s);
        model::trace("end set cylinder initial\n");
    } else {
        set_up_block_model(display, s, path);
    }
    if (s.data_ready == 1 && s.nip > 0)
        set_status_line(s.potentials_ip_type == 1
                            ? "Results read with the model: non-linear IP model."
                            : "Results read with the model: linear IP model.");
    finish_read(s, path);
    return 101;
}
