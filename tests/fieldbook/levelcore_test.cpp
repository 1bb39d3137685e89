// The leveling core on its own: no screen, no file, no simulated terminal.
#include <gtest/gtest.h>

#include <string.h>

#include "leveling.h"
#include "levelsums.h"
#include "sectionverdicts.h"
#include "stationchecks.h"

namespace {

StationValues OneLine(double back, double front, double height, int error = 0) {
    StationValues v = StationValues();
    v.lines = 1;
    v.line[0].backDistance = back;
    v.line[0].frontDistance = front;
    v.line[0].height = height;
    v.line[0].error = error;
    return v;
}

// Sums of stations added and then taken back in reverse are exactly zero:
// binary rounding of 0.01 m steps must leave no residue that a summary or a
// later test would show.
TEST(LevelSums, AddThenRemoveLeavesNoResidue) {
    LevelSums s = LevelSums();
    const double d[][2] = {
        {23.41, 22.87}, {0.1, 0.2}, {49.99, 50.03}, {12.35, 12.36}, {0.07, 0.01}};
    for (const auto& p : d) s.Add(OneLine(p[0], p[1], 0.00125, 1));
    EXPECT_DOUBLE_EQ(s.line[0].distance, 171.39);
    EXPECT_DOUBLE_EQ(s.line[0].distDiff, 0.45);
    EXPECT_EQ(s.line[0].errorStations, 5);
    for (int k = 4; k >= 0; --k) s.Remove(OneLine(d[k][0], d[k][1], 0.00125, 1));
    EXPECT_EQ(s.line[0].distance, 0.0);
    EXPECT_EQ(s.line[0].distDiff, 0.0);
    EXPECT_NEAR(s.line[0].height, 0.0, 1e-15);
    // A rolled-back station was observed with its failed test all the same.
    EXPECT_EQ(s.line[0].errorStations, 5);
}

// Two lines go to their own sums; one line never touches the right sums.
TEST(LevelSums, TwoLinesEachToItsOwnSums) {
    LevelSums s = LevelSums();
    StationValues v = OneLine(30.0, 29.5, 0.5);
    v.lines = 2;
    v.line[1].backDistance = 31.0;
    v.line[1].frontDistance = 32.0;
    v.line[1].height = 0.49;
    v.line[1].error = 1;
    s.Add(v);
    EXPECT_DOUBLE_EQ(s.line[0].distance, 59.5);
    EXPECT_DOUBLE_EQ(s.line[1].distance, 63.0);
    EXPECT_DOUBLE_EQ(s.line[1].distDiff, -1.0);
    EXPECT_EQ(s.line[0].errorStations, 0);
    EXPECT_EQ(s.line[1].errorStations, 1);
    s.Add(OneLine(10, 10, 0.1));
    EXPECT_DOUBLE_EQ(s.line[1].distance, 63.0);
    EXPECT_DOUBLE_EQ(s.line[0].height, 0.6);
}

// Second-order limits, 0.05 mm per reading unit (division 0.5, 0.1 mm
// readings), readings keyed in by hand.
const StationLimits kLimits = {300, 2800, 50, 3, 1.0, 3.0, 0.4, 0.6, 30};
const StationScale kManual = {10, 0.5, 0.05, 1, 0};

StationReadings Good() {
    // back: wires 1506/786 (36.40 m), basic 11452 = 572.6 mm; front likewise.
    StationReadings r = {11452, 11450, 1506, 786, 36.40, 17941, 17941, 2151, 1437, 36.10};
    return r;
}

// Each test of the table fails on its own fault with the station's message,
// the first failing test in the fixed order wins, and a test runs only once
// its readings are entered.
TEST(StationTests, FirstFailingTestOfTheTableWithItsMessage) {
    struct Case {
        const char* name;
        void (*fault)(StationReadings&, StationScale&);
        int mask;
        const char* message;
        double value;
    };
    const int all = 0x3FF;
    const Case cases[] = {
        {"good station", [](StationReadings&, StationScale&) {}, all, nullptr, 0},
        {"three wires (front first)",
         [](StationReadings& r, StationScale&) {
             r.frontBasic += 100;
             r.backBasic += 100;
         },
         all, "三丝差超限", 0},
        {"back distance over 50 m",
         [](StationReadings& r, StationScale&) { r.backDistance = 50.5; }, kBackDistance,
         "后视距%.2lf超限", 50.5},
        {"distance difference signed",
         [](StationReadings& r, StationScale&) { r.frontDistance = r.backDistance + 1.2; },
         kBackDistance | kFrontDistance, "视距差%.2lf超限", -1.2},
        {"difference exactly at the limit passes",
         [](StationReadings& r, StationScale&) { r.frontDistance = r.backDistance - 1.0; },
         kBackDistance | kFrontDistance, nullptr, 0},
        {"basic against auxiliary", [](StationReadings& r, StationScale&) { r.backAux += 12; },
         kBackBasic | kBackAux, "基辅读数差超限", 0},
        {"2C replaces basic against auxiliary",
         [](StationReadings& r, StationScale& s) {
             r.backAux += 12;
             s.check2C = 1;
         },
         kBackBasic | kBackAux | kBackDistance, nullptr, 0},
        {"2C beyond its limit",
         [](StationReadings& r, StationScale& s) {
             r.backAux += 200;
             s.check2C = 1;
         },
         kBackBasic | kBackAux | kBackDistance, "2C值超限", 0},
        {"two height differences",
         [](StationReadings& r, StationScale&) {
             r.frontAux += 6;
             r.backAux -= 6;
         },
         kBackBasic | kBackAux | kFrontBasic | kFrontAux, "基辅所测高差超限", 0},
        {"upper wire above the staff",
         [](StationReadings& r, StationScale&) {
             r.backBasic = 58000;
             r.backDistance = 25;
         },
         kBackBasic | kBackDistance, "上丝读数冒顶", 0},
        {"lower wire below the staff",
         [](StationReadings& r, StationScale&) {
             r.backBasic = 2000;
             r.backDistance = 25;
         },
         kBackBasic | kBackDistance, "下丝不在标尺上", 0},
        {"a distance of zero before any 2C divides by it",
         [](StationReadings& r, StationScale& s) {
             r.backDistance = 0;
             s.check2C = 1;
         },
         all, "视距必须大于0", 0},
        {"wires not yet entered: no three-wire test",
         [](StationReadings& r, StationScale&) { r.backBasic += 100; }, kBackBasic, nullptr, 0},
        {"a digital level has no three-wire test but a minimum sight",
         [](StationReadings& r, StationScale& s) {
             r.backBasic += 100;
             r.backDistance = 2.5;
             r.frontDistance = 2.5;
             s.manual = 0;
         },
         all, "前视距%.2lf超限", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationReadings r = Good();
        StationScale s = kManual;
        c.fault(r, s);
        StationVerdict v = RunStationTests(r, c.mask, s, kLimits);
        if (!c.message) {
            EXPECT_EQ(v.message, nullptr) << v.message;
            continue;
        }
        ASSERT_NE(v.message, nullptr);
        EXPECT_STREQ(v.message, c.message);
        EXPECT_NEAR(v.value, c.value, 1e-9);
    }
}

// The three-wire mean is 32-bit integer arithmetic truncated toward zero;
// the sight height limits are inclusive.
TEST(StationTests, WireMeanAndSightHeightBounds) {
    StationLimits l = kLimits;
    l.threeWireDiff = 0.2;
    const StationScale s = {10, 1.0, 0.1, 1, 0};
    EXPECT_EQ(ThreeWireWithin(1501, 14500, 1400, s, l), 1);  // mean 1450, not 1450.5
    EXPECT_EQ(ThreeWireWithin(1501, 14505, 1400, s, l), 0);
    EXPECT_EQ(ThreeWireWithin(-1501, -14500, -1400, s, l), 1);
    StationVerdict v = StationVerdict();
    EXPECT_EQ(SightHeightTest(300, kLimits, &v), 1);
    EXPECT_EQ(SightHeightTest(2800, kLimits, &v), 1);
    EXPECT_EQ(SightHeightTest(299.95, kLimits, &v), 0);
    EXPECT_STREQ(v.message, "读数视线过低");
    EXPECT_EQ(SightHeightTest(2800.05, kLimits, &v), 0);
    EXPECT_STREQ(v.message, "读数视线过高");
}

// The station arithmetic the field book and the office share.
TEST(Leveling, StationArithmetic) {
    EXPECT_DOUBLE_EQ(StationHeight(800, 810, 700, 710, 0.5), 0.05);
    // The wire difference wraps in 32 bits as on the terminal.
    EXPECT_DOUBLE_EQ(StadiaDistance(1506, 786, 0.5, 0.4), 36.4);
    EXPECT_DOUBLE_EQ(StadiaDistance(-2147483647L - 1, 1, 1, 0), 214748364.7);
    // The staffs leapfrog: the section's back staff is at the back of odd
    // stations.
    EXPECT_EQ(StationStaffConst(1, 1, 4687, 4787), 4687);
    EXPECT_EQ(StationStaffConst(2, 1, 4687, 4787), 4787);
    EXPECT_EQ(StationStaffConst(2, 0, 4687, 4787), 4687);
    const long numbers[] = {0, 1, 2, 5, 6, 7, 11, 200, 201};
    const int carries[] = {0, 1, 0, 0, 1, 0, 1, 0, 1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(TemperatureStation(numbers[k]), carries[k]) << numbers[k];
    EXPECT_EQ(StoredDistance(36.405), 36.4);  // half to even on the decimal form
    EXPECT_EQ(StoredDistance(36.415), 36.42);
}

// The special procedures' verdicts at their limits.
TEST(SectionVerdicts, LimitsOfTheSpecialProcedures) {
    // Accumulated distance difference: |-0.5 + 30.5 - 33.0| = 3.0 is the limit.
    EXPECT_EQ(DistDiffSumWithin(-0.5, 30.5, 33.0, 3.0), 1);
    EXPECT_EQ(DistDiffSumWithin(-0.5, 30.5, 33.01, 3.0), 0);
    // Interruption check, two lines: both must agree.
    const double last[2] = {0.10000, 0.20000}, prev[2] = {0.05, 0.06};
    const double hOk[2] = {0.10100, 0.19900}, hBad[2] = {0.10100, 0.20101};
    EXPECT_EQ(InterimLastAgrees(hOk, last, 2, 1.0), 1);
    EXPECT_EQ(InterimLastAgrees(hBad, last, 2, 1.0), 0);
    EXPECT_EQ(InterimLastAgrees(hBad, last, 1, 1.0), 1);  // one line: the right is not looked at
    const double h2Alone[2] = {0.0505, 0.0605}, h2Joint[2] = {0.0485, 0.0605};
    const double h2Bad[2] = {0.0400, 0.0600};
    EXPECT_EQ(InterimPrevCheck(hBad, h2Alone, last, prev, 2, 1.0), InterimPrevAlone);
    // 0.10100 + 0.0485 against 0.15: 0.4 mm off together, 1.5 mm alone.
    EXPECT_EQ(InterimPrevCheck(hOk, h2Joint, last, prev, 2, 1.0), InterimPrevJoint);
    EXPECT_EQ(InterimPrevCheck(hBad, h2Bad, last, prev, 2, 1.0), InterimPrevFails);
    // River crossing and mark tie.
    EXPECT_EQ(RiverHeightsAgree(1.2340, 1.2380, 4.0), 1);
    EXPECT_EQ(RiverHeightsAgree(1.2340, 1.2381, 4.0), 0);
    EXPECT_EQ(RiverMeanReading(11451, 11452), 11452);  // 11451.5 to even
    EXPECT_EQ(RiverMeanReading(11452, 11453), 11452);
    EXPECT_EQ(MarkHeightsAgree(0.5000, 0.5010), 1);
    EXPECT_EQ(MarkHeightsAgree(0.5000, 0.50101), 0);
    EXPECT_DOUBLE_EQ(MarkHeight(0.500003, 0.500008), 0.50001);
}

}  // namespace
