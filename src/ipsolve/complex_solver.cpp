// The complex band solvers in double and single precision, one frame in phases: the set-up that
// every worker shares (coordinates, wavenumbers, electrode nodes and the right-hand sides of the
// solves), then the steps, each one wavenumber of one frequency (assemble, factor, solve every
// source, many at once) on the solver threads, then the transform of each frequency. The
// precision and the transform rules are chosen by the caller.
#include "ipsolve/ipsolve.h"

#include "fdsolve/bessel.h"
#include "fdsolve/spline.h"
#include "fdsolve/transform.h"
#include "fesolve/element.h"
#include "fesolve/solver_common.h"
#include "fesolve/workers.h"
#include "ipsolve/jacobian.h"
#include "ipsolve/transform_cmplx.h"
#include "matrix/band.h"
#include "matrix/band_lanes.h"
#include "model/globals.h"
#include "model/model_settings.h"
#include "model/phase_clock.h"
#include "model/services.h"
#include "model/utilities.h"
#include "platform/sys/page_array.h"
#include "platform/sys/thread_pool.h"
#include "platform/sys/workers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace ip {

Inputs make_inputs(ModelSettings& s, const ProgLim& limits) {
    Inputs in;
    static_cast<fe::Inputs&>(in) = fe::make_inputs(s, limits, nullptr, nullptr, nullptr, nullptr);
    if (in.nelec_total <= in.nelec) {
        in.nelec_total = in.nelec;
        in.nboreholes = 0;
    }
    in.electrode_x = s.driver_elec_2;
    return in;
}

} // namespace ip

