// A whole leveling line end to end: the key script of a forward and a return
// section over a known profile (line_generator.h) runs through the field
// book on the simulated terminal, and every file it writes is read back with
// the terminal's own decoders, the check-value chain followed line by line.
// The sections must say what the observer typed, their summaries must hold
// the profile's height difference within the reading noise, and forward and
// return must close within the second-order limit of ±4√K mm.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codec.h"
#include "harness.h"
#include "htmain.h"
#include "line_generator.h"
#include "recordscan.h"
#include "section_rig.h"
#include "utils.h"
#include "../whole_file.h"

namespace {

// A line of the generator with the special operations that it switches on
// by default (those the field book offers).
line::Options LineOptions(uint32_t seed, int stations) {
    line::Options o;
    o.seed = seed;
    o.stations = stations;
    return o;
}

// The example kept in the README.
const char kExampleDir[] = QZ_SOURCE_DIR "/docs/line";
const uint32_t kExampleSeed = 1;

using section_rig::Attr;  // "<none>" when the line has no such attribute
using section_rig::StartsWith;

double Number(const std::string& text) { return atof(text.c_str()); }

// Event parameters are written with six significant digits ("%lg"); height
// differences here stay below 1 m.
const double kParam = 1e-6;

// Ten readings of a station as the record file keeps them, in index order
// (upper, lower, basic, auxiliary, distance; back then front).
struct Readings {
    long v[10] = {};
    double backDistance = 0, frontDistance = 0;
    bool ok = false;

    // From "basic aux upper lower distance" twice (the record's order).
    static Readings Parse(const std::string& text) {
        Readings r;
        int n = sscanf(text.c_str(), "%ld %ld %ld %ld %lf %ld %ld %ld %ld %lf", &r.v[2], &r.v[3],
                       &r.v[0], &r.v[1], &r.backDistance, &r.v[7], &r.v[8], &r.v[5], &r.v[6],
                       &r.frontDistance);
        r.ok = n == 10;
        return r;
    }
    static Readings Of(const line::Observation& o) {
        Readings r;
        o.Stored(r.v, &r.backDistance, &r.frontDistance);
        r.ok = true;
        return r;
    }
    double Height() const {
        return (double)(v[2] + v[3] - v[7] - v[8]) * 0.5 * line::kScaleUnit / 1000;
    }
    std::string Text() const {
        char b[160];
        snprintf(b, sizeof b, "%ld %ld %ld %ld %.2f %ld %ld %ld %ld %.2f", v[2], v[3], v[0], v[1],
                 backDistance, v[7], v[8], v[5], v[6], frontDistance);
        return b;
    }
};

// The two stations of an event's content "<数据 标志="...">A B</数据>".
std::vector<Readings> ContentStations(const std::string& content) {
    std::vector<Readings> out;
    size_t a = content.find('>'), b = content.rfind("</");
    if (a == std::string::npos || b == std::string::npos || b < a) return out;
    std::istringstream words(content.substr(a + 1, b - a - 1));
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    for (size_t i = 0; i + 10 <= w.size(); i += 10) {
        std::string text;
        for (size_t j = i; j < i + 10; ++j) text += w[j] + " ";
        out.push_back(Readings::Parse(text));
    }
    return out;
}

// One element of a record file after it was read back.
struct Element {
    std::string line;     // its tagged line
    std::string plain;    // its decoded check text (station: the decoded data)
    std::string content;  // an event's decoded content
    int station = 0;      // number of a station element
};

// A record file read back line by line: every check text decoded with the
// chain that the head starts (加密校验) and each line moves on, the chain
// found by the terminal's reader at each line agreeing with it.
struct Record {
    std::vector<Element> elements;  // events and stations, in order
    Element summary;
    std::string error;  // what did not read back

