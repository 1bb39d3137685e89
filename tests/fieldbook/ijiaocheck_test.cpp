// The i-angle check: the computation and verdicts as tables, then the whole
// check on the simulated terminal (readings, clearing, leaving, result file,
// file names of one day).
#include <gtest/gtest.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "ijiaocheck.h"
#include "levelproject.h"
#include "levelsection.h"
#include "qzlib.h"
#include "../whole_file.h"

namespace {

// A project of the grade with staffs of 0.5 mm divisions and a level that
// reads to a tenth of them: a reading unit is 0.05 mm.
void Fill(LevelProject& p, int level) {
    // Fill sets the grade and the people, instrument and staffs that appear in the result file's
    // header.
    p.level = (uint8)level;
    strcpy(p.observer, "甲");
    strcpy(p.recorder, "乙");
    strcpy(p.instrument.type, "Ni002A");
    strcpy(p.instrument.number, "7");
    // These are the same precision 10 and division 0.5 that the compute tests pass to
    // IAngleCompute.
    p.instrument.precisionInv = 10;
    strcpy(p.staff.staff1No, "11");
    strcpy(p.staff.staff2No, "22");
    p.staff.division = 0.5;
}

// Labels every wait screen and the final screen for failure messages.
std::string Dump(const sim::Run& run) {
    std::string all;
    for (size_t i = 0; i < run.screens.size(); ++i)
        all += "-- wait " + std::to_string(i) + "\n" + run.screens[i].Render();
    return all + "-- final\n" + run.final.Render();
}

// Runs the check of a fresh section of a project of `level`.
sim::Run Check(sim::Harness& h, const std::string& script, int level = 2) {
    // The project and section are built inside the played code, so each call starts from a fresh
    // section. Only files under the harness root carry over between calls, which the file-name
    // test relies on.
    return h.Play(script, [&] {
        LevelProject p;
        Fill(p, level);
        LevelSection s(&p);
        return ijiaocheck(&s);
    });
}

// ---- computation and verdicts ----

// Readings of one set-up: four on staff A, then four on staff B.
struct Readings {
    // Copied into IAngleCheck::readings: set-up 1 A in slots 0-3 and B in 4-7, then set-up 2 A in
    // 8-11 and B in 12-15.
    long a[4], b[4];
};

// a1 is the mean of set-up 1's A readings. h1 and h2 are each set-up's A mean minus its B mean, in
// reading units, and i is rounded to hundredths. With h1 equal to h2 only 0.0161 * (10 + 50) =
// 0.966 is left, giving -0.97. Swapping the distances makes the baseline -40, so the angle becomes
// -1.289 - 0.966 = -2.26.
TEST(IAngleCompute, MeansHeightDifferencesAndAngle) {
    struct Case {
        const char* name;
        double nearDist, farDist;
        Readings s1, s2;
        double a1, h1, h2, i;
    } cases[] = {
        {"a mean of a half is kept to the tenth",
         10,
         50,
         {{100, 101, 102, 103}, {200, 200, 200, 200}},
         {{100, 101, 102, 103}, {200, 200, 200, 200}},
         101.5,
         -98.5,
         -98.5,
         -0.97},
        {"equal height differences leave only the curvature term",
         10,
         50,
         {{1000, 1000, 1000, 1000}, {2000, 2000, 2000, 2000}},
         {{1000, 1000, 1000, 1000}, {2000, 2000, 2000, 2000}},
         1000,
         -1000,
         -1000,
         -0.97},
        // delta = 5 units: 5 * 206.265 * 0.5 / (40 * 10) - 0.0161 * 60 = 0.323...
        {"a difference of ten units between the set-ups",
         10,
         50,
         {{1000, 1000, 1000, 1000}, {2000, 2000, 2000, 2000}},
         {{1010, 1010, 1010, 1010}, {2000, 2000, 2000, 2000}},
         1000,
         -1000,
         -990,
         0.32},
        {"far staff nearer than the near one changes the sign",
         50,
         10,
         {{1000, 1000, 1000, 1000}, {2000, 2000, 2000, 2000}},
         {{1010, 1010, 1010, 1010}, {2000, 2000, 2000, 2000}},
         1000,
         -1000,
         -990,
         -2.26},
    };
    for (const Case& c : cases) {
        IAngleCheck k;
        // Zeroes the fields no case sets before the ones it does are filled.
        memset(&k, 0, sizeof k);
        k.nearDist = c.nearDist;
        k.farDist = c.farDist;
        for (int j = 0; j < 4; ++j) {
            k.readings[j] = c.s1.a[j];
            k.readings[4 + j] = c.s1.b[j];
            k.readings[8 + j] = c.s2.a[j];
            k.readings[12 + j] = c.s2.b[j];
        }
        // The same division and precision as Fill, so one reading unit is 0.05 mm.
        IAngleCompute(k, 0.5, 10);
        EXPECT_DOUBLE_EQ(k.a1, c.a1) << c.name;
        EXPECT_DOUBLE_EQ(k.h1, c.h1) << c.name;
        EXPECT_DOUBLE_EQ(k.h2, c.h2) << c.name;
        EXPECT_DOUBLE_EQ(k.i, c.i) << c.name;
    }
}

// As the cases show, grades 1 and 2 pass below 15 and exceed from 15.00, and grades 3 and 4 use
// 20, for either sign. Grade 7 only reports the value. The text goes into buf with two decimals.
TEST(IAngleCompute, VerdictByGrade) {
    struct Case {
        int level;
        double i;
        const char* text;
    } cases[] = {
        {2, 14.99, "i角14.99检测合格"},   {2, 15.00, "i角15.00检测超限"},
        {2, -15.00, "i角-15.00检测超限"}, {1, -14.99, "i角-14.99检测合格"},
        {4, 19.99, "i角19.99检测合格"},   {3, 20.00, "i角20.00检测超限"},
        {7, 25.00, "i角计算结果25.00"},   {7, -0.97, "i角计算结果-0.97"},
    };
    for (const Case& c : cases) {
        char buf[40];
        EXPECT_STREQ(IAngleVerdict(c.level, c.i, buf), c.text) << c.level << " " << c.i;
    }
}

// A non-null result refuses the pair when the distances are equal, also when they only agree once
// written to two decimals (10.00). A far staff nearer than the near one is accepted.
TEST(IAngleCompute, DistancesThatLeaveNoBaselineAreRefused) {
    EXPECT_NE(IAngleDistances(10, 10), nullptr);
    EXPECT_NE(IAngleDistances(10.001, 10.004), nullptr);  // both written as 10.00
    EXPECT_EQ(IAngleDistances(10, 50), nullptr);
    EXPECT_EQ(IAngleDistances(50, 10.5), nullptr);
}

// ---- the check on the terminal ----

const char kQuestionAndForm[] = "Enter 10 Enter 50 Enter ";
// Two set-ups whose A readings average 101.5 and whose B readings are 200.
const char kSetup[] =
    "100 Enter 101 Enter 102 Enter 103 Enter 200 Enter 200 Enter 200 Enter 200 Enter ";

// The file for two kSetup set-ups at the fixed clock. It holds the header of instrument, people
// and staffs, the time stamp to the minute, and both distances. Then come the sixteen readings as
// zero-padded six-digit fields with each set-up's means appended, the two height differences in mm
// (-98.5 units of 0.05 mm), and the angle.
const char kResult[] =
    "仪器名称:     Ni002A  仪器编号:          7\n"
    "观 测 者:         甲  记 录 者:         乙\n"
    "尺1 号码:         11  尺2 号码:         22\n"
    "200906210830\n"
    "10.00 50.00\n"
    "000100000101000102000103\n"
    "000200000200000200000200000100000101000102000103\n"
    "000200000200000200000200   101   200   101   200\n"
    "-4.92 -4.92\n"
    "-0.97\"\n";

// The clock is fixed so file names carry 090621 and the time stamp is predictable. Read, Exists
// and Put use names under this harness's root, and Put writes a placeholder that occupies a name.
class IAngleScreen : public ::testing::Test {
  protected:
    IAngleScreen() : h(Options()) {}
    static sim::Options Options() {
        sim::Options o;
        o.clock = "2009-06-21 08:30:15";
        return o;
    }
    std::string Read(const std::string& name) { return ReadWholeFile(h.Root() + "/" + name); }
    bool Exists(const std::string& name) {
        std::ifstream in(h.Root() + "/" + name);
        return in.good();
    }
    void Put(const std::string& name) { std::ofstream(h.Root() + "/" + name) << "x\n"; }
    sim::Harness h;
};

// Non-zero when some screen of the run shows `text` on one of its rows.
bool Shown(const sim::Run& run, const std::string& text) {
    for (const sim::Screen& s : run.screens)
        for (int row = 1; row <= s.text.rows; ++row)
            if (s.Line(row).find(text) != std::string::npos) return true;
    return false;
}

TEST_F(IAngleScreen, WritesTheResultFileAndItsProtectedCopy) {
    sim::Run run = Check(h, std::string(kQuestionAndForm) + kSetup + kSetup + "Enter");
    ASSERT_EQ(run.result, 1) << Dump(run);
    EXPECT_FALSE(run.exhausted);
    // The second wait screen shows the first name of the day and the time to the second. The
    // protected .jm copy is only checked to exist.
    EXPECT_EQ(run.screens[1].Line(4), "文件:I0906211.ij");
    EXPECT_EQ(run.screens[1].Line(3), "时间: 083015");
    EXPECT_TRUE(Shown(run, "i角-0.97检测合格")) << Dump(run);
    EXPECT_EQ(Read("I0906211.ij"), kResult);
    EXPECT_TRUE(Exists("I0906211.jm"));
}

TEST_F(IAngleScreen, LeavingBeforeTheFileWritesNothing) {
    struct Case {
        const char* name;
        std::string script;
        int result;
    } cases[] = {
        {"Esc to the question", "Esc", -1},
        {"leaving the form", "Enter Esc Fn 4 Enter", 0},
        {"-2 confirmed", std::string(kQuestionAndForm) + "100 Enter -2 Enter Enter", 0},
        {"saving declined", std::string(kQuestionAndForm) + kSetup + kSetup + "Esc", 0},
    };
    // Each case has its own harness, so no earlier file can mask a write, and the result file must
    // be missing under both roots. Esc at the opening question gives -1; the other exits give 0.
    for (const Case& c : cases) {
        sim::Harness fresh(Options());
        sim::Run run = Check(fresh, c.script);
        EXPECT_EQ(run.result, c.result) << c.name << "\n" << Dump(run);
        EXPECT_FALSE(Exists("I0906211.ij")) << c.name;
        std::ifstream in(fresh.Root() + "/I0906211.ij");
        EXPECT_FALSE(in.good()) << c.name;
    }
}

TEST_F(IAngleScreen, MinusOneAtTheSixthReadingClearsBackToTheFirst) {
    std::string script = std::string(kQuestionAndForm) +
                         "1 Enter 2 Enter 3 Enter 4 Enter 5 Enter -1 Enter " + kSetup + kSetup +
                         "Enter";
    // The five readings before -1 must not reach the file, so after two full set-ups it still
    // equals kResult.
    sim::Run run = Check(h, script);
    ASSERT_EQ(run.result, 1) << Dump(run);
    // The screen at the first key after "-1 Enter": rows 1 to 6 blank at
    // column 9, and reading 1 asked again.
    size_t at = 0;
    // The last screen with -1 on row 6 is where -1 was typed as the sixth reading, so the screen
    // after it is the first one after clearing.
    for (size_t k = 0; k < run.screens.size(); ++k)
        if (run.screens[k].Line(6).find("-1") != std::string::npos) at = k;
    ASSERT_GT(at, 0u) << Dump(run);
    const sim::Screen& s = run.screens[at + 1];
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(s.Line(row).substr(8, 6), row == 1 ? std::string(" -----") : "      ")
            << row << "\n"
            << s.Render();
    EXPECT_EQ(Read("I0906211.ij"), kResult);  // the readings before -1 are gone
}

TEST_F(IAngleScreen, MinusTwoDeclinedReturnsToTheSameReading) {
    // Esc declines the exit confirmation that -2 raises, and typing goes on at the third reading
    // of the first set-up.
    std::string script = std::string(kQuestionAndForm) + "100 Enter 101 Enter -2 Enter Esc ";
    script += "102 Enter 103 Enter 200 Enter 200 Enter 200 Enter 200 Enter ";
    script += std::string(kSetup) + "Enter";
    sim::Run run = Check(h, script);
    ASSERT_EQ(run.result, 1) << Dump(run);
    EXPECT_TRUE(Shown(run, "退出确认")) << Dump(run);
    EXPECT_EQ(Read("I0906211.ij"), kResult);
}

TEST_F(IAngleScreen, EqualDistancesAreRefusedWithAMessage) {
    // After the equal-distance message, two Back keys erase the far distance 10 and 50 is typed in
    // its place.
    std::string script = "Enter 10 Enter 10 Enter Enter Enter Back Back 50 Enter " +
                         std::string(kSetup) + kSetup + "Enter";
    sim::Run run = Check(h, script);
    ASSERT_EQ(run.result, 1) << Dump(run);
    EXPECT_TRUE(Shown(run, "近标尺与远标尺距离相")) << Dump(run);
    EXPECT_EQ(Read("I0906211.ij"), kResult);
}

TEST_F(IAngleScreen, GradeSevenShowsTheAngleWithoutVerdict) {
    // The final Esc declines saving, hence the result 0.
    sim::Run run = Check(h, std::string(kQuestionAndForm) + kSetup + kSetup + "Esc", 7);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(Shown(run, "i角计算结果-0.97")) << Dump(run);
    EXPECT_FALSE(Shown(run, "检测合格"));
}

// Names count 1 to 9 and then A to Z. With 3 to 9 occupied the next run takes A, and with B to Z
// occupied as well the check ends with the full-day message. None of the six ASCII characters
// between 9 and A is ever used.
TEST_F(IAngleScreen, FilesOfOneDayCountOnAndStopAfterZ) {
    std::string full = std::string(kQuestionAndForm) + kSetup + kSetup + "Enter";
    ASSERT_EQ(Check(h, full).result, 1);
    ASSERT_EQ(Check(h, full).result, 1);
    // The second run takes the next name and writes the same content.
    EXPECT_EQ(Read("I0906212.ij"), Read("I0906211.ij"));
    for (char n = '3'; n <= '9'; ++n) Put(std::string("I090621") + n + ".ij");
    ASSERT_EQ(Check(h, full).result, 1);
    EXPECT_EQ(Read("I090621A.ij"), kResult);
    for (char n = 'B'; n <= 'Z'; ++n) Put(std::string("I090621") + n + ".ij");
    sim::Run run = Check(h, "Enter Enter");
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(Shown(run, "今日i角检测文件已满")) << Dump(run);
    for (const char* bad : {":", ";", "<", "=", ">", "?"})
        EXPECT_FALSE(Exists(std::string("I090621") + bad + ".ij")) << bad;
}

// Faults are set inside the played code and cleared right after ijiaocheck, so the harness and the
// file reads below run without them. In every case neither file may be left with content, even
// when only the protected copy fails.
TEST_F(IAngleScreen, WriteFailuresAreShown) {
    struct Case {
        const char* name;
        simos::FileFaults faults;
        const char* message;
        int result;
        bool resultFile;
    } cases[] = {
        {"no file handle left", {true, -1, -1, 0}, "i角检测文件写入失败", 0, false},
        {"a write fails after 100 bytes", {false, 100, -1, 0}, "i角检测文件写入失败", 0, false},
        // Never a result without its protected copy.
        {"the protected copy fails", {false, 450, -1, 0}, "i角检测加密文件写入", 0, false},
    };
    for (const Case& c : cases) {
        sim::Harness fresh(Options());
        std::string script = std::string(kQuestionAndForm) + kSetup + kSetup + "Enter Enter";
        sim::Run run = fresh.Play(script, [&] {
            LevelProject p;
            Fill(p, 2);
            LevelSection s(&p);
            simos::SetFileFaults(c.faults);
            int r = ijiaocheck(&s);
            simos::ClearFileFaults();
            return r;
        });
        EXPECT_EQ(run.result, c.result) << c.name << "\n" << Dump(run);
        EXPECT_TRUE(Shown(run, c.message)) << c.name << "\n" << Dump(run);
        EXPECT_EQ(ReadWholeFile(fresh.Root() + "/I0906211.ij"), c.resultFile ? kResult : "")
            << c.name;
        EXPECT_EQ(ReadWholeFile(fresh.Root() + "/I0906211.jm").empty(), !c.resultFile) << c.name;
    }
}

TEST_F(IAngleScreen, WithoutASectionNoConditionsAndNoEvent) {
    sim::Run run = Check(h, std::string(kQuestionAndForm) + kSetup + kSetup + "Enter");
    ASSERT_EQ(run.result, 1) << Dump(run);
    // Right after the form the first set-up's readings are asked.
    EXPECT_EQ(run.screens[7].Line(1).substr(0, 8), "A尺摆I :") << Dump(run);
    EXPECT_EQ(Read("I0906211.ij"), kResult);
}

// With a section the conditions are asked after the distances; only a
// section just set up records the check, as an "IC" event with the angle.
TEST_F(IAngleScreen, ASectionAsksTheConditionsAndOneJustSetUpRecordsTheCheck) {
    struct Case {
        int state;
        bool event;
    } cases[] = {{SectionReady, true}, {SectionObserving, false}};
    for (const Case& c : cases) {
        sim::Harness fresh(Options());
        LevelProject p;
        Fill(p, 2);
        LevelSection s(&p);
        std::string before;
        // Builds the section in a played block: the data and backup directories, the section
        // fields and the created section, with observation begun for the observing case.
        fresh.Play("", [&] {
            _MkDir("dataszd");
            _MkDir("szdbak");
            strcpy(s.filePath, "T0303A01");
            strcpy(s.startPoint, "BM1");
            strcpy(s.backStaffNo, "11");
            strcpy(s.frontStaffNo, "22");
            strcpy(s.sectionMark, "GO0");
            s.forward = 1;
            s.info.InitInfoFlag("100000000");
            int ok = s.CreateSection();
            if (c.state == SectionObserving) ok = ok && s.BeginObservation();
            return ok;
        });
        ASSERT_EQ(s.state, c.state);
        const std::string record = fresh.Root() + "/dataszd/T0303A01.szd";
        before = ReadWholeFile(record);
        sim::Run run =
            fresh.Play(std::string(kQuestionAndForm) + "Enter " + kSetup + kSetup + "Enter",
                       [&] { return ijiaocheck(&s); });
        ASSERT_EQ(run.result, 1) << c.state << "\n" << Dump(run);
        EXPECT_EQ(run.screens[7].Line(1), "    输入条件信息") << Dump(run);
        EXPECT_EQ(ReadWholeFile(fresh.Root() + "/I0906211.ij"), kResult);
        std::string after = ReadWholeFile(record);
        // The check may only append to the record: the old content must be a prefix, and only what
        // follows it is searched.
        ASSERT_EQ(after.compare(0, before.size(), before), 0);
        std::string added = after.substr(before.size());
        if (c.event) {
            // The mark is padded to three characters, the time is the clock to the minute, and the
            // angle is the only parameter.
            EXPECT_NE(added.find("<观测事件 标记=\"IC \" 时间=\"200906210830\""), std::string::npos)
                << added;
            EXPECT_NE(added.find("参数1=\"-0.97\""), std::string::npos) << added;
            EXPECT_EQ(added.find("参数2"), std::string::npos) << added;
        } else {
            EXPECT_EQ(added, "");
        }
    }
}

}  // namespace
