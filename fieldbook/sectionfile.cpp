// What a section writes to the flash: the record file, the state file, the
// backup and abandon copies and the upper/lower-mark result files, and how a
// station is read back. See levelsection.h for how a power cut is survived.
#include <stdio.h>
#include <string.h>

#include "armiobase.h"
#include "numtext.h"

#include "levelsection.h"
#include "levelstation.h"
#include "levelsums.h"
#include "leveltime.h"
#include "msgbox.h"
#include "recordscan.h"
#include "timefmt.h"
#include "utils.h"

namespace {

const char kDataFolder[] = ".\\dataszd\\";
const char kBackupFolder[] = ".\\szdbak\\";

// ---- state record ----

// Layout of the state file: magic, version, size of the state record, the
// record, the writes in progress, and the CRC-16 of all bytes before it; all
// numbers little-endian with the widths of the terminal (int and long 32 bit,
// short 16 bit, double 64 bit), texts in their full array size with every
// byte after the terminator zero.
const unsigned char kStateMagic[4] = {'L', 'S', 'S', 'T'};
// kStateMax holds the header, the record, the largest writes and the check
// value.
enum { kStateVersion = 2, kStateHeader = 8, kStateMax = 5632 };

// What a resume accepts: a section of at most kMaxStations stations and
// kMaxEvents events, sums a line of that length can reach.
const long kMaxStations = 9999;
const long kMaxEvents = 99999;
const double kMaxDistance = 1e7;  // m
const double kMaxHeight = 1e5;    // m
const long kMaxStaffConst = 10000000;

// Writes into or reads from a byte image; Exchange below walks the members
// once for both directions, so writer and reader cannot disagree.
class StateImage {
  public:
    StateImage(unsigned char* bytes, int size, bool reading)
        : buf(bytes), cap(size), pos(0), in(reading), ok(true) {}

    // Without a buffer only the size is counted.
    void Bytes(void* p, int n) {
        if (n < 0 || pos + n > cap) {
            ok = false;
            return;
        }
        if (buf && in)
            memcpy(p, buf + pos, n);
        else if (buf)
            memcpy(buf + pos, p, n);
        pos += n;
    }
    void U32(uint32& v) {
        unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                              (unsigned char)(v >> 24)};
        Bytes(b, 4);
        v = (uint32)b[0] | (uint32)b[1] << 8 | (uint32)b[2] << 16 | (uint32)b[3] << 24;
    }
    void Int(int& v) {
        uint32 u = (uint32)v;
        U32(u);
        v = (int)(int32)u;
    }
    void Long(long& v) {
        uint32 u = (uint32)v;
        U32(u);
        v = (long)(int32)u;
    }
    void ULong(unsigned long& v) {
        uint32 u = (uint32)v;
        U32(u);
        v = u;
    }
    void U16(unsigned short& v) {
        unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
        Bytes(b, 2);
        v = (unsigned short)(b[0] | b[1] << 8);
    }
    void Short(short& v) {
        unsigned short u = (unsigned short)v;
        U16(u);
        v = (short)u;
    }
    void U8(uint8& v) { Bytes(&v, 1); }
    void Double(double& v) {
        uint64_t u;
        memcpy(&u, &v, 8);
        uint32 lo = (uint32)u, hi = (uint32)(u >> 32);
        U32(lo);
        U32(hi);
        u = (uint64_t)hi << 32 | lo;
        memcpy(&v, &u, 8);
    }
    // A length and that many bytes of an array of `max`; a length out of
    // range is never used.
    void Sized(void* p, int& n, int max) {
        Int(n);
        if (n < 0 || n > max)
            ok = false;
        else
            Bytes(p, n);
    }
    // A text array. Written, only the text goes down (the image is zeroed
    // beforehand, so what lies after the terminator in memory never
    // reaches the file); read back, it is always terminated.
    template <int N>
    void Text(char (&t)[N]) {
        if (pos + N > cap) {
            ok = false;
            return;
        }
        if (buf && in) {
            memcpy(t, buf + pos, N);
            t[N - 1] = 0;
        } else if (buf) {
            int n = 0;
            while (n < N - 1 && t[n]) ++n;
            memcpy(buf + pos, t, n);
        }
        pos += N;
    }

    unsigned char* buf;
    int cap, pos;
    bool in, ok;
};

// The record; `name` stands for filePath and backupPath, which are made from
// it.
void Exchange(StateImage& io, SectionRecord& s, char (&name)[9]) {
    io.Double(s.distDiffSum);
    io.Short(s.checkValue);
    io.Double(s.lastHeight);
    io.Double(s.prevHeight);
    io.Int(s.errorStations);
    io.Int(s.rightErrorStations);
    io.Double(s.rightDistDiffSum);
    io.Double(s.rightDistanceSum);
    io.Double(s.rightLastHeight);
    io.Double(s.rightPrevHeight);
    io.Text(s.backStaffNo);
    io.Text(s.frontStaffNo);
    io.Text(s.startPoint);
    io.Text(s.endPoint);
    io.Double(s.startLongitude);
    io.Double(s.startLatitude);
    io.Text(name);
    io.Double(s.endLongitude);
    io.Double(s.endLatitude);
    io.Text(s.sectionMark);
    io.Int(s.eventCount);
    io.Int(s.rollbackCount);
    io.Int(s.riverStation);
    io.Double(s.heightSum);
    io.Double(s.rightHeightSum);
    io.Double(s.distanceSum);
    io.Int(s.interim);
    io.Int(s.state);
    io.Int(s.stationCount);
    io.Int(s.forward);
    io.Int(s.nightMode);
    io.Long(s.backStaffConst);
    io.Long(s.frontStaffConst);
    clsLevelInfo& i = s.info;
    io.U32(i.flags);
    io.Text(i.time);
    io.Text(i.image);
    io.Text(i.temperature);
    io.Text(i.weather);
    io.Text(i.cloud);
    io.Text(i.road);
    io.Text(i.soil);
    io.Text(i.sunDirection);
    io.Text(i.windDirection);
    io.Text(i.windSpeed);
    io.U8(i.level);
    io.ULong(s.recordLength);
    io.U16(s.recordCheck);
}

// The writes in progress; lengths are tested before their bytes are read.
void ExchangeWrites(StateImage& io, SectionWrites& w) {
    io.Int(w.op);
    io.ULong(w.baseLength);
    io.U16(w.baseCheck);
    io.Sized(w.elements, w.length, SectionWrites::kElementsMax);
    io.Int(w.copyNumber);
    io.Text(w.udPrefix);
    io.Int(w.udNumber);
    io.Sized(w.ud, w.udLength, SectionWrites::kUdMax);
}