namespace {

using sys::PageArray;

// What differs between the solvers besides the precision. Every one takes the section-plane
// tables of the pairs by the ratio rule (pair_tables).
struct Rules {
    int pair_type;   // sortfemcmplx integration type (pairs whose nodes coincide)
    int remote_mode; // inverse_fourier_transform_cmplx_flt mode
    bool jacobian;   // the Jacobian mode (double precision only)
    // The section-plane real part of the pairs the ratio rule takes by the spline of sortfemcmplx
    // and their imaginary part integrated on that spline (spline_phase times it, pair_tables;
    // the remote electrodes' points in the section plane likewise), where the spectral rules take
    // both parts by the ratio rule.
    bool spline_real;
};

// Systems solved together at most; the lanes of a worker: 32 in single precision, 16 in double,
// a row of them the same bytes in either. With 32 lanes in double precision the workers'
// right-hand sides took nearly as much memory as their bands (the 301-electrode spectral line of
// the lines benchmark 301 MiB in all, where 16 lanes take 240 MiB; single precision 188).
template <class T> constexpr int block_lanes = 2 * mx::band_lane_group * 4 / int(sizeof(T));

// The failure codes of a step, reported by the owner from the step's result.
constexpr int step_failed = 1;

// The array whose strike tables hold the potential at the offset itself (offset pole-dipole).
constexpr int offset_pole_dipole = 10;

constexpr double pi = 3.141592653589793;
constexpr double two_over_pi = 0.6366197723675814;

// The phase Im V / Re V of a pair's section-plane potential by the spline of its real part (the
// non-linear IP run, Rules::spline_real), from the first `counted` of its samples re and im over
// the wavenumbers k, the sign of each part's first sample taken out (x_re and x_im receive them
// so): the imaginary part integrated on the spline of ln V of the real part, its end and its
// stalled end, times the ratio of the two parts' samples as a natural spline in k of its own over
// the leading samples where both are positive (fd::scaled_spline_integral_above_first_in_x;
// below the first wavenumber its own low-wavenumber tail), over the real part's integral on the
// same spline (fd::potential_integral). The ratio's spline in ln k read the dipole-dipole IP over
// 20000 ohm-m (m 0.1) 1 m thick on 20 ohm-m (m 0.01) 1.13 and 2.6 % off at 16 and 8 nodes a
// spacing, in k 0.53 and 2.0 %, and was no nearer elsewhere. A multiple of the real part's samples
// gives that multiple. NaN where fewer than two samples are counted, the real part's are not all of
// one sign, or the imaginary part's first two are not.
double spline_phase(const double* k, const double* re, const double* im, int counted, double* x_re,
                    double* x_im) {
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    if (counted < 2) return none;
    const double sign = re[0] < 0.0 ? -1.0 : 1.0, sign_im = im[0] < 0.0 ? -1.0 : 1.0;
    for (int w = 0; w < counted; ++w) {
        x_re[w] = sign * re[w];
        x_im[w] = sign_im * im[w];
        if (!(x_re[w] > 0.0)) return none;
    }
    if (!(x_im[0] > 0.0) || !(x_im[1] > 0.0)) return none;
    const double real = fd::potential_integral(k, x_re, counted, 4);
    const double imaginary = fd::low_wavenumber_tail(k[0], k[1], x_im[0], x_im[1], 0.0).plain +
                             fd::scaled_spline_integral_above_first_in_x(k, x_re, x_im, counted, 4);
    const double phase = sign * sign_im * imaginary / real;
    return std::isfinite(phase) ? phase : none;
}

template <class T>
void solve(const T* ure, const T* uim, int n, T* bre, T* bim, int bw, int first, int last) {
    if constexpr (std::is_same<T, double>::value)
        band_solve_cmplx_dbl(ure, uim, n, bre, bim, bw, first, last);
    else
        band_solve_cmplx_flt(ure, uim, n, bre, bim, bw, first, last);
}

double boundary_ratio(double, float x0, float x1, float z, float* d, float* r, double k) {
    return bessel_ratio_k1_k0_flt(x0, x1, z, d, r, k);
}
double boundary_ratio(float, float x0, float x1, float z, float* d, float* r, double k) {
    double dd = 0, rr = 0;
    const double ratio = bessel_ratio_k1_k0_dbl(x0, x1, z, &dd, &rr, k);
    *d = float(dd);
    *r = float(rr);
    return ratio;
}

// One right-hand side of the solves: a unit current at electrode `source` (1-based), or the
// current of remote electrode `remote` (0 C2, 1 P2) over its nodes; zero before row `first`,
// read from row `last` on.
struct System {
    int first = 0, last = 0;
    int source = 0;
    int remote = -1;
    int count = 0;
    int node[most_electrode_columns] = {};
    float weight[most_electrode_columns] = {};
};

// The matrix of a step, assembled and factored in place: n rows of the run's row length, or of a
// real frequency's step (real) the real part alone in rows of bw + 1.
template <class T> struct Band {
    PageArray<T> re, im;
    PageArray<double> cell_terms; // 10 per kind of cell (when the cells are of few kinds)
    bool real = false;
    int row = 0;
};

// The right-hand sides of a worker's block of solves: n rows of `lanes` systems.
template <class T> struct Lanes { PageArray<T> re, im; };

// The kinds of cells of the mesh: a cell's terms depend only on its width and height as
// differences of the node positions (single precision), so equal ones share their terms.
struct CellKinds {
    std::vector<int> column, row; // kind of column i (1-based, i - 1) and of row j
    int columns = 0, rows = 0;
    // Numbers the distinct values of the n - 1 differences of `at`.
    static int number(const float* at, int n, std::vector<int>& kind, std::vector<float>& value) {
        kind.assign(std::size_t(n - 1), 0);
        value.clear();
        for (int i = 1; i < n; ++i) {
            const float d = at[i] - at[i - 1];
            const auto found = std::find(value.begin(), value.end(), d);
            kind[std::size_t(i - 1)] = int(found - value.begin());
            if (found == value.end()) value.push_back(d);
        }
        return int(value.size());
    }
};

// What one frequency gives: its wavenumber-domain pair and remote values.
struct Values {
    PageArray<float> pairs_re, pairs_im;   // pair p of wavenumber w at w pairs + p
    PageArray<float> remote_re, remote_im; // entry i of wavenumber w at w stride + i
};

// One run of a complex solver over `count` frequencies; T is the precision of the matrix and
// the solves.
template <class T> class ComplexRun {
  public:
    ComplexRun(const ip::Inputs& in, const ip::Frequency* frequencies, int count, Rules rules,
               int* written)
        : in_(in), freq_(frequencies), nfreq_(count), rules_(rules), written_(written) {}
    model::SolverResult execute();

  private:
    model::SolverResult allocate();
    model::SolverResult place_electrodes();
    void place_remote_electrodes();
    model::SolverResult remote_tables(int f);
    bool spline_remote_values(const std::vector<fd::RemotePoint>& points,
                              const std::vector<double>& re, const std::vector<double>& im,
                              std::vector<double>& real, std::vector<double>& imaginary) const;
    void list_systems();
    bool take_lanes(Lanes<T>& w) const;
    bool take_band(Band<T>& b) const;
    int take_workers();
    int band_for(int worker);
    void give_back(int band);
    int step(int worker, int l);
    model::SolverResult assemble(Band<T>& w, int f, float k);
    void add_boundary(Band<T>& w, int f, float k) const;
    void solve_block(const Band<T>& factor, Lanes<T>& lanes, int f, int iw,
                     const std::vector<System>& systems, int b);
    bool solve_blocks(const Band<T>& band, int w, int f, int iw, const std::vector<System>& systems,
                      int l);
    bool stop_now();
    void gather(const Lanes<T>& w, const System& s, int lane, int f, int iw);
    model::SolverResult solve_whole(const Band<T>& band, int worker, int iw);
    // The ratio rule of a pair: the weights it takes, the pair's distance among theirs and the
    // factor that brings their integral to the pair's own distance (none: the pair keeps the
    // interval rules).
    struct PairRule {
        const fd::StrikeWeights* weights = nullptr;
        int d = 1;
        double scale = 1.0;
    };
    void electrode_place(int e, double& x, double& z, double& spacing) const;
    bool prepare_pair_rules();
    bool prepare_weights();
    model::SolverResult transform(int f);
    std::vector<std::complex<double>> electrode_ground(int f) const;
    bool on_surface(int e) const;
    std::complex<double> pair_ground_limit(const std::vector<std::complex<double>>& ground, int i,
                                           int j) const;
    void load_pair(int f, long long p, double* re, double* im) const;
    double plane_part(const PairRule& rule, const double* x, int counted, double limit,
                      double* work) const;
    static int counted_samples(const double* re, int n, double* work);
    void pair_tables(int f);
    std::complex<double> plane_potential(const PairRule& rule, const double* re, const double* im,
                                         int counted, std::complex<double> limit,
                                         double* work) const;
    bool plane_gradient(int i, int j, const std::vector<std::complex<double>>& ground,
                        ip::PairGradient& g) const;
    model::SolverResult finish_jacobian();
    void progress(int done) const;
    void show_sources(int l, int solved) const;

    int node(int column, int row) const { return (column - 1) * in_.nz + row; }
    // Position of the node in 0-based column c and row r: on a mesh under topography that of
    // the node tables, else the column position and the row depth.
    float node_x(int c, int r) const {
        return shaped_ ? in_.node_x[std::size_t(c) * in_.nz + r] : x_[c];
    }
    float node_z(int c, int r) const {
        return shaped_ ? in_.node_z[std::size_t(c) * in_.nz + r] : z_[r];
    }
    bool mesh_is_shaped() const;
    void cell_terms(int i, int j, float kk, double (&terms)[10]) const;
    void number_cell_kinds();
    std::size_t kind_offset(int i, int j) const {
        return 10 * (std::size_t(kinds_.column[std::size_t(i - 1)]) * kinds_.rows +
                     std::size_t(kinds_.row[std::size_t(j - 1)]));
    }
    T sigma_re(int f, int i, int j) const { return freq_[f].sigma_re[index2d(i, j, in_.nx - 1)]; }
    T sigma_im(int f, int i, int j) const { return freq_[f].sigma_im[index2d(i, j, in_.nx - 1)]; }
    void add(Band<T>& w, int a, int b, double term, T sre, T sim) const {
        const std::size_t p = std::size_t(sym_band_index(a, b, w.row));
        w.re[p] += T(term * sre);
        if (!w.real) w.im[p] += T(term * sim);
    }
    bool real_frequency(int f) const;
    // Factors the band of a step in place; 0, or the row whose pivot failed.
    int factor(Band<T>& w) const {
        if constexpr (std::is_same<T, double>::value)
            if (w.real) return band_cholesky_quiet(n_, w.re.get(), bw_);
        return mx::band_factor_cmplx_quiet(n_, w.re.get(), w.im.get(), bw_, row_);
    }

    const ip::Inputs& in_;
    const ip::Frequency* freq_;
    int nfreq_;
    Rules rules_;
    int* written_; // frequencies transformed (may be null)
    int n_ = 0, bw_ = 0, row_ = 0, np_ = 0, nw_ = 0, pairs_ = 0, stride_ = 0, lanes_ = 0;
    bool remote_ = false;
    bool shaped_ = false; // the nodes follow a surface: their own positions, cell by cell
    fe::RemoteElectrodes remote_nodes_;
    PageArray<float> k_, x_, z_;
    std::vector<double> k_double_; // the wavenumbers in double, for the pair rules
    PageArray<int> electrode_nodes_, stop_;
    std::vector<Values> values_;
    CellKinds kinds_;
    std::vector<std::pair<int, int>> kind_cells_; // the first cell of each kind, (0, 0) if none
    std::vector<System> systems_;                 // sorted by first row
    std::vector<System> remote_systems_;          // the remote electrodes among them
    std::vector<Lanes<T>> workers_;               // one a worker
    // The bands the steps take in turn, fewer than the workers (band_count), and which are free.
    std::vector<Band<T>> bands_;
    std::vector<char> band_free_;
    std::vector<char> real_frequencies_; // real_frequency of every frequency
    std::mutex band_mutex_;
    std::vector<model::SolverResult> results_; // of every step
    std::unique_ptr<model::BreakWatch> watch_;
    std::unique_ptr<fe::ItemBoard> board_;       // blocks of solves shared with idle workers
    std::unique_ptr<ip::JacobianMode> jacobian_; // the mode's work files, removed with it
    std::vector<double> terms_;                  // unit-conductivity cell terms (the mode)
    // The weights of the pair transforms, the same for every frequency: at the strike offset
    // and in the section plane (the pairs a whole number of unit spacings apart, at the surface
    // electrodes' node spacing), and in the section plane at the other pairs' distances.
    fd::StrikeWeights strike_weights_, plane_weights_;
    std::vector<fd::StrikeWeights> own_weights_;
    std::vector<PairRule> pair_rules_; // of every pair, at fe::pair_position
    bool every_pair_ruled_ = false;    // whether every pair has its ratio rule
};

template <class T> model::SolverResult ComplexRun<T>::allocate() {
    n_ = in_.nx * in_.nz;
    bw_ = in_.nz + 1;
    np_ = in_.nelec_total;
    nw_ = in_.nky;
    pairs_ = int(fe::pair_count(np_));
    stride_ = fe::remote_stride(np_);
    remote_ = in_.remote_electrodes > 0;
    bool ok = k_.allocate(nw_) && x_.allocate(in_.nx) && z_.allocate(in_.nz) &&
              electrode_nodes_.allocate(np_) && stop_.allocate(np_);
    values_.resize(std::size_t(nfreq_));
    for (Values& v : values_) {
        ok = ok && v.pairs_re.allocate(std::size_t(pairs_) * nw_) &&
             v.pairs_im.allocate(std::size_t(pairs_) * nw_);
        if (ok && remote_)
            ok = v.remote_re.allocate(std::size_t(stride_) * nw_) &&
                 v.remote_im.allocate(std::size_t(stride_) * nw_);
    }
    if (!ok) return fe::report_no_memory();
    // Column positions summed in double outward from the first electrode's column, which stands
    // where the node tables put it (0 without them): a mesh widened for a conductive layer over
    // a resistive base reaches a million spacings beyond the line, where single precision
    // counted from its left edge put the electrodes' columns on one value.
    const int first = std::clamp(in_.margin_columns - 1, 0, in_.nx - 1);
    const double anchor = in_.node_x ? double(in_.node_x[std::size_t(first) * in_.nz]) : 0.0;
    double x = 0.0;
    x_[first] = float(anchor);
    for (int i = first + 1; i < in_.nx; ++i)
        x_[i] = float(anchor + (x += double(in_.node_col_dx[i - 1])));
    x = 0.0;
    for (int i = first - 1; i >= 0; --i)
        x_[i] = float(anchor + (x -= double(in_.node_col_dx[i])));
    for (int j = 1; j < in_.nz; ++j)
        z_[j] = z_[j - 1] + in_.node_row_dz[j - 1];
    shaped_ = mesh_is_shaped();
    // Equal steps of ln k, the exponent accumulated from the first wavenumber.
    const double l1 = std::log(double(in_.ky_min)),
                 step = (std::log(double(in_.ky_max)) - l1) / (nw_ - 1);
    double exponent = l1;
    for (int w = 0; w < nw_; ++w, exponent += step)
        k_[w] = float(std::exp(exponent));
    k_[0] = in_.ky_min;
    k_[nw_ - 1] = in_.ky_max;
    return {};
}

// Whether the node tables place a node elsewhere than its column position and row depth: the
// mesh of a model with topography, whose cells are not the rectangles of the spacings.
template <class T> bool ComplexRun<T>::mesh_is_shaped() const {
    if (!in_.node_x || !in_.node_z) return false;
    for (int c = 0; c < in_.nx; ++c)
        for (int r = 0; r < in_.nz; ++r) {
            const std::size_t at = std::size_t(c) * in_.nz + r;
            if (in_.node_x[at] != x_[c] || in_.node_z[at] != z_[r]) return true;
        }
    return false;
}

// The electrodes on their nodes by the real element solvers' rules (fe::place_electrodes): each
// buried electrode in the node column standing at its own x, on the node row of its depth.
template <class T> model::SolverResult ComplexRun<T>::place_electrodes() {
    int* nodes = electrode_nodes_.get();
    fe::Inputs at = in_;
    at.node_col_x = x_.get();
    std::vector<float> depths;
    if (!shaped_) {
        depths.resize(std::size_t(in_.nx) * in_.nz);
        for (std::size_t c = 0; c < std::size_t(in_.nx); ++c)
            std::copy(z_.get(), z_.get() + in_.nz, depths.begin() + c * in_.nz);
    }
    if (model::SolverResult r =
            fe::place_electrodes(at, np_, shaped_ ? in_.node_z : depths.data(), nodes, false);
        !r.ok())
        return r;
    // The solve of source e is read from the lowest node of the later electrodes on.
    for (int i = 0; i < np_; ++i) {
        int lowest = n_;
        for (int j = i + 1; j < np_; ++j)
            lowest = std::min(lowest, nodes[j]);
        stop_[i] = lowest;
    }
    return {};
}

template <class T> void ComplexRun<T>::place_remote_electrodes() {
    if (!remote_) return;
    remote_nodes_.c2_x = in_.c2_x;
    remote_nodes_.c2_y = in_.c2_y;
    remote_nodes_.p2_x = in_.p2_x;
    remote_nodes_.p2_y = in_.p2_y;
    fe::place_remote_electrodes(*in_.settings, in_.nodes_per_spacing, in_.nelec, in_.margin_columns,
                                in_.nz, in_.nx, x_.get(), remote_nodes_, in_.electrode_water);
}

// The kinds of the cells and the first cell of each; none when they are of so many kinds that
// their terms are worked out cell by cell, or when the cells follow a surface.
template <class T> void ComplexRun<T>::number_cell_kinds() {
    kind_cells_.clear();
    if (shaped_) return;
    std::vector<float> values;
    kinds_.columns = CellKinds::number(x_.get(), in_.nx, kinds_.column, values);
    kinds_.rows = CellKinds::number(z_.get(), in_.nz, kinds_.row, values);
    const std::size_t kinds = std::size_t(kinds_.columns) * kinds_.rows;
    if (2 * kinds > std::size_t(in_.nx - 1) * (in_.nz - 1)) return;
    kind_cells_.assign(kinds, {0, 0});
    for (int i = 1; i < in_.nx; ++i)
        for (int j = 1; j < in_.nz; ++j) {
            std::pair<int, int>& first = kind_cells_[kind_offset(i, j) / 10];
            if (first.first == 0) first = {i, j};
        }
}

// The right-hand sides of every wavenumber: every electrode but the last, read from its stop
// row on, and the remote electrodes that have nodes, read whole; in the order of their first
// rows, which the block solves need.
template <class T> void ComplexRun<T>::list_systems() {
    systems_.clear();
    for (int e = 1; e < np_; ++e) {
        System s;
        s.source = e;
        s.count = 1;
        s.node[0] = electrode_nodes_[e - 1];
        s.weight[0] = 1.0f;
        s.first = s.node[0];
        s.last = stop_[e - 1];
        systems_.push_back(s);
    }
    for (int which = 0; remote_ && which < 2; ++which) {
        const fe::RemoteElectrodes::Source r = remote_nodes_.source(which);
        if (r.count == 0) continue;
        System s;
        s.remote = which;
        s.count = r.count;
        s.first = n_;
        for (int q = 0; q < r.count; ++q) {
            s.node[q] = r.node[q];
            s.weight[q] = r.weight[q];
            s.first = std::min(s.first, r.node[q]);
        }
        s.last = 1;
        systems_.push_back(s);
    }
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const System& a, const System& b) { return a.first < b.first; });
    remote_systems_.clear();
    for (const System& s : systems_)
        if (s.remote >= 0) remote_systems_.push_back(s);
    const int G = mx::band_lane_group;
    lanes_ = std::min(block_lanes<T>, std::max(1, (int(systems_.size()) + G - 1) / G) * G);
}

