// The tests of a station's readings against the tolerance limits, as
// verdicts: no screen. The field book shows a failing verdict's message the
// moment the value is entered; anyone else (the office, a test) reads it.
//
// Reading indices: 0 back upper wire, 1 back lower wire, 2 back basic,
// 3 back auxiliary, 4 back distance, 5..9 the same for the front staff;
// bit i of a mask is 1 << i.
#pragma once

#include "leveling.h"

enum ReadingBits {
    kBackUpper = 1 << 0,
    kBackLower = 1 << 1,
    kBackBasic = 1 << 2,
    kBackAux = 1 << 3,
    kBackDistance = 1 << 4,
    kFrontUpper = 1 << 5,
    kFrontLower = 1 << 6,
    kFrontBasic = 1 << 7,
    kFrontAux = 1 << 8,
    kFrontDistance = 1 << 9,
};

// The limits the station tests use (lengths in the units given).
struct StationLimits {
    double minSightHeight, maxSightHeight;              // mm
    double maxSightLength, minSightLength;              // m
    double sightDiff;                                   // m
    double threeWireDiff, readingDiff, heightDiffDiff;  // mm
    double max2C;                                       // arc seconds
};

// How the station's staffs and instrument read.
struct StationScale {
    double precisionInv;  // reading units per mm
    double division;      // mm per unit of the staff numbering
    double readingScale;  // mm per reading unit (division / precisionInv)
    int manual;           // readings keyed in by hand (else a digital level)
    int check2C;          // the instrument's 2C test replaces basic/auxiliary
};

// A test's outcome. `message` is null when the test passed, else the text to
// show; when it holds a number format ("%.2lf") it is shown with `value`.
// twoC: the latest 2C figure in arc seconds a test computed (hasTwoC 1).
struct StationVerdict {
    const char* message;
    double value;
    int hasTwoC;
    double twoC;
};

// One station test: it runs when every bit of `needs` is entered (and only
// for manual entry when manualOnly is set).
struct StationTest {
    int needs;
    int manualOnly;
    int (*run)(const StationReadings& r, const StationScale& s, const StationLimits& l,
               StationVerdict* v);
};

// The tests in the order they run after every value; the first failing one
// ends the run.
extern const StationTest kStationTests[];
extern const int kStationTestCount;

// Runs every test of kStationTests whose readings are all in `mask`; the
// verdict of the first one that fails, else a passing verdict (with the
// latest 2C figure when a test computed one).
StationVerdict RunStationTests(const StationReadings& r, int mask, const StationScale& s,
                               const StationLimits& l);

// ---- the single tests (1 pass, 0 fail; the failure's text into *v) ----

// Height of the line of sight x mm on the staff within the limits:
// "读数视线过低" / "读数视线过高".
int SightHeightTest(double x, const StationLimits& l, StationVerdict* v);
// Three-wire difference: the mean of the wires (32-bit, truncated toward
// zero) against the basic reading in mm of the staff numbering.
int ThreeWireWithin(long upper, long basic, long lower, const StationScale& s,
                    const StationLimits& l);
int BackThreeWireTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                      StationVerdict* v);
int FrontThreeWireTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                       StationVerdict* v);
// Basic against auxiliary reading of one staff.
int TwoReadingsWithin(long a, long b, const StationScale& s, const StationLimits& l);
int BackTwoReadTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                    StationVerdict* v);
int FrontTwoReadTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                     StationVerdict* v);
// Basic-scale against auxiliary-scale height difference.
int TwoReadHeightTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                      StationVerdict* v);
// |d| within the 2C limit, d in mm per m.
int TwoCWithin(double d, const StationLimits& l);
int Back2CTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
               StationVerdict* v);
int Front2CTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                StationVerdict* v);
int Station2CTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                  StationVerdict* v);
// Sight length within the limits (the minimum only for a digital level).
int SightLengthWithin(double d, const StationScale& s, const StationLimits& l);
int BackSightLengthTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                        StationVerdict* v);
int FrontSightLengthTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                         StationVerdict* v);
// Back minus front sight distance.
int LengthDiffTest(const StationReadings& r, const StationScale& s, const StationLimits& l,
                   StationVerdict* v);
// Both stadia wires, rebuilt from the basic reading and the distance, on a
// 3000 mm staff.
int WiresOnStaffTest(double basic, double distance, const StationScale& s, StationVerdict* v);
// A sight distance must be positive: the 2C figures divide by it.
int DistanceTest(double d, StationVerdict* v);
