// Stepping back a station, interrupting the line and the interim check on
// resumption, one line and two; driven through the harness where a screen
// is involved.
#include <gtest/gtest.h>
#include <stdio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "recordscan.h"
#include "section_rig.h"

namespace {

using namespace section_rig;

// Keys of the conditions form ("110000000": image and weather).
const char kConditions[] = "Enter Enter ";
// Keys of the form with every condition asked (the temperature typed).
const char kEveryCondition[] = "Enter \"+21.0\" Enter Enter Enter Enter Enter Enter Enter Enter ";

class Interim : public Section {
  protected:
    // The last `n` event elements (their tag lines), oldest first.
    std::vector<std::string> Events(size_t n) {
        std::vector<std::string> events;
        for (const std::string& l : Lines(kRecord))
            if (StartsWith(l, "<观测事件")) events.push_back(l);
        if (events.size() > n) events.erase(events.begin(), events.end() - n);
        return events;
    }
    // The decoded content of the event whose tag line is `tag`.
    std::string Content(const std::string& tag) {
        std::vector<std::string> lines = Lines(kRecord);
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == tag) {
                char out[1024];
                if (base64_decode(lines[i + 1].c_str(), out, sizeof out, 0) < 0) return "<corrupt>";
                return out;
            }
        return "<none>";
    }
    // Mark and station number of an event tag line.
    static std::string Mark(const std::string& tag) {
        return Attr(tag, "标记") + "@" + Attr(tag, "测站");
    }

    // Readings typed when the station after `index` accepted ones is
    // observed again (the staffs leapfrog: the auxiliary readings carry the
    // constant of the staff standing there), in reading-index order.
    void Typed(int index, long* v) {
        long b = section->backStaffConst, f = section->frontStaffConst;
        if (index % 2) std::swap(b, f);
        const long typed[10] = {3000, 2600, 28000, 28000 + b, 0, 2100, 1700, 19000, 19000 + f, 0};
        std::copy(typed, typed + 10, v);
    }
    // Height difference of those readings: the station keeps the auxiliary
    // readings without the staff constants, equal to the basic ones here.
    double TypedHeight(int index) {
        long v[10];
        Typed(index, v);
        return (2 * v[2] - 2 * v[7]) * 0.5 * 0.05 / 1000;
    }
    // Keys of the station screens for station `index` observed again (both
    // lines in the two-line mode).
    std::string Again(int index) {
        long v[10];
        Typed(index, v);
        std::string k = ReadingKeys(index % 2 ? "56720138" : "01275683", v);
        return section->TwoLines() ? k + k : k;
    }

    // An interrupted section of `n` stations whose kept height differences
    // are the typed ones plus the given offsets (m).
    void Interrupted(int n, double lastOff, double prevOff, double rightLastOff = 0,
                     double rightPrevOff = 0) {
        Create();
        LevelSection& s = *section;
        s.GetStaffConst();  // real constants: a check must take the right staff's
        Observe(n);
        s.interim = 1;
        s.lastHeight = TypedHeight(n - 1) + lastOff;
        s.prevHeight = TypedHeight(n - 2) + prevOff;
        s.rightLastHeight = TypedHeight(n - 1) + rightLastOff;
        s.rightPrevHeight = TypedHeight(n - 2) + rightPrevOff;
        project.limit.interimLimit = 1.0;
    }
};

// ---- stepping back ----