// Whether the run is to stop: the user's break.
template <class T> bool ComplexRun<T>::stop_now() {
    return watch_->seen();
}

template <class T> bool ComplexRun<T>::take_lanes(Lanes<T>& w) const {
    const std::size_t rhs = std::size_t(n_) * lanes_;
    return w.re.allocate(rhs) && w.im.allocate(rhs);
}

template <class T> bool ComplexRun<T>::take_band(Band<T>& b) const {
    const std::size_t band = std::size_t(n_) * row_;
    return b.re.allocate(band) && b.im.allocate(band) &&
           (kind_cells_.empty() || b.cell_terms.allocate(10 * kind_cells_.size()));
}

// The bands of `workers` workers: half as many (rounded up). A step's assembly and factorisation
// take a tenth to a third of its work (on lines of 301 and 96 electrodes), the solves the rest,
// which every worker shares; so the steps in half the workers' bands keep them all busy, and a
// band takes as much memory as two workers' right-hand sides. The 301-electrode spectral line of
// the lines benchmark took 240 MiB with 8 bands, 172 MiB with 4 (single precision 188 MiB); a
// 301-electrode Wenner line of three frequencies 352 and 240 MB in the same time on 8 threads
// (19.1 s of processor time either way).
int band_count(int workers) {
    return (workers + 1) / 2;
}

// As many workers as the solver threads (one a step at most; one for the Jacobian mode, whose
// files are written in the order of the wavenumbers) with band_count bands, as many as the free
// memory holds, each worker counted with its lanes and half a band; none when the first
// worker's or the first band's memory is refused.
template <class T> int ComplexRun<T>::take_workers() {
    const int wanted = jacobian_ ? 1 : std::max(1, std::min(sys::pool_threads(), nfreq_ * nw_));
    Lanes<T> first;
    Band<T> first_band;
    long long bytes = 0, band_bytes = 0;
    if (!sys::take_counting(bytes, [&] { return take_lanes(first); }) ||
        !sys::take_counting(band_bytes, [&] { return take_band(first_band); }))
        return 0;
    workers_.push_back(std::move(first));
    bands_.push_back(std::move(first_band));
    const int count = sys::workers_in_free_memory(wanted, bytes + band_bytes / 2);
    sys::take_workers(workers_, count, bytes, [&](Lanes<T>& w) { return take_lanes(w); });
    sys::take_workers(bands_, band_count(int(workers_.size())), band_bytes,
                      [&](Band<T>& b) { return take_band(b); });
    band_free_.assign(bands_.size(), 1);
    return int(workers_.size());
}

// A free band for a step on worker `worker`: until one is given back the worker helps the
// running steps with their solves. -1 when the user breaks the run first (a step that failed
// meanwhile does not stop it: the steps taken before it are done, so that the frequencies before
// the failing one are written).
template <class T> int ComplexRun<T>::band_for(int worker) {
    int band = -1;
    const bool had = board_->help_while(
        worker,
        [&] {
            const std::lock_guard<std::mutex> lock(band_mutex_);
            const auto free = std::find(band_free_.begin(), band_free_.end(), 1);
            if (free == band_free_.end()) return true;
            *free = 0;
            band = int(free - band_free_.begin());
            return false;
        },
        [&] { return stop_now(); });
    return had ? band : -1;
}

template <class T> void ComplexRun<T>::give_back(int band) {
    {
        const std::lock_guard<std::mutex> lock(band_mutex_);
        band_free_[std::size_t(band)] = 1;
    }
    board_->wake();
}

// The terms of cell (i, j) at w = k², into `terms`.
template <class T>
void ComplexRun<T>::cell_terms(int i, int j, float kk, double (&terms)[10]) const {
    quad_element_matrix_flt(kk, node_x(i - 1, j - 1), node_x(i, j - 1), node_x(i - 1, j),
                            node_x(i, j), node_z(i - 1, j - 1), node_z(i, j - 1), node_z(i - 1, j),
                            node_z(i, j), terms);
}

// Whether frequency f is solved in real arithmetic: its conductivities have no imaginary part
// (the spectral run's zero frequency), in a double-precision run without the Jacobian mode. The
// real factorisation and solves take about a quarter of the complex ones' work and give the
// real part that they would give, to rounding.
template <class T> bool ComplexRun<T>::real_frequency(int f) const {
    if (!std::is_same<T, double>::value || rules_.jacobian) return false;
    const float* im = freq_[f].sigma_im;
    return std::all_of(im, im + std::size_t(in_.nx - 1) * (in_.nz - 1),
                       [](float v) { return v == 0.0f; });
}

template <class T> model::SolverResult ComplexRun<T>::assemble(Band<T>& w, int f, float k) {
    w.real = real_frequencies_[std::size_t(f)] != 0;
    w.row = w.real ? bw_ + 1 : row_;
    std::fill(w.re.get(), w.re.get() + w.re.size(), T(0));
    if (!w.real) std::fill(w.im.get(), w.im.get() + w.im.size(), T(0));
    const float kk = k * k;
    // The terms of each kind of cell once, from the first cell of that kind.
    const bool kinds = w.cell_terms.ok();
    for (std::size_t q = 0; kinds && q < kind_cells_.size(); ++q) {
        if (kind_cells_[q].first == 0) continue;
        double terms[10];
        cell_terms(kind_cells_[q].first, kind_cells_[q].second, kk, terms);
        std::copy(terms, terms + 10, w.cell_terms.get() + 10 * q);
    }
    for (int i = 1; i < in_.nx; ++i)
        for (int j = 1; j < in_.nz; ++j) {
            double terms[10];
            if (kinds)
                std::copy_n(w.cell_terms.get() + kind_offset(i, j), 10, terms);
            else
                cell_terms(i, j, kk, terms);
            const int corner[4] = {node(i, j), node(i + 1, j), node(i, j + 1), node(i + 1, j + 1)};
            const T sre = sigma_re(f, i, j), sim = sigma_im(f, i, j);
            for (int a = 1; a <= 4; ++a)
                for (int b = a; b <= 4; ++b)
                    add(w, corner[a - 1], corner[b - 1], terms[quad_term_index(a, b)], sre, sim);
            if (jacobian_)
                std::copy(terms, terms + 10,
                          terms_.begin() + 10 * (std::size_t(i - 1) * (in_.nz - 1) + (j - 1)));
        }
    if (!jacobian_) return {};
    return jacobian_->write_terms(terms_.data(), (in_.nx - 1) * (in_.nz - 1));
}

template <class T> void ComplexRun<T>::add_boundary(Band<T>& w, int f, float k) const {
    const int nx = in_.nx, nz = in_.nz;
    const float x0 = node_x(nx / 2 - 1, 0), z0 = node_z(0, in_.electrode_water[0]);
    // Segment from node a to node b with midpoint (xm, zm), length l, along a side (true) or
    // the bottom, bounding cell (i, j).
    auto segment = [&](int a, int b, float xm, float zm, float l, bool side, int i, int j) {
        float d = 0, r = 0;
        const double ratio = boundary_ratio(T(0), x0, xm, zm - z0, &d, &r, k);
        const double cosine = (side ? d : std::fabs(zm - z0)) / r;
        const double t = ratio * cosine * l / 6.0;
        add(w, a, a, 2 * t, sigma_re(f, i, j), sigma_im(f, i, j));
        add(w, b, b, 2 * t, sigma_re(f, i, j), sigma_im(f, i, j));
        add(w, a, b, t, sigma_re(f, i, j), sigma_im(f, i, j));
    };
    // The side segment of 0-based column c from row j - 1 to row j: the row spacing, or under
    // topography the distance of the column's own nodes (the bottom row is flat).
    auto side = [&](int c, int j, int cell_column) {
        const float top = node_z(c, j - 1), bottom = node_z(c, j);
        const float length = shaped_ ? bottom - top : in_.node_row_dz[j - 1];
        segment(node(c + 1, j), node(c + 1, j + 1), node_x(c, j - 1), 0.5f * (top + bottom), length,
                true, cell_column, j);
    };
    for (int j = 1; j < nz; ++j)
        side(0, j, 1);
    for (int i = 1; i < nx; ++i)
        segment(node(i, nz), node(i + 1, nz), 0.5f * (node_x(i - 1, nz - 1) + node_x(i, nz - 1)),
                node_z(i - 1, nz - 1), in_.node_col_dx[i - 1], false, i, nz - 1);
    for (int j = 1; j < nz; ++j)
        side(nx - 1, j, nx - 1);
}

// What system s (in lane `lane` of w's right-hand sides) gives frequency f at wavenumber iw:
// a source its potentials at the later electrodes, a remote electrode its potentials at every
// electrode (and P2 its potential at C2, weighted over C2's nodes).
template <class T>
void ComplexRun<T>::gather(const Lanes<T>& w, const System& s, int lane, int f, int iw) {
    auto at = [&](const PageArray<T>& b, int node) {
        return b[std::size_t(node - 1) * lanes_ + lane];
    };
    Values& v = values_[std::size_t(f)];
    if (s.source > 0) {
        float* pre = v.pairs_re.get() + std::size_t(iw) * pairs_;
        float* pim = v.pairs_im.get() + std::size_t(iw) * pairs_;
        for (int e = s.source + 1; e <= np_; ++e) {
            const long long p = fe::pair_position(np_, s.source, e);
            pre[p] = float(at(w.re, electrode_nodes_[e - 1]));
            pim[p] = float(at(w.im, electrode_nodes_[e - 1]));
        }
        return;
    }
    float* rre = v.remote_re.get() + std::size_t(iw) * stride_;
    float* rim = v.remote_im.get() + std::size_t(iw) * stride_;
    for (int e = 0; e < np_; ++e) {
        rre[s.remote * np_ + e] = float(at(w.re, electrode_nodes_[e]));
        rim[s.remote * np_ + e] = float(at(w.im, electrode_nodes_[e]));
    }
    const fe::RemoteElectrodes& r = remote_nodes_;
    fe::RemoteElectrodes::Sampled sampled[4];
    for (int q = r.sampled(s.remote, np_, sampled) - 1; q >= 0; --q) {
        rre[sampled[q].entry] = float(at(w.re, sampled[q].node));
        rim[sampled[q].entry] = float(at(w.im, sampled[q].node));
    }
    if (s.remote == 1 && r.c2_count > 0)
        for (int q = 0; q < r.c2_count; ++q) {
            rre[2 * np_] += float(r.c2_weight[q] * at(w.re, r.c2_node[q]));
            rim[2 * np_] += float(r.c2_weight[q] * at(w.im, r.c2_node[q]));
        }
}

