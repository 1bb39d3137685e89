// Reading the text of a harness screen: rows without their frames, and the
// items of a menu.
#pragma once

#include <string>
#include <vector>

#include "harness.h"

// The text without the blanks and frame lines around it.
inline std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" |+-");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" |+-");
    return s.substr(a, b - a + 1);
}

// The numbered items of a menu screen (1. to 10.), without their numbers.
inline std::vector<std::string> Items(const sim::Screen& s) {
    std::vector<std::string> items;
    for (int row = 1; row <= s.text.rows; ++row) {
        std::string line = Trim(s.Line(row));
        if (line.size() > 2 && line[0] >= '1' && line[0] <= '9' && line[1] == '.')
            items.push_back(Trim(line.substr(2)));
        else if (line.size() > 3 && line.compare(0, 3, "10.") == 0)
            items.push_back(Trim(line.substr(3)));
    }
    return items;
}
