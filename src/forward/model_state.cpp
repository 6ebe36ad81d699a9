// The state of the model loaded, set back by a model read (see model_state.h).
#include "forward/model_state.h"

#include "display/contour_levels.h"
#include "display/model_section.h"
#include "model/model_settings.h"
#include "model/records.h"

namespace forward {

void forget_model(ModelSettings& s) {
    // The method a model forces holds for that model alone: this one starts from the user's.
    s.fem = s.fem_chosen;
    s.sparsefem = 0;
    s.jacob = s.jacob_chosen;
    // The depth extension is the user's: a tank model sets it while it is read.
    s.extend_depth_chosen = s.extend_depth;
    // No results until the file's potentials are read or the model is calculated.
    s.datum_array_type = 0;
    s.ndata = 0;
    s.ndata_read = 0;
    s.app_resistivity[0] = 0.0f;
    s.data_ready = 0;
    s.calc_values_present = 0;
    s.pot_values_present = 0;
    s.potentials_span = 0.0f;
    s.potentials_array_type = 0;
    s.remote_potentials_present = 0;
    s.potentials_ip_type = 0;
    s.results_stale = 0;
    s.model_unsaved = 0;
    // The sensitivity work files and values belong to the previous model's mesh.
    s.sens_potentials_ready = 0;
    s.sens_values_ready = 0;
    // The frequencies are the file's; its display starts at the first.
    s.nfreq = 0;
    s.freq_index = 1;
}

void forget_model_pictures(ProgDisplay& display, ModelSettings& s) {
    s.extend_depth = s.extend_depth_chosen;
    drop_contour_choices();
    Sectionoutlines.reset();
    // Laid out anew for the new model: a block model's set-up does it at once, a cylinder
    // model's first drawing, which lays out a scale below 1 (the one a fresh program has).
    display.xscale = 0.0f;
    display.vh_factor = 1.0f;
    display.scroll_x = display.scroll_y = 0;
}

} // namespace forward
