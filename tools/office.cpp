// The office side of the field book's files.
#include "office.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "codec.h"
#include "gbktext.h"
#include "htxml.h"
#include "numtext.h"
#include "pc_text.h"
#include "recordschema.h"

namespace office {

namespace {

// ---- texts ----

// A GBK text of a file as the readers hand it out.
std::string U(const std::string& gbk) { return Printable(pc::GbkToUtf8(gbk)); }

// A text shorter than the prefix compares unequal, and an empty prefix always matches.
bool StartsWith(const std::string& s, const std::string& p) {
    return s.compare(0, p.size(), p) == 0;
}
// The size test keeps the offset from going below zero. An empty suffix always matches, which lets
// ParseResultLine strip an absent unit as nothing.
bool EndsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Only blanks are removed, not tabs or line ends. Marks are compared after this, so trailing
// padding does not count.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The start of an element's line, "<" and its tag, and its closing tag.
std::string Open(const RecordElement& e) { return std::string("<") + e.tag; }
std::string Close(const RecordElement& e) { return std::string("</") + e.tag + ">"; }

// What a station brings to the running sums: the office knows no failed
// test of the field book, so no error station.
StationValues Values(const Station& st) {
    // Starts from zeroed values and copies at most two lines, so readings beyond a station's
    // second line never reach the sums.
    StationValues v = StationValues();
    v.lines = st.lines;
    for (int k = 0; k < st.lines && k < 2; ++k) {
        v.line[k].backDistance = st.r[k].backDistance;
        v.line[k].frontDistance = st.r[k].frontDistance;
        v.line[k].height = st.height[k];
    }
    return v;
}

// Empty pieces are kept: "a,,b" gives three pieces, an empty text gives one empty piece, and a
// trailing separator gives a trailing empty piece.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

// Returns the pieces between runs of whitespace; empty or all-blank text gives none.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

double Number(const std::string& s) { return qz_atof(s.c_str()); }

// The lines of a file and whether the last one had its line end.
struct FileLines {
    // When this is false, `error` holds the reason and no lines are set.
    bool open = false;
    std::string error;  // why it could not be read
    std::vector<std::string> lines;
    // False when the text did not end with a line feed, which Reader takes as a cut write.
    bool lastEnded = true;
};

// Splitting on line feeds leaves an empty last piece exactly when the text ended with one; that
// piece is dropped. Carriage returns are then cut so CRLF files read alike: a, CR, LF, b gives the
// lines a and b with lastEnded false. An empty text counts as open with no lines.
FileLines SplitLines(const std::string& all) {
    FileLines f;
    f.open = true;
    if (all.empty()) return f;
    f.lines = Split(all, '\n');
    if (f.lines.back().empty()) {
        f.lines.pop_back();
    } else {
        f.lastEnded = false;
    }
    for (std::string& l : f.lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    return f;
}

FileLines ReadLines(const std::string& path) {
    // errno is cleared first so that a failure the stream leaves without errno is not described by
    // a stale error.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        FileLines f;
        f.error = errno ? std::strerror(errno) : "cannot be opened";
        return f;
    }
    std::stringstream s;
    // The whole file is read in binary, so its line ends reach SplitLines unchanged.
    s << in.rdbuf();
    if (in.bad()) {
        FileLines f;
        f.error = "read error";
        return f;
    }
    return SplitLines(s.str());
}

// f, or a defect that says why it could not be read; false then.
bool Opened(const FileLines& f, std::vector<Defect>& defects) {
    if (!f.open) defects.push_back({0, "cannot be read: " + f.error});
    return f.open;
}

// Keeps the order of first addition and each text once, so a note raised on every station appears
// a single time.
void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// UnEncyptStr of a line's text: true with the plain text and the chain
// moved on; false leaves the chain.
bool Unencrypt(const std::string& text, long number, short* chain, std::string* plain) {
    // The text is copied into a writable, NUL-terminated buffer, and the plain text is read back
    // from that buffer after UnEncyptStr.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    // The call works on a copy of the chain, so a failed line leaves `chain` as it was for the
    // caller to carry on.
    short c = *chain;
    if (!UnEncyptStr(buf.data(), number, &c)) return false;
    *chain = c;
    *plain = buf.data();
    return true;
}

// A parsed tagged line with its attributes in GBK, looked up by the names of
// the record schema.
class Tagged {
  public:
    explicit Tagged(const std::string& line) { xml_.ParseLine(line.c_str()); }

    // Attribute `a` of element `e`: a record element or a settings record.
    template <class E>
    bool Is(const E& e) const {
        // The tag must match whole.
        return xml_.TagName() == std::string(e.tag);
    }
    template <class E>
    bool Has(const E& e, int a) const {
        return FindGbk(AttrName(e, a)) != nullptr;
    }
    template <class E>
    std::string Raw(const E& e, int a) const {
        const char* v = FindGbk(AttrName(e, a));
        return v ? v : "";
    }
    // The data attribute of a settings record.
    std::string Data() const {
        const char* v = FindGbk(kSettingData);
        return v ? v : "";
    }
    // All attributes in UTF-8 but the attributes `skip` of `e`.
    Attrs AllBut(const RecordElement& e, std::initializer_list<int> skip) const {
        // Names are compared in GBK before conversion, and the attributes keep their order on the
        // line.
        Attrs out;
        for (int i = 0; i < xml_.Count(); ++i) {
            bool skipped = false;
            for (int a : skip) skipped = skipped || std::string(AttrName(e, a)) == xml_.Name(i);
            if (!skipped) out.emplace_back(U(xml_.Name(i)), U(xml_.Value(i)));
        }
        return out;
    }
    // All attributes in UTF-8 but the data attribute of a settings record.
    Attrs AllButData() const {
        Attrs out;
        for (int i = 0; i < xml_.Count(); ++i)
            if (std::string(kSettingData) != xml_.Name(i))
                out.emplace_back(U(xml_.Name(i)), U(xml_.Value(i)));
        return out;
    }
    // The protected text of settings record `e` as its attributes give it.
    std::string ProtectedText(const SettingElement& e) const {
        // Each value loses its unit unless the attribute is of the text kind; SettingProtectedText
        // then builds the text the field book protected from the values. A negative length gives
        // an empty string.
        std::vector<std::string> texts;
        for (int a = 0; a < e.count; ++a) {
            std::string v = Raw(e, a);
            const SettingAttr& attr = e.attrs[a];
            if (attr.kind != kSettingText && EndsWith(v, attr.unit))
                v.resize(v.size() - strlen(attr.unit));
            texts.push_back(v);
        }
        std::vector<const char*> values;
        // `texts` is complete before any c_str is taken, so the pointers in `values` stay valid.
        for (const std::string& t : texts) values.push_back(t.c_str());
        std::vector<char> buf(kCodecMaxPlain);
        int n = SettingProtectedText(buf.data(), (int)buf.size(), e, values.data());
        return n < 0 ? std::string() : std::string(buf.data(), n);
    }