// Size of the state record.
int StateRecordSize() {
    static int size = 0;
    if (!size) {
        SectionRecord scratch = SectionRecord();
        char name[9] = "";
        StateImage io(0, kStateMax, false);
        Exchange(io, scratch, name);
        size = io.pos;
    }
    return size;
}

// The state file's image (written and read).
unsigned char stateImage[kStateMax + 1];

// ---- files ----

// Check value of the first `len` bytes of the file at path, and the file's
// whole length. 0 when the file cannot be read or is shorter than len
// (len ~0ul: the whole file). With a `line` handler every line of those
// bytes is handed to it (its first kLineMax - 1 bytes).
enum { kLineMax = 1024 };
typedef void (*LineHandler)(const char* line, void* context);

// Splits bytes into lines for a LineHandler.
struct LineSplitter {
    char line[kLineMax];
    int used;
    LineHandler handler;
    void* context;
    void Feed(const unsigned char* p, unsigned long n) {
        if (!handler) return;
        for (unsigned long i = 0; i < n; ++i) {
            if (p[i] == '\n') {
                line[used] = 0;
                handler(line, context);
                used = 0;
            } else if (used < kLineMax - 1) {
                line[used++] = (char)p[i];
            }
        }
    }
    void Flush() {
        if (handler && used) {
            line[used] = 0;
            handler(line, context);
        }
        used = 0;
    }
};

int PrefixCrc(const char* path, unsigned long len, short* crc, unsigned long* fileLen,
              LineSplitter* lines = 0) {
    int* f = OpenFile(path, "rb", "");
    if (!f) return 0;
    unsigned long total = _Lseek(f, 0, 2);
    _Lseek(f, 0, 0);
    *fileLen = total;
    if (len == ~0ul) len = total;
    if (total < len) {
        qz_fclose(f);
        return 0;
    }
    unsigned short c = 0xFFFF;
    unsigned char chunk[256];
    unsigned long done = 0;
    while (done < len) {
        uint32 want = len - done < sizeof chunk ? (uint32)(len - done) : (uint32)sizeof chunk;
        uint32 n = _Fread(chunk, want, f);
        if (n == 0) break;
        c = Crc16(c, chunk, n);
        if (lines) lines->Feed(chunk, n);
        done += n;
    }
    qz_fclose(f);
    *crc = (short)c;
    return done == len;
}

// Copies bytes [from, to) of the open file src into a new file at dst. 1 when
// every byte was written and the file closed.
int CopyRange(int* src, unsigned long from, unsigned long to, const char* dst) {
    int* out = OpenFile(dst, "w", "");
    if (!out) return 0;
    _Lseek(src, from, 0);
    unsigned char chunk[256];
    int ok = 1;
    for (unsigned long done = from; ok && done < to;) {
        uint32 want = to - done < sizeof chunk ? (uint32)(to - done) : (uint32)sizeof chunk;
        uint32 n = _Fread(chunk, want, src);
        ok = n == want && _Fwrite(chunk, n, out) == (int32)n;
        done += n;
    }
    if (qz_fclose(out) != 0) ok = 0;
    return ok;
}

// 1 when the file at path holds exactly the n bytes at p.
int FileHolds(const char* path, const char* p, int n) {
    int* f = OpenFile(path, "rb", "");
    if (!f) return 0;
    int same = (long)_Lseek(f, 0, 2) == n;
    _Lseek(f, 0, 0);
    unsigned char chunk[256];
    for (int done = 0; same && done < n;) {
        uint32 want = n - done < (int)sizeof chunk ? (uint32)(n - done) : (uint32)sizeof chunk;
        same = _Fread(chunk, want, f) == want && memcmp(chunk, p + done, want) == 0;
        done += want;
    }
    qz_fclose(f);
    return same;
}

// Puts the new file in place of path: a rename, or where the rename does not
// replace, a removal first (a reader that finds only the new file takes it).
int PutInPlace(const char* newPath, const char* path) {
    if (_Rename(newPath, path) == 0) return 1;
    if (!FileExists(path) || _Remove((char*)path) != 0) return 0;
    return _Rename(newPath, path) == 0;
}

// The first free name of `pattern` (one %02d) with k = 1..99 into buf.
int FreeName(char* buf, int size, const char* pattern) {
    for (int k = 1; k <= 99; ++k) {
        qz_snprintf(buf, size, pattern, k);
        if (!FileExists(buf)) return 1;
    }
    return 0;
}

// A whole file's bytes for ReplaceFile.
struct FileBytes {
    const void* data;
    int size;
};
int WriteBytes(int* file, void* context) {
    FileBytes* b = (FileBytes*)context;
    return _Fwrite((void*)b->data, b->size, file) == b->size;
}

void WarnWriteFailed() { MsgBox("测段文件写入失败，此条记录未保存，请检查存储空间后重做"); }

// A position the observation-window model can take (DDD.MMSS, at most 180).
int IsAngle(double v) { return v >= -180.0 && v <= 180.0; }

int Finite(double v, double limit) { return v >= -limit && v <= limit; }

char FirstByte(const char* text) { return text[0] ? text[0] : ' '; }

// Staging name of the section's record file: ".\dataszd\NAME.new".
void StagePath(const LevelSection& s, char* buf, int size) {
    char name[9];
    s.SectionName(name);
    qz_snprintf(buf, size, "%s%s.new", kDataFolder, name);
}

