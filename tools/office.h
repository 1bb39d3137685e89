// The office side of the field book's files: a section record file read and
// checked element by element with the field book's own decoders, the
// upper/lower-mark result files (".ud") and the i-angle result files
// (".ij"), and the forward/return comparison of a leveling line.
//
// The files are GBK; everything these readers hand out is UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "recordline.h"

namespace office {

// One defect of a file: its line (from 1; 0 for the file as a whole) and
// what is wrong.
struct Defect {
    int line;
    std::string text;
};

using Attrs = std::vector<std::pair<std::string, std::string>>;

// One station element.
struct Station {
    int line = 0;
    int number = 0;
    int lines = 1;  // 2 in the two-line mode: r[0] left, r[1] right
    StationReadings r[2] = {};
    double height[2] = {0, 0};
    std::string time;         // HHMMSS
    std::string temperature;  // "" for stations without one
    Attrs extra;              // point name, remark, running sums
    bool accepted = false;    // false when rolled back or replaced later
    bool decoded = false;     // false when its data could not be read
    std::string Extra(const std::string& name) const;
};

// One event element.
struct Event {
    int line = 0;
    std::string mark;  // without padding
    std::string time;
    int station = 0;
    Attrs conditions;     // in their written order
    std::string p1, p2;   // "" when the event has none
    std::string content;  // decoded, "" when none
};

// Sums of one line of the section, recomputed from its stations in the
// order the field book made them.
struct Sums {
    double height = 0, distance = 0, distDiff = 0;
};

enum class Status { Complete, Abandoned, Open };

struct Section {
    std::string path;
    Status status = Status::Open;
    std::vector<Defect> defects;
    bool readable = false;  // the file could be opened
    // head and project
    Attrs head;     // 标志, 起测点, 前尺号码, ... as written
    Attrs project;  // 名称, 作业单位, 等级, 观测方式, 观测员, 记录员
    Attrs staff, instrument;
    int level = 0;  // grade: 1..4, 7 project limits, 0 unknown
    bool twoLines = false;
    double readingScale = 0;  // mm per reading unit
    bool manual = false;      // readings keyed in by hand (instrument 读数类型 输...)
    double division = 1;      // mm, the staff's smallest division
    double addConst = 0;      // m, the instrument's sight-distance constant
    // The sight distance from the two wires of a staff, as manual entry
    // derives it: wire difference times the division / 10 plus the constant.
    double WireDistance(long upper, long lower) const;
    // body
    std::vector<Station> stations;  // every station element, in file order
    std::vector<Event> events;
    int rollbacks = 0;
    Sums sums[2];  // left (or the single line) and right
    int stationCount = 0;
    // summary
    bool hasSummary = false;
    int summaryLine = 0;
    Attrs summary;
    std::string endPoint;  // from the summary (the two-line form has it encoded only)

    std::string Head(const std::string& name) const;
    std::string Mark() const { return Head("标志"); }
    bool Forward() const;  // a forward run (mark GO.. or RG..)
    std::string StartPoint() const { return Head("起测点"); }
    std::string EndPoint() const { return endPoint; }
    // The accepted stations in number order.
    std::vector<const Station*> Accepted() const;
    // Kilometres of the line as the field book rounds them.
    double Km(int side = 0) const;
};

// Reads and checks a section record file.
Section ReadSection(const std::string& path);
// The same for the bytes of one, named `name`.
Section ReadSectionText(const std::string& bytes, const std::string& name);

const char* StatusText(Status s);

// A text with the value of `name` in attrs, "" when missing.
std::string Get(const Attrs& attrs, const std::string& name);

// ---- the other result files ----

// An upper/lower-mark result file (".ud").
struct MarkFile {
    std::string path;
    std::vector<Defect> defects;
    std::string point;
    std::vector<std::string> header;  // instrument, observers, staffs (lines 2-4)
    std::string observations[2];      // the decoded observation lines
    std::string conditions;           // time, station count, conditions
    std::string height;               // mean height difference, "…m"
};
MarkFile ReadMarkFile(const std::string& path);

// An i-angle result file (".ij") with its protected copy (".jm") when
// it lies beside it.
struct IAngleFile {
    std::string path;
    std::vector<Defect> defects;
    std::vector<std::string> header;  // instrument, observers, staffs
    std::string time;
    std::string nearDist, farDist;
    std::vector<std::string> readings;  // the sixteen readings
    std::string means[4];               // A1 B1 A2 B2
    std::string h1, h2, angle;          // mm, mm, seconds
    bool copyChecked = false;           // the ".jm" copy was there and read
};
IAngleFile ReadIAngleFile(const std::string& path);

// ---- the leveling line ----

// The allowed forward/return discrepancy in mm of a section K km long for a
// grade (1..4; other grades use the second-order limit).
double PairLimit(int level, double km);

// One section observed forward and back (or one run without its partner).
struct Pair {
    const Section* forward = nullptr;
    const Section* back = nullptr;
    std::string from, to;    // in the forward direction
    double hForward = 0;     // m, from -> to
    double hBack = 0;        // m, as the return run measured it (to -> from)
    double km = 0;           // mean length
    double discrepancy = 0;  // mm, hForward + hBack
    double limit = 0;        // mm
    double mean = 0;         // m, from -> to
    bool Paired() const { return forward && back; }
    bool Within() const { return Paired() && discrepancy <= limit && -discrepancy <= limit; }
};

struct Line {
    std::vector<Pair> pairs;           // along the line where the points connect
    std::vector<std::string> skipped;  // files left out, with the reason
    int failed = 0;                    // of them open or with defects
    double height = 0, km = 0;         // totals of the paired sections
};

// Pairs the complete sections by their points and marks, in line order.
Line MakeLine(const std::vector<Section>& sections);

// The height profile of the line as an SVG picture.
std::string ProfileSvg(const Line& line);

}  // namespace office