// Block b of `systems` (lanes_ of them from b lanes_ on) of wavenumber iw of frequency f: solved
// with the factor in `factor`'s band in the right-hand sides of `lanes`, then gathered.
template <class T>
void ComplexRun<T>::solve_block(const Band<T>& factor, Lanes<T>& lanes, int f, int iw,
                                const std::vector<System>& systems, int b) {
    const std::size_t b0 = std::size_t(b) * lanes_;
    const int count = int(std::min(systems.size() - b0, std::size_t(lanes_)));
    std::vector<int> first(static_cast<std::size_t>(lanes_)), last(first);
    std::fill(lanes.re.get(), lanes.re.get() + lanes.re.size(), T(0));
    std::fill(lanes.im.get(), lanes.im.get() + lanes.im.size(), T(0));
    for (int l = 0; l < lanes_; ++l) {
        first[std::size_t(l)] = last[std::size_t(l)] = n_;
        if (l >= count) continue;
        const System& s = systems[b0 + std::size_t(l)];
        for (int q = 0; q < s.count; ++q)
            lanes.re[std::size_t(s.node[q] - 1) * lanes_ + l] += T(s.weight[q]);
        first[std::size_t(l)] = s.first;
        last[std::size_t(l)] = s.last;
    }
    if constexpr (std::is_same<T, double>::value) {
        if (factor.real) {
            // The real kernel takes the block's first and last rows for every system (16 lanes).
            band_solve_lanes_dbl(factor.re.get(), n_, lanes.re.get(), lanes_, bw_,
                                 *std::min_element(first.begin(), first.end()),
                                 *std::min_element(last.begin(), last.end()));
            for (int l = 0; l < count; ++l)
                gather(lanes, systems[b0 + std::size_t(l)], l, f, iw);
            return;
        }
    }
    mx::band_solve_cmplx_lanes(factor.re.get(), factor.im.get(), n_, bw_, lanes_, lanes.re.get(),
                               lanes.im.get(), first.data(), last.data(), row_);
    for (int l = 0; l < count; ++l)
        gather(lanes, systems[b0 + std::size_t(l)], l, f, iw);
}

// The systems of wavenumber iw of frequency f (step l, or -1 for the remote electrodes of the
// Jacobian mode), a block at a time with the factor in worker w's band, the blocks shared with
// the workers that have left the steps (their own right-hand sides, the same values); false
// when the user broke the run first. On one thread the status shows the sources solved.
template <class T>
bool ComplexRun<T>::solve_blocks(const Band<T>& band, int w, int f, int iw,
                                 const std::vector<System>& systems, int l) {
    if (remote_) {
        Values& v = values_[std::size_t(f)];
        std::fill(v.remote_re.get() + std::size_t(iw) * stride_,
                  v.remote_re.get() + std::size_t(iw + 1) * stride_, 0.0f);
        std::fill(v.remote_im.get() + std::size_t(iw) * stride_,
                  v.remote_im.get() + std::size_t(iw + 1) * stride_, 0.0f);
    }
    const int blocks = int((systems.size() + lanes_ - 1) / lanes_);
    int solved = 0; // on one thread, where the blocks come in turn
    return board_->share(
        w, blocks,
        [&](int runner, int b) {
            solve_block(band, workers_[std::size_t(runner)], f, iw, systems, b);
            if (l < 0 || workers_.size() != 1) return;
            for (std::size_t k = std::size_t(b) * lanes_;
                 k < std::min(systems.size(), std::size_t(b + 1) * lanes_); ++k)
                solved += systems[k].remote < 0 ? 1 : 0;
            show_sources(l, solved);
        },
        [this] { return !stop_now(); });
}

// The Jacobian mode's solves: every electrode a source, each solution whole and written, the
// remote electrodes as in the block solves.
template <class T>
model::SolverResult ComplexRun<T>::solve_whole(const Band<T>& band, int worker, int iw) {
    Lanes<T>& w = workers_[std::size_t(worker)];
    T* bre = w.re.get();
    T* bim = w.im.get();
    Values& v = values_[0];
    for (int e = 1; e <= np_; ++e) {
        std::fill(bre, bre + n_, T(0));
        std::fill(bim, bim + n_, T(0));
        const int source = electrode_nodes_[e - 1];
        bre[source - 1] = T(1);
        solve<T>(band.re.get(), band.im.get(), n_, bre, bim, bw_, source, 1);
        for (int f = e + 1; f <= np_; ++f) {
            const long long p = fe::pair_position(np_, e, f) + std::size_t(iw) * pairs_;
            v.pairs_re[std::size_t(p)] = float(bre[electrode_nodes_[f - 1] - 1]);
            v.pairs_im[std::size_t(p)] = float(bim[electrode_nodes_[f - 1] - 1]);
        }
        if constexpr (std::is_same<T, double>::value)
            if (model::SolverResult r = jacobian_->write_solution(bre, bim); !r.ok()) return r;
        show_sources(iw, e);
    }
    // The remote electrodes as in the block solves; their solutions are not kept.
    solve_blocks(band, worker, 0, iw, remote_systems_, -1);
    return {};
}

// Step l: wavenumber l % nw of frequency l / nw on worker `worker`, in a band it takes for the
// step. Its blocks of solves are offered to the idle workers until it ends.
template <class T> int ComplexRun<T>::step(int worker, int l) {
    struct Closing {
        fe::ItemBoard& board;
        ~Closing() { board.close(); }
    } closing{*board_};
    const int band = band_for(worker);
    if (band < 0) return sys::step_stopped;
    struct Giving {
        ComplexRun& run;
        int band;
        ~Giving() { run.give_back(band); }
    } giving{*this, band};
    Band<T>& w = bands_[std::size_t(band)];
    const int f = l / nw_, iw = l % nw_;
    model::SolverResult& result = results_[std::size_t(l)];
    model::PhaseTimer timer(model::Phase::assembly);
    if (model::SolverResult r = assemble(w, f, k_[iw]); !r.ok()) {
        result = r;
        return step_failed;
    }
    add_boundary(w, f, k_[iw]);
    timer.stop(model::Phase::factor);
    if (stop_now()) return sys::step_stopped;
    if (const int failed = factor(w); failed != 0) {
        result = model::SolverResult::pivot_at(failed);
        return step_failed;
    }
    timer.stop(model::Phase::solves);
    if (jacobian_) {
        if (model::SolverResult r = solve_whole(w, worker, iw); !r.ok()) {
            result = r;
            return step_failed;
        }
        timer.stop(model::Phase::work_files);
        const float percentage = float(iw) * 100.0f / float(nw_);
        char text[64];
        std::snprintf(text, sizeof text, "Finite-Element Calculations - %5.1f%% completed",
                      double(percentage));
        const int bar = round_to_int(percentage * 0.01f * float(Statuswind.bar_width));
        if (model::SolverResult r = jacobian_->accumulate(iw, text, bar); !r.ok()) {
            result = r;
            return step_failed;
        }
        return sys::step_done;
    }
    return solve_blocks(w, worker, f, iw, systems_, l) ? sys::step_done : sys::step_stopped;
}

template <class T> model::SolverResult ComplexRun<T>::transform(int f) {
    model::PhaseTimer timer(model::Phase::transform);
    const ip::Outputs& out = freq_[f].out;
    const Values& v = values_[std::size_t(f)];
    model::trace("Calculating Potentials\n");
    update_status("Calculating Potentials", 0);
    // The spline's real part, and the interval rules for the pairs whose nodes coincide
    // (pair_tables).
    if ((rules_.spline_real || !every_pair_ruled_) &&
        sortfemcmplx(rules_.pair_type, in_.electrode_offset_ratio, v.pairs_re.get(),
                     v.pairs_im.get(), out.t_re, out.t_im, out.s_re, out.s_im, np_, nw_, k_.get(),
                     4, pairs_, in_.lead) != 0)
        return fe::report_no_memory();
    pair_tables(f);
    model::trace("End Calculating Potentials\n");
    if (!remote_) return {};
    return remote_tables(f);
}

