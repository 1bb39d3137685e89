// Fuzzes hcbook's reader of staff calibration files (office::ParseCalibration)
// on any bytes: never out of bounds; a file it takes holds at least one
// staff, each with a name free of control characters, values in their
// ranges, a line of the file, and no staff twice; the error of a file it
// refuses names its line or says that no staff is in it.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "corrections.h"
#include "office_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    office::Calibration cal;
    std::string error;
    bool ok = office::ParseCalibration(text, &cal, &error);
    if (!ok) {
        if (error.empty() || (error.rfind("line ", 0) != 0 && error != "no staff in it")) abort();
        return 0;
    }
    if (!error.empty() || cal.staffs.empty()) abort();
    long lines = (long)std::count(text.begin(), text.end(), '\n') +
                 (long)std::count(text.begin(), text.end(), '\r') + 1;
    std::set<std::string> seen;
    for (const office::StaffCalibration& s : cal.staffs) {
        if (s.staff.empty() || !seen.insert(s.staff).second) abort();
        RequirePrintable(s.staff);
        if (!(std::fabs(s.f) <= 1000) || !(std::fabs(s.alpha) <= 100)) abort();
        if (!(s.t0 >= -50 && s.t0 <= 60)) abort();
        if (s.line < 1 || s.line > lines) abort();
        if (cal.Find(s.staff) != &s) abort();
    }
    return 0;
}
