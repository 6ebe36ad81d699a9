// Contour levels: data range, automatic levels, the contour dialogs and contour-values files.
#include "display/contour_levels.h"

#include "display/dialog_util.h"
#include "display/layout.h"
#include "model/dialog_fields.h"
#include "model/records.h"
#include "model/services.h"
#include "model/utilities.h"
#include "platform/sys/sys.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using display::add;
using display::formatted;
using model::NumberField;
using ui::ControlKind;

namespace {

// The negative form leaves out radios 161 and 163, the two logarithmic choices, and shows its
// title in control 985 instead of 984; radio 160 + k stands for choice k + 1.
ui::DialogTemplate make_choice_template(bool negative) {
    ui::DialogTemplate t(negative ? "ContourNegBox" : "ContourChoiceBox",
                         "Select Type of Contour Intervals", 260, 150);
    add(t, negative ? 985 : 984, ControlKind::static_text, "", 10, 6, 240, 11);
    add(t, -1, ControlKind::static_text, "Choose the type of contour spacing you want to use:-", 10,
        20, 240, 11);
    const char* texts[6] = {"Linear contour intervals",
                            "Logarithmic contour intervals",
                            "User defined linear contour intervals",
                            "User defined logarithmic contour intervals",
                            "User defined contour intervals",
                            "Read contour values from file"};
    for (int k = 0; k < 6; ++k)
        if (!negative || (k != 1 && k != 3))
            add(t, 160 + k, ControlKind::radio, texts[k], 20, 34 + 14 * k, 220, 11);
    display::add_ok_cancel(t, 126);
    return t;
}

// Radios 142..145 are the preset factors and 146 the user-defined one; edit 147 takes the minimum
// value and 148 the factor, while 140 and 141 show the data range.
ui::DialogTemplate make_log_template() {
    ui::DialogTemplate t("ContourLogBox", "Logarithmic contour intervals", 260, 190);
    add(t, 140, ControlKind::static_text, "", 10, 6, 240, 11);
    add(t, 141, ControlKind::static_text, "", 10, 18, 240, 11);
    add(t, -1, ControlKind::static_text, "Select factor to increase contour values", 10, 34, 240,
        11);
    const char* texts[5] = {"1.19 (double every 4 contours)", "1.26 (double every 3 contours)",
                            "1.41 (double every 2 contours)", "2.00 (double every 1 contour)",
                            "User Defined"};
    for (int k = 0; k < 5; ++k)
        add(t, 142 + k, ControlKind::radio, texts[k], 20, 48 + 13 * k, 200, 11);
    add(t, -1, ControlKind::static_text, "Enter Minimum Contour Value:", 10, 118, 160, 11);
    add(t, 147, ControlKind::edit, "", 176, 116, 70, 12);
    add(t, -1, ControlKind::static_text, "Enter User Defined contour increase factor:", 10, 136,
        160, 11);
    add(t, 148, ControlKind::edit, "", 176, 134, 70, 12);
    display::add_ok_cancel(t, 166);
    return t;
}

// 150 and 151 show the data range; edits 152 and 153 take the minimum value and the spacing.
ui::DialogTemplate make_linear_template() {
    ui::DialogTemplate t("ContourLinearBox", "Linear contour intervals", 240, 110);
    add(t, 150, ControlKind::static_text, "", 10, 6, 220, 11);
    add(t, 151, ControlKind::static_text, "", 10, 18, 220, 11);
    add(t, -1, ControlKind::static_text, "Enter Minimum Contour Value:", 10, 38, 140, 11);
    add(t, 152, ControlKind::edit, "", 156, 36, 70, 12);
    add(t, -1, ControlKind::static_text, "Enter Contour Spacing Value:", 10, 56, 140, 11);
    add(t, 153, ControlKind::edit, "", 156, 54, 70, 12);
    display::add_ok_cancel(t, 86);
    return t;
}

// The two forms differ only in their name. The 16 value fields are 171..186, and buttons 187 and
// 188 end the dialog, as UdfDiaBoxProc uses the OK and Cancel ids only to move between fields.
ui::DialogTemplate make_user_values_template(bool black_and_white) {
    ui::DialogTemplate t(black_and_white ? "UdfBWDiaBox" : "UdfDiaBox",
                         "User defined contour values", 220, 290);
    add(t, -1, ControlKind::static_text, "Minimum value", 10, 6, 90, 11);
    add(t, 189, ControlKind::static_text, "", 110, 6, 90, 11);
    add(t, -1, ControlKind::static_text, "Maximum value", 10, 18, 90, 11);
    add(t, 190, ControlKind::static_text, "", 110, 18, 90, 11);
    for (int k = 0; k < 16; ++k) {
        add(t, -1, ControlKind::static_text, "Value " + std::to_string(k + 1), 10, 36 + 14 * k, 60,
            11);
        add(t, 171 + k, ControlKind::edit, "", 80, 34 + 14 * k, 80, 12);
    }
    add(t, 187, ControlKind::push_button, "OK", 40, 268, 60, 16);
    add(t, 188, ControlKind::push_button, "Cancel", 120, 268, 60, 16);
    return t;
}

// Title line of the choice dialogs by the quantity whose levels are chosen.
const char* choice_title(int quantity, bool negative) {
    // Quantity 1 and every quantity not listed take the I.P. title; quantity 6 reads Phase in the
    // positive form only.
    switch (quantity) {
    case 0:
        return "Set Resistivity Contour Values";
    case 2:
        return "Set Sensitivity Contour Values";
    case 3:
        return "Set Uncertainity Contour Values";
    case 4:
        return "Set Time Constant Contour Values";
    case 5:
        return "Set Cole Exponent Contour Values";
    case 6:
        return negative ? "Set I.P. Contour Values" : "Set Phase Contour Values";
    default:
        return "Set I.P. Contour Values";
    }
}

// Sorts values[0..n-1] ascending; false when two of them are equal.
bool sort_distinct(float* values, int n) {
    // The index buffer holds at least one element, so n = 0 still passes storage; after sorting,
    // equal values are neighbours, so one pass finds them.
    std::vector<std::int32_t> index(std::size_t(n > 0 ? n : 1));
    shell_sort_real_index(1, values, index.data(), n);
    for (int k = 1; k < n; ++k)
        if (values[k] == values[k - 1]) return false;
    return true;
}

int log_factor_at_init = 0; // the preset that Cancel puts back
int udf_field = 0;          // the field the Enter and Esc keys move from

} // namespace

