// Apparent values of a new array type or datum set from the potentials already calculated.
#include "forward/apparent.h"
#include "forward/commands.h"
#include "forward/cylinder_path.h"
#include "forward/mesh_reach.h"
#include "forward/solver_chain.h"

#include "model/datum_points.h"
#include "model/model_settings.h"
#include "model/records.h"
#include "model/services.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cstdio>

namespace {

// Whether the offset table of potentials calculated for the array type `solved_for` serves
// `array`: the equatorial dipole-dipole array (8) reads the section-plane potential less the
// potential at the strike offset, the offset pole-dipole array (10) the latter itself.
bool offset_table_serves(int solved_for, int array) {
    if (array != 8 && array != 10) return true;
    return (solved_for == 10) == (array == 10);
}

} // namespace

bool forward::potentials_serve_array(const ModelSettings& s) {
    return forward::potentials_reach(s, s.potentials_span) &&
           offset_table_serves(s.potentials_array_type, s.array_type) &&
           (s.remote_potentials_present == 1 || !forward::uses_remote_electrodes(s, s.array_type));
}

namespace {

void advise_recalculation() {
    model::ask_message("To see the effects of the changes you have made,\nyou should choose the "
                       "Forward Modelling option to\nrecalculate the potential values.",
                       "Message", ui::mb_ok | ui::mb_iconexclamation);
}

// A datum list whose values the potentials held do not give waits for a calculation: the values
// of the list before it (another array's, at other electrodes) or a model file's would pass for
// its own in the pseudosection.
void leave_data_waiting(ModelSettings& s) {
    std::fill(s.app_resistivity, s.app_resistivity + std::max(s.ndata, 0), 0.0f);
    std::fill(s.app_ip, s.app_ip + std::max(s.ndata, 0), 0.0f);
    s.data_ready = 0;
}

} // namespace

bool forward::potentials_hold_data(const ModelSettings& s, Tell tell) {
    const char* const file_words = "\nThe pole-pole data of this file are not formed from its "
                                   "potentials: its\nresults are not used for them.";
    // The remote electrodes' potentials of a calculation (a model file's come without them).
    if (s.remote_potentials_present == 1 && !forward::remote_sides_held(s, tell != Tell::nothing))
        return false;
    return !forward::holds_pole_data(s) ||
           forward::pole_layers_held(s, s.potentials_span, tell != Tell::nothing,
                                     tell == Tell::model_file ? file_words : "",
                                     s.remote_electrodes > 0);
}

bool forward::form_potential_data(ModelSettings& s, const ProgLim& limits, Potentials* p, Tell tell,
                                  const char* announce) {
    if (!potentials_hold_data(s, tell)) {
        leave_data_waiting(s);
        return false;
    }
    if (s.ntau > 0 && p) {
        if (announce) model::show_message(announce, "Message");
        s.ndata = calappres_ip(s, limits, *p, &ui::window_canvas());
    } else {
        calappres_arrays(s, limits, p);
    }
    s.data_ready = 1;
    return true;
}

void calappmod(ModelSettings& s, const ProgLim& limits, Potentials& p, int show_message,
               const int* previous_array_type) {
    if (s.cylinder_model) {
        forward::cylinder_calappmod(s, limits, p, previous_array_type);
        return;
    }
    char text[400];
    if (s.ntau >= 1 && !forward::spectral_array_supported(s)) {
        model::show_message("This array is not supported for a spectral IP model", "Error Message");
        if (previous_array_type) s.array_type = *previous_array_type;
        return;
    }
    if (s.pot_values_present == 1) {
        model::trace("generate spacings no elecs %d array %d\n", s.nelec, s.array_type);
        s.ndata = calc_datum_points(s, limits);
        model::trace("calappmod data %d\n", s.ndata);
    }
    // Potentials whose mesh does not reach the widest datum of the new list, whose offset
    // table holds the other quantity, or that came from a model file without the remote
    // electrodes' potentials the new array's data take, would give wrong values for it: the
    // list then waits for a new calculation.
    // Pole-pole data over a layering the calculation's road does not hold would lose their
    // precision (a calculation for them refuses the model): the list has no values, and the
    // box says why (form_potential_data).
    std::snprintf(text, sizeof text, "profil array %d", s.array_type);
    if (s.pot_values_present == 1 && !forward::potentials_serve_array(s)) {
        leave_data_waiting(s);
        if (show_message == 1) advise_recalculation();
    } else if (s.pot_values_present == 1 &&
               forward::form_potential_data(
                   s, limits, &p, show_message == 1 ? forward::Tell::box : forward::Tell::nothing,
                   text)) {
        // Formed from the potentials, as after a calculation: also where an earlier array
        // change left the list waiting for one.
        model::trace("calappmod final data %d\n", s.ndata);
        if (show_message == 1) {
            std::snprintf(text, sizeof text,
                          "The new apparent resistivity values with %d data points\nhas been "
                          "calculated.\nTo see the results, select the Edit/Display option.\n",
                          s.ndata);
            model::ask_message(text, "Message", ui::mb_ok | ui::mb_iconinformation);
        }
    } else if (s.pot_values_present == 0) {
        s.ndata = calc_datum_points(s, limits);
        // The new datum list has no values yet.
        s.data_ready = 0;
        if (show_message == 1) advise_recalculation();
    }
    s.array_type_copy = s.array_type;
}
