// The station checks: after every value CheckStationData runs, in a fixed
// order, every test whose readings are complete, and tells the reading loop
// which value to ask next. The tests themselves are the leveling core's
// (stationchecks.h); here a failing one shows its message.
#include "levelsection.h"
#include "levelstation.h"
#include "msgbox.h"
#include "stationchecks.h"

namespace {

// Packs the back readings (basic, auxiliary, upper, lower, distance) and then the front ones into
// the core's struct. The initializer is positional, so this order has to follow the fields of
// StationReadings.
StationReadings Readings(const LevelStation& st) {
    StationReadings r = {st.backBasic,    st.backAux,      st.backUpper, st.backLower,
                         st.backDistance, st.frontBasic,   st.frontAux,  st.frontUpper,
                         st.frontLower,   st.frontDistance};
    return r;
}

// The 2C flag is 1 only when the station has a project whose instrument asks for the 2C check.
// With no project it is 0.
StationScale Scale(const LevelStation& st) {
    StationScale s = {st.precisionInv, st.division, st.readingScale, st.IsManual(),
                      st.project && st.project->instrument.isCheck2C};
    return s;
}

// Also a positional copy, so the order of these limits has to follow the fields of StationLimits.
StationLimits Limits(const LevelLimit& l) {
    StationLimits k = {l.minSightHeight, l.maxSightHeight, l.maxSightLength,
                       l.minSightLength, l.sightDiff,      l.threeWireDiff,
                       l.readingDiff,    l.heightDiffDiff, l.max2C};
    return k;
}

// 1 for a passing verdict; else its message is shown and 0 returned.
int Shown(const StationVerdict& v) {
    // A verdict without a message passes. Otherwise the message is used as a format string with
    // the verdict's value.
    if (!v.message) return 1;
    MsgBox(FormatString(v.message, v.value));
    return 0;
}

// The verdict of one test of the whole station.
typedef int (*Test)(const StationReadings&, const StationScale&, const StationLimits&,
                    StationVerdict*);

}  // namespace

// A test of the station's readings, its 2C figure kept for the screen.
static int RunTest(LevelStation& st, Test test) {
    // Value-initialised, so the message stays null and hasTwoC stays 0 unless the test sets them.
    StationVerdict v = StationVerdict();
    test(Readings(st), Scale(st), Limits(*st.limit), &v);
    if (v.hasTwoC) st.twoCValue = v.twoC;
    return Shown(v);
}

// enteredMask holds one bit for each reading index from 0 to 9. CheckFlag returns 1 only when
// every bit of mask is already set, so a zero mask always passes.
void LevelStation::SetFlag(int i) { enteredMask |= 1 << i; }
void LevelStation::ClearFlag(int i) { enteredMask &= ~(1 << i); }
int LevelStation::CheckFlag(int mask) { return (mask & ~enteredMask) == 0; }

// Marks the station in error. It returns the failing position while retryCount is 0, and 0
// otherwise.
int LevelStation::backerror(int position) {
    stationError = 1;
    return retryCount == 0 ? position : 0;
}

