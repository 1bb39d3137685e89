// hcbook: the office's tool for the field book's files fetched from the
// terminal: section record files (".szd" and abandon copies), upper/lower
// mark results (".ud") and i-angle results (".ij").
//
//   hcbook verify FILE...     check every element, report defects
//   hcbook show FILE...       the files readably
//   hcbook export FILE...     stations, events, marks as CSV, JSON or GeoJSON
//   hcbook correct FILE...    the corrections of each section's height difference
//   hcbook line FILE...       forward/return pairs and segment totals
//   hcbook accuracy FILE...   M_delta and M_W against the order's limits
//   hcbook adjust FILE... --known CONTROL.csv   least-squares heights
//   hcbook report FILE... -o report.html        the record book in HTML
//
// Exit status: 0 when everything checks, 1 otherwise, 2 for a wrong
// command line.
#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "accuracy.h"
#include "adjust.h"
#include "corrections.h"
#include "exports.h"
#include "known.h"
#include "line.h"
#include "office.h"
#include "pc_files.h"
#include "pc_text.h"
#include "profile.h"
#include "report.h"
#include "runs.h"

namespace {

using office::Format;
using office::Printable;
using office::Section;

const char kUsage[] =
    "Usage: hcbook COMMAND [OPTION]... FILE...\n"
    "The office's tool for the field book's files: section record files (.szd and\n"
    "abandon copies), upper/lower mark results (.ud) and i-angle results (.ij).\n"
    "\n"
    "Commands:\n"
    "  verify    check every element against its check values\n"
    "  show      head, project, stations, events and summary readably\n"
    "  export    stations, events, marks and i-angle results as CSV, JSON or GeoJSON\n"
    "  correct   the corrections of each section's height difference\n"
    "  line      pair forward and return runs; segment totals along the line\n"
    "  accuracy  M_delta and M_W as the national standards compute them\n"
    "  adjust    least-squares heights of the network from known heights\n"
    "  report    the record book as an HTML page to view and print\n"
    "\n"
    "'hcbook COMMAND --help' tells more about each.\n"
    "\n"
    "Exit status: 0 when everything checks, 1 otherwise, 2 for a wrong command line.\n";

// Help text appended to a command's usage when its option letters include 'O'; kCorrecting and
// kUse likewise for 'r' and 'u'.
const char kJudging[] =
    "      --order=N         judge by the limits of order N (1, 2, 3 or 4); the default\n"
    "                        is the order the project's grade names\n"
    "      --limit=MM        judge forward/return runs by ±MM·√K mm instead\n";
const char kCorrecting[] =
    "      --calibration=CAL the staffs' calibration (CSV: staff number or constant,\n"
    "                        f in µm/m, α in 10⁻⁶/°C, t0 in °C) for the staff-length\n"
    "                        and staff-temperature corrections\n"
    "      --raw             the observed height differences, without corrections\n"
    "                        (they are corrected by default: see 'hcbook correct')\n";
const char kUse[] =
    "      --use=FILE        where a section was observed more than once, use FILE\n"
    "                        (the latest observed is used otherwise); may be repeated\n";

// One entry per command: its name as given on the command line, its help text, and the option
// letters that main accepts for it.
struct Command {
    const char* name;
    const char* usage;
    const char* options;  // letters of the options it takes (see kOptions)
};

// Every command takes 'o'; 'h' is never listed because main answers --help before it checks the
// letters.
const Command kCommands[] = {
    {"verify",
     "Usage: hcbook verify FILE...\n"
     "Checks every element of each file against its check values and names each\n"
     "defect with its line; says whether each section is complete, abandoned or open,\n"
     "and which fields the check values do not cover.\n",
     "o"},
    {"show",
     "Usage: hcbook show FILE...\n"
     "Shows each file readably: the section's head and project, every station with\n"
     "its readings, every event, the summary as stored and as recomputed; the mark\n"
     "results and i-angle results with their fields.\n",
     "o"},
    {"export",
     "Usage: hcbook export [--csv|--json|--geojson] FILE...\n"
     "Writes the accepted stations, the events, the mark results and the i-angle\n"
     "results as tables, each column named with its unit.\n"
     "      --csv             CSV (RFC 4180), one table per file (the default):\n"
     "                        with -o DIR every table into DIR/NAME.csv, else the\n"
     "                        table named by --table to the standard output\n"
     "      --table=NAME      stations (the default), events, marks or iangles\n"
     "      --json            one JSON document with every table\n"
     "      --geojson         the marks whose position a section recorded\n",
     "ocjgt"},
    {"correct",
     "Usage: hcbook correct [--calibration=CAL] [--known=CONTROL] [--csv|--json] FILE...\n"
     "The corrections of each section's height difference, each on its own and\n"
     "summed: staff length (the staffs' mean metre error f times h), staff temperature\n"
     "(α (t − t0) times each station's h, t the staff temperature recorded last at or\n"
     "before it) and normal gravity (−β sin 2φ H Δφ from the latitudes of the ends and\n"
     "their approximate heights). Gravity-anomaly and tidal corrections need data the\n"
     "record does not hold and are named as not applied.\n"
     "      --calibration=CAL the staffs' calibration (CSV: staff number or constant,\n"
     "                        f in µm/m, α in 10⁻⁶/°C, t0 in °C)\n"
     "      --known=CONTROL   known heights (CSV: name,height in m), from which the\n"
     "                        marks' approximate heights follow\n"
     "      --csv, --json     one row per section as CSV (RFC 4180) or JSON\n"
     "Exit status 1 also when a section lacks a correction that needs a calibration,\n"
     "a position or a height.\n",
     "ocjkC"},
    {"line",
     "Usage: hcbook line [OPTION]... FILE...\n"
     "Pairs each section's forward run with its return run, compares them with the\n"
     "limit, and follows the paired sections from mark to mark: each segment has its\n"
     "own total, and a missing section starts a new segment.\n"
     "      --known=CONTROL   known heights (CSV: name,height in m) for the normal-\n"
     "                        gravity correction\n",
     "oOLuskCr"},
    {"accuracy",
     "Usage: hcbook accuracy [OPTION]... FILE...\n"
     "The random error per km M_delta from the forward/return discrepancies, and the\n"
     "total error per km M_W from the closures of the loops and of the lines between\n"
     "known benchmarks, against the order's limits.\n"
     "      --known=CONTROL   known heights (CSV: name,height in m)\n",
     "oOLukCr"},
    {"adjust",
     "Usage: hcbook adjust --known=CONTROL [OPTION]... FILE...\n"
     "Least-squares heights of the network's marks: the mean of each section's\n"
     "runs weighted by 1/length, the known heights fixed; with standard errors,\n"
     "residuals, the error per km and a global test of the model.\n"
     "      --known=CONTROL   known heights (CSV: name,height in m); required\n"
     "      --sigma=MM        a-priori error per km for the global test (the default\n"
     "                        is the order's limit of M_W)\n",
     "oOLukSCr"},
    {"report",
     "Usage: hcbook report -o REPORT.html [OPTION]... FILE...\n"
     "The record book as one self-contained HTML page, to look at in a browser and to\n"
     "print on A4: every section's stations, events, summary and verification, the\n"
     "line's pairs and totals, the accuracy figures, the height profile, and with\n"
     "--known the adjustment.\n"
     "      --known=CONTROL   known heights (CSV: name,height in m): adds the adjustment\n"
     "      --sigma=MM        a-priori error per km for the global test\n",
     "oOLukSCr"},
};

// The `val` letters are what getopt_long returns and what Command::options lists; the list ends
// with an all-null entry as getopt_long requires.
const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                           {"output", required_argument, nullptr, 'o'},
                           {"csv", no_argument, nullptr, 'c'},
                           {"json", no_argument, nullptr, 'j'},
                           {"geojson", no_argument, nullptr, 'g'},
                           {"table", required_argument, nullptr, 't'},
                           {"order", required_argument, nullptr, 'O'},
                           {"limit", required_argument, nullptr, 'L'},
                           {"use", required_argument, nullptr, 'u'},
                           {"svg", required_argument, nullptr, 's'},
                           {"known", required_argument, nullptr, 'k'},
                           {"sigma", required_argument, nullptr, 'S'},
                           {"calibration", required_argument, nullptr, 'C'},
                           {"raw", no_argument, nullptr, 'r'},
                           {nullptr, 0, nullptr, 0}};