// Appends formatted text to the writes' elements (or, `ud`, the ".ud"
// bytes); a text that does not fit marks the writes as not fitting.
int PutText(SectionWrites& w, bool ud, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int PutText(SectionWrites& w, bool ud, const char* format, ...) {
    if (!w.fits) return 0;
    char* base = ud ? w.ud : w.elements;
    int& used = ud ? w.udLength : w.length;
    int room = (ud ? (int)SectionWrites::kUdMax : (int)SectionWrites::kElementsMax) - used;
    va_list args;
    va_start(args, format);
    int n = qz_vsnprintf(base + used, room, format, args);
    va_end(args);
    if (n < 0 || n >= room) {
        base[used] = 0;
        w.fits = 0;
        return 0;
    }
    used += n;
    return 1;
}

// What a record file's lines add up to, the way the section adds them: how
// many events, stations and roll-backs, and the running sums. A station
// element sets the count to its number (which must follow the count before
// it) and adds its readings; a roll-back ("B1 ") sets the count to one less
// than the number it names and takes away the readings of its content.
// Which stations had a failed test the file does not say: each station
// element may have added one error station to each line, and a roll-back
// keeps it counted, so the elements bound the error stations.
struct Tally {
    long events, stations, rollbacks;
    long elements;  // station elements, rolled back or not
    int summary, bad;
    int lines;         // 1, or 2 in the two-line mode
    double scale;      // mm per reading unit
    short chain;       // chain value after the line before
    int rollbackNext;  // the next line is a roll-back's content
    LevelSums sums;
};

// Adds (sign 1) or takes away (sign -1) the readings of `text` (one or two
// lines' ten fields). 0 when they cannot be read.
int TallyReadings(Tally& t, const char* text, int sign) {
    StationValues v = StationValues();
    v.lines = t.lines;
    for (int l = 0; l < t.lines; ++l) {
        StationReadings r;
        if (!ReadStationReadings(text, &r, &text)) return 0;
        LineValues line = {r.backDistance, r.frontDistance,
                           StationHeight(r.backBasic, r.backAux, r.frontBasic, r.frontAux, t.scale),
                           0};
        v.line[l] = line;
    }
    if (sign > 0)
        t.sums.Add(v);
    else
        t.sums.Remove(v);
    return 1;
}

void TallyLine(const char* line, void* context) {
    Tally& t = *(Tally*)context;
    // The decoded text (SystemBuf is free while the record file is added
    // up: it is read in chunks).
    char* text = SystemBuf;
    long n = 0;
    char mark[4] = "";
    short key = t.chain;
    if (t.rollbackNext) {
        // The stations of a roll-back's content, "<数据 标志="...">TEXT</数据>"
        // once per line of the two-line mode: their fields one after the
        // other.
        t.rollbackNext = 0;
        static char fields[512];
        int used = 0;
        const char* p = text;
        if (base64_decode(line, text, kSystemBufSize, &key) < 0) t.bad = 1;
        for (int l = 0; l < t.lines && !t.bad; ++l) {
            const char* start = strchr(p, '>');
            const char* end = start ? strchr(start, '<') : 0;
            if (!end || used + (end - start) >= (int)sizeof fields) {
                t.bad = 1;
                break;
            }
            memcpy(fields + used, start + 1, end - start - 1);
            used += end - start - 1;
            fields[used++] = ' ';
            p = strchr(end, '\n') ? strchr(end, '\n') : end + 1;
        }
        fields[used] = 0;
        if (!t.bad && !TallyReadings(t, fields, -1)) t.bad = 1;
    } else if (IsElementLine(line, kEventElement)) {
        t.events += 1;
        if (!ReadEventLine(line, mark, &n)) {
            t.bad = 1;
        } else if (strcmp(mark, "B1") == 0) {
            t.rollbacks += 1;
            if (n != t.stations) t.bad = 1;
            t.stations = n - 1;
            t.rollbackNext = 1;
        }
    } else if (IsElementLine(line, kStationElement)) {
        if (!ReadStationLine(line, &n, text, kSystemBufSize) || n != t.stations + 1 ||
            !UnEncyptStr(text, n, &key) || !TallyReadings(t, text, 1))
            t.bad = 1;
        t.stations = n;
        t.elements += 1;
    } else if (IsElementLine(line, kSummaryElement)) {
        t.summary = 1;
    }
    RecordLineChain(line, &t.chain);
}

// 1 when a sum of the state is what the record file adds up to (both are
// made by the same steps; the margin only allows for the order of binary
// rounding).
int Agrees(double state, double tally) { return state - tally < 1e-6 && tally - state < 1e-6; }

// The prefix and number of a ".ud" name: at most 6 bytes of the point name,
// never half a two-byte character; a single-byte character that a file name
// cannot hold (a folder separator would put the file elsewhere) becomes '_'.
void UdPrefix(char* prefix, const char* pointName) {
    CopyText(prefix, pointName, 7);
    for (char* p = prefix; *p; p += GbkCharBytes(p))
        if (GbkCharBytes(p) == 1 && ((unsigned char)*p < 0x20 || strchr("\\/:*?\"<>|", *p)))
            *p = '_';
}

void UdPath(char* buf, const char* prefix, int k) {
    qz_snprintf(buf, 32, "%s%s%02d.ud", kDataFolder, prefix, k);
}

// Moves what a cut left behind in the data folder (staging names ending in
// ".new" or ".tmp") beside the backups; a stale new state file goes. 1 when
// something was moved.
int SetAsideStaging() {
    char stale[40];
    qz_snprintf(stale, sizeof stale, "%s.tmp", LevelSection::SystemTempFile);
    if (FileExists(stale)) _Remove(stale);
    int moved = 0;
    for (int round = 0; round < 64; ++round) {
        char found[64] = "";
        _dir* dir = _OpenDir(".\\dataszd");
        if (!dir) return moved;
        _dirent* entry;
        while ((entry = _ReadDir(dir)) != 0) {
            size_t n = strlen(entry->d_name);
            if ((n > 4 && strcmp(entry->d_name + n - 4, ".new") == 0) ||
                (n > 4 && strcmp(entry->d_name + n - 4, ".tmp") == 0)) {
                CopyText(found, entry->d_name, sizeof found);
                break;
            }
        }
        _CloseDir(dir);
        if (!found[0]) break;
        char from[80], to[96], pattern[96];
        qz_snprintf(from, sizeof from, "%s%s", kDataFolder, found);
        qz_snprintf(pattern, sizeof pattern, "%s%s.%%02d", kBackupFolder, found);
        if (!FreeName(to, sizeof to, pattern) || _Rename(from, to) != 0) {
            // Nowhere to keep it: a staging file never holds anything that
            // was confirmed, so it goes.
            if (_Remove(from) != 0) break;
        }
        moved = 1;
    }
    return moved;
}

}  // namespace

// The first free abandon-copy number of the section `name`, or -1.
int FreeCopyNumber(const char* name) {
    char path[32];
    for (int n = 0; n < 10000; ++n) {
        qz_snprintf(path, sizeof path, "%s%s%d", kDataFolder, name, n);
        if (!FileExists(path)) return n;
    }
    return -1;
}

void SectionNameOf(const char* path, char* buf) {
    size_t folder = strlen(kDataFolder);
    if (strncmp(path, kDataFolder, folder) == 0) path += folder;
    size_t n = strcspn(path, ".");
    if (n > 8) n = 8;
    memcpy(buf, path, n);
    buf[n] = 0;
}

// ---- state file ----

int LevelSection::WriteStateFile(const SectionRecord& r, const SectionWrites* w) {
    memset(stateImage, 0, sizeof stateImage);
    SectionRecord copy = r;
    char name[9];
    SectionNameOf(r.filePath, name);
    memcpy(stateImage, kStateMagic, 4);
    int size = StateRecordSize();
    stateImage[4] = kStateVersion & 0xFF;
    stateImage[5] = kStateVersion >> 8;
    stateImage[6] = (unsigned char)size;
    stateImage[7] = (unsigned char)(size >> 8);
    StateImage io(stateImage + kStateHeader, kStateMax - kStateHeader - 2, false);
    Exchange(io, copy, name);
    if (w) {
        ExchangeWrites(io, *const_cast<SectionWrites*>(w));
    } else {
        SectionWrites& none = NewWrites(SectionWrites::Append);
        ExchangeWrites(io, none);
    }
    if (!io.ok) return 0;
    int total = kStateHeader + io.pos;
    unsigned short check = Crc16(0xFFFF, stateImage, total);
    stateImage[total] = (unsigned char)check;
    stateImage[total + 1] = (unsigned char)(check >> 8);
    FileBytes bytes = {stateImage, total + 2};
    return ReplaceFile(SystemTempFile, WriteBytes, &bytes);
}

