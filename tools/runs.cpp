// The office's model of what was observed.
#include "runs.h"

namespace office {

double HeightDifference::Corrected() const {
    double h = observed;
    for (const Correction& c : corrections) h += c.value;
    return h;
}

int OrderNamed(const Section& s) {
    if (s.level >= 1 && s.level <= 4) return s.level;
    if (s.level != 7) return 0;
    static const char* const kNames[4] = {"一等", "二等", "三等", "四等"};
    std::string name = Get(s.limits, "名称");
    for (int k = 0; k < 4; ++k)
        if (name.find(kNames[k]) != std::string::npos) return k + 1;
    return 0;
}

Runs RunsOf(const std::vector<Section>& sections) {
    Runs out;
    int input = 0;
    for (const Section& s : sections) {
        ++input;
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
        r.grade = Get(s.project, "等级");
        r.input = input;
        int lines = s.twoLines ? 2 : 1;
        for (int k = 0; k < lines; ++k) {
            r.length += s.sums[k].distance / lines;
            r.dh.observed += s.sums[k].height / lines;
        }
        double distance = 0, height = 0;
        for (const Station* st : s.Accepted()) {
            for (int k = 0; k < lines; ++k) {
                distance += (st->r[k].backDistance + st->r[k].frontDistance) / lines;
                height += st->height[k] / lines;
            }
            r.stations.push_back({st->number, distance, height});
        }
        r.fromPosition = {s.StartLongitude(), s.StartLatitude()};
        r.toPosition = {s.EndLongitude(), s.EndLatitude()};
        out.runs.push_back(r);
    }
    return out;
}

}  // namespace office