// Empty texts, false, 0 order and 0 limit or sigma all mean the option was not given.
struct Options {
    std::string output, table, svg, known, calibration;
    bool csv = false, json = false, geojson = false, raw = false;
    int order = 0;
    double limit = 0, sigma = 0;
    std::vector<std::string> use;
};

enum class Kind { Record, Mark, IAngle };

// Matches the extension without regard to case, so ".UD" is a mark result; every other name,
// whatever its extension, is read as a section record.
Kind KindOf(const std::string& path) {
    auto ends = [&path](const char* ext) {
        size_t n = std::strlen(ext);
        if (path.size() < n) return false;
        for (size_t k = 0; k < n; ++k)
            if (std::tolower((unsigned char)path[path.size() - n + k]) != ext[k]) return false;
        return true;
    };
    if (ends(".ud")) return Kind::Mark;
    if (ends(".ij")) return Kind::IAngle;
    return Kind::Record;
}

// A path as given, fit to print.
std::string P(const std::string& path) { return Printable(path); }

// Defects with a line are prefixed by it; the title is printed only when there is at least one
// defect.
void PrintDefects(std::ostream& out, const std::vector<office::Defect>& defects,
                  const char* title = nullptr) {
    if (title && !defects.empty()) out << title << "\n";
    for (const office::Defect& d : defects) {
        if (d.line > 0)
            out << "  line " << d.line << ": " << d.text << "\n";
        else
            out << "  " << d.text << "\n";
    }
}

void PrintUnprotected(std::ostream& out, const std::vector<std::string>& fields) {
    if (fields.empty()) return;
    out << "  not covered by the check values:";
    for (size_t k = 0; k < fields.size(); ++k) out << (k ? "; " : " ") << fields[k];
    out << "\n";
}

// ---- the files, read once ----

struct Files {
    std::vector<Section> sections;
    std::vector<office::MarkFile> marks;
    std::vector<office::IAngleFile> angles;
};

// Reads each path by its kind; within each kind the files keep the order they were given.
Files ReadAll(const std::vector<std::string>& paths) {
    Files f;
    for (const std::string& path : paths) {
        switch (KindOf(path)) {
            case Kind::Record:
                f.sections.push_back(office::ReadSection(path));
                break;
            case Kind::Mark:
                f.marks.push_back(office::ReadMarkFile(path));
                break;
            case Kind::IAngle:
                f.angles.push_back(office::ReadIAngleFile(path));
                break;
        }
    }
    return f;
}

// ---- verify ----

int Verify(std::ostream& out, const std::vector<std::string>& paths) {
    // Counts files that fail, so one bad file among many still gives exit status 1.
    int bad = 0;
    for (const std::string& path : paths) {
        std::vector<office::Defect> defects;
        std::vector<std::string> unprotected;
        out << P(path) << ": ";
        switch (KindOf(path)) {
            case Kind::Record: {
                Section s = office::ReadSection(path);
                out << office::StatusText(s.status);
                // An unreadable record or a file that is not a record is reported and counted bad
                // at once, without the defect summary below.
                if (s.status == office::Status::Unreadable) {
                    out << ": " << s.error << "\n";
                    ++bad;
                    continue;
                }
                if (s.status == office::Status::NotRecord) {
                    out << "\n";
                    PrintDefects(out, s.defects);
                    ++bad;
                    continue;
                }
                defects = s.defects;
                unprotected = s.unprotected;
                out << ", " << s.stationCount << " stations, " << s.events.size()
                    << (s.events.size() == 1 ? " event" : " events");
                break;
            }
            case Kind::Mark: {
                office::MarkFile m = office::ReadMarkFile(path);
                defects = m.defects;
                unprotected = m.unprotected;
                out << "mark result";
                break;
            }
            case Kind::IAngle: {
                office::IAngleFile a = office::ReadIAngleFile(path);
                defects = a.defects;
                out << "i-angle result"
                    << (a.copyChecked ? " with its protected copy"
                                      : " without its protected copy (.jm): nothing to check "
                                        "it against");
                break;
            }
        }
        // "cannot be read:" is 15 characters: a lone defect without a line that starts with it
        // means the file could not be opened, and it is reported on the file's own line.
        if (defects.size() == 1 && defects[0].line == 0 &&
            defects[0].text.compare(0, 15, "cannot be read:") == 0) {
            out << ", " << defects[0].text << "\n";
            ++bad;
            continue;
        }
        // Either ", checks" or the number of defects, followed by the list.
        out << (defects.empty() ? ", checks\n" : Format(", %d defects\n", (int)defects.size()));
        PrintDefects(out, defects);
        PrintUnprotected(out, unprotected);
        if (!defects.empty()) ++bad;
    }
    return bad ? 1 : 0;
}

// ---- show ----

void ShowAttrs(std::ostream& out, const char* title, const office::Attrs& attrs) {
    out << title;
    for (const auto& a : attrs) out << " " << a.first << "=" << a.second;
    out << "\n";
}