int LevelSection::SaveSystemVar() { return WriteStateFile(*this, 0); }

SectionWrites& LevelSection::NewWrites(int op) {
    static SectionWrites w;
    memset(&w, 0, sizeof w);
    w.op = op;
    w.fits = 1;
    return w;
}

void LevelSection::Clear() { static_cast<SectionRecord&>(*this) = SectionRecord(); }

void LevelSection::ResetToNone() {
    // The state file is kept for a look in the office, not deleted.
    char aside[40];
    if (FileExists(SystemTempFile) && FreeName(aside, sizeof aside, ".\\szdbak\\gb2dBN%02d.tmp"))
        _Rename(SystemTempFile, aside);
    Clear();
    delete station;
    delete station2;
    delete timeWindows;
    station = station2 = 0;
    timeWindows = 0;
    if (project) limit = &project->limit;
}

namespace {

// 1 when the record and the writes of a state file are in range, each by
// itself and together.
int StateInRange(const SectionRecord& s, const SectionWrites& w) {
    const char* texts[] = {
        s.backStaffNo, s.frontStaffNo,      s.startPoint,         s.endPoint,      s.info.time,
        s.info.image,  s.info.temperature,  s.info.weather,       s.info.cloud,    s.info.road,
        s.info.soil,   s.info.sunDirection, s.info.windDirection, s.info.windSpeed};
    for (unsigned i = 0; i < sizeof texts / sizeof texts[0]; ++i)
        if (!RecordTextOk(texts[i])) return 0;
    const char* m = s.sectionMark;
    int mark =
        strlen(m) == 3 &&
        (((strncmp(m, "GO", 2) == 0 || strncmp(m, "BK", 2) == 0) && m[2] == '0') ||
         ((strncmp(m, "RG", 2) == 0 || strncmp(m, "RB", 2) == 0) && m[2] >= '1' && m[2] <= '5'));
    int counts =
        s.stationCount >= 0 && s.stationCount <= kMaxStations && s.eventCount >= 0 &&
        s.eventCount <= kMaxEvents && s.rollbackCount >= 0 && s.rollbackCount <= s.eventCount &&
        s.errorStations >= 0 && s.rightErrorStations >= 0 &&
        (s.riverStation == -2 || (s.riverStation >= 1 && s.riverStation <= kMaxStations + 1));
    int flags = (s.state == SectionReady || s.state == SectionObserving) &&
                (s.interim == 0 || (s.interim == 1 && s.state == SectionObserving)) &&
                (s.forward == 0 || s.forward == 1) && (s.nightMode == 0 || s.nightMode == 1) &&
                s.info.level <= LevelProjectLimits;
    int sums = Finite(s.distanceSum, kMaxDistance) && s.distanceSum >= 0 &&
               Finite(s.rightDistanceSum, kMaxDistance) && s.rightDistanceSum >= 0 &&
               Finite(s.distDiffSum, kMaxDistance) && Finite(s.rightDistDiffSum, kMaxDistance) &&
               Finite(s.heightSum, kMaxHeight) && Finite(s.rightHeightSum, kMaxHeight) &&
               Finite(s.lastHeight, kMaxHeight) && Finite(s.prevHeight, kMaxHeight) &&
               Finite(s.rightLastHeight, kMaxHeight) && Finite(s.rightPrevHeight, kMaxHeight) &&
               IsAngle(s.startLongitude) && IsAngle(s.startLatitude) && IsAngle(s.endLongitude) &&
               IsAngle(s.endLatitude) && s.backStaffConst >= -kMaxStaffConst &&
               s.backStaffConst <= kMaxStaffConst && s.frontStaffConst >= -kMaxStaffConst &&
               s.frontStaffConst <= kMaxStaffConst;
    int writes = w.op >= SectionWrites::Append && w.op <= SectionWrites::MarkTie &&
                 s.recordLength < 0x7FFFFFFFul &&
                 (w.length == 0 ? w.op == SectionWrites::Append
                                : w.baseLength + w.length == s.recordLength &&
                                      Crc16(w.baseCheck, w.elements, w.length) == s.recordCheck);
    if (writes && w.op == SectionWrites::Abandon)
        writes = w.copyNumber >= 0 && w.copyNumber < 10000;
    if (writes && w.op == SectionWrites::MarkTie) {
        char prefix[7];
        UdPrefix(prefix, w.udPrefix);
        writes = w.udNumber >= 1 && w.udNumber <= 99 && strcmp(prefix, w.udPrefix) == 0 &&
                 w.udPrefix[0] && w.udLength > 0;
    }
    return mark && counts && flags && sums && writes;
}

}  // namespace

int LevelSection::LoadStatsVar() {
    int resumed = 0;
    if (FileExists(SystemTempFile)) {
        int* f = OpenFile(SystemTempFile, "rb", "");
        if (f) {
            int total = (int)_Fread(stateImage, sizeof stateImage, f);
            qz_fclose(f);
            resumed = Resume(total);
        }
    }
    if (SetAsideStaging()) MsgBox("断电遗留的临时文件已移至备份目录");
    return resumed;
}

