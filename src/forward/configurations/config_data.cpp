// Apparent values of user-defined configurations from the potential tables: the electrode
// lookups, the potential and geometric sums, and the datum list.
#include "forward/apparent.h"
#include "forward/configurations/configurations.h"
#include "forward/mesh_reach.h"
#include "forward/solver_chain.h"

#include "model/globals.h"
#include "model/model_settings.h"
#include "model/records.h"
#include "model/services.h"
#include "model/utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// 4 pi with the single-precision pi of the apparent-value routines.
constexpr double four_pi = 4.0 * 3.141593;

// Last k in 0..count-1 whose depth lies within 0.01 of z.
int last_depth_match(float z, const float* bz, int count) {
    int found = 0;
    for (int k = 0; k < count; ++k)
        if (std::fabs(bz[k] - z) < 0.01f) found = k + 1;
    return found;
}

} // namespace

int find_model_electrode(float x, float z, const ModelSettings& m, int s, int a, int b,
                         const float* bx1, const float* bz1, const float* bx2, const float* bz2) {
    if (m.borehole_type == 1) {
        int found = 0;
        for (int k = 0; k < a + b; ++k) {
            const ElectrodeNode& e = m.electrode_table[s + k];
            if (std::fabs(e.x - x) < 0.001f && std::fabs(e.z - z) < 0.001f) found = s + k + 1;
        }
        return found;
    }
    if (a > 0 && x == bx1[0]) {
        const int k = last_depth_match(z, bz1, a);
        return k ? s + k : 0;
    }
    if (b > 0 && x == bx2[0]) {
        const int k = last_depth_match(z, bz2, b);
        return k ? s + a + k : 0;
    }
    return 0;
}

int find_borehole_electrode(float x, float z, const ModelSettings& m, int start) {
    int found = 0;
    for (int k = 0; k < m.nborehole_nodes; ++k) {
        bool match;
        if (m.borehole_type == 1) {
            const ElectrodeNode& e = m.electrode_table[m.nelec + k];
            match = std::fabs(e.x - x) < 0.001f && std::fabs(e.z - z) < 0.001f;
        } else {
            const float dx = x - m.borehole_x[k], dz = z - m.borehole_z[k];
            match = dx * dx + dz * dz < 0.001f;
        }
        if (match) found = start + k + 1;
    }
    return found;
}

float image_point_source_term(float x1, float z1, float x2, float z2) {
    const float dx = x1 - x2;
    return 1.0f / std::sqrt(dx * dx + (z1 - z2) * (z1 - z2)) +
           1.0f / std::sqrt(dx * dx + (z1 + z2) * (z1 + z2));
}

