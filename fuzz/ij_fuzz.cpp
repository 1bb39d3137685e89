// Fuzzes hcbook's reader of i-angle result files (".ij") with their
// protected copy (".jm"): the bytes up to the first NUL are the result
// file, the rest (when there is a NUL) its copy. Never out of bounds; every
// defect names a line or the file as a whole; at most the sixteen readings;
// no text handed out holds a control character.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "office.h"
#include "office_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t nul = all.find('\0');
    std::string ij = all.substr(0, nul);
    std::string jm = nul == std::string::npos ? std::string() : all.substr(nul + 1);
    office::IAngleFile a =
        office::ReadIAngleFileText(ij, nul == std::string::npos ? nullptr : &jm, "fuzz.ij");
    long lines = (long)std::max(std::count(ij.begin(), ij.end(), '\n'),
                                std::count(jm.begin(), jm.end(), '\n')) +
                 1;
    for (const office::Defect& d : a.defects)
        if (d.line < 0 || d.line > std::max(lines, 10L)) abort();
    if (a.readings.size() > 16) abort();
    for (const std::string& r : a.readings) RequirePrintable(r);
    for (const std::string& s : {a.time, a.nearDist, a.farDist, a.h1, a.h2, a.angle})
        RequirePrintable(s);
    for (const std::string& h : a.header) RequirePrintable(h);
    return 0;
}