  private:
    // Exact name match (GetValue matches by prefix).
    const char* FindGbk(const char* gbk) const {
        // Linear and exact, so an attribute whose name starts with another's name is not taken for
        // it.
        for (int i = 0; i < xml_.Count(); ++i)
            if (std::string(gbk) == xml_.Name(i)) return xml_.Value(i);
        return nullptr;
    }
    htXml xml_;
};

// ---- the record file ----

enum class Check { Ok, Broken, Changed };

// Reads a section record file top to bottom into its Section: the head, the project block, then
// events, stations and the summary. A check-value chain is carried from line to line in chain_,
// and every element's protected data are decoded against it. Each decoded station adds to the
// running sums, which are checked against the figures beside the stations and in the summary.
class Reader {
  public:
    // Keeps references, so the Section and the lines must outlive the reader.
    Reader(Section& s, const FileLines& f) : s_(s), f_(f) {}

    void Run();

  private:
    void Defect(int line, const std::string& text) { s_.defects.push_back({line, text}); }
    void Unprotected(const std::string& what) { AddOnce(s_.unprotected, what); }
    // Lines to read: all but a torn last line.
    int Count() const { return (int)f_.lines.size() - (torn_ ? 1 : 0); }
    // Line numbers start at 1, as defects report them.
    const std::string& Line(int i) const { return f_.lines[i - 1]; }

    // Decodes a base64_encode text on line `ln` with the chain.
    Check Decode(int ln, const std::string& encoded, std::string* plain);
    // After a line fails its check, RecordLineChain takes the chain on from that line's text, so
    // the lines after it are still checked against a chain.
    void Resync(int ln) { RecordLineChain(Line(ln).c_str(), &chain_); }
    void Report(int ln, Check c, const char* what);

    bool Head();
    int Project(int ln);
    int EventAt(int ln);
    void StationAt(int ln);
    void SummaryAt(int ln);
    void CheckSummary(const Tagged& t, const std::string& plain);
    void Accept(Station& st);
    void RollBack(const Event& e, int ln);