// The six templates are built once during static initialisation.
const ui::DialogTemplate ContourChoiceBox = make_choice_template(false);
const ui::DialogTemplate ContourNegBox = make_choice_template(true);
const ui::DialogTemplate ContourLogBox = make_log_template();
const ui::DialogTemplate ContourLinearBox = make_linear_template();
const ui::DialogTemplate UdfDiaBox = make_user_values_template(false);
const ui::DialogTemplate UdfBWDiaBox = make_user_values_template(true);

// The returned procedure holds display by reference, so that ProgDisplay must outlive every dialog
// run with it.
ui::DialogProc contour_dialog(ProgDisplay& display, ContourProc proc) {
    return [&display, proc](ui::Dialog& dialog, ui::DialogEvent event, const ui::DialogArgs& args) {
        return proc(display, dialog, event, args);
    };
}

// Returns the smallest of values[0..n-1] and stores the largest in max_out; n must be at least 1,
// as values[0] is read first. Example: 3, 1, 5 returns 1 and stores 5.
float array_maxmin(int n, const float* values, float* max_out) {
    float lo = values[0], hi = values[0];
    for (int k = 1; k < n; ++k) {
        if (values[k] < lo)
            lo = values[k];
        else if (values[k] > hi)
            hi = values[k];
    }
    *max_out = hi;
    return lo;
}

bool ContourChoiceBoxProc(ProgDisplay& d, ui::Dialog& dialog, ui::DialogEvent event,
                          const ui::DialogArgs& args) {
    switch (event) {
    case ui::DialogEvent::init:
        // The dialog opens on choice 2, the logarithmic radio 161.
        d.contour_choice = 2;
        dialog.check_radio(160, 165, 161);
        return true;
    case ui::DialogEvent::first_paint:
        dialog.set_text(984, choice_title(d.contour_quantity, false));
        return true;
    case ui::DialogEvent::command:
        if (args.id >= 160 && args.id <= 165) {
            // Radios 160..165 map to choices 1..6, which ask_contours acts on: 1 and 2 automatic
            // linear and logarithmic levels, 3 and 4 a typed spacing or factor, 5 typed values, 6
            // a file.
            d.contour_choice = args.id - 159;
            dialog.check_radio(160, 165, args.id);
            return true;
        }
        // Cancel also resets the choice to 1.
        if (args.id == ui::id_cancel) d.contour_choice = 1;
        return display::end_on_ok_or_cancel(dialog, args.id);
    default:
        return false;
    }
}

