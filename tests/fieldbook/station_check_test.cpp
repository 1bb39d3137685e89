// The station checks: every limit at its boundary, the order of the tests
// after each value, and the station's own arithmetic.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "station_rig.h"

namespace {

// Runs one check; a failing check shows its message in a box that Enter
// closes. Returns the check's result and the message ("" when none).
struct Outcome {
    int result;
    std::string message;
};

class Checks : public ::testing::Test {
  protected:
    sim::Harness h;
    StationRig rig;
    LevelStation& st = *rig.station;

    Outcome Try(const std::function<int()>& check) {
        sim::Run run = h.Play("Enter", check);
        Outcome o{run.result, ""};
        if (!run.screens.empty()) o.message = AllText(run);
        return o;
    }
};

struct Case {
    const char* name;
    std::function<void(LevelStation&)> set;
    std::function<int(LevelStation&)> check;
    int result;
    const char* message;  // shown on failure
};

void RunCases(sim::Harness& h, StationRig& rig, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        LevelStation& st = *rig.station;
        c.set(st);
        sim::Run run = h.Play("Enter", [&] { return c.check(st); });
        EXPECT_EQ(run.result, c.result) << c.name;
        if (c.message[0])
            EXPECT_TRUE(Shows(run, c.message)) << c.name << ": " << U(AllText(run));
        else
            EXPECT_TRUE(run.screens.empty()) << c.name << ": " << U(AllText(run));
    }
}

TEST_F(Checks, EveryLimitPassesAtItsValueAndFailsOneUnitBeyond) {
    auto none = [](LevelStation&) {};
    auto wires = [](long u, long b, long l) {
        return [=](LevelStation& s) {
            s.backUpper = u;
            s.backBasic = b;
            s.backLower = l;
            s.frontUpper = u;
            s.frontBasic = b;
            s.frontLower = l;
        };
    };
    auto back = [](long basic, long aux) {
        return [=](LevelStation& s) {
            s.backBasic = basic;
            s.backAux = aux;
            s.frontBasic = basic;
            s.frontAux = aux;
        };
    };
    auto station = [](long bb, long ba, long fb, long fa) {
        return [=](LevelStation& s) {
            s.backBasic = bb;
            s.backAux = ba;
            s.frontBasic = fb;
            s.frontAux = fa;
        };
    };
    auto distances = [](double b, double f) {
        return [=](LevelStation& s) {
            s.backDistance = b;
            s.frontDistance = f;
        };
    };
    // 300 mm to 3000 mm: wires in staff mm of 0.5 mm, scale readings of 0.05 mm.
    std::vector<Case> cases = {
        {"wire at the lowest sight", none, [](LevelStation& s) { return s.CheckSight4(600); }, 1,
         ""},
        {"wire one unit lower", none, [](LevelStation& s) { return s.CheckSight4(599); }, 0,
         "读数视线过低"},
        {"wire at the highest sight", none, [](LevelStation& s) { return s.CheckSight4(6000); }, 1,
         ""},
        {"wire one unit higher", none, [](LevelStation& s) { return s.CheckSight4(6001); }, 0,
         "读数视线过高"},
        {"scale at the lowest sight", none, [](LevelStation& s) { return s.CheckSight5(6000); }, 1,
         ""},
        {"scale one unit lower", none, [](LevelStation& s) { return s.CheckSight5(5999); }, 0,
         "读数视线过低"},
        {"scale at the highest sight", none, [](LevelStation& s) { return s.CheckSight5(60000); },
         1, ""},
        {"scale one unit higher", none, [](LevelStation& s) { return s.CheckSight5(60001); }, 0,
         "读数视线过高"},
        // Mean of the wires 2800; (2800 - 27940 / 10) * 0.5 = 3.0 mm.
        {"three wires at 3 mm", wires(3000, 27940, 2600),
         [](LevelStation& s) { return s.CheckBackUDC() && s.CheckFrontUDC(); }, 1, ""},
        {"back three wires beyond", wires(3000, 27939, 2600),
         [](LevelStation& s) { return s.CheckBackUDC(); }, 0, "三丝差超限"},
        {"front three wires beyond", wires(3000, 28061, 2600),
         [](LevelStation& s) { return s.CheckFrontUDC(); }, 0, "三丝差超限"},
        // 8 units of 0.05 mm = 0.4 mm.
        {"basic and auxiliary at 0.4 mm", back(28000, 28008),
         [](LevelStation& s) { return s.CheckBackTwoRead() && s.CheckFrontTwoRead(); }, 1, ""},
        {"back basic and auxiliary beyond", back(28000, 28009),
         [](LevelStation& s) { return s.CheckBackTwoRead(); }, 0, "基辅读数差超限"},
        {"front basic and auxiliary beyond", back(28000, 27991),
         [](LevelStation& s) { return s.CheckFrontTwoRead(); }, 0, "基辅读数差超限"},
        // 12 units = 0.6 mm (12 * 0.05 is just above 0.6 in binary).
        {"height differences at 0.6 mm", station(28000, 28000, 19000, 19012),
         [](LevelStation& s) { return s.CheckTwoReadHeight(); }, 1, ""},
        {"height differences beyond", station(28000, 28000, 19000, 19013),
         [](LevelStation& s) { return s.CheckTwoReadHeight(); }, 0, "基辅所测高差超限"},
        {"sight of 50 m", distances(50, 50),
         [](LevelStation& s) { return s.CheckBackSightLength() && s.CheckFrontSightLength(); }, 1,
         ""},
        {"back sight beyond 50 m", distances(50.01, 50),
         [](LevelStation& s) { return s.CheckBackSightLength(); }, 0, "后视距50.01超限"},
        {"front sight beyond 50 m", distances(50, 50.01),
         [](LevelStation& s) { return s.CheckFrontSightLength(); }, 0, "前视距50.01超限"},
        {"manual entry has no shortest sight", distances(0.5, 0.5),
         [](LevelStation& s) { return s.CheckBackSightLength(); }, 1, ""},
        {"distances 1 m apart", distances(20, 21),
         [](LevelStation& s) { return s.CheckLengthDiff(); }, 1, ""},
        {"1 m apart with rounding", distances(20.3, 21.3),
         [](LevelStation& s) { return s.CheckLengthDiff(); }, 1, ""},
        {"front sight 1.2 m longer", distances(20, 21.2),
         [](LevelStation& s) { return s.CheckLengthDiff(); }, 0, "视距差-1.20超限"},
        {"back sight 1.01 m longer", distances(21.01, 20),
         [](LevelStation& s) { return s.CheckLengthDiff(); }, 0, "视距差1.01超限"},
    };
    RunCases(h, rig, cases);
}

