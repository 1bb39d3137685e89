// The verdicts of the section's special procedures.
#include "sectionverdicts.h"

int DistDiffSumWithin(double sum, double back, double front, double limit) {
    // The station's difference is added before the test, so the limit applies to the sum the
    // section would carry after it.
    return WithinLimit(back - front + sum, limit);
}

int InterimLastAgrees(const double* h, const double* last, int lines, double limitMm) {
    int ok = 1;
    // limitMm / 1000 turns the limit into metres. lines is capped at 2, and 0 lines leaves the
    // result at 1.
    for (int i = 0; i < lines && i < 2; ++i) ok = ok && WithinLimit(h[i] - last[i], limitMm / 1000);
    return ok;
}

InterimPrevVerdict InterimPrevCheck(const double* h, const double* h2, const double* last,
                                    const double* prev, int lines, double limitMm) {
    int alone = 1, joint = 1;
    for (int i = 0; i < lines && i < 2; ++i) {
        alone = alone && WithinLimit(h2[i] - prev[i], limitMm / 1000);
        joint = joint && WithinLimit(h[i] + h2[i] - (last[i] + prev[i]), limitMm / 1000);
    }
    // When both tests pass, the lone verdict is returned.
    return alone ? InterimPrevAlone : joint ? InterimPrevJoint : InterimPrevFails;
}

int RiverHeightsAgree(double h1, double h2, double riverLimitMm) {
    return WithinLimit(h1 - h2, riverLimitMm / 1000);
}

// The sum is taken in double, then a half rounds to even: 1001 and 1002 give 1002, while 1000 and
// 1001 give 1000.
long RiverMeanReading(long a, long b) { return (long)JiouCut(((double)a + (double)b) * 0.5, 0); }

double RiverMeanDistance(double a, double b) { return StoredDistance((a + b) * 0.5); }

int MarkHeightsAgree(double h1, double h2) { return WithinLimit(h2 - h1, 0.001); }

double MarkHeight(double h1, double h2) { return JiouCut((h1 + h2) * 0.5, 5); }
