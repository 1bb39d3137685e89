// The section's special operations observed on the screens: the short river
// crossing, the upper/lower mark tie, day and night mode with the random
// conditions record, the point pickers and the ".ud" file names.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "httextbox.h"
#include "recordscan.h"
#include "section_rig.h"
#include "utils.h"

namespace {

using namespace section_rig;

// The plain text of an encoded content line.
std::string Plain(const std::string& encoded) {
    char out[1024];
    return base64_decode(encoded.c_str(), out, sizeof out, 0) < 0 ? "<corrupt>" : out;
}

// The conditions form (image and weather) accepted as it stands.
const std::string kConditions = "Enter Enter ";
// The staff temperature, asked before stations 1, 6, 11, ...
const std::string kTemperature = "21.5 Enter 21.5 Enter ";

class Special : public Section {
  protected:
    // Readings of a first station typed by hand: 60 m sights (beyond the
    // 50 m of the limits, within the 100 m of a river crossing) when `far`,
    // else 20 m; `shift` raises both back scale readings, each unit 0.05 mm of
    // height difference.
    void Readings(long* v, bool far, long shift) {
        const LevelSection& s = *section;
        long back = (far ? 20000 : 28000) + shift, front = far ? 13000 : 19000;
        long typed[10] = {
            far ? 2600 : 3000, far ? 1400 : 2600, back,  back + s.backStaffConst,   0,
            far ? 1900 : 2100, far ? 700 : 1700,  front, front + s.frontStaffConst, 0};
        memcpy(v, typed, sizeof typed);
    }
    // The project's instrument a digital level (0.01 mm, staffs of 1 mm).
    void DigitalLevel() {
        LevelInstrument& i = project.instrument;
        strcpy(i.readType, "数字读数");
        i.readTypeCode = GbkCharCode(i.readType);
        i.precision = 0.01;
        i.precisionInv = 100;
        project.staff.division = 1.0;
        project.limit.SetLevel(LevelSecond, 1.0, i.readTypeCode);
        project.limit.isCheckTime = 0;
        strcpy(project.limit.conditionFlags, "110000000");
    }
    std::string Station(bool far, long shift) {
        long v[10];
        Readings(v, far, shift);
        return ReadingKeys("01275683", v);
    }
};

// The section menu leads to each operation (its confirmation, declined).
TEST_F(Special, MenuItemsOpenTheirOperations) {
    Create();
    LevelSection& s = *section;
    struct Case {
        const char* item;
        int checkTime;
        const char* question;
    } cases[] = {
        {"随机观测条件", 0, "是否进行随机观测条件记录?"},
        {"短跨河", 0, "确认开始短跨河？"},
        {"上下标志联测", 0, "确认开始上下标志联测？"},
        {"夜间观测", 1, "是否切换到夜间观测模式"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        project.limit.isCheckTime = c.checkTime;
        sim::Run menu = Do([&] { return s.GetMenuItem(0) ? 0 : 1; }, "Esc");
        ASSERT_GE(menu.screens.size(), 1u);
        std::vector<std::string> items = Items(menu.screens[0]);
        size_t at = std::find(items.begin(), items.end(), c.item) - items.begin();
        ASSERT_LT(at, items.size());
        std::string keys;
        for (size_t k = 0; k < at; ++k) keys += "Down ";
        sim::Run run = Do([&] { return s.ShowSectionMenu(); }, keys + "Enter Esc Esc");
        EXPECT_TRUE(Shows(run, c.question)) << run.Render();
        EXPECT_FALSE(run.exhausted);
    }
    EXPECT_EQ(s.eventCount, 1);
}

// ---- short river crossing ----

// Two observations 1.2 mm apart within riverLimit 1.5: the averaged readings
// are the station, the "TR" event with both observations comes right before
// it, and the station counts like any other; the 60 m sights pass only
// because the river sight length stands while the crossing runs.
TEST_F(Special, RiverCrossingRecordsTheAveragedStationAfterItsEvent) {
    Create();
    LevelSection& s = *section;
    ASSERT_DOUBLE_EQ(project.limit.riverLimit, 1.5);
    sim::Run run =
        Do([&] { return s.ShortTraverseRiver(); },
           "Enter " + kConditions + kTemperature + Station(true, 0) + Station(true, 24) + "Enter");
    ASSERT_EQ(run.result, 1) << run.Render();
    EXPECT_FALSE(run.exhausted);
    EXPECT_TRUE(Shows(run, "短跨河第一次")) << run.Render();
    EXPECT_TRUE(Shows(run, "短跨河第二次"));
    EXPECT_TRUE(Shows(run, "测站:1"));
    EXPECT_TRUE(Shows(run, "短跨河成功!"));
    EXPECT_DOUBLE_EQ(project.limit.maxSightLength, 50);
    EXPECT_EQ(s.stationCount, 1);
    EXPECT_EQ(s.riverStation, 1);
    EXPECT_EQ(s.eventCount, 2);
    EXPECT_DOUBLE_EQ(s.distanceSum, 120);
    EXPECT_DOUBLE_EQ(s.distDiffSum, 0);
    EXPECT_NEAR(s.heightSum, 0.3506, 1e-9);

    std::vector<std::string> lines = Lines(kRecord);
    ASSERT_GE(lines.size(), 4u);
    const std::string& event = lines[lines.size() - 4];
    EXPECT_EQ(Attr(event, "标记"), "TR ") << event;
    EXPECT_EQ(Attr(event, "参数1"), "0.3506");
    EXPECT_EQ(Plain(lines[lines.size() - 3]),
              "<数据 标志=\"短跨河\">20000 20000 2600 1400 60.00 13000 13000 1900 700 60.00 "
              "20024 20024 2600 1400 60.00 13000 13000 1900 700 60.00</数据>");
    EXPECT_EQ(lines[lines.size() - 2], "</观测事件>");
    EXPECT_EQ(lines.back().rfind("<测站 编号=\"1\">", 0), 0u) << lines.back();
    ASSERT_EQ(Do([&] { return s.GetStation(1); }).result, 1);
    EXPECT_EQ(s.station->backBasic, 20012);
    EXPECT_EQ(s.station->backAux, 20012);
    EXPECT_EQ(s.station->frontBasic, 13000);
    EXPECT_DOUBLE_EQ(s.station->backDistance, 60);
}

// A crossing that is station 6 is asked for the staff temperature like any
// station due for one: the record's station 6 carries the temperature typed
// for it, not station 1's, and station 7 none.
TEST_F(Special, RiverCrossingDueForTheTemperatureAsksForIt) {
    Create();
    LevelSection& s = *section;
    Observe(5);  // each with 21.5
    long first[10], second[10];
    Readings(first, true, 0);
    Readings(second, true, 24);
    sim::Run run =
        Do([&] { return s.ShortTraverseRiver(); },
           "Enter " + kConditions + "18.5 Enter 18.5 Enter " + ReadingKeys("56720138", first) +
               ReadingKeys("56720138", second) + "Enter");
    ASSERT_EQ(run.result, 1) << Dump(run);
    EXPECT_TRUE(Shows(run, "输入标尺温度")) << Dump(run);
    Observe(7);
    const char* temperatures[] = {"21.50", "", "", "", "", "18.50", ""};
    for (int n = 1; n <= 7; ++n) {
        char text[256];
        ASSERT_EQ(Do([&] { return ReadStationText(s.filePath, n, text, sizeof text); }).result, 1);
        std::vector<std::string> fields = Split(text, ' ');
        EXPECT_EQ(fields.size() == 12 ? fields.back() : "", temperatures[n - 1])
            << n << ": " << text;
    }
}

// Every way a crossing fails puts the sight length back and records nothing.
TEST_F(Special, FailedRiverCrossingRestoresTheSightLengthAndRecordsNothing) {
    Create();
    LevelSection& s = *section;
    struct Case {
        const char* what;
        std::string keys;
        double distDiffSum;
        const char* message;
    } cases[] = {
        {"1.6 mm apart",
         "Enter " + kConditions + kTemperature + Station(true, 0) + Station(true, 32) + "Enter", 0,
         "短跨河测量高差之差超限,短跨河失败"},
        {"left in the first observation",
         "Enter " + kConditions + kTemperature + "\"-2\" Enter Enter", 0, nullptr},
        {"temperature form left", "Enter " + kConditions + "Fn 4 Enter", 0, nullptr},
        {"left in the second observation",
         "Enter " + kConditions + kTemperature + Station(true, 0) + "\"-2\" Enter Enter", 0,
         nullptr},
        {"accumulated distance difference",
         "Enter " + kConditions + kTemperature + Station(true, 0) + Station(true, 0) + "Enter", 3.5,
         "视距累差超出限制"},
        {"not confirmed", "Esc", 0, nullptr},
    };
    std::string record = Slurp(kRecord);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.distDiffSum = c.distDiffSum;
        sim::Run run = Do([&] { return s.ShortTraverseRiver(); }, c.keys);
        EXPECT_EQ(run.result, 0);
        EXPECT_FALSE(run.exhausted) << run.Render();
        if (c.message) {
            EXPECT_TRUE(Shows(run, c.message)) << run.Render();
        }
        EXPECT_DOUBLE_EQ(project.limit.maxSightLength, 50);
        EXPECT_EQ(s.stationCount, 0);
        EXPECT_EQ(s.riverStation, -2);
        EXPECT_EQ(Slurp(kRecord), record);
    }
}

// The sums hold each distance as its station is stored: a digital level's
// 0.00001 m and a crossing's mean are kept to 0.01 m as soon as they are
// read or averaged, so that after a station, a river crossing and the
// roll-back of each the sums equal those of the stations the file holds, and
// nothing is left after the last roll-back.
TEST_F(Special, SumsAreThoseOfTheStoredStations) {
    DigitalLevel();
    Create();
    LevelSection& s = *section;
    std::string error;
    // A station (back, front, front, back), then the crossing twice (front,
    // back, back, front): its two back sights 25.50 and 25.51 m, mean 25.505.
    ASSERT_TRUE(
        simos::SetLevelScript("1432.5 25.43667\n1210.3 25.12444\n1210.4 25.12444\n"
                              "1432.6 25.43667\n"
                              "1300.0 25.10\n1500.0 25.50\n1500.1 25.50\n1300.1 25.10\n"
                              "1301.0 25.11\n1501.0 25.51\n1501.1 25.51\n1301.1 25.11\n",
                              &error))
        << error;
    // The sums of the stations the file holds.
    auto expectStoredSums = [&](const char* when) {
        double distance = 0, diff = 0;
        for (int n = 1; n <= s.stationCount; ++n) {
            ASSERT_EQ(Do([&] { return s.GetStation(n); }).result, 1) << when;
            distance += s.station->backDistance + s.station->frontDistance;
            diff += s.station->backDistance - s.station->frontDistance;
        }
        EXPECT_NEAR(s.distanceSum, distance, 1e-9) << when;
        EXPECT_NEAR(s.distDiffSum, diff, 1e-9) << when;
    };
    sim::Run run = Do([&] { return s.ReadStation(); },
                      "21.5 Enter 21.5 Enter Enter Enter Enter "
                      "Enter 2 Enter");
    ASSERT_EQ(s.stationCount, 1) << Dump(run);
    expectStoredSums("after the station");
    EXPECT_NEAR(s.distDiffSum, 0.32, 1e-12);  // 25.44 - 25.12, not 25.43667 - 25.12444

    run = Do([&] { return s.ShortTraverseRiver(); },
             "Enter " + kConditions + "Enter Enter Enter Enter Enter Enter Enter Enter Enter");
    ASSERT_EQ(run.result, 1) << Dump(run);
    expectStoredSums("after the crossing");
    EXPECT_NEAR(s.distanceSum, 25.44 + 25.12 + 25.50 + 25.10, 1e-12);

    for (int left = 1; left >= 0; --left) {
        run = Do([&] { return s.RollBackStation(); }, "Enter " + kConditions + "Enter");
        ASSERT_EQ(run.result, 1) << Dump(run);
        ASSERT_EQ(s.stationCount, left);
        expectStoredSums("after a roll-back");
    }
    // Nothing left over: the summary of an empty section says 0.000000,
    // not -0.000000.
    EXPECT_EQ(s.distanceSum, 0);
    EXPECT_EQ(s.distDiffSum, 0);
    EXPECT_FALSE(std::signbit(s.distDiffSum));
}

// ---- upper/lower mark tie ----

TEST_F(Special, MarkTieByHand) {
    Create();
    LevelSection& s = *section;
    struct Case {
        long shift;  // second observation: 10 units are 0.5 mm
        int recorded;
        const char* height;
        bool namesTaken;  // bm701.ud to bm799.ud exist: no name is left
    } cases[] = {{30, 0, nullptr, false}, {10, 0, nullptr, true}, {10, 1, "0.45025", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        for (int k = 1; k <= 99; ++k) {
            char name[32];
            snprintf(name, sizeof name, "dataszd/bm7%02d.ud", k);
            if (c.namesTaken)
                Put(name, "taken");
            else
                remove((h.Root() + "/" + name).c_str());
        }
        std::string record = Slurp(kRecord);
        int events = s.eventCount;
        sim::Run run = Do([&] { return s.UDLeveling(); }, "Enter \"bm7\" Enter " + kConditions +
                                                              Station(false, 0) +
                                                              Station(false, c.shift) + "Enter");
        ASSERT_EQ(run.result, c.recorded) << run.Render();
        EXPECT_FALSE(run.exhausted);
        EXPECT_TRUE(Shows(run, "上标志")) << run.Render();
        EXPECT_TRUE(Shows(run, "第二次"));
        EXPECT_EQ(s.stationCount, 0);
        EXPECT_DOUBLE_EQ(s.distDiffSum, 0);
        EXPECT_DOUBLE_EQ(s.heightSum, 0);
        if (!c.recorded) {
            // Shown, and nothing recorded.
            EXPECT_TRUE(Shows(run, c.namesTaken ? "上下标志文件名已用完"
                                                : "上下标志两次高差之差超过限差，请重新测量"))
                << run.Render();
            EXPECT_EQ(Slurp(kRecord), record);
            EXPECT_EQ(s.eventCount, events);
            EXPECT_EQ(Slurp("dataszd/bm701.ud"), c.namesTaken ? "taken" : "");
            continue;
        }
        EXPECT_TRUE(Shows(run, "上下标志联测成功"));
        EXPECT_EQ(s.eventCount, events + 1);
        std::vector<std::string> lines = Lines(kRecord);
        const std::string& event = lines[lines.size() - 3];
        EXPECT_EQ(Attr(event, "标记"), "UD ") << event;
        EXPECT_EQ(Attr(event, "参数1"), c.height);
        EXPECT_EQ(Plain(lines[lines.size() - 2]).rfind("<数据 标志=\"上下标志\">28000 28000 ", 0),
                  0u);
        std::vector<std::string> ud = Lines("dataszd/bm701.ud");
        ASSERT_EQ(ud.size(), 8u);
        EXPECT_EQ(ud[0], "bm7");
        EXPECT_EQ(ud[7], std::string(c.height) + "m");
    }
}

// A digital level takes the mark in its own order: back, front, front, back.
TEST_F(Special, MarkTieWithADigitalLevel) {
    DigitalLevel();
    Create();
    LevelSection& s = *section;
    std::string error;
    // Back 1432.5, front 1210.3 and 1210.4, back 1432.6; then 0.4 mm higher.
    ASSERT_TRUE(
        simos::SetLevelScript("1432.5 25.43\n1210.3 25.10\n1210.4 25.11\n1432.6 25.44\n"
                              "1432.9 25.43\n1210.3 25.10\n1210.4 25.11\n1433.0 25.44\n",
                              &error))
        << error;
    sim::Run run = Do([&] { return s.UDLeveling(); }, "Enter \"bm8\" Enter " + kConditions +
                                                          "Enter Enter Enter Enter "
                                                          "Enter Enter Enter Enter Enter");
    ASSERT_EQ(run.result, 1) << run.Render();
    EXPECT_EQ(s.station->backBasic, 143250);
    EXPECT_EQ(s.station->backAux, 143260);
    EXPECT_EQ(s.station2->backBasic, 143290);
    EXPECT_EQ(s.stationCount, 0);
    std::vector<std::string> lines = Lines(kRecord);
    EXPECT_EQ(Attr(lines[lines.size() - 3], "参数1"), "0.2224");
    EXPECT_EQ(Lines("dataszd/bm801.ud").size(), 8u);
}

TEST_F(Special, MarkFileNamesCutAtAWholeCharacter) {
    struct Case {
        const char* point;
        const char* file;
    } cases[] = {
        {"BM12345678", ".\\dataszd\\BM123401.ud"}, {"水准点一", ".\\dataszd\\水准点01.ud"},
        {"A水准点", ".\\dataszd\\A水准01.ud"},  // the sixth byte starts "点"
        {"BM1", ".\\dataszd\\BM101.ud"},           {"a/b\\c:", ".\\dataszd\\a_b_c_01.ud"},
        {"..\\..", ".\\dataszd\\.._..01.ud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        char buf[32] = "";
        Do([&] { return makeudfilename(buf, c.point) != nullptr; });
        EXPECT_STREQ(buf, c.file);
    }
}

// ---- day and night ----

// Outside the observation windows: the random conditions record is refused
// by day; night mode is recorded, lets it through, and day mode comes back.
TEST_F(Special, NightModeAndTheRandomConditionsRecord) {
    Create();
    LevelSection& s = *section;
    project.limit.isCheckTime = 1;
    s.startLatitude = 39.54;
    s.startLongitude = 116.23;
    Do([&] { return s.SyncSection(); });
    time_t night;
    ASSERT_TRUE(simos::ParseClock("2026-12-11 03:00:00", &night));
    simos::SetClock(night);
    struct Step {
        const char* what;
        std::function<int()> run;
        std::string keys;
        int result, nightMode;
        const char* mark;  // the last event afterwards
    } steps[] = {
        {"conditions by day", [&] { return s.RandCondition(); }, "Enter Enter", 0, 0, "GO0"},
        {"night declined", [&] { return s.ChangeNightMode(); }, "Esc", 0, 0, "GO0"},
        {"night", [&] { return s.ChangeNightMode(); }, "Enter " + kConditions, 1, 1, "CNS"},
        {"conditions at night", [&] { return s.RandCondition(); }, "Enter " + kConditions, 0, 1,
         "CD "},
        {"day", [&] { return s.ChangeNightMode(); }, "Enter " + kConditions, 1, 0, "CDS"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        sim::Run run = Do(st.run, st.keys);
        EXPECT_EQ(run.result, st.result) << run.Render();
        EXPECT_FALSE(run.exhausted) << run.Render();
        EXPECT_EQ(s.nightMode, st.nightMode);
        EXPECT_EQ(Attr(Lines(kRecord).back(), "标记"), st.mark);
    }
    EXPECT_EQ(s.eventCount, 4);
}

// ---- point pickers ----

TEST_F(Special, PointPickerFillsTheBoxesFromTheChosenLine) {
    std::string longLine = "L" + std::string(300, 'x') + " 1 2\n";
    struct Case {
        const char* what;
        std::string list;
        const char* keys;
        std::string name, lon, lat;  // name "": none chosen, boxes unchanged
    } cases[] = {
        {"one point", "BM01 104.0520 30.3510\n", "Enter", "BM01", "104.0520", "30.3510"},
        {"a name that begins another", "BM010 1.0 2.0\nBM01 104.0520 30.3510\n", "Down Enter",
         "BM01", "104.0520", "30.3510"},
        {"name only", "BM02\n", "Enter", "BM02", "", ""},
        {"no latitude, blank lines, CR LF", "\n \nBM03 104.1\r\n", "Enter", "BM03", "104.1", ""},
        {"line past 200 bytes", longLine + "BM05 5 6\n", "Enter", "L" + std::string(199, 'x'), "",
         ""},
        {"the line after it", longLine + "BM05 5 6\n", "Down Enter", "BM05", "5", "6"},
        // Found by fuzzing: the name ended at a blank or a tab only, while
        // the coordinates are words separated by any white space.
        {"a form feed between the words", "BM06\f106.1\v36.2\n", "Enter", "BM06", "106.1", "36.2"},
        {"a name that cannot stand in a record is not offered",
         "B\"M\x1c 1 2\nBM<7 1 2\nBM08 108 38\n", "Enter", "BM08", "108", "38"},
        {"Esc", "BM01 104.0520 30.3510\n", "Esc", "", "9", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("point.txt", c.list);
        htTextBox lon(8, "9", "经度"), lat(8, "9", "纬度");
        std::string name;
        sim::Run run = Do(
            [&] {
                const char* n = GetPoint(&lon, &lat);
                name = n ? n : "";
                return n != nullptr;
            },
            c.keys);
        EXPECT_FALSE(run.exhausted);
        ASSERT_GE(run.screens.size(), 1u);
        EXPECT_TRUE(run.screens[0].Shows("选择点名")) << run.Render();
        EXPECT_EQ(name, c.name);
        EXPECT_STREQ(lon.buffer, c.lon.c_str());
        EXPECT_STREQ(lat.buffer, c.lat.c_str());
    }
    remove((h.Root() + "/point.txt").c_str());
    sim::Run run = Do([] { return GetPoint(0, 0) != nullptr; });
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.screens.empty());
}

// A list of 150 points offers the first 100: the last item is the 100th.
TEST_F(Special, PointPickerListsAtMostAHundredNames) {
    std::string list;
    for (int k = 0; k < 150; ++k) list += "P" + std::to_string(1000 + k) + " 1 2\n";
    Put("point.txt", list);
    std::string keys;
    for (int k = 0; k < 20; ++k) keys += "PgDn ";
    for (int k = 0; k < 12; ++k) keys += "Down ";
    std::string name;
    Do(
        [&] {
            const char* n = GetPoint(0, 0);
            name = n ? n : "";
            return 0;
        },
        keys + "Enter");
    EXPECT_EQ(name, "P1099");
}

// The start and end point fields open the picker (Space), which fills the
// position boxes of their forms.
TEST_F(Special, StartAndEndPointFieldsPickFromTheList) {
    Put("point.txt", "BM00 100.0000 20.0000\nBM01 104.0520 30.3510\n");
    project.limit.isCheckTime = 1;
    LevelSection& s = *section;
    sim::Run run = Do([&] { return s.InitSection(); },
                      "\"t0303a01\" Enter Space Down Enter Enter Enter Enter "
                      // the set-up form, the windows, the conditions, the message
                      "Enter Enter \"1\" Enter Enter Enter Enter Enter Enter Enter");
    EXPECT_STREQ(s.startPoint, "BM01") << run.Render();
    EXPECT_DOUBLE_EQ(s.startLongitude, 104.052);
    EXPECT_DOUBLE_EQ(s.startLatitude, 30.351);
    EXPECT_EQ(boxstartj, nullptr);  // the form is gone

    run = Do([&] { return s.SectionEnd(); },
             "Enter Space Enter Enter Enter Enter " + kConditions + "Enter");
    EXPECT_STREQ(s.endPoint, "BM00") << run.Render();
    EXPECT_DOUBLE_EQ(s.endLongitude, 100);
    EXPECT_DOUBLE_EQ(s.endLatitude, 20);
}

}  // namespace
