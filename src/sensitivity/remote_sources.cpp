// The remote electrodes' sources of the block sensitivities.
#include "sensitivity/remote_sources.h"

#include "fdsolve/electrode_nodes.h"
#include "fdsolve/transform.h"
#include "matrix/chunkfile.h"
#include "model/services.h"
#include "platform/sys/thread_pool.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

template <class T> bool read_values(std::FILE* file, T* values, std::size_t count) {
    return count == 0 || std::fread(values, sizeof(T), count, file) == count;
}

// The program's transform of one remote point from its samples v (nk wavenumbers k), by the
// routine that transforms the remote electrodes' potentials of the data.
double point_potential(const double* k, int nk, const double* v, double d, double s, double h,
                       double limit, bool ratio) {
    fd::RemotePoint p;
    p.d = d, p.s = s, p.h = h;
    p.limit = {limit, fd::StrikeWeights::no_limit};
    p.ratio = ratio;
    const std::vector<fd::RemotePoint> points(1, p);
    double out = 0.0;
    if (fd::transform_remote_points(points, v, 1, nk, k, false, &out, 1) != 0) return std::nan("");
    return out;
}

} // namespace

int RemoteSources::read_error() {
    model::show_message("Error in reading remote sources file", "Error Message");
    return 4;
}

bool RemoteSources::read_head(const float* k, int nk, int electrodes, long long nodes,
                              long long cells) {
    std::int32_t counts[5] = {};
    std::int64_t table_nodes = 0;
    if (!read_values(file_.get(), counts, 5) || !read_values(file_.get(), &table_nodes, 1))
        return false;
    n_ = counts[0], nk_ = counts[1], stride_ = counts[2], ntables_ = counts[3];
    const int npoints = counts[4];
    nodes_ = table_nodes;
    // The file of this run: its electrodes, wavenumbers and mesh.
    if (n_ != electrodes || nk_ != nk || stride_ != fd::remote_entries(n_) || ntables_ != 8 ||
        nodes_ != nodes || npoints < 0 || npoints > 8 * (n_ + 2))
        return false;
    k_.resize(std::size_t(nk_));
    if (!read_values(file_.get(), k_.data(), k_.size())) return false;
    for (int i = 0; i < nk_; ++i)
        if (float(k_[std::size_t(i)]) != k[i]) return false;
    points_.resize(std::size_t(npoints));
    of_value_.assign(std::size_t(2 * n_ + 1), {});
    for (int j = 0; j < npoints; ++j) {
        Point& p = points_[std::size_t(j)];
        std::int32_t index[2] = {};
        double values[5] = {};
        if (!read_values(file_.get(), index, 2) || !read_values(file_.get(), values, 5))
            return false;
        p.sample = index[0], p.value = index[1];
        p.d = values[0], p.s = values[1], p.h = values[2], p.limit = values[3];
        p.share = values[4];
        if (p.sample < 0 || p.sample >= stride_ || p.value < 0 || p.value > 2 * n_) return false;
        // A point at a side of a remote electrode, or at C2's points beside it, takes the ratio
        // rule in the section plane too, as the data's transform takes it
        // (fd::add_surface_points, fd::add_between_points).
        const fd::RemoteEntry entry = fd::remote_entry(n_, p.sample);
        p.ratio = entry.side >= 0 || entry.near >= 0;
        std::int32_t count = 0;
        if (!read_values(file_.get(), &count, 1) || count < 0 || count > 16) return false;
        p.cells.resize(std::size_t(count));
        for (LimitCell& c : p.cells) {
            std::int32_t cell = 0;
            if (!read_values(file_.get(), &cell, 1) || !read_values(file_.get(), &c.derivative, 1))
                return false;
            if (cell < 0 || cell >= cells) return false;
            c.cell = cell;
        }
        of_value_[std::size_t(p.value)].push_back(j);
    }
    return true;
}

void RemoteSources::set_own_shares(const Remotes& remotes) {
    // The points of another electrode's sample (an electrode alike from a remote electrode
    // taking the other's point), and the own points of the electrodes that take one.
    const auto other = [&](const Point& p) {
        const fd::RemoteEntry entry = fd::remote_entry(n_, p.sample);
        return entry.electrode >= 0 && entry.source * n_ + entry.electrode != p.value;
    };
    for (Point& p : points_)
        p.own_share = other(p) ? 0.0 : p.share;
    for (std::size_t value = 0; value < of_value_.size(); ++value) {
        const std::vector<int>& of = of_value_[value];
        bool takes_other = false;
        int side[2] = {-1, -1};
        for (const int j : of) {
            const Point& p = points_[std::size_t(j)];
            const fd::RemoteEntry entry = fd::remote_entry(n_, p.sample);
            takes_other = takes_other || other(p);
            if (entry.side >= 0 && int(value) < 2 * n_) side[entry.side] = j;
        }
        for (const int j : of) {
            Point& p = points_[std::size_t(j)];
            if (takes_other && fd::remote_entry(n_, p.sample).electrode >= 0 && !other(p))
                p.own_share = 1.0;
        }
        // An electrode within the sides of a remote electrode: its sides' shares by how near
        // it stands to each.
        if (side[0] < 0 || side[1] < 0) continue;
        const int which = int(value) / n_, e = int(value) % n_;
        const auto along = [&](int j) {
            const double d = points_[std::size_t(j)].d;
            return std::sqrt(std::max(d * d - remotes.below * remotes.below, 0.0));
        };
        const double after =
            fd::side_after(e - remotes.at[which], along(side[0]), along(side[1]),
                           fd::side_distance(remotes.strike[which], remotes.below));
        points_[std::size_t(side[0])].own_share = 1.0 - after;
        points_[std::size_t(side[1])].own_share = after;
    }
    mirrored_[0] = mirrored_[1] = false;
    for (const Point& p : points_)
        if (p.own_share != p.share) mirrored_[std::min(p.value / std::max(n_, 1), 1)] = true;
}