void ShowSection(std::ostream& out, const Section& s) {
    out << "== " << P(s.path) << ": " << office::StatusText(s.status) << "\n";
    // Without a readable record there is nothing beyond the error and defects to show.
    if (!s.readable || s.status == office::Status::NotRecord) {
        if (!s.error.empty()) out << "  " << s.error << "\n";
        PrintDefects(out, s.defects);
        return;
    }
    out << "Section " << s.Mark() << (s.Forward() ? " (forward)" : " (return)") << " from "
        << s.StartPoint();
    if (s.hasSummary) out << " to " << s.EndPoint();
    out << "\n  back staff " << s.Head(kHeadBackStaff) << ", front staff "
        << s.Head(kHeadFrontStaff) << "\n  terminal " << s.Head(kHeadModel) << " no. "
        << s.Head(kHeadSerial) << ", program " << s.Head(kHeadProgram) << "\n";
    if (!s.StartLongitude().empty())
        out << "  start position " << s.StartLongitude() << " " << s.StartLatitude() << "\n";
    ShowAttrs(out, "Project:", s.project);
    ShowAttrs(out, "  staffs:", s.staff);
    ShowAttrs(out, "  instrument:", s.instrument);
    if (s.manual)
        out << "  auxiliary readings are shown as typed; the record keeps them less the staff "
               "constant ("
            << s.backStaffConst << " at the back of odd stations, " << s.frontStaffConst
            << " at the front)\n";

    // Elements in file order: events and stations as they happened.
    size_t e = 0, st = 0;
    double runningDiff[2] = {0, 0};
    while (e < s.events.size() || st < s.stations.size()) {
        bool takeEvent = st >= s.stations.size() ||
                         (e < s.events.size() && s.events[e].line < s.stations[st].line);
        if (takeEvent) {
            const office::Event& ev = s.events[e++];
            out << "Event " << ev.mark << " at " << ev.time << " after station " << ev.station;
            for (const auto& c : ev.conditions) out << " " << c.first << "=" << c.second;
            if (!ev.p1.empty())
                out << " " << pc::GbkToUtf8(AttrName(kEventElement, kEventP1)) << "=" << ev.p1;
            if (!ev.p2.empty())
                out << " " << pc::GbkToUtf8(AttrName(kEventElement, kEventP2)) << "=" << ev.p2;
            out << "\n";
            std::istringstream content(ev.content);
            for (std::string l; std::getline(content, l);) out << "  " << l << "\n";
            continue;
        }
        const office::Station& x = s.stations[st++];
        out << "Station " << x.number;
        if (!x.time.empty())
            out << " at " << x.time.substr(0, 2) << ":" << x.time.substr(2, 2) << ":"
                << x.time.substr(4, 2);
        if (!x.temperature.empty()) out << ", staff temperature " << x.temperature;
        for (const auto& a : x.extra) out << ", " << a.first << " " << a.second;
        if (!x.accepted) out << "  [rolled back]";
        out << "\n";
        if (!x.decoded) {
            out << "  data cannot be read\n";
            continue;
        }
        for (int k = 0; k < x.lines; ++k) {
            const StationReadings& r = x.r[k];
            const char* side = x.lines == 1 ? "" : k == 0 ? "left " : "right ";
            double diff = r.backDistance - r.frontDistance;
            // Only accepted stations add to the running distance difference; rolled-back ones are
            // shown with their own difference but not summed.
            if (x.accepted) runningDiff[k] += diff;
            // Manual entry: the distance the wires give beside the one stored.
            auto wires = [&s](long upper, long lower) {
                return s.manual ? Format(" (wires %.2f m)", s.WireDistance(upper, lower))
                                : std::string();
            };
            // Adding the staff constant back shows the auxiliary reading as it was typed, not as
            // the record keeps it.
            long bc = s.manual ? s.BackConst(x.number) : 0;
            long fc = s.manual ? s.FrontConst(x.number) : 0;
            out << Format("  %sback  basic %ld aux %ld upper %ld lower %ld distance %.2f m%s\n",
                          side, r.backBasic, r.backAux + bc, r.backUpper, r.backLower,
                          r.backDistance, wires(r.backUpper, r.backLower).c_str())
                << Format("  %sfront basic %ld aux %ld upper %ld lower %ld distance %.2f m%s\n",
                          side, r.frontBasic, r.frontAux + fc, r.frontUpper, r.frontLower,
                          r.frontDistance, wires(r.frontUpper, r.frontLower).c_str())
                << Format("  %sheight difference %.6f m, distance difference %.2f m, sum %.2f m\n",
                          side, x.height[k], diff, runningDiff[k]);
        }
    }
    // A section with two lines shows left and right totals, otherwise one unlabelled line.
    int lines = s.twoLines ? 2 : 1;
    out << "Recomputed from the stations: " << s.stationCount << " stations, " << s.events.size()
        << " events, " << s.rollbacks << " roll-backs\n";
    for (int k = 0; k < lines; ++k)
        out << Format("  %sheight %.5f m, distance %.2f km, distance difference sum %f m\n",
                      lines == 1 ? ""
                      : k == 0   ? "left "
                                 : "right ",
                      s.sums.line[k].height, s.sums.line[k].distance / 1000,
                      s.sums.line[k].distDiff);
    if (s.hasSummary)
        ShowAttrs(out, "Summary as stored:", s.summary);
    else
        out << "No summary: the section was not ended\n";
    PrintDefects(out, s.defects, "Defects:");
}

void ShowMark(std::ostream& out, const office::MarkFile& m) {
    out << "== " << P(m.path) << ": upper/lower mark " << m.point << "\n";
    for (const std::string& h : m.header) out << "  " << h << "\n";
    for (int k = 0; k < 2; ++k) {
        const std::string& o = m.observations[k];
        out << "Observation " << k + 1 << ": ";
        // An observation is fixed-width: eight 6-character fields from offset 3 end at 3 + 6·8 =
        // 51, so anything shorter cannot be split.
        if (o.size() < 51) {
            out << "cannot be read\n";
            continue;
        }
        // A '.' marks the digital-level layout, whose fields sit at other offsets and widths.
        if (o.find('.') != std::string::npos) {  // digital level
            out << "back distance " << o.substr(3, 12) << " basic " << o.substr(15, 6)
                << " front basic " << o.substr(21, 6) << " distance " << o.substr(27, 12) << " aux "
                << o.substr(39, 6) << " back aux " << o.substr(45, 6) << "\n";
        } else {
            static const char* const kNames[8] = {"back upper",  "back lower",  "back basic",
                                                  "front basic", "front upper", "front lower",
                                                  "front aux",   "back aux"};
            for (int i = 0; i < 8; ++i)
                out << (i ? ", " : "") << kNames[i] << " " << o.substr(3 + 6 * i, 6);
            out << "\n";
        }
    }
    const office::MarkConditions& c = m.decoded;
    // The decoded conditions are shown field by field; when they could not be decoded the raw text
    // is shown instead.
    if (c.read)
        out << "Tied at " << c.time << " after station " << c.stations << ", temperature "
            << c.temperature << "; condition codes: weather " << c.weather << ", cloud " << c.cloud
            << ", image " << c.image << ", sun " << c.sun << ", wind direction '" << c.windDirection
            << "', wind speed " << c.windSpeed << ", road " << c.road << ", soil " << c.soil
            << "\n";
    else
        out << "Time, stations, conditions: " << m.conditions << "\n";
    out << "Height difference: " << m.height << "\n";
    PrintDefects(out, m.defects, "Defects:");
}