int LevelSection::Resume(int total) {
    int size = StateRecordSize();
    if (total < kStateHeader + size + 2 || total > kStateMax ||
        memcmp(stateImage, kStateMagic, 4) != 0 ||
        (stateImage[4] | stateImage[5] << 8) != kStateVersion ||
        (stateImage[6] | stateImage[7] << 8) != size) {
        MsgBox("状态文件格式不符，载入未完成测段文件失败");
        ResetToNone();
        return 0;
    }
    unsigned short check = Crc16(0xFFFF, stateImage, total - 2);
    if ((stateImage[total - 2] | stateImage[total - 1] << 8) != check) {
        MsgBox("状态文件校验值不符，载入未完成测段文件失败");
        ResetToNone();
        return 0;
    }
    char name[9];
    SectionRecord& r = *this;
    StateImage io(stateImage + kStateHeader, total - kStateHeader - 2, true);
    Exchange(io, r, name);
    SectionWrites& w = NewWrites(SectionWrites::Append);
    ExchangeWrites(io, w);
    limit = project ? &project->limit : 0;
    // Every path is made from the name.
    qz_snprintf(filePath, sizeof filePath, "%s%s.szd", kDataFolder, name);
    qz_snprintf(backupPath, sizeof backupPath, "%s%s.szd", kBackupFolder, name);
    if (!io.ok || io.pos != total - kStateHeader - 2 || !ValidSectionName(name) ||
        !StateInRange(r, w)) {
        MsgBox("载入未完成测段文件失败");
        ResetToNone();
        return 0;
    }
    char tail[96] = "";
    if (!ResumeRecord(w, tail, sizeof tail)) {
        MsgBox("载入未完成测段文件失败");
        ResetToNone();
        return 0;
    }
    if (w.op == SectionWrites::End || w.op == SectionWrites::Abandon) {
        // The operation was under way: it is finished, not reopened.
        int done = CloseWrites(w);
        if (done)
            MsgBox(w.op == SectionWrites::End ? "断电前测段已结束，结束记录已补全"
                                              : "断电前测段已作废，作废记录已补全");
        ResetToNone();
        return 0;
    }
    MsgBox("发现未完成测段，系统自动读入成功");
    if (tail[0]) {
        // Tell the observer what the cut lost.
        long n = 0;
        char mark[8] = "";
        char text[128] = "";
        if (ReadStationLine(tail, &n, 0, 0))
            qz_snprintf(text, sizeof text, "断电前第%ld站未记录完整，请重测该站", n);
        else if (ReadEventLine(tail, mark, 0))
            qz_snprintf(text, sizeof text, "断电前事件%s未记录完整，请重新操作", mark);
        else if (IsElementLine(tail, kSummaryElement))
            qz_snprintf(text, sizeof text, "断电前测段结束未记录完整，请重新结束测段");
        else
            qz_snprintf(text, sizeof text, "断电前最后一条记录未写完，已移至备份目录");
        MsgBox(text);
    }
    return 1;
}

int LevelSection::ResumeRecord(SectionWrites& w, char* tail, int size) {
    tail[0] = 0;
    if (!FileExists(filePath)) {
        if (w.op == SectionWrites::Abandon) {
            // Cut after the record file went: its copy is all there is.
            char copy[32];
            char name[9];
            SectionName(name);
            qz_snprintf(copy, sizeof copy, "%s%s%d", kDataFolder, name, w.copyNumber);
            return FileExists(copy);
        }
        // The head was cut before its file took its name.
        char stage[32];
        StagePath(*this, stage, sizeof stage);
        short crc;
        unsigned long len;
        if (!(w.length == 0 && PrefixCrc(stage, recordLength, &crc, &len) && len == recordLength &&
              (unsigned short)crc == recordCheck && PutInPlace(stage, filePath)))
            return 0;
    }
    // The project of the record file (its head's second line on), for the
    // stations' reading scale and everything after the resume.
    int* f = OpenFile(filePath, "r", "");
    int read = f && readline(SystemBuf, f, '\n', kSystemBufSize) >= 0 &&
               readline(SystemBuf, f, '\n', kSystemBufSize) >= 0 && project &&
               project->LoadFromFile(f);
    if (f) qz_fclose(f);
    if (!read) return 0;
    SyncSection();
    // The record as it was before the writes in progress, and what it holds
    // with them: the counts and sums must be the state's.
    unsigned long base = w.length ? w.baseLength : recordLength;
    unsigned short baseCheck = w.length ? w.baseCheck : recordCheck;
    static Tally t;
    memset(&t, 0, sizeof t);
    t.lines = TwoLines() ? 2 : 1;
    t.scale = station->readingScale;
    static LineSplitter lines;
    lines.used = 0;
    lines.handler = TallyLine;
    lines.context = &t;
    short crc = 0;
    unsigned long fileLen = 0;
    if (!PrefixCrc(filePath, base, &crc, &fileLen, &lines) || (unsigned short)crc != baseCheck)
        return 0;
    if (t.summary) return 0;
    lines.Feed((const unsigned char*)w.elements, w.length);
    lines.Flush();
    if (t.bad || t.events != eventCount || t.stations != stationCount ||
        t.rollbacks != rollbackCount || errorStations > t.elements ||
        rightErrorStations > (TwoLines() ? t.elements : 0) ||
        !Agrees(distanceSum, t.sums.line[0].distance) ||
        !Agrees(distDiffSum, t.sums.line[0].distDiff) ||
        !Agrees(heightSum, t.sums.line[0].height) ||
        !Agrees(rightDistanceSum, t.sums.line[1].distance) ||
        !Agrees(rightDistDiffSum, t.sums.line[1].distDiff) ||
        !Agrees(rightHeightSum, t.sums.line[1].height))
        return 0;
    // The elements: in place, or cut short (torn or missing); bytes of
    // their place that differ from them are a changed record file.
    unsigned long present = fileLen < recordLength ? fileLen : recordLength;
    if (present > base) {
        f = OpenFile(filePath, "rb", "");
        if (!f) return 0;
        _Lseek(f, base, 0);
        int n = (int)(present - base), same = 1;
        char chunk[256];
        for (int done = 0; same && done < n; done += sizeof chunk) {
            int want = n - done < (int)sizeof chunk ? n - done : (int)sizeof chunk;
            same =
                (int)_Fread(chunk, want, f) == want && memcmp(chunk, w.elements + done, want) == 0;
        }
        qz_fclose(f);
        if (!same) return 0;
    }
    if (fileLen > recordLength) {
        if (!CutRecordTail(recordLength, 1, tail, size)) return 0;
    } else if (fileLen < recordLength && !ApplyWrites(w)) {
        return 0;
    }
    if (w.op == SectionWrites::MarkTie) {
        char path[32];
        UdPath(path, w.udPrefix, w.udNumber);
        if (!FileHolds(path, w.ud, w.udLength)) {
            FileBytes bytes = {w.ud, w.udLength};
            if (!ReplaceFile(path, WriteBytes, &bytes)) return 0;
        }
    }
    return 1;
}

// ---- transactions ----

int LevelSection::Commit(SectionRecord& next, SectionWrites& w) {
    if (!w.fits || recordLength + w.length >= 0x7FFFFFFFul) {
        WarnWriteFailed();
        return 0;
    }
    w.baseLength = recordLength;
    w.baseCheck = recordCheck;
    next.recordLength = recordLength + w.length;
    next.recordCheck = Crc16(recordCheck, w.elements, w.length);
    if (!WriteStateFile(next, &w)) {
        WarnWriteFailed();
        return 0;
    }
    if (!ApplyWrites(w)) {
        // Back to what the record file held: its end cut off again, the
        // state file as it was.
        CutRecordTail(recordLength, 0, 0, 0);
        WriteStateFile(*this, 0);
        WarnWriteFailed();
        return 0;
    }
    static_cast<SectionRecord&>(*this) = next;
    if (w.op == SectionWrites::End || w.op == SectionWrites::Abandon) return CloseWrites(w);
    return 1;
}

