// The tests of a station's readings as verdicts.
#include "stationchecks.h"

#include <math.h>

#include "qztypes.h"

namespace {

// value <= limit, a value equal to the limit but for the rounding of the
// factors (0.05 mm per reading unit is not exact in binary) counting as
// equal.
int NotAbove(double value, double limit) { return value - limit <= kLimitTolerance; }

// 32-bit integer arithmetic as on the terminal.
int32 Sub32(long a, long b) { return (int32)((uint32)a - (uint32)b); }

// Arc seconds per milliradian.
const double kSecondsPerMilli = 206.265;

// Stores the message and the figure for its %.2lf field, then returns 0, so a test can end with
// return Fail(...).
int Fail(StationVerdict* v, const char* message, double value = 0) {
    v->message = message;
    v->value = value;
    return 0;
}

// hasTwoC and the figure in arc seconds are set whether or not the limit holds, so a passing
// station still reports its 2C.
int TwoC(double d, const StationLimits& l, StationVerdict* v) {
    v->hasTwoC = 1;
    v->twoC = d * kSecondsPerMilli;
    return TwoCWithin(d, l) ? 1 : Fail(v, "2C值超限");
}

// The 2C figure of one staff in mm per m.
double StaffTwoC(long basic, long aux, double distance, const StationScale& s) {
    // The auxiliary-minus-basic difference, taken in 32 bits and in mm, is divided by the sight
    // distance in m. Example: 2 units at 0.05 mm over 40 m give 0.0025 mm/m, about 0.52 arc
    // seconds.
    return (double)Sub32(aux, basic) * s.readingScale / distance;
}

int BackWires(const StationReadings& r, const StationScale& s, const StationLimits&,
              StationVerdict* v) {
    return WiresOnStaffTest(r.backBasic, r.backDistance, s, v);
}

int FrontWires(const StationReadings& r, const StationScale& s, const StationLimits&,
               StationVerdict* v) {
    return WiresOnStaffTest(r.frontBasic, r.frontDistance, s, v);
}

int BackDistance(const StationReadings& r, const StationScale&, const StationLimits&,
                 StationVerdict* v) {
    return DistanceTest(r.backDistance, v);
}

int FrontDistance(const StationReadings& r, const StationScale&, const StationLimits&,
                  StationVerdict* v) {
    return DistanceTest(r.frontDistance, v);
}

// The 2C test of a staff with the instrument's 2C check, else its basic
// against auxiliary reading.
int BackScales(const StationReadings& r, const StationScale& s, const StationLimits& l,
               StationVerdict* v) {
    // check2C chooses between the 2C figure and the plain basic-against-auxiliary difference; only
    // one of the two runs.
    return s.check2C ? Back2CTest(r, s, l, v) : BackTwoReadTest(r, s, l, v);
}

int FrontScales(const StationReadings& r, const StationScale& s, const StationLimits& l,
                StationVerdict* v) {
    return s.check2C ? Front2CTest(r, s, l, v) : FrontTwoReadTest(r, s, l, v);
}

// With all four scale readings: the station's 2C (with the 2C check), then
// the two height differences.
int StationScales(const StationReadings& r, const StationScale& s, const StationLimits& l,
                  StationVerdict* v) {
    if (s.check2C && !Station2CTest(r, s, l, v)) return 0;
    return TwoReadHeightTest(r, s, l, v);
}

}  // namespace

// Tests run in this order and the first failure ends the run, so the order decides which message
// the observer sees. The three-wire tests come first, front before back. needs lists the readings
// a test reads, and the second field marks manual-only tests.
const StationTest kStationTests[] = {
    {kFrontUpper | kFrontLower | kFrontBasic, 1, FrontThreeWireTest},
    {kBackUpper | kBackLower | kBackBasic, 1, BackThreeWireTest},
    {kBackDistance, 0, BackDistance},
    {kFrontDistance, 0, FrontDistance},
    {kFrontDistance, 0, FrontSightLengthTest},
    {kBackDistance, 0, BackSightLengthTest},
    {kBackDistance | kFrontDistance, 0, LengthDiffTest},
    {kFrontBasic | kFrontAux, 0, FrontScales},
    {kBackBasic | kBackAux, 0, BackScales},
    {kBackBasic | kBackDistance, 0, BackWires},
    {kFrontBasic | kFrontDistance, 0, FrontWires},
    {kBackBasic | kBackAux | kFrontBasic | kFrontAux, 0, StationScales},
};
const int kStationTestCount = sizeof kStationTests / sizeof kStationTests[0];

StationVerdict RunStationTests(const StationReadings& r, int mask, const StationScale& s,
                               const StationLimits& l) {
    // Passing tests may still write into the verdict, as TwoC writes the 2C figure.
    StationVerdict v = StationVerdict();
    for (int k = 0; k < kStationTestCount; ++k) {
        const StationTest& t = kStationTests[k];
        // A test is skipped when any reading it needs is missing from mask, or when it is
        // manual-only and the instrument is not manual.
        if ((t.needs & ~mask) != 0 || (t.manualOnly && !s.manual)) continue;
        if (!t.run(r, s, l, &v)) return v;
    }
    return v;
}

int SightHeightTest(double x, const StationLimits& l, StationVerdict* v) {
    if (!NotAbove(l.minSightHeight, x)) return Fail(v, "读数视线过低");
    if (!NotAbove(x, l.maxSightHeight)) return Fail(v, "读数视线过高");
    return 1;
}