bool ContourNegBoxProc(ProgDisplay& d, ui::Dialog& dialog, ui::DialogEvent event,
                       const ui::DialogArgs& args) {
    if (event == ui::DialogEvent::init) {
        d.contour_choice = 1;
        dialog.check_radio(160, 165, 160);
        dialog.set_text(985, choice_title(d.contour_quantity, true));
        return true;
    }
    if (event != ui::DialogEvent::command) return false;
    // A 0 marks the two absent logarithmic radios, so their ids are never taken as a choice.
    static const int choices[6] = {1, 0, 3, 0, 5, 6}; // radios 160..165; 161 and 163 absent
    if (args.id >= 160 && args.id <= 165 && choices[args.id - 160] != 0) {
        d.contour_choice = choices[args.id - 160];
        dialog.check_radio(160, 165, args.id);
    } else if (args.id == ui::id_ok) {
        // OK keeps the choice made; Cancel puts choice 1 back.
        dialog.end(1);
    } else if (args.id == ui::id_cancel) {
        d.contour_choice = 1;
        dialog.end(0);
    } else {
        return false;
    }
    return true;
}

bool ContourLogBoxProc(ProgDisplay& d, ui::Dialog& dialog, ui::DialogEvent event,
                       const ui::DialogArgs& args) {
    switch (event) {
    case ui::DialogEvent::init: {
        // Preset factor from the data range: 1.19 below a decade, 1.41 from two decades up.
        const int choice = d.data_min * 10.0f > d.data_max     ? 0
                           : d.data_min * 100.0f <= d.data_max ? 2
                                                               : 1;
        // Example: data 5 to 40 give 50 > 40, preset 0 (1.19); 5 to 100 give preset 1 (1.26); 5 to
        // 500 give 500 <= 500, preset 2 (1.41). The preset is kept so Cancel can restore it.
        d.log_factor_choice = log_factor_at_init = choice;
        dialog.check_radio(142, 146, 142 + choice);
        return true;
    }
    case ui::DialogEvent::first_paint: {
        const float hi = d.data_max, lo = std::fabs(d.data_min), first = d.first_contour_value;
        // The range texts take more decimals as the magnitude falls.
        dialog.set_text(140, formatted(hi > 1.0f   ? "Maximum value is %.1f"
                                       : hi > 0.1f ? "Maximum value is %.2f"
                                                   : "Maximum value is %.4f",
                                       hi));
        dialog.set_text(141, formatted(lo > 1.0f     ? "Minimum value is %.1f"
                                       : lo > 0.1f   ? "Minimum value is %.2f"
                                       : lo > 0.001f ? "Minimum value is %.4f"
                                                     : "Minimum value is %.1e",
                                       d.data_min));
        // The minimum field starts at first_contour_value, which user_levels sets before opening
        // the dialog.
        dialog.set_text(147, model::field_text(first > 1.0f   ? "%.1f"
                                               : first > 0.1f ? "%.2f"
                                                              : "%.4f",
                                               first));
        return true;
    }
    case ui::DialogEvent::command:
        if (dialog.take_radio(142, 146, args.id, d.log_factor_choice)) return true;
        // Any command from the factor field, such as typing in it, selects the user-defined radio.
        if (args.id == 148) {
            d.log_factor_choice = 4;
            dialog.check_radio(142, 146, 146);
            return true;
        }
        if (args.id == ui::id_ok) {
            model::FieldReader fields(dialog);
            float first = d.first_contour_value, factor = d.contour_step;
            // The minimum may be 0; user_levels then replaces it with the data minimum.
            fields.read(NumberField(147, "the minimum contour value").within(model::at_least(0)),
                        first);
            // The factor field counts only when the user-defined factor is chosen.
            if (d.log_factor_choice == 4)
                fields.read(NumberField(148, "the contour increase factor")
                                .within(model::from_to(1.05, 2.5)),
                            factor);
            // A refused field keeps the dialog open and leaves both stored values as they were.
            if (!fields.ok()) return true;
            d.first_contour_value = first;
            d.contour_step = factor;
        }
        // Cancel puts back the preset chosen at init, so a radio clicked before cancelling does
        // not count.
        if (args.id == ui::id_cancel) d.log_factor_choice = log_factor_at_init;
        return display::end_on_ok_or_cancel(dialog, args.id);
    default:
        return false;
    }
}

