// hcbook and its reader on files the field book wrote on the simulated
// terminal (made by office_fixtures, see there for what each holds): every
// element checked, defects found at their line, roll-backs applied, the
// forward/return pairs of a line and a made-up network, the example line
// corrected against a computation of its own, and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "codec.h"
#include "line.h"
#include "office.h"
#include "runs.h"
#include "pc_text.h"
#include "recordline.h"
#include "recordschema.h"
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
    EXPECT_NEAR(two.sums.line[1].height, 0.00385, 1e-9);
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
    EXPECT_NEAR(s.sums.line[0].height, 4 * 0.002025, 1e-12);
    EXPECT_EQ(office::Get(s.summary, "高差"), "0.00810");
    EXPECT_EQ(accepted[1]->Extra(kStationPoint), "P7");
    // Staff 11 (constant 4687) stood at the back of station 1, staff 22 (4787)
    // at its front; the staffs leapfrog.
    EXPECT_EQ(s.BackConst(1), 4687);
    EXPECT_EQ(s.FrontConst(1), 4787);
    EXPECT_EQ(s.BackConst(2), 4787);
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

// The record schema round trip: every attribute that an element's table
// says its protected text covers, written by the field book and changed in
// its first byte, is caught by the reader as a changed element of that
// kind; so the writer and the reader place each field where the table says.
TEST_F(Office, EveryProtectedAttributeOfTheSchemaIsCaughtWhenChanged) {
    struct Element {
        const char* file;
        const char* line;   // UTF-8 start of the element's line ("" with lineNo)
        const char* needs;  // UTF-8 text the line must hold, "" for any
        int lineNo;
        const RecordElement& e;
        const char* defect;
    } elements[] = {
        {"FWD12001.szd", "", "", 2, kHeadElement, "section head changed"},
        {"FWD12001.szd", "<观测事件", "", 0, kEventElement, "event changed"},
        {"FWD12001.szd", "<观测事件", "参数1=", 0, kEventElement, "event changed"},
        {"FWD12001.szd", "<测段小结", "", 0, kSummaryElement, "summary changed"},
        {"TWOL0001.szd", "<测段小结", "", 0, kTwoLineSummaryElement, "summary changed"},
    };
    for (const Element& el : elements) {
        std::vector<std::string> lines = Lines(ReadWholeFile(Path(el.file)));
        int ln = el.lineNo;
        for (int from = 1; !ln && (from = LineOf(lines, el.line, from)) > 0; ++from)
            if (lines[from - 1].find(pc::Utf8ToGbk(el.needs)) != std::string::npos) ln = from;
        ASSERT_GT(ln, 0) << el.file << " " << el.line << " " << el.needs;
        for (int a = 0; a < el.e.count; ++a) {
            if (el.e.attrs[a].field < 0) continue;
            std::string key = std::string(" ") + AttrName(el.e, a) + "=\"";
            size_t at = lines[ln - 1].find(key);
            if (at == std::string::npos) continue;  // not written in this element
            SCOPED_TRACE(std::string(el.file) + " line " + std::to_string(ln) + ": " +
                         pc::GbkToUtf8(AttrName(el.e, a)));
            std::string path = Changed(el.file, [&](std::vector<std::string>& l) {
                char& c = l[ln - 1][at + key.size()];
                c = c == 'X' ? 'Y' : 'X';
            });
            office::Section s = office::ReadSection(path);
            bool caught = false;
            for (const office::Defect& d : s.defects)
                caught = caught || (d.line == ln && d.text.find(el.defect) != std::string::npos);
            EXPECT_TRUE(caught) << Defects(s);
        }
    }
}