TEST_F(Checks, BothWiresOnAStaffOf3000MillimetresOfLength) {
    // A 25 m sight spans 125 mm above and below the middle reading: the
    // middle may stand from 125 mm to 2875 mm of length on the staff,
    // whatever the staff's numbering and the level's reading unit.
    struct Case {
        double division, precision;  // mm per unit of numbering, mm per reading unit
        double middleMm, distance;
        const char* message;  // "" when both wires are on the staff
    } cases[] = {
        {1, 1, 2875, 25, ""},
        {1, 1, 2876, 25, "上丝读数冒顶"},
        {1, 1, 125, 25, ""},
        {1, 1, 124, 25, "下丝不在标尺上"},
        {0.5, 0.1, 2875, 25, ""},
        {0.5, 0.1, 2875.05, 25, "上丝读数冒顶"},
        {0.5, 0.1, 125, 25, ""},
        {0.5, 0.1, 124.95, 25, "下丝不在标尺上"},
        {1, 0.1, 2875, 25, ""},
        {1, 0.1, 2875.1, 25, "上丝读数冒顶"},
        {1, 0.1, 125, 25, ""},
        {1, 0.1, 124.9, 25, "下丝不在标尺上"},
        {0.5, 1, 2875, 25, ""},
        {0.5, 1, 2875.5, 25, "上丝读数冒顶"},
        {0.5, 1, 125, 25, ""},
        {0.5, 1, 124.5, 25, "下丝不在标尺上"},
        // The half-centimetre staff of the manual set-up read 1600 mm up at
        // 20.4 m (wires 3400 and 3000, middle 32000).
        {0.5, 0.1, 1600, 20.4, ""},
    };
    for (const Case& c : cases) {
        rig.project.staff.division = c.division;
        rig.project.instrument.precision = c.precision;
        rig.project.instrument.precisionInv = 1 / c.precision;
        rig.Remake();
        LevelStation& s = *rig.station;
        double units = c.middleMm / s.readingScale;
        sim::Run run = h.Play("Enter", [&] { return s.CheckSanSi(units, c.distance); });
        std::string name = "division " + std::to_string(c.division) + ", precision " +
                           std::to_string(c.precision) + ", middle " + std::to_string(c.middleMm);
        EXPECT_EQ(run.result, c.message[0] ? 0 : 1) << name;
        if (c.message[0]) {
            EXPECT_TRUE(Shows(run, c.message)) << name << ": " << U(AllText(run));
        }
    }
}

