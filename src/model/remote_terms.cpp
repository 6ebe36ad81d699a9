// The remote electrodes' potentials of the data.
#include "model/remote_terms.h"

namespace model {

// True only for code 4 with exactly one remote electrode, or code 6 with any positive count.
bool uses_remote_electrodes(int code, int remote_electrodes) {
    return (code == 4 && remote_electrodes == 1) || (code == 6 && remote_electrodes > 0);
}

// Fills terms with index and weight pairs and returns how many: none, two for code 6, three for
// code 4.
int remote_terms(int code, int remote_electrodes, int m, int c1, int p1, int p2,
                 RemoteTerm terms[3]) {
    if (!uses_remote_electrodes(code, remote_electrodes)) return 0;
    terms[0] = {p1 - 1, -1.0};
    if (code == 6) {
        terms[1] = {p2 - 1, 1.0};
        return 2;
    }
    // Example with m = 10, c1 = 3 and p1 = 5: the three indices are 4, 12 and 20, with weights -1,
    // -1 and +1.
    terms[1] = {m + c1 - 1, -1.0};
    terms[2] = {2 * m, 1.0};
    return 3;
}

} // namespace model
