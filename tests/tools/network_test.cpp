// The office's figures on made-up lines and networks, built directly as
// runs of the section model: pairing, repeats and segments, the accuracy
// figures, the adjustment (against results computed by hand), the
// corrections of the height differences (worked by hand), the profile's
// labels, the control files and the exports' formats.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "accuracy.h"
#include "adjust.h"
#include "corrections.h"
#include "exports.h"
#include "known.h"
#include "line.h"
#include "profile.h"
#include "runs.h"

namespace {

using namespace office;

// A run of `km` from `from` to `to` measuring `mm` mm; forward unless the
// mark says otherwise.
office::Run R(const std::string& file, const std::string& from, const std::string& to, double mm,
              double km, const std::string& mark = "GO0",
              const std::string& started = "202601010800") {
    static int input = 0;
    office::Run r;
    r.file = file;
    r.identity = file;
    r.mark = mark;
    r.forward = mark[0] == 'G' || mark[1] == 'G';
    r.observation = mark[2] - '0' + 1;
    r.from = from;
    r.to = to;
    r.started = started;
    r.order = 2;
    r.length = km * 1000;
    r.dh.observed = mm / 1000;
    // Two stations of equal length, the height difference split evenly.
    r.stations = {{1, km * 500, mm / 2000}, {2, km * 1000, mm / 1000}};
    r.input = ++input;
    return r;
}

// A section observed forward (mm) and back (-mm + off), both `km` long.
std::vector<office::Run> Both(const std::string& from, const std::string& to, double mm, double km,
                              double off = 0) {
    return {R(from + to + ".go", from, to, mm, km),
            R(to + from + ".bk", to, from, -mm + off, km, "BK0")};
}

Line Make(const std::vector<std::vector<office::Run>>& parts, LineOptions o = LineOptions()) {
    std::vector<office::Run> runs;
    for (const auto& p : parts) runs.insert(runs.end(), p.begin(), p.end());
    if (!o.judging.Judged()) o.judging = JudgingOf({2}, 0, 0, nullptr);
    return MakeLine(runs, o);
}

std::string Path(const Segment& s) {
    std::string p = s.From();
    for (const Leg& l : s.legs) p += ">" + l.to;
    return p;
}

Known K(std::initializer_list<std::pair<const char*, double>> points) {
    Known k;
    for (const auto& p : points) k.points.push_back({p.first, p.second, 0});
    return k;
}

// ---- the line ----

TEST(Line, PairsAgainstTheLimit) {
    // K = 4 km: 4 sqrt(4) = 8 mm second order.
    Line line = Make({Both("A", "B", 1000.0, 4.0, 7.0), Both("B", "C", 500.0, 4.0, -9.0)});
    ASSERT_EQ(line.pairs.size(), 2u);
    EXPECT_NEAR(line.pairs[0].discrepancy, 7.0, 1e-9);
    EXPECT_NEAR(line.pairs[0].limit, 8.0, 1e-9);
    EXPECT_TRUE(line.pairs[0].Within());
    EXPECT_NEAR(line.pairs[0].mean, 0.9965, 1e-12);  // (1.000 + 0.993) / 2
    EXPECT_FALSE(line.pairs[1].Within());
    ASSERT_EQ(line.segments.size(), 1u);
    EXPECT_EQ(Path(line.segments[0]), "A>B>C");
    EXPECT_NEAR(line.segments[0].height, 0.9965 + 0.5045, 1e-12);
    EXPECT_NEAR(line.segments[0].km, 8.0, 1e-12);
}

// What the line uses is the corrected height difference.
TEST(Line, UsesTheCorrectedHeightDifference) {
    std::vector<office::Run> runs = Both("A", "B", 1000.0, 1.0);
    runs[0].dh.corrections.push_back({"staff length", 0.0004, ""});
    Line line = Make({runs});
    EXPECT_NEAR(line.pairs[0].hForward, 1.0004, 1e-12);
    EXPECT_NEAR(line.pairs[0].discrepancy, 0.4, 1e-9);
}

// A gap, a loop, two lines meeting at a benchmark and a junction: where
// segments begin and end, and that no total bridges a gap.
TEST(Line, Segments) {
    struct Case {
        const char* what;
        std::vector<std::vector<office::Run>> parts;
        std::vector<std::string> paths;
        std::vector<bool> loops;
    } cases[] = {
        {"a gap between B and C",
         {Both("A", "B", 10, 1), Both("C", "D", 20, 1)},
         {"A>B", "C>D"},
         {false, false}},
        {"a loop",
         {Both("A", "B", 10, 1), Both("B", "C", 20, 1), Both("C", "A", -27, 1)},
         {"A>B>C>A"},
         {true}},
        {"two lines meeting at the benchmark M, one observed towards it",
         {Both("A", "B", 10, 1), Both("B", "M", 20, 1), Both("E", "M", 5, 1)},
         {"A>B>M>E"},
         {false}},
        {"three lines meeting at J",
         {Both("A", "J", 10, 1), Both("J", "B", 20, 1), Both("J", "C", 5, 1)},
         {"A>J", "J>B", "J>C"},
         {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line line = Make(c.parts);
        ASSERT_EQ(line.segments.size(), c.paths.size());
        for (size_t k = 0; k < c.paths.size(); ++k) {
            EXPECT_EQ(Path(line.segments[k]), c.paths[k]);
            EXPECT_EQ(line.segments[k].loop, c.loops[k]);
        }
    }
    // The totals: the loop's is its closure; a leg passed against its run's
    // direction counts with the opposite sign.
    Line loop = Make({Both("A", "B", 10, 1), Both("B", "C", 20, 1), Both("C", "A", -27, 1)});
    EXPECT_NEAR(loop.segments[0].height * 1000, 3.0, 1e-9);
    Line meet = Make({Both("A", "B", 10, 1), Both("B", "M", 20, 1), Both("E", "M", 5, 1)});
    EXPECT_NEAR(meet.segments[0].height * 1000, 25.0, 1e-9);
    EXPECT_TRUE(meet.segments[0].legs[2].reversed);
}

// A record given twice counts once; a section observed again uses the
// latest observation unless the user names another; a return run in the
// forward run's direction, and a run without its partner, are reported.
TEST(Line, RepeatsAndInconsistencies) {
    std::vector<office::Run> ab = Both("A", "B", 10, 1);
    office::Run copy = ab[0];
    copy.file = "copy.go";  // the same record under another name
    office::Run again = R("again.go", "A", "B", 12, 1, "RG1", "202601020800");
    Line line = Make({ab, {copy, again}});
    ASSERT_EQ(line.pairs.size(), 1u);
    EXPECT_EQ(line.runs[line.pairs[0].forward].file, "again.go");
    ASSERT_EQ(line.repeats.size(), 2u);
    EXPECT_TRUE(line.repeats[0].copies);
    EXPECT_EQ(line.runs[line.repeats[0].used].file, "AB.go");
    EXPECT_FALSE(line.repeats[1].copies);
    EXPECT_EQ(line.repeats[1].runs.size(), 2u);

    LineOptions choose;
    choose.use = {"AB.go"};
    line = Make({ab, {again}}, choose);
    EXPECT_EQ(line.runs[line.pairs[0].forward].file, "AB.go");
    EXPECT_TRUE(line.repeats[0].chosen);

    office::Run wrong = R("wrong.bk", "A", "B", 10, 1, "BK0");
    office::Run alone = R("alone.go", "B", "C", 10, 1);
    line = Make({ab, {wrong, alone}});
    ASSERT_EQ(line.problems.size(), 1u);
    EXPECT_NE(line.problems[0].find("wrong.bk: return run A -> B in the direction"),
              std::string::npos);
    ASSERT_EQ(line.unpaired.size(), 1u);
    EXPECT_EQ(line.runs[line.unpaired[0]].file, "alone.go");
    EXPECT_EQ(line.segments.size(), 1u);  // the lone run is no part of a segment
}

TEST(Judging, OrderAndLimit) {
    std::string why;
    struct Case {
        std::vector<int> orders;
        int order;
        double limit, factor;
    } cases[] = {
        {{3, 3}, 0, 0, 12},   // the projects' order
        {{3, 3}, 1, 0, 1.8},  // --order
        {{2}, 0, 6, 6},       // --limit
        {{2, 4}, 0, 0, 0},    // different orders: not judged
        {{0}, 0, 0, 0},       // a project's own limits naming no order
        {{0}, 4, 0, 20},
    };
    for (const Case& c : cases) {
        Judging j = JudgingOf(c.orders, c.order, c.limit, &why);
        EXPECT_EQ(j.pairFactor, c.factor) << c.order << " " << c.limit;
    }
    JudgingOf({2, 4}, 0, 0, &why);
    EXPECT_NE(why.find("different orders"), std::string::npos);
}

// ---- accuracy ----

// Discrepancies of 2, -3 and 1 mm over 1, 2 and 0.5 km:
// [dd/R] = 4 + 4.5 + 2 = 10.5, M_delta = sqrt(10.5 / 12) = 0.935 mm.
TEST(Accuracy, MDeltaByHand) {
    Line line = Make(
        {Both("A", "B", 100, 1.0, 2), Both("B", "C", 100, 2.0, -3), Both("C", "D", 100, 0.5, 1)});
    Accuracy a = AccuracyOf(line, Known());
    EXPECT_EQ(a.n, 3);
    EXPECT_NEAR(a.sumDelta, 10.5, 1e-9);
    EXPECT_NEAR(a.mDelta, 0.935414, 1e-6);
    EXPECT_TRUE(a.DeltaWithin());  // second order: 1.0 mm
    line.judging = JudgingOf({1}, 0, 0, nullptr);
    EXPECT_FALSE(AccuracyOf(line, Known()).DeltaWithin());  // first order: 0.45 mm
    EXPECT_TRUE(a.closures.empty());
}

// A loop of 4 km closing with -6 mm, and with known heights the line
// between them closing with +3 mm over 6 km: M_W = sqrt((9 + 1.5) / 2).
TEST(Accuracy, ClosuresOfLoopsAndBenchmarks) {
    Line loop = Make({Both("A", "B", 1000, 1), Both("B", "C", 2000, 1), Both("A", "C", 3006, 2)});
    Accuracy a = AccuracyOf(loop, Known());
    ASSERT_EQ(a.closures.size(), 1u);
    EXPECT_TRUE(a.closures[0].loop);
    EXPECT_NEAR(std::fabs(a.closures[0].w), 6.0, 1e-6);
    EXPECT_NEAR(a.closures[0].km, 4.0, 1e-9);
    EXPECT_NEAR(a.mW, 3.0, 1e-6);
    EXPECT_NEAR(a.closures[0].limit, 8.0, 1e-9);  // 4 sqrt(4)

    Line both = Make({Both("A", "B", 1000, 1), Both("B", "C", 2000, 1), Both("A", "C", 3006, 2),
                      Both("K1", "P", 1001, 1), Both("P", "Q", 1001, 2), Both("Q", "K2", 1001, 3)});
    a = AccuracyOf(both, K({{"K1", 10.0}, {"K2", 13.0}}));
    ASSERT_EQ(a.closures.size(), 2u);
    const Closure& line = a.closures[0].loop ? a.closures[1] : a.closures[0];
    EXPECT_FALSE(line.loop);
    EXPECT_NEAR(line.w, 3.0, 1e-6);
    EXPECT_NEAR(line.km, 6.0, 1e-9);
    ASSERT_EQ(line.points.size(), 4u);
    EXPECT_EQ(line.points.front() + line.points.back(), "K1K2");
    EXPECT_NEAR(a.mW, std::sqrt((36.0 / 4 + 9.0 / 6) / 2), 1e-6);
}

// ---- the adjustment ----

// A known 100 m; A->B +1.000 m (1 km), B->C +2.000 m (1 km), A->C +3.006 m
// (2 km). By hand: the loop's -6 mm go back in proportion to the lengths,
// B = 101.0015, C = 103.0030; [pvv] = 1.5²/1 + 1.5²/1 + 3²/2 = 9, one
// redundant observation, sigma0 = 3 mm; N = [[2, -1], [-1, 1.5]], its
// inverse [[0.75, 0.5], [0.5, 1]]: sigma_B = 3 sqrt(0.75), sigma_C = 3.
TEST(Adjust, SmallNetworkByHand) {
    Line line = Make({Both("A", "B", 1000, 1), Both("B", "C", 2000, 1), Both("A", "C", 3006, 2)});
    Adjustment a = Adjust(line, K({{"A", 100.0}}), 2.0);
    ASSERT_TRUE(a.done) << a.refusal;
    EXPECT_NEAR(a.Find("B")->height, 101.0015, 1e-9);
    EXPECT_NEAR(a.Find("C")->height, 103.0030, 1e-9);
    EXPECT_NEAR(a.Find("B")->sigma, 2.598076, 1e-6);
    EXPECT_NEAR(a.Find("C")->sigma, 3.0, 1e-6);
    EXPECT_TRUE(a.Find("A")->known);
    EXPECT_EQ(a.redundancy, 1);
    EXPECT_NEAR(a.vtpv, 9.0, 1e-6);
    EXPECT_NEAR(a.sigma0, 3.0, 1e-6);
    double v[] = {1.5, 1.5, -3.0};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.observations[k].residual, v[k], 1e-6);
    // Global test: 9 / 2² = 2.25 against chi²(1, 95 %) = 3.841.
    EXPECT_TRUE(a.tested);
    EXPECT_NEAR(a.chi2, 2.25, 1e-9);
    EXPECT_NEAR(a.chi2Bound, 3.841459, 1e-5);
    EXPECT_TRUE(a.passed);
    EXPECT_FALSE(Adjust(line, K({{"A", 100.0}}), 1.0).passed);  // 9 > 3.841
}

// A single line between two benchmarks: its misclosure of +3 mm is
// distributed against the lengths 1, 2 and 3 km: -0.5, -1.0, -1.5 mm.
TEST(Adjust, SingleLineDistributesItsMisclosure) {
    Line line = Make({Both("K1", "P", 1001, 1), Both("P", "Q", 1001, 2), Both("Q", "K2", 1001, 3)});
    Adjustment a = Adjust(line, K({{"K1", 10.0}, {"K2", 13.0}}), 0);
    ASSERT_TRUE(a.done) << a.refusal;
    double v[] = {-0.5, -1.0, -1.5};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.observations[k].residual, v[k], 1e-6);
    EXPECT_NEAR(a.Find("P")->height, 11.0005, 1e-9);
    EXPECT_NEAR(a.Find("Q")->height, 12.0005, 1e-9);
    EXPECT_EQ(a.redundancy, 1);
    EXPECT_FALSE(a.tested);  // no a-priori error given
}

TEST(Adjust, RefusesWhatNoKnownHeightReaches) {
    Line line = Make({Both("K1", "P", 10, 1), Both("F", "G", 10, 1), Both("G", "H", 10, 1)});
    Adjustment a = Adjust(line, K({{"K1", 10.0}, {"Z", 1.0}}), 2.0);
    EXPECT_FALSE(a.done);
    EXPECT_EQ(a.floating, (std::vector<std::string>{"F", "G", "H"}));
    EXPECT_EQ(a.unusedKnown, (std::vector<std::string>{"Z"}));
    EXPECT_FALSE(Adjust(line, Known(), 2.0).done);
}

TEST(Adjust, ChiSquareQuantiles) {
    struct Case {
        int dof;
        double q;
    } cases[] = {{1, 3.841459}, {2, 5.991465}, {10, 18.307038}, {30, 43.772972}};
    for (const Case& c : cases) EXPECT_NEAR(ChiSquareQuantile(0.95, c.dof), c.q, 1e-5);
}

// ---- the profile ----

// Marks crowded together: every label inside the plot's width, none over
// another, none over the axis.
TEST(Profile, LabelsDoNotCollide) {
    std::vector<std::pair<double, double>> anchors;
    std::vector<double> widths;
    for (int k = 0; k < 12; ++k) {
        anchors.push_back({100 + 3.0 * k, k % 2 ? 20.0 : 235.0});
        widths.push_back(TextWidth("标志" + std::to_string(k) + " +12.3456", 11) + 4);
    }
    anchors.push_back({702, 120});  // at the right edge
    widths.push_back(90);
    std::vector<Box> boxes = PlaceLabels(anchors, widths, 15, 78, 700, 0, 240);
    ASSERT_EQ(boxes.size(), anchors.size());
    for (size_t a = 0; a < boxes.size(); ++a) {
        EXPECT_GE(boxes[a].x, 78);
        EXPECT_LE(boxes[a].x + boxes[a].w, 700 + 1e-9);
        EXPECT_LE(boxes[a].y + boxes[a].h, 240);
        for (size_t b = a + 1; b < boxes.size(); ++b)
            EXPECT_FALSE(boxes[a].Overlaps(boxes[b])) << a << " " << b;
    }
}

// Every station is on the profile; the marks lie at the sections' means, or
// at the adjusted heights; a leg passed backwards keeps its stations in order.
TEST(Profile, StationsAndMarks) {
    Line line = Make({Both("A", "B", 10, 1, 2), Both("C", "B", 30, 2)});
    ASSERT_EQ(line.segments.size(), 1u);
    std::vector<ProfilePoint> p = ProfileOf(line, line.segments[0], nullptr);
    ASSERT_EQ(p.size(), 5u);  // A, a station, B, a station, C
    EXPECT_EQ(p[0].mark + p[2].mark + p[4].mark, "ABC");
    EXPECT_NEAR(p[2].height, 0.009, 1e-12);  // the mean of +10 and -8 mm
    EXPECT_NEAR(p[4].height, 0.009 - 0.030, 1e-12);
    EXPECT_NEAR(p[3].km, 2.0, 1e-12);
    EXPECT_NEAR(p[3].height, 0.009 - 0.015, 1e-12);
    Adjustment a = Adjust(line, K({{"A", 50.0}}), 0);
    p = ProfileOf(line, line.segments[0], &a);
    EXPECT_NEAR(p[4].height, a.Find("C")->height, 1e-12);
    std::string svg = ProfileSvg(line, line.segments[0], &a, "t");
    EXPECT_NE(svg.find("<title>station 1:"), std::string::npos);
}

// ---- files in and out ----

TEST(Known, ControlFiles) {
    struct Case {
        const char* text;
        const char* error;  // "" when it reads
        size_t points;
    } cases[] = {
        {"name,height\r\nBM1,100.123\r\n\"BM 2, north\",  99.5 \r\n", "", 2},
        {"\xEF\xBB\xBF# benchmarks\nBM1,1\n\nBM1,1\n", "", 1},
        {"BM1,100\nBM2,abc\n", "line 2: the height 'abc' is not a number", 0},
        {"BM1,100\nBM1,101\n", "line 2: BM1 was given on line 1 with another height", 0},
        {"BM1\n", "line 1: a name and a height expected", 0},
        {"name,height\n", "no known height in it", 0},
        {"\"BM1,100\n", "line 1: a quoted field is not closed", 0},
    };
    for (const Case& c : cases) {
        Known k;
        std::string error;
        bool ok = ParseKnown(c.text, &k, &error);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(ok, *c.error == 0);
        if (ok) {
            EXPECT_EQ(k.points.size(), c.points);
        }
    }
    Known k;
    std::string error;
    ASSERT_TRUE(ParseKnown("name,height\nBM1,100.123\n\"BM 2, north\",99.5\n", &k, &error));
    EXPECT_EQ(k.points[1].name, "BM 2, north");
    EXPECT_EQ(k.points[1].height, 99.5);
}

TEST(Exports, CsvByRfc4180) {
    Table t;
    t.columns = {"name", "value_m"};
    t.rows = {{Cell("a,b"), Cell(1.5)}, {Cell("say \"x\"\nnext"), Cell()}};
    EXPECT_EQ(CsvOf(t), "name,value_m\r\n\"a,b\",1.5\r\n\"say \"\"x\"\"\nnext\",\r\n");
}

TEST(Positions, DegreesMinutesSecondsInDegrees) {
    EXPECT_NEAR(DmsDegrees(114.2), 114.0 + 20.0 / 60, 1e-9);
    EXPECT_NEAR(DmsDegrees(39.54123), 39.903416666, 1e-8);
    EXPECT_NEAR(DmsDegrees(-30.3), -30.5, 1e-9);
    struct Case {
        const char* text;
        bool ok;
        double degrees;
    } cases[] = {{"30.3", true, 30.5},   {"39.5412", true, 39 + 54 / 60.0 + 12 / 3600.0},
                 {"-30.3", true, -30.5}, {"30.75", false, 0},
                 {"30.1065", false, 0},  {"30.3x", false, 0},
                 {"", false, 0},         {"1e300", false, 0}};
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(DmsDegrees(std::string(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(v, c.degrees, 1e-9) << c.text;
        }
    }
}

// ---- the corrections of the height differences, worked by hand ----

// Each formula with its sign: a staff metre longer than nominal makes the
// observed heights too small; a staff warmer than at its calibration is
// longer; going north (in the northern hemisphere) the level surfaces come
// closer, so a level line there measures too much.
TEST(Corrections, FormulasWithTheirSigns) {
    // f 15 µm/m on +2.5 m: 37.5 µm.
    EXPECT_NEAR(StaffLengthCorrection(15, 2.5), +37.5e-6, 1e-12);
    EXPECT_NEAR(StaffLengthCorrection(15, -2.5), -37.5e-6, 1e-12);
    EXPECT_NEAR(StaffLengthCorrection(-15, 2.5), -37.5e-6, 1e-12);
    // α 0.8e-6/°C, 8 °C above t0, on +1.2 m: 0.8 × 8 × 1.2 = 7.68 µm.
    EXPECT_NEAR(StaffTemperatureCorrection(0.8, 28, 20, 1.2), +7.68e-6, 1e-12);
    EXPECT_NEAR(StaffTemperatureCorrection(0.8, 12, 20, 1.2), -7.68e-6, 1e-12);
    // From 30°00' to 30°01' at 1001 m: mean φ 30°00'30", sin 2φ = sin 60°01' =
    // 0.86617081, Δφ = 1' = 2.9088821e-4 rad:
    // ε = -0.0053024 × 0.86617081 × 1001 × 2.9088821e-4 = -1.33732e-3 m,
    // that is -1.5424e-6 × sin 2φ × H per arc-minute.
    EXPECT_NEAR(NormalGravityCorrection(30.0, 30.0 + 1 / 60.0, 1001), -1.33732e-3, 1e-8);
    EXPECT_NEAR(NormalGravityCorrection(30.0 + 1 / 60.0, 30.0, 1001), +1.33732e-3, 1e-8);
    // On the equator and along a parallel there is nothing to correct; in
    // the southern hemisphere going north (towards the equator) flips it.
    EXPECT_NEAR(NormalGravityCorrection(-0.5, 0.5, 1000), 0, 1e-15);
    EXPECT_EQ(NormalGravityCorrection(30.5, 30.5, 1000), 0);
    EXPECT_NEAR(NormalGravityCorrection(-30.0 - 1 / 60.0, -30.0, 1001), +1.33732e-3, 1e-8);
}

// Runs of a section A -> B observed forward and back with staff 11
// (constant 4687) and staff 22 (constant 4787): 7 stations of
// +0.5 +0.4 -0.2 +0.3 +0.1 | +0.6 -0.3 m (h 1.4 m), 25 °C recorded at
// station 1 and 15 °C at station 6; A at 30°00' and B at 30°01', A known at
// 1000 m.
std::vector<office::Run> Calibrated() {
    std::vector<office::Run> runs = Both("A", "B", 1400, 0.7);
    const double dh[7] = {0.5, 0.4, -0.2, 0.3, 0.1, 0.6, -0.3};
    for (int k = 0; k < 2; ++k) {
        office::Run& r = runs[k];
        double sign = k == 0 ? 1 : -1, sum = 0;
        r.stations.clear();
        for (int n = 0; n < 7; ++n) {
            sum += sign * dh[k == 0 ? n : 6 - n];
            office::RunStation st{n + 1, 100.0 * (n + 1), sum};
            st.hasTemperature = n == 0 || n == 5;
            st.temperature = n == 0 ? (k == 0 ? 25 : 15) : 15;  // the return run: 15 °C throughout
            r.stations.push_back(st);
        }
        r.back = {k == 0 ? "11" : "22", k == 0 ? 4687 : 4787};
        r.front = {k == 0 ? "22" : "11", k == 0 ? 4787 : 4687};
    }
    runs[0].fromPosition = runs[1].toPosition = {"114.2", "30.0"};
    runs[0].toPosition = runs[1].fromPosition = {"114.2", "30.01"};
    return runs;
}

TEST(Corrections, OfASectionsRuns) {
    std::vector<office::Run> runs = Calibrated();
    Calibration cal;
    std::string error;
    // Staff 11 by its number, staff 22 by its constant.
    ASSERT_TRUE(ParseCalibration("11,+20,1.0,20\n4787,+10,0.6,18\n", &cal, &error)) << error;
    Known known = K({{"A", 1000.0}});
    Correcting how;
    how.calibration = &cal;
    how.known = &known;
    Corrected c = CorrectRuns(runs, how);
    EXPECT_NEAR(c.heights.at("B"), 1001.4, 1e-9);
    EXPECT_TRUE(c.unusedStaffs.empty());

    const HeightDifference& go = runs[0].dh;
    // f̄ = (20 + 10) / 2 = 15 µm/m on 1.4 m: 21 µm.
    EXPECT_NEAR(go.Find(kStaffLength)->value, 21e-6, 1e-12);
    // Stations 1-5 at 25 °C (Σh 1.1 m): staff 11 1.0 × 5, staff 22 0.6 × 7,
    // mean 4.6e-6; stations 6-7 at 15 °C (Σh 0.3 m): 1.0 × -5 and
    // 0.6 × -3, mean -3.4e-6. 4.6 × 1.1 - 3.4 × 0.3 = 4.04 µm.
    EXPECT_NEAR(go.Find(kStaffTemperature)->value, 4.04e-6, 1e-12);
    // H = (1000 + 1001.4) / 2 = 1000.7 m:
    // -0.0053024 × 0.86617081 × 1000.7 × 2.9088821e-4 = -1.336922e-3 m.
    EXPECT_NEAR(go.Find(kNormalGravity)->value, -1.336922e-3, 1e-9);
    EXPECT_NEAR(go.Corrected(), 1.4 + 21e-6 + 4.04e-6 - 1.336922e-3, 1e-9);

    // The return run: 15 °C throughout (mean (1.0 × -5 + 0.6 × -3) / 2 =
    // -3.4e-6 on -1.4 m: +4.76 µm), south, the same H.
    const HeightDifference& bk = runs[1].dh;
    EXPECT_NEAR(bk.Find(kStaffLength)->value, -21e-6, 1e-12);
    EXPECT_NEAR(bk.Find(kStaffTemperature)->value, 4.76e-6, 1e-12);
    EXPECT_NEAR(bk.Find(kNormalGravity)->value, +1.336922e-3, 1e-9);
    // What the record cannot give is named on every run.
    for (const office::Run& r : runs) {
        ASSERT_EQ(r.dh.omitted.size(), 2u);
        EXPECT_EQ(r.dh.omitted[0].name, kGravityAnomaly);
        EXPECT_EQ(r.dh.omitted[1].name, kTide);
    }
    // The pair of the line is made of the corrected values.
    Line line = Make({runs});
    EXPECT_NEAR(line.pairs[0].hForward, go.Corrected(), 1e-12);
    EXPECT_NEAR(line.pairs[0].discrepancy, (go.Corrected() + bk.Corrected()) * 1000, 1e-9);
}

// What cannot be computed is left out with its reason; the rest is applied.
TEST(Corrections, WhatCannotBeComputedIsNamed) {
    Calibration only11, both, extra;
    std::string error;
    ASSERT_TRUE(ParseCalibration("11,20,1,20\n", &only11, &error));
    ASSERT_TRUE(ParseCalibration("11,20,1,20\n22,10,1,20\n", &both, &error));
    ASSERT_TRUE(ParseCalibration("11,20,1,20\n22,10,1,20\n33,5,1,20\n", &extra, &error));
    Known known = K({{"A", 1000.0}}), elsewhere = K({{"Z", 5.0}});
    struct Case {
        const char* what;
        const Calibration* calibration;
        const Known* known;
        std::function<void(office::Run&)> edit;
        std::vector<std::string> applied;
        std::string omitted;  // the first omission, "name: why"
    } cases[] = {
        {"no calibration",
         nullptr,
         &known,
         nullptr,
         {kNormalGravity},
         "staff length: no staff calibration given"},
        {"staff 22 not calibrated",
         &only11,
         &known,
         nullptr,
         {kNormalGravity},
         "staff length: staff 22 (constant 4787) is not in the calibration cal.csv"},
        {"no end position",
         &both,
         &known,
         [](office::Run& r) { r.toPosition = {}; },
         {kStaffLength, kStaffTemperature},
         "normal gravity: the record holds no position of B"},
        {"a latitude that is no angle",
         &both,
         &known,
         [](office::Run& r) { r.fromPosition.latitude = "30.75"; },
         {kStaffLength, kStaffTemperature},
         "normal gravity: the latitude of A '30.75' is not an angle"},
        {"no known height reaches",
         &both,
         &elsewhere,
         nullptr,
         {kStaffLength, kStaffTemperature},
         "normal gravity: no known height reaches A"},
        {"no temperature before station 1",
         &both,
         &known,
         [](office::Run& r) { r.stations[0].hasTemperature = false; },
         {kStaffLength, kNormalGravity},
         "staff temperature: no staff temperature recorded at or before station 1"},
        {"an extra staff in the calibration",
         &extra,
         &known,
         nullptr,
         {kStaffLength, kStaffTemperature, kNormalGravity},
         "gravity anomaly: needs gravity "
         "observed along the line; the record "
         "holds none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<office::Run> runs = Calibrated();
        if (c.edit) c.edit(runs[0]);
        Correcting how;
        how.calibration = c.calibration;
        how.calibrationName = "cal.csv";
        how.known = c.known;
        Corrected done = CorrectRuns(runs, how);
        const HeightDifference& dh = runs[0].dh;
        std::vector<std::string> applied;
        double sum = 0;
        for (const auto& x : dh.corrections) {
            applied.push_back(x.name);
            sum += x.value;
        }
        EXPECT_EQ(applied, c.applied);
        EXPECT_NEAR(dh.Corrected(), dh.observed + sum, 1e-15);
        ASSERT_FALSE(dh.omitted.empty());
        EXPECT_EQ(dh.omitted[0].name + ": " + dh.omitted[0].why, c.omitted);
        EXPECT_EQ(done.unusedStaffs, c.calibration == &extra ? std::vector<std::string>{"33"}
                                                             : std::vector<std::string>{});
    }
}

// The calibration file: staff, f, α, t0 a line; errors named with their line.
TEST(Corrections, CalibrationFile) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"staff,f_um_per_m,alpha,t0_C\n# pair 1\n\n11,+12.5,0.8,20\r\n\"A 7\",-3,1.1,20\n", ""},
        {"11,12,0.8\n", "line 1: a staff, f (µm/m), α (10⁻⁶/°C) and t0 (°C) expected"},
        {"11,12,0.8,20\n22,x,0.8,20\n", "line 2: f 'x' is not a number"},
        {"11,12,0.8,warm\n", "line 1: t0 'warm' is not a number"},
        {"11,0.012,0.8,20\n22,12000,0.8,20\n",
         "line 2: f 12000 is no staff's metre error: give it in µm per m"},
        {"11,12,800,20\n", "line 1: α 800 is no staff's expansion: give it in 10⁻⁶ per °C"},
        {"11,12,0.8,293\n", "line 1: t0 293 °C is no calibration temperature"},
        {",12,0.8,20\n", "line 1: the staff's number or constant is missing"},
        {"11,12,0.8,20\n11,13,0.8,20\n", "line 2: staff 11 was given on line 1 with other values"},
        {"11,12,0.8,20\n11,12,0.8,20\n", ""},
        {"staff,f,alpha,t0\n", "no staff in it"},
        {"11,\"12,0.8,20\n", "line 1: a quoted field is not closed"},
    };
    for (const Case& c : cases) {
        Calibration cal;
        std::string error;
        EXPECT_EQ(ParseCalibration(c.text, &cal, &error), *c.error == 0) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    Calibration cal;
    std::string error;
    ASSERT_TRUE(ParseCalibration(cases[0].text, &cal, &error));
    ASSERT_EQ(cal.staffs.size(), 2u);
    EXPECT_EQ(cal.staffs[1].staff, "A 7");
    EXPECT_EQ(cal.staffs[1].f, -3);
    EXPECT_EQ(cal.staffs[0].line, 4);
    // A constant names a staff only where it tells the two apart (a digital
    // level's staffs may both have 0); the number comes first.
    cal = Calibration();
    ASSERT_TRUE(ParseCalibration("0,1,1,20\n4687,2,1,20\n5,3,1,20\n", &cal, &error));
    EXPECT_EQ(CalibrationOf(cal, {"6", 0}, {"7", 0}), nullptr);
    EXPECT_EQ(CalibrationOf(cal, {"6", 4687}, {"7", 4687}), nullptr);
    ASSERT_NE(CalibrationOf(cal, {"6", 4687}, {"7", 4787}), nullptr);
    EXPECT_EQ(CalibrationOf(cal, {"6", 4687}, {"7", 4787})->f, 2);
    EXPECT_EQ(CalibrationOf(cal, {"5", 4687}, {"7", 4787})->f, 3);
}

// Approximate heights reach along the runs in either direction.
TEST(Corrections, ApproximateHeightsFromTheKnownOnes) {
    std::vector<office::Run> runs = {R("ab", "A", "B", 2000, 1), R("cb", "C", "B", -500, 1),
                                     R("de", "D", "E", 100, 1)};
    std::map<std::string, double> h = ApproximateHeights(runs, K({{"A", 50.0}}));
    EXPECT_NEAR(h.at("B"), 52.0, 1e-12);
    EXPECT_NEAR(h.at("C"), 52.5, 1e-12);
    EXPECT_EQ(h.count("D"), 0u);
}

}  // namespace
