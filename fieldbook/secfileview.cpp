// The section file viewer: pages read from a record file with the field
// book's own decoders.
#include "secfileview.h"

#include <stdarg.h>
#include <string.h>

#include "armiobase.h"
#include "codec.h"
#include "htmenu.h"
#include "htxml.h"
#include "levelproject.h"
#include "levelsums.h"
#include "levelstation.h"
#include "msgbox.h"
#include "numtext.h"
#include "recordline.h"
#include "recordschema.h"
#include "utils.h"

namespace {

const char kDataFolder[] = "dataszd";
enum {
    kPathSize = 300,
    // A page is at most this wide and high in text cells.
    kMaxCols = 40,
    kMaxRows = 16,
    // Decoded event data and contents: the field book writes at most two
    // station texts into one.
    kPlainSize = 512,
    // Observation conditions shown on an event's page.
    kShownConditions = 6,
};

// Non-zero for a name ending in ".szd" (any case).
int IsRecordFile(const char* name) {
    size_t n = strlen(name);
    if (n < 5) return 0;
    const char* ext = name + n - 4;
    return ext[0] == '.' && (ext[1] | 0x20) == 's' && (ext[2] | 0x20) == 'z' &&
           (ext[3] | 0x20) == 'd';
}

int StartsWith(const char* text, const char* head) {
    return strncmp(text, head, strlen(head)) == 0;
}

// The value of attribute `attr` of element e in the parsed line, else def.
const char* Value(const htXml& x, const RecordElement& e, int attr, const char* def) {
    return x.GetValue(AttrName(e, attr), def);
}

// ---- what a pass over the record file finds ----

// The whole file.
struct Totals {
    int screens;      // pages after the first
    int lines;        // 1, or 2 in the two-line mode
    int projectRead;  // the project block gave the reading scale
    int stations;     // accepted at the end
    int events, rollbacks;
    LevelSums sums;
    int badLine;  // first line whose check failed, 0 when none
    int record;   // it has the head of a section
    int hasSummary, abandoned;
    // The summary's own figures, to compare.
    int summaryStations, summaryRollbacks, summaryEvents;
    double summaryHeight[2];
    char errorStations[12];  // as the summary gives them, "" without one
    char mark[8], startPoint[24], endPoint[24];
};

// The element of one page.
struct Element {
    enum Kind { None, Station, Event } kind;
    int failed;  // its check value does not hold
    // station
    long number;
    int side;       // the line of the page: 0 (left or only), 1 (right)
    int decoded;    // its readings could be read
    int again;      // a station of this number came before it
    int takenBack;  // a later roll-back took it back
    int replaced;   // a later station of the same number replaced it
    StationReadings r;
    double height;
    LineSums running;  // the sums with this station
    char time[8], temperature[12], point[28];
    // event
    char eventMark[8], eventTime[16], p1[20], p2[20];
    long eventStation;
    char conditions[kShownConditions][28];
};

// One pass: reads every line, moves the chain of check values on and notes
// the first line where it breaks, keeps the sums, and takes the element of
// page `want` (from 1) with what later lines say about it.
class Pass {
  public:
    Pass(double readingScale, int lines, int want, Totals* t, Element* e)
        : scale_(readingScale), lines_(lines), want_(want), t_(t), e_(e) {}
    int Run(const char* path);

  private:
    void Fail() {
        if (!t_->badLine) t_->badLine = line_;
    }
    // Checks a base64_encode text under the chain; out gets its plain text
    // when it holds.
    int Check(const char* encoded, char* out) {
        int ok = base64_decode(encoded, out, kPlainSize, &chain_) >= 0;
        if (!ok) Fail();
        return ok;
    }
    void Resync(const char* line) { RecordLineChain(line, &chain_); }
    void Head(char* line);
    void Tagged(char* line);
    void StationLine(char* line);
    void EventLine(char* line, int* content);
    void Content(char* line);
    void Summary(char* line);
    double Height(const StationReadings& r);
    void AddStation(const StationReadings* r, int lines, int sign);

