// The digital level: its answer line, a station measured through the
// simulated level, each fault of the line, and a level behind a pty.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "digitallevel.h"
#include "station_rig.h"

namespace {

// Each case gives an answer line, whether ParseLevelAnswer accepts it, and the reading (mm) and
// distance (m) it must yield. Word 32 carries the distance and word 33 the reading, in either
// order, and the last character of the word sets the scale. For example, unit 8 is hundredths of a
// millimetre, so 02543000 gives 25.43 m and 00143250 gives 1432.5 mm.
TEST(LevelAnswer, WordsUnitsAndWhatIsNoMeasurement) {
    struct Case {
        const char* line;
        int ok;
        double mm, m;
    } cases[] = {
        {"32...8+02543000 33...6+00014325", 1, 1432.5, 25.43},
        {"33...6+00014325 32...8+02543000", 1, 1432.5, 25.43},
        {"  32..00+00025430 33..10+00001433  ", 1, 1433, 25.43},
        {"32...6+00254300 33...8+00143250", 1, 1432.5, 25.43},
        {"32...8+00000000 33...6-00000125", 1, -12.5, 0},
        {"32...8+02543000", 0, 0, 0},                                  // no reading
        {"32...8+02543000 33...6+00014325 33...6+00014325", 0, 0, 0},  // a word twice
        {"32...8+02543000 32...8+02543000", 0, 0, 0},
        {"32...8+2543000 33...6+00014325", 0, 0, 0},   // a digit short
        {"32...7+02543000 33...6+00014325", 0, 0, 0},  // no such unit
        {"32...8*02543000 33...6+00014325", 0, 0, 0},  // no sign
        {"32...8+0254300x 33...6+00014325", 0, 0, 0},
        {"31...8+02543000 33...6+00014325", 0, 0, 0},  // another word
        {"@E139", 0, 0, 0},
        {"", 0, 0, 0},
    };
    // Lines are rejected for a missing or repeated word, a field a digit short, unit 7, a sign
    // other than + or -, a non-digit, another word number, an error answer, or an empty line.
    for (const Case& c : cases) {
        // Both fields start at -1, so a rejected line that still wrote a reading is caught in the
        // else branch.
        LevelMeasurement m = {-1, -1};
        EXPECT_EQ(ParseLevelAnswer(c.line, &m), c.ok) << c.line;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(m.readingMm, c.mm) << c.line;
            EXPECT_DOUBLE_EQ(m.distanceM, c.m) << c.line;
        } else {
            EXPECT_EQ(m.readingMm, -1) << c.line;
        }
    }
}

// st refers to the rig's station, which is valid because rig is declared, and so built, before st.
class DigitalStation : public ::testing::Test {
  protected:
    sim::Harness h;
    StationRig rig{StationRig::kDigital};
    LevelStation& st = *rig.station;

    // Gives the simulated level its answers, one per script line, taken in order. A refused script
    // fails the test with its error text.
    void Level(const std::string& script) {
        std::string error;
        ASSERT_TRUE(simos::SetLevelScript(script, &error)) << error;
    }
};

TEST_F(DigitalStation, OneStationThroughTheSimulatedLevel) {
    // aB with a digital level, station 1: back, front, front, back.
    Level("1432.5 25.43\n1210.3 25.10\n1210.4 25.11\nslow 2500 1432.6 25.44\n");
    // Enter or 0 starts each of the four measurements. The last answer's slow delay of 2500 must
    // stay inside the time-out, unlike the 7000 of the fault test.
    sim::Run run = h.Play("Enter 0 Enter Enter", [&] { return st.ReadStation(0, 0, 0, 0, 0); });
    EXPECT_EQ(run.result, 1) << U(AllText(run));
    EXPECT_FALSE(run.exhausted);
    // Row 1 of each waiting screen names the staff and the round. screens[1] and screens[3] are
    // the waits for the second and fourth measurements.
    const sim::Screen& s = run.screens[0];
    EXPECT_NE(s.Line(1).find("后尺第一次"), std::string::npos) << s.Render();
    EXPECT_NE(s.Line(3).find("0测量3菜单"), std::string::npos) << s.Render();
    EXPECT_NE(run.screens[1].Line(1).find("前尺第一次"), std::string::npos);
    EXPECT_NE(run.screens[3].Line(1).find("后尺第二次"), std::string::npos);
    // Readings in units of 0.01 mm, distances as the level gave them.
    EXPECT_EQ(st.backBasic, 143250);
    EXPECT_EQ(st.backAux, 143260);
    EXPECT_EQ(st.frontBasic, 121030);
    EXPECT_EQ(st.frontAux, 121040);
    // Each distance keeps the staff's later answer, 25.44 after 25.43.
    EXPECT_DOUBLE_EQ(st.backDistance, 25.44);
    EXPECT_DOUBLE_EQ(st.frontDistance, 25.11);
    EXPECT_EQ(st.stationError, 0);
    // (1432.5 - 1210.3 + 1432.6 - 1210.4) / 2 = 222.2 mm, that is 0.2222 m.
    EXPECT_NEAR(st.GetHeight(), 0.2222, 1e-12);
    EXPECT_EQ(simos::LevelAnswersLeft(), 0u);
}