    bool IsEvent(const Element& e) const { return StartsWith(e.line, "<观测事件"); }
    std::vector<const Element*> Events(const std::string& mark) const {
        std::vector<const Element*> out;
        for (const Element& e : elements)
            if (IsEvent(e) && Trimmed(Attr(e.line, "标记")) == mark) out.push_back(&e);
        return out;
    }
    static std::string Trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The last element of each station number, as the section counts them.
    std::map<int, Readings> Stations() const {
        std::map<int, Readings> out;
        for (const Element& e : elements)
            if (e.station) out[e.station] = Readings::Parse(e.plain);
        return out;
    }
};

Record ReadBack(const std::string& bytes) {
    Record r;
    std::istringstream in(bytes);
    std::string line;
    short chain = 0;
    int number = 0;
    Element* open = nullptr;  // an event awaiting its content
    auto fail = [&](const std::string& why) {
        if (r.error.empty()) r.error = "line " + std::to_string(number) + ": " + why;
    };
    auto decode = [&](const std::string& text) {
        std::vector<char> out(kCodecMaxPlain + 1);
        if (base64_decode(text.c_str(), out.data(), out.size(), &chain) < 0) {
            fail("a check text does not decode");
            return std::string();
        }
        return std::string(out.data());
    };
    bool ended = false;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line != "<?xml version=\"1.0\" encoding=\"gb2312\" ?>") fail("no declaration");
            continue;
        }
        if (ended) fail("text after the closing tag");
        if (StartsWith(line, "<测段 ")) {
            chain = (short)atoi(Attr(line, "加密校验").c_str());
            decode(Attr(line, "加密数据"));
        } else if (StartsWith(line, "<测站")) {
            Element e;
            e.line = line;
            e.station = atoi(Attr(line, "编号").c_str());
            size_t a = line.find('>') + 1;
            size_t end = line.find(' ', a);
            std::vector<char> data(line.begin() + a,
                                   end == std::string::npos ? line.end() : line.begin() + end);
            data.push_back(0);
            if (!UnEncyptStr(data.data(), e.station, &chain)) fail("a station does not decode");
            e.plain = data.data();
            r.elements.push_back(e);
        } else if (StartsWith(line, "<观测事件")) {
            Element e;
            e.line = line;
            if (Attr(line, "加密数据") != "<none>") e.plain = decode(Attr(line, "加密数据"));
            r.elements.push_back(e);
            open = line.find("/>") == std::string::npos ? &r.elements.back() : nullptr;
        } else if (StartsWith(line, "<测段小结")) {
            r.summary.line = line;
            r.summary.plain = decode(Attr(line, "加密数据"));
        } else if (line == "</测段>") {
            ended = true;
        } else if (line[0] != '<') {
            if (!open) fail("a content line outside an event");
            if (open) open->content = decode(line);
            open = nullptr;
        } else if (Attr(line, "加密数据") != "<none>") {
            decode(Attr(line, "加密数据"));  // the project block's records
        }
        // The terminal's reader finds the same chain value at the end of the
        // line (lines without one carry it on).
        short found = chain;
        RecordLineChain(line.c_str(), &found);
        if (found != chain) fail("the chain value at the end of the line is not the chain");
    }
    if (!ended) fail("no closing tag");
    if (r.summary.line.empty()) fail("no summary");
    return r;
}

// 4σ of the sum of n station height differences from the reading model:
// each is half the sum of four scale readings, each with the noise and the
// rounding to a reading unit; m.
double NoiseBound(int stations) {
    double perReading = line::kScaleSigma * line::kScaleSigma + 1.0 / 12;
    double perStation = 0.5 * line::kScaleUnit * sqrt(4 * perReading) / 1000;
    // The averaged readings of a river crossing are rounded once more.
    return 4 * perStation * sqrt((double)stations) + 0.05e-3;
}

class LineRig : public ::testing::Test {
  protected:
    sim::Harness h;

    std::string File(const std::string& name) { return ReadWholeFile(h.Root() + "/" + name); }

    // Plays the line's key script through the field book.
    void Observe(const line::Line& plan) {
        sim::Run run = h.Play(plan.keys, [] { return htmain(); });
        ASSERT_FALSE(run.exhausted) << run.Render();
        EXPECT_LT(run.FirstShowing("尚未提供"), 0) << run.Render();
    }