bool ContourLinearBoxProc(ProgDisplay& d, ui::Dialog& dialog, ui::DialogEvent event,
                          const ui::DialogArgs& args) {
    if (event == ui::DialogEvent::first_paint) {
        const float hi = std::fabs(d.data_max), lo = std::fabs(d.data_min);
        dialog.set_text(
            150,
            formatted(hi < 1.0f ? "Maximum value is %.3f" : "Maximum value is %.1f", d.data_max));
        dialog.set_text(151, formatted(lo < 0.01f  ? "Minimum value is %.5f"
                                       : lo < 1.0f ? "Minimum value is %.3f"
                                                   : "Minimum value is %.1f",
                                       d.data_min));
        // The entry fields start empty at each opening.
        dialog.set_text(152, "");
        dialog.set_text(153, "");
        return true;
    }
    // Init is accepted; other events apart from commands return false.
    if (event != ui::DialogEvent::command) return event == ui::DialogEvent::init;
    if (args.id == ui::id_ok) {
        model::FieldReader fields(dialog);
        // The spacing must be positive; the minimum may be any number, negative included.
        float first = 0.0f, step = 0.0f;
        fields.read(NumberField(152, "the minimum contour value"), first);
        fields.read(NumberField(153, "the contour spacing value").within(model::above(0)), step);
        if (!fields.ok()) return true;
        d.first_contour_value = first;
        d.contour_step = step;
    }
    return display::end_on_ok_or_cancel(dialog, args.id);
}

bool UdfDiaBoxProc(ProgDisplay& d, ui::Dialog& dialog, ui::DialogEvent event,
                   const ui::DialogArgs& args) {
    // fields is the number of value fields in use, from the level scheme, recomputed at each
    // event.
    const int fields = set_ncontours(d.level_scheme);
    switch (event) {
    case ui::DialogEvent::init:
        udf_field = 0;
        return true;
    case ui::DialogEvent::first_paint:
        dialog.set_text(189, formatted("%.2f", d.data_min));
        dialog.set_text(190, formatted("%.2f", d.data_max));
        return true;
    case ui::DialogEvent::command:
        if (args.id == ui::id_ok) {
            // The OK and Cancel ids only move udf_field one field forward or back, wrapping round:
            // with 16 fields Cancel at field 0 moves to 15.
            udf_field = (udf_field + 1) % fields;
        } else if (args.id == ui::id_cancel) {
            udf_field = (udf_field + fields - 1) % fields;
        } else if (args.id >= 171 && args.id < 171 + fields) {
            // A command from a value field makes that field the current one.
            udf_field = args.id - 171;
        } else if (args.id == 187) {
            // An empty field is 0 (two of them are refused as equal values afterwards).
            float values[max_contour_levels] = {};
            model::FieldReader typed(dialog);
            for (int k = 0; k < fields; ++k)
                typed.read(
                    NumberField(171 + k, "contour value " + std::to_string(k + 1)).optional(),
                    values[k]);
            // A refused field keeps the dialog open and user_contour_values unchanged.
            if (!typed.ok()) return true;
            std::copy(values, values + fields, d.user_contour_values);
            display::end_dialog(dialog, true);
        } else if (args.id == 188) {
            display::end_dialog(dialog, false);
        } else {
            return false;
        }
        return true;
    default:
        return false;
    }
}

