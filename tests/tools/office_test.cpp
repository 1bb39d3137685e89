// hcbook and its reader on files the field book wrote on the simulated
// terminal (made by office_fixtures, see there for what each holds): every
// element checked, defects found at their line, roll-backs applied, the
// forward/return pairs of a line against their limit, and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codec.h"
#include "office.h"
#include "pc_text.h"
#include "recordline.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<tooltest::TempDir> g_fixtures;  // made once
std::string g_dir;

std::string Path(const std::string& name) {
    return g_dir + (name[0] == 'I' ? "/" : "/dataszd/") + name;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Line number (from 1) of the first line beginning with the UTF-8 text.
int LineOf(const std::vector<std::string>& lines, const std::string& utf8, int from = 1) {
    std::string gbk = pc::Utf8ToGbk(utf8);
    for (size_t k = from - 1; k < lines.size(); ++k)
        if (lines[k].compare(0, gbk.size(), gbk) == 0) return (int)k + 1;
    return 0;
}

std::string Defects(const office::Section& s) {
    std::string all;
    for (const office::Defect& d : s.defects) all += std::to_string(d.line) + ": " + d.text + "\n";
    return all;
}

// hcbook with `args`: its output and error output, and its exit status.
tooltest::Output Hcbook(const std::string& args) {
    return tooltest::Run(g_dir, std::string(HCBOOK_PATH) + " " + args, true);
}

class Office : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        g_fixtures.reset(new tooltest::TempDir);
        g_dir = g_fixtures->path;
        tooltest::Output made = tooltest::Run(g_dir, std::string(OFFICE_FIXTURES) + " .", true);
        ASSERT_EQ(made.status, 0) << made.text;
    }
    static void TearDownTestSuite() { g_fixtures.reset(); }

    // A copy of fixture `name` changed by `edit`, in the scratch folder.
    std::string Changed(const std::string& name,
                        const std::function<void(std::vector<std::string>&)>& edit,
                        bool lastEnded = true) {
        std::vector<std::string> lines = Lines(ReadWholeFile(Path(name)));
        edit(lines);
        std::string text = Join(lines);
        if (!lastEnded) text.pop_back();
        std::string path = g_dir + "/changed-" + name;
        WriteWholeFile(path, text);
        return path;
    }
};

// ---- verify ----

TEST_F(Office, TheFieldBooksOwnFilesCheck) {
    struct Case {
        const char* name;
        office::Status status;
        int stations, events;
    } cases[] = {
        {"FWD12001.szd", office::Status::Complete, 4, 12},
        {"BAK21001.szd", office::Status::Complete, 4, 2},
        {"DROP00010", office::Status::Abandoned, 2, 2},
        {"OPEN0001.szd", office::Status::Open, 3, 1},
        {"TWOL0001.szd", office::Status::Complete, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        office::Section s = office::ReadSection(Path(c.name));
        EXPECT_EQ(Defects(s), "");
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.stationCount, c.stations);
        EXPECT_EQ((int)s.events.size(), c.events);
    }
    office::Section two = office::ReadSection(Path("TWOL0001.szd"));
    EXPECT_TRUE(two.twoLines);
    EXPECT_EQ(two.EndPoint(), "BM6");  // the two-line summary has it encoded only
    EXPECT_NEAR(two.sums[1].height, 0.00385, 1e-9);
}

// Events of every mark are read with their parameters and decoded content.
TEST_F(Office, EventsOfEveryMark) {
    office::Section s = office::ReadSection(Path("FWD12001.szd"));
    std::string marks;
    for (const office::Event& e : s.events) marks += e.mark + " ";
    EXPECT_EQ(marks, "GO0 CD ST C1 C2 CNS CDS B1 TR UD IC EN ");
    const office::Event& st = s.events[2];
    EXPECT_EQ(st.p1, "0.002025");
    EXPECT_EQ(st.p2, "0.002025");
    EXPECT_EQ(s.events[10].p1, "-0.97");
    EXPECT_EQ(s.events[10].p2, "");
    EXPECT_EQ(office::Get(st.conditions, "天气"), "0晴");
    EXPECT_EQ(s.events[8].content.rfind("<数据 标志=\"短跨河\">12111 12114", 0), 0u)
        << s.events[8].content;
}

