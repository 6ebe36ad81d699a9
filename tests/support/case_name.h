// The name GoogleTest shows for one case of a parameterised test, from the case's own words.
#pragma once

#include <cctype>
#include <string>

namespace test_support {

/// "C2 beside the line, 4 nodes" -> "C2BesideTheLine4Nodes": letters and digits alone, each word
/// begun in capitals.
inline std::string case_name(const std::string& words) {
    std::string name;
    bool word_start = true;
    for (const char c : words) {
        if (c == '\'') continue; // "line's" is one word
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            word_start = true;
            continue;
        }
        name += word_start ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        word_start = false;
    }
    return name;
}

} // namespace test_support
