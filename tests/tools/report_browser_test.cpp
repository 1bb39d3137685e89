// The record-book report in a real browser: headless Chromium renders the
// report of the example line to PDF and to PNG. The PDF's text (pdftotext)
// holds every station row of both runs, each run's row of corrections and
// the Chinese headings, and no word lies beyond the page's printable width;
// on the screen nothing reaches the right edge of an A4-wide window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "corrections.h"
#include "known.h"
#include "office.h"
#include "runs.h"
#include "tool_run.h"

namespace {

// Chromium runs headless with sandbox and GPU off, and its background networking, component
// updates and sync are disabled, so a render touches nothing beyond the local file.
const char kChromium[] =
    "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
    "--disable-background-networking --disable-component-update --disable-sync";

// The shell's `command -v` exits with status 0 only when the program is found, so this checks the
// PATH before any rendering is tried.
bool Have(const char* program) {
    return tooltest::Run("/", std::string("command -v ") + program).status == 0;
}

// Splitting on whitespace lets a row match however wide the spaces are that `pdftotext -layout`
// puts between columns.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// True when some line of `text` holds `want` as consecutive words.
bool HasRow(const std::string& text, const std::vector<std::string>& want) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> t = Tokens(line);
        // The bound `k + want.size() <= t.size()` never lets the window run past the line, and
        // lines shorter than `want` are skipped.
        for (size_t k = 0; k + want.size() <= t.size(); ++k)
            if (std::equal(want.begin(), want.end(), t.begin() + k)) return true;
    }
    return false;
}

// The `%+` flag always prints a sign, so Signed(0.5, 2) gives "+0.50", matching how the report
// prints differences.
std::string Signed(double v, int decimals) { return office::Format("%+.*f", decimals, v); }
std::string Fixed(double v, int decimals) { return office::Format("%.*f", decimals, v); }

// An attribute's number from `<tag ... name="value"`, from `at` on.
double Attribute(const std::string& text, const std::string& name, size_t at) {
    size_t p = text.find(name + "=\"", at);
    // The number starts two characters past the name, after `="`, and atof stops at the closing
    // quote; an attribute that is not found reads as 0.
    return p == std::string::npos ? 0 : std::atof(text.c_str() + p + name.size() + 2);
}

