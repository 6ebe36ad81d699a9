// The data file of user-defined configurations: the general-array layout with electrode x and
// depth, borehole electrode lists, noise, water and topography.
#include "forward/configurations/configurations.h"

#include "forward/datafile.h"
#include "forward/noise.h"
#include "model/globals.h"
#include "model/model_settings.h"
#include "model/records.h"
#include "model/services.h"
#include "model/text_format.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace forward {

namespace {

// The values of one data line, noise included.
struct LineValues {
    float rho = 0, e_rho = 0; ///< apparent resistivity and its error
    float r = 0, e_r = 0;     ///< resistance V / a and its error
    float ip = 0, e_ip = 0;   ///< apparent IP and its error
};

// Holds what add_noise and build share. Call add_noise before build, because only add_noise fills
// values_, which build reads line by line. build may be called more than once, and each call
// starts from an empty out_.
class ConfigDataText {
  public:
    ConfigDataText(ModelSettings& m, const ConfigurationFile& f, ConfigData& data,
                   bool all_boreholes)
        : m_(m), f_(f), data_(data), all_boreholes_(all_boreholes), a_(m.unit_spacing) {
        // Only configurations with a datum (count 2 or more) are written. The w-th line written is
        // data.data[formed_[w]]. With counts 0, 4, 2, formed_ is {1, 2}.
        for (std::size_t k = 0; k < data.data.size(); ++k)
            if (data.data[k].count >= 2) formed_.push_back(k);
    }
    std::size_t count() const { return formed_.size(); }
    /// Draws the deviates and applies the noise of the record (voltage noise: its dialog, the
    /// changed values and noise_level 0); false when the voltage-noise dialog was cancelled.
    bool add_noise();
    /// The whole file; `resistivity` chooses apparent resistivities over resistances.
    std::string build(bool resistivity);
    bool boreholes() const { return m_.nborehole_nodes > 0; }

  private:
    ModelSettings& m_;
    const ConfigurationFile& f_;
    ConfigData& data_;
    const bool all_boreholes_;
    // The model's unit spacing. Resistances are V / a_, and the electrode, borehole, topography
    // and water positions (kept in unit spacings) are multiplied by it.
    const float a_;
    std::vector<std::size_t> formed_;
    std::vector<LineValues> values_;
    float level_ = 0.0f; ///< percentage noise level (fraction), 0 after voltage noise
    // Mean of |ln(noisy rho / noise-free rho)| over the written lines. Only the voltage-noise
    // branch sets it, and the trailer reports it as a percentage.
    double mean_log_ = 0.0;
    std::string out_;