int LevelSection::ApplyWrites(const SectionWrites& w) {
    int* f = OpenFile(filePath, "a+", "");
    if (f && _Lseek(f, 0, 2) != w.baseLength) {
        // A torn or failed append of these elements: cut off, written again.
        qz_fclose(f);
        f = CutRecordTail(w.baseLength, 0, 0, 0) ? OpenFile(filePath, "a+", "") : 0;
    }
    if (!f) return 0;
    int ok = _Fwrite((void*)w.elements, w.length, f) == w.length;
    if (qz_fclose(f) != 0) ok = 0;
    if (ok && w.op == SectionWrites::MarkTie) {
        char path[32];
        UdPath(path, w.udPrefix, w.udNumber);
        FileBytes bytes = {w.ud, w.udLength};
        ok = ReplaceFile(path, WriteBytes, &bytes);
    }
    return ok;
}

int LevelSection::CloseWrites(const SectionWrites& w) {
    int done = 1;
    if (w.op == SectionWrites::End) {
        if (!MakeBakFile()) MsgBox("测段备份文件写入失败，请检查存储空间");
    } else {
        char name[9];
        SectionName(name);
        qz_snprintf(backupPath, sizeof backupPath, "%s%s%d", kDataFolder, name, w.copyNumber);
        // The record file goes before the state file: a cut between them
        // finishes the abandoning again, never leaves the name in use.
        if (FileExists(filePath)) {
            if (MakeBakFile()) {
                _Remove(filePath);
            } else {
                // Without a good copy the record file stays where it is.
                MsgBox("作废测段备份失败，测段文件已保留");
                done = 0;
            }
        }
    }
    _Remove((char*)SystemTempFile);
    state = SectionNone;
    return done;
}

// ---- record file ----

int LevelSection::CutRecordTail(unsigned long keep, int keepTail, char* tail, int size) {
    int* f = OpenFile(filePath, "rb", "");
    if (!f) return 0;
    unsigned long total = _Lseek(f, 0, 2);
    if (total <= keep) {
        qz_fclose(f);
        return total == keep;
    }
    char name[9];
    SectionName(name);
    char tailPath[40], stage[32];
    StagePath(*this, stage, sizeof stage);
    int ok = 1;
    if (keepTail) {
        char pattern[32];
        qz_snprintf(pattern, sizeof pattern, "%s%s.t%%02d", kBackupFolder, name);
        ok = FreeName(tailPath, sizeof tailPath, pattern) && CopyRange(f, keep, total, tailPath);
    }
    if (ok && tail && size > 0) {
        _Lseek(f, keep, 0);
        if (readline(tail, f, '\n', size) < 0) tail[0] = 0;
    }
    ok = ok && CopyRange(f, 0, keep, stage);
    qz_fclose(f);
    return ok && PutInPlace(stage, filePath);
}

int LevelSection::SaveHead() {
    SectionRecord next = *this;
    next.checkValue = (short)(FieldRand() % 17024);
    char stage[32];
    StagePath(*this, stage, sizeof stage);
    int* f = OpenFile(stage, "w", "");
    int ok = f != 0;
    const char* sn = pda.GetSn();
    const char* type = pda.GetType();
    const RecordElement& e = kHeadElement;
    ok = ok && qz_fprintf(f, "%s\n", kRecordDeclaration);
    ok = ok && qz_fprintf(f, "<%s %s=\"%3s\" %s=\"%s\" %s=\"%s\" %s=\"%s\" ", e.tag,
                          AttrName(e, kHeadMark), sectionMark, AttrName(e, kHeadStartPoint),
                          startPoint, AttrName(e, kHeadFrontStaff), frontStaffNo,
                          AttrName(e, kHeadBackStaff), backStaffNo);
    ok = ok && qz_fprintf(f, "%s=\"%s\" %s=\"%d\" %s=\"%s\" %s=\"%s\" %s=\"%s\" ",
                          AttrName(e, kHeadMethod), kHeadMethodValue, AttrName(e, kHeadCheck),
                          next.checkValue, AttrName(e, kHeadProgram), kHeadProgramValue,
                          AttrName(e, kHeadSerial), sn, AttrName(e, kHeadModel), type);
    if (limit && limit->isCheckTime)
        ok = ok && qz_fprintf(f, "%s=\"%lg\" %s=\"%lg\" ", AttrName(e, kHeadStartLongitude),
                              startLongitude, AttrName(e, kHeadStartLatitude), startLatitude);
    if (ok) {
        const char* text = FormatString("%s %s %s %s %s %s %s %lg %lg %lg %lg", sectionMark,
                                        startPoint, endPoint, frontStaffNo, backStaffNo, sn, type,
                                        startLongitude, startLatitude, endLongitude, endLatitude);
        ok = qz_fprintf(f, "%s=\"%s\" ", AttrName(e, kHeadData),
                        base64_encode(text, &next.checkValue));
    }
    ok = ok && qz_fprintf(f, ">\n");
    ok = ok && project && project->SaveToFile(f, &next.checkValue);
    if (f && qz_fclose(f) != 0) ok = 0;
    // The state file first, then the name: a cut before the rename is
    // finished by the resume, a cut before the state file leaves no section.
    short crc = 0;
    ok = ok && PrefixCrc(stage, ~0ul, &crc, &next.recordLength);
    next.recordCheck = (unsigned short)crc;
    if (ok && WriteStateFile(next, 0) && PutInPlace(stage, filePath)) {
        static_cast<SectionRecord&>(*this) = next;
        return 1;
    }
    _Remove((char*)SystemTempFile);
    _Remove(stage);
    WarnWriteFailed();
    return 0;
}