    Section& s_;
    const FileLines& f_;
    // Seeded from the head's check attribute and moved on by each line decoded in order.
    short chain_ = 0;
    std::vector<int> stack_;  // indices into s_.stations of the accepted stations
    bool unread_ = false;     // a station could not be decoded: no sums
    bool torn_ = false;       // the last line lacks its line end (a cut write)
};

// Decoding is tried first with the chain, which moves chain_ on when it succeeds. Failing that, a
// decode without the chain tells the cases apart: data that still decode are whole but out of the
// chain (Broken, and their text is still returned); data that do not decode are Changed. chain_ is
// left as it was in both cases.
Check Reader::Decode(int, const std::string& encoded, std::string* plain) {
    static char out[kCodecMaxEncoded];
    short c = chain_;
    if (base64_decode(encoded.c_str(), out, sizeof out, &c) >= 0) {
        chain_ = c;
        if (plain) *plain = out;
        return Check::Ok;
    }
    if (base64_decode(encoded.c_str(), out, sizeof out, nullptr) >= 0) {
        if (plain) *plain = out;
        return Check::Broken;
    }
    return Check::Changed;
}

// Ok reports nothing; the two failures word the defect for the element named by `what`.
void Reader::Report(int ln, Check c, const char* what) {
    if (c == Check::Broken)
        Defect(ln, std::string("chain of check values broken before this ") + what +
                       ": an element before it is missing or was changed");
    else if (c == Check::Changed)
        Defect(ln, std::string(what) + " changed: its data do not match their check value");
}

// False for a file that is no section record file: it holds no element of
// one, and it does not begin as one (the XML declaration, then the section
// head), not even cut short while it was written.
bool LooksLikeRecord(const FileLines& f, bool torn) {
    // Any line opening a head, station or event is enough. Otherwise the first line must be the
    // declaration exactly, or, in a torn one-line file, a beginning of it. A second line is
    // allowed only when it is torn and is a beginning of the head's opening.
    for (const std::string& l : f.lines)
        if (StartsWith(l, Open(kHeadElement)) || StartsWith(l, Open(kStationElement)) ||
            StartsWith(l, Open(kEventElement)))
            return true;
    const std::string decl = kRecordDeclaration;
    const std::string& first = f.lines[0];
    if (f.lines.size() == 1 && torn) return StartsWith(decl, first);
    if (first != decl) return false;
    if (f.lines.size() == 1) return true;
    return f.lines.size() == 2 && torn && StartsWith(Open(kHeadElement), f.lines[1]);
}

void Reader::Run() {
    // An empty file has no first line for LooksLikeRecord to read.
    if (f_.lines.empty()) {
        s_.status = Status::NotRecord;
        Defect(0, "empty file");
        return;
    }
    // Every element ends with a line end but the closing tag: a last line
    // without one was cut while it was written.
    torn_ = !f_.lastEnded && f_.lines.back() != Close(kHeadElement);
    if (!LooksLikeRecord(f_, torn_)) {
        s_.status = Status::NotRecord;
        Defect(0, "not a section record file: it holds no section head, station or event");
        return;
    }
    // The torn line is left out of Count, so nothing below reads it or reports it missing again.
    if (torn_) Defect((int)f_.lines.size(), "torn last line: it was not written completely");
    if (Count() >= 1 && Line(1) != kRecordDeclaration)
        Defect(1, "XML declaration missing or changed");
    // Without a head line there is nothing more to read. When the file was torn, the torn-line
    // defect already covers it.
    if (Count() < 2) {
        if (!torn_) Defect(Count() + 1, "section head missing");
        return;
    }
    if (!Head()) return;
    int ln = Project(3);
    // EventAt returns the last line it used and the loop steps past it, so a closed event with
    // content takes three lines.
    for (; ln <= Count(); ++ln) {
        const std::string& line = Line(ln);
        if (StartsWith(line, Open(kEventElement))) {
            ln = EventAt(ln);
        } else if (StartsWith(line, Open(kStationElement))) {
            StationAt(ln);
        } else if (StartsWith(line, Open(kSummaryElement))) {
            // The summary is the last element: the next line must be the closing tag, with nothing
            // after it.
            SummaryAt(ln);
            ++ln;
            if (ln > Count()) {
                if (!torn_) Defect(ln, "closing tag " + U(Close(kHeadElement)) + " missing");
            } else if (Line(ln) != Close(kHeadElement)) {
                Defect(ln, "closing tag " + U(Close(kHeadElement)) + " expected");
            } else if (ln < Count()) {
                Defect(ln + 1, "lines after the closing tag");
            }
            break;
        } else {
            // The chain is taken on from the unknown line, so the elements after it are still
            // checked.
            Defect(ln, "not an element of a record file");
            Resync(ln);
        }
    }
    // Without a summary the status is not set here. With one, a last event of mark SA makes the
    // section abandoned; any other ending makes it complete.
    if (s_.hasSummary) {
        bool abandoned = !s_.events.empty() && s_.events.back().mark == "SA";
        s_.status = abandoned ? Status::Abandoned : Status::Complete;
    }
    // The start time is the time of the first event whose mark is the section's own mark.
    for (const Event& e : s_.events)
        if (e.mark == s_.Mark()) {
            s_.started = e.time;
            break;
        }
}

bool Reader::Head() {
    const RecordElement& E = kHeadElement;
    Tagged t(Line(2));
    if (!t.Is(E)) {
        Defect(2, "section head " + U(Open(kHeadElement)) + " ...> missing");
        return false;
    }
    s_.head = t.AllBut(E, {kHeadData});
    s_.identity = Line(2);
    Unprotected("the head's " + U(AttrName(E, kHeadMethod)) + " and " +
                U(AttrName(E, kHeadProgram)));
    // The chain for the whole file starts from the head's check attribute.
    chain_ = (short)qz_atoi(t.Raw(E, kHeadCheck).c_str());
    std::string plain;
    Check c = Decode(2, t.Raw(E, kHeadData), &plain);
    Report(2, c, "section head");
    // Changed data cannot be compared with the attributes, so only the chain is taken on.
    if (c == Check::Changed) {
        Resync(2);
        return true;
    }
    // "mark start end front back serial model lon lat lon lat": the texts
    // may hold blanks, so the two runs of texts are compared whole and the
    // positions counted from the end.
    std::string lead = t.Raw(E, kHeadMark) + " " + t.Raw(E, kHeadStartPoint) + " ";
    std::string mid = " " + t.Raw(E, kHeadFrontStaff) + " " + t.Raw(E, kHeadBackStaff) + " " +
                      t.Raw(E, kHeadSerial) + " " + t.Raw(E, kHeadModel) + " ";
    std::vector<std::string> w = Words(plain);
    // The mark and start point must open the protected text, and the staffs, serial and model must
    // stand together in it. The longitude and latitude, counted from the end, are compared only
    // when the head has a start longitude and the text holds at least four words.
    bool same = StartsWith(plain, lead) && plain.find(mid) != std::string::npos;
    if (same && t.Has(E, kHeadStartLongitude) && w.size() >= 4)
        same = w[w.size() - 4] == t.Raw(E, kHeadStartLongitude) &&
               w[w.size() - 3] == t.Raw(E, kHeadStartLatitude);
    if (!same) Defect(2, "section head changed: its attributes differ from its protected data");
    if (c != Check::Ok) Resync(2);
    return true;
}

// The project block from line ln; returns the line after its closing line.
int Reader::Project(int ln) {
    // Reads the block's setting records until its closing line. A record seen twice keeps the
    // attributes of its last occurrence.
    bool sawProject = false;
    const std::string close = std::string("</") + kProjectRecord.tag + ">";
    for (; ln <= Count(); ++ln) {
        const std::string& line = Line(ln);
        if (line == close) {
            if (!sawProject)
                Defect(ln, "project block without its <" + U(kProjectRecord.tag) + "> line");
            break;
        }
        // A station, event or summary line means the block was never closed. Returning that line
        // lets the main loop read it.
        if (StartsWith(line, Open(kEventElement)) || StartsWith(line, Open(kStationElement)) ||
            StartsWith(line, Open(kSummaryElement))) {
            Defect(ln, "project block not closed with " + U(close));
            return ln;
        }
        Tagged t(line);
        std::string plain;
        Check c = Decode(ln, t.Data(), &plain);
        // The records of a block and where the reader keeps each.
        const struct {
            const SettingElement& e;
            Attrs& attrs;
        } records[] = {{kProjectRecord, s_.project},
                       {kStaffRecord, s_.staff},
                       {kInstrumentRecord, s_.instrument},
                       {kLimitRecord, s_.limits}};
        const SettingElement* known = nullptr;
        for (const auto& r : records)
            if (t.Is(r.e)) {
                known = &r.e;
                r.attrs = t.AllButData();
            }
        // Only the project record sets the grade and whether the section runs two lines, which
        // fixes each station's line count.
        if (known == &kProjectRecord) {
            sawProject = true;
            // Grade and line mode as the field book takes them.
            s_.level = GetLevel(t.Raw(kProjectRecord, kProjectGrade).c_str());
            s_.twoLines = GetLineType(t.Raw(kProjectRecord, kProjectLineMode).c_str()) == 2;
        }
        if (known)
            for (int a = 0; a < known->firstProtected; ++a)
                Unprotected("the " + U(known->tag) + " record's " + U(AttrName(*known, a)));
        // An unknown record: its chain only.
        Report(ln, c, "line");
        // Attributes are compared with the protected text only for known records whose chain held;
        // a Broken record is reported for its chain alone.
        if (c == Check::Ok && known && plain != t.ProtectedText(*known))
            Defect(ln, "changed: the attributes differ from their protected data");
        if (c != Check::Ok) Resync(ln);
    }
    // Running past the last line means the block is unclosed. The returned line lies past Count,
    // so the main loop reads nothing more.
    if (ln > Count()) {
        if (!torn_) Defect(ln - 1, "project block not closed with " + U(close));
        return ln;
    }
    // Reading units in mm as the station computes them.
    double division = s_.staff.empty() ? 1 : Number(Get(s_.staff, kStaffRecord, kStaffDivision));
    s_.division = division;
    s_.addConst = Number(Get(s_.instrument, kInstrumentRecord, kInstrumentAddConst));
    s_.manual = ManualReadType(
        pc::Utf8ToGbk(Get(s_.instrument, kInstrumentRecord, kInstrumentReadType)).c_str());
    double precision = s_.instrument.empty()
                           ? 0.01
                           : Number(Get(s_.instrument, kInstrumentRecord, kInstrumentPrecision));
    // The negated test also catches NaN: a precision of 0, a negative one or one that is not a
    // number becomes 0.01, so its inverse is 100.
    if (!(precision > 0)) precision = 0.01;
    double precisionInv = 1 / precision;
    s_.readingScale = ReadingScale(division, precisionInv);
    // The staffs at the back and the front of the odd-numbered stations.
    auto staff = [this](int a) { return pc::Utf8ToGbk(Get(s_.staff, kStaffRecord, a)); };
    long c1 = qz_atol(staff(kStaff1Const).c_str());
    long c2 = qz_atol(staff(kStaff2Const).c_str());
    SectionStaffConsts(pc::Utf8ToGbk(s_.Head(kHeadBackStaff)).c_str(), staff(kStaff2Number).c_str(),
                       c1, c2, &s_.backStaffConst, &s_.frontStaffConst);
    // Missing staff or instrument records are reported at the closing line, after their defaults
    // have been used above.
    if (s_.staff.empty())
        Defect(ln, "project block without its staff record <" + U(kStaffRecord.tag) + ">");
    if (s_.instrument.empty())
        Defect(ln,
               "project block without its instrument record <" + U(kInstrumentRecord.tag) + ">");
    return ln + 1;
}

// An event line ends in " >" when content follows and in " />" when it does not. Returns the last
// line it used: the event line, its content line or its closing tag.
int Reader::EventAt(int ln) {
    const RecordElement& E = kEventElement;
    const std::string& line = Line(ln);
    Tagged t(line);
    Event e;
    e.line = ln;
    e.mark = TrimRight(U(t.Raw(E, kEventMark)));
    e.time = t.Raw(E, kEventTime);
    e.station = qz_atoi(t.Raw(E, kEventStation).c_str());
    e.conditions =
        t.AllBut(E, {kEventMark, kEventTime, kEventStation, kEventP1, kEventP2, kEventData});
    e.p1 = t.Raw(E, kEventP1);
    e.p2 = t.Raw(E, kEventP2);
    bool hasContent = EndsWith(line, " >");
    if (!hasContent && !EndsWith(line, " />")) Defect(ln, "event element not closed");
    // SA events carry no check value, so only other events are decoded and compared field by
    // field.
    if (e.mark != "SA") {
        std::string plain;
        Check c = Decode(ln, t.Raw(E, kEventData), &plain);
        Report(ln, c, "event");
        if (c != Check::Changed) {
            // Each attribute against the field of the protected text that
            // covers it: the mark, time, station and parameters always (an
            // absent parameter is the no-parameter value there), a condition
            // when it is written; the short form covers only its first fields.
            std::vector<std::string> f = Split(plain, E.separator);
            // Fewer fields than the short form makes the event changed. With fewer fields than the
            // full form, only the short form's fields are compared.
            bool full = f.size() >= kEventFullFields;
            bool same = f.size() >= kEventShortFields;
            // The loop stops at the first field that differs, so one defect covers the event.
            for (int a = 0; same && a < kEventAttrCount; ++a) {
                int field = E.attrs[a].field;
                if (field < 0 || (!full && field >= kEventShortFields)) continue;
                bool condition = a >= kEventImage && a <= kEventSoil;
                if (condition && !t.Has(E, a)) continue;
                std::string v = t.Raw(E, a);
                if (a == kEventMark)
                    same = TrimRight(f[field]) == TrimRight(v);
                else if ((a == kEventP1 || a == kEventP2) && !t.Has(E, a))
                    same = EventFieldMatches(a, NoParamText(), f[field].c_str());
                else
                    same = EventFieldMatches(a, v.c_str(), f[field].c_str());
            }
            if (!same) Defect(ln, "event changed: its attributes differ from its protected data");
            const std::string temperature = U(AttrName(E, kEventTemperature));
            // Every other attribute written, except the temperature of the full form, leaves its
            // text unprotected; AddOnce keeps a single note for all of them.
            for (const auto& a : e.conditions) {
                bool whole = full && a.first == temperature;
                if (!whole)
                    Unprotected("the observation conditions' texts after their code character");
            }
        }
        if (c != Check::Ok) Resync(ln);
    } else {
        if (t.Has(E, kEventData)) Defect(ln, "abandon event with protected data");
        Unprotected("the abandon event (SA), which carries no check value");
    }
    // An event at station n must follow exactly n accepted stations. For example, after stations 1
    // to 4 an event naming station 3 is reported.
    if (e.station != (int)stack_.size())
        Defect(ln, Format("event at station %d, but %d stations were accepted by then", e.station,
                          (int)stack_.size()));
    if (hasContent) {
        // When the content would lie past Count, the event is kept without it and Count is
        // returned, so the main loop ends.
        if (ln + 1 > Count()) {
            if (!torn_) Defect(ln, "event without its content");
            s_.events.push_back(e);
            return Count();
        }
        ++ln;
        std::string plain;
        Check c = Decode(ln, Line(ln), &plain);
        Report(ln, c, "event content");
        // A Broken content line still gives its text; only Changed content is dropped.
        if (c != Check::Changed) e.content = plain;
        if (c != Check::Ok) Resync(ln);
        if (ln + 1 > Count()) {
            if (!torn_) Defect(ln, "event not closed with " + U(Close(kEventElement)));
        } else if (Line(ln + 1) != Close(kEventElement)) {
            Defect(ln + 1, "event not closed with " + U(Close(kEventElement)));
        } else {
            ++ln;
        }
    }
    // A B1 event rolls back the last accepted station, comparing it with the content while the
    // content is still in GBK.
    if (e.mark == "B1") RollBack(e, e.line);
    // What goes out is printable; the content keeps its line breaks.
    std::vector<std::string> parts = Split(e.content, '\n');
    e.content.clear();
    for (size_t k = 0; k < parts.size(); ++k) e.content += (k ? "\n" : "") + U(parts[k]);
    e.time = U(e.time);
    e.p1 = U(e.p1);
    e.p2 = U(e.p2);
    s_.events.push_back(e);
    return ln;
}

// Every B1 counts toward the roll-backs the summary is checked against, even when no station is
// left to roll back.
void Reader::RollBack(const Event& e, int ln) {
    ++s_.rollbacks;
    if (stack_.empty()) {
        Defect(ln, "roll-back with no station to roll back");
        return;
    }
    Station& st = s_.stations[stack_.back()];
    // The content holds the readings of the station taken back.
    std::vector<std::string> parts = Split(e.content, '\n');
    // Each content line, taken from just after its first '>', must parse into readings that equal
    // that line of the station byte for byte. Only a decoded station is compared.
    for (int k = 0; st.decoded && k < st.lines && k < (int)parts.size(); ++k) {
        size_t open = parts[k].find('>');
        StationReadings r;
        if (open == std::string::npos ||
            !ReadStationReadings(parts[k].c_str() + open + 1, &r, nullptr) ||
            memcmp(&r, &st.r[k], sizeof r) != 0)
            Defect(ln, Format("roll-back content differs from station %d", st.number));
    }
    // Only decoded stations were added to the sums, so only they are removed. The station stays in
    // s_.stations but is no longer accepted.
    if (st.decoded) s_.sums.Remove(Values(st));
    st.accepted = false;
    stack_.pop_back();
}

void Reader::Accept(Station& st) { s_.sums.Add(Values(st)); }

// Reads one station element: its number, the encrypted readings between the opening and the
// closing tag, its place against the accepted stations, and the running sums written beside it.
void Reader::StationAt(int ln) {
    const std::string& line = Line(ln);
    Tagged t(line);
    Station st;
    st.line = ln;
    const RecordElement& E = kStationElement;
    st.number = qz_atoi(t.Raw(E, kStationNumber).c_str());
    // A station has two sets of readings when the project runs two lines, and one otherwise.
    st.lines = s_.twoLines ? 2 : 1;
    st.extra = t.AllBut(E, {kStationNumber});
    const std::string heightSum = U(AttrName(E, kStationHeightSum));
    const std::string distanceSum = U(AttrName(E, kStationDistanceSum));
    for (const auto& a : st.extra)
        if (a.first != heightSum && a.first != distanceSum)
            Unprotected("the attributes beside a station's number (" + a.first + ")");
    size_t open = line.find('>');
    const std::string kClose = " " + Close(kStationElement);
    // The data lie between the first '>' and the closing tag. A first '>' that falls inside the
    // closing tag means the opening tag was never closed.
    if (open == std::string::npos || !EndsWith(line, kClose) ||
        open + 1 > line.size() - kClose.size()) {
        Defect(ln, "station element not closed");
        Resync(ln);
        return;
    }
    std::string data = line.substr(open + 1, line.size() - kClose.size() - open - 1);
    std::string plain;
    // Stations are decrypted with their own number as well as with the chain.
    bool decoded = Unencrypt(data, st.number, &chain_, &plain);
    if (!decoded) {
        // EncyptIntact tells data that are whole but out of the chain (Broken) from data that were
        // changed.
        Report(ln, EncyptIntact(data.c_str(), st.number) ? Check::Broken : Check::Changed,
               "station");
        Resync(ln);
    }
    int expected = (int)stack_.size() + 1;
    // A number already used undoes the accepted stations from that number up. With stations 1 to 5
    // accepted, a new station 3 pops 5, 4 and 3, and the new station then takes the place of 3.
    if (st.number < expected) {
        Defect(ln, Format("station %d written again without a roll-back", st.number));
        while ((int)stack_.size() >= st.number && !stack_.empty()) {
            s_.stations[stack_.back()].accepted = false;
            stack_.pop_back();
        }
    } else if (st.number > expected) {
        // Numbers that skip ahead are reported as a range: when 4 is expected and 7 arrives, the
        // defect names stations 4 to 6 as missing.
        Defect(ln, st.number == expected + 1
                       ? Format("station %d missing before station %d", expected, st.number)
                       : Format("stations %d to %d missing before station %d", expected,
                                st.number - 1, st.number));
    }
    if (decoded) {
        const char* p = plain.c_str();
        bool ok = true;
        // Each line's readings are read in turn from the plain text, with `p` moving past them.
        // They give that line's height through the reading scale taken from the project block.
        for (int k = 0; ok && k < st.lines; ++k) {
            ok = ReadStationReadings(p, &st.r[k], &p);
            if (ok)
                st.height[k] = StationHeight(st.r[k].backBasic, st.r[k].backAux, st.r[k].frontBasic,
                                             st.r[k].frontAux, s_.readingScale);
        }
        // The time and, where given, the staff temperature follow the readings. Without the time,
        // the station counts as undecoded.
        std::vector<std::string> rest = Words(ok ? p : "");
        if (!ok || rest.empty()) {
            Defect(ln, Format("station %d: its record text lacks readings or time", st.number));
            decoded = false;
        } else {
            st.time = U(rest[0]);
            if (rest.size() > 1) st.temperature = U(rest[1]);
            if (TemperatureStation(st.number) && st.temperature.empty())
                Defect(ln, Format("station %d: staff temperature missing", st.number));
        }
    }
    // A station that could not be decoded is still accepted for the numbering, but it sets
    // unread_, which turns off every later sum check.
    st.decoded = decoded;
    st.accepted = true;
    if (decoded)
        Accept(st);
    else
        unread_ = true;
    s_.stations.push_back(st);
    stack_.push_back((int)s_.stations.size() - 1);
    // The running sums written beside a point name.
    std::string h = st.Extra(kStationHeightSum), d = st.Extra(kStationDistanceSum);
    // Only the first line's sums are compared: the height within 5e-7, and the distance within
    // 0.005 per accepted station plus 1e-6, for example 0.050001 after 10 stations.
    if (decoded && !unread_ &&
        ((!h.empty() && std::fabs(Number(h) - s_.sums.line[0].height) > 5e-7) ||
         (!d.empty() &&
          std::fabs(Number(d) - s_.sums.line[0].distance) > 0.005 * stack_.size() + 1e-6)))
        Defect(ln, "running sums beside the point name differ from the stations");
}

// The summary line is added to the identity, so two files with the same head but different
// summaries have different identities.
void Reader::SummaryAt(int ln) {
    const RecordElement& E = kSummaryElement;
    s_.hasSummary = true;
    s_.summaryLine = ln;
    Tagged t(Line(ln));
    s_.summary = t.AllBut(E, {kSummaryData});
    s_.identity += "\n" + Line(ln);
    std::string names;
    for (int a : {kSummaryEndPoint, kSummaryEndLongitude, kSummaryEndLatitude})
        if (t.Has(E, a)) names += (names.empty() ? "" : ", ") + U(AttrName(E, a));
    if (!names.empty()) Unprotected("the summary's " + names);
    std::string plain;
    Check c = Decode(ln, t.Raw(E, kSummaryData), &plain);
    Report(ln, c, "summary");
    // A Broken summary is still compared, using the text as decoded.
    if (c != Check::Changed) CheckSummary(t, plain);
    if (c != Check::Ok) Resync(ln);
}

void Reader::CheckSummary(const Tagged& t, const std::string& plain) {
    int ln = s_.summaryLine;
    // The summary of one line or of two: which attributes hold each line's
    // sums, and the counts.
    struct Form {
        const RecordElement& e;
        int distDiff[2], height[2], distance[2], rollbacks, events, stations;
    };
    static const Form kOne = {kSummaryElement,        {kSummaryDistDiff, -1}, {kSummaryHeight, -1},
                              {kSummaryDistance, -1}, kSummaryRollbacks,      kSummaryEvents,
                              kSummaryStations};
    static const Form kTwo = {kTwoLineSummaryElement,
                              {kSummaryLeftDistDiff, kSummaryRightDistDiff},
                              {kSummaryLeftHeight, kSummaryRightHeight},
                              {kSummaryLeftDistance, kSummaryRightDistance},
                              kSummary2Rollbacks,
                              kSummary2Events,
                              kSummary2Stations};
    // The two-line form is recognised by its left-line height attribute alone; it is then checked
    // against the project's line mode below.
    int lines = t.Has(kTwoLineSummaryElement, kSummaryLeftHeight) ? 2 : 1;
    const Form& form = lines == 2 ? kTwo : kOne;
    const RecordElement& E = form.e;
    // An attribute's text; the distances without their unit.
    auto value = [&t, &E, &form, lines](int a) {
        std::string v = t.Raw(E, a);
        for (int k = 0; k < lines; ++k)
            if (a == form.distance[k] && EndsWith(v, "km")) v.resize(v.size() - 2);
        return v;
    };
    // The protected text's fields, each against the attribute it covers.
    std::vector<std::string> w = Words(plain);
    bool same = true;
    for (int a = 0; a < E.count; ++a) {
        int field = E.attrs[a].field;
        if (field < 0) continue;
        // A field that lies past the end of the protected words counts as a difference.
        same = same && (int)w.size() > field && w[field] == value(a);
    }
    if (!same) Defect(ln, "summary changed: its attributes differ from its protected data");
    // The end point: an attribute of the one-line form, the third word from
    // the end of the two-line form's protected data.
    s_.endPoint = lines == 1       ? U(t.Raw(kSummaryElement, kSummaryEndPoint))
                  : w.size() >= 14 ? U(w[w.size() - 3])
                                   : "";
    // The two-line form's coordinates come from its protected words only when there are at least
    // 14 words and the section has a start latitude. EndLongitude and EndLatitude fall back to
    // these values.
    if (lines == 2 && w.size() >= 14 && !s_.StartLatitude().empty()) {
        s_.endLongitude = U(w[w.size() - 2]);
        s_.endLatitude = U(w[w.size() - 1]);
    }
    if (lines != (s_.twoLines ? 2 : 1))
        Defect(ln, "summary of the other line mode than the project's");
    // Against the stations.
    auto mismatch = [&](int a, const std::string& computed) {
        Defect(ln, "summary " + U(AttrName(E, a)) + " " + U(t.Raw(E, a)) + ", the stations give " +
                       computed);
    };
    // The station count is the number of accepted stations, after roll-backs and rewrites have
    // taken theirs away.
    int count = (int)stack_.size();
    if (qz_atoi(t.Raw(E, form.stations).c_str()) != count)
        mismatch(form.stations, std::to_string(count));
    if (qz_atoi(t.Raw(E, form.events).c_str()) != (int)s_.events.size())
        mismatch(form.events, std::to_string(s_.events.size()));
    if (qz_atoi(t.Raw(E, form.rollbacks).c_str()) != s_.rollbacks)
        mismatch(form.rollbacks, std::to_string(s_.rollbacks));
    // Sums are compared only when every station was decoded. With 20 stations, the
    // distance-difference tolerance is 0.005 × 20 + 1e-6 = 0.100001, and the total distance, in
    // km, allows 0.005 plus a thousandth of that.
    for (int k = 0; !unread_ && k < lines; ++k) {
        const LineSums& sums = s_.sums.line[k];
        if (std::fabs(Number(t.Raw(E, form.height[k])) - sums.height) > 5.1e-6)
            mismatch(form.height[k], Format("%.5lf", sums.height));
        double tolerance = 0.005 * count + 1e-6;
        if (std::fabs(Number(t.Raw(E, form.distDiff[k])) - sums.distDiff) > tolerance)
            mismatch(form.distDiff[k], Format("%lf", sums.distDiff));
        if (std::fabs(Number(value(form.distance[k])) - sums.distance / 1000) >
            0.005 + tolerance / 1000)
            mismatch(form.distance[k], Format("%.2lfkm", sums.distance / 1000));
    }
}

}  // namespace

// Formats into a 512-byte buffer first. A longer result is formatted again into a string of its
// length, using the va_list copy because the first call consumed `args`. A negative result gives
// an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buf[512];
    va_list again;
    va_copy(again, args);
    int n = qz_vsnprintf(buf, sizeof buf, format, args);
    std::string out;
    if (n >= (int)sizeof buf) {
        out.resize(n + 1);
        qz_vsnprintf(&out[0], out.size(), format, again);
        out.resize(n);
    } else {
        out = n > 0 ? std::string(buf, n) : std::string();
    }
    va_end(again);
    va_end(args);
    return out;
}

