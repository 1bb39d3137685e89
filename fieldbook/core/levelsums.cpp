// The running sums of a section.
#include "levelsums.h"

#include "leveling.h"

namespace {

void Step(LineSums* s, const LineValues& v, int sign) {
    // Each sum is rounded back to 0.01 m after every step, so adding a station and then removing
    // it returns exactly the earlier sum. Heights are not rounded.
    s->distance = StoredDistance(s->distance + sign * (v.frontDistance + v.backDistance));
    s->distDiff = StoredDistance(s->distDiff + sign * (v.backDistance - v.frontDistance));
    s->height += sign * v.height;
}

// Any count other than 2 counts as one line.
int Lines(const StationValues& v) { return v.lines == 2 ? 2 : 1; }

}  // namespace

void LevelSums::Add(const StationValues& v) {
    for (int k = 0; k < Lines(v); ++k) {
        Step(&line[k], v.line[k], 1);
        line[k].errorStations += v.line[k].error ? 1 : 0;
    }
}

void LevelSums::Remove(const StationValues& v) {
    for (int k = 0; k < Lines(v); ++k) Step(&line[k], v.line[k], -1);
}
