// Power-cut runner: a scripted section (head, start event, 20 stations typed
// on the station screens, one of them restarted with -1 and one with a
// refused value, one a short river crossing, a condition event and an
// event with content, night mode and back with a mark tie and a random
// conditions record between, a roll-back, an interruption whose check
// passes at the last station and one whose check steps back by itself, the
// end) runs once without a cut, then once more forking at every cut point
// N (sim::ForkAtCuts): the child takes a copy of the flash and the simulated
// terminal loses power at the N-th change of the flash (once with nothing
// of that change made, and for a write once more with its first bytes on the
// flash); then the field book is started again on that copy, resumes, and
// runs the rest of the script. Every run must end with a record file whose
// stations decode to the same readings, and whose summary has the same
// height and distance sums, error stations and roll-backs, as the uncut run.
//
// QZ_POWERCUT_STRIDE=k tries every k-th cut point only (default: all, every
// third under AddressSanitizer).
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "armiobase.h"
#include "keyscript.h"
#include "levelsection.h"
#include "levelstation.h"
#include "powercuts.h"
#include "qzkeys.h"
#include "simos.h"
#include "../whole_file.h"
#include "cut_rig.h"

namespace {

using namespace cut_rig;

const char kRecord[] = "dataszd/PWRCUT01.szd";
const int kStations = 20;
// Cut points tried by default: every one, every third under the sanitizers
// (which slow every run down).
#if defined(__SANITIZE_ADDRESS__)
const long kStride = 3;
#else
const long kStride = 1;
#endif

enum Kind {
    Head,
    Begin,
    Station,
    Event,
    ContentEvent,
    RollBack,
    Interrupt,
    CheckLast,
    CheckSteppingBack,
    River,
    Night,
    MarkTie,
    Random,
    End
};
struct Step {
    Kind kind;
    int n;  // station number
};

// Head, start, stations 1-3, a river crossing as station 4, 5, an event,
// night mode, a mark tie, a random conditions record, day mode, 6-8, a
// roll-back of 8, 8 again, 9-10, an interruption checked at the last
// station, 11-12, an event with content, 13-14, an interruption whose last
// station fails twice so that the check steps back to 13, 14 again, 15-20,
// the end.
std::vector<Step> Script() {
    std::vector<Step> s = {{Head, 0}, {Begin, 0}};
    for (int n = 1; n <= kStations; ++n) {
        s.push_back({n == 4 ? River : Station, n});
        if (n == 5)
            s.insert(s.end(), {{Event, 0}, {Night, 0}, {MarkTie, 0}, {Random, 0}, {Night, 0}});
        if (n == 8) s.insert(s.end(), {{RollBack, 0}, {Station, 8}});
        if (n == 10) s.insert(s.end(), {{Interrupt, 0}, {CheckLast, 0}});
        if (n == 12) s.push_back({ContentEvent, 0});
        if (n == 14) s.insert(s.end(), {{Interrupt, 0}, {CheckSteppingBack, 14}, {Station, 14}});
    }
    s.push_back({End, 0});
    return s;
}

// Where a section stands: what its state file holds after a step.
struct Mark {
    int events, stations, rollbacks, interim;
};
Mark MarkOf(const LevelSection& s) {
    return {s.eventCount, s.stationCount, s.rollbackCount, s.interim};
}
// The marks after each step of the uncut run.
std::vector<Mark> marks;

// The step a resumed section goes on with: the one after the last step
// whose mark it holds. A step that writes more than one element (the check
// that steps back, the end) and was cut between them is repeated: its first
// elements leave stations, roll-backs and the interruption as they were.
size_t ResumeStep(const LevelSection& s) {
    size_t from = 1;
    for (size_t i = 0; i + 1 < marks.size(); ++i) {
        const Mark& m = marks[i];
        if (m.stations == s.stationCount && m.rollbacks == s.rollbackCount &&
            m.interim == s.interim && m.events <= s.eventCount)
            from = i + 1;
    }
    return from;
}

// Runs the steps from `from`; `record` keeps the mark after each step. 1
// when the script completed.
int RunSteps(LevelSection& s, size_t from, bool record = false) {
    std::vector<Step> script = Script();
    for (size_t i = from; i < script.size(); ++i) {
        const Step& step = script[i];
        int ok = 1;
        switch (step.kind) {
            case Head:
                ok = CreateTestSection(s, "PWRCUT01");
                break;
            case Begin:
                ok = s.BeginObservation();
                break;
            case Station:
                Keys(StationKeys(s, step.n));
                s.ReadStation();
                ok = s.stationCount == step.n;
                break;
            case Event:
                ok = s.SaveMsg("CD", kNoParam, kNoParam, nullptr, true);
                break;
            case ContentEvent:
                ok = s.SaveMsg("TR", 0.01234, kNoParam, "<数据 标志=\"短跨河\">1 2 3</数据>", true);
                break;
            case RollBack:
                Keys(std::string("Enter ") + kConditions);  // and the message
                ok = s.RollBackStation();
                break;
            case Interrupt:
                Keys(std::string("Enter ") + kConditions);
                ok = s.Interim();
                break;
            case CheckLast:
                Keys("Enter " + kConditions + AgainKeys(s, s.stationCount, 0));
                ok = s.InterimCheck();
                break;
            case CheckSteppingBack:
                // The last station 2 mm off twice, the second-to-last as
                // before: it steps back.
                Keys(CheckKeys(s, 4, 0, false) + "Enter Enter " + kConditions);
                ok = s.InterimCheck() && s.stationCount == step.n - 1;
                break;
            case River:
                // Observed twice 1.2 mm apart. Cut after its event alone, it
                // is repeated (the event stands twice in the record).
                Keys(RiverKeys(s, step.n));
                ok = s.ShortTraverseRiver();
                break;
            case MarkTie:
                // Observed twice 0.5 mm apart in the mark order.
                Keys(MarkTieKeys(s));
                ok = s.UDLeveling();
                break;
            case Night:
                Keys("Enter " + kConditions);
                ok = s.ChangeNightMode();
                break;
            case Random: {
                // It returns 0 in any case: recorded when the event count rose.
                Keys("Enter " + kConditions);
                int events = s.eventCount;
                s.RandCondition();
                ok = s.eventCount == events + 1;
                break;
            }
            case End:
                strcpy(s.endPoint, "BM2");
                ok = s.FinishSection();
                break;
        }
        if (!ok) return 0;
        if (record) marks.push_back(MarkOf(s));
    }
    return 1;
}

// How a cut run ended: its child's exit status.
enum Ending { kResumed = 10, kStartedAgain = 11, kFoundClosed = 12, kFailed = 1 };

// What a finished record file says: each station's readings as read back,
// and the summary's sums.
struct Outcome {
    std::vector<std::string> stations;
    std::string height, distance, count, errors, rollbacks;
    std::string modes;  // the night and day events in their order
};

class PowerCut : public ::testing::Test {
  protected:
    std::string root;