// On success it returns position + 1, the next slot of order. For example, with position 2 and
// order[2] == 7, it handles the front basic reading and returns 3.
int LevelStation::CheckStationData(int position, int* order) {
    int i = order[position];
    // An index outside 0 to 9 fails, like a failed test.
    if (i < 0 || i > 9) return backerror(position);
    if (IsManual()) {
        SetFlag(i);
        // The station observed is number observedIndex + 1.
        long backConst = section ? section->backStaffConst : 0;
        long frontConst = section ? section->frontStaffConst : 0;
        // The staff constant is taken off an auxiliary reading as soon as it is entered, before
        // its range test. Index 3 is the back staff (flag 1) and index 8 the front staff (flag 0).
        if (i == 3) backAux -= StationStaffConst(observedIndex + 1, 1, backConst, frontConst);
        if (i == 8) frontAux -= StationStaffConst(observedIndex + 1, 0, backConst, frontConst);
        if (i == 0 || i == 1 || i == 5 || i == 6) {
            // Wire readings are scaled by division in CheckSight4; basic and auxiliary readings
            // are scaled by readingScale in CheckSight5. Either way, valuePtr[i] is read as a
            // long.
            if (!CheckSight4(*(long*)valuePtr[i])) return backerror(position);
        }
        if (i == 2 || i == 3 || i == 7 || i == 8) {
            if (!CheckSight5(*(long*)valuePtr[i])) return backerror(position);
        }
        // Once both front wires are entered, the front distance is derived from them and bit 9 is
        // set. Tests that need the distance then count as complete; the back side does the same
        // with bit 4.
        if (CheckFlag(kFrontUpper | kFrontLower)) {
            frontDistance = WireDistance(frontUpper, frontLower);
            SetFlag(9);
        }
        if (CheckFlag(kBackUpper | kBackLower)) {
            backDistance = WireDistance(backUpper, backLower);
            SetFlag(4);
        }
    } else {
        // With a digital level only the height test applies, and no entered bit is set here.
        if (!CheckSight5(*(long*)valuePtr[i])) return backerror(position);
    }
    // The mask lets the core run only the tests whose readings are complete. A 2C figure is stored
    // even when a test fails.
    StationVerdict v = RunStationTests(Readings(*this), enteredMask, Scale(*this), Limits(*limit));
    if (v.hasTwoC) twoCValue = v.twoC;
    return Shown(v) ? position + 1 : backerror(position);
}

int LevelStation::CheckSight4(long v) {
    StationVerdict verdict = StationVerdict();
    SightHeightTest((double)v * division, Limits(*limit), &verdict);
    return Shown(verdict);
}

int LevelStation::CheckSight5(long v) {
    StationVerdict verdict = StationVerdict();
    SightHeightTest((double)v * readingScale, Limits(*limit), &verdict);
    return Shown(verdict);
}

// These value forms return the core's answer directly and show no message.
int LevelStation::CheckUDCValue(long upper, long basic, long lower) {
    return ThreeWireWithin(upper, basic, lower, Scale(*this), Limits(*limit));
}

// The RunTest forms run one whole-station test and show its message when it fails.
int LevelStation::CheckBackUDC() { return RunTest(*this, BackThreeWireTest); }
int LevelStation::CheckFrontUDC() { return RunTest(*this, FrontThreeWireTest); }

int LevelStation::CheckTwoValue(long a, long b) {
    return TwoReadingsWithin(a, b, Scale(*this), Limits(*limit));
}

int LevelStation::CheckBackTwoRead() { return RunTest(*this, BackTwoReadTest); }
int LevelStation::CheckFrontTwoRead() { return RunTest(*this, FrontTwoReadTest); }
int LevelStation::CheckTwoReadHeight() { return RunTest(*this, TwoReadHeightTest); }

int LevelStation::Check2C(double d) { return TwoCWithin(d, Limits(*limit)); }
int LevelStation::Check2C() { return RunTest(*this, Station2CTest); }
int LevelStation::CheckBack2C() { return RunTest(*this, Back2CTest); }
int LevelStation::CheckFront2C() { return RunTest(*this, Front2CTest); }

int LevelStation::CheckSightLength(double d) {
    return SightLengthWithin(d, Scale(*this), Limits(*limit));
}

int LevelStation::CheckBackSightLength() { return RunTest(*this, BackSightLengthTest); }
int LevelStation::CheckFrontSightLength() { return RunTest(*this, FrontSightLengthTest); }
int LevelStation::CheckLengthDiff() { return RunTest(*this, LengthDiffTest); }

int LevelStation::CheckSanSi(double basic, double distance) {
    StationVerdict v = StationVerdict();
    WiresOnStaffTest(basic, distance, Scale(*this), &v);
    return Shown(v);
}

int LevelStation::CheckDistance(double d) {
    StationVerdict v = StationVerdict();
    DistanceTest(d, &v);
    return Shown(v);
}