void ShowIAngle(std::ostream& out, const office::IAngleFile& a) {
    out << "== " << P(a.path) << ": i-angle check at " << a.time << "\n";
    for (const std::string& h : a.header) out << "  " << h << "\n";
    out << "Near staff " << a.nearDist << " m, far staff " << a.farDist << " m\n";
    for (size_t k = 0; k < a.readings.size(); ++k)
        out << (k % 8 == 0 ? (k ? "\nSet-up 2:" : "Set-up 1:") : "") << " " << a.readings[k];
    out << "\nMeans A1 " << a.means[0] << " B1 " << a.means[1] << " A2 " << a.means[2] << " B2 "
        << a.means[3] << "\nHeight differences " << a.h1 << " mm, " << a.h2 << " mm\n"
        << "i angle " << a.angle << "\"\n";
    out << (a.copyChecked ? "Protected copy checked\n" : "No protected copy (.jm) beside it\n");
    PrintDefects(out, a.defects, "Defects:");
}

// Reads and shows each file by its kind; any file with defects makes the exit status 1.
int Show(std::ostream& out, const std::vector<std::string>& paths) {
    int bad = 0;
    for (const std::string& path : paths) {
        switch (KindOf(path)) {
            case Kind::Record: {
                Section s = office::ReadSection(path);
                ShowSection(out, s);
                bad += !s.defects.empty();
                break;
            }
            case Kind::Mark: {
                office::MarkFile m = office::ReadMarkFile(path);
                ShowMark(out, m);
                bad += !m.defects.empty();
                break;
            }
            case Kind::IAngle: {
                office::IAngleFile a = office::ReadIAngleFile(path);
                ShowIAngle(out, a);
                bad += !a.defects.empty();
                break;
            }
        }
    }
    return bad ? 1 : 0;
}

// ---- writing files ----

// Writes `text` as the file `path`: into a file beside it first, which
// takes the old file's place only once it is complete, so that a failed
// write leaves what was there.
bool WriteFile(const std::string& path, const std::string& text) {
    // errno is cleared first so that only an error from this write is named.
    errno = 0;
    pc::NewFile file;
    if (!file.Create(path) || !file.Write(text.data(), text.size()) || !file.Commit()) {
        std::fprintf(stderr, "hcbook: cannot write %s: %s\n", P(path).c_str(),
                     errno ? std::strerror(errno) : "write error");
        return false;
    }
    return true;
}

// The number of files of any kind that have defects.
int FileDefects(const Files& f) {
    int bad = 0;
    for (const Section& s : f.sections) bad += !s.defects.empty();
    for (const auto& m : f.marks) bad += !m.defects.empty();
    for (const auto& a : f.angles) bad += !a.defects.empty();
    return bad;
}

// ---- export ----

int Export(std::ostream& out, const std::vector<std::string>& paths, const Options& o,
           bool* wrote) {
    // Files with defects are still exported as read, with a note on the standard error, but make
    // the exit status 1.
    Files f = ReadAll(paths);
    for (const Section& s : f.sections)
        if (!s.defects.empty())
            std::fprintf(stderr, "hcbook: %s: %s; exported as read\n", P(s.path).c_str(),
                         s.readable ? "has defects (see verify)" : s.defects[0].text.c_str());
    int status = FileDefects(f) ? 1 : 0;
    // Output forms in order of precedence: GeoJSON, JSON, a folder of CSV files, then one CSV
    // table on the standard output.
    if (o.geojson) {
        out << office::GeoJsonOf(f.sections);
        return status;
    }
    std::vector<office::Table> tables = office::TablesOf(f.sections, f.marks, f.angles);
    if (o.json) {
        out << office::JsonOf(tables);
        return status;
    }
    if (!o.output.empty()) {
        // One file per table in the folder; the command's output is these
        // files, whether or not they could all be written.
        *wrote = true;
        for (const office::Table& t : tables) {
            std::string path = o.output + "/" + t.name + ".csv";
            // Stops at the first table that cannot be written; tables written before it stay.
            if (!WriteFile(path, office::CsvOf(t))) return 1;
            // Row counts go to the standard error, since the tables themselves are the output.
            std::fprintf(stderr, "%s: %d rows\n", P(path).c_str(), (int)t.rows.size());
        }
        return status;
    }
    std::string name = o.table.empty() ? "stations" : o.table;
    for (const office::Table& t : tables)
        if (t.name == name) {
            out << office::CsvOf(t);
            return status;
        }
    // main treats -1 as a wrong command line and names the table.
    return -1;  // an unknown table: a wrong command line
}

// ---- line, accuracy, adjust, report ----

// The control files the options name: known heights and the staffs'
// calibration. False after saying what is wrong with one.
struct Controls {
    office::Known known;
    office::Calibration calibration;
};

// Known heights are read before the calibration; the first that fails is reported and the callers
// exit with status 2.
bool LoadControls(const Options& o, Controls* c) {
    std::string error;
    if (!o.known.empty() && !office::ReadKnown(o.known, &c->known, &error)) {
        std::fprintf(stderr, "hcbook: %s\n", Printable(error).c_str());
        return false;
    }
    if (!o.calibration.empty() &&
        !office::ReadCalibration(o.calibration, &c->calibration, &error)) {
        std::fprintf(stderr, "hcbook: %s\n", Printable(error).c_str());
        return false;
    }
    return true;
}

// The runs of the files with their corrections (unless --raw).
struct CorrectedRuns {
    Files files;
    office::Runs runs;
    bool raw = false;
    office::Corrected corrected;
};

// The runs are built from the section records only; corrections are computed unless --raw, with
// the calibration and known heights passed only when their options were given.
CorrectedRuns MakeRuns(const std::vector<std::string>& paths, const Options& o, const Controls& c) {
    CorrectedRuns j;
    j.files = ReadAll(paths);
    j.runs = office::RunsOf(j.files.sections);
    j.raw = o.raw;
    if (!o.raw) {
        office::Correcting how;
        if (!o.calibration.empty()) {
            how.calibration = &c.calibration;
            how.calibrationName = Printable(o.calibration);
        }
        if (!o.known.empty()) how.known = &c.known;
        j.corrected = office::CorrectRuns(j.runs.runs, how);
    }
    return j;
}