int LevelSection::AddEvent(SectionRecord& next, SectionWrites& w, const char* mark, double p1,
                           double p2, const char* content, bool stamp, int number) const {
    if (!mark) {
        w.fits = 0;
        return 0;
    }
    clsLevelInfo& info = next.info;
    next.eventCount += 1;
    if (stamp) sz_getformattime("%Y%m%d%H%M", info.time);
    const RecordElement& e = kEventElement;
    PutText(w, false, "<%s %s=\"%-3s\" %s=\"%s\" %s=\"%d\"", e.tag, AttrName(e, kEventMark), mark,
            AttrName(e, kEventTime), info.time, AttrName(e, kEventStation), number);
    if (strncmp(mark, "SA", 2) != 0) {
        // The conditions in their written order, each with its flag.
        static const enumInfoFlag kFlags[kEventConditions] = {
            InfoImage,     InfoTemperature,   InfoWeather, InfoCloud, InfoSun,
            InfoWindSpeed, InfoWindDirection, InfoRoad,    InfoSoil};
        const char* const conditions[kEventConditions] = {
            info.image,     info.temperature,   info.weather, info.cloud, info.sunDirection,
            info.windSpeed, info.windDirection, info.road,    info.soil};
        for (int i = 0; i < kEventConditions; ++i)
            if (info.CheckFlag(kFlags[i]))
                PutText(w, false, " %s=\"%s\"", AttrName(e, kEventImage + i), conditions[i]);
        if (p1 != kNoParam) PutText(w, false, " %s=\"%lg\"", AttrName(e, kEventP1), p1);
        if (p2 != kNoParam) PutText(w, false, " %s=\"%lg\"", AttrName(e, kEventP2), p2);
        static char text[256];
        EventProtectedText(text, sizeof text, mark, info.time, number, conditions, p1, p2,
                           limit && BeginsWith(limit->conditionRecord, "全"));
        PutText(w, false, " %s=\"%s\" ", AttrName(e, kEventData),
                base64_encode(text, &next.checkValue));
    }
    if (!content)
        PutText(w, false, " />\n");
    else
        PutText(w, false, " >\n%s\n</%s>\n", base64_encode(content, &next.checkValue), e.tag);
    return w.fits;
}

int LevelSection::SaveMsg(const char* mark, double p1, double p2, const char* content, bool stamp) {
    SectionRecord next = *this;
    SectionWrites& w = NewWrites(SectionWrites::Append);
    AddEvent(next, w, mark, p1, p2, content, stamp, stationCount);
    return Commit(next, w);
}

int LevelSection::AddStation(SectionRecord& next, SectionWrites& w, const char* attrs) const {
    static char text[2 * LevelStation::kDataTextSize + 32];
    CopyText(text, station->SaveToStr(), sizeof text);
    if (TwoLines()) {
        size_t used = strlen(text);
        qz_snprintf(text + used, sizeof text - used, " %s", station2->SaveToStr());
    }
    char now[20];
    size_t used = strlen(text);
    qz_snprintf(text + used, sizeof text - used, " %s", sz_getformattime("%H%M%S", now));
    if (TemperatureStation(next.stationCount)) {
        used = strlen(text);
        qz_snprintf(text + used, sizeof text - used, " %.2lf", station->staffTemperature);
    }
    const RecordElement& e = kStationElement;
    return PutText(w, false, "<%s %s=\"%d\"%s>%s </%s>\n", e.tag, AttrName(e, kStationNumber),
                   next.stationCount, attrs ? attrs : "",
                   EncyptStr(text, next.stationCount, &next.checkValue), e.tag);
}

int LevelSection::SaveStationData(const char* attrs) {
    SectionRecord next = *this;
    SectionWrites& w = NewWrites(SectionWrites::Append);
    AddStation(next, w, attrs);
    return Commit(next, w);
}

int LevelSection::AddSummary(SectionRecord& next, SectionWrites& w) const {
    const SectionRecord& r = next;
    char coords[96] = "";
    if (limit && limit->isCheckTime)
        qz_snprintf(coords, sizeof coords, " %s=\"%lg\" %s=\"%lg\"",
                    AttrName(kSummaryElement, kSummaryEndLongitude), r.endLongitude,
                    AttrName(kSummaryElement, kSummaryEndLatitude), r.endLatitude);
    double km = JiouCut(r.distanceSum / 1000, 2);
    if (!TwoLines()) {
        const char* data = base64_encode(
            FormatString("%lf %.5lf %.2lf %d %d %d %d", r.distDiffSum, r.heightSum, km,
                         r.errorStations, r.rollbackCount, r.eventCount, r.stationCount),
            &next.checkValue);
        const RecordElement& e = kSummaryElement;
        PutText(w, false, "<%s %s=\"%s\"%s %s=\"%lf\" %s=\"%.5lf\" %s=\"%.2lfkm\"", e.tag,
                AttrName(e, kSummaryEndPoint), r.endPoint, coords, AttrName(e, kSummaryDistDiff),
                r.distDiffSum, AttrName(e, kSummaryHeight), r.heightSum,
                AttrName(e, kSummaryDistance), km);
        PutText(w, false, " %s=\"%d\" %s=\"%d\" %s=\"%d\" %s=\"%d\" %s=\"%s\" />\n",
                AttrName(e, kSummaryErrors), r.errorStations, AttrName(e, kSummaryRollbacks),
                r.rollbackCount, AttrName(e, kSummaryEvents), r.eventCount,
                AttrName(e, kSummaryStations), r.stationCount, AttrName(e, kSummaryData), data);
    } else {
        double kmR = JiouCut(r.rightDistanceSum / 1000, 2);
        const char* data = base64_encode(
            FormatString("%lf %.5lf %.2lf %d %lf %.5lf %.2lf %d %d %d %d %s %lg %lg", r.distDiffSum,
                         r.heightSum, km, r.errorStations, r.rightDistDiffSum, r.rightHeightSum,
                         kmR, r.rightErrorStations, r.rollbackCount, r.eventCount, r.stationCount,
                         r.endPoint, r.endLongitude, r.endLatitude),
            &next.checkValue);
        const RecordElement& e = kTwoLineSummaryElement;
        PutText(w, false, "<%s %s=\"%lf\" %s=\"%.5lf\" %s=\"%.2lfkm\" %s=\"%d\"", e.tag,
                AttrName(e, kSummaryLeftDistDiff), r.distDiffSum, AttrName(e, kSummaryLeftHeight),
                r.heightSum, AttrName(e, kSummaryLeftDistance), km, AttrName(e, kSummaryLeftErrors),
                r.errorStations);
        PutText(w, false, " %s=\"%lf\" %s=\"%.5lf\" %s=\"%.2lfkm\" %s=\"%d\"",
                AttrName(e, kSummaryRightDistDiff), r.rightDistDiffSum,
                AttrName(e, kSummaryRightHeight), r.rightHeightSum,
                AttrName(e, kSummaryRightDistance), kmR, AttrName(e, kSummaryRightErrors),
                r.rightErrorStations);
        // Two blanks before the protected data, as this element has always had.
        PutText(w, false, " %s=\"%d\" %s=\"%d\" %s=\"%d\"  %s=\"%s\" />\n",
                AttrName(e, kSummary2Rollbacks), r.rollbackCount, AttrName(e, kSummary2Events),
                r.eventCount, AttrName(e, kSummary2Stations), r.stationCount,
                AttrName(e, kSummary2Data), data);
    }
    return PutText(w, false, "</%s>", kHeadElement.tag);
}