TEST(ReportInBrowser, PrintsEveryStationWithinThePage) {
    // Each tool is checked before the report is built, so a missing program fails with an install
    // hint rather than an empty PDF.
    for (const char* program : {"chromium", "pdftotext", "convert"})
        ASSERT_TRUE(Have(program)) << program
                                   << " is missing: scripts/deps.sh installs chromium, "
                                      "poppler-utils and imagemagick";
    tooltest::TempDir dir;
    std::string go = LINE_EXAMPLE "/line01go.szd", bk = LINE_EXAMPLE "/line01bk.szd";
    WriteWholeFile(dir / "control.csv", "name,height\nbm01,100.0\n");
    WriteWholeFile(dir / "staffs.csv", "11,+38.0,0.90,20\n22,+26.0,1.30,18.5\n");
    tooltest::Output r =
        tooltest::Run(dir.path,
                      std::string(HCBOOK_PATH) +
                          " report -o report.html --known control.csv --calibration staffs.csv " +
                          go + " " + bk + " " LINE_EXAMPLE "/bm0201.ud",
                      true);
    ASSERT_EQ(r.status, 0) << r.text;

    std::string url = "file://" + dir.path + "/report.html";
    // Each Chromium run gets its own profile directory under the temporary directory, and `timeout
    // 180` ends a browser that hangs; success is judged by the PDF being non-empty, not by the
    // exit status.
    r = tooltest::Run(dir.path,
                      std::string("timeout 180 ") + kChromium + " --user-data-dir=" + dir.path +
                          "/profile-pdf --no-pdf-header-footer --print-to-pdf=report.pdf " + url);
    ASSERT_FALSE(ReadWholeFile(dir / "report.pdf").empty()) << "no PDF: " << r.text;
    // A window 794 px wide is A4's 210 mm at 96 px per inch; the 9000 px height lets the
    // screenshot take in a long page.
    r = tooltest::Run(dir.path, std::string("timeout 180 ") + kChromium +
                                    " --user-data-dir=" + dir.path +
                                    "/profile-png --hide-scrollbars --window-size=794,9000 "
                                    "--screenshot=report.png " +
                                    url);
    ASSERT_FALSE(ReadWholeFile(dir / "report.png").empty()) << "no PNG: " << r.text;

    // Layout mode keeps each table row on one text line, which is what HasRow needs.
    std::string text = tooltest::Run(dir.path, "pdftotext -layout report.pdf -").text;
    for (const char* heading :
         {"水准测量记录手簿", "测段一览", "高差改正", "往返测高差", "线路", "精度评定", "平差",
          "高程剖面", "测段小结", "观测事件", "测站", "基本分划", "辅助分划", "累计"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading;

    // Every accepted station: its back, front and difference rows.
    int rows = 0;
    for (const std::string& path : {go, bk}) {
        office::Section s = office::ReadSection(path);
        ASSERT_TRUE(s.defects.empty());
        double dsum = 0, hsum = 0;
        for (const office::Station* x : s.Accepted()) {
            SCOPED_TRACE(path + " station " + std::to_string(x->number));
            const StationReadings& v = x->r[0];
            // Expected cells come from reading the same files again. For example, back 15000 and
            // front 12000 basic readings with a scale of 0.1 give (3000 × 0.1) / 1000 = +0.03000.
            double unit = s.readingScale, d = v.backDistance - v.frontDistance;
            dsum += d;
            hsum += x->height[0];
            EXPECT_TRUE(
                HasRow(text, {"后", std::to_string(v.backUpper), std::to_string(v.backLower),
                              Fixed(v.backDistance, 2), Signed(d, 2), std::to_string(v.backBasic),
                              std::to_string(v.backAux + s.BackConst(x->number))}))
                << text;
            EXPECT_TRUE(HasRow(
                text, {"前", std::to_string(v.frontUpper), std::to_string(v.frontLower),
                       Fixed(v.frontDistance, 2), Signed(dsum, 2), std::to_string(v.frontBasic),
                       std::to_string(v.frontAux + s.FrontConst(x->number))}));
            EXPECT_TRUE(
                HasRow(text, {"后−前", Signed((v.backBasic - v.frontBasic) * unit / 1000, 5),
                              Signed((v.backAux - v.frontAux) * unit / 1000, 5)}));
            // Each station's height difference is followed by the running total for its file.
            EXPECT_TRUE(HasRow(text, {Signed(x->height[0], 5), Signed(hsum, 5)}));
            ++rows;
        }
    }
    // Both files together must give exactly 44 accepted stations.
    EXPECT_EQ(rows, 44);

    // Each run's height difference: observed, each correction, their sum and
    // the corrected value in one row.
    office::Calibration cal;
    office::Known known;
    std::string error;
    ASSERT_TRUE(office::ReadCalibration(dir / "staffs.csv", &cal, &error)) << error;
    ASSERT_TRUE(office::ReadKnown(dir / "control.csv", &known, &error)) << error;
    office::Runs runs = office::RunsOf({office::ReadSection(go), office::ReadSection(bk)});
    office::Correcting how;
    how.calibration = &cal;
    how.known = &known;
    // CorrectRuns reads the calibration and control data through these pointers, so `cal` and
    // `known` must stay alive until it returns.
    office::CorrectRuns(runs.runs, how);
    for (const office::Run& run : runs.runs) {
        std::vector<std::string> row = {Signed(run.dh.observed, 6)};
        for (const office::HeightDifference::Correction& c : run.dh.corrections)
            row.push_back(Signed(c.value * 1000, 4));
        // Exactly three corrections are required, so each run's row has the fixed shape: observed,
        // three corrections, their sum and the corrected value.
        ASSERT_EQ(row.size(), 4u);
        row.push_back(Signed(run.dh.Sum() * 1000, 4));
        row.push_back(Signed(run.dh.Corrected(), 6));
        EXPECT_TRUE(HasRow(text, row)) << run.file << "\n" << text;
    }

    // Every word within the page's printable width (10 mm margins).
    std::string boxes = tooltest::Run(dir.path, "pdftotext -bbox report.pdf -").text;
    size_t page = boxes.find("<page ");
    ASSERT_NE(page, std::string::npos);
    // Ten millimetres is 10 / 25.4 × 72 ≈ 28.35 points; the checks below allow one point of slack
    // on each side.
    double width = Attribute(boxes, "width", page), margin = 10 / 25.4 * 72;
    int words = 0;
    // Incrementing `words` in the loop header counts every word box, and the count must exceed
    // 1000 to show the bbox output was really parsed.
    for (size_t at = boxes.find("<word "); at != std::string::npos;
         at = boxes.find("<word ", at + 1), ++words) {
        double xMin = Attribute(boxes, "xMin", at), xMax = Attribute(boxes, "xMax", at);
        EXPECT_GE(xMin, margin - 1) << boxes.substr(at, 120);
        EXPECT_LE(xMax, width - margin + 1) << boxes.substr(at, 120);
    }
    EXPECT_GT(words, 1000);

    // On the screen: something drawn, and the last columns of the window white.
    std::string all =
        tooltest::Run(dir.path, "convert report.png -format '%[fx:minima]' info:").text;
    EXPECT_LT(std::atof(all.c_str()), 0.5) << "the page is blank";
    // The crop takes the last 8 columns (786 to 793) of the 794-wide shot, and `+repage` drops the
    // offset. A minimum of exactly 1.0 means every pixel there is white.
    std::string edge = tooltest::Run(dir.path,
                                     "convert report.png -crop 8x+786+0 +repage "
                                     "-format '%[fx:minima]' info:")
                           .text;
    EXPECT_EQ(std::atof(edge.c_str()), 1.0) << "something reaches the right edge";
}

}  // namespace