// A good answer follows each fault in the script, so measuring again right after must take that
// answer.
TEST_F(DigitalStation, EveryFaultOfTheLineIsShownAndStoresNothing) {
    struct Case {
        const char* fault;
        const char* message;
    } cases[] = {
        {"silence", "水准仪没有应答"},
        {"slow 7000 1432.5 25.43", "水准仪没有应答"},
        {"garbage", "水准仪数据无法识别"},
        {"raw 32...8+02543000 33...6+0001432", "水准仪数据无法识别"},
        {"raw 32...8+02543000 33...6+00014325 32...8+02543000 33...6+00014325 "
         "32...8+02543000 33...6+00014325",
         "水准仪数据无法识别"},
        {"partial 1432.5 25.43", "水准仪数据不完整"},
    };
    // A single step in the order, which measures the back staff, as the checks on backBasic show.
    int order[] = {2};
    for (const Case& c : cases) {
        // Sentinels that a fault must leave untouched.
        st.backBasic = 777;
        st.backDistance = 7.5;
        // The fault, then the observer leaves with 2.
        Level(std::string(c.fault) + "\n1432.5 25.43\n");
        // Enter measures and meets the fault, the next Enter passes its message, and 2 with Enter
        // confirms leaving, so the result is 0.
        sim::Run run =
            h.Play("Enter Enter 2 Enter", [&] { return st.ReadStation(0, order, 1, 0, 0); });
        EXPECT_EQ(run.result, 0) << c.fault;
        EXPECT_TRUE(Shows(run, c.message)) << c.fault << "\n" << U(AllText(run));
        EXPECT_EQ(st.backBasic, 777) << c.fault;
        EXPECT_EQ(st.backDistance, 7.5) << c.fault;
        EXPECT_EQ(st.enteredMask, 0) << c.fault;
        EXPECT_EQ(st.stationError, 0) << c.fault;
        // Measured again: the next answer is taken.
        run = h.Play("Enter", [&] { return st.ReadStation(0, order, 1, 0, 0); });
        EXPECT_EQ(run.result, 1) << c.fault << "\n" << U(AllText(run));
        EXPECT_EQ(st.backBasic, 143250) << c.fault;
        EXPECT_DOUBLE_EQ(st.backDistance, 25.43) << c.fault;
    }
}

// Level readings meet the same limits as typed ones: a reading too high, a back distance of 2.99,
// or a zero or negative distance each show the message and flag the station. The third Enter then
// measures again and stores the following good answer.
TEST_F(DigitalStation, ReadingsFromTheLevelGoThroughTheChecks) {
    int order[] = {2};
    struct Case {
        const char* answer;
        const char* message;
    } cases[] = {
        {"2800.1 25", "读数视线过高"},
        {"1432.5 2.99", "后视距2.99超限"},
        {"1432.5 0", "视距必须大于0"},
        {"1432.5 -25", "视距必须大于0"},
    };
    for (const Case& c : cases) {
        Level(std::string(c.answer) + "\n1432.5 25.43\n");
        sim::Run run =
            h.Play("Enter Enter Enter", [&] { return st.ReadStation(0, order, 1, 0, 0); });
        EXPECT_EQ(run.result, 1) << c.answer;
        EXPECT_TRUE(Shows(run, c.message)) << c.answer << "\n" << U(AllText(run));
        EXPECT_EQ(st.stationError, 1) << c.answer;
        EXPECT_EQ(st.backBasic, 143250) << c.answer;
    }
}