namespace {

// The list of levels and the question whether to keep them; 1 keep, 2 cancel, 0 ask again.
int confirm_levels(const ProgDisplay& d, int n, const float* levels, float data_min, float range) {
    // Lists levels[0..n-1]; n must be at least 1, as levels[n - 1] is read.
    std::string text = "You have choosen the following boundary values :-\n"
                       "Boundary    Resistivity value\n";
    for (int k = 0; k < n; ++k) {
        char line[96];
        std::snprintf(line, sizeof line, "%6d  %10.4f\n", k + 1, double(levels[k]));
        text += line;
    }
    // The warning needs a client area taller than 540 pixels and a top level within the lowest
    // quarter of the data range: data from 10 with a range of 100 and a top level of 30 give 20 <
    // 25.
    if (levels[n - 1] - data_min < 0.25f * range && d.client_height > 540) {
        ::beep();
        text += "\nWarning! The maximum contour value is less than\n"
                "one-quarter within the range between the largest\n"
                "and smallest resistivity values. In some cases,\n"
                "this could cause problems in plotting the section.\n";
    }
    text += "\nIf you wish to use the above boundary values, click Yes.\n"
            "If you wish to change the above boundary values, click No.";
    const unsigned yes_no = ui::mb_yesno | ui::mb_iconquestion;
    // Any answer but No keeps the levels (1); No and then Yes asks for new levels (0); No twice
    // cancels (2).
    if (display::ask(text, "Retain Contour Values", yes_no) != ui::id_no) return 1;
    return display::ask("Do you want to choose the new contour values?",
                        "Choose New Contour Values", yes_no) == ui::id_yes
               ? 0
               : 2;
}

// Levels from a typed minimum and factor (mode 4) or spacing; returns 1, or 2 on Cancel.
int user_levels(ProgDisplay& d, int n, float* levels, int mode, float data_min, float range) {
    int result = 1;
    if (mode == 4) {
        // The minimum field starts at the data minimum, at least 0.001.
        d.first_contour_value = data_min < 0.001f ? 0.001f : data_min;
        // A cancelled dialog still yields levels from the stored values, but result 2 tells the
        // caller to drop them.
        if (ui::run_dialog(ContourLogBox, contour_dialog(d, ContourLogBoxProc)) != 1) result = 2;
        // A typed minimum of 0 is replaced by the data minimum, at least 0.001, so the series
        // never stays at 0.
        if (d.first_contour_value == 0.0f)
            d.first_contour_value = data_min < 0.001f ? 0.001f : data_min;
        // The presets are 2 to the powers 1/4, 1/3, 1/2 and 1, about 1.19, 1.26, 1.41 and 2,
        // matching the dialog's texts; choices 0..3 take them, choice 4 the stored factor held
        // within 1.05..2.5.
        static const float factors[4] = {std::pow(2.0f, 0.25f), std::pow(2.0f, 0.33333f),
                                         std::sqrt(2.0f), 2.0f};
        float factor = d.contour_step < 1.05f  ? 1.05f
                       : d.contour_step > 2.5f ? 2.5f
                                               : d.contour_step;
        if (d.log_factor_choice >= 0 && d.log_factor_choice < 4)
            factor = factors[d.log_factor_choice];
        d.contour_step = factor;
        levels[0] = d.first_contour_value;
        // Example: minimum 10 and factor 2 with n = 4 give 10, 20, 40 and 80.
        for (int k = 1; k < n; ++k)
            levels[k] = levels[k - 1] * factor;
    } else {
        if (ui::run_dialog(ContourLinearBox, contour_dialog(d, ContourLinearBoxProc)) != 1)
            result = 2;
        // A spacing at 0 or below becomes range / n.
        if (d.contour_step <= 0.0f) d.contour_step = range / float(n);
        levels[0] = d.first_contour_value;
        for (int k = 1; k < n; ++k)
            levels[k] = levels[k - 1] + d.contour_step;
    }
    return result;
}

} // namespace

// Returns 1 when levels are set and 2 when cancelled. n is clamped to max_contour_levels, swapped
// bounds are put in order and an empty range is widened by 100 before the bounds are stored for
// the dialogs.
int choose_contours(ProgDisplay& d, int n, float* levels, int mode, float data_max,
                    float data_min) {
    if (n < 1) return 2;
    if (n > max_contour_levels) n = max_contour_levels;
    if (data_max < data_min) std::swap(data_max, data_min);
    if (data_max == data_min) data_max = data_min + 100.0f;
    d.data_min = data_min;
    d.data_max = data_max;
    const float range = data_max - data_min;

    // Logarithmic spacing needs positive data.
    if (mode == 2 && data_min > 0.0f) {
        // Logarithmic levels split the data range into n + 1 equal ratios and sit half a ratio
        // into each: min 1, max 1000 and n = 2 give ratio 10 and levels about 3.16 and 31.6.
        const float factor = std::pow(data_max / data_min, 1.0f / float(n + 1));
        levels[0] = data_min * std::sqrt(factor);
        for (int k = 1; k < n; ++k)
            levels[k] = levels[k - 1] * factor;
        return 1;
    }
    // Mode 2 with data at or below 0 falls back to linear levels here.
    if (mode == 1 || mode == 2) {
        d.contour_step = range / float(n);
        // Linear levels sit at the middle of n equal steps: 0 to 100 with n = 4 give 12.5, 37.5,
        // 62.5 and 87.5.
        levels[0] = data_min + 0.5f * d.contour_step;
        for (int k = 1; k < n; ++k)
            levels[k] = levels[k - 1] + d.contour_step;
        return 1;
    }
    // Other modes ask for a minimum with a factor (mode 4) or a spacing until the levels are kept
    // or the choice is cancelled.
    for (;;) {
        if (user_levels(d, n, levels, mode, data_min, range) != 1) return 2;
        const int answer = confirm_levels(d, n, levels, data_min, range);
        if (answer != 0) return answer;
    }
}

