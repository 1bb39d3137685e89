// The office's model of what was observed.
#include "runs.h"

#include <cmath>
#include <cstdio>

#include "numtext.h"

namespace office {

// Adds the corrections to the observed value in list order; with none, Corrected() is the observed
// value and Sum() is 0.
double HeightDifference::Corrected() const {
    double h = observed;
    for (const Correction& c : corrections) h += c.value;
    return h;
}

// Returns the first match, a pointer into `corrections` valid until that vector changes; null when
// no name matches.
const HeightDifference::Correction* HeightDifference::Find(const std::string& name) const {
    for (const Correction& c : corrections)
        if (c.name == name) return &c;
    return nullptr;
}

namespace {

// Degrees, two digits of minutes, then seconds with their tenths, as the
// observation-window model reads a position (the field book's rule).
bool Dms(double dms, double* degrees) { return AngleDegrees(dms, degrees) != 0; }

}  // namespace

double DmsDegrees(double dms) {
    double v = 0;
    Dms(dms, &v);
    return v;
}

bool DmsDegrees(const std::string& text, double* degrees) {
    char* end = nullptr;
    double v = qz_strtod(text.c_str(), &end);
    // Empty text, trailing characters or a magnitude over 360 fail; the negated comparison also
    // rejects NaN.
    if (text.empty() || end != text.c_str() + text.size() || !(std::fabs(v) <= 360)) return false;
    return Dms(v, degrees);
}

int OrderNamed(const Section& s) {
    if (s.level >= 1 && s.level <= 4) return s.level;
    if (s.level != 7) return 0;
    static const char* const kNames[4] = {"一等", "二等", "三等", "四等"};
    std::string name = Get(s.limits, kLimitRecord, kLimitName);
    // The first of the four names found in the limit set's name wins, so a name containing 三等
    // gives 3.
    for (int k = 0; k < 4; ++k)
        if (name.find(kNames[k]) != std::string::npos) return k + 1;
    return 0;
}

Runs RunsOf(const std::vector<Section>& sections) {
    Runs out;
    // Counts every section given, left out or not, so `input` is a 1-based place among all files.
    int input = 0;
    for (const Section& s : sections) {
        ++input;
        // Defects are checked before status, so a section with defects always counts as failed,
        // whatever its status.
        if (!s.defects.empty()) {
            bool notRecord = s.status == Status::NotRecord || s.status == Status::Unreadable;
            out.leftOut.push_back(s.path + ": " +
                                  (notRecord ? std::string(StatusText(s.status))
                                             : std::string("has defects (see verify)")));
            ++out.failed;
            continue;
        }
        if (s.status != Status::Complete) {
            out.leftOut.push_back(s.path + ": " + StatusText(s.status));
            // Of the other incomplete statuses only Open counts as failed; the rest are only
            // listed as left out.
            out.failed += s.status == Status::Open;
            continue;
        }
        Run r;
        r.file = s.path;
        r.identity = s.identity;
        r.mark = s.Mark();
        r.forward = s.Forward();
        r.observation = s.Observation();
        r.from = s.StartPoint();
        r.to = s.EndPoint();
        r.started = s.started;
        r.order = OrderNamed(s);
        r.grade = Get(s.project, kProjectRecord, kProjectGrade);
        r.input = input;
        int lines = s.twoLines ? 2 : 1;
        // Each line's totals are halved on a two-line section and summed, giving the mean: line
        // heights 1.2340 and 1.2360 m give 1.2350 m.
        for (int k = 0; k < lines; ++k) {
            r.length += s.sums.line[k].distance / lines;
            r.dh.observed += s.sums.line[k].height / lines;
        }
        double distance = 0, height = 0;
        // Running totals over accepted stations: each RunStation holds distance and height from
        // the run's start, meaned over the lines.
        for (const Station* st : s.Accepted()) {
            for (int k = 0; k < lines; ++k) {
                distance += (st->r[k].backDistance + st->r[k].frontDistance) / lines;
                height += st->height[k] / lines;
            }
            RunStation x{st->number, distance, height};
            char* end = nullptr;
            x.temperature = qz_strtod(st->temperature.c_str(), &end);
            // A temperature counts only when its whole text is a finite number.
            x.hasTemperature = !st->temperature.empty() &&
                               end == st->temperature.c_str() + st->temperature.size() &&
                               std::isfinite(x.temperature);
            r.stations.push_back(x);
        }
        r.fromPosition = {s.StartLongitude(), s.StartLatitude()};
        r.toPosition = {s.EndLongitude(), s.EndLatitude()};
        r.back = {s.Head(kHeadBackStaff), s.backStaffConst};
        r.front = {s.Head(kHeadFrontStaff), s.frontStaffConst};
        out.runs.push_back(r);
    }
    return out;
}

}  // namespace office