    bool has_ip() const { return m_.nip > 0; }
    bool water() const { return m_.zwatermax != 0.0f; }
    // Voltage noise leaves level_ at 0, so error columns only follow percentage noise, and only
    // with save_noise 1.
    bool errors() const { return level_ > 0.0f && m_.save_noise == 1; }
    void header(bool resistivity);
    void electrode_lists();
    void data_line(std::size_t w, bool resistivity);
    void trailer();
};

// Each line starts from its noise-free values (r = V / a_), so values_ is complete even when there
// is no noise to add.
bool ConfigDataText::add_noise() {
    const std::size_t n = formed_.size();
    values_.assign(n, LineValues{});
    for (std::size_t w = 0; w < n; ++w) {
        const ConfigDatum& d = data_.data[formed_[w]];
        values_[w] = {d.rho, 0.0f, float(d.v / a_), 0.0f, d.ip, 0.0f};
    }
    const float p = m_.noise_level;
    if (!(p > 0.0f) || n == 0) return true;
    // Two deviates per line: g[w] for the resistivity and g[n + w] for the IP. The voltage branch
    // uses only the first n.
    std::vector<float> g(2 * n);
    gaussian_noise_array(int(2 * n), g.data());
    // Percentage noise. One relative error e scales both rho and r, so either output choice
    // carries the same noise. For example, e = 0.02 turns rho 100 into 102 with e_rho 2.
    if (m_.noise_model == 0) {
        level_ = p;
        for (std::size_t w = 0; w < n; ++w) {
            LineValues& v = values_[w];
            // A deviate that would change a value's sign is drawn again.
            const float e = p * deviate_within(g[w], p, v.rho);
            const float e2 = p * deviate_within(g[n + w], p, v.ip, 1000.0f);
            v.e_rho = std::fabs(e * v.rho), v.e_r = std::fabs(e * v.r);
            v.rho *= 1.0f + e, v.r *= 1.0f + e;
            v.e_ip = std::fabs(e2 * v.ip), v.ip *= 1.0f + e2;
        }
        return true;
    }
    // n is above 0 here, so smallest is always replaced by a real |V|.
    float smallest = INFINITY, largest = 0.0f;
    for (const std::size_t k : formed_) {
        smallest = std::min(smallest, float(std::fabs(data_.data[k].v)));
        largest = std::max(largest, float(std::fabs(data_.data[k].v)));
    }
    // The dialog shows the potentials of the configurations; the model keeps those of its own
    // datum list.
    const float kept[2] = {m_.min_potential, m_.max_potential};
    // Both limits are restored right after the dialog, whether it was accepted or cancelled,
    // before the answer is acted on.
    m_.min_potential = smallest, m_.max_potential = largest;
    const bool accepted = ui::run_dialog(VoltNoiseDiaBox, VoltNoiseDiaBoxProc) == 1;
    m_.min_potential = kept[0], m_.max_potential = kept[1];
    if (!accepted) return false;
    const double amplitude = double(m_.noise_amplitude) * a_;
    double log_sum = 0.0;
    for (std::size_t w = 0; w < n; ++w) {
        ConfigDatum& d = data_.data[formed_[w]];
        // The noisy potential keeps the sign of the noise-free one.
        const float dv = deviate_within(g[w], float(amplitude / d.v), 1.0f);
        // The noise goes onto the potential sum. Apparent resistivity then follows as v k and
        // resistance as v / a_, so both columns agree.
        const double v = d.v + dv * amplitude;
        const float rho = float(v * d.k);
        // A line where either value is not positive adds nothing to the sum but still counts in n,
        // which lowers the mean.
        if (rho > 0.0f && d.rho > 0.0f) log_sum += std::fabs(std::log(rho / d.rho));
        values_[w].rho = rho;
        values_[w].r = float(v / a_);
        // Unlike percentage noise, voltage noise writes the noisy rho and V back into the caller's
        // data.
        d.rho = rho;
        d.v = v;
    }
    mean_log_ = log_sum / double(n);
    // The record's noise_level becomes 0, and the trailer reports this noise from noise_amplitude
    // and mean_log_.
    m_.noise_level = 0.0f;
    return true;
}

std::string ConfigDataText::build(bool resistivity) {
    out_.clear();
    header(resistivity);
    for (std::size_t w = 0; w < formed_.size(); ++w)
        data_line(w, resistivity);
    trailer();
    return out_;
}

// With boreholes, the code is 12 for apparent resistivity or 13 for resistance, then the count and
// 2. Without boreholes, the code is 11, then the measurement type, then the count followed by 2
// with water or 1 without.
void ConfigDataText::header(bool resistivity) {
    model::appendf(out_, "%s\n", f_.title.c_str());
    model::append_values(out_, "%.3f\n", {a_}, true);
    if (m_.electrode_type == 1) out_ += "Electrode Type (0=point,1=line,2=finite)\n1\n";
    const int n = int(formed_.size());
    if (boreholes()) {
        out_ += resistivity ? "12\n" : "13\n";
        model::appendf(out_, "%d\n2\n", n);
    } else {
        out_ += "11\n0\nType of measurement (0=app. resistivity,1=resistance)\n";
        out_ += resistivity ? "0\n" : "1\n";
        model::appendf(out_, water() ? "%d\n2\n" : "%d\n1\n", n);
    }
    // IP data add the chargeability block; otherwise a single 0 is written.
    out_ += has_ip() ? "1\nChargeability\nmsec\n0.1,1.0\n" : "0\n";
    if (boreholes()) electrode_lists();
    if (errors())
        out_ +=
            "Error estimate for data present\nType of error estimate (0=same unit as data)\n0\n";
    if (boreholes()) out_ += "Measured Data\n";
}

// Surface electrodes sit at i × a_ at depth 0. Without all_boreholes exactly two boreholes are
// listed, and a missing one is written with 0 electrodes. k runs on through borehole_x and
// borehole_z, so each borehole's electrodes follow those of the one before.
void ConfigDataText::electrode_lists() {
    model::appendf(out_, "Surface Electrodes\n%d\n", m_.nelec);
    for (int i = 0; i < m_.nelec; ++i)
        model::append_values(out_, "%10.3f, 0.0\n", {float(i) * a_}, true);
    const int listed = all_boreholes_ ? m_.nboreholes : 2;
    if (all_boreholes_) model::appendf(out_, "Number of boreholes\n%d\n", m_.nboreholes);
    if (m_.borehole_type == 1) out_ += "Inclined boreholes present\n";
    int k = 0;
    for (int b = 0; b < listed; ++b) {
        const int count = b < m_.nboreholes ? m_.issbor[b] : 0;
        model::appendf(out_, "Borehole %d Electrodes\n%d\n", b + 1, count);
        for (int e = 0; e < count; ++e, ++k)
            model::append_values(out_, "%10.3f,%10.3f\n",
                                 {m_.borehole_x[k] * a_, m_.borehole_z[k] * a_}, true);
    }
}

// order is indexed by count - 2: 2 writes C1 P1, 3 writes C1 P1 P2, 4 writes C1 C2 P1 P2. A -1
// ends the row. Positions use the file's spacing, not a_.
void ConfigDataText::data_line(std::size_t w, bool resistivity) {
    const std::size_t k = formed_[w];
    const ConfigDatum& d = data_.data[k];
    const float s = f_.spacing;
    model::appendf(out_, "%1d ", d.count);
    const int order[3][4] = {{c1, p1, -1, -1}, {c1, p1, p2, -1}, {c1, c2, p1, p2}};
    for (int i = 0; i < 4; ++i) {
        const int e = order[d.count - 2][i];
        if (e < 0) break;
        model::append_values(out_, i ? "  %10.3f,%10.3f" : "%10.3f,%10.3f",
                             {d.x[e] * s, d.z[e] * s}, true);
    }
    const LineValues& v = values_[w];
    if (resistivity) {
        model::append_values(out_, " %10.4f", {v.rho}, true);
        if (errors()) model::append_values(out_, " %10.4f", {v.e_rho}, true);
    } else {
        // Resistances are written in exponent form; apparent resistivities and errors in fixed
        // form.
        model::appendf(out_, " %12.4e", double(v.r));
        if (errors()) model::append_values(out_, " %10.4f", {v.e_r}, true);
    }
    if (has_ip()) {
        model::append_values(out_, " %10.4f", {v.ip}, true);
        if (errors()) model::append_values(out_, " %10.4f", {v.e_ip}, true);
    }
    out_ += "\n";
}

// Water, topography and plain files each end differently. Then comes the five-zero line and a note
// of the noise added, if any.
void ConfigDataText::trailer() {
    if (water()) {
        // The topography list is not written with water.
        out_ += "0\n0\n1\n";
        // The writer of any number of boreholes has no IP column in the layer lines.
        append_water_layers(out_, m_, a_, has_ip() && !all_boreholes_);
        // 1 when the geometric-factor type is 0, otherwise 0.
        out_ += m_.geometric_factor_type == 0 ? "1\n" : "0\n";
    } else if (m_.tflag > 0) {
        model::appendf(out_, "Topography in separate list\n%d\n%d\n", m_.tflag, m_.ntopo);
        for (int i = 0; i < m_.ntopo; ++i)
            model::append_values(out_, "%9.3f,%9.3f\n", {m_.elec_x[i] * a_, m_.elec_z[i] * a_},
                                 true);
        out_ += "1\n";
    } else {
        out_ += "0\n0\n";
    }
    out_ += "0,0,0,0,0\n\n";
    if (m_.noise_model == 0 && level_ > 0.0f)
        model::append_values(
            out_, "Percentage random noise added to apparent resistivity values is %.2f%%\n",
            {double(level_) * 100.0}, true);
    else if (m_.noise_model != 0 && mean_log_ > 0.0)
        model::append_values(out_,
                             "Voltage noise added %.3f mV\nAverage noise level added %.2f%%\n",
                             {double(m_.noise_amplitude) * 1000.0, mean_log_ * 100.0}, true);
}

// The steps run in order: the water refusal, the empty check, then the noise (which can be
// cancelled and can change data), then the save. The Yes/No question is asked inside the callback
// given to save_text_file, and its answer picks the text that is built.
ConfigSave write_configuration_data(ModelSettings& m, const ConfigurationFile& f, ConfigData& data,
                                    bool all_boreholes) {
    // Refused before the noise: a refusal changes nothing.
    if (m.zwatermax != 0.0f && m.geometric_factor_type == 1) {
        model::report_error(model::Shown::box, "Error Message",
                            "For this array, you need to use the surface geometric\nfactor for "
                            "models with underwater electrodes!\nUse the 'Options' menu to "
                            "change this setting.");
        return ConfigSave::refused_water;
    }
    ConfigDataText text(m, f, data, all_boreholes);
    char message[1400];
    const int n = int(data.data.size());
    // No line to write: a message, and data is untouched.
    if (text.count() == 0) {
        std::snprintf(message, sizeof message,
                      "None of the %d array configurations gives an apparent\nresistivity value: "
                      "no data file is written.",
                      n);
        model::show_message(message, "Message");
        return ConfigSave::nothing;
    }
    if (!all_boreholes) model::trace("Save_AppResis\n");
    if (!text.add_noise()) return ConfigSave::cancelled;
    const char* path = m.general_array_file;
    const bool saved = save_text_file(path, [&] {
        const char* question =
            text.boreholes()
                ? "For borehole data, you can save the results\nas apparent resistivity or "
                  "resistance values.\nTo save as apparent resistivity values, click Yes.\nTo "
                  "save as resistance values, click No."
                : "For general array, you can save the results\nas apparent resistivity or "
                  "resistance values.\nTo save as apparent resistivity values, click Yes.\nTo "
                  "save as resistance values, click No.";
        const bool resistivity =
            model::ask_message(question, "Save Apparent Resistivity?",
                               ui::mb_yesno | ui::mb_iconquestion) == ui::id_yes;
        return text.build(resistivity);
    });
    if (!saved) return ConfigSave::failed;
    // The count of lines left out is appended only when the first message fit the buffer. For
    // example, 20 configurations with 17 formed add "3 of the 20".
    int length = std::snprintf(message, sizeof message,
                               "Apparent resistivity values saved in file\n%s.", path);
    const int left_out = n - int(text.count());
    if (left_out > 0 && length > 0 && std::size_t(length) < sizeof message)
        std::snprintf(message + length, sizeof message - std::size_t(length),
                      "\n%d of the %d array configurations gave no value\nand are left out.",
                      left_out, n);
    model::ask_message(message, "ORBANTEL format", ui::mb_ok | ui::mb_iconinformation);
    return ConfigSave::written;
}

} // namespace

} // namespace forward

forward::ConfigSave save_general_array_data(ModelSettings& m, const forward::ConfigurationFile& f,
                                            forward::ConfigData& data) {
    // false: only the first two boreholes are listed.
    return forward::write_configuration_data(m, f, data, false);
}

forward::ConfigSave save_general_array_data_nbor(ModelSettings& m,
                                                 const forward::ConfigurationFile& f,
                                                 forward::ConfigData& data) {
    // true: every borehole of the model is listed.
    return forward::write_configuration_data(m, f, data, true);
}