// What a section lacks of the corrections it can have: those the
// calibration, a position or a height would give.
bool Lacks(const office::Run& r) {
    // Gravity anomaly and tide are skipped: the record never allows them, so lacking them is no
    // fault.
    for (const auto& m : r.dh.omitted)
        if (m.name != office::kGravityAnomaly && m.name != office::kTide) return true;
    return false;
}

// The hint for an omission that every section shares.
std::string Hint(const std::string& why) {
    // Adds the option that would supply what is missing; other reasons are returned unchanged.
    if (why == "no staff calibration given") return why + " (--calibration CAL)";
    if (why.find("no known heights given") != std::string::npos) return why + " (--known CONTROL)";
    return why;
}

using Omission = office::HeightDifference::Omission;

bool Same(const Omission& a, const Omission& b) { return a.name == b.name && a.why == b.why; }

// The omissions but the two the record never allows, grouped by reason:
// "staff length, staff temperature: why".
std::vector<std::string> Grouped(const std::vector<Omission>& list) {
    // Reasons keep the order they first appear in; each later omission with the same reason adds
    // its name to that group.
    std::vector<std::pair<std::string, std::string>> groups;  // why, names
    for (const Omission& m : list) {
        // Gravity anomaly and tide are left out of every group, since the heading already says
        // they are never applied.
        if (m.name == office::kGravityAnomaly || m.name == office::kTide) continue;
        bool joined = false;
        for (auto& g : groups)
            if (g.first == m.why) {
                g.second += ", " + m.name;
                joined = true;
            }
        if (!joined) groups.push_back({m.why, m.name});
    }
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.second + ": " + g.first);
    return out;
}

// The corrections block of line, accuracy and adjust: per run the observed
// value, each correction, their sum and the corrected value; what could
// not be applied, said once when no run has it.
void PrintCorrections(std::ostream& out, const CorrectedRuns& j, const Options& o) {
    if (j.raw) {
        out << "Height differences as observed (--raw): no correction applied\n";
        return;
    }
    const std::vector<office::Run>& runs = j.runs.runs;
    // No runs means no corrections block; the check also guards the use of runs[0] below.
    if (runs.empty()) return;
    bool any = std::any_of(runs.begin(), runs.end(),
                           [](const office::Run& r) { return !r.dh.corrections.empty(); });
    // Both texts open a parenthesis that the shared text after them closes.
    out << (any ? "Height differences corrected (--raw uses them as observed; "
                : "Height differences as observed, nothing to correct them with (")
        << "gravity anomaly and tide are not applied: the record holds no gravity "
           "observations and no sight azimuths):\n";
    std::vector<Omission> shared, hinted;
    // An omission is shared when every run has one with the same name and reason; testing
    // runs[0]'s list suffices, since a shared one must be in it.
    for (const Omission& m : runs[0].dh.omitted) {
        bool all = true;
        for (const office::Run& r : runs)
            all = all && std::any_of(r.dh.omitted.begin(), r.dh.omitted.end(),
                                     [&m](const Omission& n) { return Same(m, n); });
        if (!all) continue;
        shared.push_back(m);
        // `shared` keeps the original reason to compare with each run's list, while `hinted`
        // carries the hint only for printing, because the hint changes the text.
        hinted.push_back({m.name, Hint(m.why)});
    }
    for (const std::string& m : Grouped(hinted))
        out << "  not applied to any section: " << m << "\n";
    for (const office::Run& r : runs) {
        out << "  " << r.from << " -> " << r.to << " " << r.mark
            << Format(": observed %+.6f m", r.dh.observed);
        for (const auto& c : r.dh.corrections)
            out << ", " << c.name << Format(" %+.3f mm", c.value * 1000);
        out << Format(", sum %+.3f mm, corrected %+.6f m\n", r.dh.Sum() * 1000, r.dh.Corrected());
        std::vector<Omission> own;
        // Each run lists only the omissions it does not share with all others.
        for (const Omission& m : r.dh.omitted)
            if (std::none_of(shared.begin(), shared.end(),
                             [&m](const Omission& n) { return Same(m, n); }))
                own.push_back(m);
        for (const std::string& m : Grouped(own)) out << "    not applied: " << m << "\n";
    }
    // Staffs the calibration names that no section used.
    for (const std::string& s : j.corrected.unusedStaffs)
        out << "  calibration of staff " << s << " (" << P(o.calibration)
            << "): no section has that staff\n";
}

// ---- correct ----

int CorrectReport(std::ostream& out, const std::vector<std::string>& paths, const Options& o) {
    // A control file that cannot be read is a wrong command line, status 2.
    Controls c;
    if (!LoadControls(o, &c)) return 2;
    CorrectedRuns j = MakeRuns(paths, o, c);
    // Fails when a file failed to make a run, a file has defects, or a run lacks a correction its
    // calibration, position or height could have given.
    bool bad = j.runs.failed > 0 || FileDefects(j.files) > 0;
    for (const office::Run& r : j.runs.runs) bad = bad || Lacks(r);
    if (o.csv || o.json) {
        office::Table t = office::CorrectionsTable(j.runs.runs);
        out << (o.json ? office::JsonOf({t}) : office::CsvOf(t));
        // With CSV or JSON the left-out files go to the standard error so the standard output
        // holds only the table.
        for (const std::string& s : j.runs.leftOut)
            std::fprintf(stderr, "hcbook: left out %s\n", Printable(s).c_str());
        return bad ? 1 : 0;
    }
    for (const std::string& s : j.runs.leftOut) out << "Left out " << Printable(s) << "\n";
    out << "Staff calibration: "
        << (o.calibration.empty()
                ? std::string("none given (--calibration CAL)")
                : P(o.calibration) + Format(" (%d staffs)", (int)c.calibration.staffs.size()))
        << "\nApproximate heights: ";
    if (o.known.empty()) {
        out << "none (--known CONTROL gives known heights)\n";
    } else {
        out << "from " << P(o.known) << ":";
        const char* sep = " ";
        for (const auto& h : j.corrected.heights) {
            out << sep << Printable(h.first) << Format(" %.3f m", h.second);
            sep = ", ";
        }
        out << "\n";
    }
    for (const office::Run& r : j.runs.runs) {
        out << r.from << " -> " << r.to << ": " << r.mark << (r.forward ? " forward" : " return")
            << Format(", %d stations, %.3f km (", (int)r.stations.size(), r.Km()) << P(r.file)
            << ")\n"
            << Format("  %-18s %+.6f m\n", "observed", r.dh.observed);
        for (const auto& x : r.dh.corrections)
            out << Format("  %-18s %+9.4f mm  ", x.name.c_str(), x.value * 1000) << x.detail
                << "\n";
        for (const auto& m : r.dh.omitted)
            out << Format("  %-18s not applied: ", m.name.c_str()) << m.why << "\n";
        out << Format("  %-18s %+9.4f mm\n  %-18s %+.6f m\n", "sum", r.dh.Sum() * 1000, "corrected",
                      r.dh.Corrected());
    }
    for (const std::string& s : j.corrected.unusedStaffs)
        out << "Calibration of staff " << s << ": no section has that staff\n";
    if (j.runs.runs.empty()) out << "No section to correct\n";
    // Having no section to correct also makes the exit status 1.
    return bad || j.runs.runs.empty() ? 1 : 0;
}

