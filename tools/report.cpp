// The record-book report as one HTML page.
#include "report.h"

#include <cmath>
#include <sstream>

#include "corrections.h"
#include "profile.h"

namespace office {

namespace {

// Print layout for A4. thead as table-header-group repeats the column heads on each printed page,
// tbody.station keeps a station's rows together, and section.record starts each record on a new
// page.
const char kStyle[] = R"(
@page { size: A4; margin: 12mm 10mm 14mm 10mm; }
* { box-sizing: border-box; }
body { font-family: "Noto Sans CJK SC", "Source Han Sans SC", "Microsoft YaHei", "SimSun",
       sans-serif; font-size: 10pt; color: #000; margin: 0 auto; max-width: 190mm; }
h1 { font-size: 16pt; margin: 0 0 4mm 0; }
h2 { font-size: 13pt; margin: 6mm 0 2mm 0; border-bottom: 1px solid #000; }
h3 { font-size: 11pt; margin: 4mm 0 1mm 0; }
table { border-collapse: collapse; width: 100%; margin: 1mm 0 3mm 0; }
td, th { border: 0.6pt solid #444; padding: 0.5mm 1mm; vertical-align: top;
         overflow-wrap: anywhere; }
th { background: #eee; font-weight: bold; text-align: center; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
table.book { table-layout: fixed; font-size: 7.5pt; }
table.book tbody.station { break-inside: avoid; }
table.book tr.diff td { border-bottom: 1.2pt solid #000; }
table.book td.no { text-align: center; }
thead { display: table-header-group; }
.fail { color: #b00; font-weight: bold; }
.pass { color: #060; }
.note { font-size: 8.5pt; color: #333; }
svg.profile { width: 100%; height: auto; display: block; break-inside: avoid; }
section.record { break-before: page; }
@media screen { body { padding: 8mm; } }
)";

// Every text taken from the files goes through H before it reaches the page.
std::string H(const std::string& s) { return XmlText(s); }

// Writes fixed decimals in the "C" locale; sign adds + to positive values. Example: N(1.23456, 3,
// true) gives "+1.235".
std::string N(double v, int decimals, bool sign = false) {
    return sign ? Format("%+.*f", decimals, v) : Format("%.*f", decimals, v);
}

// Shows one of three states: no limit to judge by, within the limit, or over it.
std::string Verdict(bool judged, bool ok) {
    if (!judged) return "<span>not judged</span>";
    return ok ? "<span class=\"pass\">pass</span>" : "<span class=\"fail\">FAIL</span>";
}

// The title and the project table both come from the first section with a project record. Without
// one, the title has no project name and the table is left out.
void Head(std::ostringstream& o, const ReportInput& in) {
    std::string project;
    for (const Section& s : in.sections)
        if (!s.project.empty()) {
            project = Get(s.project, kProjectRecord, kProjectName);
            break;
        }
    o << "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<title>水准测量记录手簿 " << H(project) << "</title>\n<style>" << kStyle
      << "</style>\n</head>\n<body>\n<h1>水准测量记录手簿 · Leveling record book</h1>\n";
    // The project as the first section names it.
    for (const Section& s : in.sections) {
        if (s.project.empty()) continue;
        auto project = [&s](int a) { return H(Get(s.project, kProjectRecord, a)); };
        auto instrument = [&s](int a) { return H(Get(s.instrument, kInstrumentRecord, a)); };
        o << "<table>\n<tr><th>项目 project</th><td>" << project(kProjectName)
          << "</td><th>作业单位 unit</th><td>" << project(kProjectUnit)
          << "</td><th>等级 grade</th><td>" << project(kProjectGrade) << "</td></tr>\n"
          << "<tr><th>观测员 observer</th><td>" << project(kProjectObserver)
          << "</td><th>记录员 recorder</th><td>" << project(kProjectRecorder)
          << "</td><th>仪器 level</th><td>" << instrument(kInstrumentType) << " "
          << instrument(kInstrumentNumber) << "</td></tr>\n</table>\n";
        break;
    }
}

void Overview(std::ostringstream& o, const ReportInput& in) {
    o << "<h2>测段一览 · Sections</h2>\n<table>\n<thead><tr><th>文件 file</th><th>标志</th>"
         "<th>起点 → 终点</th><th>测站</th><th>距离 km</th><th>高差 m</th>"
         "<th>检核 verification</th></tr></thead>\n<tbody>\n";
    for (const Section& s : in.sections) {
        o << "<tr><td>" << H(s.path) << "</td><td>" << H(s.Mark()) << "</td><td>"
          << H(s.StartPoint()) << " → " << H(s.EndPoint()) << "</td><td class=\"n\">"
          << s.stationCount << "</td><td class=\"n\">" << N(s.sums.line[0].distance / 1000, 3)
          << "</td><td class=\"n\">" << N(s.sums.line[0].height, 5, true) << "</td><td>"
          << H(StatusText(s.status)) << ", "
          << (s.defects.empty()
                  ? "<span class=\"pass\">every element checks</span>"
                  : Format("<span class=\"fail\">%d defects</span>", (int)s.defects.size()))
          << "</td></tr>\n";
    }
    for (const MarkFile& m : in.marks)
        o << "<tr><td>" << H(m.path) << "</td><td>UD</td><td>" << H(m.point)
          << " 上下标志</td><td></td><td></td><td class=\"n\">" << H(m.height) << "</td><td>"
          << (m.defects.empty()
                  ? "<span class=\"pass\">checks</span>"
                  : Format("<span class=\"fail\">%d defects</span>", (int)m.defects.size()))
          << "</td></tr>\n";
    o << "</tbody>\n</table>\n";
}

// Writes one section's book: a note, one table body per accepted station, its events, the
// recomputed sums against the stored ones, its defects and what its check values do not cover.
void Record(std::ostringstream& o, const Section& s) {
    o << "<section class=\"record\">\n<h2>测段 " << H(s.Mark()) << " " << H(s.StartPoint()) << " → "
      << H(s.EndPoint()) << "</h2>\n<p class=\"note\">" << H(s.path) << " · "
      << (s.Forward() ? "往测 forward" : "返测 return") << " · 后尺 " << H(s.Head(kHeadBackStaff))
      << " 前尺 " << H(s.Head(kHeadFrontStaff));
    if (!s.started.empty()) o << " · 开始 " << H(s.started);
    o << Format(" · 读数单位 reading unit %g mm", s.readingScale);
    // In manual mode the note also gives the back and front constants of the odd-numbered
    // stations.
    if (s.manual)
        o << " · 辅助分划 as typed; 基−辅 with the staff constant taken off (K " << s.backStaffConst
          << " / " << s.frontStaffConst << ")";
    o << "</p>\n";
    // Two narrow columns plus nine of 9.33% make the eleven heads below and fill the fixed-layout
    // table.
    o << "<table class=\"book\">\n<colgroup><col style=\"width:9%\"><col style=\"width:7%\">"
         "<col span=\"9\" style=\"width:9.33%\"></colgroup>\n"
         "<thead><tr><th>测站<br>station</th><th>尺<br>staff</th><th>上丝<br>upper</th>"
         "<th>下丝<br>lower</th><th>视距 m<br>distance</th><th>视距差 m<br>d / Σd</th>"
         "<th>基本分划<br>basic</th><th>辅助分划<br>aux</th><th>基−辅 mm<br>basic−aux</th>"
         "<th>高差 m<br>height</th><th>累计 m<br>sum</th></tr></thead>\n";
    // Running sums per line (left, right) of sight-distance differences and stored station
    // heights, over accepted, decoded stations only.
    double dsum[2] = {0, 0}, hsum[2] = {0, 0};
    for (const Station* x : s.Accepted()) {
        o << "<tbody class=\"station\">\n";
        // An unreadable station takes one row across the ten data columns and adds nothing to the
        // running sums.
        if (!x->decoded) {
            o << "<tr><td class=\"no\">" << x->number
              << "</td><td colspan=\"10\" class=\"fail\">data cannot be read</td></tr>\n</tbody>\n";
            continue;
        }
        for (int k = 0; k < x->lines; ++k) {
            const StationReadings& r = x->r[k];
            double unit = s.readingScale;
            // Staff constants apply only in manual mode. The aux columns show the stored reading
            // plus the station's constant, while basic−aux and ha use the stored reading alone;
            // otherwise bc and fc are 0.
            long bc = s.manual ? s.BackConst(x->number) : 0;
            long fc = s.manual ? s.FrontConst(x->number) : 0;
            // This station's back-minus-front sight difference is shown in the back row; the front
            // row shows the running sum.
            double d = r.backDistance - r.frontDistance;
            dsum[k] += d;
            hsum[k] += x->height[k];
            std::string side = x->lines == 1 ? "" : k == 0 ? "左" : "右";
            if (k == 0) {
                // Each line takes three rows (back, front, difference), so the station cell spans
                // 3 or 6 rows. An HHMMSS time shows as HH:MM:SS, and a time of any other length
                // shows as written.
                o << "<tr><td class=\"no\" rowspan=\"" << 3 * x->lines << "\"><b>" << x->number
                  << "</b><br>"
                  << H(x->time.size() == 6 ? x->time.substr(0, 2) + ":" + x->time.substr(2, 2) +
                                                 ":" + x->time.substr(4, 2)
                                           : x->time);
                if (!x->temperature.empty()) o << "<br>" << H(x->temperature) << " °C";
                std::string point = x->Extra(kStationPoint);
                if (!point.empty()) o << "<br>" << H(point);
                o << "</td>";
            } else {
                o << "<tr>";
            }
            o << "<td>" << side << "后</td><td class=\"n\">" << r.backUpper
              << "</td><td class=\"n\">" << r.backLower << "</td><td class=\"n\">"
              << N(r.backDistance, 2) << "</td><td class=\"n\">" << N(d, 2, true)
              << "</td><td class=\"n\">" << r.backBasic << "</td><td class=\"n\">" << r.backAux + bc
              << "</td><td class=\"n\">" << N((r.backBasic - r.backAux) * unit, 2, true)
              << "</td><td></td><td></td></tr>\n";
            o << "<tr><td>" << side << "前</td><td class=\"n\">" << r.frontUpper
              << "</td><td class=\"n\">" << r.frontLower << "</td><td class=\"n\">"
              << N(r.frontDistance, 2) << "</td><td class=\"n\">" << N(dsum[k], 2, true)
              << "</td><td class=\"n\">" << r.frontBasic << "</td><td class=\"n\">"
              << r.frontAux + fc << "</td><td class=\"n\">"
              << N((r.frontBasic - r.frontAux) * unit, 2, true) << "</td><td></td><td></td></tr>\n";
            // Reading units times mm per unit give mm, and /1000 gives m. Example: back basic
            // 15000, front basic 12000 and unit 0.1 give hb +0.30000.
            double hb = (r.backBasic - r.frontBasic) * unit / 1000;
            double ha = (r.backAux - r.frontAux) * unit / 1000;
            // The bold height is the station's stored value, not hb or ha; the last column is its
            // running sum.
            o << "<tr class=\"diff\"><td>" << side
              << "后−前</td><td></td><td></td><td></td><td></td><td class=\"n\">" << N(hb, 5, true)
              << "</td><td class=\"n\">" << N(ha, 5, true) << "</td><td class=\"n\">"
              << N((hb - ha) * 1000, 2, true) << "</td><td class=\"n\"><b>"
              << N(x->height[k], 5, true) << "</b></td><td class=\"n\">" << N(hsum[k], 5, true)
              << "</td></tr>\n";
        }
        o << "</tbody>\n";
    }
    o << "</table>\n";
    // Events.
    if (!s.events.empty()) {
        o << "<h3>观测事件 · Events</h3>\n<table>\n<thead><tr><th>标记</th><th>时间</th>"
             "<th>测站</th><th>参数</th><th>观测条件 · 内容</th></tr></thead>\n<tbody>\n";
        for (const Event& e : s.events) {
            std::string conditions;
            // Joins the conditions as space-separated name=value pairs in their written order.
            for (const auto& c : e.conditions)
                conditions += (conditions.empty() ? "" : " ") + c.first + "=" + c.second;
            o << "<tr><td>" << H(e.mark) << "</td><td>" << H(e.time) << "</td><td class=\"n\">"
              << e.station << "</td><td class=\"n\">" << H(e.p1)
              << (e.p2.empty() ? "" : " " + H(e.p2)) << "</td><td>" << H(conditions);
            if (!e.content.empty()) o << "<br>" << H(e.content);
            o << "</td></tr>\n";
        }
        o << "</tbody>\n</table>\n";
    }
    // Summary and verification.
    int lines = s.twoLines ? 2 : 1;
    o << "<h3>测段小结 · Summary</h3>\n<table>\n<thead><tr><th></th><th>测站数</th>"
         "<th>高差 m</th><th>距离 km</th><th>视距累差 m</th></tr></thead>\n<tbody>\n";
    // One recomputed row per line; both lines share the same station count.
    for (int k = 0; k < lines; ++k)
        o << "<tr><td>recomputed"
          << (lines == 1 ? ""
              : k == 0   ? " 左"
                         : " 右")
          << "</td><td class=\"n\">" << s.stationCount << "</td><td class=\"n\">"
          << N(s.sums.line[k].height, 5, true) << "</td><td class=\"n\">"
          << N(s.sums.line[k].distance / 1000, 3) << "</td><td class=\"n\">"
          << N(s.sums.line[k].distDiff, 2, true) << "</td></tr>\n";
    if (s.hasSummary) {
        // The stored sums: of the one line, or of the left line.
        const bool one = lines == 1;
        // The one-line and two-line summary records use different schema elements and attributes.
        // The right line of a two-line section gets no stored row.
        const RecordElement& e = one ? kSummaryElement : kTwoLineSummaryElement;
        auto stored = [&](int oneLine, int twoLines) {
            return H(Get(s.summary, e, one ? oneLine : twoLines));
        };
        o << "<tr><td>stored</td><td class=\"n\">" << stored(kSummaryStations, kSummary2Stations)
          << "</td><td class=\"n\">" << stored(kSummaryHeight, kSummaryLeftHeight)
          << "</td><td class=\"n\">" << stored(kSummaryDistance, kSummaryLeftDistance)
          << "</td><td class=\"n\">" << stored(kSummaryDistDiff, kSummaryLeftDistDiff)
          << "</td></tr>\n";
    }
    // With defects, the paragraph is closed for the list and a new one is opened, so the uncovered
    // items and the closing tag come after the list.
    o << "</tbody>\n</table>\n<p>检核 verification: " << H(StatusText(s.status)) << "; ";
    if (s.defects.empty()) {
        o << "<span class=\"pass\">every element checks against its check values</span>";
    } else {
        o << "<span class=\"fail\">" << s.defects.size() << " defects</span></p>\n<ul>\n";
        for (const Defect& d : s.defects)
            o << "<li>" << (d.line ? Format("line %d: ", d.line) : std::string()) << H(d.text)
              << "</li>\n";
        o << "</ul>\n<p>";
    }
    if (!s.unprotected.empty()) {
        o << ". Not covered by the check values:";
        // Joins the uncovered items with "; ", putting a space before the first.
        for (size_t k = 0; k < s.unprotected.size(); ++k)
            o << (k ? "; " : " ") << H(s.unprotected[k]);
    }
    o << "</p>\n</section>\n";
}

// Every run's height difference: as observed, each correction, their sum
// and the corrected value, with what each was computed from and what was
// not applied.
void CorrectionsSection(std::ostringstream& o, const std::vector<Run>& runs, bool raw) {
    o << "<section>\n<h2>高差改正 · Corrections of the height differences</h2>\n";
    // With --raw only a note is written, and the section is closed here.
    if (raw) {
        o << "<p>The height differences are used as observed (--raw): no correction "
             "applied.</p>\n</section>\n";
        return;
    }
    // Three fixed columns looked up by correction name; a run without one of them shows a dash,
    // and the sum column shows dh.Sum().
    static const char* const kNames[3] = {kStaffLength, kStaffTemperature, kNormalGravity};
    o << "<p class=\"note\">Everything after this table (pairs, segments, accuracy, "
         "adjustment, profile) works on the corrected values.</p>\n"
         "<table>\n<thead><tr><th>测段 section</th><th>观测 observed m</th>"
         "<th>尺长 staff length mm</th><th>尺温 staff temperature mm</th>"
         "<th>正常重力 normal gravity mm</th><th>合计 sum mm</th>"
         "<th>改正后 corrected m</th></tr></thead>\n";
    for (const Run& r : runs) {
        o << "<tbody class=\"station\">\n<tr><td>" << H(r.from) << " → " << H(r.to) << " "
          << H(r.mark) << "</td><td class=\"n\">" << N(r.dh.observed, 6, true) << "</td>";
        for (const char* name : kNames) {
            const HeightDifference::Correction* c = r.dh.Find(name);
            // Values are in m; ×1000 shows them in mm to four decimals.
            o << "<td class=\"n\">" << (c ? N(c->value * 1000, 4, true) : std::string("—"))
              << "</td>";
        }
        o << "<td class=\"n\">" << N(r.dh.Sum() * 1000, 4, true) << "</td><td class=\"n\"><b>"
          << N(r.dh.Corrected(), 6, true) << "</b></td></tr>\n<tr><td colspan=\"7\" "
          << "class=\"note\">" << H(r.file);
        // A note row gives the run's file, each applied correction with its detail and each
        // omitted one with its reason.
        for (const HeightDifference::Correction& c : r.dh.corrections)
            o << "<br>" << H(c.name) << ": " << H(c.detail);
        for (const HeightDifference::Omission& m : r.dh.omitted)
            o << "<br>" << H(m.name) << " not applied: " << H(m.why);
        o << "</td></tr>\n</tbody>\n";
    }
    o << "</table>\n</section>\n";
}

// Opens a section it does not close; ReportHtml writes accuracy, adjustment and profiles into it
// and closes it afterwards.
void LineSection(std::ostringstream& o, const Line& line) {
    // The note shows the limit's source and factor as ±factor√K mm when the line is judged.
    o << "<section class=\"record\">\n<h2>往返测高差 · Forward and return runs</h2>\n"
      << "<p class=\"note\">limit: "
      << (line.judging.Judged()
              ? H(line.judging.source) + Format(", ±%g√K mm", line.judging.pairFactor)
              : std::string("not judged"))
      << "</p>\n<table>\n<thead><tr><th>测段</th><th>往测 m</th><th>返测 m</th><th>K km</th>"
         "<th>不符值 mm</th><th>限差 mm</th><th></th><th>平均 m</th></tr></thead>\n<tbody>\n";
    // For pairs without a limit, the limit column stays empty and the verdict reads "not judged".
    for (const SectionPair& p : line.pairs)
        o << "<tr><td>" << H(p.from) << " → " << H(p.to) << "</td><td class=\"n\">"
          << N(p.hForward, 5, true) << "</td><td class=\"n\">" << N(p.hBack, 5, true)
          << "</td><td class=\"n\">" << N(p.km, 3) << "</td><td class=\"n\">"
          << N(p.discrepancy, 2, true) << "</td><td class=\"n\">"
          << (p.Judged() ? "±" + N(p.limit, 2) : std::string()) << "</td><td>"
          << Verdict(p.Judged(), p.Within()) << "</td><td class=\"n\">" << N(p.mean, 5, true)
          << "</td></tr>\n";
    o << "</tbody>\n</table>\n";
    // unpaired holds indices into line.runs of runs that found no partner.
    for (size_t k : line.unpaired) {
        const Run& r = line.runs[k];
        o << "<p class=\"fail\">" << H(r.from) << " → " << H(r.to) << ": "
          << (r.forward ? "forward run without its return run"
                        : "return run without its forward run")
          << " (" << H(r.file) << ")</p>\n";
    }
    // copies tells identical records given more than once apart from repeated observations of one
    // direction; the note names the file of the run at r.used.
    for (const Repeat& r : line.repeats) {
        o << "<p class=\"note\">" << H(r.from) << " → " << H(r.to) << ": "
          << (r.copies ? "the same record given " + std::to_string(r.runs.size()) + " times"
                       : std::string(r.forward ? "forward" : "return") + " run observed " +
                             std::to_string(r.runs.size()) + " times")
          << "; used " << H(line.runs[r.used].file) << "</p>\n";
    }
    for (const std::string& p : line.problems) o << "<p class=\"fail\">" << H(p) << "</p>\n";
    o << "<h3>线路 · Segments</h3>\n<table>\n<thead><tr><th></th><th>起点 → 终点</th>"
         "<th>测段数</th><th>距离 km</th><th>高差 m</th></tr></thead>\n<tbody>\n";
    for (size_t k = 0; k < line.segments.size(); ++k) {
        const Segment& s = line.segments[k];
        o << "<tr><td>" << k + 1 << "</td><td>" << H(s.From()) << " → " << H(s.To())
          << (s.loop ? " (loop)" : "") << "</td><td class=\"n\">" << s.legs.size()
          << "</td><td class=\"n\">" << N(s.km, 3) << "</td><td class=\"n\">"
          << N(s.height, 5, true) << "</td></tr>\n";
    }
    o << "</tbody>\n</table>\n";
}

// M_Δ is judged only with a positive limit and at least one section; M_W only when there are
// closures and its limit is positive.
void AccuracySection(std::ostringstream& o, const Accuracy& a) {
    o << "<h2>精度评定 · Accuracy</h2>\n<table>\n<thead><tr><th></th><th>value mm</th>"
         "<th>limit mm</th><th></th><th>from</th></tr></thead>\n<tbody>\n"
      << "<tr><td>M<sub>Δ</sub> = ±√([ΔΔ/R]/4n)</td><td class=\"n\">±" << N(a.mDelta, 2)
      << "</td><td class=\"n\">" << (a.mDeltaLimit > 0 ? N(a.mDeltaLimit, 2) : "") << "</td><td>"
      << Verdict(a.mDeltaLimit > 0 && a.n > 0, a.DeltaWithin()) << "</td><td>" << a.n
      << " sections</td></tr>\n"
      << "<tr><td>M<sub>W</sub> = ±√([WW/F]/N)</td><td class=\"n\">"
      << (a.closures.empty() ? "" : "±" + N(a.mW, 2)) << "</td><td class=\"n\">"
      << (a.mWLimit > 0 ? N(a.mWLimit, 2) : "") << "</td><td>"
      << (a.closures.empty() ? "<span>no closure</span>" : Verdict(a.mWLimit > 0, a.WWithin()))
      << "</td><td>" << a.closures.size() << " closures</td></tr>\n</tbody>\n</table>\n";
    if (a.closures.empty()) return;
    o << "<table>\n<thead><tr><th>闭合 closure</th><th>W mm</th><th>F km</th><th>limit mm</th>"
         "<th></th></tr></thead>\n<tbody>\n";
    for (const Closure& c : a.closures) {
        std::string path;
        // Joins the closure's points with arrows in their stored order.
        for (const std::string& p : c.points) path += (path.empty() ? "" : " → ") + p;
        o << "<tr><td>" << (c.loop ? "loop " : "between benchmarks ") << H(path)
          << "</td><td class=\"n\">" << N(c.w, 2, true) << "</td><td class=\"n\">" << N(c.km, 3)
          << "</td><td class=\"n\">" << (c.limit > 0 ? "±" + N(c.limit, 2) : "") << "</td><td>"
          << Verdict(c.limit > 0, c.Within()) << "</td></tr>\n";
    }
    o << "</tbody>\n</table>\n";
}

// A refused adjustment shows its reason and, after a colon, the comma-separated floating points;
// no tables follow.
void AdjustmentSection(std::ostringstream& o, const Adjustment& a) {
    o << "<h2>平差 · Adjustment</h2>\n";
    if (!a.done) {
        o << "<p class=\"fail\">" << H(a.refusal);
        for (size_t k = 0; k < a.floating.size(); ++k) o << (k ? ", " : ": ") << H(a.floating[k]);
        o << "</p>\n";
        return;
    }
    o << "<table>\n<thead><tr><th>点 point</th><th>高程 m</th><th>中误差 mm</th></tr></thead>\n"
         "<tbody>\n";
    // Known points read "fixed", and a negative sigma leaves the error cell empty.
    for (const AdjustedPoint& p : a.points)
        o << "<tr><td>" << H(p.name) << (p.known ? " (known)" : "") << "</td><td class=\"n\">"
          << N(p.height, 5) << "</td><td class=\"n\">"
          << (p.known        ? std::string("fixed")
              : p.sigma >= 0 ? "±" + N(p.sigma, 2)
                             : "")
          << "</td></tr>\n";
    o << "</tbody>\n</table>\n<table>\n<thead><tr><th>观测 observation</th><th>h m</th>"
         "<th>km</th><th>改正数 v mm</th></tr></thead>\n<tbody>\n";
    for (const AdjustedObservation& v : a.observations)
        o << "<tr><td>" << H(v.from) << " → " << H(v.to) << "</td><td class=\"n\">"
          << N(v.h, 5, true) << "</td><td class=\"n\">" << N(v.km, 3) << "</td><td class=\"n\">"
          << N(v.residual, 2, true) << "</td></tr>\n";
    o << "</tbody>\n</table>\n<p>redundancy " << a.redundancy;
    // sigma0 shows only when it is not negative, and the global test only when tested is set; %%
    // prints a percent sign.
    if (a.sigma0 >= 0) o << ", a-posteriori error per km ±" << N(a.sigma0, 2) << " mm";
    if (a.tested)
        o << Format(", global test: [pvv]/σ² = %.2f against χ²(%d, 95%%) = %.2f ", a.chi2,
                    a.redundancy, a.chi2Bound)
          << Verdict(true, a.passed);
    o << "</p>\n";
}

}  // namespace

// The page runs: head, overview, corrections, the line's section with accuracy, adjustment and
// profiles, then one record per section file.
std::string ReportHtml(const ReportInput& in) {
    std::ostringstream o;
    Head(o, in);
    Overview(o, in);
    if (in.runs && !in.runs->empty()) CorrectionsSection(o, *in.runs, in.raw);
    if (in.line) {
        LineSection(o, *in.line);
        if (in.accuracy) AccuracySection(o, *in.accuracy);
        if (in.adjustment) AdjustmentSection(o, *in.adjustment);
        if (!in.line->segments.empty()) {
            o << "<h2>高程剖面 · Height profile</h2>\n";
            // Profiles use absolute adjusted heights only after a completed adjustment; otherwise
            // heights count from each segment's start.
            const Adjustment* heights =
                in.adjustment && in.adjustment->done ? in.adjustment : nullptr;
            for (size_t k = 0; k < in.line->segments.size(); ++k)
                o << ProfileSvg(*in.line, in.line->segments[k], heights, SegmentTitle(*in.line, k));
        }
        // Closes the section that LineSection opened.
        o << "</section>\n";
    }
    // Records skip files that could not be opened or are not section records, though the overview
    // still lists them.
    for (const Section& s : in.sections)
        if (s.readable && s.status != Status::NotRecord) Record(o, s);
    o << "</body>\n</html>\n";
    return o.str();
}

}  // namespace office