TEST_F(Interim, RollBackIsRefusedWithoutStationsAndDuringAnInterruption) {
    Create();
    LevelSection& s = *section;
    struct Case {
        int stations, interim;
        const char* message;
    } cases[] = {
        {0, 0, "不能存在可以退站的测站"},
        {3, 1, "间歇状态下不能退站"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Observe(c.stations);
        s.interim = c.interim;
        size_t lines = Lines(kRecord).size();
        sim::Run run = Do([&] { return s.RollBackStation(); }, "Enter");
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(Shows(run, c.message)) << Dump(run);
        EXPECT_EQ(s.stationCount, c.stations);
        EXPECT_EQ(s.rollbackCount, 0);
        EXPECT_EQ(Lines(kRecord).size(), lines);
    }
}

// The last station leaves the sums with the readings read back from the
// file, a "B1 " event records it, the state file already describes the
// rolled-back section, the next station reuses the number and the summary
// counts the roll-back. One line and two.
TEST_F(Interim, RollBackRemovesTheLastStation) {
    struct Case {
        const char* mode;
        const char* content;  // with %s for the station texts
    } cases[] = {
        {"往返测", "<数据 标志=\"退站\">%s</数据>"},
        {"左右路线", "<数据 标志=\"左路线退站\">%s</数据>\n<数据 标志=\"右路线退站\">%s</数据>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        remove((h.Root() + "/" + kRecord).c_str());
        Load(c.mode);
        Create();
        LevelSection& s = *section;
        Observe(2);
        const double sums[] = {s.heightSum,      s.distanceSum,      s.distDiffSum,
                               s.rightHeightSum, s.rightDistanceSum, s.rightDistDiffSum};
        Observe(3);
        std::string third = s.station->SaveToStr(), thirdRight = s.station2->SaveToStr();
        int errors = s.errorStations;

        // Declined: nothing changes.
        sim::Run run = Do([&] { return s.RollBackStation(); }, "Esc");
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(Shows(run, "是否执行退一站功能？退一站将会作废3测站")) << Dump(run);
        EXPECT_EQ(s.stationCount, 3);

        run =
            Do([&] { return s.RollBackStation(); }, std::string("Enter ") + kConditions + "Enter");
        ASSERT_EQ(run.result, 1) << Dump(run);
        EXPECT_TRUE(Shows(run, "退一站成功")) << Dump(run);
        EXPECT_EQ(s.stationCount, 2);
        EXPECT_EQ(s.rollbackCount, 1);
        EXPECT_EQ(s.errorStations, errors);
        const double now[] = {s.heightSum,      s.distanceSum,      s.distDiffSum,
                              s.rightHeightSum, s.rightDistanceSum, s.rightDistDiffSum};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(now[i], sums[i], 1e-9) << i;

        std::string tag = Events(1).at(0);
        EXPECT_EQ(Mark(tag), "B1 @3");
        char content[512];
        snprintf(content, sizeof content, c.content, third.c_str(), thirdRight.c_str());
        EXPECT_EQ(Content(tag), content);

        // A restart finds the rolled-back section.
        LevelProject p2;
        LevelSection again(&p2);
        ASSERT_EQ(Do([&] { return again.LoadStatsVar(); }, "Enter").result, 1);
        EXPECT_EQ(again.stationCount, 2);
        EXPECT_EQ(again.rollbackCount, 1);
        EXPECT_NEAR(again.heightSum, sums[0], 1e-9);

        // Station 3 again: the later element counts.
        Set(s.station, 30000, 20, 20);
        Set(s.station2, 30011, 20, 20);
        ASSERT_EQ(Do([&] { return s.AcceptStation(); }).result, 1);
        ASSERT_EQ(Do([&] { return s.GetStation(3); }).result, 1);
        EXPECT_EQ(s.station->backBasic, 30000);
        ASSERT_EQ(Do([&] { return s.FinishSection(); }).result, 1);
        std::vector<std::string> lines = Lines(kRecord);
        EXPECT_EQ(Attr(lines[lines.size() - 2], "退站数"), "1");
        EXPECT_EQ(Attr(lines[lines.size() - 2], "测站数"), "3");
    }
}

// ---- interruption ----

// No interruption within two stations after a short river crossing; the
// third may be interrupted, and the event keeps the last two stations'
// height differences.
TEST_F(Interim, InterruptionAfterARiverCrossing) {
    Create();
    LevelSection& s = *section;
    struct Case {
        int river, stations;
        int allowed;
    } cases[] = {{-2, 3, 1}, {5, 6, 0}, {5, 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stations);
        Observe(c.stations);
        s.riverStation = c.river;
        s.interim = 0;
        sim::Run run =
            Do([&] { return s.Interim(); }, std::string("Enter ") + kConditions + "Enter");
        EXPECT_EQ(run.result, c.allowed) << Dump(run);
        EXPECT_EQ(s.interim, c.allowed);
        EXPECT_EQ(Shows(run, "短跨河处不能间歇"), !c.allowed) << Dump(run);
        if (!c.allowed) continue;
        EXPECT_TRUE(Shows(run, "间歇成功")) << Dump(run);
        ASSERT_EQ(Do([&] { return s.GetStation(c.stations); }).result, 1);
        double last = s.station->GetHeight();
        ASSERT_EQ(Do([&] { return s.GetStation(c.stations - 1); }).result, 1);
        double prev = s.station->GetHeight();
        EXPECT_EQ(s.lastHeight, last);
        EXPECT_EQ(s.prevHeight, prev);
        std::string tag = Events(1).at(0);
        EXPECT_EQ(Mark(tag), "ST @" + std::to_string(c.stations));
        char p[2][32];
        snprintf(p[0], sizeof p[0], "%g", last);
        snprintf(p[1], sizeof p[1], "%g", prev);
        EXPECT_EQ(Attr(tag, "参数1"), p[0]);
        EXPECT_EQ(Attr(tag, "参数2"), p[1]);
        // Interrupted: a restart keeps it.
        LevelProject p2;
        LevelSection again(&p2);
        ASSERT_EQ(Do([&] { return again.LoadStatsVar(); }, "Enter").result, 1);
        EXPECT_EQ(again.interim, 1);
        EXPECT_EQ(again.lastHeight, last);
    }
}

// ---- interim check, one line ----

// The outcomes of the check with interimLimit 1.0 mm: the kept heights are
// offset from what is observed again.
TEST_F(Interim, CheckOutcomes) {
    struct Case {
        const char* what;
        double lastOff, prevOff;  // m
        int lastTries, prevTries;
        int result, interim, stations;
        std::vector<std::string> events;  // mark@station, oldest first
        const char* message;
    } cases[] = {
        {"last station 0.8 mm off",
         0.0008,
         0,
         1,
         0,
         1,
         0,
         4,
         {"ST @4", "C1 @4"},
         "间歇检测末站成功"},
        {"last station exactly at the limit",
         -0.001,
         0,
         1,
         0,
         1,
         0,
         4,
         {"ST @4", "C1 @4"},
         "间歇检测末站成功"},
        {"joint check", 0.002, -0.0015, 2, 1, 1, 0, 4, {"C1 @4", "C2 @4"}, "联合检测合格"},
        {"second-to-last at the second try, rolled back",
         0.002,
         0.0005,
         2,
         1,
         1,
         0,
         3,
         {"C1 @4", "C2 @4", "B1 @4"},
         "检测次末站成功，程序自动退一站，请从次末站继续观测"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove((h.Root() + "/" + kRecord).c_str());
        Interrupted(4, c.lastOff, c.prevOff);
        LevelSection& s = *section;
        ASSERT_EQ(
            Do([&] { return s.SaveMsg("ST", s.lastHeight, s.prevHeight, nullptr, true); }).result,
            1);
        double sum = s.heightSum;
        std::string keys = std::string("Enter ") + kConditions;
        for (int a = 0; a < c.lastTries; ++a) keys += Again(3) + "Enter ";
        for (int b = 0; b < c.prevTries; ++b) keys += Again(2) + "Enter ";
        if (c.stations == 3) keys += std::string("Enter ") + kConditions + "Enter ";
        sim::Run run = Do([&] { return s.InterimCheck(); }, keys);
        EXPECT_FALSE(run.exhausted) << Dump(run);
        EXPECT_EQ(run.result, c.result) << Dump(run);
        EXPECT_EQ(s.interim, c.interim);
        EXPECT_EQ(s.stationCount, c.stations);
        EXPECT_TRUE(Shows(run, c.message)) << Dump(run);
        EXPECT_TRUE(Shows(run, "间歇检测确认")) << Dump(run);
        EXPECT_TRUE(Shows(run, "第1次")) << Dump(run);
        if (c.lastTries == 2) {
            EXPECT_TRUE(Shows(run, "第2次")) << Dump(run);
            EXPECT_TRUE(Shows(run, "检测末站高差超限，请重新尝试一次")) << Dump(run);
            EXPECT_TRUE(Shows(run, "检测末站两次超限，请进行次末站检测")) << Dump(run);
        }
        std::vector<std::string> events = Events(c.events.size());
        std::vector<std::string> marks;
        for (const std::string& e : events) marks.push_back(Mark(e));
        EXPECT_EQ(marks, c.events);
        // 参数1 of C1 is the height difference observed again.
        for (const std::string& e : events) {
            std::string mark = Attr(e, "标记");
            if (mark != "C1 " && mark != "C2 ") continue;
            char h1[32];
            snprintf(h1, sizeof h1, "%g", TypedHeight(mark == "C1 " ? 3 : 2));
            EXPECT_EQ(Attr(e, "参数1"), h1) << e;
            EXPECT_EQ(Attr(e, "参数2"), "<none>") << e;
            long v[10];
            Typed(mark == "C1 " ? 3 : 2, v);
            char text[160];
            // As kept: the auxiliary readings without the constants.
            // As kept: the auxiliary readings without the constants.
            snprintf(text, sizeof text,
                     "<数据 标志=\"%s\">%ld %ld %ld %ld 20.00 %ld %ld %ld %ld 20.00</数据>",
                     mark == "C1 " ? "末站" : "次末站", v[2], v[2], v[0], v[1], v[7], v[7], v[5],
                     v[6]);
            EXPECT_EQ(Content(e), text);
        }
        // A roll-back takes out the last station as recorded, not as observed again.
        if (c.stations == 3) {
            EXPECT_EQ(s.rollbackCount, 1);
            ASSERT_EQ(Do([&] { return s.GetStation(4); }).result, 1);
            EXPECT_NEAR(s.heightSum, sum - s.station->GetHeight(), 1e-9);
        } else {
            EXPECT_EQ(s.heightSum, sum);
        }
        // What a restart finds.
        LevelProject p2;
        LevelSection again(&p2);
        ASSERT_EQ(Do([&] { return again.LoadStatsVar(); }, "Enter").result, 1);
        EXPECT_EQ(again.interim, c.interim);
        EXPECT_EQ(again.stationCount, c.stations);
    }
}

// Two failures of the second-to-last station abandon the section: declined,
// the line stays interrupted; confirmed, the record file goes only after a
// copy holds every station and both check events.
TEST_F(Interim, TwoFailuresAbandonTheSectionAndLoseNothing) {
    Interrupted(4, 0.002, 0.005);
    LevelSection& s = *section;
    std::vector<std::string> stations;
    for (int n = 1; n <= 4; ++n) {
        char text[256];
        ASSERT_EQ(Do([&] { return ReadStationText(s.filePath, n, text, sizeof text); }).result, 1);
        stations.push_back(text);
    }
    std::string keys = std::string("Enter ") + kConditions + Again(3) + "Enter " + Again(3) +
                       "Enter " + Again(2) + "Enter " + Again(2) + "Enter ";
    sim::Run run = Do([&] { return s.InterimCheck(); }, keys + "Esc");
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(Shows(run, "检测次末站超限，请再尝试一次")) << Dump(run);
    EXPECT_TRUE(
        Shows(run, "检测次末站两次超限,间歇检测失败，程序自动执行测段作废，请重新观测此测段"))
        << Dump(run);
    EXPECT_TRUE(Shows(run, "是否作废当前测段")) << Dump(run);
    EXPECT_EQ(s.state, SectionObserving);
    EXPECT_EQ(s.interim, 1);

    run = Do([&] { return s.InterimCheck(); }, keys + "Enter");
    EXPECT_FALSE(run.exhausted) << Dump(run);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(s.state, SectionNone);
    EXPECT_FALSE(Exists(kRecord));
    EXPECT_FALSE(Exists("gb2dBN.tmp"));
    std::string copy = "dataszd/T0303A010";
    ASSERT_TRUE(Exists(copy));
    EXPECT_STREQ(s.backupPath, ".\\dataszd\\T0303A010");
    for (int n = 1; n <= 4; ++n) {
        char text[256];
        ASSERT_EQ(Do([&] { return ReadStationText(s.backupPath, n, text, sizeof text); }).result, 1)
            << n;
        EXPECT_EQ(text, stations[n - 1]);
    }
    std::vector<std::string> marks;
    for (const std::string& l : Split(Slurp(copy), '\n'))
        if (StartsWith(l, "<观测事件")) marks.push_back(Attr(l, "标记"));
    EXPECT_EQ(marks, (std::vector<std::string>{"GO0", "C1 ", "C2 ", "C1 ", "C2 ", "SA "}));
}

// ---- interim check, two lines ----

// Both lines are observed again and must both pass; the events carry both
// lines. Every condition is asked: a check that steps back or abandons is the
// largest commit of a section (three events, each with both lines' stations,
// or two and the summary). The interruption of two lines records the right
// line, then the left.
TEST_F(Interim, TwoLineCheck) {
    Load("左右路线");
    strcpy(project.limit.conditionFlags, "111111111");
    struct Case {
        const char* what;
        double lastOff, rightLastOff, prevOff, rightPrevOff;
        int lastTries, prevTries, stations;
        std::vector<std::string> events;
    } cases[] = {
        {"both lines pass", 0.0008, -0.0009, 0, 0, 1, 0, 4, {"C1 @4"}},
        {"right line fails, both second-to-last pass",
         0.0002,
         0.003,
         0.0004,
         -0.0003,
         2,
         1,
         3,
         {"C1 @4", "C2 @4", "B1 @4"}},
        {"right line fails its joint check too",
         0.0002,
         0.003,
         0.0004,
         0.0015,
         2,
         2,
         4,
         {"C1 @4", "C2 @4", "SA @4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove((h.Root() + "/" + kRecord).c_str());
        Interrupted(4, c.lastOff, c.prevOff, c.rightLastOff, c.rightPrevOff);
        LevelSection& s = *section;
        std::string keys = std::string("Enter ") + kEveryCondition;
        for (int a = 0; a < c.lastTries; ++a) keys += Again(3) + "Enter ";
        for (int b = 0; b < c.prevTries; ++b) keys += Again(2) + "Enter ";
        bool abandoned = c.events.back() == "SA @4";
        if (c.stations == 3) keys += std::string("Enter ") + kEveryCondition + "Enter ";
        if (abandoned) keys += "Enter ";
        sim::Run run = Do([&] { return s.InterimCheck(); }, keys);
        EXPECT_FALSE(run.exhausted) << Dump(run);
        EXPECT_EQ(s.stationCount, c.stations);
        std::string record = abandoned ? "dataszd/T0303A010" : kRecord;
        std::vector<std::string> events;
        for (const std::string& l : Split(Slurp(record), '\n'))
            if (StartsWith(l, "<观测事件")) events.push_back(l);
        events.erase(events.begin(), events.end() - c.events.size());
        std::vector<std::string> marks;
        for (const std::string& e : events) marks.push_back(Mark(e));
        EXPECT_EQ(marks, c.events) << Dump(run);
        const std::string& c1 = events[0];
        char h1[32];
        snprintf(h1, sizeof h1, "%g", TypedHeight(3));
        EXPECT_EQ(Attr(c1, "参数1"), h1);
        EXPECT_EQ(Attr(c1, "参数2"), h1);
        if (record == kRecord) {
            std::string text = Content(c1);
            EXPECT_TRUE(StartsWith(text, "<数据 标志=\"左路线末站\">")) << text;
            EXPECT_NE(text.find("</数据>\n<数据 标志=\"右路线末站\">"), std::string::npos) << text;
        }
        EXPECT_EQ(s.state, abandoned ? SectionNone : SectionObserving);
        if (!abandoned) {
            EXPECT_EQ(s.interim, 0);
        }
        EXPECT_EQ(s.rollbackCount, c.stations == 3 ? 1 : 0);
    }

    // The interruption of two lines.
    remove((h.Root() + "/" + kRecord).c_str());
    Create();
    Observe(3);
    LevelSection& s = *section;
    ASSERT_EQ(
        Do([&] { return s.Interim(); }, std::string("Enter ") + kEveryCondition + "Enter").result,
        1);
    std::vector<std::string> events = Events(2);
    EXPECT_EQ(Mark(events[0]), "RST@3");
    EXPECT_EQ(Mark(events[1]), "LST@3");
    ASSERT_EQ(Do([&] { return s.GetStation(3); }).result, 1);
    EXPECT_EQ(s.rightLastHeight, s.station2->GetHeight());
    EXPECT_EQ(s.lastHeight, s.station->GetHeight());
    EXPECT_NE(s.lastHeight, s.rightLastHeight);
    char p[32];
    snprintf(p, sizeof p, "%g", s.rightLastHeight);
    EXPECT_EQ(Attr(events[0], "参数1"), p);
}

// ---- menu and write failures ----

// The section menu's items reach their operations.
TEST_F(Interim, MenuItemsReachTheOperations) {
    Create();
    LevelSection& s = *section;
    Observe(3);
    std::string conditions = std::string("Enter ") + kConditions + "Enter ";
    // 水准观测, 间歇, 退一站, ...
    sim::Run run = Do([&] { return s.ShowSectionMenu(); }, "Down Down Enter " + conditions + "Esc");
    EXPECT_FALSE(run.exhausted) << Dump(run);
    EXPECT_EQ(s.stationCount, 2);
    EXPECT_EQ(s.rollbackCount, 1);
    Observe(3);
    run = Do([&] { return s.ShowSectionMenu(); }, "Down Enter " + conditions + "Esc");
    EXPECT_FALSE(run.exhausted) << Dump(run);
    EXPECT_EQ(s.interim, 1);
    // Interrupted, the first item is the check.
    run = Do([&] { return s.ShowSectionMenu(); }, "Enter Esc Esc");
    EXPECT_TRUE(Shows(run, "间歇检测确认")) << Dump(run);
    EXPECT_EQ(s.interim, 1);
}

// A write that fails (here the state file cannot be replaced) is shown, and
// the section stays as its files have it: nothing counted, nothing cleared,
// and of an interim check not even the events observed before its outcome.
TEST_F(Interim, WriteFailuresAreShownAndChangeNothing) {
    struct Case {
        const char* what;
        int interim;
        std::function<int(LevelSection&)> op;
        int lastTries, prevTries;  // stations observed again
        double lastOff;            // m
    } cases[] = {
        {"roll-back", 0, [](LevelSection& s) { return s.RollBackStation(); }, 0, 0, 0.0008},
        {"interruption", 0, [](LevelSection& s) { return s.Interim(); }, 0, 0, 0.0008},
        {"check passing at the last station", 1, [](LevelSection& s) { return s.InterimCheck(); },
         1, 0, 0.0008},
        {"check stepping back", 1, [](LevelSection& s) { return s.InterimCheck(); }, 2, 1, 0.002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove((h.Root() + "/" + kRecord).c_str());
        Interrupted(4, c.lastOff, 0);
        LevelSection& s = *section;
        s.interim = c.interim;
        double sum = s.heightSum;
        std::string record = Slurp(kRecord);
        std::string state = h.Root() + "/gb2dBN.tmp";
        remove(state.c_str());
        mkdir(state.c_str(), 0777);
        std::string keys = std::string("Enter ") + kConditions;
        for (int a = 0; a < c.lastTries; ++a) keys += Again(3) + "Enter ";
        for (int b = 0; b < c.prevTries; ++b) keys += Again(2) + "Enter ";
        if (c.prevTries) keys += std::string("Enter ") + kConditions;
        keys += "Enter";
        sim::Run run = Do([&] { return c.op(s); }, keys);
        rmdir(state.c_str());
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(Shows(run, "测段文件写入失败")) << Dump(run);
        EXPECT_EQ(s.stationCount, 4);
        EXPECT_EQ(s.rollbackCount, 0);
        EXPECT_EQ(s.interim, c.interim);
        EXPECT_EQ(s.heightSum, sum);
        EXPECT_EQ(Slurp(kRecord), record);
    }
}

}  // namespace