// Returns the first match by exact name, so an absent attribute and an empty one both give an
// empty text.
std::string Get(const Attrs& attrs, const std::string& name) {
    for (const auto& a : attrs)
        if (a.first == name) return a.second;
    return "";
}

// The schema's GBK names are converted the same way as the stored names, so that they match.
std::string Get(const Attrs& attrs, const RecordElement& e, int attr) {
    return Get(attrs, U(AttrName(e, attr)));
}

std::string Get(const Attrs& attrs, const SettingElement& e, int attr) {
    return Get(attrs, U(AttrName(e, attr)));
}

std::string Printable(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = (unsigned char)utf8[i];
        // C1 controls are U+0080..U+009F: C2 80..C2 9F in UTF-8.
        bool c1 = c == 0xC2 && i + 1 < utf8.size() && (unsigned char)utf8[i + 1] >= 0x80 &&
                  (unsigned char)utf8[i + 1] <= 0x9F;
        if (c < 0x20 || c == 0x7F) {
            out += Format("\\x%02X", c);
        } else if (c1) {
            out += Format("\\u%04X", (unsigned char)utf8[++i]);
        } else {
            out += (char)c;
        }
    }
    return out;
}

std::string Station::Extra(int attr) const { return Get(extra, kStationElement, attr); }