TEST_F(Checks, TwoCLimitsAndTheFigureOnTheScreen) {
    rig.project.instrument.isCheck2C = 1;
    // 40" is 0.19392 mm per m: 77 units of 0.05 mm over 20 m pass, 78 fail.
    auto set = [](long backDiff, long frontDiff) {
        return [=](LevelStation& s) {
            s.backDistance = s.frontDistance = 20;
            s.backBasic = 28000;
            s.backAux = 28000 + backDiff;
            s.frontBasic = 19000;
            s.frontAux = 19000 + frontDiff;
        };
    };
    std::vector<Case> cases = {
        {"back 2C within", set(77, 0), [](LevelStation& s) { return s.CheckBack2C(); }, 1, ""},
        {"back 2C beyond", set(78, 0), [](LevelStation& s) { return s.CheckBack2C(); }, 0,
         "2C值超限"},
        {"front 2C beyond", set(0, -78), [](LevelStation& s) { return s.CheckFront2C(); }, 0,
         "2C值超限"},
        {"station 2C is the mean", set(78, 76), [](LevelStation& s) { return s.Check2C(); }, 1, ""},
        {"station 2C beyond", set(78, 78), [](LevelStation& s) { return s.Check2C(); }, 0,
         "2C值超限"},
    };
    RunCases(h, rig, cases);
    // The last station figure, in arc seconds: 78 * 0.05 / 20 * 206.265.
    EXPECT_NEAR(st.twoCValue, 78 * 0.05 / 20 * 206.265, 1e-9);
}

TEST_F(Checks, ShortestSightOfADigitalLevel) {
    StationRig digital(StationRig::kDigital);
    LevelStation& s = *digital.station;
    s.backDistance = 3.0;
    s.frontDistance = 2.99;
    EXPECT_EQ(Try([&] { return s.CheckBackSightLength(); }).result, 1);
    Outcome o = Try([&] { return s.CheckFrontSightLength(); });
    EXPECT_EQ(o.result, 0);
    EXPECT_NE(o.message.find("前视距2.99超限"), std::string::npos) << U(o.message);
}

TEST_F(Checks, ThreeWireMeanOfAnOddSumIsTruncated) {
    // Upper 1501 and lower 1400: the mean is 1450, not 1450.5.
    rig.project.limit.threeWireDiff = 0.2;
    EXPECT_EQ(st.CheckUDCValue(1501, 14500, 1400), 1);
    EXPECT_EQ(st.CheckUDCValue(1501, 14505, 1400), 0);     // 0.25 from 1450, 0 from 1450.5
    EXPECT_EQ(st.CheckUDCValue(-1501, -14500, -1400), 1);  // toward zero
}

TEST_F(Checks, HeightOfTheExample) {
    st.backBasic = 800;
    st.backAux = 810;
    st.frontBasic = 700;
    st.frontAux = 710;
    st.readingScale = 0.5;
    EXPECT_DOUBLE_EQ(st.GetHeight(), 0.05);
}