namespace forward {

namespace {

using Pair = std::pair<int, int>;
// The four current-potential pairs with their signs.
constexpr struct {
    int c, p;
    double sign;
} pairs[4] = {{c1, p1, 1.0}, {c1, p2, -1.0}, {c2, p1, -1.0}, {c2, p2, 1.0}};

// Where model electrode n (1-based) stands, unit spacings: the surface electrodes from x = 0 one
// spacing apart, the borehole electrodes at their x and depth below the surface (the water floor).
void model_position(const ModelSettings& m, int n, float& x, float& z) {
    if (n <= m.nelec) {
        x = float(n - 1), z = 0.0f;
        return;
    }
    x = m.borehole_x[n - m.nelec - 1], z = m.borehole_z[n - m.nelec - 1];
}

// The borehole electrode (a model electrode number) of the first `count` nearest (x, z) when
// (x, z) lies within half its distance to the nearest other one (half a unit spacing for a
// single electrode), so that a position between the electrodes of a hole has one electrode
// nearest; 0 when none is that near.
int nearest_borehole_electrode(const ModelSettings& m, float x, float z, int count) {
    int best = -1;
    double best_d = 0.0;
    for (int k = 0; k < count; ++k) {
        const double d = std::hypot(double(x) - m.borehole_x[k], double(z) - m.borehole_z[k]);
        if (best < 0 || d < best_d) best = k, best_d = d;
    }
    if (best < 0) return 0;
    double gap = 1.0;
    bool alone = true;
    for (int k = 0; k < count; ++k) {
        if (k == best) continue;
        const double d = std::hypot(double(m.borehole_x[k]) - m.borehole_x[best],
                                    double(m.borehole_z[k]) - m.borehole_z[best]);
        if (alone || d < gap) gap = d, alone = false;
    }
    return best_d <= 0.5 * gap ? m.nelec + best + 1 : 0;
}

// Model electrode of configuration electrode e, 0 when none. A surface electrode takes the
// nearest of the line (within half a spacing of its ends); a buried one the borehole electrode
// the lookups find, else the one it lies nearest to between the electrodes of the holes.
int electrode_number(const ModelSettings& m, const ArrayConfiguration& c, int e,
                     bool all_boreholes) {
    const float x = c.x[e], z = c.z[e];
    if (z == 0.0f) {
        // Numbers past the surface electrodes belong to borehole electrodes.
        const int n = round_to_int(x) + 1;
        return n >= 1 && n <= m.nelec ? n : 0;
    }
    const int a = m.nboreholes >= 1 ? m.issbor[0] : 0;
    const int b = m.nboreholes >= 2 ? m.issbor[1] : 0;
    const int found = all_boreholes
                          ? find_borehole_electrode(x, z, m, m.nelec)
                          : find_model_electrode(x, z, m, m.nelec, a, b, m.borehole_x, m.borehole_z,
                                                 m.borehole_x + a, m.borehole_z + a);
    if (found) return found;
    return nearest_borehole_electrode(m, x, z, all_boreholes ? m.nborehole_nodes : a + b);
}

// Which electrodes the datum writes: C1 and P1 must match; P2 when it matches; C2 when it and
// P2 match (a datum of C1, C2 and P1 has no line of its own).
int written_count(const ArrayConfiguration& c, const int* n) {
    if (!n[c1] || !n[p1]) return 0;
    if (c.named(p2) && n[p2]) return c.count == 4 && n[c2] ? 4 : 3;
    return 2;
}

bool written(int count, int e) {
    return e == c1 || e == p1 || (e == p2 && count >= 3) || count == 4;
}

// The inverse geometric sum of the written pairs at the datum's positions: 2/r on the surface,
// the direct and image terms below it with the water depth added (unit spacings).
double geometric_sum(const ModelSettings& m, const ConfigDatum& d, int count) {
    bool surface = m.zwatermax == 0.0f || (m.water_present == 1 && m.geometric_factor_type == 0);
    for (int e = 0; e < 4; ++e)
        if (written(count, e) && d.z[e] != 0.0f) surface = false;
    const float water = std::fabs(m.zwatermax);
    double g = 0.0;
    for (const auto& q : pairs) {
        if (!written(count, q.c) || !written(count, q.p)) continue;
        const float dx = d.x[q.c] - d.x[q.p];
        if (surface) {
            g += q.sign * 2.0 /
                 std::sqrt(double(dx) * dx + double(d.z[q.c] - d.z[q.p]) * (d.z[q.c] - d.z[q.p]));
        } else {
            g += q.sign * double(image_point_source_term(d.x[q.c], d.z[q.c] + water, d.x[q.p],
                                                         d.z[q.p] + water));
        }
    }
    return g;
}

// A configuration electrode farther than this from the model electrode whose potentials it
// takes (unit spacings) has been moved onto it, and the run says so: the measured-data reader's
// tolerance for an electrode's place on the line.
constexpr float moved_beyond = 0.01f;

ConfigDatum form_datum(const ModelSettings& m, const ProgLim& limits, const ArrayConfiguration& c,
                       bool all_boreholes) {
    ConfigDatum d;
    for (int e = 0; e < 4; ++e)
        d.number[e] = c.named(e) ? electrode_number(m, c, e, all_boreholes) : 0;
    const int count = written_count(c, d.number);
    if (!count) return d;
    // The potentials are those of the model electrodes: the factor and the data file take
    // their positions, so that a value and its electrodes belong together.
    for (int e = 0; e < 4; ++e) {
        if (!written(count, e)) d.number[e] = 0;
        d.x[e] = c.x[e], d.z[e] = c.z[e];
        if (!d.number[e]) continue;
        model_position(m, d.number[e], d.x[e], d.z[e]);
        if (d.moved < 0 && std::hypot(d.x[e] - c.x[e], d.z[e] - c.z[e]) > moved_beyond) d.moved = e;
    }
    const int big_n = limits.max_electrodes;
    for (const auto& q : pairs) {
        const int i = d.number[q.c], j = d.number[q.p];
        if (!i || !j) continue;
        if (i == j) return ConfigDatum{}; // one electrode as current and potential
        d.v += q.sign * m.potential_table_a[index2d(i, j, big_n)];
        // The IP run's table is read the other way round, as for the standard arrays.
        d.v_ip += q.sign * m.potential_table_a_ip[index2d(j, i, big_n)];
    }
    if (m.electrode_type == 1) {
        d.k = float(line_electrode_geometric_factor(d.x[c1], d.x[c2], d.x[p1], d.x[p2]));
    } else {
        const double g = geometric_sum(m, d, count);
        d.k = g != 0.0 ? float(four_pi / g) : 0.0f;
    }
    d.rho = float(d.v * d.k);
    if (m.nip > 0 && d.v_ip != 0.0 && d.v != 0.0)
        d.ip = float(m.potentials_ip_type == 0 ? 1000.0 * (d.v_ip - d.v) / d.v_ip
                                               : 1000.0 * d.v_ip / d.v);
    const bool ip_ok = m.nip <= 0 || d.v_ip != 0.0;
    if (d.v == 0.0 || d.k == 0.0f || !ip_ok || !std::isfinite(d.rho) || !std::isfinite(d.ip))
        return ConfigDatum{};
    d.count = count;
    return d;
}

const char* const electrode_names[4] = {"C1", "C2", "P1", "P2"};

} // namespace

ConfigData form_configuration_data(const ModelSettings& m, const ProgLim& limits,
                                   const ConfigurationFile& file, bool all_boreholes) {
    ConfigData out;
    out.data.reserve(file.arrays.size());
    for (std::size_t k = 0; k < file.arrays.size(); ++k) {
        out.data.push_back(form_datum(m, limits, file.arrays[k], all_boreholes));
        const ConfigDatum& d = out.data.back();
        if (d.count) ++out.formed;
        if (d.count && d.moved >= 0) ++out.moved;
        if (!all_boreholes)
            model::trace("Array %5d %10.6f %10.6f %10.6f %10.6f   %10.6f %9.4f,%9.4f %10.4f\n",
                         int(k) + 1, file.arrays[k].x[c1], file.arrays[k].x[c2],
                         file.arrays[k].x[p1], file.arrays[k].x[p2], d.v, d.rho, d.ip, d.k);
    }
    return out;
}

bool configurations_in_reach(const ModelSettings& m, const ConfigData& data) {
    // A cylinder model's potentials come from its whole polar mesh, which has no padding.
    if (m.cylinder_model) return true;
    // The span of a configuration is that of its electrodes on the line, as a datum's of the
    // standard arrays is: the mesh reaches every pair a buried electrode makes with any other
    // electrode of the model whatever the data.
    float widest = 0.0f;
    for (const ConfigDatum& d : data.data) {
        float low = 0.0f, high = 0.0f;
        bool any = false;
        for (int e = 0; e < 4; ++e) {
            if (!d.count || d.number[e] < 1 || d.number[e] > m.nelec) continue;
            const float x = d.x[e];
            low = any ? std::min(low, x) : x;
            high = any ? std::max(high, x) : x;
            any = true;
        }
        widest = std::max(widest, high - low);
    }
    // The potentials serve the configurations when the calculation would have taken the same
    // mesh for them as for its own data: that of the model's layering, remote and buried
    // electrodes as well as of the span (padding comes in whole columns and rows, so that a
    // configuration a little wider than the data may need no more of them).
    if (potentials_reach(m, m.potentials_span, widest)) {
        // A configuration of two electrodes is a pole-pole datum, which over a layering the
        // calculation's road does not hold would lose its precision (pole_layers_held).
        const bool poles = std::any_of(data.data.begin(), data.data.end(),
                                       [](const ConfigDatum& d) { return d.count == 2; });
        return !poles || pole_layers_held(m, m.potentials_span, true);
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "The widest configuration spans %.1f unit spacings, but the\npotentials were "
                  "calculated for data up to %.1f unit spacings\nwide: their mesh does not reach "
                  "far enough for it.\nChoose wider data with 'Change array type' and "
                  "calculate\nthe potentials again.",
                  double(widest), double(m.potentials_span));
    model::show_message(text, "Message");
    return false;
}

void say_moved_electrodes(const ConfigurationFile& file, const ConfigData& data) {
    if (data.moved == 0) return;
    std::size_t k = 0;
    while (!(data.data[k].count && data.data[k].moved >= 0))
        ++k;
    const ConfigDatum& d = data.data[k];
    const ArrayConfiguration& c = file.arrays[k];
    const int e = d.moved;
    const double a = file.spacing;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "%d of the %d array configurations have electrodes that\nstand between the "
                  "electrodes of the model. The potentials\nare those of the nearest electrode: "
                  "each such electrode\nis moved onto it, and the geometric factor and the "
                  "data\nfile take the moved position. The first is %s of\nconfiguration %d, "
                  "moved from x = %.3f m, depth %.3f m\nto electrode %d at x = %.3f m, depth "
                  "%.3f m.",
                  data.moved, int(file.arrays.size()), electrode_names[e], int(k) + 1, c.x[e] * a,
                  c.z[e] * a, d.number[e], d.x[e] * a, d.z[e] * a);
    model::show_message(text, "Electrode location error");
}