// The remote tables of frequency f: the real part taken from the samples as the real solvers
// take theirs, the imaginary part that times the ratio rule's Im / Re (fe::remote_points: from
// where the remote electrode stands, at the electrodes near it along the line from its sides;
// the ratio rule of strike_point_potentials, exact on a homogeneous earth, each part continued
// beyond the resolved wavenumbers towards that part of the complex ground at both ends), or in
// the non-linear run the phase of the real part's own rule (spline_remote_values). The
// piecewise rules (inverse_fourier_transform_cmplx_flt) read a half-space's potential 3 % low 2 m
// beside the line, 14 % off 250 m from a line of 2.5 m, and their imaginary part is no multiple of
// the real part's for samples that are (its continuation below the first wavenumber does not
// scale with them): a half-space's chargeability of 20 mV/V read 20.5 to 22.6 at remote
// electrodes 2 to 6 spacings off the line's ends.
template <class T> model::SolverResult ComplexRun<T>::remote_tables(int f) {
    const ip::Outputs& out = freq_[f].out;
    const Values& v = values_[std::size_t(f)];
    const int total = 2 * np_ + 1;
    // The ground as a point source at each node sees it, in complex resistivity.
    auto sigma = [&](int i, int j) {
        return std::complex<double>(sigma_re(f, i, j), sigma_im(f, i, j));
    };
    fe::RemoteElectrodes nodes = remote_nodes_;
    nodes.set_ground(in_.nx, in_.nz, sigma);
    // The model's ground mirrored about each, its chargeability with its resistivity (both
    // parts of the frequency's conductivities).
    nodes.set_mirrored(
        in_.nx, in_.nz, node_x(in_.margin_columns - 1, 0),
        [&](int c, int r) { return node_x(c, r); }, [&](int c, int r) { return node_z(c, r); },
        [&](int i, int j, int i2, int j2) { return sigma(i, j) == sigma(i2, j2); });
    nodes.set_water_rows(in_.nz, [&](int c, int r) { return node_z(c, r); });
    const std::vector<std::complex<double>> ground = electrode_ground(f);
    const std::vector<fd::RemotePoint> points =
        fe::remote_points(nodes, in_.settings->electrode_table, np_, in_.nelec,
                          1.0 / in_.nodes_per_spacing, ground.data());
    std::vector<double> k(k_.get(), k_.get() + nw_), re(std::size_t(stride_) * nw_), im(re);
    std::copy(v.remote_re.get(), v.remote_re.get() + re.size(), re.begin());
    std::copy(v.remote_im.get(), v.remote_im.get() + im.size(), im.begin());
    // The imaginary part is the real part times the ratio rule's Im / Re (both parts by the
    // ratio rule, exact on a homogeneous earth, off the section plane the real part's own rule),
    // as the pairs' section-plane quadrature is (pair_tables); in the non-linear run, point by
    // point, that times the phase of its own rules (spline_remote_values). The spline of ln V of
    // the imaginary part alone, which the points in the section plane took (C2 on the line's axis
    // beyond its end), follows the imaginary part's own fall, which on layered ground parts from
    // the real part's: over 100 ohm-m (m 0.1) 2 m thick on 20 ohm-m (m 0.01), C2 1 to 14
    // spacings past the end of 25 electrodes, the spectral quadrature of the pole-dipole data read
    // 1.0 to 1.5 % off at 8 nodes a spacing, by the ratio rule 0.9 to 1.25 % (the line's own
    // 1.05 %; the non-linear IP 1.2 to 1.5 % and 1.1 to 1.3 %).
    std::vector<double> real(static_cast<std::size_t>(total)), imaginary(real), by_ratio(real);
    if (rules_.spline_real) {
        if (!spline_remote_values(points, re, im, real, imaginary)) return fe::report_no_memory();
    } else {
        if (fd::transform_remote_points(points, re.data(), stride_, nw_, k.data(), false,
                                        real.data(), total) != 0 ||
            fd::transform_remote_points(points, re.data(), stride_, nw_, k.data(), true,
                                        by_ratio.data(), total) != 0 ||
            fd::transform_remote_points(points, im.data(), stride_, nw_, k.data(), true,
                                        imaginary.data(), total, true) != 0)
            return fe::report_no_memory();
        for (std::size_t i = 0; i < real.size(); ++i)
            imaginary[i] = by_ratio[i] != 0.0 ? real[i] * (imaginary[i] / by_ratio[i]) : 0.0;
    }
    // A remote electrode without a node has no potentials; neither has the pair of the two.
    const bool c2 = nodes.c2_count > 0, p2 = nodes.p2_count > 0;
    for (int i = 0; i < total; ++i) {
        const std::size_t at = std::size_t(i);
        const bool present = i < np_ ? c2 : i < 2 * np_ ? p2 : c2 && p2;
        real[at] = present ? double(float(real[at])) : 0.0;
        imaginary[at] = present ? double(float(imaginary[at])) : 0.0;
        out.remote_1[i] = out.remote_2[i] = real[at];
        out.remote_3[i] = imaginary[at];
    }
    if (out.remote_imaginary) std::copy(imaginary.begin(), imaginary.end(), out.remote_imaginary);
    if (rules_.remote_mode == 0) return {};
    // The non-linear run's second and third tables: the piecewise rules' differences in-line
    // less strike offset (inverse_fourier_transform_cmplx_flt, mode 1), at the points'
    // section-plane distances from their strike distances.
    const int count = int(points.size());
    PageArray<float> distance(std::size_t(count) + 1), point_re(std::size_t(count) * nw_ + 1),
        point_im(std::size_t(count) * nw_ + 1);
    PageArray<double> first(std::size_t(count) + 1), second(std::size_t(count) + 1),
        third(std::size_t(count) + 1);
    if (!distance.ok() || !point_re.ok() || !point_im.ok() || !first.ok() || !second.ok() ||
        !third.ok())
        return fe::report_no_memory();
    for (int j = 0; j < count; ++j) {
        const fd::RemotePoint& p = points[std::size_t(j)];
        distance[j] = float(std::hypot(p.d, p.s));
        first[j] = std::fabs(p.s);
        for (int w = 0; w < nw_; ++w) {
            point_re[std::size_t(w) * count + j] = v.remote_re[std::size_t(w) * stride_ + p.sample];
            point_im[std::size_t(w) * count + j] = v.remote_im[std::size_t(w) * stride_ + p.sample];
        }
    }
    if (count > 0 && inverse_fourier_transform_cmplx_flt(
                         rules_.remote_mode, distance.get(), point_re.get(), point_im.get(),
                         first.get(), second.get(), third.get(), count, nw_, k_.get(), count) != 0)
        return fe::report_no_memory();
    std::fill(out.remote_2, out.remote_2 + total, 0.0);
    std::fill(out.remote_3, out.remote_3 + total, 0.0);
    for (int j = 0; j < count; ++j) {
        const fd::RemotePoint& p = points[std::size_t(j)];
        out.remote_2[p.value] += p.share * double(float(second[j]));
        out.remote_3[p.value] += p.share * double(float(third[j]));
    }
    return {};
}

// The remote values of the non-linear IP run (Rules::spline_real) from `points` over the samples
// re and im (as remote_tables holds them): the real part by the real solvers' rules
// (fd::transform_remote_points), the imaginary part point by point that times the phase of the
// same rule: in the section plane, where the real part is the spline of ln V, the spline's phase
// (spline_phase), as the pairs' section-plane tables take it (pair_tables); elsewhere, and where
// the spline's phase is not had, the ratio rule's Im / Re. Each entry the sum of its points'
// values times their shares. With the ratio rule's phase on the spline's real part the
// pole-dipole data with C2 on the line's axis a spacing past its end over 2 m of 0.3 ohm-m (not
// chargeable) on 200 ohm-m (m 0.1) read their IP 6.7 % high, of the larger of the datum and
// C2's share, as the line's own data read theirs (4 nodes a spacing; pole-pole with P2 seven
// spacings before the start 2.9 %); now 0.27 and 0.11 %. false when memory is refused.
template <class T>
bool ComplexRun<T>::spline_remote_values(const std::vector<fd::RemotePoint>& points,
                                         const std::vector<double>& re,
                                         const std::vector<double>& im, std::vector<double>& real,
                                         std::vector<double>& imaginary) const {
    // The points of fd::strike_point_potentials that lie in the section plane.
    constexpr double in_plane = 0.02;
    const int count = int(points.size());
    std::vector<fd::RemotePoint> alone = points;
    for (int j = 0; j < count; ++j) {
        alone[std::size_t(j)].value = j;
        alone[std::size_t(j)].share = 1.0;
    }
    const std::vector<double> k(k_double_);
    std::vector<double> own(static_cast<std::size_t>(std::max(count, 1))), ratio_re(own),
        ratio_im(own);
    if (count > 0 && (fd::transform_remote_points(alone, re.data(), stride_, nw_, k.data(), false,
                                                  own.data(), count) != 0 ||
                      fd::transform_remote_points(alone, re.data(), stride_, nw_, k.data(), true,
                                                  ratio_re.data(), count) != 0 ||
                      fd::transform_remote_points(alone, im.data(), stride_, nw_, k.data(), true,
                                                  ratio_im.data(), count, true) != 0))
        return false;
    std::fill(real.begin(), real.end(), 0.0);
    std::fill(imaginary.begin(), imaginary.end(), 0.0);
    std::vector<double> sample_re(static_cast<std::size_t>(nw_)), sample_im(sample_re),
        x_re(sample_re), x_im(sample_re);
    for (int j = 0; j < count; ++j) {
        const fd::RemotePoint& p = points[std::size_t(j)];
        const std::size_t at = std::size_t(j);
        double value = ratio_re[at] != 0.0 ? own[at] * (ratio_im[at] / ratio_re[at]) : 0.0;
        if (std::fabs(p.s) <= in_plane && !p.ratio) {
            for (int w = 0; w < nw_; ++w) {
                sample_re[std::size_t(w)] = re[std::size_t(w) * stride_ + p.sample];
                sample_im[std::size_t(w)] = im[std::size_t(w) * stride_ + p.sample];
            }
            const int counted = counted_samples(sample_re.data(), nw_, x_re.data());
            const double phase = spline_phase(k.data(), sample_re.data(), sample_im.data(), counted,
                                              x_re.data(), x_im.data());
            if (std::isfinite(phase)) value = own[at] * phase;
        }
        real[std::size_t(p.value)] += p.share * own[at];
        imaginary[std::size_t(p.value)] += p.share * value;
    }
    return true;
}

// Where electrode e (0-based) stands, at its node (unit spacings: x along the line, z the depth
// of the node), and the node spacing its potentials are followed with: a surface electrode's
// that of the line's columns, as the pairs of a flat line take it; a buried one's the widest of
// the column and row spacings about its node, no less.
template <class T>
void ComplexRun<T>::electrode_place(int e, double& x, double& z, double& spacing) const {
    const int node = electrode_nodes_[e] - 1, c = node / in_.nz, r = node % in_.nz;
    x = node_x(c, r);
    z = node_z(c, r);
    spacing = 1.0 / in_.nodes_per_spacing;
    if (e < in_.nelec) return;
    if (c > 0) spacing = std::max(spacing, x - double(node_x(c - 1, r)));
    if (c + 1 < in_.nx) spacing = std::max(spacing, double(node_x(c + 1, r)) - x);
    if (r > 0) spacing = std::max(spacing, z - double(node_z(c, r - 1)));
    if (r + 1 < in_.nz) spacing = std::max(spacing, double(node_z(c, r + 1)) - z);
}

