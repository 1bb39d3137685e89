// Power cuts as a property of section-operation scripts. Each script is a
// list of operations on a fresh terminal (creating a section, stations,
// ending, abandoning, the interim checks, a river crossing, a mark tie,
// night mode, an i-angle check, ...); its first `prepared` operations run
// once, then the rest runs once more under the cut runner (sim::ForkAtCuts),
// forking at every change of the flash: the child loses the power there
// (once with nothing of the change made, and for a write once more with its
// first 9 bytes on the flash), starts the field book again, which resumes or
// finishes what was under way, and runs the rest of the script from where
// the flash says it stands. Every cut run must end with the uncut run's
// files: the same sections, stations, events, sums and summaries as the
// office reader reads them, mark and i-angle results, and nothing in the
// data folder that the office reader calls torn or that a cut left half
// made. Every operation is one commit: a cut run resumes to where the uncut
// run stood before or after the operation, never in between, and an event
// recorded twice (an interim check made again after a cut) is a difference
// like any other.
//
// QZ_POWERCUT_STRIDE=k tries every k-th cut point only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../whole_file.h"
#include "cut_rig.h"
#include "ijiaocheck.h"
#include "levelstation.h"
#include "office.h"
#include "powercuts.h"

namespace {

using namespace cut_rig;

#if defined(__SANITIZE_ADDRESS__)
const long kStride = 3;
#else
const long kStride = 1;
#endif

enum Op {
    Head,
    Begin,
    Station,
    End,
    Abandon,
    RollBack,
    Interrupt,
    CheckLast,
    CheckLastSecondTry,
    CheckSteppingBack,
    CheckJoint,
    CheckFails,
    CheckLeft,
    CheckRollBackDeclined,
    CheckAbandonDeclined,
    River,
    MarkTie,
    Night,
    IAngle,
};
struct Step {
    Op op;
    int n;  // station number
};
struct Script {
    const char* name;
    int prepared;  // operations run before the cuts
    std::vector<Step> steps;
};

const char kName[] = "CUTSCR01";

// Runs one operation with the keys it needs; 1 when it did what it should.
int RunStep(LevelSection& s, const Step& step) {
    switch (step.op) {
        case Head:
            return CreateTestSection(s, kName);
        case Begin:
            return s.BeginObservation();
        case Station:
            Keys(StationKeys(s, step.n));
            s.ReadStation();
            return s.stationCount == step.n;
        case End:
            strcpy(s.endPoint, "BM2");
            return s.FinishSection();
        case Abandon:
            return s.DiscardSection();
        case RollBack:
            Keys("Enter " + kConditions);
            return s.RollBackStation();
        case Interrupt:
            Keys("Enter " + kConditions);
            return s.Interim();
        case CheckLast:
            Keys("Enter " + kConditions + AgainKeys(s, s.stationCount, 0));
            return s.InterimCheck();
        case CheckLastSecondTry:
            // The last station 2 mm off, then as before.
            Keys("Enter " + kConditions + AgainKeys(s, s.stationCount, 4) + "Enter " +
                 AgainKeys(s, s.stationCount, 0));
            return s.InterimCheck() && s.interim == 0;
        case CheckSteppingBack:
            // The last station 2 mm off twice, the second-to-last as before.
            Keys(CheckKeys(s, 4, 0, false) + "Enter Enter " + kConditions);
            return s.InterimCheck() && s.stationCount == step.n - 1;
        case CheckJoint:
            // The last station 2 mm high twice, the second-to-last 2 mm low:
            // each fails alone, both together pass.
            Keys(CheckKeys(s, 4, -4, false));
            return s.InterimCheck() && s.interim == 0;
        case CheckFails:
            // Both stations 2 mm off twice: the check abandons the section.
            Keys(CheckKeys(s, 4, 4, true));
            s.InterimCheck();
            return s.state == SectionNone;
        case CheckLeft: {
            // The last station 2 mm off twice, the check left at the
            // second-to-last: its first event stands, the line stays
            // interrupted.
            int events = s.eventCount;
            Keys("Enter " + kConditions + AgainKeys(s, s.stationCount, 4) + "Enter " +
                 AgainKeys(s, s.stationCount, 4) + "Enter \"-2\" Enter Enter");
            return !s.InterimCheck() && s.interim == 1 && s.eventCount == events + 1;
        }
        case CheckRollBackDeclined:
        case CheckAbandonDeclined: {
            // Both events stand, the line stays interrupted.
            int events = s.eventCount, stations = s.stationCount;
            Keys(CheckKeys(s, 4, step.op == CheckRollBackDeclined ? 0 : 4,
                           step.op == CheckAbandonDeclined) +
                 "Enter Esc");
            return !s.InterimCheck() && s.state == SectionObserving && s.interim == 1 &&
                   s.eventCount == events + 2 && s.stationCount == stations;
        }
        case River:
            Keys(RiverKeys(s, step.n));
            return s.ShortTraverseRiver();
        case MarkTie:
            Keys(MarkTieKeys(s));
            return s.UDLeveling();
        case Night:
            Keys("Enter " + kConditions);
            return s.ChangeNightMode();
        case IAngle:
            Keys("Enter 10 Enter 50 Enter " + std::string(s.state ? kConditions : "") +
                 "100 Enter 101 Enter 102 Enter 103 Enter 200 Enter 200 Enter 200 Enter 200 "
                 "Enter 100 Enter 101 Enter 102 Enter 103 Enter 200 Enter 200 Enter 200 Enter "
                 "200 Enter Enter");
            return ijiaocheck(&s);
    }
    return 0;
}

// Files in a folder of the flash, sorted.
std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Where the terminal stands: the section's counts and the result files.
struct Mark {
    int state = 0, events = 0, stations = 0, rollbacks = 0, interim = 0, night = 0;
    std::vector<std::string> files;  // the data folder's and the flash root's results
    bool operator==(const Mark& o) const {
        return state == o.state && events == o.events && stations == o.stations &&
               rollbacks == o.rollbacks && interim == o.interim && night == o.night &&
               files == o.files;
    }
};
Mark MarkOf(const LevelSection& s, const std::string& root) {
    Mark m;
    if (s.state != SectionNone)
        m = {s.state, s.eventCount, s.stationCount, s.rollbackCount, s.interim, s.nightMode, {}};
    for (const std::string& f : Files(root + "/dataszd")) m.files.push_back("dataszd/" + f);
    for (const std::string& f : Files(root))
        if (f[0] == 'I') m.files.push_back(f);
    return m;
}

// What the files of the flash hold, as the office reader reads them,
// without times.
struct Outcome {
    std::map<std::string, std::string> files;
    std::vector<std::string> problems;  // torn, half made, unprotected
    bool open = false;                  // a state file: a section is open
};
Outcome Read(const std::string& root) {
    Outcome out;
    for (const std::string& f : Files(root + "/dataszd")) {
        std::string path = root + "/dataszd/" + f;
        std::string what;
        if (f.size() > 4 && (f.substr(f.size() - 4) == ".new" || f.substr(f.size() - 4) == ".tmp"))
            out.problems.push_back(f + ": staging file left in the data folder");
        if (f.size() > 3 && f.substr(f.size() - 3) == ".ud") {
            office::MarkFile m = office::ReadMarkFile(path);
            for (const office::Defect& d : m.defects) out.problems.push_back(f + ": " + d.text);
            what = m.point + " " + m.observations[0] + " " + m.observations[1] + " " + m.height;
        } else {
            office::Section sec = office::ReadSection(path);
            for (const office::Defect& d : sec.defects)
                out.problems.push_back(f + ": line " + std::to_string(d.line) + ": " + d.text);
            if (sec.status == office::Status::Open &&
                !std::filesystem::exists(root + "/gb2dBN.tmp"))
                out.problems.push_back(f + ": an open section with no state file");
            what = std::string(office::StatusText(sec.status)) + "\n";
            for (const office::Station& st : sec.stations) {
                if (!st.accepted) continue;
                char line[256];
                const StationReadings& r = st.r[0];
                snprintf(line, sizeof line,
                         "station %d: %ld %ld %ld %ld %.2f %ld %ld %ld %ld %.2f\n", st.number,
                         r.backBasic, r.backAux, r.backUpper, r.backLower, r.backDistance,
                         r.frontBasic, r.frontAux, r.frontUpper, r.frontLower, r.frontDistance);
                what += line;
            }
            for (const office::Event& e : sec.events) {
                what += "event " + e.mark + " " + std::to_string(e.station) + " " + e.p1 + " " +
                        e.p2 + " " + e.content + "\n";
            }
            for (const auto& a : sec.summary) {
                // The office reader's texts are UTF-8.
                if (a.first == u8"事件数") {
                    if (a.second != std::to_string(sec.events.size()))
                        out.problems.push_back(f + ": event count " + a.second + " for " +
                                               std::to_string(sec.events.size()) + " events");
                    continue;
                }
                what += a.first + "=" + a.second + "\n";
            }
            if (sec.status == office::Status::Complete &&
                ReadWholeFile(root + "/szdbak/" + f) != ReadWholeFile(path))
                out.problems.push_back(f + ": its backup differs");
        }
        out.files[f] = what;
    }
    out.open = std::filesystem::exists(root + "/gb2dBN.tmp");
    for (const std::string& f : Files(root)) {
        if (f[0] != 'I') continue;
        if (f.size() > 3 && f.substr(f.size() - 3) == ".jm") {
            std::string ij = f.substr(0, f.size() - 3) + ".ij";
            if (!std::filesystem::exists(root + "/" + ij))
                out.problems.push_back(f + ": a protected copy without its result");
            continue;
        }
        office::IAngleFile a = office::ReadIAngleFile(root + "/" + f);
        for (const office::Defect& d : a.defects) out.problems.push_back(f + ": " + d.text);
        if (!a.copyChecked) out.problems.push_back(f + ": a result without its protected copy");
        out.files[f] = a.angle + " " + a.h1 + " " + a.h2;
    }
    return out;
}

class CutScripts : public ::testing::TestWithParam<Script> {
  protected:
    std::string root;
    std::vector<Mark> marks;  // marks[i]: before step i; marks.back(): at the end

