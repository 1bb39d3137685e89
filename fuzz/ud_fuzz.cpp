// Fuzzes hcbook's reader of upper/lower-mark result files (".ud"): any
// bytes are read, never out of bounds; every defect names a line of the
// file (or the file as a whole), and no text it hands out holds a control
// character.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "office.h"
#include "office_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    office::MarkFile m = office::ReadMarkFileText(bytes, "fuzz.ud");
    long lines = (long)std::count(bytes.begin(), bytes.end(), '\n') + 1;
    for (const office::Defect& d : m.defects)
        if (d.line < 0 || d.line > std::max(lines, 8L)) abort();
    for (const std::string& s :
         {m.point, m.observations[0], m.observations[1], m.conditions, m.height, m.decoded.time,
          m.decoded.temperature, m.decoded.weather, m.decoded.soil})
        RequirePrintable(s);
    for (const std::string& h : m.header) RequirePrintable(h);
    return 0;
}