namespace {

// One word of a contour-values file: the bytes between blanks, line ends, commas and semicolons,
// with its line.
struct ValuesWord {
    // line is the line of the word's first byte, counted from 1; has_digit marks a word holding
    // any of 0..9.
    std::string text;
    int line = 0;
    bool has_digit = false;
};

std::vector<ValuesWord> values_words(const std::vector<char>& bytes) {
    std::vector<ValuesWord> words;
    int line = 1;
    ValuesWord word;
    const auto close = [&] {
        if (!word.text.empty()) words.push_back(word);
        word = ValuesWord{};
    };
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Every byte up to 32, the space and control bytes included, ends a word, as do commas and
        // semicolons; bytes above 127 belong to words. Example: "3, 1.5;2" gives "3", "1.5" and
        // "2".
        if (u <= 32 || c == ',' || c == ';') {
            close();
            if (c == '\n') ++line;
            continue;
        }
        if (word.text.empty()) word.line = line;
        word.text += c;
        if (c >= '0' && c <= '9') word.has_digit = true;
    }
    // The last word is kept even without a separator after it.
    close();
    return words;
}

// The number a word is, when it is one number as a model file writes one ("2e1", "1d2").
bool word_number(const std::string& text, double& value) {
    std::int32_t cursor = 0;
    const auto size = static_cast<std::int32_t>(text.size());
    const NumberToken token = read_buffer_number(text.data(), cursor, size);
    // The token must start at the word's first byte and cover all of it, so a leading number
    // followed by more bytes is refused.
    if (token.start != 0 || token.size != size || !token.whole) return false;
    value = token.value;
    return true;
}

} // namespace