int RemoteSources::open(const char* path, const float* k, int nk, int electrodes, long long nodes,
                        long long cells, const std::vector<char>& needed, const Remotes& remotes) {
    file_.reset(std::fopen(path, "rb"));
    if (!file_) {
        char text[600];
        std::snprintf(text, sizeof text, "Error in opening file\n%s", path);
        model::show_message(text, "Error Message");
        return 1;
    }
    if (!read_head(k, nk, electrodes, nodes, cells)) return read_error();
    set_own_shares(remotes);
    tables_start_ = std::ftell(file_.get());
    const std::size_t per_table = std::size_t(nodes_);
    std::vector<double> rows(std::size_t(nk_) * std::size_t(stride_));
    if (!tables_.allocate(std::size_t(ntables_) * per_table)) {
        model::show_message("Insufficient memory for the remote electrodes' sources.",
                            "Memory error");
        return 3;
    }
    for (int i = 0; i < nk_; ++i) {
        if (!read_values(file_.get(), rows.data() + std::size_t(i) * std::size_t(stride_),
                         std::size_t(stride_)))
            return read_error();
        const long long count = (long long)ntables_ * nodes_;
        if (read_array_chunked(file_.get(), tables_.get(), count) != count) return read_error();
    }
    if (std::fseek(file_.get(), tables_start_, SEEK_SET) != 0) return read_error();
    // The change of each remote value from the file's shares to the own points'.
    own_change_.assign(of_value_.size(), 0.0);
    for (const Point& p : points_) {
        if (p.own_share == p.share) continue;
        std::vector<double> v(static_cast<std::size_t>(nk_));
        for (int i = 0; i < nk_; ++i)
            v[std::size_t(i)] = rows[std::size_t(i) * std::size_t(stride_) + std::size_t(p.sample)];
        const double y = point_potential(k_.data(), nk_, v.data(), p.d, p.s, p.h, p.limit, p.ratio);
        if (std::isfinite(y)) own_change_[std::size_t(p.value)] += (p.own_share - p.share) * y;
    }
    // The derivative of each point's potential with respect to each of its samples and its
    // limit, by central differences of the transform over a millionth of each.
    weights_.assign(points_.size() * std::size_t(nk_), 0.0);
    sys::run_in_parallel(int(points_.size()), sys::pool_threads(), [&](int, int j) {
        Point& p = points_[std::size_t(j)];
        if (std::size_t(p.value) >= needed.size() || !needed[std::size_t(p.value)]) {
            p.cells.clear();
            return;
        }
        std::vector<double> v(static_cast<std::size_t>(nk_));
        for (int i = 0; i < nk_; ++i)
            v[std::size_t(i)] = rows[std::size_t(i) * std::size_t(stride_) + std::size_t(p.sample)];
        for (int i = 0; i < nk_; ++i) {
            const double keep = v[std::size_t(i)], step = 1e-6 * std::fabs(keep);
            if (!(step > 0.0)) continue;
            v[std::size_t(i)] = keep + step;
            const double up =
                point_potential(k_.data(), nk_, v.data(), p.d, p.s, p.h, p.limit, p.ratio);
            v[std::size_t(i)] = keep - step;
            const double down =
                point_potential(k_.data(), nk_, v.data(), p.d, p.s, p.h, p.limit, p.ratio);
            v[std::size_t(i)] = keep;
            const double w = pi * (up - down) / (2.0 * step);
            weights_[std::size_t(j) * std::size_t(nk_) + std::size_t(i)] =
                std::isfinite(w) ? w : 0.0;
        }
        // And with respect to its limit, which the cells about its two ends change.
        const double step = 1e-6 * std::fabs(p.limit);
        double by_limit = 0.0;
        if (!p.cells.empty() && step > 0.0) {
            const double up =
                point_potential(k_.data(), nk_, v.data(), p.d, p.s, p.h, p.limit + step, p.ratio);
            const double down =
                point_potential(k_.data(), nk_, v.data(), p.d, p.s, p.h, p.limit - step, p.ratio);
            by_limit = pi * (up - down) / (2.0 * step);
            if (!std::isfinite(by_limit)) by_limit = 0.0;
        }
        for (LimitCell& c : p.cells)
            c.derivative *= by_limit;
    });
    return 0;
}

int RemoteSources::next_wavenumber() {
    std::vector<double> row(static_cast<std::size_t>(stride_));
    if (!read_values(file_.get(), row.data(), row.size())) return read_error();
    const long long count = (long long)ntables_ * nodes_;
    if (read_array_chunked(file_.get(), tables_.get(), count) != count) return read_error();
    return 0;
}

RemoteSources::SampleFields RemoteSources::fields(int j) const {
    const fd::RemoteEntry entry = fd::remote_entry(n_, points_[std::size_t(j)].sample);
    SampleFields f;
    f.source = entry.source;
    if (entry.electrode >= 0)
        f.electrode = entry.electrode + 1;
    else if (entry.at_c2)
        f.table = 0; // C2's own
    else if (entry.near >= 0)
        f.table = 6 + entry.near; // the unit source at C2's point beside it
    else
        f.table = 2 + 2 * entry.source + entry.side; // the unit source at the side
    return f;
}