// The corrected runs plus the line built from them; the options are kept for PrintCorrections.
struct LineJob : CorrectedRuns {
    office::Line line;
    std::string notJudged;  // why the line is not judged
    int failed = 0;         // files that fail or are left out for a fault
    Options options;
};

LineJob MakeLineJob(const std::vector<std::string>& paths, const Options& o, const Controls& c) {
    LineJob j;
    // Assigns only the CorrectedRuns part, leaving the line fields at their defaults until they
    // are set below.
    static_cast<CorrectedRuns&>(j) = MakeRuns(paths, o, c);
    j.options = o;
    std::vector<int> orders;
    for (const office::Run& r : j.runs.runs) orders.push_back(r.order);
    office::LineOptions lo;
    // Judging follows from the runs' orders together with --order or --limit; when nothing can be
    // judged, notJudged says why.
    lo.judging = office::JudgingOf(orders, o.order, o.limit, &j.notJudged);
    lo.use = o.use;
    j.line = office::MakeLine(j.runs.runs, lo);
    j.failed = j.runs.failed;
    return j;
}

// What every command on the line prints first; true when the line holds
// anything to work on.
bool PrintLineHead(std::ostream& out, const LineJob& j) {
    const office::Line& line = j.line;
    for (const std::string& s : j.runs.leftOut) out << "Left out " << Printable(s) << "\n";
    for (const office::MarkFile& m : j.files.marks)
        out << "Left out " << P(m.path) << ": a mark result\n";
    for (const office::IAngleFile& a : j.files.angles)
        out << "Left out " << P(a.path) << ": an i-angle result\n";
    if (line.judging.Judged())
        out << "Judged by " << line.judging.source
            << Format(": forward and return runs within ±%g√K mm\n", line.judging.pairFactor);
    else
        out << "Not judged: "
            << (j.notJudged.empty() ? std::string("no section to judge") : j.notJudged) << "\n";
    PrintCorrections(out, j, j.options);
    for (const office::Repeat& r : line.repeats) {
        const office::Run& used = line.runs[r.used];
        // Identical copies of one record are read once; other repeats are different runs of which
        // one is used.
        if (r.copies) {
            out << r.from << " -> " << r.to << ": the same record given " << r.runs.size()
                << " times (";
            for (size_t k = 0; k < r.runs.size(); ++k)
                out << (k ? ", " : "") << P(line.runs[r.runs[k]].file);
            out << "), read once\n";
            continue;
        }
        out << r.from << " -> " << r.to << ": " << (r.forward ? "forward" : "return")
            << " run observed " << r.runs.size() << " times (";
        for (size_t k = 0; k < r.runs.size(); ++k) {
            const office::Run& x = line.runs[r.runs[k]];
            out << (k ? ", " : "") << P(x.file) << " " << x.mark;
            if (!x.started.empty()) out << " started " << x.started;
        }
        out << "); using " << P(used.file)
            << (r.chosen ? " as chosen" : " (the latest; --use FILE chooses another)") << "\n";
    }
    for (const std::string& p : line.problems) out << "Inconsistent: " << Printable(p) << "\n";
    if (line.pairs.empty()) {
        out << "Nothing paired: no section has both its forward and its return run\n";
        for (size_t k : line.unpaired) {
            const office::Run& r = line.runs[k];
            out << "  " << r.from << " -> " << r.to << ": " << (r.forward ? "forward " : "return ")
                << r.mark << " (" << P(r.file) << ") alone\n";
        }
        // Without pairs there is nothing to follow, and the callers return status 1.
        return false;
    }
    return true;
}

// Faults of the line that make any of these commands fail.
bool LineFaults(const LineJob& j) {
    // Failed files, inconsistencies, unpaired runs or no pairs at all make every line command
    // fail.
    return j.failed || !j.line.problems.empty() || !j.line.unpaired.empty() || j.line.pairs.empty();
}

int LineReport(std::ostream& out, const std::vector<std::string>& paths, const Options& o) {
    Controls c;
    if (!LoadControls(o, &c)) return 2;
    LineJob j = MakeLineJob(paths, o, c);
    // A line that cannot be judged fails too, even when every other check passes.
    bool bad = LineFaults(j) || !j.line.judging.Judged();
    if (!PrintLineHead(out, j)) return 1;
    const office::Line& line = j.line;
    out << "Sections:\n";
    for (const office::SectionPair& p : line.pairs) {
        const office::Run& f = line.runs[p.forward];
        const office::Run& b = line.runs[p.back];
        out << "  " << p.from << " -> " << p.to << ": "
            << Format("forward %s %+.5f m, return %s %+.5f m, K %.3f km, discrepancy %+.2f mm, ",
                      f.mark.c_str(), p.hForward, b.mark.c_str(), p.hBack, p.km, p.discrepancy)
            << (p.Judged() ? Format("limit ±%.2f mm, %s", p.limit,
                                    p.Within() ? "within" : "EXCEEDS THE LIMIT")
                           : std::string("not judged"))
            << Format(", mean %+.5f m\n", p.mean);
        bad = bad || !p.Within();
    }
    for (size_t k : line.unpaired) {
        const office::Run& r = line.runs[k];
        out << "  " << r.from << " -> " << r.to << ": "
            << Format("%s %s %+.5f m, ", r.forward ? "forward" : "return", r.mark.c_str(),
                      r.dh.Corrected())
            << (r.forward ? "no return run" : "no forward run") << " (" << P(r.file) << ")\n";
    }
    for (size_t k = 0; k < line.segments.size(); ++k) {
        const office::Segment& s = line.segments[k];
        out << Format("Segment %d: ", (int)k + 1) << s.legs[0].from;
        for (const office::Leg& l : s.legs) out << " -> " << l.to;
        out << Format(", %d section%s, %.3f km, ", (int)s.legs.size(),
                      s.legs.size() == 1 ? "" : "s", s.km)
            << (s.loop ? Format("a loop: closes with %+.2f mm\n", s.height * 1000)
                       : Format("total %+.5f m\n", s.height));
    }
    if (line.segments.size() > 1)
        out << "The segments are not joined: each total stands on its own.\n";
    // The profile goes to its own file; if it cannot be written the command fails with status 1.
    if (!o.svg.empty()) {
        if (!WriteFile(o.svg, office::ProfileDocument(line, nullptr))) return 1;
        out << "Height profile: " << P(o.svg) << "\n";
    }
    return bad ? 1 : 0;
}