    void SetUp() override {
        root = (std::filesystem::temp_directory_path() / "qz-powercut").string() + "-" +
               std::to_string(getpid());
    }
    void TearDown() override {
        simos::SetKeyProvider(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // A fresh terminal: the program's folders and the last project.
    void Fresh() { cut_rig::Fresh(root); }

    // The keys of the step; every message box of the resume is
    // acknowledged.
    void Boot() {
        std::string error;
        ASSERT_TRUE(cut_rig::Boot(root, &error)) << error;
    }

    Outcome Read(LevelSection& s, const std::string& record) {
        Outcome out;
        for (int n = 1; n <= kStations; ++n) {
            if (!s.GetStation(n)) {
                out.stations.push_back("<unreadable>");
                continue;
            }
            char text[200];
            snprintf(text, sizeof text, "%ld %ld %ld %ld %.2f %ld %ld %ld %ld %.2f",
                     s.station->backBasic, s.station->backAux, s.station->backUpper,
                     s.station->backLower, s.station->backDistance, s.station->frontBasic,
                     s.station->frontAux, s.station->frontUpper, s.station->frontLower,
                     s.station->frontDistance);
            out.stations.push_back(text);
        }
        size_t p = record.rfind("<测段小结");
        std::string summary = p == std::string::npos ? "" : record.substr(p);
        out.height = Attr(summary, "高差");
        out.distance = Attr(summary, "距离");
        out.count = Attr(summary, "测站数");
        out.errors = Attr(summary, "错站数");
        out.rollbacks = Attr(summary, "退站数");
        for (size_t q = record.find("标记=\"C"); q != std::string::npos;
             q = record.find("标记=\"C", q + 1)) {
            std::string mark = record.substr(q + strlen("标记=\""), 3);
            if (mark == "CNS" || mark == "CDS") out.modes += mark + " ";
        }
        return out;
    }

    // After a cut, on the flash root `root`: the field book starts again,
    // resumes (or, cut before the head was complete, starts the section
    // anew) and runs the rest of the script; the record file must then be
    // the uncut run's.
    Ending ResumeAndCheck(const Outcome& expected) {
        Ending ending = kFailed;
        ResumeAndCheck(expected, &ending);
        return ending;
    }
    void ResumeAndCheck(const Outcome& expected, Ending* ending) {
        Boot();
        LevelProject project;
        LevelSection s(&project);
        bool record = std::filesystem::exists(root + "/" + kRecord);
        if (s.LoadStatsVar()) {
            *ending = kResumed;
            ASSERT_EQ(RunSteps(s, ResumeStep(s)), 1);
        } else if (record) {
            // Only a closed section has no state file left.
            *ending = kFoundClosed;
            std::string r = ReadWholeFile(root + "/" + kRecord);
            const std::string closing = "</测段>";
            ASSERT_TRUE(r.size() > closing.size() &&
                        r.compare(r.size() - closing.size(), closing.size(), closing) == 0)
                << "a section was lost";
            strcpy(s.filePath, ".\\dataszd\\PWRCUT01.szd");
            project.LoadLastProject();
            s.SyncSection();
        } else {
            // Cut before the head was complete: no section, the name is free.
            *ending = kStartedAgain;
            ASSERT_EQ(checkFileName("PWRCUT01"), nullptr);
            ASSERT_EQ(project.LoadLastProject(), 1);
            ASSERT_EQ(RunSteps(s, 0), 1);
        }
        ASSERT_FALSE(std::filesystem::exists(root + "/gb2dBN.tmp"));
        std::string r = ReadWholeFile(root + "/" + kRecord);
        Outcome got = Read(s, r);
        EXPECT_EQ(got.stations, expected.stations);
        EXPECT_EQ(got.height, expected.height);
        EXPECT_EQ(got.distance, expected.distance);
        EXPECT_EQ(got.count, expected.count);
        EXPECT_EQ(got.errors, expected.errors);
        EXPECT_EQ(got.rollbacks, expected.rollbacks);
        EXPECT_EQ(got.modes, expected.modes);
        EXPECT_EQ(ReadWholeFile(root + "/szdbak/PWRCUT01.szd"), r);
    }
};

// The cut points are dealt to kShards tests so that they run side by side
// and each stays well inside the test time limit.
const int kShards = 4;

class PowerCutShard : public PowerCut, public ::testing::WithParamInterface<int> {};

TEST_P(PowerCutShard, EveryCutPointResumesToTheSameSection) {
    const int shard = GetParam();
    // The uncut run.
    Fresh();
    Boot();
    Outcome expected;
    uint64_t cutPoints = 0;
    {
        LevelProject project;
        ASSERT_EQ(project.LoadLastProject(), 1);
        LevelSection s(&project);
        uint64_t before = simos::MutationCount();
        marks.clear();
        ASSERT_EQ(RunSteps(s, 0, true), 1);
        ASSERT_EQ(marks.size(), Script().size());
        cutPoints = simos::MutationCount() - before;
        strcpy(s.filePath, ".\\dataszd\\PWRCUT01.szd");
        expected = Read(s, ReadWholeFile(root + "/" + kRecord));
    }
    ASSERT_EQ(expected.count, "20");
    ASSERT_EQ(expected.errors, "1");
    ASSERT_EQ(expected.modes, "CNS CDS ");
    ASSERT_EQ(expected.rollbacks, "2");
    for (const std::string& st : expected.stations) ASSERT_NE(st, "<unreadable>");

    long stride = getenv("QZ_POWERCUT_STRIDE") ? atol(getenv("QZ_POWERCUT_STRIDE")) : kStride;
    if (stride < 1) stride = 1;
    // The script again, forking at this part's cut points: each child
    // restarts on its copy of the flash and runs the rest of the script.
    int survived = 0, tried = 0, torn = 0, resumed = 0, restarted = 0;
    sim::CutPlan plan;
    plan.cut_at = [&](uint64_t at) {
        return !::testing::Test::HasFailure() &&
               (at - 1) % (kShards * stride) == (uint64_t)(shard * stride);
    };
    plan.torn = {9};
    plan.after_cut = [&](const sim::Cut& cut) {
        root = cut.root;
        Ending ending = ResumeAndCheck(expected);
        return ::testing::Test::HasFailure() ? kFailed : ending;
    };
    plan.done = [&](const sim::Cut& cut, int status) {
        ++tried;
        torn += cut.partial != 0;
        resumed += status == kResumed;
        restarted += status == kStartedAgain;
        EXPECT_TRUE(status == kResumed || status == kStartedAgain || status == kFoundClosed)
            << "cut at change " << cut.at << ", " << cut.partial
            << " bytes of it written: exit status " << status
            << (status == simos::kPowerCutExit ? " (the cut ended the run after its restart)" : "");
        survived += !::testing::Test::HasFailure();
    };
    Fresh();
    Boot();
    uint64_t changes = 0;
    {
        LevelProject project;
        ASSERT_EQ(project.LoadLastProject(), 1);
        LevelSection s(&project);
        changes = sim::ForkAtCuts(plan, [&] { ASSERT_EQ(RunSteps(s, 0), 1); });
    }
    ASSERT_EQ(changes, cutPoints) << "the script made other changes of the flash the second time";
    printf(
        "power-cut runner, part %d of %d: %llu changes of the flash, stride %ld: %d of %d cut "
        "runs survived (%d of them with a torn write; %d resumed, %d started again before the "
        "head was complete)\n",
        shard + 1, kShards, (unsigned long long)cutPoints, stride, survived, tried, torn, resumed,
        restarted);
    EXPECT_EQ(survived, tried);
}

INSTANTIATE_TEST_SUITE_P(Parts, PowerCutShard, ::testing::Range(0, kShards));

}  // namespace
