// The accuracy of a leveling line or network as the national standards
// compute it:
// - from the forward/return discrepancies of the paired sections, the
//   random error per kilometre M_delta = ±sqrt([ΔΔ/R] / (4n)), Δ in mm, R the
//   section's length in km, n the number of sections;
// - from the closures of the loops and of the lines between known
//   benchmarks, the total error per kilometre M_W = ±sqrt([WW/F] / N), W in
//   mm, F the loop's (line's) length in km, N the number of closures.
#pragma once

#include <string>
#include <vector>

#include "known.h"
#include "line.h"

namespace office {

struct Closure {
    std::vector<std::string> points;  // along it; a loop's last point is its first
    bool loop = true;                 // false: a line between two known benchmarks
    double w = 0;                     // mm: observed minus what it should be
    double km = 0;                    // F
    double limit = 0;                 // mm; 0 when not judged
    bool Within() const;
};

struct Accuracy {
    int n = 0;                      // sections
    double sumDelta = 0;            // [ΔΔ/R], mm²/km
    double mDelta = 0;              // mm
    double mDeltaLimit = 0;         // mm; 0 when not judged
    std::vector<Closure> closures;  // independent loops and lines between benchmarks
    double sumW = 0;                // [WW/F], mm²/km
    double mW = 0;                  // mm; 0 without closures
    double mWLimit = 0;             // mm; 0 when not judged
    bool DeltaWithin() const { return mDeltaLimit > 0 && mDelta <= mDeltaLimit; }
    bool WWithin() const { return mWLimit > 0 && mW <= mWLimit; }
};

// The figures of the line's pairs, with the known heights that lie in it;
// judged by the line's order (a line judged by a limit of its own has its
// pairs judged only).
Accuracy AccuracyOf(const Line& line, const Known& known);

}  // namespace office
