// The section: its menu per state, the set-up forms, the record file it
// writes element by element, the state file and the resume after a restart,
// end and abandon, the ".ud" files; driven through the harness where a
// screen is involved.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "leveltime.h"
#include "recordscan.h"
#include "secfileview.h"
#include "section_rig.h"
#include "utils.h"

namespace {

using namespace section_rig;

// ---- menu and forms ----

TEST_F(Section, MenuListsTheItemsOfEachState) {
    struct Case {
        int state, interim, stations, lineType, checkTime, night;
        Texts items;
    } cases[] = {
        {SectionNone, 0, 0, 1, 1, 0, {"创建新测段", "返回菜单"}},
        {SectionReady, 0, 0, 1, 0, 0, {"开始观测", "作废测段", "返回菜单"}},
        {SectionReady,
         0,
         0,
         1,
         1,
         0,
         {"开始观测", "作废测段", "查询观测时间", "夜间观测", "返回菜单"}},
        {SectionObserving,
         1,
         5,
         1,
         1,
         1,
         {"间歇检测", "作废测段", "查询观测时间", "白天观测", "返回菜单"}},
        {SectionObserving,
         0,
         0,
         1,
         0,
         0,
         {"水准观测", "随机观测条件", "短跨河", "上下标志联测", "作废测段", "返回菜单"}},
        {SectionObserving,
         0,
         2,
         2,
         0,
         0,
         {"水准观测", "退一站", "随机观测条件", "测段结束", "上下标志联测", "作废测段",
          "返回菜单"}},
        {SectionObserving,
         0,
         3,
         1,
         0,
         0,
         {"水准观测", "间歇", "退一站", "随机观测条件", "测段结束", "短跨河", "上下标志联测",
          "作废测段", "返回菜单"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items[0] + " stations " + std::to_string(c.stations));
        LevelSection& s = *section;
        s.state = c.state;
        s.interim = c.interim;
        s.stationCount = c.stations;
        s.nightMode = c.night;
        project.lineType = (uint8)c.lineType;
        project.limit.isCheckTime = c.checkTime;
        sim::Run run = Do([&s] { return s.GetMenuItem(0) ? 0 : 1; }, "Esc");
        ASSERT_GE(run.screens.size(), 1u);
        // A tall menu pages: collect the items of the first page and the next.
        Texts items = Items(run.screens[0]);
        if (items.size() < c.items.size()) {
            run = Do([&s] { return s.GetMenuItem(8) ? 0 : 1; }, "Esc");
            for (const std::string& i : Items(run.screens[0]))
                if (std::find(items.begin(), items.end(), i) == items.end()) items.push_back(i);
        }
        EXPECT_EQ(items, c.items) << Dump(run);
    }
}

TEST_F(Section, FileNamesAreEightFreeCharacters) {
    Put("dataszd/USED0001.szd", "x");
    struct Case {
        const char* name;
        const char* message;  // null: accepted
    } cases[] = {
        {"T030301", "文件名为8个字符"},
        {"T0303A01", nullptr},
        {"T0303A012", "文件名为8个字符"},
        {"USED0001", "文件名已被使用"},
        {"..\\ab\\cd", "文件名不能含有\\/:*?\"<>|.和空格"},
        {"ab\"<>cde", "文件名不能含有\\/:*?\"<>|.和空格"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* m = nullptr;
        Do([&] {
            m = checkFileName(c.name);
            return 0;
        });
        if (c.message)
            EXPECT_STREQ(m, c.message);
        else
            EXPECT_EQ(m, nullptr);
    }
}

TEST_F(Section, SetUpFormGivesTheMarkAndTheStaffs) {
    struct Case {
        const char* keys;  // direction, count, back staff
        const char* mark;
        const char* back;
        const char* front;
        long backConst, frontConst;
        int forward;
    } cases[] = {
        {"Enter Enter \"1\" Enter", "GO0", "11", "22", 4687, 4787, 1},
        {"PgDn Enter Enter \"1\" Enter", "BK0", "11", "22", 4687, 4787, 0},
        {"PgDn Enter PgDn PgDn Enter \"2\" Enter", "RB2", "22", "11", 4787, 4687, 0},
        {"Enter PgDn PgDn PgDn PgDn PgDn Enter \"2\" Enter", "RG5", "22", "11", 4787, 4687, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        LevelSection& s = *section;
        sim::Run run = Do([&s] { return s.SectionStart(); }, c.keys);
        ASSERT_EQ(run.result, 1) << Dump(run);
        EXPECT_FALSE(run.exhausted);
        EXPECT_STREQ(s.sectionMark, c.mark) << Dump(run);
        EXPECT_STREQ(s.backStaffNo, c.back);
        EXPECT_STREQ(s.frontStaffNo, c.front);
        EXPECT_EQ(s.backStaffConst, c.backConst);
        EXPECT_EQ(s.frontStaffConst, c.frontConst);
        EXPECT_EQ(s.forward, c.forward);
        EXPECT_EQ(s.state, SectionReady);
    }
}

// The whole creation from the menu: the name form, the set-up form, the
// conditions form, the start event; the next section's start point is the
// previous end point.
TEST_F(Section, CreatingASectionWritesTheHeadAndTheStartEvent) {
    strcpy(section->endPoint, "BM9");
    LevelSection& s = *section;
    sim::Run run = Do([&s] { return s.InitSection(); },
                      "\"t0303a01\" Enter Enter Enter Enter \"1\" Enter Enter Enter Enter");
    ASSERT_EQ(run.result, 1) << Dump(run);
    EXPECT_STREQ(s.startPoint, "BM9");
    EXPECT_EQ(s.state, SectionObserving);
    EXPECT_TRUE(Shows(run, "已记录测段开始事件"));
    std::vector<std::string> lines = Lines("dataszd/t0303a01.szd");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0] + "\n", kDecl);
    EXPECT_EQ(Attr(lines[1], "起测点"), "BM9");
    EXPECT_TRUE(StartsWith(lines.back(), "<观测事件 标记=\"GO0\" 时间=\"20")) << lines.back();
    EXPECT_TRUE(Exists("gb2dBN.tmp"));
    EXPECT_FALSE(Exists("dataszd/t0303a01.new"));
}

// The temperature form comes before stations 1, 6, 11, ...; two different
// values are refused.
TEST_F(Section, TemperatureFormAtEveryFifthStation) {
    Create();
    LevelSection& s = *section;
    struct Case {
        int stations;
        bool form;
    } cases[] = {{0, true}, {1, false}, {5, true}, {6, false}, {10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stations);
        s.stationCount = c.stations;
        s.station->staffTemperature = 0;
        // Leaving the station screen: -2 and its confirmation.
        const char* keys = c.form ? "21.5 Enter 21.5 Enter -2 Enter Enter" : "-2 Enter Enter";
        sim::Run run = Do([&] { return s.ReadStation(); }, keys);
        EXPECT_EQ(Shows(run, "输入标尺温度"), c.form) << Dump(run);
        EXPECT_EQ(s.station->staffTemperature, c.form ? 21.5 : 0.0);
        EXPECT_EQ(s.stationCount, c.stations);
    }
    s.stationCount = 5;
    sim::Run run = Do([&] { return s.ReadStation(); },
                      "21.5 Enter 21.4 Enter Enter 20.5 Enter 20.5 Enter -2 Enter Enter");
    EXPECT_TRUE(Shows(run, "两次输入温度值不等,请重新输入")) << Dump(run);
    EXPECT_EQ(s.station->staffTemperature, 20.5);
}

// Observation windows: strict at both ends, passed at any hour in night mode,
// made again on a new day.
TEST_F(Section, ObservationWindows) {
    LevelSection& s = *section;
    project.limit.isCheckTime = 1;
    s.startLatitude = 39.54;
    s.startLongitude = 116.23;
    Do([&] { return s.SyncSection(); });
    ASSERT_NE(s.timeWindows, nullptr);
    int am = s.timeWindows->amStart;
    struct Case {
        int minute;
        int night;
        int inside;
    } cases[] = {
        {am, 0, 0}, {am + 1, 0, 1}, {s.timeWindows->amEnd, 0, 0}, {180, 0, 0}, {180, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minute);
        time_t day;
        ASSERT_TRUE(simos::ParseClock("2026-12-11 00:00:00", &day));
        simos::SetClock(day + c.minute * 60);
        s.nightMode = c.night;
        sim::Run run = Do([&] { return s.CheckTime(); }, "Enter Enter");
        EXPECT_EQ(run.result, c.inside);
        EXPECT_EQ(Shows(run, "不在观测时间"), !c.inside) << Dump(run);
    }
    time_t next;
    ASSERT_TRUE(simos::ParseClock("2026-12-12 10:00:00", &next));
    simos::SetClock(next);
    s.nightMode = 0;
    Do([&] { return s.CheckTime(); }, "Enter Enter");
    EXPECT_EQ(s.timeWindows->day, 12);
}

// A restart of the program during a section resumes it and opens the
// section menu with the same station count.
TEST_F(Section, RestartOpensTheResumedSection) {
    Create();
    Observe(3);
    // As the program's start does it (the main menu cannot be left while a
    // section is open).
    LevelProject p2;
    LevelSection again(&p2);
    sim::Run run = Do(
        [&] {
            if (again.LoadStatsVar() && again.state != SectionNone) again.ShowSectionMenu();
            return again.stationCount;
        },
        "Enter Esc");
    EXPECT_EQ(run.result, 3);
    EXPECT_TRUE(Shows(run, "发现未完成测段，系统自动读入成功")) << Dump(run);
    EXPECT_TRUE(Shows(run, "测段观测菜单")) << Dump(run);
    EXPECT_TRUE(Shows(run, "测段结束")) << Dump(run);  // three stations: it has items for them
    EXPECT_TRUE(Shows(run, "退一站")) << Dump(run);
}

// ---- the station loop through the screens ----

// A section observed through its menu: the temperature form, two stations
// in the alternating order, leaving the third with -2, then the end from the
// menu; the record file holds both stations and the summary their sums.
TEST_F(Section, ObservedThroughTheMenuToItsEnd) {
#ifdef QZ_STATION_STANDIN
    GTEST_SKIP() << "the station screens are not in this build";
#endif
    Create();
    LevelSection& s = *section;
    long b = s.backStaffConst, f = s.frontStaffConst;
    // Station 1: back staff 11, station 2: the staffs leapfrog.
    const long one[10] = {3000, 2600, 28000, 28000 + b, 0, 2100, 1700, 19000, 19000 + f, 0};
    const long two[10] = {3000, 2600, 28000, 28000 + f, 0, 2100, 1700, 19000, 19000 + b, 0};
    std::string keys = "Enter 21.5 Enter 21.5 Enter " + ReadingKeys("01275683", one) +
                       ReadingKeys("56720138", two) +
                       "\"-2\" Enter Enter "               // leave the third station
                       "Down Down Down Enter Enter "       // 测段结束, confirmed
                       "\"bm2\" Enter Enter Enter Enter "  // end point, conditions, summary
                       "Esc";
    sim::Run run = Do([&] { return s.ShowSectionMenu(); }, keys);
    EXPECT_FALSE(run.exhausted) << Dump(run);
    EXPECT_TRUE(Shows(run, "测站:1")) << Dump(run);
    EXPECT_TRUE(Shows(run, "测站:2")) << Dump(run);
    EXPECT_TRUE(Shows(run, "高差=0.90000m")) << Dump(run);
    EXPECT_EQ(s.state, SectionNone);
    EXPECT_EQ(s.stationCount, 2);
    std::vector<std::string> lines = Lines(kRecord);
    const std::string& summary = lines[lines.size() - 2];
    EXPECT_EQ(Attr(summary, "高差"), "0.90000");
    EXPECT_EQ(Attr(summary, "距离"), "0.08km");
    EXPECT_EQ(Attr(summary, "测站数"), "2");
    EXPECT_EQ(Attr(summary, "错站数"), "0");
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(Do([&] { return s.GetStation(n); }).result, 1);
        EXPECT_EQ(s.station->backBasic, 28000);
        EXPECT_EQ(s.station->backAux, 28000);
        EXPECT_EQ(s.station->frontUpper, 2100);
        EXPECT_DOUBLE_EQ(s.station->backDistance, 20.0);
    }
}

// The status rows keep each value whole: a shorter text that replaces a
// longer one stands alone (the accumulated difference, a new station's 2C),
// with a blank between the accumulated difference and the 2C.
TEST_F(Section, StatusRowsShowEachValueWhole) {
    project.instrument.isCheck2C = 1;
    Create();
    LevelSection& s = *section;
    // Station 1: the front sight 0.8 m longer, the front staff's 2C -4.96"
    // (shown while the last reading is asked); station 2: the back sight
    // 1.0 m longer.
    const long one[10] = {3200, 2800, 30000, 30000, 0, 2416, 2000, 22080, 22070, 0};
    const long two[10] = {3210, 2790, 30000, 30000, 0, 2400, 2000, 22000, 22000, 0};
    std::string keys = "21.5 Enter 21.5 Enter " + ReadingKeys("01275683", one) +
                       ReadingKeys("56720138", two) + "\"-2\" Enter Enter";
    sim::Run run = Do([&] { return s.ReadStation(); }, keys);
    ASSERT_FALSE(run.exhausted) << Dump(run);
    ASSERT_EQ(s.stationCount, 2) << Dump(run);
    // The status rows of the first prompt of a station, and of the last
    // prompt of station 1.
    auto rows = [&](const std::string& station, bool last) {
        std::string found;
        for (const sim::Screen& sc : run.screens)
            if (Trim(sc.Line(10)).find(station) == 0) {
                found = sc.Line(9) + "|" + sc.Line(10).substr(0, kSumWidth);
                if (!last) break;
            }
        return found;
    };
    EXPECT_EQ(rows("测站:1", true), "累差:0.0   2C:-4.96|测站:1    ") << Dump(run);
    EXPECT_EQ(rows("测站:2", false), "累差:-0.8  2C:0.00|测站:2    ") << Dump(run);
    EXPECT_EQ(rows("测站:3", false), "累差:0.2   2C:0.00|测站:3    ") << Dump(run);
}

// Red-and-black-face staffs (constants 4687 and 4787): the basic and
// auxiliary readings are asked by face, back and front each on its own side,
// and the wires as wires; in the first section (whose station objects were
// made before its staffs were chosen), in the next one, after a resume; a
// pair of other staffs afterwards has the plain names again.
TEST_F(Section, RedAndBlackStaffsAreAskedByFace) {
    Create();
    LevelSection& s = *section;
    s.GetStaffConst();  // the staffs are chosen after the station objects exist
    ASSERT_EQ(s.backStaffConst, 4687);
    ASSERT_EQ(Do([&] { return s.SaveSystemVar(); }).result, 1);
    // Station 1 in the order 0 1 2 7 5 6 8 3, the titles of its prompts.
    auto titles = [&](LevelStation* st, long backConst, long frontConst) {
        const long v[10] = {3000, 2600, 28000, 28000 + backConst,  0,
                            2100, 1700, 19000, 19000 + frontConst, 0};
        sim::Run run =
            Do([&] { return st->ReadStation(0, 0, 0, 0, 0); }, ReadingKeys("01275683", v));
        EXPECT_EQ(run.result, 1) << Dump(run);
        std::string all;
        for (const sim::Screen& sc : run.screens) {
            std::string t = Trim(sc.Line(1));
            if (all.empty() || all.compare(all.size() - t.size() - 1, t.size(), t) != 0)
                all += t + " ";
        }
        return all;
    };
    const std::string byFace =
        "后尺上丝 后尺下丝 后尺后视黑面读数 前尺前视黑面读数 前尺上丝 前尺下丝 "
        "前尺前视红面读数 后尺后视红面读数 ";
    EXPECT_EQ(titles(s.station, 4687, 4787), byFace) << "first section";
    Do([&] { return s.SyncSection(); });  // the next section's station objects
    EXPECT_EQ(titles(s.station, 4687, 4787), byFace) << "second section";

    LevelProject p2;
    LevelSection again(&p2);
    ASSERT_EQ(Do([&] { return again.LoadStatsVar(); }, "Enter").result, 1);
    p2.limit.isCheckTime = 0;
    EXPECT_EQ(titles(again.station, 4687, 4787), byFace) << "resumed";

    s.backStaffConst = 60650;
    s.frontStaffConst = 50650;
    EXPECT_EQ(titles(s.station, 60650, 50650),
              "后尺上丝 后尺下丝 后尺基本分划 前尺基本分划 前尺上丝 前尺下丝 前尺辅助分划 "
              "后尺辅助分划 ")
        << "other staffs";
}

// Limits whose reading order gives no reading (in memory however they came
// there): neither the station loop nor a river crossing starts, and nothing
// is recorded.
TEST_F(Section, AnOrderWithoutReadingsObservesNothing) {
    strcpy(project.limit.readOrder, "FBBF");
    Create();
    LevelSection& s = *section;
    const std::string record = Slurp(kRecord);
    struct Case {
        const char* what;
        std::function<int()> observe;
    } cases[] = {
        {"station loop", [&s] { return s.ReadStation(); }},
        {"river crossing", [&s] { return s.ShortTraverseRiver(); }},
    };
    for (const Case& c : cases) {
        sim::Run run = Do(c.observe, "Enter");
        EXPECT_EQ(run.result, 0) << c.what;
        EXPECT_FALSE(run.exhausted) << c.what << Dump(run);
        EXPECT_TRUE(Shows(run, "读数顺序模式\"FBBF\"没有可观测的读数")) << c.what << Dump(run);
        EXPECT_FALSE(Shows(run, "输入标尺温度")) << c.what;
        EXPECT_EQ(s.stationCount, 0) << c.what;
        EXPECT_EQ(Slurp(kRecord), record) << c.what;
    }
}

// ---- record file ----

TEST_F(Section, HeadOfAForwardFirstRun) {
    for (int checkTime = 0; checkTime <= 1; ++checkTime) {
        SCOPED_TRACE(checkTime);
        remove((h.Root() + "/" + kRecord).c_str());
        project.limit.isCheckTime = checkTime;
        section->startLongitude = 116.2;
        section->startLatitude = 39.5;
        Create();
        std::vector<std::string> lines = Lines(kRecord);
        ASSERT_GE(lines.size(), 3u);
        const std::string& head = lines[1];
        EXPECT_TRUE(StartsWith(head, "<测段 标志=\"GO0\"")) << head;
        EXPECT_EQ(Attr(head, "前尺号码"), "22");
        EXPECT_EQ(Attr(head, "记录程序"), "kvexlevel09gb 2.1");
        EXPECT_EQ(Attr(head, "记录器编号"), "QZ2026000001");
        EXPECT_EQ(Attr(head, "起测点经度"), checkTime ? "116.2" : "<none>");
        EXPECT_EQ(Decoded(head), "GO0 BM1  22 11 QZ2026000001 QZ-1000 116.2 39.5 0 0");
        EXPECT_TRUE(EndsWith(head, "\" >")) << head;
        EXPECT_TRUE(StartsWith(lines[2], "<项目")) << lines[2];
    }
}

TEST_F(Section, EventElements) {
    Create();
    LevelSection& s = *section;
    strcpy(s.info.image, "0清晰");
    strcpy(s.info.weather, "1阴");
    strcpy(s.info.temperature, "+21.5");
    strcpy(s.info.cloud, "2云");
    strcpy(s.info.sunDirection, "*无");
    strcpy(s.info.windSpeed, "3风");
    strcpy(s.info.windDirection, "4北");
    strcpy(s.info.road, "5路");
    strcpy(s.info.soil, "6土");
    struct Case {
        const char* mark;
        const char* flags;
        const char* record;
        double p1;
        const char* content;
        Texts attrs;    // the attributes after 测站, in order
        size_t fields;  // comma fields of the encoded text (0: none)
    } cases[] = {
        {"CD", "110000000", "", kNoParam, nullptr, {"呈像", "天气", "加密数据"}, 7},
        {"ST", "110000000", "", 0.0, nullptr, {"呈像", "天气", "参数1", "加密数据"}, 7},
        {"C1",
         "111111111",
         "全部记录",
         0.125,
         "<数据 标志=\"末站\">1 2</数据>",
         {"呈像", "温度", "天气", "云量", "太阳方向", "风速", "风向", "道路", "土质", "参数1",
          "加密数据"},
         14},
        {"SA", "111111111", "全部记录", kNoParam, nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        s.info.InitInfoFlag(c.flags);
        strcpy(project.limit.conditionRecord, c.record);
        int events = s.eventCount;
        ASSERT_EQ(Do([&] { return s.SaveMsg(c.mark, c.p1, kNoParam, c.content, true); }).result, 1);
        EXPECT_EQ(s.eventCount, events + 1);
        std::vector<std::string> lines = Lines(kRecord);
        std::string line = lines[lines.size() - (c.content ? 3 : 1)];
        char mark[8];
        snprintf(mark, sizeof mark, "%-3s", c.mark);
        EXPECT_EQ(Attr(line, "标记"), mark);
        EXPECT_EQ(Attr(line, "时间"), "202612110900");
        Texts attrs;
        size_t p = line.find(" 测站=\"");
        for (p = line.find("\" ", p); p != std::string::npos; p = line.find("\" ", p + 1)) {
            size_t eq = line.find("=\"", p);
            if (eq == std::string::npos) break;
            attrs.push_back(line.substr(p + 2, eq - p - 2));
        }
        EXPECT_EQ(attrs, c.attrs) << line;
        if (c.fields) {
            EXPECT_EQ(Split(Decoded(line), ',').size(), c.fields) << Decoded(line);
        }
        if (c.p1 == 0.0) {
            EXPECT_EQ(Attr(line, "参数1"), "0");
        }
        if (c.content) {
            char out[256];
            ASSERT_GE(base64_decode(lines[lines.size() - 2].c_str(), out, sizeof out, 0), 0);
            EXPECT_STREQ(out, c.content);
            EXPECT_EQ(lines.back(), "</观测事件>");
        } else {
            EXPECT_TRUE(EndsWith(line, " />")) << line;
        }
    }
}

TEST_F(Section, StationsCarryTheTemperatureAtEveryFifthAndReadBack) {
    Create();
    Observe(7);
    // An event with content between stations does not break the chain.
    LevelSection& s = *section;
    ASSERT_EQ(Do([&] { return s.SaveMsg("C2", 0.5, kNoParam, "<数据>x</数据>", true); }).result, 1);
    Observe(8);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        char text[256];
        ASSERT_EQ(Do([&] { return ReadStationText(s.filePath, n, text, sizeof text); }).result, 1);
        std::vector<std::string> fields = Split(text, ' ');
        EXPECT_EQ(fields.size(), n % 5 == 1 ? 12u : 11u) << text;
        if (n % 5 == 1) {
            EXPECT_EQ(fields.back(), "21.50");
        }
        ASSERT_EQ(Do([&] { return s.GetStation(n); }).result, 1);
        long base = 10000 + 37 * (n - 1);
        EXPECT_EQ(s.station->backBasic, base);
        EXPECT_EQ(s.station->frontAux, base - 38);
        EXPECT_DOUBLE_EQ(s.station->backDistance, 20.0 + (n - 1) % 3);
    }
    EXPECT_EQ(Do([&] { return s.GetStation(9); }).result, 0);
}

TEST_F(Section, PointNameCarriesTheRunningSums) {
    Create();
    LevelSection& s = *section;
    Set(s.station, 10000, 20, 20);
    strcpy(s.station->extraAttrs, " 点名=\"P7\" 备注=\"无\"");
    ASSERT_EQ(Do([&] { return s.AcceptStation(); }).result, 1);
    std::string line = Lines(kRecord).back();
    EXPECT_TRUE(StartsWith(line, "<测站 编号=\"1\" 点名=\"P7\" 备注=\"无\" 高差=\"")) << line;
    EXPECT_EQ(Attr(line, "距离"), "40.000000");
}

TEST_F(Section, EndingNeedsAnEvenStationCount) {
    Create();
    LevelSection& s = *section;
    Observe(3);
    sim::Run run = Do([&] { return s.SectionEnd(); }, "Enter");
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(Shows(run, "必需偶数站才能结束测段"));
    Observe(4);
    run = Do([&] { return s.SectionEnd(); }, "Enter \"bm2\" Enter Enter Enter Enter");
    ASSERT_EQ(run.result, 1) << Dump(run);
    EXPECT_TRUE(Shows(run, "输入结束点信息"));
    EXPECT_TRUE(Shows(run, "测段小节"));
    EXPECT_EQ(s.state, SectionNone);
    EXPECT_FALSE(Exists("gb2dBN.tmp"));
    std::string all = Slurp(kRecord);
    EXPECT_TRUE(EndsWith(all, "</测段>")) << all;
    EXPECT_EQ(Slurp("szdbak/T0303A01.szd"), all);
    std::vector<std::string> lines = Lines(kRecord);
    const std::string& summary = lines[lines.size() - 2];
    EXPECT_EQ(Attr(summary, "结束点"), "bm2");
    EXPECT_EQ(Attr(summary, "测站数"), "4");
    EXPECT_EQ(Attr(summary, "事件数"), "2");
    EXPECT_EQ(Attr(summary, "退站数"), "0");
    char expected[64];
    snprintf(expected, sizeof expected, "%.5lf", s.heightSum);
    EXPECT_EQ(Attr(summary, "高差"), expected);
    EXPECT_EQ(Split(Decoded(summary), ' ').size(), 7u);
    EXPECT_TRUE(StartsWith(lines[lines.size() - 3], "<观测事件 标记=\"EN \" 时间=\"20"))
        << lines[lines.size() - 3];
}

// Two lines: both lines of a station are stored, read back with twenty
// fields and summed into their own sums; the summary has both.
TEST_F(Section, TwoLineSectionEndToEnd) {
    Load("左右路线");
    ASSERT_EQ(project.lineType, 2);
    Create();
    LevelSection& s = *section;
    Observe(2);
    double left = s.heightSum, right = s.rightHeightSum;
    EXPECT_NE(left, right);
    ASSERT_EQ(Do([&] { return s.GetStation(2); }).result, 1);
    EXPECT_EQ(s.station->backBasic, 10037);
    EXPECT_EQ(s.station2->backBasic, 10048);
    EXPECT_DOUBLE_EQ(s.station2->backDistance, 21.0);
    EXPECT_DOUBLE_EQ(s.rightDistanceSum, 82.0);
    ASSERT_EQ(Do([&] { return s.FinishSection(); }).result, 1);
    std::vector<std::string> lines = Lines(kRecord);
    const std::string& summary = lines[lines.size() - 2];
    char l[32], r[32];
    snprintf(l, sizeof l, "%.5lf", left);
    snprintf(r, sizeof r, "%.5lf", right);
    EXPECT_EQ(Attr(summary, "左线高差"), l);
    EXPECT_EQ(Attr(summary, "右线高差"), r);
    EXPECT_EQ(Attr(summary, "右线距离"), "0.08km");
    EXPECT_NE(summary.find("测站数=\"2\"  加密数据=\""), std::string::npos) << summary;
    EXPECT_EQ(Split(Decoded(summary), ' ').size(), 14u);
    EXPECT_EQ(Attr(summary, "结束点"), "<none>");
}

// ---- state file and resume ----

TEST_F(Section, ResumeAfterARestart) {
    Create();
    Observe(5);
    LevelSection& s = *section;
    double sum = s.heightSum;
    std::string state = Slurp("gb2dBN.tmp");

    struct Case {
        const char* what;
        std::function<void()> change;
        bool resumes;
        const char* message;
    } cases[] = {
        {"as written", [] {}, true, "发现未完成测段，系统自动读入成功"},
        {"record file changed after the last state write",
         [&] {
             std::string r = Slurp(kRecord);
             r[r.size() - 10] ^= 1;
             Put(kRecord, r);
         },
         false, "载入未完成测段文件失败"},
        {"state file of another layout",
         [&] {
             std::string t = state;
             t[4] = 9;
             Put("gb2dBN.tmp", t);
         },
         false, "状态文件格式不符"},
        {"state file cut short", [&] { Put("gb2dBN.tmp", state.substr(0, 100)); }, false,
         "状态文件格式不符"},
        {"state file with a position out of range (found by fuzzing)",
         [&] {
             // startLongitude: after the 8-byte header, 66 bytes of numbers
             // and the four staff and point texts (124 bytes).
             std::string t = state;
             double far = 1e155;
             memcpy(&t[8 + 66 + 124], &far, 8);
             Put("gb2dBN.tmp", t);
         },
         false, "载入未完成测段文件失败"},
        {"record file missing", [&] { remove((h.Root() + "/" + kRecord).c_str()); }, false,
         "载入未完成测段文件失败"},
    };
    std::string record = Slurp(kRecord);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(kRecord, record);
        Put("gb2dBN.tmp", state);
        c.change();
        LevelProject p2;
        LevelSection again(&p2);
        sim::Run run = Do([&] { return again.LoadStatsVar(); }, "Enter Enter");
        EXPECT_EQ(run.result, c.resumes ? 1 : 0);
        EXPECT_TRUE(Shows(run, c.message)) << Dump(run);
        if (c.resumes) {
            EXPECT_EQ(again.stationCount, 5);
            EXPECT_EQ(again.heightSum, sum);
            EXPECT_EQ(again.state, SectionObserving);
            EXPECT_STREQ(p2.name, "P1");
            EXPECT_NE(again.station, nullptr);
        } else {
            EXPECT_EQ(again.state, SectionNone);
            EXPECT_EQ(again.stationCount, 0);
            EXPECT_EQ(again.station, nullptr);
            // Set aside, not deleted: the next start has nothing to resume.
            EXPECT_FALSE(Exists("gb2dBN.tmp"));
            EXPECT_EQ(Do([&] { return again.LoadStatsVar(); }).result, 0);
        }
    }
    EXPECT_TRUE(Exists("szdbak/gb2dBN01.tmp"));
}