int LevelSection::SaveEnd() {
    SectionRecord next = *this;
    SectionWrites& w = NewWrites(SectionWrites::End);
    AddSummary(next, w);
    return Commit(next, w);
}

int LevelSection::GetStation(int n) {
    int* f = OpenFile(filePath, "r", "");
    if (!f || !station) {
        if (f) qz_fclose(f);
        return 0;
    }
    static char data[kSystemBufSize];
    short key = 0;
    int found = FindStationData(f, n, data, sizeof data, &key);
    qz_fclose(f);
    if (!found || !UnEncyptStr(data, n, &key)) return 0;
    LevelStation* s = station;
    LevelStation* r = station2 ? station2 : station;
    if (!TwoLines())
        return qz_sscanf(data, "%ld%ld%ld%ld%lf%ld%ld%ld%ld%lf", &s->backBasic, &s->backAux,
                         &s->backUpper, &s->backLower, &s->backDistance, &s->frontBasic,
                         &s->frontAux, &s->frontUpper, &s->frontLower, &s->frontDistance) == 10;
    return qz_sscanf(data, "%ld%ld%ld%ld%lf%ld%ld%ld%ld%lf%ld%ld%ld%ld%lf%ld%ld%ld%ld%lf",
                     &s->backBasic, &s->backAux, &s->backUpper, &s->backLower, &s->backDistance,
                     &s->frontBasic, &s->frontAux, &s->frontUpper, &s->frontLower,
                     &s->frontDistance, &r->backBasic, &r->backAux, &r->backUpper, &r->backLower,
                     &r->backDistance, &r->frontBasic, &r->frontAux, &r->frontUpper, &r->frontLower,
                     &r->frontDistance) == 20;
}

// ---- copies ----

int LevelSection::MakeBakFile() {
    char stage[72];
    qz_snprintf(stage, sizeof stage, "%s.new", backupPath);
    int* src = OpenFile(filePath, "rb", "");
    if (!src) return 0;
    unsigned long total = _Lseek(src, 0, 2);
    int ok = CopyRange(src, 0, total, stage);
    qz_fclose(src);
    // Verified before it takes the copy's name.
    short a = 0, b = 0;
    unsigned long la = 0, lb = 0;
    ok = ok && PrefixCrc(filePath, ~0ul, &a, &la) && PrefixCrc(stage, ~0ul, &b, &lb) && a == b &&
         la == lb && la == total;
    if (ok && PutInPlace(stage, backupPath)) return 1;
    _Remove(stage);
    return 0;
}

int LevelSection::MakeBdFileName() {
    char name[9];
    SectionName(name);
    int n = FreeCopyNumber(name);
    if (n < 0) return 0;
    qz_snprintf(backupPath, sizeof backupPath, "%s%s%d", kDataFolder, name, n);
    return 1;
}

// ---- upper/lower-mark result ----

char* makeudfilename(char* buf, const char* pointName) {
    char prefix[7];
    UdPrefix(prefix, pointName);
    for (int k = 1; k <= 99; ++k) {
        UdPath(buf, prefix, k);
        if (!FileExists(buf)) return buf;
    }
    return 0;
}

int LevelSection::AddUdFile(SectionWrites& w, const char* pointName, double height) const {
    const LevelProject& p = *project;
    const clsLevelInfo& i = info;
    // The field values of the file (recordschema.h), written line by line:
    // an observation's encrypted text lasts only until the next one is made.
    const char* v[kMarkFieldCount];
    char now[20], stations[12], codes[8][2], mean[24];
    v[kMarkPoint] = pointName;
    p.ResultHeader(v + kMarkInstrumentType);
    v[kMarkObservation1] = v[kMarkObservation2] = "";
    v[kMarkTime] = sz_getformattime("%Y%y%m%d%H%M", now);
    qz_snprintf(stations, sizeof stations, "%d", stationCount);
    v[kMarkStations] = stations;
    v[kMarkTemperature] = i.temperature;
    const char* const conditions[8] = {i.weather,       i.cloud,     i.image, i.sunDirection,
                                       i.windDirection, i.windSpeed, i.road,  i.soil};
    for (int k = 0; k < 8; ++k) {
        codes[k][0] = FirstByte(conditions[k]);
        codes[k][1] = 0;
        v[kMarkWeather + k] = codes[k];
    }
    qz_snprintf(mean, sizeof mean, "%.5lf", JiouCut(height, 5));
    v[kMarkHeight] = mean;
    int manual = ManualReadCode(p.instrument.readTypeCode);
    LevelStation* both[2] = {station, station2};
    short chain = 0;
    char line[160];
    for (int n = 1; n <= kMarkFile.lines; ++n) {
        int k = n == 5 ? 1 : n == 6 ? 2 : 0;  // the observation lines
        if (k) {
            LevelStation* st = both[k - 1];
            char plain[128];
            if (manual)
                qz_snprintf(plain, sizeof plain, "%03d%06ld%06ld%06ld%06ld%06ld%06ld%06ld%06ld", k,
                            st->backUpper, st->backLower, st->backBasic, st->frontBasic,
                            st->frontUpper, st->frontLower, st->frontAux, st->backAux);
            else
                qz_snprintf(plain, sizeof plain, "%03d%12.1lf%06ld%06ld%12.1lf%06ld%06ld", k,
                            st->backDistance, st->backBasic, st->frontBasic, st->frontDistance,
                            st->frontAux, st->backAux);
            v[kMarkObservation1 + k - 1] = EncyptStr(plain, k, &chain);
        }
        if (FormatResultLine(line, sizeof line, kMarkFile, n, v) < 0) w.fits = 0;
        if (!PutText(w, true, "%s", line)) return 0;
    }
    return 1;
}

int LevelSection::SaveUdFile(char* pointName, double height) {
    char path[32];
    if (!project || !station || !station2 || !makeudfilename(path, pointName)) return 0;
    // Written whole under a temporary name first: a cut leaves no half file.
    SectionWrites& w = NewWrites(SectionWrites::MarkTie);
    FileBytes bytes = {w.ud, 0};
    if (AddUdFile(w, pointName, height)) {
        bytes.size = w.udLength;
        if (ReplaceFile(path, WriteBytes, &bytes)) return 1;
    }
    WarnWriteFailed();
    return 0;
}

int LevelSection::CommitMarkTie(SectionRecord& next, SectionWrites& w, const char* pointName,
                                double height) {
    char path[32];
    if (!makeudfilename(path, pointName)) {
        MsgBox("上下标志文件名已用完，请先导出并删除旧的标志文件");
        return 0;
    }
    UdPrefix(w.udPrefix, pointName);
    w.udNumber = (path[strlen(path) - 5] - '0') * 10 + (path[strlen(path) - 4] - '0');
    AddUdFile(w, pointName, height);
    return Commit(next, w);
}
