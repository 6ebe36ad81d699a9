// The model converted from 2 to 4 nodes per electrode spacing, and its command.
#include "forward/commands.h"
#include "forward/datafile.h"

#include "model/globals.h"
#include "model/model_settings.h"
#include "model/records.h"
#include "model/services.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <cstdio>

// Converts a model built with two nodes between adjacent electrodes into one with four and writes
// it as a model file. save_model_4nodes checks the settings, writes the converted text and reports
// the result as a save code. convert_model_4nodes_command first requires a model to have been read
// and an output file to be chosen, then calls it with the file name from Systemsettings.
int save_model_4nodes(const WriterRecords& records, const char* path) {
    const ModelSettings& s = records.settings;
    char text[1400];
    // Only a two-node model converts: any other count, and a cylinder model, return
    // save_not_available after a message, before anything is written.
    if (s.nodes_per_spacing != 2) {
        std::snprintf(text, sizeof text,
                      "The model already has %d nodes between adjacent electrodes!\n",
                      s.nodes_per_spacing);
        model::show_message(text, "Error Message");
        return save_not_available;
    }
    if (s.cylinder_model) {
        model::show_message("A cylinder model cannot be converted to 4 nodes\nbetween adjacent "
                            "electrodes.",
                            "Error Message");
        return save_not_available;
    }
    forward::warn_unsaved_blocks(s, forward::ModelMesh::four_nodes);
    // The file text comes from the lambda passed to save_text_file; a failed write returns
    // save_file_error without the success message.
    if (!forward::save_text_file(path, [&] {
            return forward::model_file_text(records, forward::ModelMesh::four_nodes);
        }))
        return save_file_error;
    std::snprintf(text, sizeof text, "New model saved in file\n%s\n", path);
    model::ask_message(text, "Message", ui::mb_ok | ui::mb_iconinformation);
    return save_written;
}

int convert_model_4nodes_command(ProgDisplay& display, ModelSettings& s) {
    forward::command_frame(display);
    sys::set_current_dir(Systemsettings.initial_dir);
    // Only a model_read of exactly 1 counts as a model that has been read.
    if (s.model_read != 1) {
        model::show_message("You must first read in a model!\nPlease use the File option to read "
                            "in a model file.",
                            "Message");
    } else if (forward::ask_output_file("*.mod", "Output VELDARIN File")) {
        const WriterRecords records{s, Proglim, Potentialtables, Systemsettings, display};
        save_model_4nodes(records, Systemsettings.file_name);
    }
    // The window is invalidated and 5330 returned whether or not a file was written.
    ui::invalidate();
    return 5330;
}