// A roll-back: the station taken back stays in the file but not in the
// section; the later element of its number counts, and the sums agree with
// the summary the field book wrote.
TEST_F(Office, RollBackReplacesTheEarlierStation) {
    office::Section s = office::ReadSection(Path("FWD12001.szd"));
    ASSERT_EQ(s.stations.size(), 5u);
    EXPECT_EQ(s.stations[3].number, 4);
    EXPECT_FALSE(s.stations[3].accepted);
    std::vector<const office::Station*> accepted = s.Accepted();
    ASSERT_EQ(accepted.size(), 4u);
    EXPECT_EQ(accepted[3]->number, 4);
    EXPECT_EQ(accepted[3]->r[0].frontBasic, 12071);  // not the 12101 taken back
    EXPECT_EQ(s.rollbacks, 1);
    EXPECT_NEAR(s.sums[0].height, 4 * 0.002025, 1e-12);
    EXPECT_EQ(office::Get(s.summary, "高差"), "0.00810");
    EXPECT_EQ(accepted[1]->Extra("点名"), "P7");
}

// Each damage is found at the line where it is, and only the damaged part.
TEST_F(Office, DefectsAtTheirLine) {
    std::vector<std::string> lines = Lines(ReadWholeFile(Path("FWD12001.szd")));
    int station2 = LineOf(lines, "<测站 编号=\"2\"");
    int station3 = LineOf(lines, "<测站 编号=\"3\"");
    int summary = LineOf(lines, "<测段小结");
    ASSERT_GT(station2, 0);
    ASSERT_GT(summary, 0);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        int line;
        const char* text;
    } cases[] = {
        {"a changed byte in a station's data",
         [&](std::vector<std::string>& l) {
             std::string& s = l[station3 - 1];
             size_t p = s.find('>') + 3;
             s[p] = s[p] == 'A' ? 'B' : 'A';
         },
         station3, "station changed"},
        {"a changed station number",
         [&](std::vector<std::string>& l) {
             std::string& s = l[station3 - 1];
             s[s.find("\"3\"") + 1] = '5';
         },
         station3, "station changed"},
        {"a removed station line",
         [&](std::vector<std::string>& l) { l.erase(l.begin() + station2 - 1); }, station2,
         "element before it is missing"},
        {"a changed start point in the head",
         [&](std::vector<std::string>& l) {
             std::string& s = l[1];
             s[s.find("BM1") + 2] = '9';
         },
         2, "section head changed"},
        {"a changed height in the summary",
         [&](std::vector<std::string>& l) {
             std::string& s = l[summary - 1];
             s.replace(s.find("0.00810"), 7, "0.00910");
         },
         summary, "summary changed"},
        {"the closing tag removed", [&](std::vector<std::string>& l) { l.pop_back(); }, summary + 1,
         "closing tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        office::Section s = office::ReadSection(Changed("FWD12001.szd", c.edit));
        ASSERT_FALSE(s.defects.empty());
        EXPECT_EQ(s.defects[0].line, c.line) << Defects(s);
        EXPECT_NE(s.defects[0].text.find(c.text), std::string::npos) << Defects(s);
    }
}

// A power cut in the middle of a station: the torn last line is named, the
// lines before it still check.
TEST_F(Office, TornTail) {
    std::vector<std::string> lines = Lines(ReadWholeFile(Path("OPEN0001.szd")));
    int last = (int)lines.size();
    std::string path = Changed(
        "OPEN0001.szd", [](std::vector<std::string>& l) { l.back().resize(l.back().size() / 2); },
        false);
    office::Section s = office::ReadSection(path);
    ASSERT_EQ(s.defects.size(), 1u) << Defects(s);
    EXPECT_EQ(s.defects[0].line, last);
    EXPECT_NE(s.defects[0].text.find("torn"), std::string::npos);
    EXPECT_EQ(s.stationCount, 2);
    EXPECT_EQ(s.status, office::Status::Open);
}

