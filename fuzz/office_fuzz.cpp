// Fuzzes hcbook's reader of section record files: any bytes are read as a
// record file, never out of bounds; every defect names a line of the file
// (or 0 for the file as a whole); the texts it hands out hold no control
// character; and the section goes through the line and its profile.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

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
    office::Line line = office::MakeLine(runs.runs, office::LineOptions());
    office::ProfileDocument(line, nullptr);
    return 0;
}