// A state file changed on purpose, its own check value made again to match:
// every path comes from the section's name, every count and sum must be in
// range and what the record file adds up to. Each is refused with nothing
// written: the record file, the other files and the state file set aside
// stay as they were.
TEST_F(Section, TamperedStateFilesAreRefusedWithNothingOverwritten) {
    // Another section's record and backup, which a path read from the state
    // file could have overwritten.
    Put("dataszd/OTHER001.szd", "other record");
    Put("szdbak/OTHER001.szd", "other backup");
    Create();
    Observe(4);
    LevelSection& s = *section;
    const std::string state = Slurp("gb2dBN.tmp");
    const std::string record = Slurp(kRecord);
    // Offsets in the state file: an 8-byte header, then the record.
    enum {
        kHeight = 8 + 247,
        kStations = 8 + 279,
        kEvents = 8 + 235,
        kRollbacks = 8 + 239,
        kName = 8 + 206,
        kErrors = 8 + 26,
        kRightErrors = 8 + 30,
        kDistance = 8 + 263,
    };
    auto i32 = [](int v) { return std::string((const char*)&v, 4); };
    auto f64 = [](double v) { return std::string((const char*)&v, 8); };
    double height, distance;
    memcpy(&height, &state[kHeight], 8);
    memcpy(&distance, &state[kDistance], 8);
    ASSERT_EQ(height, s.heightSum);
    ASSERT_EQ(distance, s.distanceSum);
    int events, stations;
    memcpy(&events, &state[kEvents], 4);
    memcpy(&stations, &state[kStations], 4);
    ASSERT_EQ(events, s.eventCount);
    ASSERT_EQ(stations, 4);
    struct Case {
        const char* what;
        int offset;
        std::string bytes;
    } cases[] = {
        {"the name of another section", kName, std::string("OTHER001", 8)},
        {"a name that leaves the data folder", kName, std::string("..\\x\\yz", 8)},
        {"a roll-back count at the top of its range", kRollbacks, i32(2147483647)},
        {"a negative station count", kStations, i32(-1)},
        {"one station more", kStations, i32(5)},
        {"one event less", kEvents, i32(events - 1)},
        {"more error stations than the record file has stations", kErrors, i32(5)},
        {"an error station on the right line of one line", kRightErrors, i32(1)},
        {"the height sum 1 mm off", kHeight, f64(height + 0.001)},
        {"the distance sum 1 m off", kDistance, f64(distance + 1)},
        {"a height sum that is not a number", kHeight, f64(NAN)},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string t = state;
        t.replace(c.offset, c.bytes.size(), c.bytes);
        unsigned short check = Crc16(0xFFFF, t.data(), t.size() - 2);
        t[t.size() - 2] = (char)(check & 0xFF);
        t[t.size() - 1] = (char)(check >> 8);
        Put("gb2dBN.tmp", t);
        LevelProject p2;
        LevelSection again(&p2);
        sim::Run run = Do([&] { return again.LoadStatsVar(); }, "Enter Enter");
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(Shows(run, "载入未完成测段文件失败")) << Dump(run);
        EXPECT_EQ(again.state, SectionNone);
        EXPECT_EQ(Slurp(kRecord), record);
        EXPECT_EQ(Slurp("dataszd/OTHER001.szd"), "other record");
        EXPECT_EQ(Slurp("szdbak/OTHER001.szd"), "other backup");
        EXPECT_FALSE(Exists("szdbak/T0303A01.szd"));
        char aside[32];
        snprintf(aside, sizeof aside, "szdbak/gb2dBN%02d.tmp", ++k);
        EXPECT_EQ(Slurp(aside), t);
    }
    // Untouched, it resumes.
    Put("gb2dBN.tmp", state);
    LevelProject p3;
    LevelSection again(&p3);
    EXPECT_EQ(Do([&] { return again.LoadStatsVar(); }, "Enter").result, 1);
    EXPECT_EQ(again.stationCount, 4);
}

