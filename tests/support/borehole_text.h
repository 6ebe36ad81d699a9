// The boreholes section of a model file, as the tests and the benchmarks write their borehole
// models. Header only: the benchmarks take it without the support library.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

/// A borehole's electrodes: x and depth of each in unit spacings.
using Hole = std::vector<std::pair<float, float>>;

/// The section of `holes`: its heading ("Inclined boreholes" when `inclined`, else
/// "Boreholes"), the number of boreholes, then each borehole's name, electrode count and
/// electrodes, a line each.
inline std::string boreholes_section(const std::vector<Hole>& holes, bool inclined) {
    std::ostringstream t;
    t << (inclined ? "Inclined boreholes" : "Boreholes") << "\nNumber of boreholes\n"
      << holes.size() << "\n";
    for (std::size_t h = 0; h < holes.size(); ++h) {
        t << "Borehole " << h + 1 << "\n" << holes[h].size() << "\n";
        for (const auto& [x, z] : holes[h])
            t << x << " " << z << "\n";
    }
    return t.str();
}

} // namespace test_support
