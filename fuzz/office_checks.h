// What every fuzz target of hcbook's readers requires of the texts they
// hand out: no control character (they are shown escaped).
#pragma once

#include <stdlib.h>

#include <string>

inline void RequirePrintable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) abort();
}