void PrintAccuracy(std::ostream& out, const office::Accuracy& a, bool withKnown) {
    out << Format("M_delta = ±%.2f mm per km from %d section%s ([ΔΔ/R] = %.2f mm²/km)", a.mDelta,
                  a.n, a.n == 1 ? "" : "s", a.sumDelta);
    // A limit of zero or less means no order's limit applies, so the figure is not judged.
    if (a.mDeltaLimit > 0)
        out << Format(": limit %.2f mm, %s\n", a.mDeltaLimit, a.DeltaWithin() ? "pass" : "FAIL");
    else
        out << ": not judged\n";
    if (a.closures.empty()) {
        out << "M_W: no closure: the sections close no loop"
            << (withKnown ? " and join no two known benchmarks\n"
                          : " (--known CONTROL adds the lines between known benchmarks)\n");
        return;
    }
    out << "Closures:\n";
    for (const office::Closure& c : a.closures) {
        out << (c.loop ? "  loop " : "  between benchmarks ");
        for (size_t k = 0; k < c.points.size(); ++k) out << (k ? " -> " : "") << c.points[k];
        out << Format(": W %+.2f mm, F %.3f km", c.w, c.km)
            << (c.limit > 0 ? Format(", limit ±%.2f mm, %s", c.limit,
                                     c.Within() ? "within" : "EXCEEDS THE LIMIT")
                            : std::string())
            << "\n";
    }
    out << Format("M_W = ±%.2f mm per km from %d closure%s ([WW/F] = %.2f mm²/km)", a.mW,
                  (int)a.closures.size(), a.closures.size() == 1 ? "" : "s", a.sumW);
    if (a.mWLimit > 0)
        out << Format(": limit %.2f mm, %s\n", a.mWLimit, a.WWithin() ? "pass" : "FAIL");
    else
        out << ": not judged\n";
}

bool AccuracyFails(const office::Accuracy& a) {
    // An unjudged M_delta counts as a failure; M_W is judged only when there are closures, and
    // each closure only when it has a limit.
    bool bad = a.mDeltaLimit <= 0 || !a.DeltaWithin();
    if (!a.closures.empty()) bad = bad || a.mWLimit <= 0 || !a.WWithin();
    for (const office::Closure& c : a.closures) bad = bad || (c.limit > 0 && !c.Within());
    return bad;
}

int AccuracyReport(std::ostream& out, const std::vector<std::string>& paths, const Options& o) {
    Controls c;
    if (!LoadControls(o, &c)) return 2;
    const office::Known& known = c.known;
    LineJob j = MakeLineJob(paths, o, c);
    if (!PrintLineHead(out, j)) return 1;
    office::Accuracy a = office::AccuracyOf(j.line, known);
    PrintAccuracy(out, a, !o.known.empty());
    return LineFaults(j) || AccuracyFails(a) ? 1 : 0;
}

// The a-priori error per km of the global test, and what set it.
double APriori(const Options& o, const office::Line& line, std::string* source) {
    // --sigma wins over the order's M_W limit; with neither the result is 0 and `source` is left
    // as it was.
    if (o.sigma > 0) {
        *source = "--sigma";
        return o.sigma;
    }
    if (const office::OrderLimits* l = office::LimitsOf(line.judging.order)) {
        *source = std::string("the limit of M_W, ") + l->name;
        return l->mW;
    }
    return 0;
}

void PrintAdjustment(std::ostream& out, const office::Adjustment& a, const std::string& source) {
    for (const std::string& k : a.unusedKnown)
        out << "Known height of " << k << ": not in the network\n";
    if (!a.done) {
        out << "Refused: " << a.refusal;
        if (!a.floating.empty()) {
            out << "; the points that float:";
            for (const std::string& p : a.floating) out << " " << p;
        }
        out << "\n";
        return;
    }
    out << "Heights:\n";
    for (const office::AdjustedPoint& p : a.points)
        out << Format("  %-12s %12.5f m  ", p.name.c_str(), p.height)
            << (p.known        ? std::string("known")
                : p.sigma >= 0 ? Format("±%.2f mm", p.sigma)
                               : std::string("no check"))
            << "\n";
    out << "Residuals (adjusted = observed + v):\n";
    for (const office::AdjustedObservation& v : a.observations)
        out << "  " << v.from << " -> " << v.to
            << Format(": %+.5f m over %.3f km, v %+.2f mm\n", v.h, v.km, v.residual);
    out << Format("Redundancy %d, [pvv] %.3f mm²/km", a.redundancy, a.vtpv);
    if (a.sigma0 >= 0) out << Format(", a-posteriori error per km ±%.2f mm", a.sigma0);
    out << "\n";
    if (a.tested)
        out << Format(
            "Global test: [pvv]/σ² = %.3f with σ = %.2f mm per km (%s) against "
            "χ²(%d, 95%%) = %.3f: %s\n",
            a.chi2, a.aPriori, source.c_str(), a.redundancy, a.chi2Bound,
            a.passed ? "pass" : "FAIL");
    else if (a.redundancy == 0)
        out << "No global test: no redundancy (every height rests on one way only)\n";
    else
        out << "No global test: give --order or --sigma for the a-priori error per km\n";
}

int AdjustReport(std::ostream& out, const std::vector<std::string>& paths, const Options& o) {
    Controls c;
    if (!LoadControls(o, &c)) return 2;
    const office::Known& known = c.known;
    LineJob j = MakeLineJob(paths, o, c);
    if (!PrintLineHead(out, j)) return 1;
    std::string source;
    double prior = APriori(o, j.line, &source);
    office::Adjustment a = office::Adjust(j.line, known, prior);
    out << Format("Adjustment of %d section%s between %d points, %d of them known (",
                  (int)j.line.pairs.size(), j.line.pairs.size() == 1 ? "" : "s",
                  (int)office::PointsOf(j.line).size(),
                  (int)(known.points.size() - a.unusedKnown.size()))
        << P(o.known) << ")\n";
    PrintAdjustment(out, a, source);
    // Fails also when the adjustment was refused or its global test was made and failed.
    return LineFaults(j) || !a.done || (a.tested && !a.passed) ? 1 : 0;
}

