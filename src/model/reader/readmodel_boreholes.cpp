// Model-file section of the boreholes: vertical or inclined boreholes with their electrodes,
// the checks that vertical ones lie on mesh lines, the deepening of the grid below them, and
// the grid lines below a tank floor.
#include "model/reader/readmodel_sections.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace model {

namespace {

// Compares by ASCII case offset, so is_letter('b', 'B') holds because 'B' + ('a' - 'A') is 'b';
// `upper` must be an uppercase letter.
bool is_letter(char c, char upper) {
    return c == upper || c == upper + ('a' - 'A');
}

// Tests of borehole electrode n (running index from 0) against the one before it.
void check_borehole_electrode(ModelReader& r, int n, bool first_of_borehole) {
    const ModelSettings& m = r.model;
    const float x = m.borehole_x[n], z = m.borehole_z[n];
    const std::string where = r.holds_line(r.borehole_at[std::size_t(n)]);
    // The first electrode of each borehole is only checked for depth; returning here keeps it from
    // being compared with the last electrode of the previous borehole, which shares the running
    // index.
    if (first_of_borehole) {
        if (z <= 0.0f)
            r.fail(9, "Data Error",
                   "The depth to the borehole electrode\ncannot be zero or negative!\n%s",
                   where.c_str());
        return;
    }
    // Only vertical boreholes (type 0) must keep one x and strictly increasing z; inclined ones
    // skip these comparisons but still get the depth check below.
    if (m.borehole_type == 0) {
        const float px = m.borehole_x[n - 1], pz = m.borehole_z[n - 1];
        if (x != px)
            r.fail(5, "Data Error",
                   "The x-locations of electrodes %d and\n%d in borehole 1 are not the same!\n"
                   "Sorry, this program presently only\nsupports vertical boreholes.\n%s",
                   n, n + 1, where.c_str());
        if (z < pz)
            r.fail(6, "Data Error",
                   "The z-location of borehole 1 electrode\nnumber %d is less than that of the\n"
                   "previous electrode. The borehole electrodes\nin the data file must be "
                   "arranged\nin ascending order for the z-locations.\n%s",
                   n, where.c_str());
        if (z == pz)
            r.fail(7, "Data Error",
                   "The z-location of borehole 1 electrode\nnumber %d is the same as that of the\n"
                   "previous electrode! The borehole electrodes\ncannot have the same "
                   "z-locations.\n%s",
                   n, where.c_str());
    }
    // Every electrode after a borehole's first, of either borehole type, must also lie below the
    // surface.
    if (z <= 0.0f)
        r.fail(8, "Data Error",
               "Depth of first borehole electrode %d is %.2f.\nThe depth to a borehole electrode "
               "cannot\nbe zero or negative!\n%s",
               n + 1, z, where.c_str());
}

// Vertical borehole electrodes must stand on a node column of the electrode line and on one
// of the depth lines given.
void check_vertical_mesh_lines(ModelReader& r, int count) {
    const ModelSettings& m = r.model;
    // Candidate mesh columns, in unit spacings from the first electrode, are j + k/p; with p = 4
    // and 3 electrodes they are 0, 0.25, 0.5, 0.75, 1, ... up to 2.75.
    const int p = m.nodes_per_spacing;
    for (int n = 0; n < count; ++n) {
        const float x = m.borehole_x[n], z = m.borehole_z[n];
        // From |x|: a position left of the first electrode is on no line of the electrode
        // line either.
        float nearest = std::fabs(x);
        for (int j = 0; j < m.nelec; ++j)
            for (int k = 0; k < p; ++k)
                nearest = std::min(nearest, std::fabs(x - (float(j) + float(k) / float(p))));
        const std::string where = r.holds_line(r.borehole_at[std::size_t(n)]);
        if (nearest > 0.001f)
            r.fail(10, "Error Message",
                   "The x-location for electrode number %d\nin borehole 1 does not fall on a "
                   "mesh line.\n%s",
                   n + 1, where.c_str());
        nearest = z;
        for (int i = 0; i < m.nz_nodes; ++i)
            nearest = std::min(nearest, std::fabs(z - m.depth_lines[i]));
        if (nearest > 0.001f)
            r.fail(11, "Error Message",
                   "The z-location for electrode number %d\nin borehole 1 does not fall on a "
                   "mesh line.\n%s",
                   n + 1, where.c_str());
    }
}

// Every borehole electrode must lie inside the mesh the solvers build.
void check_inside_mesh(ModelReader& r, int count) {
    const ModelSettings& m = r.model;
    // Bounds are taken relative to the node column of the first electrode, the frame the borehole
    // x values use; the bottom is the deepest grid line, including any lines added by deepening.
    const float first = m.node_col_x[m.margin_columns - 1];
    const float left = -first, right = m.node_col_x[m.nx_nodes - 1] - first;
    const float bottom = m.depth_lines[m.ngrid_lines];
    for (int n = 0; n < count; ++n) {
        const float x = m.borehole_x[n], z = m.borehole_z[n];
        if (!(x >= left && x <= right && z <= bottom))
            r.fail(12, "Data Error",
                   "Borehole electrode %d at x = %.2f and depth %.2f\nlies outside the model "
                   "mesh.\n%s",
                   n + 1, x * m.unit_spacing, z * m.unit_spacing,
                   r.holds_line(r.borehole_at[std::size_t(n)]).c_str());
    }
}

// The record is value-initialised first so no field keeps data from an earlier use of that slot;
// read_boreholes checks table room before calling this.
void append_electrode_record(ModelSettings& m, float x, float z) {
    m.electrode_table[m.nelectrode_records] = ElectrodeNode{};
    m.electrode_table[m.nelectrode_records].x = x;
    m.electrode_table[m.nelectrode_records].z = z;
    ++m.nelectrode_records;
}

// Reads every borehole with its electrodes; returns the number of borehole electrodes.
int read_boreholes(ModelReader& r) {
    ModelSettings& m = r.model;
    r.read_line();
    m.nboreholes = r.read_int();
    // Kept at once because the next read moves last_number_at; the error messages point at the
    // count's text.
    const std::int32_t at = r.last_number_at;
    if (m.nboreholes < 0)
        r.fail_at(at, 3, "Data Error", "The number of boreholes is %d!\nIt cannot be negative!\n",
                  m.nboreholes);
    // The count must fit both the configured limit and the capacity of the borehole tables.
    if (m.nboreholes > r.limits.max_boreholes || std::size_t(m.nboreholes) > r.capacity.B)
        r.fail_at(at, 3, "Data Error",
                  "The number of boreholes is %d!\nMaximum number allowed is %d!\n", m.nboreholes,
                  r.limits.max_boreholes);
    m.nborehole_nodes = 0;
    // n counts electrodes across all boreholes, so borehole_x, borehole_z and borehole_at use one
    // running index and the returned total equals nborehole_nodes.
    int n = 0;
    for (int b = 1; b <= m.nboreholes; ++b) {
        r.read_line();
        const int count = r.read_int();
        const std::int32_t count_at = r.last_number_at;
        m.issbor[b - 1] = count;
        r.printf("Number of electrodes in borehole %d is %d.", b, count);
        if (count < 0)
            r.fail_at(count_at, 4, "Data Error",
                      "Number of electrodes in borehole %d is %d.\nIt cannot be negative!", b,
                      count);
        if (count > r.limits.max_borehole_electrodes || std::size_t(count) > r.capacity.E)
            r.fail_at(count_at, 4, "Data Error",
                      "Maximum number of electrodes\nin a borehole is %d.",
                      r.limits.max_borehole_electrodes);
        // Room for the whole borehole is checked before any of its records is appended.
        check_electrode_table_room(r, n + count, count_at);
        for (int e = 0; e < count; ++e, ++n) {
            m.borehole_x[n] = r.read_real() / m.unit_spacing;
            // borehole_at grows with n and stores the text offset of each electrode's x value,
            // which the later checks use to name the line.
            r.borehole_at.resize(std::size_t(n) + 1);
            r.borehole_at[std::size_t(n)] = r.last_number_at;
            m.borehole_z[n] = r.read_real() / m.unit_spacing;
            append_electrode_record(m, m.borehole_x[n], m.borehole_z[n]);
            // The record is already appended when a check fails.
            check_borehole_electrode(r, n, e == 0);
        }
        m.nborehole_nodes += count;
    }
    return n;
}

} // namespace

