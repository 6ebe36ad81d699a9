// The remote electrodes' part of the block sensitivities of data formed with their potentials
// (ModelSettings::data_with_remote, pole-pole and pole-dipole): the band solver's remote-source
// work file read back (grfinite_remote_file: the remote electrodes' node potentials, the unit
// sources beside them, their wavenumber-domain potentials at the electrodes and the points of
// their transform) and the weights that make the derivative of that transform.
//
// A remote potential R is the program's transform of its samples v_i (the source's potential
// at the receiver's node, wavenumber i; fd::transform_remote_points, the strike distance's
// cos(k y) among its weights): dR = sum over i of (dR/dv_i) dv_i, and dv_i of a cell's
// conductivity is -(receiver field, cell terms x source field) at wavenumber i, as for the
// electrode pairs.
#pragma once

#include "platform/sys/page_array.h"
#include "platform/sys/sys.h"

#include <cstdint>
#include <vector>

class RemoteSources {
  public:
    /// Where the derivative of remote sample q takes its two fields: the source's table of this
    /// file (0 C2, 1 P2), and the receiver: surface electrode `electrode`'s table of the
    /// potentials file (electrode > 0), else this file's table `table`.
    struct SampleFields {
        int source = 0, electrode = 0, table = 0;
    };

    /// Opens the file at path and reads its head and every wavenumber's remote values (the file
    /// is then at its first wavenumber's tables' start again), and forms the weights of the
    /// points of the remote values that are `needed` (one flag a value; the others' weights
    /// are 0): the file must hold `electrodes` electrodes (of the potentials file), the nk
    /// wavenumbers k of the wavenumber file and tables of `nodes` nodes on a mesh of `cells`
    /// cells. Returns 0; 1 after "Error in opening file\n%s"; 4 after "Error in reading remote
    /// sources file" (a short file or one of another run); 3 after the memory box.
    /// Where the remote electrodes stand (x along the line from the first electrode and strike
    /// distance, unit spacings; 0 C2, 1 P2) and how far below their nodes the surface
    /// electrodes stand (the water floor): the shares of their points where the ground is no
    /// longer mirrored about their x follow from them (share).
    struct Remotes {
        double at[2] = {0.0, 0.0}, strike[2] = {0.0, 0.0}, below = 0.0;
    };
    int open(const char* path, const float* k, int nk, int electrodes, long long nodes,
             long long cells, const std::vector<char>& needed, const Remotes& remotes);
    /// Reads the next wavenumber's tables. Returns 0, or 4 after "Error in reading remote
    /// sources file".
    int next_wavenumber();

    /// The table t of the current wavenumber (nodes floats).
    const float* table(int t) const { return tables_.get() + std::size_t(t) * std::size_t(nodes_); }
    /// The electrodes of the remote values (m of model::remote_terms).
    int electrodes() const { return n_; }
    /// The points of remote value `value` (entries of a remote table): indices into point(j).
    const std::vector<int>& points_of(int value) const {
        static const std::vector<int> none;
        return value >= 0 && value < int(of_value_.size()) ? of_value_[std::size_t(value)] : none;
    }
    /// The fields of point j's sample.
    SampleFields fields(int j) const;
    /// pi x the point's share x dR/dv_i of point j at wavenumber i: the derivative of its part of
    /// the remote value in the pair potentials' measure ((1/pi) the integral). Two electrodes
    /// that stand alike from a remote electrode over ground mirrored about its x take half of
    /// each other's point (fd::add_surface_points); a change of a block that is not mirrored
    /// about that x in itself leaves the ground unmirrored, and each then takes its own alone:
    /// `mirrored` false gives the share of that (share(j, false)).
    double weight(int j, int i, bool mirrored = true) const {
        return weights_[std::size_t(j) * std::size_t(nk_) + std::size_t(i)] * share(j, mirrored);
    }
    /// Point j's share as the file gives it (`mirrored`), or where the ground is no longer
    /// mirrored about its remote electrode's x: 0 for a point of another electrode's sample, 1
    /// for the own point of an electrode that takes one, for a side of the remote electrode
    /// that of fd::side_after, else as the file gives it.
    double share(int j, bool mirrored) const {
        const Point& p = points_[std::size_t(j)];
        return mirrored ? p.share : p.own_share;
    }
    /// Whether the points of remote electrode `source` (0 C2, 1 P2) take shares of each other
    /// (their shares then differ where the ground is no longer mirrored about its x).
    bool mirrored(int source) const { return mirrored_[source]; }
    /// How much remote value `value` changes from the file's shares to those where the ground is
    /// no longer mirrored (share(j, false)), in the remote table's measure.
    double own_change(int value) const {
        return value >= 0 && value < int(own_change_.size()) ? own_change_[std::size_t(value)]
                                                             : 0.0;
    }
    /// The cells point j's limit changes with (the ground at its source and receiver, towards
    /// which its transform continues the samples beyond the resolved wavenumbers): each a cell
    /// of the work files (down the columns) and pi x the derivative of the point's potential
    /// with respect to the cell's conductivity through the limit (times share(j, ...) for its
    /// part).
    struct LimitCell {
        long long cell = 0;
        double derivative = 0.0;
    };
    const std::vector<LimitCell>& limit_cells(int j) const { return points_[std::size_t(j)].cells; }

  private:
    struct Point {
        std::int32_t sample = 0, value = 0;
        double d = 0.0, s = 0.0, h = 0.0, limit = 0.0, share = 0.0, own_share = 0.0;
        bool ratio = false; ///< by the ratio rule in the section plane too (a side point)
        std::vector<LimitCell> cells;
    };
    int read_error();
    bool read_head(const float* k, int nk, int electrodes, long long nodes, long long cells);
    void set_own_shares(const Remotes& remotes);
    int n_ = 0, nk_ = 0, stride_ = 0, ntables_ = 0;
    long long nodes_ = 0;
    std::vector<double> k_;
    std::vector<Point> points_;
    std::vector<std::vector<int>> of_value_;
    std::vector<double> weights_;
    bool mirrored_[2] = {false, false};
    std::vector<double> own_change_;
    sys::File file_;
    long tables_start_ = 0;
    sys::PageArray<float> tables_;
};