    double scale_;  // mm per reading unit
    int lines_;     // 1, or 2 in the two-line mode
    int want_;
    Totals* t_;
    Element* e_;
    htXml xml_;
    char plain_[kPlainSize];
    short chain_ = 0;
    int line_ = 0;
    long count_ = 0;         // stations accepted
    long highest_ = 0;       // highest station number met
    char lastMark_[8] = "";  // of the last event
    int head_ = 0;           // the section head was read
    int taken_ = 0;          // the wanted element is behind us
};

double Pass::Height(const StationReadings& r) {
    return StationHeight(r.backBasic, r.backAux, r.frontBasic, r.frontAux, scale_);
}

void Pass::AddStation(const StationReadings* r, int lines, int sign) {
    StationValues v;
    v.lines = lines;
    for (int k = 0; k < lines; ++k) {
        v.line[k].backDistance = r[k].backDistance;
        v.line[k].frontDistance = r[k].frontDistance;
        v.line[k].height = Height(r[k]);
        v.line[k].error = 0;
    }
    if (sign > 0)
        t_->sums.Add(v);
    else
        t_->sums.Remove(v);
}

void Pass::Head(char* line) {
    head_ = 1;
    xml_.ParseLine(line);
    xml_.GetStringValue(t_->mark, AttrName(kHeadElement, kHeadMark), "");
    xml_.GetStringValue(t_->startPoint, AttrName(kHeadElement, kHeadStartPoint), "");
    chain_ = (short)qz_atol(Value(xml_, kHeadElement, kHeadCheck, "0"));
    if (!Check(Value(xml_, kHeadElement, kHeadData, ""), plain_)) Resync(line);
}

// A record of the project block: its check text, under the name the
// elements give theirs.
void Pass::Tagged(char* line) {
    xml_.ParseLine(line);
    if (!Check(Value(xml_, kHeadElement, kHeadData, ""), plain_)) Resync(line);
}

void Pass::StationLine(char* line) {
    // The chain value the line carries, taken before the data are decoded
    // in place: the reading goes on from it when they do not decode.
    short carried = chain_;
    RecordLineChain(line, &carried);
    // The number and the point name, attributes of the start tag.
    long n = 0;
    char point[28] = "";
    char* close = strchr(line, '>');
    if (close) {
        *close = 0;
        xml_.ParseLine(line);
        n = qz_atol(Value(xml_, kStationElement, kStationNumber, "0"));
        xml_.GetStringValue(point, AttrName(kStationElement, kStationPoint), "");
        *close = '>';
    }
    int again = n <= highest_;
    if (n > highest_) highest_ = n;
    // The data between '>' and the blank before the end tag, decoded in
    // place.
    char* data = close ? close + 1 : 0;
    char* end = data ? strstr(data, " </") : 0;
    StationReadings r[2];
    const char* rest = 0;
    int decoded = 0;
    if (end) {
        *end = 0;
        short key = chain_;
        if (UnEncyptStr(data, n, &key)) {
            chain_ = key;
            carried = key;
            rest = data;
            decoded = 1;
            for (int k = 0; decoded && k < t_->lines; ++k)
                decoded = ReadStationReadings(rest, &r[k], &rest);
        }
    }
    if (!decoded) {
        Fail();
        chain_ = carried;
    }
    if (taken_ && e_->kind == Element::Station && n <= e_->number && !e_->takenBack)
        e_->replaced = 1;
    if (decoded) AddStation(r, t_->lines, 1);
    count_ = n;
    for (int k = 0; k < t_->lines; ++k) {
        int page = ++t_->screens;
        if (page != want_) continue;
        Element& e = *e_;
        e.kind = Element::Station;
        e.failed = !decoded;
        e.number = n;
        e.side = k;
        e.decoded = decoded;
        e.again = again;
        CopyText(e.point, point, sizeof e.point);
        if (decoded) {
            e.r = r[k];
            e.height = Height(r[k]);
            e.running = t_->sums.line[k];
            char time[16] = "", temperature[16] = "";
            qz_sscanf(rest, "%15s %15s", time, temperature);
            CopyText(e.time, time, sizeof e.time);
            CopyText(e.temperature, temperature, sizeof e.temperature);
        }
        taken_ = 1;
    }
}

void Pass::EventLine(char* line, int* content) {
    ++t_->events;
    xml_.ParseLine(line);
    char mark[8];
    xml_.GetStringValue(mark, AttrName(kEventElement, kEventMark), "");
    // "%-3s" pads the mark.
    for (int k = (int)strlen(mark); k > 0 && mark[k - 1] == ' '; --k) mark[k - 1] = 0;
    long at = qz_atol(Value(xml_, kEventElement, kEventStation, "0"));
    int ok = 1;
    if (strcmp(mark, "SA") != 0) {
        ok = Check(Value(xml_, kEventElement, kEventData, ""), plain_);
        if (!ok) Resync(line);
    }
    *content = strlen(line) >= 2 && strcmp(line + strlen(line) - 2, " >") == 0;
    CopyText(lastMark_, mark, sizeof lastMark_);
    if (strcmp(mark, "B1") == 0) {
        ++t_->rollbacks;
        --count_;
        if (taken_ && e_->kind == Element::Station && at <= e_->number && !e_->replaced)
            e_->takenBack = 1;
    }
    if (++t_->screens != want_) return;
    Element& e = *e_;
    e.kind = Element::Event;
    e.failed = !ok;
    CopyText(e.eventMark, mark, sizeof e.eventMark);
    xml_.GetStringValue(e.eventTime, AttrName(kEventElement, kEventTime), "");
    xml_.GetStringValue(e.p1, AttrName(kEventElement, kEventP1), "");
    xml_.GetStringValue(e.p2, AttrName(kEventElement, kEventP2), "");
    e.eventStation = at;
    // The conditions that fit a page, the most telling first.
    static const unsigned char kShown[kShownConditions] = {kEventTemperature,   kEventWeather,
                                                           kEventImage,         kEventWindSpeed,
                                                           kEventWindDirection, kEventCloud};
    for (int k = 0; k < kShownConditions; ++k) {
        const char* name = AttrName(kEventElement, kShown[k]);
        const char* v = xml_.GetValue(name, 0);
        if (!v) {
            e.conditions[k][0] = 0;
            continue;
        }
        // A condition kept by its code character shows the text after it.
        if (kEventElement.attrs[kShown[k]].firstByte && *v && !GbkIsLead((unsigned char)*v)) ++v;
        while (*v == ' ') ++v;
        qz_snprintf(e.conditions[k], sizeof e.conditions[k], "%s %s", name, v);
    }
    taken_ = 1;
}

// The content line of an event.
void Pass::Content(char* line) {
    int ok = Check(line, plain_);
    if (!ok) {
        Resync(line);
        if (taken_ && e_->kind == Element::Event && !e_->failed && t_->screens == want_)
            e_->failed = 1;
    }
    if (strcmp(lastMark_, "B1") != 0 || !ok) return;
    // The readings of the station taken back leave the sums.
    StationReadings r[2];
    const char* p = plain_;
    int k = 0;
    for (; k < t_->lines; ++k) {
        // A content element of readings, a line each.
        while ((p = strchr(p, '<')) != 0 && !IsElementLine(p, kContentElement)) ++p;
        if (p) p = strchr(p, '>');
        if (!p || !ReadStationReadings(p + 1, &r[k], &p)) break;
    }
    if (k == t_->lines) AddStation(r, t_->lines, -1);
}

void Pass::Summary(char* line) {
    t_->hasSummary = 1;
    xml_.ParseLine(line);
    const RecordElement& one = kSummaryElement;
    const RecordElement& two = kTwoLineSummaryElement;
    if (Value(xml_, two, kSummaryLeftHeight, 0)) {
        t_->summaryStations = qz_atoi(Value(xml_, two, kSummary2Stations, "-1"));
        t_->summaryRollbacks = qz_atoi(Value(xml_, two, kSummary2Rollbacks, "-1"));
        t_->summaryEvents = qz_atoi(Value(xml_, two, kSummary2Events, "-1"));
        t_->summaryHeight[0] = qz_strtod(Value(xml_, two, kSummaryLeftHeight, "0"), 0);
        t_->summaryHeight[1] = qz_strtod(Value(xml_, two, kSummaryRightHeight, "0"), 0);
        qz_snprintf(t_->errorStations, sizeof t_->errorStations, "%s/%s",
                    Value(xml_, two, kSummaryLeftErrors, "?"),
                    Value(xml_, two, kSummaryRightErrors, "?"));
    } else {
        xml_.GetStringValue(t_->endPoint, AttrName(one, kSummaryEndPoint), "");
        t_->summaryStations = qz_atoi(Value(xml_, one, kSummaryStations, "-1"));
        t_->summaryRollbacks = qz_atoi(Value(xml_, one, kSummaryRollbacks, "-1"));
        t_->summaryEvents = qz_atoi(Value(xml_, one, kSummaryEvents, "-1"));
        t_->summaryHeight[0] = qz_strtod(Value(xml_, one, kSummaryHeight, "0"), 0);
        xml_.GetStringValue(t_->errorStations, AttrName(one, kSummaryErrors), "");
    }
    if (!Check(Value(xml_, one, kSummaryData, ""), plain_)) Resync(line);
}

int Pass::Run(const char* path) {
    memset(t_, 0, sizeof *t_);
    t_->lines = lines_;
    if (e_) memset(e_, 0, sizeof *e_);
    int* file = OpenFile(path, "r", "");
    if (!file) return 0;
    int content = 0;
    int closed = 0;
    while (readline(SystemBuf, file, '\n', kSystemBufSize) >= 0) {
        ++line_;
        char* line = SystemBuf;
        int wasContent = content;
        content = 0;
        if (line_ == 1 || closed) {
            if (line_ > 1 && line[0]) Fail();  // lines after "</测段>"
            continue;
        }
        // An event's content is encoded text, which never begins with '<':
        // a tag in its place is read as what it is.
        if (wasContent && line[0] == '<') Fail();
        if (wasContent && line[0] != '<') {
            Content(line);
        } else if (IsElementLine(line, kStationElement)) {
            StationLine(line);
        } else if (IsElementLine(line, kEventElement)) {
            EventLine(line, &content);
        } else if (IsElementLine(line, kSummaryElement)) {
            Summary(line);
        } else if (IsElementLine(line, kHeadElement)) {
            Head(line);
        } else if (line[0] == '<' && line[1] == '/' && StartsWith(line + 2, kHeadElement.tag)) {
            closed = 1;
        } else if (StartsWith(line, "</")) {
            // the end of the project block or of an event: no check value
        } else if (line[0] == '<') {
            Tagged(line);
        } else {
            Fail();  // not an element of a record file
        }
    }
    qz_fclose(file);
    // A file without the head of a section is no record file: its second
    // line (or its first, when empty) does not hold.
    if (!head_ && !t_->badLine) t_->badLine = line_ < 2 ? 1 : 2;
    t_->record = head_;
    t_->stations = (int)count_;
    t_->abandoned = t_->hasSummary && strcmp(lastMark_, "SA") == 0;
    return 1;
}

// ---- pages ----

// The rows of one page: texts set field by field, a field never split
// across rows; a field too long for a row is cut at a whole character.
// Fields beyond the last row are left out.
class PageText {
  public:
    PageText(int cols, int rows);
    // Begins a new row with text.
    void Row(const char* text);
    // Adds text after a blank, or on a new row where it would not fit.
    void Field(const char* text);
    // The same, made from a format.
    void Fieldf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int Count() const { return n_; }
    const char* Text(int i) const { return text_[i]; }

