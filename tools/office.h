// The office side of the field book's files: a section record file read and
// checked element by element with the field book's own decoders, the
// upper/lower-mark result files (".ud") and the i-angle result files
// (".ij").
//
// The files are GBK; everything these readers hand out is UTF-8, with every
// control character shown escaped (Printable), so that a damaged or hostile
// file cannot drive the terminal it is shown on.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "levelsums.h"
#include "recordline.h"
#include "recordschema.h"

namespace office {

// One defect of a file: its line (from 1; 0 for the file as a whole) and
// what is wrong.
struct Defect {
    int line;
    std::string text;
};

using Attrs = std::vector<std::pair<std::string, std::string>>;

// printf into a string, numbers as the "C" locale writes them.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text with the value of `name` in attrs, "" when missing.
std::string Get(const Attrs& attrs, const std::string& name);
// The same for attribute `attr` of an element or a settings record of the
// record schema.
std::string Get(const Attrs& attrs, const RecordElement& e, int attr);
std::string Get(const Attrs& attrs, const SettingElement& e, int attr);

// UTF-8 text with its control characters written as \xNN (C0 and DEL) or
// \uNNNN (C1); the rest as it is.
std::string Printable(const std::string& utf8);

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
    // Attribute `attr` (StationAttr of the record schema), "" when missing.
    std::string Extra(int attr) const;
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

// Sums of one line of the section (height, distance, distDiff), recomputed
// from its stations in the order the field book made them, by the field
// book's own rule.
using Sums = LineSums;

// Open: still being observed (no summary). NotRecord: the file is not a
// section record file at all. Unreadable: it cannot be opened.
enum class Status { Complete, Abandoned, Open, NotRecord, Unreadable };

struct Section {
    std::string path;
    Status status = Status::Open;
    std::vector<Defect> defects;
    bool readable = false;  // the file could be opened
    std::string error;      // why not (the system's reason)
    // The record itself: its head and summary lines, the same in any copy
    // of the file and different for every other section.
    std::string identity;
    // head and project
    Attrs head;     // 标志, 起测点, 前尺号码, ... as written
    Attrs project;  // 名称, 作业单位, 等级, 观测方式, 观测员, 记录员
    Attrs staff, instrument;
    Attrs limits;   // the project's limit record (名称, 最小视线高度, ...)
    int level = 0;  // grade: 1..4, 7 project limits, 0 unknown
    long backStaffConst = 0, frontStaffConst = 0;  // of the odd-numbered stations
    bool twoLines = false;
    double readingScale = 0;  // mm per reading unit
    bool manual = false;      // readings keyed in by hand (instrument 读数类型 输...)
    double division = 1;      // mm, the staff's smallest division
    double addConst = 0;      // m, the instrument's sight-distance constant
    // The sight distance from the two wires of a staff, as manual entry
    // derives and stores it.
    double WireDistance(long upper, long lower) const;
    // The constants of the staffs at the back and the front of station n.
    long BackConst(int number) const;
    long FrontConst(int number) const;
    // body
    std::vector<Station> stations;  // every station element, in file order
    std::vector<Event> events;
    int rollbacks = 0;
    LevelSums sums = LevelSums();  // line[0] left (or the single line), line[1] right
    int stationCount = 0;
    // summary
    bool hasSummary = false;
    int summaryLine = 0;
    Attrs summary;
    std::string endPoint;  // from the summary (the two-line form has it encoded only)
    // The end position the two-line form keeps in its protected data only
    // (taken when the head holds a start position, as a section observed
    // in the observation windows has).
    std::string endLongitude, endLatitude;
    std::string started;  // YYYYMMDDHHMM of the start event, "" without one
    // What the file holds that its check values do not cover, each once.
    std::vector<std::string> unprotected;

    // Attribute `attr` (HeadAttr of the record schema) of the head, "" when missing.
    std::string Head(int attr) const;
    std::string Mark() const { return Head(kHeadMark); }
    bool Forward() const;  // a forward run (mark GO.. or RG..)
    // The observation of this run: 1 for GO0/BK0, 2 to 6 for RG1..5/RB1..5.
    int Observation() const;
    std::string StartPoint() const { return Head(kHeadStartPoint); }
    std::string EndPoint() const { return endPoint; }
    // The positions of the marks (DDD.MMSSs as the field book keeps them),
    // "" when the section has none.
    std::string StartLongitude() const { return Head(kHeadStartLongitude); }
    std::string StartLatitude() const { return Head(kHeadStartLatitude); }
    std::string EndLongitude() const;
    std::string EndLatitude() const;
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

// ---- the other result files ----

// The last line of a ".ud" file: when, at which station count and in which
// conditions the marks were tied. Conditions are their code characters.
struct MarkConditions {
    bool read = false;
    std::string time;  // YYYY-MM-DD HH:MM
    int stations = 0;
    std::string temperature;
    std::string weather, cloud, image, sun, windDirection, windSpeed, road, soil;
};

// An upper/lower-mark result file (".ud").
struct MarkFile {
    std::string path;
    std::vector<Defect> defects;
    std::string point;
    std::vector<std::string> header;  // instrument, observers, staffs (lines 2-4)
    std::string observations[2];      // the decoded observation lines
    std::string conditions;           // time, station count, conditions as written
    MarkConditions decoded;           // the same decoded
    std::string height;               // mean height difference, "…m"
    std::vector<std::string> unprotected;
    // Every field of the file (MarkField of the record schema), "" when its
    // line could not be read.
    std::vector<std::string> fields;
};
MarkFile ReadMarkFile(const std::string& path);
MarkFile ReadMarkFileText(const std::string& bytes, const std::string& name);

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
    // Every field of the file (IAngleField of the record schema), "" when
    // its line could not be read.
    std::vector<std::string> fields;
};
IAngleFile ReadIAngleFile(const std::string& path);
// The same for the bytes of one and of its protected copy (null: none).
IAngleFile ReadIAngleFileText(const std::string& bytes, const std::string* copy,
                              const std::string& name);

// The name of the protected copy of an i-angle file: the same name with ".jm".
std::string IAngleCopyName(const std::string& path);

}  // namespace office
