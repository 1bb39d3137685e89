// The verdicts of the section's special procedures, with no screen: the
// accumulated distance difference, the interruption check, the short river
// crossing and the upper/lower mark tie. Heights in metres, limits in the
// units the tolerance limits keep them (mm for heights, m for distances).
#pragma once

#include "leveling.h"

// Accumulated back-minus-front distance difference: 1 when adding a station
// of sight distances back and front to `sum` keeps it within `limit` m.
int DistDiffSumWithin(double sum, double back, double front, double limit);

// The interruption check. `lines` is 1 or 2; arrays hold the only (or the
// left) line first, then the right line. last/prev: the height differences
// of the last and second-to-last station kept at the interruption.

// 1 when the last station observed again (h) agrees with `last` within
// limitMm on every line.
int InterimLastAgrees(const double* h, const double* last, int lines, double limitMm);

enum InterimPrevVerdict {
    InterimPrevFails = 0,  // neither test passed
    InterimPrevAlone = 1,  // the second-to-last station agrees on its own
    InterimPrevJoint = 2,  // the last two stations agree together
};
// After the last station failed: the second-to-last station observed again
// (h2) against `prev`; else both stations observed again (h, h2) against
// the kept pair, within limitMm on every line.
InterimPrevVerdict InterimPrevCheck(const double* h, const double* h2, const double* last,
                                    const double* prev, int lines, double limitMm);

// The short river crossing: the two observations' height differences agree
// within riverLimitMm.
int RiverHeightsAgree(double h1, double h2, double riverLimitMm);
// The mean of two whole readings of the crossing, rounded to a whole
// reading.
long RiverMeanReading(long a, long b);
// The mean of two sight distances as the record keeps it.
double RiverMeanDistance(double a, double b);

// The upper/lower mark tie: the two observations agree within a fixed 1 mm,
// whatever the limits say.
int MarkHeightsAgree(double h1, double h2);
// The mark tie's height difference: the mean, to 0.01 mm.
double MarkHeight(double h1, double h2);