  private:
    void Put(const char* text);
    int cols_, rows_, n_;
    char text_[kMaxRows][kMaxCols + 1];
};

PageText::PageText(int cols, int rows)
    : cols_(cols < kMaxCols ? cols : kMaxCols), rows_(rows < kMaxRows ? rows : kMaxRows), n_(0) {}

__attribute__((noinline)) void PageText::Row(const char* text) {
    if (n_ >= rows_) return;
    text_[n_][0] = 0;
    ++n_;
    Put(text);
}

__attribute__((noinline)) void PageText::Field(const char* text) {
    if (!text || !text[0]) return;
    size_t used = n_ ? strlen(text_[n_ - 1]) : 0;
    if (n_ == 0 || used + (used ? 1 : 0) + strlen(text) > (size_t)cols_) {
        Row(text);
        return;
    }
    if (used) strcat(text_[n_ - 1], " ");
    Put(text);
}

void PageText::Put(const char* text) {
    char* row = text_[n_ - 1];
    size_t used = strlen(row);
    CopyText(row + used, text, cols_ + 1 - (int)used);
}

void PageText::Fieldf(const char* format, ...) {
    char text[kMaxCols * 2];
    va_list args;
    va_start(args, format);
    qz_vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Field(text);
}

// Event marks as the observer knows them, with what their parameters are.
struct EventName {
    const char* mark;
    const char* name;
    const char* p1;
    const char* p2;
};
const EventName kEvents[] = {
    {"B1", "退站", 0, 0},
    {"ST", "间歇", "末站高差", "次末站高差"},
    {"LST", "左线间歇", "末站高差", "次末站高差"},
    {"RST", "右线间歇", "末站高差", "次末站高差"},
    {"C1", "间歇检测末站", "高差", 0},
    {"C2", "间歇检测次末站", "高差", 0},
    {"TR", "短跨河", "高差", 0},
    {"UD", "上下标志联测", "高差", 0},
    {"CD", "随机观测条件", 0, 0},
    {"CNS", "转夜间观测", 0, 0},
    {"CDS", "转白天观测", 0, 0},
    {"IC", "i角检测", "i角", 0},
    {"EN", "测段结束", 0, 0},
    {"SA", "作废测段", 0, 0},
};

const EventName* FindEvent(const char* mark) {
    for (unsigned k = 0; k < sizeof kEvents / sizeof kEvents[0]; ++k)
        if (strcmp(kEvents[k].mark, mark) == 0) return &kEvents[k];
    return 0;
}

// "+0.00232" with the sign always shown.
void Signed(char* out, int size, double v, int digits) {
    qz_snprintf(out, size, "%+.*lf", digits, v);
}

void SummaryPage(const Totals& t, PageText& p) {
    if (t.endPoint[0])
        p.Fieldf("%s %s→%s", t.mark, t.startPoint, t.endPoint);
    else
        p.Fieldf("%s 起测点%s", t.mark, t.startPoint);
    p.Row(!t.record ? "非测段记录" : t.abandoned ? "已作废" : t.hasSummary ? "已结束" : "观测中");
    int agree = !t.hasSummary || (t.summaryStations == t.stations &&
                                  t.summaryRollbacks == t.rollbacks && t.summaryEvents == t.events);
    for (int k = 0; agree && t.hasSummary && t.projectRead && k < t.lines; ++k)
        agree = t.sums.line[k].height - t.summaryHeight[k] < 6e-6 &&
                t.summaryHeight[k] - t.sums.line[k].height < 6e-6;
    if (t.badLine)
        p.Fieldf("校验错第%d行", t.badLine);
    else if (!agree)
        p.Field("小结不符");
    else
        p.Field("校验正确");
    p.Row("");
    p.Fieldf("测站%d", t.stations);
    p.Fieldf("退站%d", t.rollbacks);
    p.Fieldf("事件%d", t.events);
    if (t.errorStations[0]) p.Fieldf("错站%s", t.errorStations);
    for (int k = 0; k < t.lines; ++k) {
        char h[24], d[24];
        Signed(h, sizeof h, t.sums.line[k].height, 5);
        Signed(d, sizeof d, t.sums.line[k].distDiff, 2);
        p.Row(t.lines == 2 ? (k ? "右线" : "左线") : "");
        if (t.projectRead) p.Fieldf("高差%sm", h);
        p.Row("");
        p.Fieldf("距离%.2lfkm", JiouCut(t.sums.line[k].distance / 1000, 2));
        // Two lines share the rows: distance and difference on one.
        if (t.lines == 2)
            p.Fieldf("累差%s", d);
        else
            p.Fieldf("视距累差%sm", d);
    }
}

void StationPage(const Element& e, const Totals& t, int manual, PageText& p) {
    if (e.failed) p.Row(e.decoded ? "校验错" : "校验错，无法读出");
    if (!e.decoded) return;
    const StationReadings& r = e.r;
    // Manual entry: basic and auxiliary reading; a digital level: its first
    // and second reading.
    const char* first = manual ? "基" : "一";
    const char* second = manual ? "辅" : "二";
    const struct {
        const char* name;
        long basic, aux, upper, lower;
    } staffs[2] = {{"后", r.backBasic, r.backAux, r.backUpper, r.backLower},
                   {"前", r.frontBasic, r.frontAux, r.frontUpper, r.frontLower}};
    for (int k = 0; k < 2; ++k) {
        p.Row(staffs[k].name);
        p.Fieldf("%s%ld", first, staffs[k].basic);
        p.Fieldf("%s%ld", second, staffs[k].aux);
        if (staffs[k].upper || staffs[k].lower) {
            p.Row(" ");
            p.Fieldf("上%ld", staffs[k].upper);
            p.Fieldf("下%ld", staffs[k].lower);
        }
    }
    char v[24];
    p.Row("距");
    p.Fieldf("后%.2lf", r.backDistance);
    p.Fieldf("前%.2lf", r.frontDistance);
    p.Row("");
    if (t.projectRead) {
        Signed(v, sizeof v, e.height, 5);
        p.Fieldf("高差%sm", v);
    }
    p.Row("");
    Signed(v, sizeof v, r.backDistance - r.frontDistance, 2);
    p.Fieldf("距差%s", v);
    int counted = !e.takenBack && !e.replaced;
    if (counted) {
        Signed(v, sizeof v, e.running.distDiff, 2);
        p.Fieldf("累差%s", v);
    } else {
        p.Field("不计入");
    }
    p.Row("");
    if (e.point[0]) p.Fieldf("点名%s", e.point);
    if (e.time[0] >= '0' && strlen(e.time) >= 6)
        p.Fieldf("%.2s:%.2s:%.2s", e.time, e.time + 2, e.time + 4);
    if (e.temperature[0]) p.Fieldf("温度%s", e.temperature);
    if (counted && t.projectRead) {
        Signed(v, sizeof v, e.running.height, 5);
        p.Fieldf("累计高差%s", v);
    }
}

void EventPage(const Element& e, PageText& p) {
    const EventName* name = FindEvent(e.eventMark);
    if (e.failed) p.Row("校验错");
    p.Row("");
    p.Fieldf("标记%s", e.eventMark);
    p.Fieldf("测站%ld", e.eventStation);
    if (strcmp(e.eventMark, "B1") == 0) p.Fieldf("退回第%ld站", e.eventStation);
    const char* t = e.eventTime;
    if (strlen(t) >= 12)
        p.Fieldf("%.4s-%.2s-%.2s %.2s:%.2s", t, t + 4, t + 6, t + 8, t + 10);
    else if (t[0])
        p.Field(t);
    if (e.p1[0]) p.Fieldf("%s %s", name && name->p1 ? name->p1 : "参数1", e.p1);
    if (e.p2[0]) p.Fieldf("%s %s", name && name->p2 ? name->p2 : "参数2", e.p2);
    for (int k = 0; k < kShownConditions; ++k) p.Field(e.conditions[k]);
}

// The title of a page.
void Title(const Element& e, const Totals& t, const char* fileName, char* out, int size) {
    if (e.kind == Element::Station) {
        qz_snprintf(out, size, "第%ld站%s%s", e.number,
                    t.lines == 2 ? (e.side ? "右线" : "左线") : "",
                    e.takenBack  ? " 已退站"
                    : e.replaced ? " 已作废"
                    : e.again    ? " 重测"
                                 : "");
    } else if (e.kind == Element::Event) {
        const EventName* name = FindEvent(e.eventMark);
        if (name)
            CopyText(out, name->name, size);
        else if (strcmp(e.eventMark, t.mark) == 0 || !e.eventMark[0])
            CopyText(out, "开始观测", size);
        else
            qz_snprintf(out, size, "事件%s", e.eventMark);
    } else {
        CopyText(out, fileName, size);
    }
}

void Draw(const char* title, const PageText& p, const char* footer) {
    int cols = pda.ScreenCols, rows = pda.ScreenRows;
    pda.ClrScr();
    char bar[kMaxCols + 1];
    int width = cols < kMaxCols ? cols : kMaxCols;
    CopyText(bar, title, width + 1);
    // The title bar in inverse over the whole row, its text centred.
    int len = (int)strlen(bar);
    int pad = (width - len) / 2;
    char row[kMaxCols + 1];
    memset(row, ' ', width);
    row[width] = 0;
    memcpy(row + pad, bar, len);
    pda.Print(1, 1, row, 0);
    for (int i = 0; i < p.Count() && i + 2 < rows; ++i) pda.Print(1, i + 2, p.Text(i), 1);
    pda.Print(1, rows, footer, 1);
    pda.Refresh();
}

// The reading scale of the section's stations (mm per reading unit), whether
// their readings were keyed in by hand and its lines (1, or 2 in the
// two-line mode), from the project block read by the project's own loader,
// scaled as its station objects scale them. 1 when the block could be read.
// Its own frame: the project and station objects are gone before the pages
// are made.
__attribute__((noinline)) int ReadScale(int* file, double* readingScale, int* manual, int* lines) {
    LevelProject project;
    int read = readline(SystemBuf, file, '\n', kSystemBufSize) >= 0 &&
               readline(SystemBuf, file, '\n', kSystemBufSize) >= 0 && project.LoadFromFile(file);
    LevelStation station(&project, 0);
    *readingScale = station.readingScale;
    *manual = station.IsManual();
    *lines = read && project.lineType != 1 ? 2 : 1;
    return read;
}

}  // namespace