std::string Section::Head(int attr) const { return Get(head, U(AttrName(kHeadElement, attr))); }

// The summary's attribute wins; the value taken from the two-line summary's protected text is the
// fallback.
std::string Section::EndLongitude() const {
    std::string v = Get(summary, U(AttrName(kSummaryElement, kSummaryEndLongitude)));
    return v.empty() ? endLongitude : v;
}

std::string Section::EndLatitude() const {
    std::string v = Get(summary, U(AttrName(kSummaryElement, kSummaryEndLatitude)));
    return v.empty() ? endLatitude : v;
}

// Forward runs have a mark that starts with GO or RG; any other mark is a return run.
bool Section::Forward() const {
    std::string m = Mark();
    return StartsWith(m, "GO") || StartsWith(m, "RG");
}

// The third character, when it is a digit, numbers the observation from 1: GO2 gives 3, and GO or
// GOX gives 1.
int Section::Observation() const {
    std::string m = Mark();
    int digit = m.size() >= 3 && m[2] >= '0' && m[2] <= '9' ? m[2] - '0' : 0;
    return digit + 1;
}

// BackConst and FrontConst differ only in the flag they hand to StationStaffConst.
long Section::BackConst(int number) const {
    return StationStaffConst(number, 1, backStaffConst, frontStaffConst);
}