// Cut at every byte: a cut inside a line is always named as a torn last
// line, a cut at a line end leaves a section without its summary.
TEST_F(Office, CutAtEveryByte) {
    std::string whole = ReadWholeFile(Path("FWD12001.szd"));
    for (size_t n = 1; n < whole.size(); ++n) {
        std::string part = whole.substr(0, n);
        office::Section s = office::ReadSectionText(part, "cut");
        int lines = (int)std::count(part.begin(), part.end(), '\n') + (part.back() != '\n');
        bool torn = false;
        for (const office::Defect& d : s.defects)
            torn = torn || (d.line == lines && d.text.find("torn") != std::string::npos);
        if (part.back() != '\n') {
            EXPECT_TRUE(torn) << "cut after byte " << n << "\n" << Defects(s);
        } else {
            EXPECT_FALSE(torn) << "cut after byte " << n;
        }
        if (part.find(pc::Utf8ToGbk("<测段小结")) == std::string::npos) {
            EXPECT_EQ(s.status, office::Status::Open) << "cut after byte " << n;
        }
    }
}

// A summary whose protected data were made anew to match changed attributes
// is still caught: it disagrees with the stations.
TEST_F(Office, SummaryAgainstTheStations) {
    std::string path = Changed("FWD12001.szd", [](std::vector<std::string>& l) {
        int at = LineOf(l, "<测段小结");
        short chain = 0;
        ASSERT_TRUE(RecordLineChain(l[at - 2].c_str(), &chain));
        const char* fake = "0.000000 0.00910 0.16 0 1 12 4";
        std::string line = pc::Utf8ToGbk(
            "<测段小结 结束点=\"BM2\" 视距累差=\"0.000000\" 高差=\"0.00910\" 距离=\"0.16km\" "
            "错站数=\"0\" 退站数=\"1\" 事件数=\"12\" 测站数=\"4\" 加密数据=\"");
        l[at - 1] = line + base64_encode(fake, &chain) + "\" />";
    });
    office::Section s = office::ReadSection(path);
    ASSERT_EQ(s.defects.size(), 1u) << Defects(s);
    EXPECT_NE(s.defects[0].text.find("summary 高差 0.00910, the stations give 0.00810"),
              std::string::npos)
        << Defects(s);
}

// ---- the other result files ----

TEST_F(Office, MarkAndIAngleFiles) {
    office::MarkFile m = office::ReadMarkFile(Path("BM100001.ud"));
    EXPECT_TRUE(m.defects.empty());
    EXPECT_EQ(m.point, "BM100001");
    EXPECT_EQ(m.observations[0], "001012311011911012111012071012281011881012073012114");
    EXPECT_EQ(m.height, "0.00123m");

    office::IAngleFile a = office::ReadIAngleFile(Path("I2612111.ij"));
    EXPECT_TRUE(a.defects.empty());
    EXPECT_TRUE(a.copyChecked);
    EXPECT_EQ(a.readings.size(), 16u);
    EXPECT_EQ(a.means[3], "11091");
    EXPECT_EQ(a.angle, "0.32");

    // Against its protected copy, the changed line is named.
    std::string dir = g_dir + "/iangle";
    fs::create_directories(dir);
    fs::copy_file(Path("I2612111.jm"), dir + "/I2612111.jm", fs::copy_options::overwrite_existing);
    std::vector<std::string> l = Lines(ReadWholeFile(Path("I2612111.ij")));
    l[9] = "0.12\"";
    WriteWholeFile(dir + "/I2612111.ij", Join(l));
    a = office::ReadIAngleFile(dir + "/I2612111.ij");
    ASSERT_EQ(a.defects.size(), 1u);
    EXPECT_EQ(a.defects[0].line, 10);

    std::vector<std::string> u = Lines(ReadWholeFile(Path("BM100001.ud")));
    u[5][10] = u[5][10] == 'A' ? 'B' : 'A';
    WriteWholeFile(g_dir + "/changed.ud", Join(u));
    m = office::ReadMarkFile(g_dir + "/changed.ud");
    ASSERT_EQ(m.defects.size(), 1u);
    EXPECT_EQ(m.defects[0].line, 6);
}

// ---- the line ----

