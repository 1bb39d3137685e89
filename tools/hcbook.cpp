// hcbook: the office's reader of the field book's files fetched from the
// terminal: section record files (".szd" and abandon copies), upper/lower
// mark results (".ud") and i-angle results (".ij").
//
//   hcbook verify FILE...            check every element, report defects
//   hcbook show FILE...              the files readably
//   hcbook export --csv|--json FILE...   stations and events as tables
//   hcbook line [--svg PIC] FILE...  forward/return pairs of a leveling line
//
// Exit status: 0 when every file checks (and, for line, every pair lies
// within its limit), 1 otherwise, 2 for a wrong command line.
#include <getopt.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "office.h"

namespace {

const char kUsage[] =
    "Usage: hcbook COMMAND [OPTION]... FILE...\n"
    "Reads the field book's files in the office: section record files (.szd and\n"
    "abandon copies), upper/lower mark results (.ud) and i-angle results (.ij).\n"
    "\n"
    "Commands:\n"
    "  verify FILE...        check every element against its check values; report\n"
    "                        each defect with its line and the state of the section\n"
    "  show FILE...          head, project, stations, events and summary readably\n"
    "  export FILE...        accepted stations, then events, as tables\n"
    "      --csv             comma-separated values (the default)\n"
    "      --json            one JSON document\n"
    "  line FILE...          pairs forward and return runs of each section and\n"
    "                        compares them with the grade's limit\n"
    "      --svg=PICTURE     also draw the line's height profile into PICTURE\n"
    "\n"
    "Options:\n"
    "  -o, --output=FILE     write to FILE instead of the standard output\n"
    "  -h, --help            show this help and exit\n"
    "\n"
    "Exit status: 0 when every file checks (for line: and every pair lies within\n"
    "its limit), 1 otherwise, 2 for a wrong command line.\n";

using office::Section;

enum class Kind { Record, Mark, IAngle };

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

std::string F(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string F(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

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

// ---- verify ----

int Verify(std::ostream& out, const std::vector<std::string>& files) {
    int bad = 0;
    for (const std::string& path : files) {
        std::vector<office::Defect> defects;
        switch (KindOf(path)) {
            case Kind::Record: {
                Section s = office::ReadSection(path);
                defects = s.defects;
                out << path << ": ";
                if (s.readable)
                    out << office::StatusText(s.status) << ", " << s.stationCount << " stations, "
                        << s.events.size() << (s.events.size() == 1 ? " event" : " events");
                break;
            }
            case Kind::Mark:
                defects = office::ReadMarkFile(path).defects;
                out << path << ": mark result";
                break;
            case Kind::IAngle: {
                office::IAngleFile a = office::ReadIAngleFile(path);
                defects = a.defects;
                out << path << ": i-angle result"
                    << (a.copyChecked ? " with its protected copy" : "");
                break;
            }
        }
        out << (defects.empty() ? ", checks\n" : F(", %zu defects\n", defects.size()));
        PrintDefects(out, defects);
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
    out << "== " << s.path << ": " << office::StatusText(s.status) << "\n";
    out << "Section " << s.Mark() << (s.Forward() ? " (forward)" : " (return)") << " from "
        << s.StartPoint();
    if (s.hasSummary) out << " to " << s.EndPoint();
    out << "\n  back staff " << s.Head("后尺号码") << ", front staff " << s.Head("前尺号码")
        << "\n  terminal " << s.Head("记录器型号") << " no. " << s.Head("记录器编号")
        << ", program " << s.Head("记录程序") << "\n";
    if (!s.Head("起测点经度").empty())
        out << "  start position " << s.Head("起测点经度") << " " << s.Head("起测点纬度") << "\n";
    ShowAttrs(out, "Project:", s.project);
    ShowAttrs(out, "  staffs:", s.staff);
    ShowAttrs(out, "  instrument:", s.instrument);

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
            if (!ev.p1.empty()) out << " 参数1=" << ev.p1;
            if (!ev.p2.empty()) out << " 参数2=" << ev.p2;
            out << "\n";
            if (!ev.content.empty()) out << "  " << ev.content << "\n";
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
            if (x.accepted) runningDiff[k] += diff;
            // Manual entry: the distance the wires give beside the one stored.
            auto wires = [&s](long upper, long lower) {
                return s.manual ? F(" (wires %.2f m)", s.WireDistance(upper, lower))
                                : std::string();
            };
            out << F("  %sback  basic %ld aux %ld upper %ld lower %ld distance %.2f m%s\n", side,
                     r.backBasic, r.backAux, r.backUpper, r.backLower, r.backDistance,
                     wires(r.backUpper, r.backLower).c_str())
                << F("  %sfront basic %ld aux %ld upper %ld lower %ld distance %.2f m%s\n", side,
                     r.frontBasic, r.frontAux, r.frontUpper, r.frontLower, r.frontDistance,
                     wires(r.frontUpper, r.frontLower).c_str())
                << F("  %sheight difference %.6f m, distance difference %.2f m, sum %.2f m\n", side,
                     x.height[k], diff, runningDiff[k]);
        }
    }
    int lines = s.twoLines ? 2 : 1;
    out << "Recomputed from the stations: " << s.stationCount << " stations, " << s.events.size()
        << " events, " << s.rollbacks << " roll-backs\n";
    for (int k = 0; k < lines; ++k)
        out << F("  %sheight %.5f m, distance %.2f km, distance difference sum %f m\n",
                 lines == 1 ? ""
                 : k == 0   ? "left "
                            : "right ",
                 s.sums[k].height, s.sums[k].distance / 1000, s.sums[k].distDiff);
    if (s.hasSummary)
        ShowAttrs(out, "Summary as stored:", s.summary);
    else
        out << "No summary: the section was not ended\n";
    PrintDefects(out, s.defects, "Defects:");
}

void ShowMark(std::ostream& out, const office::MarkFile& m) {
    out << "== " << m.path << ": upper/lower mark " << m.point << "\n";
    for (const std::string& h : m.header) out << "  " << h << "\n";
    for (int k = 0; k < 2; ++k) {
        const std::string& o = m.observations[k];
        out << "Observation " << k + 1 << ": ";
        if (o.size() < 51) {
            out << "cannot be read\n";
            continue;
        }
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
    out << "Time, stations, conditions: " << m.conditions << "\n";
    out << "Height difference: " << m.height << "\n";
    PrintDefects(out, m.defects, "Defects:");
}

void ShowIAngle(std::ostream& out, const office::IAngleFile& a) {
    out << "== " << a.path << ": i-angle check at " << a.time << "\n";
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

int Show(std::ostream& out, const std::vector<std::string>& files) {
    int bad = 0;
    for (const std::string& path : files) {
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

// ---- export ----

// A table: its name, column names and rows of texts; numbers are kept as
// their text and marked so that JSON writes them bare.
struct Table {
    std::string name;
    std::vector<std::string> columns;
    std::vector<bool> numeric;
    std::vector<std::vector<std::string>> rows;
};

std::string Csv(const std::string& v) {
    if (v.find_first_of(",\"\n\r") == std::string::npos) return v;
    std::string o = "\"";
    for (char c : v) o += c == '"' ? std::string("\"\"") : std::string(1, c);
    return o + "\"";
}

std::string Json(const std::string& v) {
    std::string o = "\"";
    for (unsigned char c : v) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += (char)c;
        } else if (c == '\n') {
            o += "\\n";
        } else if (c < 0x20) {
            o += F("\\u%04x", c);
        } else {
            o += (char)c;
        }
    }
    return o + "\"";
}

int Export(std::ostream& out, const std::vector<std::string>& files, bool json) {
    Table stations{"stations",
                   {"file",        "mark",           "start",       "end",       "station",
                    "line",        "point",          "back_basic",  "back_aux",  "back_upper",
                    "back_lower",  "back_distance",  "front_basic", "front_aux", "front_upper",
                    "front_lower", "front_distance", "height",      "time",      "temperature"},
                   {false, false, false, false, true, false, false, true, true,  true,
                    true,  true,  true,  true,  true, true,  true,  true, false, true},
                   {}};
    Table events{"events",
                 {"file", "mark", "event", "time", "station", "parameter1", "parameter2",
                  "conditions", "content"},
                 {false, false, false, false, true, true, true, false, false},
                 {}};
    Table marks{"marks",
                {"file", "point", "observation1", "observation2", "conditions", "height"},
                {false, false, false, false, false, false},
                {}};
    Table angles{"iangles",
                 {"file", "time", "near", "far", "readings", "h1", "h2", "i"},
                 {false, false, true, true, false, true, true, true},
                 {}};
    int bad = 0;
    for (const std::string& path : files) {
        switch (KindOf(path)) {
            case Kind::Record: {
                Section s = office::ReadSection(path);
                bad += !s.defects.empty();
                for (const office::Station* x : s.Accepted()) {
                    if (!x->decoded) continue;
                    for (int k = 0; k < x->lines; ++k) {
                        const StationReadings& r = x->r[k];
                        stations.rows.push_back({path,
                                                 s.Mark(),
                                                 s.StartPoint(),
                                                 s.EndPoint(),
                                                 std::to_string(x->number),
                                                 x->lines == 1 ? ""
                                                 : k == 0      ? "left"
                                                               : "right",
                                                 x->Extra("点名"),
                                                 std::to_string(r.backBasic),
                                                 std::to_string(r.backAux),
                                                 std::to_string(r.backUpper),
                                                 std::to_string(r.backLower),
                                                 F("%.2f", r.backDistance),
                                                 std::to_string(r.frontBasic),
                                                 std::to_string(r.frontAux),
                                                 std::to_string(r.frontUpper),
                                                 std::to_string(r.frontLower),
                                                 F("%.2f", r.frontDistance),
                                                 F("%.6f", x->height[k]),
                                                 x->time,
                                                 x->temperature});
                    }
                }
                for (const office::Event& e : s.events) {
                    std::string conditions;
                    for (const auto& c : e.conditions)
                        conditions += (conditions.empty() ? "" : " ") + c.first + "=" + c.second;
                    events.rows.push_back({path, s.Mark(), e.mark, e.time,
                                           std::to_string(e.station), e.p1, e.p2, conditions,
                                           e.content});
                }
                break;
            }
            case Kind::Mark: {
                office::MarkFile m = office::ReadMarkFile(path);
                bad += !m.defects.empty();
                marks.rows.push_back(
                    {path, m.point, m.observations[0], m.observations[1], m.conditions, m.height});
                break;
            }
            case Kind::IAngle: {
                office::IAngleFile a = office::ReadIAngleFile(path);
                bad += !a.defects.empty();
                std::string readings;
                for (const std::string& r : a.readings)
                    readings += (readings.empty() ? "" : " ") + r;
                angles.rows.push_back(
                    {path, a.time, a.nearDist, a.farDist, readings, a.h1, a.h2, a.angle});
                break;
            }
        }
    }
    std::vector<const Table*> tables = {&stations, &events};
    if (!marks.rows.empty()) tables.push_back(&marks);
    if (!angles.rows.empty()) tables.push_back(&angles);
    if (json) {
        out << "{";
        for (size_t t = 0; t < tables.size(); ++t) {
            const Table& tab = *tables[t];
            out << (t ? ",\n " : "\n ") << Json(tab.name) << ": [";
            for (size_t r = 0; r < tab.rows.size(); ++r) {
                out << (r ? ",\n  {" : "\n  {");
                for (size_t c = 0; c < tab.columns.size(); ++c) {
                    const std::string& v = tab.rows[r][c];
                    out << (c ? ", " : "") << Json(tab.columns[c]) << ": "
                        << (tab.numeric[c] && !v.empty() ? v
                            : tab.numeric[c]             ? "null"
                                                         : Json(v));
                }
                out << "}";
            }
            out << (tab.rows.empty() ? "]" : "\n ]");
        }
        out << "\n}\n";
    } else {
        for (size_t t = 0; t < tables.size(); ++t) {
            const Table& tab = *tables[t];
            if (t) out << "\n";
            out << "# " << tab.name << "\n";
            for (size_t c = 0; c < tab.columns.size(); ++c) out << (c ? "," : "") << tab.columns[c];
            out << "\n";
            for (const auto& row : tab.rows) {
                for (size_t c = 0; c < row.size(); ++c) out << (c ? "," : "") << Csv(row[c]);
                out << "\n";
            }
        }
    }
    return bad ? 1 : 0;
}

// ---- line ----

int LineReport(std::ostream& out, const std::vector<std::string>& files, const std::string& svg) {
    std::vector<Section> sections;
    int bad = 0;
    for (const std::string& path : files) {
        if (KindOf(path) != Kind::Record) {
            out << path << ": not a section record file, left out\n";
            continue;
        }
        sections.push_back(office::ReadSection(path));
    }
    office::Line line = office::MakeLine(sections);
    for (const std::string& s : line.skipped) out << "left out " << s << "\n";
    bad += line.failed;
    out << "Sections along the line:\n";
    for (const office::Pair& p : line.pairs) {
        out << p.from << " -> " << p.to << ": ";
        if (!p.Paired()) {
            out << (p.forward ? F("forward %s %+.5f m, no return run\n", p.forward->Mark().c_str(),
                                  p.hForward)
                              : F("return %s %+.5f m, no forward run\n", p.back->Mark().c_str(),
                                  p.hBack));
            ++bad;
            continue;
        }
        bool within = p.Within();
        out << F(
            "forward %s %+.5f m, return %s %+.5f m, K %.3f km, discrepancy %+.2f mm, "
            "limit ±%.2f mm, %s, mean %+.5f m\n",
            p.forward->Mark().c_str(), p.hForward, p.back->Mark().c_str(), p.hBack, p.km,
            p.discrepancy, p.limit, within ? "within" : "EXCEEDS THE LIMIT", p.mean);
        if (!within) ++bad;
    }
    out << F("Line total: %+.5f m over %.3f km\n", line.height, line.km);
    if (!svg.empty()) {
        std::ofstream pic(svg, std::ios::binary | std::ios::trunc);
        pic << office::ProfileSvg(line);
        if (!pic.flush()) {
            std::fprintf(stderr, "hcbook: cannot write %s\n", svg.c_str());
            return 1;
        }
        out << "Height profile: " << svg << "\n";
    }
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    static const option kOptions[] = {
        {"help", no_argument, nullptr, 'h'},      {"output", required_argument, nullptr, 'o'},
        {"csv", no_argument, nullptr, 'c'},       {"json", no_argument, nullptr, 'j'},
        {"svg", required_argument, nullptr, 's'}, {nullptr, 0, nullptr, 0}};
    std::string output, svg;
    bool json = false, csv = false;
    int c;
    while ((c = getopt_long(argc, argv, "ho:", kOptions, nullptr)) != -1) {
        switch (c) {
            case 'h':
                std::fputs(kUsage, stdout);
                return 0;
            case 'o':
                output = optarg;
                break;
            case 'c':
                csv = true;
                break;
            case 'j':
                json = true;
                break;
            case 's':
                svg = optarg;
                break;
            default:
                std::fputs("Try 'hcbook --help'.\n", stderr);
                return 2;
        }
    }
    if (optind >= argc) {
        std::fputs("hcbook: a command is needed\nTry 'hcbook --help'.\n", stderr);
        return 2;
    }
    std::string command = argv[optind++];
    std::vector<std::string> files(argv + optind, argv + argc);
    auto wrong = [](const char* text) {
        std::fprintf(stderr, "hcbook: %s\nTry 'hcbook --help'.\n", text);
        return 2;
    };
    if (files.empty()) return wrong("no file given");
    if (json && csv) return wrong("--csv and --json exclude each other");
    if ((json || csv) && command != "export") return wrong("--csv and --json belong to export");
    if (!svg.empty() && command != "line") return wrong("--svg belongs to line");

    std::ostringstream out;
    int status;
    if (command == "verify")
        status = Verify(out, files);
    else if (command == "show")
        status = Show(out, files);
    else if (command == "export")
        status = Export(out, files, json);
    else if (command == "line")
        status = LineReport(out, files, svg);
    else
        return wrong(("unknown command '" + command + "'").c_str());

    if (output.empty()) {
        std::fputs(out.str().c_str(), stdout);
    } else {
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) {
            std::fprintf(stderr, "hcbook: cannot write %s\n", output.c_str());
            return 1;
        }
    }
    return status;
}