long Section::FrontConst(int number) const {
    return StationStaffConst(number, 0, backStaffConst, frontStaffConst);
}

// Returns the accepted stations in number order; the stable sort keeps file order among equal
// numbers.
std::vector<const Station*> Section::Accepted() const {
    std::vector<const Station*> out;
    for (const Station& s : stations)
        if (s.accepted) out.push_back(&s);
    std::stable_sort(out.begin(), out.end(),
                     [](const Station* a, const Station* b) { return a->number < b->number; });
    return out;
}

double Section::WireDistance(long upper, long lower) const {
    return StoredDistance(StadiaDistance(upper, lower, division, addConst));
}

double Section::Km(int side) const { return JiouCut(sums.line[side].distance / 1000, 2); }

// Open and any value not listed fall through to the last text.
const char* StatusText(Status s) {
    switch (s) {
        case Status::Complete:
            return "complete";
        case Status::Abandoned:
            return "abandoned";
        case Status::NotRecord:
            return "not a section record file";
        case Status::Unreadable:
            return "cannot be read";
        case Status::Open:
            break;
    }
    return "open (still being observed)";
}

namespace {

Section Read(const std::string& path, const FileLines& f) {
    Section s;
    s.path = path;
    if (!f.open) {
        s.status = Status::Unreadable;
        s.error = f.error;
        s.defects.push_back({0, "cannot be read: " + f.error});
        return s;
    }
    s.readable = true;
    Reader(s, f).Run();
    std::stable_sort(s.defects.begin(), s.defects.end(),
                     [](const Defect& a, const Defect& b) { return a.line < b.line; });
    s.stationCount = (int)s.Accepted().size();
    return s;
}

}  // namespace

