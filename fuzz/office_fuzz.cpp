// Fuzzes hcbook's reader of section record files: any bytes are read as a
// record file, never out of bounds; every defect names a line of the file
// (or 0 for the file as a whole); the texts it hands out hold no control
// character; its corrections are finite and add up; and the section goes
// through the line and its profile.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "corrections.h"
#include "line.h"
#include "office.h"
#include "office_checks.h"
#include "profile.h"
#include "runs.h"

namespace {

void Printable(const office::Attrs& attrs) {
    for (const auto& a : attrs) {
        RequirePrintable(a.first);
        RequirePrintable(a.second);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    office::Section s = office::ReadSectionText(bytes, "fuzz");
    long lines = (long)std::count(bytes.begin(), bytes.end(), '\n') + 2;
    for (const office::Defect& d : s.defects)
        if (d.line < 0 || d.line > lines) abort();
    if ((int)s.Accepted().size() != s.stationCount) abort();
    Printable(s.head);
    Printable(s.summary);
    for (const office::Event& e : s.events) Printable(e.conditions);
    for (const office::Station& x : s.stations) Printable(x.extra);
    // The section with itself reversed, so that something pairs.
    office::Runs runs = office::RunsOf({s});
    if (!runs.runs.empty()) {
        office::Run back = runs.runs[0];
        std::swap(back.from, back.to);
        back.forward = !back.forward;
        back.identity += "back";
        back.dh.observed = -back.dh.observed;
        runs.runs.push_back(back);
    }
    // Corrected with a calibration of whatever staffs it names and a known
    // height at its start: every figure finite, the sum what was applied.
    office::Calibration cal;
    office::Known known;
    for (const office::Run& r : runs.runs) {
        for (const office::Staff* st : {&r.back, &r.front})
            if (!st->number.empty() && !cal.Find(st->number))
                cal.staffs.push_back({st->number, 12.5, 0.8, 20, 1});
        if (!known.Find(r.from)) known.points.push_back({r.from, 100.0, 1});
    }
    office::Correcting how;
    how.calibration = &cal;
    how.known = &known;
    office::CorrectRuns(runs.runs, how);
    for (const office::Run& r : runs.runs) {
        double h = r.dh.observed;
        for (const auto& c : r.dh.corrections) {
            if (!std::isfinite(c.value) && std::isfinite(r.dh.observed)) abort();
            RequirePrintable(c.detail);
            h += c.value;
        }
        for (const auto& m : r.dh.omitted) RequirePrintable(m.why);
        if (std::isfinite(h) && r.dh.Corrected() != h) abort();
    }
    office::Line line = office::MakeLine(runs.runs, office::LineOptions());
    office::ProfileDocument(line, nullptr);
    return 0;
}