// The same for the records of the project block: each attribute that its
// table puts in the protected text is caught when changed, at its line; the
// attributes before it are named as unprotected and change nothing.
TEST_F(Office, EveryProtectedSettingOfTheSchemaIsCaughtWhenChanged) {
    struct Record {
        const char* file;
        const SettingElement& e;
    } records[] = {{"FWD12001.szd", kProjectRecord},
                   {"FWD12001.szd", kStaffRecord},
                   {"FWD12001.szd", kInstrumentRecord},
                   {"OWN12001.szd", kLimitRecord}};
    for (const Record& r : records) {
        std::vector<std::string> lines = Lines(ReadWholeFile(Path(r.file)));
        int ln = LineOf(lines, "<" + pc::GbkToUtf8(r.e.tag) + " ");
        ASSERT_GT(ln, 0) << r.file << " " << pc::GbkToUtf8(r.e.tag);
        for (int a = 0; a < r.e.count; ++a) {
            std::string key = std::string(" ") + AttrName(r.e, a) + "=\"";
            size_t at = lines[ln - 1].find(key);
            SCOPED_TRACE(std::string(r.file) + " " + pc::GbkToUtf8(key));
            ASSERT_NE(at, std::string::npos);
            at += key.size();
            std::string path = Changed(r.file, [&](std::vector<std::string>& l) {
                char& c = l[ln - 1][at];
                if (c == '"')
                    l[ln - 1].insert(at, "X");  // an empty value gets one
                else
                    c = c == 'X' ? 'Y' : 'X';
            });
            office::Section s = office::ReadSection(path);
            bool caught = false;
            for (const office::Defect& d : s.defects)
                caught = caught || (d.line == ln && d.text.find("changed") != std::string::npos);
            bool covered = a >= r.e.firstProtected;
            EXPECT_EQ(caught, covered) << Defects(s);
            if (!covered) {
                std::string all;
                for (const std::string& u : s.unprotected) all += u + "\n";
                EXPECT_NE(all.find(pc::GbkToUtf8(AttrName(r.e, a))), std::string::npos) << all;
            }
        }
    }
}