// The ratio rule of every pair (pair_tables), at the pair's own distance r in the section plane,
// that of its electrodes' nodes: on the surface of a flat mesh, under topography, on a water
// floor or in boreholes (in-hole, cross-hole, from the surface). The ratio V(k) / K0(k r) varies
// slowly with k only at the pair's own distance. A pair a whole number of unit spacings apart
// (to 5e-4 of it), followed at the line's node spacing, takes the plane weights; the others take
// weights made for their distance, which the rule's integral over the wavenumbers k r scaled to
// those of one unit spacing gives exactly (times 1/r), and pairs share them within 1e-3 of ln r,
// by which the rule, exact on a homogeneous earth at the distance it is made for, moves their
// potentials by at most 9e-6 of them (under a steep hill and in boreholes, against weights made
// for each pair's own distance). A pair whose nodes coincide keeps the interval rules. false
// when memory is refused.
template <class T> bool ComplexRun<T>::prepare_pair_rules() {
    constexpr double whole = 5e-4, log_step = 1e-3;
    const double line_spacing = 1.0 / in_.nodes_per_spacing;
    const long long plane_distances = plane_weights_.held() ? std::min(np_, in_.nelec) - 1 : 0;
    std::vector<double> x(static_cast<std::size_t>(np_)), z(x), spacing(x);
    for (int e = 0; e < np_; ++e)
        electrode_place(e, x[std::size_t(e)], z[std::size_t(e)], spacing[std::size_t(e)]);
    // The weights of the pairs the plane weights do not serve, by their quantised distance and
    // their node spacing.
    std::map<std::pair<long long, double>, std::size_t> shared;
    std::vector<std::pair<long long, double>> keys;
    std::vector<long long> own(static_cast<std::size_t>(pairs_), -1);
    pair_rules_.assign(std::size_t(pairs_), PairRule{});
    for (int i = 1; i < np_; ++i)
        for (int j = i + 1; j <= np_; ++j) {
            const std::size_t a = std::size_t(i - 1), b = std::size_t(j - 1);
            const std::size_t p = std::size_t(fe::pair_position(np_, i, j));
            const double r = std::hypot(x[b] - x[a], z[b] - z[a]),
                         h = std::max(spacing[a], spacing[b]);
            if (!(r > 1e-6)) continue;
            const long long d = std::llround(r);
            if (h == line_spacing && d >= 1 && d <= plane_distances &&
                std::fabs(r - double(d)) <= whole * r) {
                pair_rules_[p] = {&plane_weights_, int(d), 1.0};
                continue;
            }
            const std::pair<long long, double> key{std::llround(std::log(r) / log_step), h};
            const auto found = shared.emplace(key, keys.size());
            if (found.second) keys.push_back(key);
            own[p] = (long long)found.first->second;
        }
    own_weights_.clear();
    own_weights_.resize(keys.size());
    std::atomic<bool> refused{false};
    sys::run_in_parallel(int(keys.size()), std::max(1, sys::pool_threads()), [&](int, int q) {
        const double r = std::exp(double(keys[std::size_t(q)].first) * log_step);
        std::vector<double> k(k_double_);
        for (double& v : k)
            v *= r;
        if (!own_weights_[std::size_t(q)].prepare(k.data(), nw_, 0.0,
                                                  keys[std::size_t(q)].second / r, 1, 1))
            refused = true;
    });
    if (refused) return false;
    for (std::size_t p = 0; p < pair_rules_.size(); ++p)
        if (own[p] >= 0) {
            const std::size_t q = std::size_t(own[p]);
            pair_rules_[p] = {&own_weights_[q], 1,
                              1.0 / std::exp(double(keys[q].first) * log_step)};
        }
    every_pair_ruled_ = std::all_of(pair_rules_.begin(), pair_rules_.end(),
                                    [](const PairRule& rule) { return rule.weights != nullptr; });
    return true;
}

// The weights of the pair transforms, once for every frequency (they depend on the
// wavenumbers, the strike offset, the node spacing and the pairs' distances only); false when
// memory is refused.
template <class T> bool ComplexRun<T>::prepare_weights() {
    const double offset = in_.electrode_offset_ratio > 0.0f ? in_.electrode_offset_ratio : 1.0;
    const int workers = std::max(1, sys::pool_threads());
    k_double_.assign(k_.get(), k_.get() + nw_);
    const double* k = k_double_.data();
    const double spacing = 1.0 / in_.nodes_per_spacing;
    if (!strike_weights_.prepare(k, nw_, offset, spacing, np_ - 1, workers)) return false;
    const int surface = std::min(np_, in_.nelec);
    if (surface >= 2 && !plane_weights_.prepare(k, nw_, 0.0, spacing, surface - 1, workers))
        return false;
    return prepare_pair_rules();
}

// The ground at every electrode as a point source there sees it, in the complex resistivity of
// frequency f (fd::point_source_resistivity at its node): towards it the pairs are continued
// beyond the wavenumbers the mesh resolves (pair_ground_limit).
template <class T> std::vector<std::complex<double>> ComplexRun<T>::electrode_ground(int f) const {
    std::vector<std::complex<double>> ground(static_cast<std::size_t>(np_));
    for (int e = 0; e < np_; ++e) {
        const int node = electrode_nodes_[e] - 1;
        ground[std::size_t(e)] = fd::point_source_resistivity(
            in_.nx, in_.nz, node / in_.nz + 1, node % in_.nz + 1, [&](int i, int j) {
                return std::complex<double>(sigma_re(f, i, j), sigma_im(f, i, j));
            });
    }
    return ground;
}

// Whether electrode e (1-based) stands on the mesh's surface (its top node row): a point source
// there sees a half-space, one below it (in a borehole, on a water floor) the ground all round.
template <class T> bool ComplexRun<T>::on_surface(int e) const {
    return (electrode_nodes_[e - 1] - 1) % in_.nz == 0;
}

// The ratio V(k) / K0(k r) of the pair of electrodes i < j at large k (fd::pair_limit) from the
// ground at them (electrode_ground): that of the pair's potential across a contact between the
// grounds, which each electrode sees as a half-space where it stands on the surface and twice
// as conductive where it stands within the ground; but a buried electrode paired with one on the
// surface counts the ground around it as a half-space, since a source on the surface puts its
// image on itself (on a half-space of rho, rho / pi, where two buried electrodes give rho / 2
// pi). The pairs of borehole electrodes held the ratio of their last resolved sample instead:
// in-hole pairs 0.74 spacings apart in a half-space read 2.4 % high at 4 nodes a spacing (rows
// of 0.25 to 0.4 spacings about them), now 0.66 %.
template <class T>
std::complex<double>
ComplexRun<T>::pair_ground_limit(const std::vector<std::complex<double>>& ground, int i,
                                 int j) const {
    std::complex<double> a = ground[std::size_t(i - 1)], b = ground[std::size_t(j - 1)];
    if (on_surface(i) && !on_surface(j)) b *= 2.0;
    if (on_surface(j) && !on_surface(i)) a *= 2.0;
    return fd::pair_limit(a, b);
}

// The samples of pair p (fe::pair_position) of frequency f, the real and the imaginary part.
template <class T> void ComplexRun<T>::load_pair(int f, long long p, double* re, double* im) const {
    const Values& v = values_[std::size_t(f)];
    for (int w = 0; w < nw_; ++w) {
        const std::size_t at = std::size_t(p + (long long)w * pairs_);
        re[w] = v.pairs_re[at];
        im[w] = v.pairs_im[at];
    }
}

// The samples of a pair the ratio rule takes, of both parts: those its real part `re` counts
// significant, its sign taken out (`work` holds n values).
template <class T> int ComplexRun<T>::counted_samples(const double* re, int n, double* work) {
    const double sign = re[0] < 0.0 ? -1.0 : 1.0;
    for (int w = 0; w < n; ++w)
        work[w] = sign * re[w];
    return count_significant_dbl(n, work);
}

// One part of the section-plane potential of a pair by its ratio rule, from its samples x, the
// first `counted` of them (counted_samples), continued towards the part's `limit` beyond the
// resolved wavenumbers; the sign of the first sample is taken out (the rule's tail and
// continuation follow a falling positive series, and the limit goes with it) and put back.
// `work` holds nw values.
template <class T>
double ComplexRun<T>::plane_part(const PairRule& rule, const double* x, int counted, double limit,
                                 double* work) const {
    const double sign = x[0] < 0.0 ? -1.0 : 1.0;
    for (int w = 0; w < nw_; ++w)
        work[w] = sign * x[w];
    return sign * rule.scale * rule.weights->strike(work, counted, rule.d, sign * limit);
}

