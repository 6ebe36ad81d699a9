// What belongs to the model loaded, and what to the user: the one place where a model read sets
// back everything the model before left, so that a model read after others is calculated, saved
// and drawn as a fresh program would.
//
// The model's, set back by every read:
// - the method it forced (finite elements for topography, water, boreholes, time constants or
//   line electrodes, the sparse solver for boreholes), the depth extension a tank model forces,
//   and the sensitivity option a cylinder model's calculation clears;
// - its results: the potentials with the type of IP model that made them, the datum list and
//   the apparent values, the measured data, the sensitivity work files and values, the edit
//   marks;
// - its frequency list and the frequency shown;
// - its pictures: the contour levels its displays chose (which a redraw of another model would
//   take), the outlines of its sections, its horizontal scale and vertical factor, the view
//   offsets.
//
// The user's, kept by every read (the option dialogs and menus that set them): the method
// (FemDiaBox), the finite-difference formulation, the type of IP model (ComplexIPDiaBox; a model
// that cannot take it is calculated otherwise and the status line says so), the current source,
// the electrode effect, the underwater geometric factor, the depth extension and its ratio, the
// sensitivity option with its resolution settings, the choices of the array dialog other than
// its level counts (which each read sets from the electrodes), the noise settings, the colour
// scheme, the contour dialog's last choice and values, the spectral display mode, the
// pseudodepth estimate, the borehole plot, the trace switch and the settings file's values.
#pragma once

#include "model/records_fwd.h"

namespace forward {

/// Before the model-file reader runs: every field of `settings` that belongs to the model
/// loaded, as a fresh program has it, and the user's choices where a model overrode them. The
/// reader then fills what the new file gives; when the file cannot be read, the read command
/// puts the whole record back from its snapshot.
void forget_model(ModelSettings& settings);

/// After the reader has read a model: what the display kept of the model before (its contour
/// levels, its section outlines, its horizontal scale, which the first drawing of the new model
/// lays out anew), and the user's settings a model overrode while it was read (the depth
/// extension of a tank model).
void forget_model_pictures(ProgDisplay& display, ModelSettings& settings);

} // namespace forward
