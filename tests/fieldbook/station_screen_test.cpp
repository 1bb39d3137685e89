// The station observed through the harness: reading orders, the screen,
// the function menu, going back, restarting, and the window warning.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "leveltime.h"
#include "station_rig.h"

namespace {

// The values of one station in reading-index order, the auxiliary readings
// as typed on station 1 (with the section's staff constants added).
struct Values {
    long v[10];
    double back = 20, front = 20;  // typed distances
};

const Values kStation1 = {{3000, 2600, 28000, 28000 + StationRig::kBackConst, 0, 2100, 1700, 19000,
                           19000 + StationRig::kFrontConst, 0}};

// Keys that type the values of `order` with Enter after each.
std::string Keys(const char* order, const Values& values) {
    std::string keys;
    for (const char* p = order; *p; ++p) {
        int i = *p - '0';
        char text[32];
        if (i == 4 || i == 9)
            snprintf(text, sizeof text, "%.2f Enter ", i == 4 ? values.back : values.front);
        else
            snprintf(text, sizeof text, "%ld Enter ", values.v[i]);
        keys += text;
    }
    return keys;
}

// Row 1 without its frame: the title of the prompt.
std::string Title(const sim::Screen& s) {
    std::string t = s.Line(1);
    size_t a = t.find_first_not_of("+-| ");
    size_t b = t.find_last_not_of("+-| ");
    return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

// The titles of the prompts in the order asked, repeats in a row shown once.
std::vector<std::string> Prompts(const sim::Run& run) {
    std::vector<std::string> titles;
    for (const sim::Screen& s : run.screens) {
        std::string title = Title(s);
        if (titles.empty() || titles.back() != title) titles.push_back(title);
    }
    return titles;
}

std::vector<std::string> Titles(const char* order) {
    static const char* labels[] = {"上丝", "下丝", "基本分划", "辅助分划", "距离"};
    std::vector<std::string> out;
    for (const char* p = order; *p; ++p) {
        int i = *p - '0';
        out.push_back(std::string(i >= 5 ? "前尺" : "后尺") + labels[i % 5]);
    }
    return out;
}

std::string Joined(const std::vector<std::string>& v) {
    std::string all;
    for (const std::string& s : v) all += U(s) + " ";
    return all;
}

const char kLeave[] = "\"-2\" Enter Enter";

class StationScreen : public ::testing::Test {
  protected:
    sim::Harness h;
};

TEST_F(StationScreen, TheScreenOfAManualPrompt) {
    StationRig rig(StationRig::kManual, "aBFFB", false, true);
    sim::Run run = h.Play(kLeave, [&] { return rig.station->ReadStation(0, 0, 0, 0, 0); });
    EXPECT_EQ(run.result, 0);
    const sim::Screen& s = run.screens[0];
    EXPECT_EQ(Title(s), "后尺上丝") << s.Render();
    EXPECT_NE(s.Line(8).find("后尺"), std::string::npos) << s.Render();
    EXPECT_NE(s.Line(8).find("前尺"), std::string::npos) << s.Render();
    EXPECT_NE(s.Line(9).find("2C:0.00"), std::string::npos) << s.Render();
    EXPECT_NE(s.Line(10).find("09:00"), std::string::npos) << s.Render();
    EXPECT_EQ(s.Inverse(10), std::string(15, ' ') + "#####") << s.Render();
    EXPECT_TRUE(Shows(run, "确定返回主菜单?"));
}

TEST_F(StationScreen, OrdersOfTheAlternatingPatternAndOfBackBackWithDistances) {
    Values station2 = kStation1;
    station2.v[3] = 28000 + StationRig::kFrontConst;
    station2.v[8] = 19000 + StationRig::kBackConst;
    struct Case {
        const char* name;
        const char* pattern;
        bool direct;
        int forward;
        int index;  // stations already accepted
        const char* order;
        const Values* values;
    } cases[] = {
        {"aB station 1", "aBFFB", false, 1, 0, "01275683", &kStation1},
        {"aB station 2", "aBFFB", false, 1, 1, "56720138", &station2},
        {"aB station 1 on a return run", "aBFFB", false, 0, 0, "56720138", &kStation1},
        {"BB with distances, station 1", "BBFFB", true, 1, 0, "423978", &kStation1},
        {"BB with distances, station 2", "BBFFB", true, 1, 1, "423978", &station2},
    };
    for (const Case& c : cases) {
        StationRig rig(StationRig::kManual, c.pattern, c.direct);
        rig.section.forward = c.forward;
        rig.section.stationCount = c.index;
        sim::Run run = h.Play(Keys(c.order, *c.values),
                              [&] { return rig.station->ReadStation(c.index, 0, 0, 0, 0); });
        EXPECT_EQ(run.result, 1) << c.name << "\n" << U(AllText(run));
        EXPECT_FALSE(run.exhausted) << c.name;
        EXPECT_EQ(Prompts(run), Titles(c.order)) << c.name << ": " << Joined(Prompts(run));
        LevelStation& st = *rig.station;
        EXPECT_EQ(st.stationError, 0) << c.name;
        EXPECT_EQ(st.backAux, 28000) << c.name;
        EXPECT_EQ(st.frontAux, 19000) << c.name;
        EXPECT_DOUBLE_EQ(st.GetHeight(), 0.45) << c.name;
    }
}

TEST_F(StationScreen, MinusOneRestartsTheStationWhenConfirmed) {
    StationRig rig;
    // Two readings, then -1 confirmed: the station starts again.
    std::string keys = "3000 Enter 2600 Enter \"-1\" Enter Enter " + Keys("01275683", kStation1);
    sim::Run run = h.Play(keys, [&] { return rig.station->ReadStation(0, 0, 0, 0, 0); });
    EXPECT_EQ(run.result, 1) << U(AllText(run));
    EXPECT_TRUE(Shows(run, "确定重测当前测站?"));
    std::vector<std::string> want = Titles("012");
    for (const std::string& t : Titles("01275683")) want.push_back(t);
    EXPECT_EQ(Prompts(run), want) << Joined(Prompts(run));

    // Declined: the same reading is asked again.
    keys = "3000 Enter 2600 Enter \"-1\" Enter Esc " + Keys("275683", kStation1);
    run = h.Play(keys, [&] { return rig.station->ReadStation(0, 0, 0, 0, 0); });
    EXPECT_EQ(run.result, 1) << U(AllText(run));
    EXPECT_EQ(Prompts(run), Titles("01275683")) << Joined(Prompts(run));
}

TEST_F(StationScreen, TheSameWrongValueTwiceRestartsTheStation) {
    StationRig rig;
    // The back basic reading too low (5999 * 0.05 mm < 300 mm): asked again,
    // and after the second failure the station starts from its first reading.
    std::string keys =
        "3000 Enter 2600 Enter 5999 Enter Enter 5999 Enter Enter " + Keys("01275683", kStation1);
    sim::Run run = h.Play(keys, [&] { return rig.station->ReadStation(0, 0, 0, 0, 0); });
    EXPECT_EQ(run.result, 1) << U(AllText(run));
    EXPECT_FALSE(run.exhausted);
    EXPECT_TRUE(Shows(run, "读数视线过低"));
    std::vector<std::string> want = Titles("012");
    for (const std::string& t : Titles("01275683")) want.push_back(t);
    EXPECT_EQ(Prompts(run), want) << Joined(Prompts(run));
    EXPECT_EQ(rig.station->stationError, 1);
    EXPECT_EQ(rig.station->backBasic, 28000);

    // A wrong value followed by a good one goes on; the station still
    // counts as an error station.
    keys = "3000 Enter 2600 Enter 5999 Enter Enter " + Keys("275683", kStation1);
    run = h.Play(keys, [&] { return rig.station->ReadStation(0, 0, 0, 0, 0); });
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(Prompts(run), Titles("01275683")) << Joined(Prompts(run));
    EXPECT_EQ(rig.station->stationError, 1);
}

TEST_F(StationScreen, ARetryClearsTheReadingAndTheDistanceDerivedFromIt) {
    StationRig rig;
    // An explicit order, lower wire first: an upper wire below it gives a
    // negative distance, refused; the upper wire's bit and the derived
    // distance's bit are both cleared.
    int order[] = {1, 0};
    sim::Run run = h.Play("2600 Enter 2500 Enter Enter " + std::string(kLeave),
                          [&] { return rig.station->ReadStation(0, order, 2, 0, 0); });
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(Shows(run, "视距必须大于0")) << U(AllText(run));
    EXPECT_EQ(rig.station->enteredMask, 1 << 1);
    EXPECT_EQ(rig.station->retryCount, 1);
    EXPECT_EQ(rig.station->stationError, 1);
}

TEST_F(StationScreen, ATextThatIsNoNumberIsAskedAgain) {
    StationRig rig;
    sim::Run run = h.Play("\"-\" Enter Enter " + std::string(kLeave),
                          [&] { return rig.station->ReadStation(0, 0, 0, 0, 0); });
    EXPECT_TRUE(Shows(run, "读数必须为整数")) << U(AllText(run));
    EXPECT_EQ(rig.station->stationError, 0);
    EXPECT_EQ(rig.station->enteredMask, 0);
}

TEST_F(StationScreen, FunctionMenuSetsThePointNameAndRefusesQuotes) {
    StationRig rig;
    LevelStation& st = *rig.station;
    // Fn, item 5 "设置前视点名": a name with a quote is refused, then a
    // name of 24 characters and a remark of 24 are taken.
    std::string name(24, 'n'), remark(24, 'r');  // typed in lower case
    std::string keys = "Fn 5 \"BM\\\"1\" Enter Enter Back Back Back Back \"" + name.substr(0, 24) +
                       "\" Enter Back \"" + remark + "\" Enter " + kLeave;
    sim::Run run = h.Play(keys, [&] { return st.ReadStation(0, 0, 0, 0, 0); });
    EXPECT_TRUE(Shows(run, "设置照准点名信息")) << U(AllText(run));
    EXPECT_TRUE(Shows(run, "不能输入")) << U(AllText(run));
    EXPECT_EQ(std::string(st.extraAttrs), " 点名=\"" + name + "\" 备注=\"" + remark + "\"");
    // The section appends its running sums; they fit.
    EXPECT_LT(strlen(st.extraAttrs) + strlen(" 高差=\"-123456.123456\" 距离=\"123456789.123456\" "),
              sizeof st.extraAttrs);

    // The help item, then "回主菜单" confirmed.
    run = h.Play("Fn 2 Enter Fn 4 Enter", [&] { return st.ReadStation(0, 0, 0, 0, 0); });
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(Shows(run, "输入-1重测本站")) << U(AllText(run));
    EXPECT_TRUE(Shows(run, "确定返回主菜单?"));
    EXPECT_EQ(st.extraAttrs[0], 0);  // each station starts without a point name
}

TEST_F(StationScreen, ThePointNameFormsOwnMenuLeavesTheReadingsInPlace) {
    // After four readings, 设置前视点名; in its form the form's own function
    // menu is used (its items 3 帮助信息 and 4 退出输出 stand where the
    // station's menu has 重测本站 and 回主菜单). The station goes on with
    // its readings.
    struct Case {
        const char* name;
        const char* formKeys;
        const char* attrs;
    } cases[] = {
        {"help in the form", "Fn 3 Enter \"bm7\" Enter Enter", " 点名=\"bm7\" 备注=\"无\""},
        {"form left", "Fn 4 Enter", ""},
    };
    for (const Case& c : cases) {
        StationRig rig;
        std::string keys =
            Keys("0127", kStation1) + "Fn 5 " + c.formKeys + " " + Keys("5683", kStation1);
        sim::Run run = h.Play(keys, [&] { return rig.station->ReadStation(0, 0, 0, 0, 0); });
        EXPECT_EQ(run.result, 1) << c.name << "\n" << U(AllText(run));
        EXPECT_FALSE(run.exhausted) << c.name;
        EXPECT_FALSE(Shows(run, "确定重测当前测站?")) << c.name;
        EXPECT_FALSE(Shows(run, "确定返回主菜单?")) << c.name;
        LevelStation& st = *rig.station;
        EXPECT_EQ(st.backUpper, 3000) << c.name;
        EXPECT_EQ(st.frontBasic, 19000) << c.name;
        EXPECT_DOUBLE_EQ(st.GetHeight(), 0.45) << c.name;
        EXPECT_EQ(std::string(st.extraAttrs), c.attrs) << c.name;
    }
}

TEST_F(StationScreen, WindowWarningFromFifteenMinutesAndSecondsInTheLastMinute) {
    StationRig rig;
    strcpy(rig.project.limit.checkTime, "是");
    rig.project.limit.InitFlag();
    rig.section.startLatitude = 39.54;
    rig.section.startLongitude = 116.23;
    LevelTime windows(39.54, 116.23, 2026, 12, 11);
    int end = windows.amEnd;
    struct Case {
        int minutesBefore;
        int second;
        const char* warning;  // "" for none
    } cases[] = {
        {16, 0, ""},        {15, 0, "剩余15分"}, {2, 59, "剩余2分"},
        {1, 0, "剩余60秒"}, {1, 30, "剩余30秒"},
    };
    for (const Case& c : cases) {
        int at = end - c.minutesBefore;
        char clock[32];
        snprintf(clock, sizeof clock, "2026-12-11 %02d:%02d:%02d", at / 60, at % 60, c.second);
        time_t t;
        ASSERT_TRUE(simos::ParseClock(clock, &t));
        simos::SetClock(t);
        std::string keys = std::string(c.warning[0] ? "Enter " : "") + kLeave;
        sim::Run run = h.Play(keys, [&] { return rig.station->ReadStation(0, 0, 0, 0, 0); });
        EXPECT_EQ(run.result, 0) << clock;
        EXPECT_FALSE(run.exhausted) << clock;
        if (c.warning[0]) {
            // The box over the prompt, and the text in the bottom row.
            EXPECT_TRUE(Shows(run, c.warning)) << clock << "\n" << U(AllText(run));
            const sim::Screen& s = run.screens[0];
            EXPECT_NE(s.Line(10).find(c.warning), std::string::npos) << s.Render();
        } else {
            EXPECT_FALSE(Shows(run, "剩余")) << clock << "\n" << U(AllText(run));
        }
    }
    // After the window: the windows are shown and the station ends.
    char clock[32];
    snprintf(clock, sizeof clock, "2026-12-11 %02d:%02d:00", end / 60, end % 60);
    time_t t;
    ASSERT_TRUE(simos::ParseClock(clock, &t));
    simos::SetClock(t);
    sim::Run run = h.Play("Enter", [&] { return rig.station->ReadStation(0, 0, 0, 0, 0); });
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(Shows(run, "不在观测时间")) << U(AllText(run));
}

}  // namespace