TEST_F(DigitalStation, KeysOfTheDigitalPrompt) {
    // The script is empty because no key in this run measures.
    Level("");
    // Another key shows the help; 3 the function menu (back to observing);
    // 1 asks to restart the station; 2 to go back to the menu.
    sim::Run run =
        h.Play("5 Enter 3 1 1 Esc 2 Enter", [&] { return st.ReadStation(0, 0, 0, 0, 0); });
    EXPECT_EQ(run.result, 0);
    EXPECT_FALSE(run.exhausted);
    EXPECT_TRUE(Shows(run, "Enter或者0键观测")) << U(AllText(run));
    EXPECT_TRUE(Shows(run, "功能菜单"));
    EXPECT_TRUE(Shows(run, "确定重测当前测站?"));
    EXPECT_TRUE(Shows(run, "确定返回主菜单?"));
}

// The waiting arrow steps with the part of the time-out gone, whatever the
// terminal's uptime (here more than three minutes), and is not left behind.
TEST_F(DigitalStation, TheWaitingArrowWalksWithTheTimeGone) {
    simos::AdvanceClock(200000);
    struct Case {
        int flag, elapsedMs;
        std::string row;  // the middle row
    } cases[] = {
        {1, 0, std::string(11, ' ') + "=>"},    {1, 3000, std::string(14, ' ') + "=>"},
        {1, 5950, std::string(17, ' ') + "=>"}, {1, 60000, std::string(17, ' ') + "=>"},
        {0, 100, std::string(7, ' ') + "<="},   {0, 5950, std::string(1, ' ') + "<="},
    };
    sim::Run run;
    // Starting at 1 keeps the first case from clearing. Only a change of flag clears the screen,
    // so for cases of the same flag the exact row match also shows that the previous arrow was
    // erased.
    DrawFlag = 1;
    for (const Case& c : cases) {
        run = h.Play("", [&] {
            // A measurement of the other staff starts on a new prompt.
            if (c.flag != DrawFlag) pda.ClrScr();
            DrawFlag = c.flag;
            DrawSpendTime(c.elapsedMs);
            return 0;
        });
        EXPECT_EQ(run.final.Line(6), c.row) << c.flag << " " << c.elapsedMs;
    }
}

// The harness takes the answers from the file in options.level. The line starting with # is not
// used as an answer, which leaves one answer for the single measurement.
TEST(DigitalLevelFile, TheHarnessTakesTheLevelFromAFile) {
    std::string path = ::testing::TempDir() + "qz-level.txt";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("# one reading\n1432.5 25.43\n", f);
    fclose(f);
    sim::Options options;
    options.level = path;
    sim::Harness h(options);
    StationRig rig(StationRig::kDigital);
    int order[] = {2};
    sim::Run run = h.Play("Enter", [&] { return rig.station->ReadStation(0, order, 1, 0, 0); });
    // Removed before the checks, which do not return early, so the file goes even when one of them
    // fails.
    remove(path.c_str());
    EXPECT_EQ(run.result, 1) << U(AllText(run));
    EXPECT_EQ(rig.station->backBasic, 143250);
}

// A level on a host serial device: here a pty whose far end the test plays.
TEST(DigitalLevelOnADevice, ReadingThroughAPty) {
    // The harness opens the slave side named by ptsname as its serial device, and this test plays
    // the level on the master side.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    sim::Options options;
    options.com = ptsname(master);
    sim::Harness h(options);
    std::string request;
    // Collects the request until a newline, giving up if poll sees nothing within 5000 ms or read
    // fails. It then answers with words 32 and 33 ended by CR LF; sizeof answer - 1 leaves out the
    // terminating NUL.
    std::thread level([&] {
        char buf[64];
        while (request.find('\n') == std::string::npos) {
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) return;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return;
            request.append(buf, (size_t)n);
        }
        const char answer[] = "32...8+02543000 33...6+00014325\r\n";
        ASSERT_EQ(write(master, answer, sizeof answer - 1), (ssize_t)(sizeof answer - 1));
    });
    LevelMeasurement m = {0, 0};
    int result = RequestLevelMeasurement(&m, 0);
    // The join comes before master is closed and before request is read, so the thread is done
    // with both.
    level.join();
    close(master);
    EXPECT_EQ(request, "GET/M/WI32/WI33\r\n");
    EXPECT_EQ(result, LevelOk);
    EXPECT_DOUBLE_EQ(m.readingMm, 1432.5);
    EXPECT_DOUBLE_EQ(m.distanceM, 25.43);
}

}  // namespace