// A roll-back keeps its station counted as an error station: a section with
// more error stations than stations resumes, as long as its record file
// holds as many station elements.
TEST_F(Section, ErrorStationsOutlastTheirRollBack) {
    Create();
    LevelSection& s = *section;
    for (int n = 0; n < 2; ++n) {
        Set(s.station, 10000 + 37 * n, 20.0, 20.5);
        s.station->stationError = 1;
        ASSERT_EQ(Do([&] { return s.AcceptStation(); }).result, 1);
    }
    sim::Run run = Do([&] { return s.RollBackStation(); }, "Enter Enter Enter Enter");
    ASSERT_EQ(run.result, 1) << Dump(run);
    ASSERT_EQ(s.stationCount, 1);
    ASSERT_EQ(s.errorStations, 2);
    LevelProject p2;
    LevelSection again(&p2);
    run = Do([&] { return again.LoadStatsVar(); }, "Enter");
    EXPECT_EQ(run.result, 1) << Dump(run);
    EXPECT_EQ(again.errorStations, 2);
}

// A cut after the append and before the state file: the unconfirmed tail is
// moved beside the backups, the observer is told what to repeat, and the
// next station continues the chain.
TEST_F(Section, ResumeCutsAnUnconfirmedTail) {
    Create();
    Observe(3);
    std::string state = Slurp("gb2dBN.tmp");
    std::string confirmed = Slurp(kRecord);
    LevelSection& s = *section;
    Observe(4);
    std::string withFourth = Slurp(kRecord);
    std::string tail = withFourth.substr(confirmed.size());
    struct Case {
        const char* what;
        std::string tail;
        const char* message;
    } cases[] = {
        {"whole station element", tail, "断电前第4站未记录完整，请重测该站"},
        {"half a station element", tail.substr(0, 25), "断电前第4站未记录完整，请重测该站"},
        {"half an event", "<观测事件 标记=\"CD \" 时", "断电前事件CD未记录完整，请重新操作"},
        {"two bytes", "<测", "断电前最后一条记录未写完，已移至备份目录"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(kRecord, confirmed + c.tail);
        Put("gb2dBN.tmp", state);
        LevelSection again(&project);
        sim::Run run = Do([&] { return again.LoadStatsVar(); }, "Enter Enter");
        ASSERT_EQ(run.result, 1) << Dump(run);
        EXPECT_TRUE(Shows(run, c.message)) << Dump(run);
        EXPECT_EQ(again.stationCount, 3);
        EXPECT_EQ(Slurp(kRecord), confirmed);
        char kept[40];
        snprintf(kept, sizeof kept, "szdbak/T0303A01.t%02d", ++k);
        EXPECT_EQ(Slurp(kept), c.tail);
        Set(again.station, 20000, 20, 20);
        ASSERT_EQ(Do([&] { return again.AcceptStation(); }).result, 1);
        ASSERT_EQ(Do([&] { return again.GetStation(4); }).result, 1);
        EXPECT_EQ(again.station->backBasic, 20000);
    }
    (void)s;
}

// A record file that cannot be written: the observer is told, the station
// is not counted and the sums stay as the file has them.
TEST_F(Section, WriteFailureIsShownAndNothingIsCounted) {
    Create();
    Observe(2);
    LevelSection& s = *section;
    double sum = s.heightSum, dist = s.distanceSum;
    std::string record = Slurp(kRecord);
    // A folder in place of the record file: it cannot be opened.
    remove((h.Root() + "/" + kRecord).c_str());
    mkdir((h.Root() + "/" + kRecord).c_str(), 0777);
    Set(s.station, 30000, 20, 20);
    sim::Run run = Do([&] { return s.AcceptStation(); }, "Enter");
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(Shows(run, "测段文件写入失败")) << Dump(run);
    EXPECT_EQ(s.stationCount, 2);
    EXPECT_EQ(s.heightSum, sum);
    EXPECT_EQ(s.distanceSum, dist);
    run = Do([&] { return s.SaveMsg("CD", kNoParam, kNoParam, nullptr, true); }, "Enter");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(s.eventCount, 1);
    rmdir((h.Root() + "/" + kRecord).c_str());
    Put(kRecord, record);
    ASSERT_EQ(Do([&] { return s.AcceptStation(); }).result, 1);
    ASSERT_EQ(Do([&] { return s.GetStation(3); }).result, 1);
    EXPECT_EQ(s.station->backBasic, 30000);
}

// ---- abandon ----

TEST_F(Section, AbandonRemovesTheRecordFileOnlyAfterAVerifiedCopy) {
    Create();
    Observe(2);
    LevelSection& s = *section;
    // The copy cannot be made: a folder stands where it would be written.
    mkdir((h.Root() + "/dataszd/T0303A010.new").c_str(), 0777);
    sim::Run run = Do([&] { return s.SectionAbandon(); }, "Enter Enter");
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(Shows(run, "作废测段备份失败，测段文件已保留")) << Dump(run);
    EXPECT_TRUE(Exists(kRecord));
    EXPECT_EQ(s.state, SectionNone);
    std::vector<std::string> lines = Lines(kRecord);
    const std::string& sa = lines[lines.size() - 3];
    EXPECT_TRUE(StartsWith(sa, "<观测事件 标记=\"SA \" 时间=\"20")) << sa;
    EXPECT_EQ(Attr(sa, "加密数据"), "<none>");
    EXPECT_EQ(Attr(sa, "呈像"), "<none>");

    // With room for the copy: it holds the record file, which is gone.
    rmdir((h.Root() + "/dataszd/T0303A010.new").c_str());
    remove((h.Root() + "/" + kRecord).c_str());
    Create();
    Observe(2);
    std::string before;
    run = Do([&] { return s.SectionAbandon(); }, "Enter");
    EXPECT_EQ(run.result, 1) << Dump(run);
    EXPECT_FALSE(Exists(kRecord));
    EXPECT_FALSE(Exists("gb2dBN.tmp"));
    EXPECT_STREQ(s.backupPath, ".\\dataszd\\T0303A010");
    std::string copy = Slurp("dataszd/T0303A010");
    EXPECT_TRUE(EndsWith(copy, "</测段>")) << copy;
    EXPECT_EQ(Do([&] { return checkFileName("T0303A01") ? 0 : 1; }).result, 1);
}

// ---- viewer ----

TEST_F(Section, ViewerShowsDecodedStations) {
    Create();
    LevelSection& s = *section;
    Observe(1);
    ASSERT_EQ(Do([&] { return s.SaveMsg("C1", 0.5, kNoParam, "<数据>x</数据>", true); }).result, 1);
    Set(s.station, 10037, 20, 20.5);
    strcpy(s.station->extraAttrs, " 点名=\"P7\" 备注=\"无\"");
    ASSERT_EQ(Do([&] { return s.AcceptStation(); }).result, 1);
    sim::Run run = Do([] { return SecFileView(); }, "1 Down Down Down Down Esc Esc");
    ASSERT_EQ(run.screens.size(), 7u) << Dump(run);
    // The start, station 1, the interim check with its content, station 2.
    const sim::Screen& first = run.screens[3];
    EXPECT_EQ(Trim(first.Line(1)), "第1站") << Dump(run);
    EXPECT_EQ(first.Line(2), "后 基10000 辅10003") << Dump(run);
    EXPECT_EQ(first.Line(3), "  上10100 下9900") << Dump(run);
    EXPECT_EQ(first.Line(6), "距 后20.00 前20.50") << Dump(run);
    EXPECT_EQ(first.Line(9), "09:00:00 温度21.50") << Dump(run);
    EXPECT_EQ(Trim(run.screens[4].Line(1)), "间歇检测末站") << Dump(run);
    EXPECT_TRUE(run.screens[4].Shows("高差 0.5")) << Dump(run);
    EXPECT_EQ(Trim(run.screens[5].Line(1)), "第2站") << Dump(run);
    EXPECT_EQ(run.screens[5].Line(4), "前 基9997 辅9999") << Dump(run);
    EXPECT_TRUE(run.screens[5].Shows("点名P7 09:00:00")) << Dump(run);
    EXPECT_FALSE(Shows(run, "加密数据")) << Dump(run);
    EXPECT_FALSE(Shows(run, "校验错")) << Dump(run);
}

// ---- upper/lower-mark files ----

TEST_F(Section, MarkResultFiles) {
    Create();
    LevelSection& s = *section;
    Set(s.station, 12345, 20, 21);
    Set(s.station2, 12340, 20, 21);
    char name[] = "BM12345678";
    char buf[32];
    Do([&] { return makeudfilename(buf, name) != nullptr; });
    EXPECT_STREQ(buf, ".\\dataszd\\BM123401.ud");
    ASSERT_EQ(Do([&] { return s.SaveUdFile(name, 0.123456); }).result, 1);
    Do([&] { return makeudfilename(buf, name) != nullptr; });
    EXPECT_STREQ(buf, ".\\dataszd\\BM123402.ud");
    std::vector<std::string> lines = Lines("dataszd/BM123401.ud");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "BM12345678");
    EXPECT_EQ(lines[3], "快尺号码:         11  慢尺号码:         22");
    short chain = 0;
    char line[256];
    strcpy(line, lines[4].c_str());
    ASSERT_EQ(UnEncyptStr(line, 1, &chain), 1);
    EXPECT_EQ(std::string(line), "001012445012245012345012305012405012205012307012348");
    strcpy(line, lines[5].c_str());
    ASSERT_EQ(UnEncyptStr(line, 2, &chain), 1);
    EXPECT_TRUE(StartsWith(std::string(line), "002")) << std::string(line);
    EXPECT_EQ(lines[7], "0.12346m");
}

}  // namespace