TEST_F(Office, ForwardAndReturnRunsAgainstTheLimit) {
    std::vector<office::Section> sections;
    for (const char* name :
         {"BAK32001.szd", "FWD23001.szd", "BAK21001.szd", "FWD12001.szd", "DROP00010"})
        sections.push_back(office::ReadSection(Path(name)));
    office::Line line = office::MakeLine(sections);
    ASSERT_EQ(line.pairs.size(), 2u);
    const office::Pair& first = line.pairs[0];  // along the line: BM1 -> BM2 -> BM3
    EXPECT_EQ(first.from, "BM1");
    EXPECT_EQ(first.to, "BM2");
    EXPECT_NEAR(first.km, 0.16, 1e-9);
    EXPECT_NEAR(first.limit, 1.6, 1e-9);
    EXPECT_NEAR(first.discrepancy, -0.4, 1e-6);
    EXPECT_TRUE(first.Within());
    const office::Pair& second = line.pairs[1];
    EXPECT_EQ(second.from, "BM2");
    EXPECT_NEAR(second.discrepancy, -2.0, 1e-6);
    EXPECT_FALSE(second.Within());
    EXPECT_NEAR(line.height, 0.0083 + 0.0091, 1e-9);
    EXPECT_EQ(line.skipped.size(), 1u);  // the abandoned section
    EXPECT_EQ(line.failed, 0);
}

TEST(PairLimit, PerGrade) {
    struct Case {
        int level;
        double km, limit;
    } cases[] = {{1, 4, 3.6}, {2, 4, 8}, {3, 4, 24}, {4, 4, 40}, {7, 4, 8}, {2, 0, 0}};
    for (const Case& c : cases) EXPECT_NEAR(office::PairLimit(c.level, c.km), c.limit, 1e-9);
}

// ---- the command line ----

TEST_F(Office, CommandLine) {
    std::string fwd = Path("FWD12001.szd"), bak = Path("BAK21001.szd");
    struct Case {
        std::string args;
        int status;
        const char* shown;
    } cases[] = {
        {"--help", 0, "Usage: hcbook COMMAND"},
        {"verify " + fwd + " " + Path("OPEN0001.szd"), 0, "open (still being observed)"},
        {"verify " + Changed("FWD12001.szd", [](std::vector<std::string>& l) { l.pop_back(); }), 1,
         "closing tag"},
        {"show " + fwd, 0, "Station 4 at 09:00:00  [rolled back]"},
        {"show " + Path("BM100001.ud"), 0, "back upper 012311"},
        {"line " + fwd + " " + bak, 0, "within"},
        {"line " + Path("FWD23001.szd") + " " + Path("BAK32001.szd"), 1, "EXCEEDS THE LIMIT"},
        {"line " + fwd, 1, "no return run"},
        // The whole-line example the field book wrote from its key script.
        {"verify " LINE_EXAMPLE "/line01go.szd " LINE_EXAMPLE "/line01bk.szd " LINE_EXAMPLE
         "/bm0201.ud",
         0, "line01bk.szd: complete, 22 stations"},
        {"line " LINE_EXAMPLE "/line01go.szd " LINE_EXAMPLE "/line01bk.szd", 0,
         "bm01 -> bm02: forward GO0"},
        {"export --json " + fwd, 0, "\"point\": \"P7\""},
        {"frobnicate " + fwd, 2, "unknown command"},
        {"export --csv --json " + fwd, 2, "exclude"},
        {"verify", 2, "no file"},
        {"verify " + g_dir + "/missing.szd", 1, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        tooltest::Output r = Hcbook(c.args);
        EXPECT_EQ(r.status, c.status) << r.text;
        EXPECT_NE(r.text.find(c.shown), std::string::npos) << r.text;
    }
}

// CSV: one row per accepted station (the one taken back is not there), the
// events in a second table; the SVG profile is written.
TEST_F(Office, ExportAndProfile) {
    tooltest::Output r = Hcbook("export --csv " + Path("FWD12001.szd"));
    ASSERT_EQ(r.status, 0) << r.text;
    std::vector<std::string> rows = Lines(r.text);
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows[0], "# stations");
    EXPECT_EQ(rows[5].find(Path("FWD12001.szd") + ",GO0,BM1,BM2,4,,,12111,12114,12311,11911,20.00,"
                                                  "12071,"),
              0u)
        << rows[5];
    EXPECT_EQ(rows[6], "");
    EXPECT_EQ(rows[7], "# events");
    EXPECT_EQ(rows.size(), 9u + 12u);

    std::string svg = g_dir + "/profile.svg";
    r = Hcbook("line --svg=" + svg + " " + Path("FWD12001.szd") + " " + Path("BAK21001.szd"));
    ASSERT_EQ(r.status, 0) << r.text;
    std::string pic = ReadWholeFile(svg);
    EXPECT_NE(pic.find("<polyline"), std::string::npos);
    EXPECT_NE(pic.find(">BM2 0.0083</text>"), std::string::npos) << pic;
}

}  // namespace