TEST_F(Checks, BackerrorAsksAgainOnceThenRestarts) {
    EXPECT_EQ(st.backerror(3), 3);
    EXPECT_EQ(st.stationError, 1);
    st.retryCount = 1;
    EXPECT_EQ(st.backerror(3), 0);
}

// ---- CheckStationData ----

// Feeds values to CheckStationData in an order, as the reading loop would
// after Enter; returns the next positions and the messages shown.
struct Fed {
    std::vector<int> next;
    std::string shown;
};

Fed Feed(sim::Harness& h, LevelStation& st, const std::string& order,
         const std::vector<double>& values) {
    Fed fed;
    std::vector<int> digits;
    for (char c : order) digits.push_back(c - '0');
    for (size_t p = 0; p < values.size(); ++p) {
        int i = digits[p];
        if (i == 4 || i == 9)
            *(double*)st.valuePtr[i] = values[p];
        else
            *(long*)st.valuePtr[i] = (long)values[p];
        sim::Run run = h.Play("Enter", [&] { return st.CheckStationData((int)p, digits.data()); });
        fed.next.push_back(run.result);
        if (!run.screens.empty()) fed.shown += AllText(run);
    }
    return fed;
}

TEST_F(Checks, StaffConstantsLeapfrogFromStationToStation) {
    // Station 1: the back staff is the section's back staff.
    Feed(h, st, "38", {28000 + StationRig::kBackConst, 19000 + StationRig::kFrontConst});
    EXPECT_EQ(st.backAux, 28000);
    EXPECT_EQ(st.frontAux, 19000);
    // Station 2: the staffs changed places.
    st.observedIndex = 1;
    Feed(h, st, "38", {28000 + StationRig::kFrontConst, 19000 + StationRig::kBackConst});
    EXPECT_EQ(st.backAux, 28000);
    EXPECT_EQ(st.frontAux, 19000);
}