int read_contour_values_file(const char* path, float* levels) {
    std::vector<char> bytes;
    // A file that cannot be read returns 0 without any message.
    if (!sys::read_whole_file(path, bytes)) return 0;
    // Every refusal says what is wrong and where, after the first line the refusal always had.
    const auto file_error = [](const std::string& reason) {
        ::beep();
        display::ask("There is an error in the file with the contour values!\n" + reason,
                     "Error Message", ui::mb_ok | ui::mb_iconquestion);
        return 0;
    };
    if (bytes.size() <= 50 || bytes.size() >= 2000)
        return file_error("The file holds " + std::to_string(bytes.size()) +
                          " bytes; a file of contour values holds more\nthan 50 and fewer than "
                          "2000 (a comment line after the\nvalues makes a short one long "
                          "enough).");
    // The first number is the count, the next ones the values. Words without digits ("ohm-m",
    // "two-layer", "(values.)") are comments, whatever signs or points they hold; a word with
    // digits that is no number ("1.5e", "2-D", "10m") is refused with its line, where its leading
    // digits were read and the values after it shifted.
    std::vector<ValuesWord> numbers;
    // Words without digits are skipped before any number is checked.
    for (const ValuesWord& w : values_words(bytes)) {
        if (!w.has_digit) continue;
        double v = 0.0;
        if (!word_number(w.text, v))
            return file_error("Line " + std::to_string(w.line) + " holds \"" + w.text +
                              "\" where a number belongs.");
        numbers.push_back(w);
    }
    if (numbers.empty())
        return file_error("The file holds no number: its first number gives\nhow many contour "
                          "values follow.");
    double first = 0.0;
    word_number(numbers[0].text, first);
    const std::string count_line = "Line " + std::to_string(numbers[0].line);
    // A count such as 2.5, 0 or a negative one is refused.
    if (first != std::floor(first) || first < 1.0)
        return file_error(count_line + " holds " + numbers[0].text +
                          ", the number of contour values,\nwhich must be a whole number of at "
                          "least 1.");
    // A count above max_contour_levels is held at max_contour_levels + 1, so a huge one never
    // overflows the conversion to int.
    const int count = first > double(max_contour_levels) ? max_contour_levels + 1 : int(first);
    // Bands beyond the colour scale would take the drawing tools' colours (white, black).
    if (count > most_scale_levels) {
        ::beep();
        char text[320];
        std::snprintf(text, sizeof text,
                      "The file gives %s contour values, but the colour scale shows at most "
                      "%d.\nPlease use a file with %d contour values or fewer.\n%s holds %s.",
                      numbers[0].text.c_str(), most_scale_levels, most_scale_levels,
                      count_line.c_str(), numbers[0].text.c_str());
        display::ask(text, "Error Message", ui::mb_ok | ui::mb_iconexclamation);
        return 0;
    }
    // The file must hold exactly count numbers after the count: fewer and more are both refused.
    if (int(numbers.size()) - 1 < count)
        return file_error(count_line + " gives " + std::to_string(count) +
                          " contour values, but the file holds\n" +
                          std::to_string(numbers.size() - 1) + " numbers after it.");
    // A number in a comment before the values ("Levels of model 2") is read as their count,
    // and the values taken after it are not those the file lists: a file holds its count and
    // its values, and numbers beyond them tell that the count is not the one meant.
    if (int(numbers.size()) - 1 > count) {
        // The first number past the values is the one named.
        const ValuesWord& extra = numbers[std::size_t(count) + 1];
        return file_error(count_line + " gives " + std::to_string(count) +
                          " contour values, but the file holds\n" +
                          std::to_string(numbers.size() - 1) + " numbers after it (line " +
                          std::to_string(extra.line) + " holds " + extra.text +
                          ").\nA number in a comment is read as a value.");
    }
    struct Level {
        float value;
        int line;
    };
    std::vector<Level> values;
    for (int k = 1; k <= count; ++k) {
        double v = 0.0;
        // Each word was read as a number above, so this read succeeds; the range test after it
        // also refuses a NaN, as any comparison with NaN is false.
        word_number(numbers[std::size_t(k)].text, v);
        // A level beyond the float range would be an infinite band edge.
        if (!(std::fabs(v) <= double(FLT_MAX)))
            return file_error("Line " + std::to_string(numbers[std::size_t(k)].line) + " holds " +
                              numbers[std::size_t(k)].text + ", beyond the range of a value.");
        values.push_back({static_cast<float>(v), numbers[std::size_t(k)].line});
    }
    // A stable sort by value keeps each value's line, so a repeated value is reported with the
    // lines it came from.
    std::stable_sort(values.begin(), values.end(),
                     [](const Level& a, const Level& b) { return a.value < b.value; });
    for (std::size_t k = 1; k < values.size(); ++k)
        if (values[k].value == values[k - 1].value) {
            ::beep();
            const int a = std::min(values[k - 1].line, values[k].line);
            const int b = std::max(values[k - 1].line, values[k].line);
            char where[160];
            if (a == b)
                std::snprintf(where, sizeof where, "\nThe value %g stands twice in line %d.",
                              double(values[k].value), a);
            else
                std::snprintf(where, sizeof where, "\nThe value %g stands in lines %d and %d.",
                              double(values[k].value), a, b);
            display::ask(std::string("At least two of the contours have the same value!\n"
                                     "Error in format for file with contour values.") +
                             where,
                         "Error message", ui::mb_ok | ui::mb_iconquestion);
            return 0;
        }
    // levels is written only after every check has passed, so a refused file leaves it unchanged;
    // it must hold count entries.
    for (int k = 0; k < count; ++k)
        levels[k] = values[std::size_t(k)].value;
    return count;
}

namespace {

// Choice 5: the typed values, sorted; 0 cancelled, -1 choose again, else n.
int typed_levels(ProgDisplay& d, int n, float* levels, int scheme, float data_min, float data_max) {
    // The range is stored for the dialog's first paint.
    d.data_min = data_min;
    d.data_max = data_max;
    const ui::DialogTemplate& box = scheme == 2 ? UdfBWDiaBox : UdfDiaBox;
    if (ui::run_dialog(box, contour_dialog(d, UdfDiaBoxProc)) != 1) return 0;
    // values holds max_contour_levels entries, so n from the level scheme must not exceed that.
    float values[max_contour_levels];
    std::memcpy(values, d.user_contour_values, sizeof(float) * std::size_t(n));
    // The typed values are sorted in a copy, and user_contour_values and levels take them only
    // when no two are equal.
    if (!sort_distinct(values, n)) {
        ::beep();
        return display::ask("At least two of the contours have the same value!\n"
                            "Do you want to select the contour intervals again?",
                            "Select contour intervals again",
                            ui::mb_yesno | ui::mb_iconquestion) == ui::id_yes
                   ? -1
                   : 0;
    }
    std::memcpy(d.user_contour_values, values, sizeof(float) * std::size_t(n));
    std::memcpy(levels, values, sizeof(float) * std::size_t(n));
    return n;
}

// Choice 6: a contour-values file from the program folder; -1 choose again.
int file_levels(SystemSettings& s, float* levels, int scheme) {
    // Schemes 1 and 4 look for "*.val" files, the others for "*.vbw", in the program folder.
    make_path(s.program_dir, scheme == 1 || scheme == 4 ? "*.val" : "*.vbw", s.file_name,
              sizeof s.file_name);
    model::copy_text(s.file_title, sizeof s.file_title, "Read contour values file");
    if (!open_file_dialog(s.file_name, s.file_title, s.initial_dir)) {
        ::beep();
        return display::ask("I cannot find the file with the contour values!\n"
                            "Do you want to select the contour intervals again?",
                            "Select contour intervals again",
                            ui::mb_yesno | ui::mb_iconquestion) == ui::id_yes
                   ? -1
                   : 0;
    }
    // An unreadable or refused file returns 0, which ask_contours returns as it is.
    return read_contour_values_file(s.file_name, levels);
}

} // namespace

