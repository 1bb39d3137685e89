// The section viewer read from the simulated terminal's screen: the example
// line of docs/line page by page (summary, stations, events, the roll-back),
// paging both ways, the check status of damaged files, and sections made by
// the field book here (two lines, roll-backs in a row, still observed).
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "recordscan.h"
#include "secfileview.h"
#include "section_rig.h"

namespace {

using namespace section_rig;

const char kLinePath[] = "dataszd\\LINE01GO.szd";

std::string F(const char* format, double v) {
    char buf[64];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The rows 2 .. rows-1 of a page (its body), trailing blanks removed.
std::vector<std::string> Body(const sim::Screen& s) {
    std::vector<std::string> rows;
    for (int r = 2; r < s.text.rows; ++r) rows.push_back(s.Line(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

std::string Title(const sim::Screen& s) { return Trim(s.Line(1)); }
std::string Footer(const sim::Screen& s) { return Trim(s.Line(s.text.rows)); }

class Viewer : public Section {
  protected:
    // Every page of the file at `path` (of the flash root), paged down to the
    // end; the screens of one run, page 0 first. `more` keys follow.
    sim::Run Pages(const std::string& path, int pages, const std::string& more = "") {
        std::string keys;
        for (int i = 0; i < pages; ++i) keys += "Down ";
        keys += more + "Esc";
        return Do([path] { return ShowSectionFile(path.c_str(), "T.szd"); }, keys);
    }
    void PutLine(const std::string& content) { Put("dataszd/LINE01GO.szd", content); }
    std::string Line() {
        return ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/docs/line/line01go.szd");
    }
};

// The example line: 22 stations, station 8 taken back and observed again,
// six events. Every page once, then back up to the first.
TEST_F(Viewer, ExampleLinePageByPage) {
    PutLine(Line());
    const int kPages = 22 + 1 + 6;  // stations, the one taken back, events
    std::string back;
    for (int i = 0; i < kPages + 1; ++i) back += "Up ";
    sim::Run run = Pages(kLinePath, kPages + 1, back);
    ASSERT_EQ(run.screens.size(), (size_t)(2 * kPages + 3)) << run.Render();
    const std::vector<sim::Screen>& s = run.screens;

    EXPECT_EQ(Title(s[0]), "T.szd");
    EXPECT_EQ(Body(s[0]), (Texts{"GO0 bm01→bm02", "已结束 校验正确", "测站22 退站1 事件6", "错站1",
                                 "高差+2.07925m", "距离1.66km", "视距累差-0.40m"}))
        << s[0].Render();
    EXPECT_EQ(Footer(s[0]), "↓下页 Esc返回");
    EXPECT_EQ(Footer(s[1]), "↑↓翻页 Esc返回");
    EXPECT_EQ(Footer(s[kPages]), "↑上页 Esc返回");
    // Down on the last page and Up on the first change nothing.
    EXPECT_EQ(s[kPages + 1].Render(), s[kPages].Render());
    EXPECT_EQ(run.screens.back().Render(), s[0].Render());
    // Paged back, every page is drawn as it was on the way down.
    for (int i = 0; i <= kPages; ++i)
        EXPECT_EQ(s[2 * kPages + 1 - i].Render(), s[i].Render()) << "page " << i;

    // The pages in the order of the file.
    std::vector<std::string> titles;
    for (int i = 1; i <= kPages; ++i) titles.push_back(Title(s[i]));
    Texts want = {"开始观测"};
    for (int n = 1; n <= 8; ++n) want.push_back("第" + std::to_string(n) + "站");
    want.back() += " 已退站";
    want.push_back("退站");
    want.push_back("第8站 重测");
    for (int n = 9; n <= 12; ++n) want.push_back("第" + std::to_string(n) + "站");
    want.insert(want.end(), {"间歇", "间歇检测末站", "第13站", "短跨河"});
    for (int n = 14; n <= 22; ++n) want.push_back("第" + std::to_string(n) + "站");
    want.push_back("测段结束");
    EXPECT_EQ(titles, want);

    // The station taken back: its readings, counted nowhere; the event.
    EXPECT_EQ(Body(s[9]), (Texts{"后 基50685 辅50685", "  上5419 下4718", "前 基50453 辅50451",
                                 "  上5394 下4696", "距 后35.45 前35.30", "高差+0.01165m",
                                 "距差+0.15 不计入", "09:00:00"}))
        << s[9].Render();
    EXPECT_EQ(Body(s[10]),
              (Texts{"标记B1 测站8", "退回第8站", "2026-12-11 09:00", "温度 +11.5 天气 晴",
                     "呈像 清晰、稳定", "风速 无风 风向 无", "云量 云量0级"}))
        << s[10].Render();
    EXPECT_EQ(Body(s[16])[2], "末站高差 0.3236") << s[16].Render();

    // Every station that counts shows its record's readings whole, each
    // number on one row, and its height difference.
    double sum = 0;
    int shown = 0;
    for (int i = 1; i <= kPages; ++i) {
        long n = 0;
        if (sscanf(Title(s[i]).c_str(), "第%ld", &n) != 1 ||
            Title(s[i]).find("已退站") != std::string::npos)
            continue;
        char text[256] = "";
        Do([&] { return ReadStationText(kLinePath, n, text, sizeof text); });
        StationReadings r;
        ASSERT_EQ(ReadStationReadings(text, &r, nullptr), 1) << n;
        double h = StationHeight(r.backBasic, r.backAux, r.frontBasic, r.frontAux, 0.05);
        sum += h;
        ++shown;
        std::vector<std::string> body = Body(s[i]);
        ASSERT_GE(body.size(), 6u) << s[i].Render();
        EXPECT_EQ(body[0],
                  "后 基" + std::to_string(r.backBasic) + " 辅" + std::to_string(r.backAux));
        EXPECT_EQ(body[1],
                  "  上" + std::to_string(r.backUpper) + " 下" + std::to_string(r.backLower));
        EXPECT_EQ(body[2],
                  "前 基" + std::to_string(r.frontBasic) + " 辅" + std::to_string(r.frontAux));
        EXPECT_EQ(body[3],
                  "  上" + std::to_string(r.frontUpper) + " 下" + std::to_string(r.frontLower));
        EXPECT_EQ(body[4],
                  "距 后" + F("%.2f", r.backDistance) + " 前" + F("%.2f", r.frontDistance));
        EXPECT_EQ(body[5], "高差" + F("%+.5f", h) + "m");
    }
    EXPECT_EQ(shown, 22);
    EXPECT_NEAR(sum, 2.07925, 5e-6);
}

// What a damaged file shows: the first line whose check value does not hold,
// or a summary that its stations contradict.
TEST_F(Viewer, CheckStatusOfDamagedFiles) {
    const std::string line = Line();
    auto lineOf = [&line](const std::string& head) {
        size_t at = line.find(head);
        return 1 + std::count(line.begin(), line.begin() + at, '\n');
    };
    auto replace = [&line](const std::string& from, const std::string& to) {
        std::string l = line;
        size_t at = l.find(from);
        l.replace(at, from.size(), to);
        return l;
    };
    // The data of station 5 with one character changed.
    size_t five = line.find("<测站 编号=\"5\">");
    std::string changed = line;
    changed[line.find('>', five) + 4] ^= 1;
    // The interruption event cut out.
    size_t st = line.find("<观测事件 标记=\"ST \"");
    std::string cut = line;
    cut.erase(st, line.find('\n', st) + 1 - st);

    // The roll-back's content and closing tag cut out: the station after it
    // in their place.
    size_t b1 = line.find("<观测事件 标记=\"B1 \"");
    size_t content = line.find('\n', b1) + 1;
    std::string noContent = line;
    noContent.erase(content, line.find("<测站", content) - content);

    struct Case {
        const char* what;
        std::string file;
        std::string status;
    } cases[] = {
        {"as written", line, "已结束 校验正确"},
        {"station data changed", changed,
         "已结束 校验错第" + std::to_string(lineOf("<测站 编号=\"5\">")) + "行"},
        {"an event missing", cut,
         "已结束 校验错第" + std::to_string(lineOf("<观测事件 标记=\"ST \"")) + "行"},
        {"a roll-back without its content", noContent,
         "已结束 校验错第" + std::to_string(lineOf("<观测事件 标记=\"B1 \"") + 1) + "行"},
        {"summary height changed", replace("高差=\"2.07925\"", "高差=\"2.17925\""),
         "已结束 小结不符"},
    };
    for (const Case& c : cases) {
        PutLine(c.file);
        sim::Run run = Pages(kLinePath, 11);
        ASSERT_GE(run.screens.size(), 12u) << c.what;
        EXPECT_EQ(run.screens[0].Line(3), c.status) << c.what << run.screens[0].Render();
        bool broken = c.file == changed;
        EXPECT_EQ(run.screens[6].Line(2), broken ? "校验错，无法读出" : "后 基30603 辅30601")
            << c.what << run.screens[6].Render();
        // The station after it reads: the chain goes on from the line.
        EXPECT_EQ(run.screens[7].Line(2), "后 基51231 辅51229")
            << c.what << run.screens[7].Render();
        // Station 8 observed again keeps its page after the roll-back.
        EXPECT_EQ(Title(run.screens[11]), "第8站 重测") << c.what << run.screens[11].Render();
    }
}

// Two stations taken back one after the other while observing: both marked,
// the summary equals the section's own sums.
TEST_F(Viewer, RollBacksInARowAndAnOpenSection) {
    Create();
    LevelSection& s = *section;
    Observe(3);
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(Do([&] { return s.RollBackStation(); }, "Enter Enter Enter Enter").result, 1);
    Observe(3);
    ASSERT_EQ(s.rollbackCount, 2);
    std::string path = std::string("dataszd\\T0303A01.szd");
    sim::Run run = Pages(path, 8);
    ASSERT_GE(run.screens.size(), 9u) << run.Render();
    std::vector<std::string> titles;
    for (int i = 1; i <= 8; ++i) titles.push_back(Title(run.screens[i]));
    EXPECT_EQ(titles, (Texts{"开始观测", "第1站", "第2站 已退站", "第3站 已退站", "退站", "退站",
                             "第2站 重测", "第3站 重测"}));
    EXPECT_EQ(Body(run.screens[0]),
              (Texts{"GO0 起测点BM1", "观测中 校验正确", "测站3 退站2 事件3",
                     "高差" + F("%+.5f", s.heightSum) + "m",
                     "距离" + F("%.2f", JiouCut(s.distanceSum / 1000, 2)) + "km",
                     "视距累差" + F("%+.2f", s.distDiffSum) + "m"}))
        << run.screens[0].Render();
}

// The two-line mode: a page for each line of a station, each with its own
// readings and height difference; the summary per line, with a station of
// both lines taken back.
TEST_F(Viewer, TwoLinesPageEachLine) {
    Load("左右路线");
    Create();
    LevelSection& s = *section;
    Observe(1);
    const long back2 = s.station2->backBasic, front2 = s.station2->frontBasic;
    const double h2 = s.station2->GetHeight();
    Observe(2);
    ASSERT_EQ(Do([&] { return s.RollBackStation(); }, "Enter Enter Enter Enter").result, 1);
    sim::Run run = Pages("dataszd\\T0303A01.szd", 3);
    ASSERT_GE(run.screens.size(), 4u) << run.Render();
    EXPECT_EQ(Title(run.screens[2]), "第1站左线");
    EXPECT_EQ(Title(run.screens[3]), "第1站右线");
    std::vector<std::string> right = Body(run.screens[3]);
    ASSERT_GE(right.size(), 6u) << run.screens[3].Render();
    EXPECT_EQ(right[0].substr(0, 8), "后 基" + std::to_string(back2).substr(0, 3));
    EXPECT_NE(right[2].find("基" + std::to_string(front2)), std::string::npos);
    EXPECT_EQ(right[5], "高差" + F("%+.5f", h2) + "m");
    EXPECT_EQ(Body(run.screens[0]),
              (Texts{"GO0 起测点BM1", "观测中 校验正确", "测站1 退站1 事件2",
                     "左线 高差" + F("%+.5f", s.heightSum) + "m",
                     "距离" + F("%.2f", JiouCut(s.distanceSum / 1000, 2)) + "km 累差" +
                         F("%+.2f", s.distDiffSum),
                     "右线 高差" + F("%+.5f", s.rightHeightSum) + "m",
                     "距离" + F("%.2f", JiouCut(s.rightDistanceSum / 1000, 2)) + "km 累差" +
                         F("%+.2f", s.rightDistDiffSum)}))
        << run.screens[0].Render();
}

// A file that is no section record does not pass for one.
TEST_F(Viewer, NoRecordFile) {
    for (const char* content : {"", "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\nnotes\n"}) {
        Put("dataszd/X.szd", content);
        sim::Run run = Pages("dataszd\\X.szd", 0);
        ASSERT_GE(run.screens.size(), 1u);
        std::vector<std::string> body = Body(run.screens[0]);
        ASSERT_GE(body.size(), 3u) << run.screens[0].Render();
        EXPECT_EQ(body[1], "非测段记录") << run.screens[0].Render();
        EXPECT_EQ(body[2], std::string("校验错第") + (*content ? "2" : "1") + "行");
        EXPECT_EQ(Footer(run.screens[0]), "Esc返回");
    }
}

}  // namespace
