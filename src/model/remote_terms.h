// The potentials of the remote electrodes that the pole-pole and pole-dipole data of a model
// with remote electrodes take, as entries of a table of remote potentials.
#pragma once

namespace model {

/// True when the data of array `code` (internal code) are formed with the model's remote
/// electrodes where it puts them: pole-pole (4) with remote_electrodes 1, pole-dipole (6) with
/// remote_electrodes > 0. Every other array leaves them out of its data.
bool uses_remote_electrodes(int code, int remote_electrodes);

/// One potential of a remote table that a datum adds, with its sign.
struct RemoteTerm {
    int entry = 0;
    double sign = 0.0;
};

/// The potentials a datum of array `code` with electrodes C1, P1 and P2 (1-based; P2 0 for none)
/// adds from a remote table of m electrodes (2 m + 1 entries: entry j - 1 the potential at
/// electrode j from C2, m + j - 1 that at P2 from electrode j, 2 m that at P2 from C2), into
/// terms: pole-pole -(P1) - (m + C1) + (2 m), pole-dipole -(P1) + (P2). Returns their count, 0
/// for the data that take none (uses_remote_electrodes).
int remote_terms(int code, int remote_electrodes, int m, int c1, int p1, int p2,
                 RemoteTerm terms[3]);

} // namespace model