    // The checks of one section against its plan.
    void CheckRun(const line::Run& run, const Record& rec) {
        SCOPED_TRACE(run.file);
        EXPECT_EQ(rec.error, "");
        const int n = (int)run.stations.size();

        // Every station as observed (the crossing: the mean of its two
        // observations), read back with the reader the section uses.
        std::map<int, Readings> stations = rec.Stations();
        EXPECT_EQ((int)stations.size(), n);
        double height = 0, distance = 0, diffSum = 0;
        for (const line::Station& st : run.stations) {
            SCOPED_TRACE("station " + std::to_string(st.number));
            char text[kSystemBufSize];
            EXPECT_TRUE(ReadStationText((".\\dataszd\\" + run.file + ".szd").c_str(), st.number,
                                        text, sizeof text));
            Readings got = Readings::Parse(text);
            EXPECT_TRUE(got.ok) << text;
            EXPECT_EQ(got.Text(), stations[st.number].Text());
            Readings want = Readings::Of(st.obs);
            if (st.kind == line::RiverCrossing) {
                Readings second = Readings::Of(st.second);
                for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
                    EXPECT_LE(fabs(got.v[i] - 0.5 * (want.v[i] + second.v[i])), 0.5) << i;
            } else {
                EXPECT_EQ(got.Text(), want.Text());
            }
            height += got.Height();
            distance += got.backDistance + got.frontDistance;
            diffSum += got.backDistance - got.frontDistance;
        }

        // The summary holds the sums of its stations and counts its events,
        // and its check text says what its attributes say.
        const std::string& s = rec.summary.line;
        std::string km = Attr(s, "距离");
        EXPECT_EQ(rec.summary.plain, Attr(s, "视距累差") + " " + Attr(s, "高差") + " " +
                                         km.substr(0, km.find("km")) + " " + Attr(s, "错站数") +
                                         " " + Attr(s, "退站数") + " " + Attr(s, "事件数") + " " +
                                         Attr(s, "测站数"));
        EXPECT_EQ(atoi(Attr(s, "测站数").c_str()), n);
        EXPECT_NEAR(Number(Attr(s, "高差")), height, 0.6e-5);
        EXPECT_NEAR(Number(Attr(s, "距离")), distance / 1000, 0.0051);
        EXPECT_NEAR(Number(Attr(s, "视距累差")), diffSum, 1e-6);
        EXPECT_EQ(atoi(Attr(s, "错站数").c_str()), run.failedStation ? 1 : 0);
        EXPECT_EQ(atoi(Attr(s, "退站数").c_str()), run.rollbackStation ? 1 : 0);
        int events = 0;
        for (const Element& e : rec.elements) events += rec.IsEvent(e);
        EXPECT_EQ(atoi(Attr(s, "事件数").c_str()), events);
        EXPECT_EQ(Record::Trimmed(Attr(rec.elements.front().line, "标记")),
                  run.forward ? "GO0" : "BK0");
        EXPECT_EQ(Record::Trimmed(Attr(rec.elements.back().line, "标记")), "EN");

        // The special operations left their events where they happened.
        EXPECT_EQ(rec.Events("B1").size(), run.rollbackStation ? 1u : 0u);
        if (run.rollbackStation) {
            const Element* b1 = rec.Events("B1")[0];
            std::vector<Readings> gone = ContentStations(b1->content);
            ASSERT_EQ(gone.size(), 1u) << b1->content;
            EXPECT_EQ(gone[0].Text(), Readings::Of(run.rolledBack).Text());
        }
        EXPECT_EQ(rec.Events("ST").size(), run.interimStation ? 1u : 0u);
        EXPECT_EQ(rec.Events("C1").size(), run.interimStation ? 1u : 0u);
        if (run.interimStation) {
            const line::Station& last = run.stations[run.interimStation - 1];
            const line::Station& before = run.stations[run.interimStation - 2];
            const std::string& st = rec.Events("ST")[0]->line;
            EXPECT_NEAR(Number(Attr(st, "参数1")), last.obs.Height(), kParam);
            EXPECT_NEAR(Number(Attr(st, "参数2")), before.obs.Height(), kParam);
            const Element* c1 = rec.Events("C1")[0];
            EXPECT_NEAR(Number(Attr(c1->line, "参数1")), run.interimCheck.Height(), kParam);
            EXPECT_LE(fabs(run.interimCheck.Height() - last.obs.Height()), 1.0e-3);
            std::vector<Readings> again = ContentStations(c1->content);
            ASSERT_EQ(again.size(), 1u) << c1->content;
            EXPECT_EQ(again[0].Text(), Readings::Of(run.interimCheck).Text());
        }
        EXPECT_EQ(rec.Events("TR").size(), run.riverStation ? 1u : 0u);
        if (run.riverStation) {
            // The "TR" event comes right before the averaged station.
            size_t i = 0;
            while (i < rec.elements.size() && rec.elements[i].station != run.riverStation) ++i;
            ASSERT_GT(i, 0u);
            ASSERT_LT(i, rec.elements.size());
            const Element& tr = rec.elements[i - 1];
            EXPECT_EQ(Record::Trimmed(Attr(tr.line, "标记")), "TR");
            EXPECT_NEAR(Number(Attr(tr.line, "参数1")), stations[run.riverStation].Height(),
                        kParam);
            const line::Station& st = run.stations[run.riverStation - 1];
            std::vector<Readings> both = ContentStations(tr.content);
            ASSERT_EQ(both.size(), 2u) << tr.content;
            EXPECT_EQ(both[0].Text(), Readings::Of(st.obs).Text());
            EXPECT_EQ(both[1].Text(), Readings::Of(st.second).Text());
        }

        // The profile's height difference within the reading noise.
        EXPECT_NEAR(Number(Attr(s, "高差")), run.trueHeight, NoiseBound(n))
            << "true " << run.trueHeight << " m over " << n << " stations";
    }