// The limit record and the conditions' code characters are protected; the
// texts beyond a code character and the limit set's name are not, and verify
// says so.
TEST_F(Office, WhatTheCheckValuesCover) {
    struct Case {
        const char* file;
        const char *from, *to;
        bool defect;
    } cases[] = {
        {"OWN12001.szd", "最大视线长度=\"30m\"", "最大视线长度=\"80m\"", true},
        {"OWN12001.szd", "名称=\"四等水准\"", "名称=\"一等水准\"", false},
        {"FWD12001.szd", "云量=\"1云量0级\"", "云量=\"2云量0级\"", true},
        {"FWD12001.szd", "云量=\"1云量0级\"", "云量=\"1云量9级\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.to);
        int at = 0;
        std::string path = Changed(c.file, [&](std::vector<std::string>& l) {
            std::string from = pc::Utf8ToGbk(c.from);
            for (size_t k = 0; k < l.size() && !at; ++k)
                if (l[k].find(from) != std::string::npos) {
                    l[k].replace(l[k].find(from), from.size(), pc::Utf8ToGbk(c.to));
                    at = (int)k + 1;
                }
        });
        ASSERT_GT(at, 0);
        office::Section s = office::ReadSection(path);
        EXPECT_EQ(!s.defects.empty(), c.defect) << Defects(s);
        if (c.defect) {
            EXPECT_EQ(s.defects[0].line, at) << Defects(s);
        }
    }
    office::Section own = office::ReadSection(Path("OWN12001.szd"));
    EXPECT_EQ(office::Get(own.limits, "名称"), "四等水准");
    std::string all;
    for (const std::string& u : own.unprotected) all += u + "\n";
    EXPECT_NE(all.find("名称"), std::string::npos) << all;
    EXPECT_NE(all.find("texts after their code character"), std::string::npos) << all;
}

// Control characters in a text the check values do not cover (a condition)
// are shown escaped, never sent to the terminal as they are.
TEST_F(Office, ControlCharactersShownEscaped) {
    std::string path = Changed("FWD12001.szd", [](std::vector<std::string>& l) {
        std::string from = pc::Utf8ToGbk("天气=\"0晴\"");
        for (std::string& line : l)
            if (line.find(from) != std::string::npos) {
                line.replace(line.find(from), from.size(),
                             pc::Utf8ToGbk("天气=\"0晴\x1b]0;owned\x07\x1b[2J\""));
                break;
            }
    });
    for (const char* command :
         {"verify ", "show ", "export --json ", "export --csv --table events "}) {
        SCOPED_TRACE(command);
        tooltest::Output r = Hcbook(command + path);
        EXPECT_EQ(r.status, 0) << r.text;
        EXPECT_EQ(r.text.find('\x1b'), std::string::npos);
        EXPECT_EQ(r.text.find('\x07'), std::string::npos);
    }
    EXPECT_NE(Hcbook("show " + path).text.find("0晴\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos);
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
    EXPECT_TRUE(m.decoded.read);
    EXPECT_EQ(m.decoded.time, "2026-12-11 09:00");
    EXPECT_EQ(m.decoded.stations, 4);
    EXPECT_EQ(m.decoded.temperature, "+12.5");
    EXPECT_EQ(m.decoded.weather + m.decoded.cloud + m.decoded.road, "010");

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

// The result files by their tables: the fields the reader takes from a
// file the field book wrote, put back with the writer's own line format,
// give the file byte for byte; a field changed is read back changed, and
// one that a check value covers is caught at its line.
TEST_F(Office, EveryFieldOfTheResultFilesRoundTrips) {
    const std::string copy = ReadWholeFile(Path("I2612111.jm"));
    struct Kind {
        const char* file;
        const LineFile& f;
        const char* caught;  // the defect of a covered field changed
        std::function<std::pair<std::vector<std::string>, std::vector<office::Defect>>(
            const std::string&)>
            read;
    } kinds[] = {
        {"BM100001.ud", kMarkFile, "observation changed",
         [](const std::string& bytes) {
             office::MarkFile m = office::ReadMarkFileText(bytes, "x.ud");
             return std::make_pair(m.fields, m.defects);
         }},
        {"I2612111.ij", kIAngleFile, "differs from its protected copy",
         [&copy](const std::string& bytes) {
             office::IAngleFile a = office::ReadIAngleFileText(bytes, &copy, "x.ij");
             return std::make_pair(a.fields, a.defects);
         }},
    };
    // A value changed in its first character, into one of the same kind.
    auto change = [](const std::string& v) {
        if (v.empty()) return std::string("X");
        unsigned char c = (unsigned char)v[0];
        if (c >= 0x81) return "X" + v.substr(2);
        if (c >= '0' && c <= '9') return std::string(1, c == '9' ? '8' : char(c + 1)) + v.substr(1);
        return std::string(1, c == 'X' ? 'Y' : 'X') + v.substr(1);
    };
    // The file from its fields (GBK), formatted line by line.
    auto format = [](const LineFile& f, const std::vector<std::string>& values) {
        std::vector<const char*> v;
        for (const std::string& s : values) v.push_back(s.c_str());
        std::string out;
        char line[512];
        for (int n = 1; n <= f.lines; ++n) {
            EXPECT_GE(FormatResultLine(line, sizeof line, f, n, v.data()), 0);
            out += line;
        }
        return out;
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        const std::string original = ReadWholeFile(Path(k.file));
        auto read = k.read(original);
        ASSERT_TRUE(read.second.empty()) << read.second[0].text;
        std::vector<std::string> values;
        for (const std::string& u : read.first) values.push_back(pc::Utf8ToGbk(u));
        ASSERT_EQ(values.size(), (size_t)k.f.count);
        EXPECT_EQ(format(k.f, values), original);
        for (int i = 0; i < k.f.count; ++i) {
            SCOPED_TRACE("field " + std::to_string(i) + " \"" + read.first[i] + "\"");
            std::vector<std::string> changed = values;
            changed[i] = change(values[i]);
            auto again = k.read(format(k.f, changed));
            const int line = k.f.fields[i].line;
            if (k.f.fields[i].covered) {
                bool caught = false;
                for (const office::Defect& d : again.second)
                    caught =
                        caught || (d.line == line && d.text.find(k.caught) != std::string::npos);
                EXPECT_TRUE(caught);
            } else {
                EXPECT_TRUE(again.second.empty()) << again.second[0].text;
            }
            EXPECT_EQ(pc::Utf8ToGbk(again.first[i]), changed[i]);
        }
    }
}

// ---- the line ----

TEST_F(Office, ForwardAndReturnRunsAgainstTheLimit) {
    std::vector<office::Section> sections;
    for (const char* name :
         {"BAK32001.szd", "FWD23001.szd", "BAK21001.szd", "FWD12001.szd", "DROP00010"})
        sections.push_back(office::ReadSection(Path(name)));
    office::Runs runs = office::RunsOf(sections);
    EXPECT_EQ(runs.leftOut.size(), 1u);  // the abandoned section
    EXPECT_EQ(runs.failed, 0);
    office::LineOptions o;
    o.judging = office::JudgingOf({2}, 0, 0, nullptr);
    office::Line line = office::MakeLine(runs.runs, o);
    ASSERT_EQ(line.pairs.size(), 2u);
    const office::SectionPair& second = line.pairs[0];  // as given: BM2 -> BM3 first
    EXPECT_EQ(second.from + second.to, "BM2BM3");
    EXPECT_NEAR(second.discrepancy, -2.0, 1e-6);
    EXPECT_FALSE(second.Within());
    const office::SectionPair& first = line.pairs[1];
    EXPECT_NEAR(first.km, 0.16, 1e-9);
    EXPECT_NEAR(first.limit, 1.6, 1e-9);
    EXPECT_NEAR(first.discrepancy, -0.4, 1e-6);
    EXPECT_TRUE(first.Within());
    ASSERT_EQ(line.segments.size(), 1u);  // along the line: BM1 -> BM2 -> BM3
    EXPECT_EQ(line.segments[0].From() + line.segments[0].To(), "BM1BM3");
    EXPECT_NEAR(line.segments[0].height, 0.0083 + 0.0091, 1e-9);
}

// The made-up network on the command line: a loop, two lines meeting at D,
// a gap, a section observed again, and the projects with limits of their own.
TEST_F(Office, NetworkOnTheCommandLine) {
    std::string net;
    for (const char* n : {"AB001", "BA001", "AB002", "BC001", "CB001", "CA001", "AC001", "CD001",
                          "DC001", "ED001", "DE001", "FG001", "GF001"})
        net += " " + Path(std::string("NET") + n + ".szd");
    std::string known = g_dir + "/control.csv";
    WriteWholeFile(known, "name,height\nA,10.0000\nE,10.0082\n");
    std::string joined = net.substr(0, net.find(Path("NETFG001.szd")));
    struct Case {
        std::string args;
        int status;
        std::vector<std::string> shown;
    } cases[] = {
        {"line" + net,
         0,
         {"Judged by the order the project names (三等)", "A -> B: forward run observed 2 times",
          "using " + Path("NETAB002.szd") + " (the latest",
          "Segment 1: C -> A -> B -> C, 3 sections, 0.240 km, a loop: closes with +4.25 mm",
          "Segment 2: C -> D -> E, 2 sections, 0.160 km, total +0.00000 m",
          "Segment 3: F -> G, 1 section, 0.080 km, total +0.00410 m",
          "The segments are not joined"}},
        {"line --use NETAB001.szd" + net,
         0,
         {"using " + Path("NETAB001.szd") + " as chosen", "closes with +4.20 mm"}},
        {"line --use nothere.szd" + net, 1, {"--use nothere.szd: no such section record"}},
        {"line " + Path("FWD12001.szd") + " " + Path("BAK21001.szd") + " " +
             Changed("FWD12001.szd", [](std::vector<std::string>&) {}),
         0,
         {"the same record given 2 times", "Segment 1: BM1 -> BM2"}},
        {"line " + Path("FWD12001.szd"), 1, {"Nothing paired", "alone"}},
        {"line " + Path("OWN12001.szd") + " " + Path("OWN21001.szd"), 0, {"(四等)", "±5.66 mm"}},
        {"line " + Path("ODD12001.szd") + " " + Path("ODD21001.szd"),
         1,
         {"Not judged: the project carries its own limits", "not judged"}},
        {"line --order 4 " + Path("ODD12001.szd") + " " + Path("ODD21001.szd"), 0, {"within"}},
        {"line --limit 1 " + Path("ODD12001.szd") + " " + Path("ODD21001.szd"),
         0,
         {"±0.28 mm, within"}},
        {"accuracy" + net,
         1,
         {"M_delta = ±0.16 mm per km from 6 sections", "limit 3.00 mm, pass",
          "loop A -> B -> C -> A: W +4.25 mm, F 0.240 km, limit ±5.88 mm, within",
          "M_W = ±8.68 mm per km from 1 closure", "FAIL"}},
        {"adjust --known " + known + net,
         1,
         {"Refused: no known height reaches part of the network; the points that float: F G"}},
        // The loop closes with +4.25 mm, the line A -> C -> D -> E with -4.20 mm.
        {"adjust --known " + known + joined,
         0,
         {"  B                10.00308 m  ±1.67 mm", "  E                10.00820 m  known",
          "  C -> A: -0.00400 m over 0.080 km, v -2.11 mm", "Redundancy 2",
          "a-posteriori error per km ±7.47 mm", "χ²(2, 95%) = 5.991: pass"}},
        {"accuracy --known " + known + joined, 1, {"between benchmarks A -> C -> D -> E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        tooltest::Output r = Hcbook(c.args);
        EXPECT_EQ(r.status, c.status) << r.text;
        for (const std::string& t : c.shown)
            EXPECT_NE(r.text.find(t), std::string::npos) << t << "\n" << r.text;
    }
}

// ---- the corrections ----

// DDD.MMSSs by its digits: degrees, two digits of minutes, then seconds
// with their tenths.
double DegreesByHand(const std::string& text) {
    size_t dot = text.find('.');
    std::string digits = dot == std::string::npos ? "" : text.substr(dot + 1);
    digits.resize(5, '0');
    return std::stoi(text.substr(0, dot)) + std::stoi(digits.substr(0, 2)) / 60.0 +
           std::stoi(digits.substr(2)) / 36000.0;
}

// The example line corrected from a made-up calibration, against the
// corrections worked out here from what the reader gives (each station's
// height difference and staff temperature, the marks' latitudes as written)
// and the formulas: staff length f̄ h, staff temperature Σ ᾱ(t - t0) h per
// station with the temperature recorded last at or before it, normal
// gravity -β sin 2φ H Δφ.
TEST_F(Office, ExampleLineCorrectedAgainstAnIndependentComputation) {
    // Staff 11 by its number, staff 22 by its constant (50650).
    const double f11 = 38.0, a11 = 0.90, t11 = 20.0, f22 = 26.0, a22 = 1.30, t22 = 18.5;
    std::string cal = g_dir + "/example-staffs.csv", known = g_dir + "/example-known.csv";
    WriteWholeFile(cal,
                   "staff,f_um_per_m,alpha_1e-6_per_C,t0_C\n11,+38.0,0.90,20\n"
                   "50650,+26.0,1.30,18.5\n");
    WriteWholeFile(known, "name,height\nbm01,100.0000\nbm02,102.0800\n");
    const std::string go = LINE_EXAMPLE "/line01go.szd", bk = LINE_EXAMPLE "/line01bk.szd";

    struct Expected {
        double h, staffLength, staffTemperature, normalGravity;
    };
    std::map<std::string, Expected> expected;
    double km = 0;  // the pair's length: the mean of the two runs
    for (const std::string& path : {go, bk}) {
        office::Section s = office::ReadSection(path);
        ASSERT_TRUE(s.defects.empty()) << Defects(s);
        km += s.sums.line[0].distance / 1000 / 2;
        Expected e{0, 0, 0, 0};
        double t = NAN;
        for (const office::Station* x : s.Accepted()) {
            if (!x->temperature.empty()) t = std::stod(x->temperature);
            ASSERT_FALSE(std::isnan(t));
            e.h += x->height[0];
            e.staffTemperature += ((a11 * (t - t11) + a22 * (t - t22)) / 2) * 1e-6 * x->height[0];
        }
        e.staffLength = (f11 + f22) / 2 * 1e-6 * e.h;
        double from = DegreesByHand(s.StartLatitude()), to = DegreesByHand(s.EndLatitude());
        const double H = (100.0 + 102.08) / 2, rad = M_PI / 180;
        e.normalGravity = -0.0053024 * std::sin((from + to) * rad) * H * (to - from) * rad;
        expected[path] = e;
    }
    // Both marks carry the same recorded position: the level surfaces
    // there are taken as parallel.
    EXPECT_EQ(expected[go].normalGravity, 0.0);
    EXPECT_GT(std::fabs(expected[go].staffTemperature), 1e-6);

    tooltest::Output r =
        Hcbook("correct --json --calibration " + cal + " --known " + known + " " + go + " " + bk);
    ASSERT_EQ(r.status, 0) << r.text;
    nlohmann::json doc = nlohmann::json::parse(r.text);
    ASSERT_EQ(doc["corrections"].size(), 2u);
    std::map<std::string, double> corrected;
    for (const nlohmann::json& row : doc["corrections"]) {
        std::string file = row["file"];
        SCOPED_TRACE(file);
        ASSERT_EQ(expected.count(file), 1u);
        const Expected& e = expected[file];
        EXPECT_NEAR(row["observed_m"].get<double>(), e.h, 1e-9);
        EXPECT_NEAR(row["staff_length_mm"].get<double>(), e.staffLength * 1000, 1e-6);
        EXPECT_NEAR(row["staff_temperature_mm"].get<double>(), e.staffTemperature * 1000, 1e-6);
        EXPECT_NEAR(row["normal_gravity_mm"].get<double>(), e.normalGravity * 1000, 1e-6);
        double sum = e.staffLength + e.staffTemperature + e.normalGravity;
        EXPECT_NEAR(row["sum_mm"].get<double>(), sum * 1000, 1e-6);
        EXPECT_NEAR(row["corrected_m"].get<double>(), e.h + sum, 1e-9);
        corrected[file] = e.h + sum;
        std::string omitted = row["not_applied"];
        EXPECT_NE(omitted.find("gravity anomaly: "), std::string::npos) << omitted;
        EXPECT_NE(omitted.find("tide: "), std::string::npos) << omitted;
    }

    // The line pairs the corrected runs; --raw the observed ones.
    r = Hcbook("line --calibration " + cal + " --known " + known + " " + go + " " + bk);
    ASSERT_EQ(r.status, 0) << r.text;
    std::string pair = office::Format(
        "bm01 -> bm02: forward GO0 %+.5f m, return BK0 %+.5f m, K %.3f km, discrepancy %+.2f mm",
        corrected[go], corrected[bk], km, (corrected[go] + corrected[bk]) * 1000);
    EXPECT_NE(r.text.find(pair), std::string::npos) << pair << "\n" << r.text;
    EXPECT_NE(
        r.text.find(office::Format("bm01 -> bm02 GO0: observed %+.6f m, staff length %+.3f mm",
                                   expected[go].h, expected[go].staffLength * 1000)),
        std::string::npos)
        << r.text;
    r = Hcbook("line --raw " + go + " " + bk);
    EXPECT_NE(r.text.find(office::Format("forward GO0 %+.5f m, return BK0 %+.5f m", expected[go].h,
                                         expected[bk].h)),
              std::string::npos)
        << r.text;
}

// ---- the command line ----

TEST_F(Office, CommandLine) {
    std::string fwd = Path("FWD12001.szd"), bak = Path("BAK21001.szd");
    WriteWholeFile(g_dir + "/notes.txt",
                   "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<项目 />\n");
    std::string staffs = g_dir + "/staffs.csv";
    WriteWholeFile(staffs, "11,10,1,20\n22,10,1,20\n33,10,1,20\n");
    WriteWholeFile(g_dir + "/bad-staffs.csv", "11,10,1,20\n22,10,x,20\n");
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
        {"show " + fwd, 0, "back  basic 12000 aux 16690"},  // as typed: 12003 + 4687
        {"show " + Path("BM100001.ud"), 0, "Tied at 2026-12-11 09:00 after station 4"},
        {"show " + Path("BM100001.ud"), 0, "back upper 012311"},
        {"line " + fwd + " " + bak, 0, "within"},
        {"line " + Path("FWD23001.szd") + " " + Path("BAK32001.szd"), 1, "EXCEEDS THE LIMIT"},

        // The whole-line example the field book wrote from its key script.
        {"verify " LINE_EXAMPLE "/line01go.szd " LINE_EXAMPLE "/line01bk.szd " LINE_EXAMPLE
         "/bm0201.ud",
         0, "line01bk.szd: complete, 22 stations"},
        {"line " LINE_EXAMPLE "/line01go.szd " LINE_EXAMPLE "/line01bk.szd", 0,
         "bm01 -> bm02: forward GO0"},
        {"export --json " + fwd, 0, "\"point_name\": \"P7\""},
        {"frobnicate " + fwd, 2, "unknown command"},
        {"export --csv --json " + fwd, 2, "exclude"},
        {"verify", 2, "no file"},
        {"verify " + g_dir + "/missing.szd", 1, "missing.szd: cannot be read: No such file"},
        {"verify " + Path("BM100001.ud"), 0, "not covered by the check values: the point name"},
        {"verify " + g_dir + "/notes.txt", 1, "notes.txt: not a section record file"},
        {"verify --known=x.csv " + fwd, 2, "verify takes no option --known"},
        {"adjust " + fwd, 2, "adjust needs --known"},
        {"adjust --known " + g_dir + "/nothere.csv " + fwd, 2, "nothere.csv: cannot be read"},
        {"report " + fwd, 2, "report needs -o"},
        {"line --order 5 " + fwd, 2, "--order takes 1, 2, 3 or 4"},
        {"export --table=nothing " + fwd, 2, "unknown table"},
        // The staffs of the fixtures are 11 and 22; they record no position.
        {"correct " + fwd, 1, "staff length       not applied: no staff calibration given"},
        {"correct --calibration " + staffs + " " + fwd + " " + bak, 1,
         "normal gravity     not applied: the record holds no position of BM1"},
        {"correct --calibration " + staffs + " " + fwd, 1,
         "Calibration of staff 33: no section has that staff"},
        {"correct --csv --calibration " + staffs + " " + fwd, 1,
         "file,section_mark,from_point,to_point,stations,length_km,observed_m,staff_length_mm,"},
        {"line --calibration " + staffs + " " + fwd + " " + bak, 0,
         "    not applied: normal gravity: the record holds no position of BM1"},
        {"line " + fwd + " " + bak, 0,
         "not applied to any section: staff length, staff temperature: no staff calibration "
         "given (--calibration CAL)"},
        {"accuracy --raw " + fwd + " " + bak, 0, "Height differences as observed (--raw)"},
        {"line --raw --calibration " + staffs + " " + fwd, 2, "exclude each other"},
        {"correct --calibration " + g_dir + "/bad-staffs.csv " + fwd, 2,
         "bad-staffs.csv: line 2: α 'x' is not a number"},
        {"correct --calibration " + g_dir + "/nothere.csv " + fwd, 2,
         "nothere.csv: cannot be read"},
        {"verify --raw " + fwd, 2, "verify takes no option --raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        tooltest::Output r = Hcbook(c.args);
        EXPECT_EQ(r.status, c.status) << r.text;
        EXPECT_NE(r.text.find(c.shown), std::string::npos) << r.text;
    }
}

// CSV by RFC 4180, one table per file: a row per accepted station (the one
// taken back is not there), the events, the mark result; GeoJSON of the
// marks with positions; the profile picture with every station.
TEST_F(Office, ExportsAndProfile) {
    std::string dir = g_dir + "/tables";
    fs::create_directories(dir);
    tooltest::Output r =
        Hcbook("export --csv -o " + dir + " " + Path("FWD12001.szd") + " " + Path("BM100001.ud"));
    ASSERT_EQ(r.status, 0) << r.text;
    std::string stations = ReadWholeFile(dir + "/stations.csv");
    std::vector<std::string> rows = Lines(stations);
    ASSERT_EQ(rows.size(), 5u) << stations;
    EXPECT_EQ(rows[0].rfind("file,section_mark,from_point,to_point,station,line,point_name,time,"
                            "staff_temperature_C,reading_unit_mm,back_upper_wire_mm,",
                            0),
              0u);
    EXPECT_NE(rows[0].find(",back_aux_typed_mm,back_aux_reduced_mm,back_staff_constant_mm,"),
              std::string::npos);
    EXPECT_EQ(rows[4].rfind(Path("FWD12001.szd") + ",GO0,BM1,BM2,4,,,09:00:00,,0.05,", 0), 0u)
        << rows[4];
    EXPECT_EQ(rows[4].back(), '\r');  // CRLF
    EXPECT_EQ(Lines(ReadWholeFile(dir + "/events.csv")).size(), 1u + 12u);
    EXPECT_EQ(Lines(ReadWholeFile(dir + "/marks.csv")).size(), 2u);
    EXPECT_EQ(Lines(ReadWholeFile(dir + "/iangles.csv")).size(), 1u);

    // A write that fails leaves what was there: no file named after a
    // missing folder, an old report untouched, no half-written file.
    std::string missing = g_dir + "/no-such-folder";
    r = Hcbook("export --csv -o " + missing + " " + Path("FWD12001.szd"));
    EXPECT_EQ(r.status, 1) << r.text;
    EXPECT_FALSE(fs::exists(missing));
    std::string locked = g_dir + "/locked", report = locked + "/kept.html";
    fs::create_directories(locked);
    WriteWholeFile(report, "old report");
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
    r = Hcbook("report -o " + report + " " + Path("FWD12001.szd"));
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    if (getuid() != 0) {  // root writes anywhere
        EXPECT_EQ(r.status, 1) << r.text;
        EXPECT_EQ(ReadWholeFile(report), "old report");
        EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
    }

    r = Hcbook("export --geojson " LINE_EXAMPLE "/line01go.szd");
    EXPECT_NE(r.text.find("\"FeatureCollection\""), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("114.33333333"), std::string::npos) << r.text;  // 114.2: 114°20'

    std::string svg = g_dir + "/profile.svg";
    r = Hcbook("line --svg=" + svg + " " + Path("FWD12001.szd") + " " + Path("BAK21001.szd"));
    ASSERT_EQ(r.status, 0) << r.text;
    std::string pic = ReadWholeFile(svg);
    EXPECT_NE(pic.find("<polyline"), std::string::npos);
    EXPECT_NE(pic.find(">BM2 +0.0083</text>"), std::string::npos) << pic;
    EXPECT_NE(pic.find("<title>station 3:"), std::string::npos) << pic;

    for (const char* command :
         {"verify", "show", "export", "correct", "line", "accuracy", "adjust", "report"}) {
        r = Hcbook(std::string(command) + " --help");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.text.rfind(std::string("Usage: hcbook ") + command, 0), 0u) << r.text;
    }
}

}  // namespace