// Adds three lines growing 1, 1.25 and 1.875 times a step; with the deepest line at 2 and the
// floor at 6 the step is 4 and the new lines lie at 6, 11 and 18.5, so the first lands on the
// floor. max_grid_lines reserves these three rows for a tank model.
void add_tank_floor_lines(ModelReader& r) {
    ModelSettings& m = r.model;
    const float deepest = m.depth_lines[m.ngrid_lines];
    const float floor = m.tank_bottom_z;
    // Nothing is added when the grid already reaches at least one unit below the floor; a gap
    // under one unit still uses a step of 1.
    if (!(deepest < floor + 1.0f)) return;
    const float d = std::max(floor - deepest, 1.0f);
    const float steps[3] = {d, 1.25f * d, 1.875f * d};
    for (float step : steps) {
        m.node_row_dz[m.ngrid_lines] = step;
        m.depth_lines[m.ngrid_lines + 1] = m.depth_lines[m.ngrid_lines] + step;
        ++m.ngrid_lines;
    }
}

void read_borehole_section(ModelReader& r) {
    ModelSettings& m = r.model;
    // Kept so a line that is no borehole caption can be given back to the next section.
    const std::int32_t saved = r.cursor;
    const std::string line = r.read_line();
    // An offset on the caption line just read, used to name that line in messages.
    const std::int32_t caption_at = r.cursor - 1;
    const char first = line.empty() ? '\0' : line[0];
    const char second = line.size() > 1 ? line[1] : '\0';
    // Only the first two letters decide, in either case: "BO..." is vertical, "IN..." inclined.
    const bool vertical = is_letter(first, 'B') && is_letter(second, 'O');
    const bool inclined = is_letter(first, 'I') && is_letter(second, 'N');
    if (vertical || inclined) {
        const std::string where = r.holds_line(caption_at);
        if (m.cylinder_model)
            r.fail(1, "Data Error", "You cannot have boreholes in a cylinder model.\n%s",
                   where.c_str());
        if (m.depths_given != 2)
            r.fail(2, "Data Error",
                   "To include boreholes in your model,\nyou must specify the depth of the grid "
                   "lines.\n%s",
                   where.c_str());
        m.borehole_type = inclined ? 1 : 0;
        r.print(inclined ? "Inclined boreholes." : "Vertical boreholes.");

        // The table holds the surface electrodes, then the borehole electrodes, then the two
        // remote electrodes: take the remote records off and put them back behind.
        ElectrodeNode remote[2] = {};
        // The last two records are taken to be the remote ones; removing them lets the borehole
        // records follow the surface electrodes directly.
        if (m.remote_electrodes) {
            m.nelectrode_records -= 2;
            remote[0] = m.electrode_table[m.nelectrode_records];
            remote[1] = m.electrode_table[m.nelectrode_records + 1];
        }
        const int count = read_boreholes(r);
        if (m.remote_electrodes) {
            m.electrode_table[m.nelectrode_records++] = remote[0];
            m.electrode_table[m.nelectrode_records++] = remote[1];
        }

        for (int i = 0; i < m.nelec; ++i) {
            m.borehole_elec_a[i] = float(i);
            m.borehole_elec_b[i] = 0.0f;
        }
        // Inclined boreholes are not held to mesh lines.
        if (m.borehole_type == 0) check_vertical_mesh_lines(r, count);
        if (m.extend_depth == 1) {
            // Deep enough for the array and below the deepest borehole electrode.
            float deepest = 0.0f;
            for (int n = 0; n < count; ++n)
                deepest = std::max(deepest, m.borehole_z[n]);
            // Resets to the rows given, dropping any deepening read_block_depths made, and deepens
            // again to cover the deepest electrode; with nlev_plus2 = 8 and an electrode at 10 the
            // target is the extend factor times 15.
            m.ngrid_lines = m.ngrid_rows;
            extend_depth_grid(r, m.extend_depth_factor * std::max(m.nlev_plus2, 1.5f * deepest));
        }
        // Run after deepening, so the bottom bound is the extended grid.
        check_inside_mesh(r, count);
    } else {
        // No borehole caption: the cursor goes back so the line is read again by the next section.
        r.cursor = saved;
    }
    // Without depths in the file the floor lines wait for the default depths.
    if (m.tank_model == 1 && m.depths_given == 2) add_tank_floor_lines(r);
}

} // namespace model