    void CheckMarks(const line::Line& plan, const Record& back) {
        const line::Marks& m = plan.marks;
        EXPECT_EQ(back.Events("UD").size(), m.done ? 1u : 0u);
        if (!m.done) return;
        const Element* ud = back.Events("UD")[0];
        double mean = 0.5 * (m.first.Height() + m.second.Height());
        EXPECT_NEAR(Number(Attr(ud->line, "参数1")), mean, 0.6e-5);
        EXPECT_NEAR(mean, m.trueHeight, NoiseBound(1));
        std::vector<Readings> both = ContentStations(ud->content);
        ASSERT_EQ(both.size(), 2u) << ud->content;
        EXPECT_EQ(both[0].Text(), Readings::Of(m.first).Text());
        EXPECT_EQ(both[1].Text(), Readings::Of(m.second).Text());

        // The mark file: its two observation lines decode in their order
        // (back upper, lower, basic, front basic, upper, lower, auxiliary,
        // back auxiliary), on a chain of their own.
        std::istringstream in(File("dataszd/" + m.point + "01.ud"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[0], m.point);
        short chain = 0;
        const line::Observation* obs[] = {&m.first, &m.second};
        for (int k = 1; k <= 2; ++k) {
            std::vector<char> text(lines[3 + k].begin(), lines[3 + k].end());
            text.push_back(0);
            ASSERT_TRUE(UnEncyptStr(text.data(), k, &chain)) << k;
            Readings r = Readings::Of(*obs[k - 1]);
            char want[80];
            snprintf(want, sizeof want, "%03d%06ld%06ld%06ld%06ld%06ld%06ld%06ld%06ld", k, r.v[0],
                     r.v[1], r.v[2], r.v[7], r.v[5], r.v[6], r.v[8], r.v[3]);
            EXPECT_EQ(std::string(text.data()), want);
        }
        char last[32];
        snprintf(last, sizeof last, "%.5fm", Number(Attr(ud->line, "参数1")));
        EXPECT_EQ(lines[7], last);
    }

    // The whole line: both sections read back and agree with the plan and
    // with each other.
    void CheckLine(const line::Line& plan) {
        double h[2] = {0, 0}, km[2] = {0, 0};
        Record records[2];
        for (int r = 0; r < 2; ++r) {
            const line::Run& run = plan.runs[r];
            std::string bytes = File("dataszd/" + run.file + ".szd");
            EXPECT_FALSE(bytes.empty()) << run.file;
            EXPECT_EQ(File("szdbak/" + run.file + ".szd"), bytes) << "backup of " << run.file;
            records[r] = ReadBack(bytes);
            CheckRun(run, records[r]);
            h[r] = Number(Attr(records[r].summary.line, "高差"));
            km[r] = Number(Attr(records[r].summary.line, "距离"));
        }
        EXPECT_EQ(records[0].Events("UD").size(), 0u);
        CheckMarks(plan, records[1]);
        // Forward and return close within ±4√K mm, K the mean length in km.
        double k = 0.5 * (km[0] + km[1]);
        EXPECT_GT(k, 0.8);
        EXPECT_LE(fabs(h[0] + h[1]) * 1000, 4 * sqrt(k))
            << "forward " << h[0] << " m, return " << h[1] << " m, " << k << " km";
    }
};

class WholeLine : public LineRig, public ::testing::WithParamInterface<std::pair<uint32_t, int>> {};

TEST_P(WholeLine, ForwardAndReturnCloseOnTheProfile) {
    line::Line plan = line::Make(LineOptions(GetParam().first, GetParam().second));
    Observe(plan);
    CheckLine(plan);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeLine,
                         ::testing::Values(std::make_pair(kExampleSeed, 22), std::make_pair(2u, 20),
                                           std::make_pair(3u, 26)));

// The example of the README is the generator's line for its seed, and the
// record files kept with it are those that its key script writes.
TEST_F(LineRig, TheReadmeExampleIsCurrent) {
    line::Line plan = line::Make(LineOptions(kExampleSeed, 22));
    ASSERT_EQ(ReadWholeFile(std::string(kExampleDir) + "/line.keys"), plan.keys)
        << "regenerate docs/line (see the README)";
    Observe(plan);
    for (const line::Run& run : plan.runs) {
        SCOPED_TRACE(run.file);
        Record kept = ReadBack(ReadWholeFile(std::string(kExampleDir) + "/" + run.file + ".szd"));
        Record made = ReadBack(File("dataszd/" + run.file + ".szd"));
        EXPECT_EQ(kept.error, "");
        ASSERT_EQ(kept.elements.size(), made.elements.size());
        for (size_t i = 0; i < kept.elements.size(); ++i) {
            EXPECT_EQ(kept.elements[i].station, made.elements[i].station) << i;
            EXPECT_EQ(kept.elements[i].content, made.elements[i].content) << i;
        }
        std::map<int, Readings> a = kept.Stations(), b = made.Stations();
        for (auto& s : a) EXPECT_EQ(s.second.Text(), b[s.first].Text()) << s.first;
        EXPECT_EQ(Attr(kept.summary.line, "高差"), Attr(made.summary.line, "高差"));
    }
}

}  // namespace