Section ReadSection(const std::string& path) { return Read(path, ReadLines(path)); }

// The text form reads bytes already in memory, and `name` becomes the section's path.
Section ReadSectionText(const std::string& bytes, const std::string& name) {
    return Read(name, SplitLines(bytes));
}

// ---- the result files of lines ----

namespace {

// The first character at or after byte `least` of a GBK text where `what`
// begins, stepping a character at a time from byte `from` (a character's
// start); npos when none does.
size_t FindGbk(const std::string& text, const std::string& what, size_t from, size_t least) {
    // Steps over whole characters, two bytes for a double-byte GBK character, so a match never
    // starts on a character's second byte. Matches before `least` are passed over.
    for (size_t at = from; at + what.size() <= text.size();
         at += GbkCharBytes(text.c_str() + at) > 1 ? 2 : 1)
        if (at >= least && text.compare(at, what.size(), what) == 0) return at;
    return std::string::npos;
}

// The fields of line `line` (from 1) of a file of the record schema into
// values (raw GBK, indexed by field): false when the line does not hold
// them as the field book writes them.
bool ParseResultLine(const LineFile& f, int line, const std::string& text,
                     std::vector<std::string>& values) {
    // Takes the schema's fields of this line in order. Each must begin with its label at the
    // current position, and it ends where the next label is found at or after its width, after its
    // width when the next field has no label, or at the line's end. A unit character must close it
    // and is cut, and wide fields lose leading blanks: a field labelled A: of width 3 with no
    // unit, followed by B:, gives 5 from "A:  5B:7".
    values.resize(f.count);
    std::vector<int> fields;
    for (int i = 0; i < f.count; ++i)
        if (f.fields[i].line == line) fields.push_back(i);
    size_t pos = 0;
    for (size_t j = 0; j < fields.size(); ++j) {
        const LineField& field = f.fields[fields[j]];
        const std::string label = field.label;
        if (text.compare(pos, label.size(), label) != 0) return false;
        pos += label.size();
        const LineField* next = j + 1 < fields.size() ? &f.fields[fields[j + 1]] : nullptr;
        size_t end = text.size();
        if (next && next->label[0])
            end = FindGbk(text, next->label, pos, pos + field.width);
        else if (next)
            end = pos + field.width;
        // A value that runs past the text or backward makes the line fail.
        if (end == std::string::npos || end > text.size() || end < pos) return false;
        std::string v = text.substr(pos, end - pos);
        const std::string unit = field.unit ? std::string(1, field.unit) : std::string();
        if (!EndsWith(v, unit)) return false;
        v.resize(v.size() - unit.size());
        if (field.width > 1) v.erase(0, std::min(v.find_first_not_of(' '), v.size()));
        values[fields[j]] = v;
        pos = end;
    }
    return true;
}

// The fields of every line of `f` (UTF-8, as the readers hand them out);
// a defect, naming `what` of the line, for each line that does not hold
// its fields as the field book writes them. Lines that are missing are
// left to the caller.
std::vector<std::string> ResultFields(const LineFile& f, const FileLines& lines,
                                      const char* const* what, std::vector<Defect>& defects) {
    // Only lines the file has are parsed. Fields of missing or failing lines stay empty, and
    // `values` is reused, but only the fields of line n are copied from it.
    std::vector<std::string> out(f.count), values;
    for (int n = 1; n <= f.lines && n <= (int)lines.lines.size(); ++n) {
        if (!ParseResultLine(f, n, lines.lines[n - 1], values)) {
            defects.push_back({n, std::string(what[n - 1]) + " expected"});
            continue;
        }
        for (int i = 0; i < f.count; ++i)
            if (f.fields[i].line == n) out[i] = U(values[i]);
    }
    return out;
}

// What each line of the files holds, for their defects.
const char* const kMarkLines[] = {"the point name",
                                  "the instrument line",
                                  "the observers line",
                                  "the staffs line",
                                  "the first observation",
                                  "the second observation",
                                  "time, station count and conditions",
                                  "the height difference with its unit"};
// Both tables are indexed by line number minus 1, so each needs one text per line of its file
// schema.
const char* const kIAngleLines[] = {"the instrument line",
                                    "the observers line",
                                    "the staffs line",
                                    "the time",
                                    "the near and the far distance",
                                    "4 readings of six digits",
                                    "8 readings of six digits",
                                    "4 readings and 4 means of six digits",
                                    "the two height differences",
                                    "the i angle with its seconds sign"};

// Parses the fields, keeps the instrument, observers and staffs lines as they stand, and decodes
// the two observations. It then reads the conditions from the 14-digit time and lists the lines
// that no check value covers.
MarkFile ReadMark(const std::string& path, const FileLines& f) {
    MarkFile m;
    m.path = path;
    if (!Opened(f, m.defects)) return m;
    const LineFile& F = kMarkFile;
    if (f.lines.size() < (size_t)F.lines)
        m.defects.push_back(
            {(int)f.lines.size(), Format("file cut short (%d lines expected)", F.lines)});
    auto line = [&f](int n) { return n <= (int)f.lines.size() ? f.lines[n - 1] : std::string(); };
    m.fields = ResultFields(F, f, kMarkLines, m.defects);
    m.point = m.fields[kMarkPoint];
    for (int n = F.fields[kMarkInstrumentType].line; n < F.fields[kMarkObservation1].line; ++n)
        m.header.push_back(U(line(n)));
    // The observations: each line as EncyptStr made it, numbered 1 and 2 in
    // one chain.
    short chain = 0;
    // The observations are decrypted with the numbers 1 and 2 in one chain that starts at 0, and
    // each plain text must begin with its number in three digits, 001 or 002.
    for (int k = 0; k < 2; ++k) {
        const int field = kMarkObservation1 + k, ln = F.fields[field].line;
        std::string text = pc::Utf8ToGbk(m.fields[field]);
        std::string plain;
        short c = chain;
        if (Unencrypt(text, k + 1, &c, &plain) && StartsWith(plain, Format("%03d", k + 1))) {
            chain = c;
            m.observations[k] = U(plain);
        } else if (f.lines.size() >= (size_t)ln) {
            m.defects.push_back(
                {ln, EncyptIntact(text.c_str(), k + 1)
                         ? "chain of check values broken: an observation line is missing"
                         : "observation changed: its data do not match their check value"});
            RecordLineChain(text.c_str(), &chain);
        }
    }
    const int conditions = F.fields[kMarkTime].line;
    m.conditions = U(line(conditions));
    MarkConditions& c = m.decoded;
    const std::string t = m.fields[kMarkTime];
    // The two-digit year (the fifth and sixth digits) is dropped; the digits after it are read as
    // month, day, hour and minute.
    if ((int)f.lines.size() >= conditions && t.size() == 14 &&
        t.find_first_not_of("0123456789") == std::string::npos) {
        // The year in four digits, then in two.
        c.time = t.substr(0, 4) + "-" + t.substr(6, 2) + "-" + t.substr(8, 2) + " " +
                 t.substr(10, 2) + ":" + t.substr(12, 2);
        c.stations = qz_atoi(m.fields[kMarkStations].c_str());
        c.temperature = m.fields[kMarkTemperature];
        c.weather = m.fields[kMarkWeather];
        c.cloud = m.fields[kMarkCloud];
        c.image = m.fields[kMarkImage];
        c.sun = m.fields[kMarkSun];
        c.windDirection = m.fields[kMarkWindDirection];
        c.windSpeed = m.fields[kMarkWindSpeed];
        c.road = m.fields[kMarkRoad];
        c.soil = m.fields[kMarkSoil];
        c.read = true;
    } else if ((int)f.lines.size() >= conditions && !t.empty()) {
        m.defects.push_back({conditions, "time of 14 digits expected"});
    }
    const int height = F.fields[kMarkHeight].line;
    if ((int)f.lines.size() >= height && !m.fields[kMarkHeight].empty())
        m.height = m.fields[kMarkHeight] + std::string(1, F.fields[kMarkHeight].unit);
    // What no check value covers, line by line.
    for (int n = 1; n <= F.lines; ++n) {
        bool covered = false;
        for (int i = 0; i < F.count; ++i)
            covered = covered || (F.fields[i].line == n && F.fields[i].covered);
        if (!covered) m.unprotected.push_back(Format("%s (line %d)", kMarkLines[n - 1], n));
    }
    return m;
}

}  // namespace

