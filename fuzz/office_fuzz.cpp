// Fuzzes hcbook's reader of section record files: any bytes are read as a
// record file, never out of bounds, and every defect names a line of the
// file (or 0 for the file as a whole).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "office.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    office::Section s = office::ReadSectionText(bytes, "fuzz");
    long lines = (long)std::count(bytes.begin(), bytes.end(), '\n') + 2;
    for (const office::Defect& d : s.defects)
        if (d.line < 0 || d.line > lines) abort();
    if ((int)s.Accepted().size() != s.stationCount) abort();
    std::vector<office::Section> one(1, s);
    office::ProfileSvg(office::MakeLine(one));
    return 0;
}