void store_configuration_data(ModelSettings& m, const ConfigurationFile& file,
                              const ConfigData& data) {
    const float a = file.spacing;
    float* x[4] = {m.c1_x, m.c2_x, m.p1_x, m.p2_x};
    float* z[4] = {m.c1_z, m.c2_z, m.p1_z, m.p2_z};
    std::int32_t* number[4] = {m.datum_c1, m.datum_c2, m.datum_p1, m.datum_p2};
    float smallest = 100000.0f, largest = 0.0f;
    int d = 0;
    for (std::size_t k = 0; k < data.data.size(); ++k) {
        const ConfigDatum& datum = data.data[k];
        if (!datum.count) continue;
        for (int e = 0; e < 4; ++e) {
            const bool in = datum.number[e] != 0;
            number[e][d] = datum.number[e];
            x[e][d] = in ? datum.x[e] * a : 0.0f;
            z[e][d] = in ? datum.z[e] * a : 0.0f;
        }
        m.datum_nelec[d] = datum.count;
        m.datum_gfactor[d] = datum.k;
        m.app_resistivity[d] = datum.rho;
        m.app_ip[d] = datum.ip;
        smallest = std::min(smallest, float(std::fabs(datum.v)));
        largest = std::max(largest, float(std::fabs(datum.v)));
        ++d;
    }
    m.ndata = d;
    m.data_with_remote = 0;
    m.min_potential = smallest;
    m.max_potential = largest;
}

} // namespace forward