int ShowSectionFile(const char* path, const char* title) {
    int* file = OpenFile(path, "r", "");
    if (!file) {
        MsgBox("打开测段文件失败！");
        return 0;
    }
    double readingScale;
    int manual, lines;
    int projectRead = ReadScale(file, &readingScale, &manual, &lines);
    qz_fclose(file);

    Totals totals;
    Element element;
    int page = 0;
    for (;;) {
        Pass pass(readingScale, lines, page, &totals, &element);
        if (!pass.Run(path)) {
            MsgBox("打开测段文件失败！");
            return 0;
        }
        totals.projectRead = projectRead;
        int last = totals.screens;
        if (page > last) {
            // The file has become shorter: its last page.
            page = last;
            continue;
        }
        PageText text(pda.ScreenCols, pda.ScreenRows - 2);
        char heading[kMaxCols * 2];
        Title(element, totals, title, heading, sizeof heading);
        if (page == 0)
            SummaryPage(totals, text);
        else if (element.kind == Element::Station)
            StationPage(element, totals, manual, text);
        else
            EventPage(element, text);
        const char* footer = last == 0      ? "Esc返回"
                             : page == 0    ? "↓下页 Esc返回"
                             : page == last ? "↑上页 Esc返回"
                                            : "↑↓翻页 Esc返回";
        Draw(heading, text, footer);
        for (;;) {
            int key = pda.GetChar();
            if (key == KeyEsc) return 1;
            if ((key == KeyDown || key == KeyNext || key == KeyEnter) && page < last) {
                ++page;
                break;
            }
            if ((key == KeyUp || key == KeyPrev) && page > 0) {
                --page;
                break;
            }
        }
    }
}

int SecFileView() {
    htMenu menu(10, true);
    menu.SetTitle("选择测段文件");
    _dir* dir = _OpenDir(kDataFolder);
    if (dir) {
        _dirent* entry;
        while ((entry = _ReadDir(dir)) != 0)
            if (IsRecordFile(entry->d_name)) menu.AddItem(entry->d_name);
        _CloseDir(dir);
    }
    if (menu.count == 0) {
        MsgBox("没有测段文件");
        return 0;
    }
    int last = 0;
    for (;;) {
        const char* chosen = menu.Run(1, 1, last, pda.ScreenRows, pda.ScreenCols, false);
        if (!chosen || !chosen[0]) return 1;
        last = GetLastMenuKey();
        char name[256];
        CopyText(name, chosen, sizeof name);
        char path[kPathSize];
        qz_snprintf(path, sizeof path, "%s\\%s", kDataFolder, name);
        ShowSectionFile(path, name);
    }
}