// The pair tables of frequency f by the rules of the real solvers, exact on a homogeneous earth:
//
// - The strike tables (fd::StrikeWeights at the strike offset), the real and the imaginary part
//   alike: the section-plane potential less that at the strike offset, or for the offset
//   pole-dipole (array type 10) the potential at the offset itself. The interval models of
//   sortfemcmplx read a half-space's difference some 2.5 % high and give no offset potential
//   of their own.
// - The section-plane tables of every pair by the ratio rule at its distance (prepare_pair_rules:
//   under topography and in boreholes too), both parts by the same
//   weights over the same samples, those the real part counts significant (each continued towards
//   its own limit beyond the resolved wavenumbers), so the quadrature is transformed as the
//   in-phase is and a homogeneous earth's phase comes out exact. The spline of ln V of each part
//   alone (sortfemcmplx type 0) follows the imaginary part's own fall, which on layered ground
//   parts from the real part's as their ratio moves between the layers' phases over the
//   wavenumbers: over 20 ohm-m (m 0.02) 3 spacings thick on 200 ohm-m (m 0.15), Cole-Cole tau
//   0.01 s and c 0.5, from exact samples of the 12 wavenumbers, the quadrature of the
//   dipole-dipole a = 1, n = 1 to 8 read 1.1 to 1.8 % high and its in-phase 0.6 to 0.9 %, by n as
//   each pair's decay fell between the wavenumbers; by the ratio rule within 0.05 %. From the
//   solver's samples at 8 nodes a spacing the worst quadrature read 3.0 % off, the phase 2.5 %;
//   now 0.27 and 0.35 %. The trapezoids of type 1 (the imaginary part scaled by the real part's
//   spline over its trapezoid) fare worse: over 5 ohm-m (m 0.02) 1.2 spacings thick on
//   500 ohm-m (m 0.08), from exact samples, the pole-pole's chargeability Im V / Re V read 4.2
//   to 5.1 % low at 1 to 13 spacings (by the ratio rule 0.6 to 0.8 %).
// - With the spline's real part (Rules::spline_real, the non-linear IP run) the real part keeps
//   the spline of sortfemcmplx, the resistivity what it was: both parts by the ratio rule read it
//   worse over a conductive layer on a resistive base, from the same samples (pole-pole of 41
//   electrodes 2.5 m apart over 5 ohm-m (m 0.02) 3 m thick on 500 ohm-m (m 0.08) 1.04 % off
//   where the spline gives 0.65 %, over 1 ohm-m 10 m thick on 200000 ohm-m at 8 nodes a spacing
//   0.79 % where it gives 0.30 %). The imaginary part is integrated on that spline, the ratio of
//   the two parts' samples a spline of its own (spline_phase), so that both parts take one rule:
//   a datum's imaginary part is a difference of its pairs' that can be a 470th of theirs where
//   its real part is a twentieth, and takes any mismatch of two rules for the two parts as many
//   times.
//   The ratio rule's Im / Re times the spline's real part read every IP over 2 m of 0.3 ohm-m
//   (not chargeable) on 200 ohm-m (m 0.1) 7.9 to 8.1 % high at 4, 8 and 16 nodes a spacing
//   (pole-dipole of 31 electrodes on the floor under it or on the surface; 1.054 mV/V where the
//   layered earth gives 0.977): at 8 nodes the spline read the pairs' real part high by 0.65 to
//   0.31 % from 1 to 20 spacings and the ratio rule their phase 0.33 to 0.46 % high, so that the
//   error of their imaginary part fell by 0.018 % over three spacings, 8 % of the datum's; now each
//   pair's phase 0.13 to 0.17 % high, the IP within 0.47 to 0.60 %. Over a resistive cover the
//   ratio rule's phase itself fails: over 20000 ohm-m (m 0.1) 1 m thick on 20 ohm-m (m 0.01) the
//   ratio V / K0 rises by the contrast over the last few wavenumbers and its spline swings between
//   the samples (as the equatorial difference's did), and the pairs 8 to 12 spacings apart read
//   their phase 1.2 to 2.8 % low at 16 nodes a spacing (below the base's own chargeability); now
//   within 0.2 % (0.57 % at 7 spacings). Of 25 electrodes the dipole-dipole IP read 14.0, 17.4
//   and 22.8 % off at 4, 8 and 16 nodes (a = 2, n = 6 at 8 and 16), now 8.2, 2.0 and 0.65 %, the
//   mesh's where the resistivities read 9.7, 3.2 and 1.6 % off; over 2000 ohm-m 1.5 m
//   thick 5.4, 4.7 and 3.1 %, now 2.9, 2.0 and 1.8 %. Where a datum's pairs' phases lie near its
//   own this rule reads a little further off than the ratio rule's phase did: over 100 ohm-m (m
//   0.1) 2 m thick on 20 ohm-m (m 0.01) the pole-dipole IP 0.78 and 0.66 % at 4 and 16 nodes (0.63
//   and 0.50 %), pole-pole over 1 ohm-m 1 m thick on 2000 ohm-m (m 0.1) 0.35 % at 4 nodes (0.11 %);
//   over 20 ohm-m (m 0.01) 1.5 m on 300 ohm-m (m 0.1) it reads 0.30 % where the ratio rule's phase
//   read 0.91 %. A pair whose samples do not allow the ratio's spline (fewer than two counted, a
//   real part of both signs, the first two imaginary ones of unlike sign) keeps the ratio rule's Im
//   / Re.
// - The pairs of a mesh under topography (even a flat one, whose node positions the mesh holds
//   to rounding) and those with a borehole electrode took the interval rules of sortfemcmplx:
//   41 electrodes 1 m apart at 4 nodes a spacing over 1 ohm-m (m 0.01) 1 m thick on 2000 ohm-m
//   (m 0.1) with a flat topography list read the non-linear IP of pole-pole data 5.5 % low,
//   pole-dipole 3.7 %, Wenner 2.9 % and dipole-dipole 2.3 %, where without the list 0.11 to
//   0.67 % (now the same with the list), and at 8 nodes the spectral quadrature of its
//   dipole-dipole data 2.7 % off (0.35 % now, as without it); 21 electrodes over 20 ohm-m
//   (m 0.01) 4.5 m thick on 100 ohm-m (m 0.1) with boreholes 10 m apart read the IP of
//   cross-hole dipoles 1 m deep 12.5 % off the layered earth (1.6 % now), 3 m deep 4.9 % (0.10 %)
//   and the cross-hole pole-pole 1.2 % (0.29 %); the spectral quadrature of the cross-hole
//   dipoles 3 m deep 12 % (0.02 %), the worst now 1.8 % (1 m deep, 1.7 % before).
//
// A pair whose nodes coincide keeps its section-plane tables of sortfemcmplx.
template <class T> void ComplexRun<T>::pair_tables(int f) {
    const ip::Outputs& out = freq_[f].out;
    const int workers = std::max(1, std::min(sys::pool_threads(), np_ - 1));
    const bool at_offset = in_.array_type == offset_pole_dipole;
    const std::vector<std::complex<double>> ground = electrode_ground(f);
    struct Work {
        std::vector<double> re, im, x, y;
        std::vector<float> counted;
    };
    const std::vector<double> row(static_cast<std::size_t>(nw_));
    std::vector<Work> work(static_cast<std::size_t>(workers),
                           Work{row, row, row, row, std::vector<float>(row.size())});
    // One part of the strike tables from its samples `part` (its own significant samples, its
    // first sample's sign taken out and put back as in plane_part).
    auto at_strike = [&](const double* part, int d, double limit, double* x) {
        const double sign = part[0] < 0.0 ? -1.0 : 1.0;
        for (int w = 0; w < nw_; ++w)
            x[w] = sign * part[w];
        const int last = count_significant_dbl(nw_, x);
        return sign * (at_offset ? strike_weights_.strike(x, last, d, sign * limit)
                                 : strike_weights_.difference(x, last, d, sign * limit));
    };
    sys::run_in_parallel(np_ - 1, workers, [&](int worker, int item) {
        Work& w = work[std::size_t(worker)];
        const int i = item + 1;
        for (int j = i + 1; j <= np_; ++j) {
            const int ij = index2d(i, j, in_.lead), ji = index2d(j, i, in_.lead), d = j - i;
            load_pair(f, fe::pair_position(np_, i, j), w.re.data(), w.im.data());
            const std::complex<double> limit = pair_ground_limit(ground, i, j);
            out.s_re[ij] = out.s_re[ji] = at_strike(w.re.data(), d, limit.real(), w.x.data());
            out.s_im[ij] = out.s_im[ji] = at_strike(w.im.data(), d, limit.imag(), w.x.data());
            const PairRule& rule = pair_rules_[std::size_t(fe::pair_position(np_, i, j))];
            if (!rule.weights) continue;
            if (rules_.spline_real) {
                // The samples the real part's spline counted (sortfemcmplx).
                const float sign = w.re[0] < 0.0 ? -1.0f : 1.0f;
                for (int q = 0; q < nw_; ++q)
                    w.counted[std::size_t(q)] = sign * float(w.re[std::size_t(q)]);
                const int spline_count = count_significant_flt(nw_, w.counted.data());
                const double phase = spline_phase(k_double_.data(), w.re.data(), w.im.data(),
                                                  spline_count, w.x.data(), w.y.data());
                if (std::isfinite(phase)) {
                    out.t_im[ij] = out.t_im[ji] = out.t_re[ij] * phase;
                    continue;
                }
            }
            const int counted = counted_samples(w.re.data(), nw_, w.x.data());
            const double by_re = plane_part(rule, w.re.data(), counted, limit.real(), w.x.data());
            const double by_im = plane_part(rule, w.im.data(), counted, limit.imag(), w.x.data());
            if (!rules_.spline_real) {
                out.t_re[ij] = out.t_re[ji] = by_re;
                out.t_im[ij] = out.t_im[ji] = by_im;
            } else if (by_re != 0.0) {
                out.t_im[ij] = out.t_im[ji] = out.t_re[ij] * (by_im / by_re);
            }
        }
    });
}

// The section-plane potential of a pair by its ratio rule `rule`, by the
// run's rules (pair_tables), from its samples re and im continued towards `limit`, the first
// `counted` of them (counted_samples) weighed and, for the spline's real part, integrated, the
// imaginary part on that spline (spline_phase). `work` holds nw values.
template <class T>
std::complex<double>
ComplexRun<T>::plane_potential(const PairRule& rule, const double* re, const double* im,
                               int counted, std::complex<double> limit, double* work) const {
    const double by_re = plane_part(rule, re, counted, limit.real(), work);
    const double by_im = plane_part(rule, im, counted, limit.imag(), work);
    if (!rules_.spline_real) return {by_re, by_im};
    const double sign = re[0] < 0.0 ? -1.0 : 1.0;
    for (int w = 0; w < nw_; ++w)
        work[w] = sign * re[w];
    const double spline = sign * fd::potential_integral(k_double_.data(), work, counted, 4) / pi;
    std::vector<double> x_re(static_cast<std::size_t>(nw_)), x_im(x_re);
    const double phase = spline_phase(k_double_.data(), re, im, counted, x_re.data(), x_im.data());
    if (std::isfinite(phase)) return {spline, spline * phase};
    return {spline, by_re != 0.0 ? spline * by_im / by_re : 0.0};
}