    void SetUp() override {
        root = (std::filesystem::temp_directory_path() / "qz-cutscript").string() + "-" +
               std::to_string(getpid());
    }
    void TearDown() override {
        simos::SetKeyProvider(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Runs steps [from, to); `record` notes the mark after each.
    int Run(LevelSection& s, size_t from, size_t to, bool record) {
        const std::vector<Step>& steps = GetParam().steps;
        for (size_t i = from; i < to; ++i) {
            if (!RunStep(s, steps[i])) {
                fprintf(stderr, "%s: step %zu failed at\n%s", GetParam().name, i,
                        simos::RenderText(simos::Text()).c_str());
                return 0;
            }
            if (record) marks.push_back(MarkOf(s, root));
        }
        return 1;
    }

    // After a cut: the start of the field book, then the rest of the script
    // from where the flash stands. 0 when all went as the uncut run did.
    int Restart(const Outcome& expected) {
        std::string error;
        if (!cut_rig::Boot(root, &error)) return 2;
        LevelProject project;
        LevelSection s(&project);
        IAngleFinishFiles();
        if (!s.LoadStatsVar()) project.LoadLastProject();
        // The last step whose mark the terminal holds: a step is one
        // commit, so the terminal stands before or after it.
        Mark now = MarkOf(s, root);
        size_t from = marks.size();
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i] == now) from = i;
        if (from == marks.size()) {
            fprintf(stderr, "resumed to no state of the uncut run\n");
            return 3;
        }
        if (!Run(s, from, GetParam().steps.size(), false)) return 4;
        Outcome got = Read(root);
        for (const std::string& p : got.problems) fprintf(stderr, "%s\n", p.c_str());
        if (!got.problems.empty()) return 5;
        if (got.files != expected.files) {
            for (const auto& f : got.files)
                if (expected.files.count(f.first) == 0 || expected.files.at(f.first) != f.second)
                    fprintf(stderr, "%s differs:\n%s\nuncut:\n%s\n", f.first.c_str(),
                            f.second.c_str(),
                            expected.files.count(f.first) ? expected.files.at(f.first).c_str()
                                                          : "(none)");
            for (const auto& f : expected.files)
                if (got.files.count(f.first) == 0) fprintf(stderr, "%s missing\n", f.first.c_str());
            return 6;
        }
        if (got.open != expected.open) return 7;
        return 0;
    }
};

TEST_P(CutScripts, EveryCutPointEndsAsTheUncutRun) {
    const Script& script = GetParam();
    std::string error;
    // The uncut run.
    Fresh(root);
    ASSERT_TRUE(cut_rig::Boot(root, &error)) << error;
    Outcome expected;
    uint64_t cutPoints = 0;
    {
        LevelProject project;
        ASSERT_EQ(project.LoadLastProject(), 1);
        LevelSection s(&project);
        marks.clear();
        marks.push_back(MarkOf(s, root));
        ASSERT_EQ(Run(s, 0, script.prepared, true), 1);
        uint64_t before = simos::MutationCount();
        ASSERT_EQ(Run(s, script.prepared, script.steps.size(), true), 1);
        cutPoints = simos::MutationCount() - before;
        expected = Read(root);
    }
    for (const std::string& p : expected.problems) ADD_FAILURE() << "uncut run: " << p;

    long stride = getenv("QZ_POWERCUT_STRIDE") ? atol(getenv("QZ_POWERCUT_STRIDE")) : kStride;
    if (stride < 1) stride = 1;
    int survived = 0, tried = 0, torn = 0;
    sim::CutPlan plan;
    plan.cut_at = [&](uint64_t at) { return (at - 1) % stride == 0; };
    plan.torn = {9};
    plan.after_cut = [&](const sim::Cut& cut) {
        root = cut.root;
        return Restart(expected);
    };
    plan.done = [&](const sim::Cut& cut, int status) {
        ++tried;
        torn += cut.partial != 0;
        if (status == 0)
            ++survived;
        else
            ADD_FAILURE() << script.name << ": cut at change " << cut.at << ", " << cut.partial
                          << " bytes of it written: exit status " << status;
    };
    Fresh(root);
    ASSERT_TRUE(cut_rig::Boot(root, &error)) << error;
    uint64_t changes = 0;
    {
        LevelProject project;
        ASSERT_EQ(project.LoadLastProject(), 1);
        LevelSection s(&project);
        ASSERT_EQ(Run(s, 0, script.prepared, false), 1);
        changes = sim::ForkAtCuts(
            plan, [&] { ASSERT_EQ(Run(s, script.prepared, script.steps.size(), false), 1); });
    }
    EXPECT_EQ(changes, cutPoints);
    printf(
        "power-cut script \"%s\": %llu changes of the flash, stride %ld: %d of %d cut runs "
        "survived (%d of them with a torn write)\n",
        script.name, (unsigned long long)cutPoints, stride, survived, tried, torn);
    EXPECT_EQ(survived, tried);
}

const Step kHead = {Head, 0}, kBegin = {Begin, 0};

// An interrupted section of three stations, then `rest`; the interruption
// is prepared, the rest runs under the cuts.
Script Interrupted(const char* name, std::vector<Step> rest) {
    std::vector<Step> steps = {kHead,        kBegin,       {Station, 1},
                               {Station, 2}, {Station, 3}, {Interrupt, 0}};
    steps.insert(steps.end(), rest.begin(), rest.end());
    return Script{name, 6, steps};
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CutScripts,
    ::testing::Values(
        Script{"whole section", 0, {kHead, kBegin, {Station, 1}, {Station, 2}, {End, 0}}},
        Script{"ending", 4, {kHead, kBegin, {Station, 1}, {Station, 2}, {End, 0}}},
        Script{"abandoning", 3, {kHead, kBegin, {Station, 1}, {Abandon, 0}}},
        Interrupted("interim check forcing the abandon", {{CheckFails, 0}}),
        Interrupted("interim check passing at the last station", {{CheckLast, 0}, {Station, 4}}),
        Interrupted("interim check passing at the last station's second try",
                    {{CheckLastSecondTry, 0}, {Station, 4}}),
        Interrupted("interim check stepping back", {{CheckSteppingBack, 3}, {Station, 3}}),
        Interrupted("interim check passing jointly", {{CheckJoint, 0}, {Station, 4}}),
        Interrupted("interim check left at the second-to-last station",
                    {{CheckLeft, 0}, {CheckLast, 0}}),
        Interrupted("interim check with the roll-back declined",
                    {{CheckRollBackDeclined, 0}, {CheckLast, 0}}),
        Interrupted("interim check with the abandoning declined",
                    {{CheckAbandonDeclined, 0}, {CheckLast, 0}}),
        Script{"interim checks one after another",
               5,
               {kHead,
                kBegin,
                {Station, 1},
                {Station, 2},
                {Station, 3},
                {Interrupt, 0},
                {CheckLast, 0},
                {Interrupt, 0},
                {CheckSteppingBack, 3},
                {Station, 3},
                {Interrupt, 0},
                {CheckJoint, 0}}},
        Script{"roll-back after a resume",
               3,
               {kHead, kBegin, {Station, 1}, {Station, 2}, {RollBack, 0}, {Station, 2}}},
        Script{"river crossing", 3, {kHead, kBegin, {Station, 1}, {River, 2}, {Station, 3}}},
        Script{"mark tie", 3, {kHead, kBegin, {Station, 1}, {MarkTie, 0}, {Station, 2}}},
        Script{"night mode", 2, {kHead, kBegin, {Night, 0}, {Station, 1}, {Night, 0}}},
        Script{"i-angle check", 0, {{IAngle, 0}}},
        Script{"abandon and a new section of the same name",
               3,
               {kHead,
                kBegin,
                {Station, 1},
                {Abandon, 0},
                kHead,
                kBegin,
                {Station, 1},
                {Station, 2},
                {End, 0}}}),
    [](const ::testing::TestParamInfo<Script>& info) {
        std::string n;
        for (const char* p = info.param.name; *p; ++p) n += isalnum((unsigned char)*p) ? *p : '_';
        return n;
    });

}  // namespace