int ThreeWireWithin(long upper, long basic, long lower, const StationScale& s,
                    const StationLimits& l) {
    // The mean of the wires in integer arithmetic, truncated toward zero.
    int32 mean = (int32)((uint32)upper + (uint32)lower) / 2;
    // basic / precisionInv brings the middle reading into wire units, and division turns the gap
    // into mm. Example: upper 1651 and lower 1350 give mean 1500. basic 15004 with precisionInv 10
    // gives 1500.4, a gap of 0.4.
    double d = ((double)mean - (double)basic / s.precisionInv) * s.division;
    return NotAbove(fabs(d), l.threeWireDiff);
}

int BackThreeWireTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                      StationVerdict* v) {
    return ThreeWireWithin(r.backUpper, r.backBasic, r.backLower, s, l) ? 1 : Fail(v, "三丝差超限");
}

int FrontThreeWireTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                       StationVerdict* v) {
    return ThreeWireWithin(r.frontUpper, r.frontBasic, r.frontLower, s, l) ? 1
                                                                           : Fail(v, "三丝差超限");
}

int TwoReadingsWithin(long a, long b, const StationScale& s, const StationLimits& l) {
    // Auxiliary readings are kept less their staff's constant, so basic and auxiliary compare
    // directly.
    return NotAbove(fabs((double)Sub32(a, b) * s.readingScale), l.readingDiff);
}

int BackTwoReadTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                    StationVerdict* v) {
    return TwoReadingsWithin(r.backBasic, r.backAux, s, l) ? 1 : Fail(v, "基辅读数差超限");
}

int FrontTwoReadTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                     StationVerdict* v) {
    return TwoReadingsWithin(r.frontBasic, r.frontAux, s, l) ? 1 : Fail(v, "基辅读数差超限");
}

int TwoReadHeightTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                      StationVerdict* v) {
    // (front basic - back basic) - (front aux - back aux) is the difference of the two height
    // differences. Example: basic 15000/14000 and aux 15003/14001 give -1000 - (-1002) = 2 units,
    // which is 0.1 mm at 0.05 mm per unit.
    int32 units = Sub32(Sub32(r.frontBasic, r.backBasic), Sub32(r.frontAux, r.backAux));
    return NotAbove(fabs((double)units * s.readingScale), l.heightDiffDiff)
               ? 1
               : Fail(v, "基辅所测高差超限");
}

int TwoCWithin(double d, const StationLimits& l) {
    // max2C is in arc seconds; dividing by 206.265 turns it into mm per m, the unit of d. Example:
    // 30 seconds give about 0.1454 mm/m.
    return NotAbove(fabs(d), l.max2C / kSecondsPerMilli);
}

int Back2CTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
               StationVerdict* v) {
    // BackScales needs no distance bit, so this distance may be unset; a distance not above 0
    // fails before StaffTwoC divides by it.
    if (!DistanceTest(r.backDistance, v)) return 0;
    return TwoC(StaffTwoC(r.backBasic, r.backAux, r.backDistance, s), l, v);
}

int Front2CTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                StationVerdict* v) {
    if (!DistanceTest(r.frontDistance, v)) return 0;
    return TwoC(StaffTwoC(r.frontBasic, r.frontAux, r.frontDistance, s), l, v);
}

int Station2CTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                  StationVerdict* v) {
    if (!DistanceTest(r.backDistance, v) || !DistanceTest(r.frontDistance, v)) return 0;
    double f = StaffTwoC(r.frontBasic, r.frontAux, r.frontDistance, s);
    double b = StaffTwoC(r.backBasic, r.backAux, r.backDistance, s);
    // The station's 2C is the mean of the two staff figures, each already taken per metre of its
    // own sight.
    return TwoC((f + b) * 0.5, l, v);
}

int SightLengthWithin(double d, const StationScale& s, const StationLimits& l) {
    if (!NotAbove(d, l.maxSightLength)) return 0;
    // The minimum length applies only to a digital level, so manual entry may sight shorter.
    if (!s.manual && !NotAbove(l.minSightLength, d)) return 0;
    return 1;
}

int BackSightLengthTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                        StationVerdict* v) {
    return SightLengthWithin(r.backDistance, s, l) ? 1 : Fail(v, "后视距%.2lf超限", r.backDistance);
}

int FrontSightLengthTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                         StationVerdict* v) {
    return SightLengthWithin(r.frontDistance, s, l) ? 1
                                                    : Fail(v, "前视距%.2lf超限", r.frontDistance);
}

int LengthDiffTest(const StationReadings& r, const StationScale&, const StationLimits& l,
                   StationVerdict* v) {
    double diff = r.backDistance - r.frontDistance;
    return NotAbove(fabs(diff), l.sightDiff) ? 1 : Fail(v, "视距差%.2lf超限", diff);
}

int WiresOnStaffTest(double basic, double distance, const StationScale& s, StationVerdict* v) {
    // Both wires rebuilt from the middle reading in millimetres of length on
    // the staff (readingScale, so that a half-centimetre staff is 3000 mm
    // long, not 1500) and half the stadia interval, D x 5 mm.
    double c = basic * s.readingScale;
    // A distance of D m means a wire interval of D x 10 mm, so each wire lies D x 5 mm from the
    // middle. Example: c 1500 mm at 40 m puts the wires at 1700 and 1300 mm.
    double h = distance * 10 * 0.5;
    if (!NotAbove(c + h, 3000)) return Fail(v, "上丝读数冒顶");
    if (!NotAbove(0, c - h)) return Fail(v, "下丝不在标尺上");
    return 1;
}

// The distance must be strictly above 0, with no tolerance: zero, a negative value or NaN fails.
int DistanceTest(double d, StationVerdict* v) { return d > 0 ? 1 : Fail(v, "视距必须大于0"); }