namespace {

// The levels each select_contours of the last display chose, in call order, and the next one a
// replay hands out (-1: no replay runs).
std::vector<std::vector<float>> chosen_levels;
int replay_next = -1;
bool new_display = false; // the next choice starts the list of a new display

int ask_contours(ProgDisplay& d, SystemSettings& system, float data_min, float data_max,
                 float* levels, int level_scheme) {
    for (;;) {
        // Positive data get the full choice dialog, other data the one without logarithmic
        // choices.
        d.contour_dialog_result =
            data_min > 0.0f
                ? ui::run_dialog(ContourChoiceBox, contour_dialog(d, ContourChoiceBoxProc))
                : ui::run_dialog(ContourNegBox, contour_dialog(d, ContourNegBoxProc));
        if (d.contour_dialog_result != 1) return 0;
        // The logarithmic choices 2 and 4 need positive data and become linear otherwise.
        if (data_min <= 0.0f && (d.contour_choice == 2 || d.contour_choice == 4))
            d.contour_choice = 1;
        const int n = set_ncontours(level_scheme);
        int result = 0;
        switch (d.contour_choice) {
        case 1:
        case 2:
        case 3:
        case 4:
            // choose_contours returns 2 when cancelled, which becomes 0.
            return choose_contours(d, n, levels, d.contour_choice, data_max, data_min) == 2 ? 0 : n;
        case 5:
            result = typed_levels(d, n, levels, level_scheme, data_min, data_max);
            break;
        default:
            result = file_levels(system, levels, level_scheme);
            break;
        }
        // -1 from the typed-values or file branch opens the choice dialog again.
        if (result >= 0) return result;
    }
}

} // namespace

// A replay starts at the first kept list, and the destructor ends it, so one runs only while such
// an object exists.
ContourReplay::ContourReplay() {
    replay_next = 0;
}

ContourReplay::~ContourReplay() {
    replay_next = -1;
}

bool contour_replay_running() {
    return replay_next >= 0;
}

// Inside a replay the kept lists stay. Outside one, the list is only marked, and the next kept
// choice clears it, so a first choice that is cancelled leaves the previous display's list in
// place.
void forget_contour_choices() {
    if (replay_next < 0) new_display = true;
}

// Clears the kept lists at once, unlike forget_contour_choices.
void drop_contour_choices() {
    chosen_levels.clear();
    new_display = false;
}

int select_contours(ProgDisplay& d, SystemSettings& system, float data_min, float data_max,
                    float* levels, int level_scheme) {
    if (replay_next >= 0) {
        // Each call in a replay takes the next kept list in order; an empty list returns 0, as its
        // choice did.
        if (std::size_t(replay_next) < chosen_levels.size()) {
            const std::vector<float>& kept = chosen_levels[std::size_t(replay_next++)];
            std::copy(kept.begin(), kept.end(), levels);
            return int(kept.size());
        }
        // Past the kept lists the levels are chosen without dialogs, logarithmic for positive data
        // and linear otherwise, and nothing is kept.
        const int n = set_ncontours(level_scheme);
        return choose_contours(d, n, levels, data_min > 0.0f ? 2 : 1, data_max, data_min) == 2 ? 0
                                                                                               : n;
    }
    const int n = ask_contours(d, system, data_min, data_max, levels, level_scheme);
    // A later choice cancelled is kept as none, so that a replay leaves out the same pages.
    if (n > 0 || !new_display) {
        // Example: a display whose pages choose levels A, cancel, then choose B keeps A, an empty
        // list and B.
        if (new_display) chosen_levels.clear();
        new_display = false;
        // A non-positive n stores an empty list.
        chosen_levels.emplace_back(levels, levels + std::max(0, n));
    }
    return n;
}