TEST_F(Checks, AStationPassesInOrderAndEveryTestRunsWhenItsReadingsAreIn) {
    // aB with stadia, station 1: 0 1 2 7 5 6 8 3.
    Fed fed = Feed(h, st, "01275683",
                   {3000, 2600, 28000, 19000, 2100, 1700, 19000 + StationRig::kFrontConst,
                    28000 + StationRig::kBackConst});
    EXPECT_EQ(fed.next, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << U(fed.shown);
    EXPECT_DOUBLE_EQ(st.backDistance, 20);
    EXPECT_DOUBLE_EQ(st.frontDistance, 20);
    EXPECT_EQ(st.enteredMask, 0x3FF);
    EXPECT_DOUBLE_EQ(st.GetHeight(), 0.45);
    EXPECT_STREQ(st.SaveToStr(), "28000 28000 3000 2600 20.00 19000 19000 2100 1700 20.00");
}

TEST_F(Checks, TwoCReplacesTheTwoReadingTests) {
    // Basic and auxiliary 20 units apart (1 mm): too far for the reading
    // test, a 2C of 10" over 20 m.
    std::string order = "01235678";
    std::vector<double> values = {3000, 2600, 28000, 28020 + StationRig::kBackConst};
    Fed plain = Feed(h, st, order, values);
    EXPECT_EQ(plain.next.back(), 3);
    EXPECT_NE(plain.shown.find("基辅读数差超限"), std::string::npos) << U(plain.shown);

    rig.project.instrument.isCheck2C = 1;
    st.enteredMask = 0;
    Fed with2C = Feed(h, st, order, values);
    EXPECT_EQ(with2C.next.back(), 4) << U(with2C.shown);
    // BBFF with stadia: after reading 3 the back 2C runs with the distance
    // derived from 0 and 1; 80 units over 20 m is beyond 40".
    st.enteredMask = 0;
    values[3] = 28080 + StationRig::kBackConst;
    Fed beyond = Feed(h, st, order, values);
    EXPECT_EQ(beyond.next.back(), 3);
    EXPECT_NE(beyond.shown.find("2C值超限"), std::string::npos) << U(beyond.shown);
}

TEST_F(Checks, TheStation2CRunsBeforeTheHeightDifferenceTest) {
    rig.project.instrument.isCheck2C = 1;
    // The last reading completes the station: the 2C of the station (the
    // mean of 0 and 20 units over 20 m) is computed and shown, then the
    // height differences fail (1 mm apart).
    st.backDistance = st.frontDistance = 20;
    st.backBasic = 28000;
    st.backAux = 28020;
    st.frontBasic = 19000;
    st.enteredMask = (1 << 2) | (1 << 3) | (1 << 4) | (1 << 7) | (1 << 9);
    Fed fed = Feed(h, st, "8", {19000 + StationRig::kFrontConst});
    EXPECT_EQ(fed.next[0], 0);
    EXPECT_NE(fed.shown.find("基辅所测高差超限"), std::string::npos) << U(fed.shown);
    EXPECT_NEAR(st.twoCValue, 10 * 0.05 / 20 * 206.265, 1e-9);
}

TEST_F(Checks, NoPositiveDistanceIsAFailedValue) {
    StationRig direct(StationRig::kManual, "BBFFB", true);
    LevelStation& s = *direct.station;
    for (double d : {0.0, -5.0}) {
        s.enteredMask = 0;
        s.retryCount = 0;
        Fed fed = Feed(h, s, "423978", {d});
        EXPECT_EQ(fed.next[0], 0) << d;
        EXPECT_NE(fed.shown.find("视距必须大于0"), std::string::npos) << U(fed.shown);
        EXPECT_EQ(s.stationError, 1);
    }
    // Wires read the wrong way round give no distance either.
    LevelStation& w = *rig.station;
    Fed fed = Feed(h, w, "01", {2600, 3000});
    EXPECT_EQ(fed.next.back(), 1);
    EXPECT_NE(fed.shown.find("视距必须大于0"), std::string::npos) << U(fed.shown);
}

// ---- orders and texts ----

TEST(StationOrders, EveryPatternAndReadingType) {
    struct Case {
        const char* pattern;
        StationRig::Kind kind;
        bool direct;
        const char* first;
        const char* second;
    } cases[] = {
        {"BBFFB", StationRig::kManual, false, "01235678", "01235678"},
        {"BBFFB", StationRig::kManual, true, "423978", "423978"},
        {"BBFFB", StationRig::kDigital, false, "2378", "2378"},
        {"BFFBB", StationRig::kManual, false, "01275683", "01275683"},
        {"BFFBB", StationRig::kManual, true, "427983", "427983"},
        {"BFFBB", StationRig::kDigital, true, "2783", "2783"},
        {"aBFFB", StationRig::kManual, false, "01275683", "56720138"},
        {"aBFFB", StationRig::kManual, true, "427983", "972438"},
        {"aBFFB", StationRig::kDigital, false, "2783", "7238"},
        {"FBBF", StationRig::kManual, false, "", ""},
        {"", StationRig::kDigital, false, "", ""},
    };
    for (const Case& c : cases) {
        StationRig rig(c.kind, c.pattern, c.direct);
        char first[12], second[11];
        rig.station->MakeOrderStr(first, second);
        EXPECT_STREQ(first, c.first) << c.pattern;
        EXPECT_STREQ(second, c.second) << c.pattern;
        std::string order;
        for (int i = 0; i < rig.station->orderLength; ++i)
            order += (char)('0' + rig.station->secondOrder[i]);
        EXPECT_EQ(order, c.second) << c.pattern;
    }
}

TEST(StationTexts, RecordTextNeverPassesItsBuffer) {
    StationRig rig;
    LevelStation& s = *rig.station;
    s.backBasic = s.backAux = s.backUpper = s.backLower = -2147483647L - 1;
    s.frontBasic = s.frontAux = s.frontUpper = s.frontLower = -2147483647L - 1;
    s.backDistance = -99999999.99;
    s.frontDistance = -99999999.99;
    std::string text = s.SaveToStr();
    EXPECT_EQ(text.find("-99999999.99", text.size() - 12), text.size() - 12) << text;
    // A distance no check lets through is cut, never written past the text.
    s.backDistance = 1e300;
    EXPECT_LT(strlen(s.SaveToStr()), sizeof s.dataText);
}

}  // namespace