// How the section-plane potential of the pair of electrodes i < j of the one frequency (by the
// ratio rule, pair_tables, towards the limit of the ground at its electrodes, `ground` as
// electrode_ground gives it) changes with the pair's samples and that limit (the
// parts of ip::PairGradient); false for a pair the rule does not take. The rule weighs the
// samples linearly but below the first wavenumber and beyond the resolved ones, where it
// continues them by curves fitted to two of them, and the spline of the real part follows ln V;
// so each derivative is a central difference of the rules at the pair's own samples, one sample
// moved by a millionth of itself (of a millionth of the largest sample where it is smaller), the
// samples counted significant held.
template <class T>
bool ComplexRun<T>::plane_gradient(int i, int j, const std::vector<std::complex<double>>& ground,
                                   ip::PairGradient& g) const {
    const PairRule& rule = pair_rules_[std::size_t(fe::pair_position(np_, i, j))];
    if (!rule.weights) return false;
    // The grounds the limit takes (pair_ground_limit): the buried electrode's of a pair with one
    // on the surface doubled.
    const double counts[2] = {on_surface(j) && !on_surface(i) ? 2.0 : 1.0,
                              on_surface(i) && !on_surface(j) ? 2.0 : 1.0};
    const std::complex<double> rho[2] = {counts[0] * ground[std::size_t(i - 1)],
                                         counts[1] * ground[std::size_t(j - 1)]};
    const std::complex<double> limit = pair_ground_limit(ground, i, j);
    std::vector<double> part[2], x(static_cast<std::size_t>(nw_));
    part[0] = part[1] = x;
    load_pair(0, fe::pair_position(np_, i, j), part[0].data(), part[1].data());
    const int counted = counted_samples(part[0].data(), nw_, x.data());
    double scale = 0.0;
    for (int w = 0; w < nw_; ++w)
        scale = std::max(
            {scale, std::fabs(part[0][std::size_t(w)]), std::fabs(part[1][std::size_t(w)])});
    auto potential = [&](std::complex<double> towards) {
        return plane_potential(rule, part[0].data(), part[1].data(), counted, towards, x.data());
    };
    auto assign = [](double* by, std::complex<double> change, double step) {
        by[0] = change.real() / (2.0 * step);
        by[1] = change.imag() / (2.0 * step);
    };
    for (int b = 0; b < 2; ++b) {
        g.by[0][b].assign(std::size_t(nw_), 0.0);
        g.by[1][b].assign(std::size_t(nw_), 0.0);
        for (std::size_t w = 0; w < std::size_t(nw_); ++w) {
            double& sample = part[b][w];
            const double kept = sample, h = 1e-6 * std::max(std::fabs(kept), 1e-6 * scale);
            if (!(h > 0.0)) continue;
            sample = kept + h;
            const std::complex<double> plus = potential(limit);
            sample = kept - h;
            const std::complex<double> minus = potential(limit);
            sample = kept;
            double by[2];
            assign(by, plus - minus, h);
            g.by[0][b][w] = by[0];
            g.by[1][b][w] = by[1];
        }
    }
    g.limit[0][0] = g.limit[0][1] = g.limit[1][0] = g.limit[1][1] = 0.0;
    g.cells.clear();
    if (!std::isfinite(limit.real()) || !std::isfinite(limit.imag())) return true;
    const double h = 1e-6 * std::abs(limit);
    for (int b = 0; b < 2; ++b) {
        const std::complex<double> step =
            b == 0 ? std::complex<double>(h, 0.0) : std::complex<double>(0.0, h);
        double by[2];
        assign(by, potential(limit + step) - potential(limit - step), h);
        g.limit[0][b] = by[0];
        g.limit[1][b] = by[1];
    }
    // The limit, by the resistivities rho_a and rho_b of the ground at the two electrodes (each 2,
    // or doubled 4, over the sum of the conductivities of the cells that meet at its node),
    // changes with a cell's conductivity by (2/pi) rho_other^2 / (rho_a + rho_b)^2 times -rho^2 / 2
    // (doubled -rho^2 / 4).
    for (int side = 0; side < 2; ++side) {
        const int e = side == 0 ? i : j, node = electrode_nodes_[e - 1] - 1,
                  column = node / in_.nz + 1, row = node % in_.nz + 1;
        const std::complex<double> other = rho[1 - side], sum = rho[0] + rho[1];
        const std::complex<double> change = two_over_pi * other * other / (sum * sum) *
                                            (-0.5 / counts[side] * rho[side] * rho[side]);
        for (int c = column - 1; c <= column; ++c)
            for (int r = row - 1; r <= row; ++r)
                if (c >= 1 && c < in_.nx && r >= 1 && r < in_.nz) g.cells.push_back({c, r, change});
    }
    return true;
}

// The Jacobian mode's reports: its sections of the pairs the ratio rule takes follow the rule's
// derivatives (plane_gradient), so they are the derivatives of the potentials the runs give.
template <class T> model::SolverResult ComplexRun<T>::finish_jacobian() {
    const std::vector<std::complex<double>> ground = electrode_ground(0);
    const ip::PairGradients gradients = [&](int i, int j, ip::PairGradient& g) {
        return plane_gradient(i, j, ground, g);
    };
    return jacobian_->finish(freq_[0].out.t_re, freq_[0].out.t_im, in_.lead, in_.electrode_x,
                             gradients);
}

// The progress of `done` steps of all the frequencies' wavenumbers.
template <class T> void ComplexRun<T>::progress(int done) const {
    fe::report_progress("Finite-Element Calculations - %5.1f%% completed", done, nfreq_ * nw_);
}

// The sources solved so far in step l, "%s %d/%d" after the step's progress text with the
// electrodes' count; shown only where the calling thread does the only worker's steps, since
// the workers never touch the status window.
template <class T> void ComplexRun<T>::show_sources(int l, int solved) const {
    if (workers_.size() != 1) return;
    const float percentage = float(l) * 100.0f / float(nfreq_ * nw_);
    char text[2048];
    std::snprintf(text, sizeof text, "Finite-Element Calculations - %5.1f%% completed %d/%d",
                  double(percentage), solved, np_);
    update_status(text, round_to_int(percentage * 0.01f * float(Statuswind.bar_width)));
}

template <class T> model::SolverResult ComplexRun<T>::execute() {
    model::PhaseTimer setup(model::Phase::setup);
    model::SolverResult result = fe::check_mesh_and_electrodes(in_, in_.nky, 2);
    if (!result.ok()) return result;
    if (!(in_.ky_min > 0.0f && in_.ky_max > in_.ky_min))
        return fe::report_error(model::SolverStatus::bad_input,
                                "The wavenumbers must be positive and increasing (%g to %g).",
                                double(in_.ky_min), double(in_.ky_max));
    result = allocate();
    if (result.ok()) result = place_electrodes();
    if (!result.ok()) return result;
    place_remote_electrodes();
    list_systems();
    number_cell_kinds();
    real_frequencies_.resize(std::size_t(nfreq_));
    for (int f = 0; f < nfreq_; ++f)
        real_frequencies_[std::size_t(f)] = real_frequency(f) ? 1 : 0;
    // The rows of a worker's band padded for the vector units; the Jacobian mode's whole solves
    // take the plain rows.
    row_ = rules_.jacobian ? bw_ + 1 : mx::band_padded_row_length(bw_, int(sizeof(T)));
    if (rules_.jacobian) {
        jacobian_.reset(new ip::JacobianMode(in_, n_, np_, k_.get(), nw_));
        terms_.assign(std::size_t(in_.nx - 1) * (in_.nz - 1) * 10, 0.0);
        if (model::SolverResult r = jacobian_->start(); !r.ok()) return r;
    }
    if (take_workers() == 0) return fe::report_no_memory();
    watch_.reset(new model::BreakWatch(workers_.size() == 1));
    board_.reset(new fe::ItemBoard(nfreq_ * nw_));
    setup.stop();
    const int steps = nfreq_ * nw_;
    results_.assign(std::size_t(steps), model::SolverResult{});
    // A failing step does not stop the steps before it, whose frequencies are still written;
    // only the user's break does.
    const sys::StepsOutcome outcome = sys::run_steps(
        steps, int(workers_.size()),
        [this](int w, int l, const std::atomic<bool>&) { return step(w, l); },
        [this] { return watch_->owner_test(); }, [this](int done) { progress(done); },
        [this](int w, const std::atomic<bool>& stop) { board_->help(w, stop); });
    workers_.clear();
    bands_.clear();
    if (outcome.aborted) return model::SolverResult::failure(model::SolverStatus::user_abort);
    const int complete = outcome.failed >= 0 ? outcome.failed / nw_ : nfreq_;
    if (complete > 0 && !prepare_weights()) return fe::report_no_memory();
    for (int f = 0; f < complete; ++f) {
        if (model::SolverResult r = transform(f); !r.ok()) return r;
        if (written_) *written_ = f + 1;
    }
    if (outcome.failed < 0) {
        return jacobian_ ? finish_jacobian() : model::SolverResult{};
    }
    const model::SolverResult failed = results_[std::size_t(outcome.failed)];
    if (failed.status != model::SolverStatus::pivot) return failed;
    beep();
    return fe::report_factor_failure(failed.row);
}

template <class T>
model::SolverResult run(const ip::Inputs& in, const ip::Frequency* f, int count, Rules rules,
                        int* written = nullptr) {
    try {
        return ComplexRun<T>(in, f, count, rules, written).execute();
    } catch (const std::bad_alloc&) {
        return fe::report_no_memory();
    }
}

// The one frequency of a run on in's conductivities.
ip::Frequency only_frequency(const ip::Inputs& in, const ip::Outputs& out) {
    ip::Frequency f;
    f.sigma_re = in.sigma_re;
    f.sigma_im = in.sigma_im;
    f.out = out;
    return f;
}

} // namespace

model::SolverResult calresfemsipd(const ip::Inputs& in, const ip::Outputs& out) {
    const ip::Frequency f = only_frequency(in, out);
    const model::SolverResult result = run<double>(in, &f, 1, Rules{1, 1, in.jacobian_mode, true});
    model::trace("End calresfemsipd\n");
    return result;
}

model::SolverResult calresfem_cmplx_flt(const ip::Inputs& in, const ip::Outputs& out) {
    const ip::Frequency f = only_frequency(in, out);
    return run<float>(in, &f, 1, Rules{0, 0, false, false});
}

model::SolverResult ip::solve_frequencies(const Inputs& in, const Frequency* frequencies, int count,
                                          int* written) {
    if (written) *written = 0;
    if (count < 1) return {};
    // In double precision: the widened mesh's matrices at the low wavenumbers are conditioned
    // far beyond what single precision holds (at 16 nodes a spacing the samples of a pair 20
    // spacings apart read 10.7 % off at the first wavenumber). Solved in single precision, a
    // Cole-Cole half-space's phase read 0.58 % off at the widest Wenner array of 301 electrodes
    // (in double 0.01 %), and over 300 ohm-m (m 0.2) 1.5 spacings thick on 30 ohm-m (m 0.01) at
    // 16 nodes a spacing the widest dipole-dipoles' phase 3.5 % (1.1 %). Nor does single
    // precision hold the higher wavenumbers: with the five lowest of that line's twelve (below
    // 0.05 a spacing) in double, the half-space's phase read 5.7e-5 off that of double precision
    // throughout and its in-phase 1.4e-4 (with nine of twelve 7e-7 and 1e-6), where double reads
    // it 2.5e-7 off the medium's. Every wavenumber is solved in double; the run's memory is held
    // down by its lanes and bands instead (block_lanes, band_count).
    return run<double>(in, frequencies, count, Rules{0, 0, false, false}, written);
}