MarkFile ReadMarkFile(const std::string& path) { return ReadMark(path, ReadLines(path)); }

MarkFile ReadMarkFileText(const std::string& bytes, const std::string& name) {
    return ReadMark(name, SplitLines(bytes));
}

// ---- i-angle result files ----

std::string IAngleCopyName(const std::string& path) {
    // The extension after the last dot of the last path part is replaced by .jm, or .jm is
    // appended when there is none: x.txt gives x.jm, and a.b/file gives a.b/file.jm.
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + ".jm";
}

namespace {

// Reads the result fields. When a copy is given and could be read, it checks the copy line by
// line: each copy line is decrypted with its line number in one chain and must equal the original
// line.
IAngleFile ReadIAngle(const std::string& path, const FileLines& orig, const FileLines* j) {
    IAngleFile a;
    a.path = path;
    if (!Opened(orig, a.defects)) return a;
    const LineFile& F = kIAngleFile;
    if (orig.lines.size() < (size_t)F.lines)
        a.defects.push_back(
            {(int)orig.lines.size(), Format("file cut short (%d lines expected)", F.lines)});
    a.fields = ResultFields(F, orig, kIAngleLines, a.defects);
    for (int n = 1; n < F.fields[kIAngleTime].line; ++n)
        a.header.push_back(n <= (int)orig.lines.size() ? U(orig.lines[n - 1]) : "");
    const std::vector<std::string>& v = a.fields;
    a.time = v[kIAngleTime];
    a.nearDist = v[kIAngleNear];
    a.farDist = v[kIAngleFar];
    // Only readings that are present are listed, in field order.
    for (int k = 0; k < kIAngleMeanA1 - kIAngleReading1; ++k)
        if (!v[kIAngleReading1 + k].empty()) a.readings.push_back(v[kIAngleReading1 + k]);
    for (int k = 0; k < 4; ++k) a.means[k] = v[kIAngleMeanA1 + k];
    a.h1 = v[kIAngleH1];
    a.h2 = v[kIAngleH2];
    a.angle = v[kIAngleAngle];
    // The protected copy beside it.
    if (j && j->open) {
        std::string copy = IAngleCopyName(path);
        a.copyChecked = true;
        short chain = 0;
        size_t n = std::max(orig.lines.size(), j->lines.size());
        for (size_t k = 0; k < n; ++k) {
            int ln = (int)k + 1;
            // The copy running out stops the check at the first missing line; extra copy lines are
            // reported as differing.
            if (k >= j->lines.size()) {
                a.defects.push_back({ln, "line missing from the protected copy " + copy});
                break;
            }
            std::string plain;
            if (!Unencrypt(j->lines[k], ln, &chain, &plain)) {
                a.defects.push_back({ln, "protected copy " + copy + " damaged at this line"});
                // A damaged copy line is reported and the chain is taken on from it, so later
                // lines are still checked.
                RecordLineChain(j->lines[k].c_str(), &chain);
                continue;
            }
            if (k >= orig.lines.size() || orig.lines[k] != plain)
                a.defects.push_back({ln, "differs from its protected copy " + copy});
        }
    }
    return a;
}

}  // namespace

IAngleFile ReadIAngleFile(const std::string& path) {
    // A copy that cannot be opened reads as not open, so the check is skipped and copyChecked is
    // not set.
    FileLines copy = ReadLines(IAngleCopyName(path));
    return ReadIAngle(path, ReadLines(path), &copy);
}

IAngleFile ReadIAngleFileText(const std::string& bytes, const std::string* copy,
                              const std::string& name) {
    FileLines c;
    // Without a copy text, nothing is checked.
    if (copy) c = SplitLines(*copy);
    return ReadIAngle(name, SplitLines(bytes), copy ? &c : nullptr);
}

}  // namespace office