int Report(std::ostream& out, const std::vector<std::string>& paths, const Options& o) {
    Controls c;
    if (!LoadControls(o, &c)) return 2;
    const office::Known& known = c.known;
    LineJob j = MakeLineJob(paths, o, c);
    office::ReportInput in;
    // The report takes the sections and marks as read, the runs as corrected, and the line's
    // figures by pointer to locals that live until ReportHtml returns.
    in.sections = j.files.sections;
    in.marks = j.files.marks;
    in.runs = &j.line.runs;
    in.raw = j.raw;
    office::Accuracy accuracy;
    office::Adjustment adjustment;
    bool paired = !j.line.pairs.empty();
    // Accuracy needs pairs, and the adjustment also needs known heights; without them the report
    // leaves those parts out.
    if (paired) {
        accuracy = office::AccuracyOf(j.line, known);
        in.line = &j.line;
        in.accuracy = &accuracy;
        if (!o.known.empty()) {
            std::string source;
            adjustment = office::Adjust(j.line, known, APriori(o, j.line, &source));
            in.adjustment = &adjustment;
        }
    }
    if (!WriteFile(o.output, office::ReportHtml(in))) return 1;
    // Only file defects set the report's status; faults of the line are shown in the report
    // itself.
    int status = FileDefects(j.files) ? 1 : 0;
    out << "Report: " << P(o.output) << Format(" (%d sections", (int)j.files.sections.size())
        << (paired ? Format(", %d paired)\n", (int)j.line.pairs.size())
                   : std::string(", none paired)\n"));
    return status;
}

// Writes the message and a help hint to the standard error, naming the command when given, and
// returns the status for a wrong command line.
int Wrong(const std::string& text, const char* command = nullptr) {
    std::fprintf(stderr, "hcbook: %s\nTry 'hcbook %s--help'.\n", text.c_str(),
                 command ? (std::string(command) + " ").c_str() : "");
    return 2;
}

double PositiveNumber(const char* text, bool* ok) {
    char* end = nullptr;
    // The whole text must be a finite number above zero: "4" passes, "4mm", "0" and "-2" do not.
    double v = std::strtod(text, &end);
    *ok = end != text && *end == '\0' && v > 0 && std::isfinite(v);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    // The command must come first; options and files follow it.
    if (argc < 2) return Wrong("a command is needed");
    std::string name = argv[1];
    if (name == "-h" || name == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (name == c.name) command = &c;
    if (!command) return Wrong("unknown command '" + Printable(name) + "'");

    Options o;
    std::string given;  // option letters seen
    // Parsing starts over at argv+1, so the command name stands where getopt_long expects the
    // program name.
    optind = 1;
    int c;
    // Only -h and -o have short forms; everything else is a long option.
    while ((c = getopt_long(argc - 1, argv + 1, "ho:", kOptions, nullptr)) != -1) {
        bool ok = true;
        switch (c) {
            case 'h': {
                std::string help = command->usage;
                std::string opts = command->options;
                if (opts.find('O') != std::string::npos) help += kJudging;
                if (opts.find('r') != std::string::npos) help += kCorrecting;
                if (opts.find('u') != std::string::npos) help += kUse;
                if (opts.find('s') != std::string::npos)
                    help += "      --svg=PICTURE     also draw the height profile into PICTURE\n";
                help +=
                    "  -o, --output=FILE     write to FILE instead of the standard output\n"
                    "  -h, --help            show this help and exit\n";
                std::fputs(help.c_str(), stdout);
                return 0;
            }
            case 'o':
                o.output = optarg;
                break;
            case 'c':
                o.csv = true;
                break;
            case 'j':
                o.json = true;
                break;
            case 'g':
                o.geojson = true;
                break;
            case 't':
                o.table = optarg;
                break;
            case 'O':
                o.order = std::atoi(optarg);
                // Length 1 rejects texts such as "02" or "2x" that atoi would accept.
                if (o.order < 1 || o.order > 4 || std::strlen(optarg) != 1)
                    return Wrong("--order takes 1, 2, 3 or 4", command->name);
                break;
            case 'L':
                o.limit = PositiveNumber(optarg, &ok);
                if (!ok)
                    return Wrong("--limit takes mm per square root of km, such as 4",
                                 command->name);
                break;
            case 'S':
                o.sigma = PositiveNumber(optarg, &ok);
                if (!ok)
                    return Wrong("--sigma takes mm per square root of km, such as 2",
                                 command->name);
                break;
            case 'u':
                o.use.push_back(optarg);
                break;
            case 's':
                o.svg = optarg;
                break;
            case 'k':
                o.known = optarg;
                break;
            case 'C':
                o.calibration = optarg;
                break;
            case 'r':
                o.raw = true;
                break;
            default:
                return Wrong("wrong option", command->name);
        }
        // After each option, one that this command does not take is refused, naming its long form
        // found by its letter.
        if (c != 'h' && std::strchr(command->options, c) == nullptr) {
            const char* longName = "";
            for (const ::option* k = kOptions; k->name; ++k)
                if (k->val == c) longName = k->name;
            return Wrong(Format("%s takes no option --%s", command->name, longName), command->name);
        }
    }
    // GNU getopt_long moves non-options after the options, so the files start at optind wherever
    // they were given.
    std::vector<std::string> files(argv + 1 + optind, argv + argc);
    if (files.empty()) return Wrong("no file given", command->name);
    // The booleans add as 0 or 1, so more than one output form is refused.
    if (o.csv + o.json + o.geojson > 1)
        return Wrong("--csv, --json and --geojson exclude each other", "export");
    // --table only picks the CSV table for the standard output, so it cannot go with JSON, GeoJSON
    // or -o.
    if (!o.table.empty() && (o.json || o.geojson || !o.output.empty()))
        return Wrong("--table picks the CSV table for the standard output", "export");
    if (o.raw && !o.calibration.empty())
        return Wrong("--raw and --calibration exclude each other", command->name);
    if (o.order && o.limit > 0)
        return Wrong("--order and --limit exclude each other", command->name);
    if (name == "adjust" && o.known.empty()) return Wrong("adjust needs --known CONTROL", "adjust");
    if (name == "report" && o.output.empty()) return Wrong("report needs -o REPORT.html", "report");

    // Output is gathered first, so that a file named by -o is written once, whole, after the
    // command has run.
    std::ostringstream out;
    int status = 0;
    bool wrote = false;  // the command wrote its output file itself
    if (name == "verify") {
        status = Verify(out, files);
    } else if (name == "show") {
        status = Show(out, files);
    } else if (name == "export") {
        status = Export(out, files, o, &wrote);
        if (status < 0) return Wrong("unknown table '" + Printable(o.table) + "'", "export");
    } else if (name == "correct") {
        status = CorrectReport(out, files, o);
    } else if (name == "line") {
        status = LineReport(out, files, o);
    } else if (name == "accuracy") {
        status = AccuracyReport(out, files, o);
    } else if (name == "adjust") {
        status = AdjustReport(out, files, o);
    } else if (name == "report") {
        status = Report(out, files, o);
        wrote = true;
    }
    // When the command wrote its own files (export into a folder, report), the buffered text goes
    // to the standard output instead.
    if (o.output.empty() || wrote) {
        pc::WriteText(stdout, out.str());
    } else if (!WriteFile(o.output, out.str())) {
        return 1;
    }
    return status;
}
