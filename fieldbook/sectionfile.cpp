// What a section writes to the flash: the record file, the state file, the
// backup and abandon copies and the upper/lower-mark result files, and how a
// station is read back. See levelsection.h for how a power cut is survived.
#include <stdio.h>
#include <string.h>

#include "armiobase.h"
#include "numtext.h"

#include "levelsection.h"
#include "levelstation.h"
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
// record, the confirmed length of the record file and its check value, all
// numbers little-endian with the widths of the terminal (int and long 32 bit,
// short 16 bit, double 64 bit), texts in their full array size.
const unsigned char kStateMagic[4] = {'L', 'S', 'S', 'T'};
enum { kStateVersion = 1, kStateHeader = 8, kStateTrailer = 6, kStateMax = 1024 };

// Writes into or reads from a byte image; Exchange below walks the members
// once for both directions, so writer and reader cannot disagree.
class StateImage {
  public:
    StateImage(unsigned char* bytes, int size, bool reading)
        : buf(bytes), cap(size), pos(0), in(reading), ok(true) {}

    void Bytes(void* p, int n) {
        if (pos + n > cap) {
            ok = false;
            return;
        }
        if (in)
            memcpy(p, buf + pos, n);
        else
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
    void Short(short& v) {
        unsigned char b[2] = {(unsigned char)v, (unsigned char)((uint16)v >> 8)};
        Bytes(b, 2);
        v = (short)(uint16)(b[0] | b[1] << 8);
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
    // A text array; read back, it is always terminated.
    template <int N>
    void Text(char (&t)[N]) {
        Bytes(t, N);
        t[N - 1] = 0;
    }

    unsigned char* buf;
    int cap, pos;
    bool in, ok;
};

void Exchange(StateImage& io, LevelSection& s) {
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
    io.Text(s.filePath);
    io.Text(s.backupPath);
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
}

// Size of the state record.
int StateRecordSize(LevelSection& s) {
    static unsigned char scratch[kStateMax];
    StateImage io(scratch, sizeof scratch, false);
    Exchange(io, s);
    return io.pos;
}

// ---- files ----

// Check value of the first `len` bytes of the file at path, and the file's
// whole length. 0 when the file cannot be read or is shorter than len
// (len ~0ul: the whole file).
int PrefixCrc(const char* path, unsigned long len, short* crc, unsigned long* fileLen) {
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
struct StateBytes {
    unsigned char* data;
    int size;
};
int WriteBytes(int* file, void* context) {
    StateBytes* b = (StateBytes*)context;
    return _Fwrite(b->data, b->size, file) == b->size;
}

void WarnWriteFailed() { MsgBox("测段文件写入失败，此条记录未保存，请检查存储空间后重做"); }

// A position the observation-window model can take (DDD.MMSS, at most 180).
int IsAngle(double v) { return v >= -180.0 && v <= 180.0; }

char FirstByte(const char* text) { return text[0] ? text[0] : ' '; }

// Staging name of the section's record file: ".\dataszd\NAME.new".
void StagePath(const LevelSection& s, char* buf, int size) {
    char name[9];
    s.SectionName(name);
    qz_snprintf(buf, size, "%s%s.new", kDataFolder, name);
}

}  // namespace

// ---- state file ----

int LevelSection::WriteState(const char* path) {
    short crc = 0;
    unsigned long len = 0;
    if (!PrefixCrc(path, ~0ul, &crc, &len)) return 0;
    static unsigned char image[kStateMax];
    int size = StateRecordSize(*this);
    memcpy(image, kStateMagic, 4);
    image[4] = kStateVersion & 0xFF;
    image[5] = kStateVersion >> 8;
    image[6] = (unsigned char)size;
    image[7] = (unsigned char)(size >> 8);
    StateImage io(image + kStateHeader, size + kStateTrailer, false);
    Exchange(io, *this);
    uint32 length = (uint32)len;
    io.U32(length);
    io.Short(crc);
    StateBytes bytes = {image, kStateHeader + io.pos};
    if (!ReplaceFile(SystemTempFile, WriteBytes, &bytes)) return 0;
    recordLength = len;
    return 1;
}

int LevelSection::SaveSystemVar() { return WriteState(filePath); }

void LevelSection::Clear() {
    distDiffSum = 0;
    checkValue = 0;
    lastHeight = prevHeight = 0;
    errorStations = rightErrorStations = 0;
    rightDistDiffSum = rightDistanceSum = 0;
    rightLastHeight = rightPrevHeight = 0;
    backStaffNo[0] = frontStaffNo[0] = startPoint[0] = endPoint[0] = 0;
    startLongitude = startLatitude = 0;
    filePath[0] = backupPath[0] = 0;
    endLongitude = endLatitude = 0;
    sectionMark[0] = 0;
    eventCount = rollbackCount = riverStation = 0;
    heightSum = rightHeightSum = distanceSum = 0;
    interim = 0;
    state = SectionNone;
    stationCount = forward = nightMode = 0;
    backStaffConst = frontStaffConst = 0;
    recordLength = 0;
}

void LevelSection::ResetToNone() {
    // The state file is kept for a look in the office, not deleted.
    char aside[40];
    if (FileExists(SystemTempFile) && FreeName(aside, sizeof aside, ".\\szdbak\\gb2dBN%02d.tmp"))
        _Rename(SystemTempFile, aside);
    Clear();
    info = clsLevelInfo();
    delete station;
    delete station2;
    delete timeWindows;
    station = station2 = 0;
    timeWindows = 0;
    if (project) limit = &project->limit;
}

int LevelSection::LoadStatsVar() {
    const char* path = SystemTempFile;
    if (!FileExists(path)) return 0;
    static unsigned char image[kStateMax + 1];
    int* f = OpenFile(path, "rb", "");
    if (!f) return 0;
    int total = (int)_Fread(image, sizeof image, f);
    qz_fclose(f);
    int size = StateRecordSize(*this);
    int valid = total == kStateHeader + size + kStateTrailer &&
                memcmp(image, kStateMagic, 4) == 0 && (image[4] | image[5] << 8) == kStateVersion &&
                (image[6] | image[7] << 8) == size;
    if (!valid) {
        MsgBox("状态文件格式不符，载入未完成测段文件失败");
        ResetToNone();
        return 0;
    }
    StateImage io(image + kStateHeader, size + kStateTrailer, true);
    Exchange(io, *this);
    uint32 length = 0;
    short stored = 0;
    io.U32(length);
    io.Short(stored);
    recordLength = length;
    limit = project ? &project->limit : 0;

    char name[9];
    SectionName(name);
    char expected[24];
    qz_snprintf(expected, sizeof expected, "%s%s.szd", kDataFolder, name);
    int sane = (state == SectionReady || state == SectionObserving) && stationCount >= 0 &&
               eventCount >= 0 && ValidSectionName(name) && strcmp(expected, filePath) == 0 &&
               IsAngle(startLongitude) && IsAngle(startLatitude) && IsAngle(endLongitude) &&
               IsAngle(endLatitude);
    if (sane && !FileExists(filePath)) {
        // The head was cut before its file took its name.
        char stage[32];
        StagePath(*this, stage, sizeof stage);
        short crc;
        unsigned long len;
        sane = PrefixCrc(stage, recordLength, &crc, &len) && len == recordLength && crc == stored &&
               PutInPlace(stage, filePath);
    }
    short crc = 0;
    unsigned long fileLen = 0;
    if (!sane || !PrefixCrc(filePath, recordLength, &crc, &fileLen) || crc != stored) {
        MsgBox("载入未完成测段文件失败");
        ResetToNone();
        return 0;
    }
    char tail[96] = "";
    if (fileLen > recordLength && !CutRecordTail(tail, sizeof tail)) {
        MsgBox("载入未完成测段文件失败");
        ResetToNone();
        return 0;
    }
    f = OpenFile(filePath, "r", "");
    int read = f && readline(SystemBuf, f, '\n', kSystemBufSize) >= 0 &&
               readline(SystemBuf, f, '\n', kSystemBufSize) >= 0 && project &&
               project->LoadFromFile(f);
    if (f) qz_fclose(f);
    if (!read) {
        MsgBox("载入未完成测段文件失败");
        ResetToNone();
        return 0;
    }
    SyncSection();
    MsgBox("发现未完成测段，系统自动读入成功");
    if (fileLen > recordLength) {
        // Tell the observer what the cut lost.
        long n = 0;
        char mark[8] = "";
        char text[128];
        if (qz_sscanf(tail, "<测站 编号=\"%ld", &n) == 1)
            qz_snprintf(text, sizeof text, "断电前第%ld站未记录完整，请重测该站", n);
        else if (qz_sscanf(tail, "<观测事件 标记=\"%3[^\"]", mark) == 1)
            qz_snprintf(text, sizeof text, "断电前事件%s未记录完整，请重新操作", mark);
        else if (strncmp(tail, "<测段小结", strlen("<测段小结")) == 0)
            qz_snprintf(text, sizeof text, "断电前测段结束未记录完整，请重新结束测段");
        else
            qz_snprintf(text, sizeof text, "断电前最后一条记录未写完，已移至备份目录");
        MsgBox(text);
    }
    return 1;
}

// ---- record file ----

int LevelSection::CutRecordTail(char* tail, int size) {
    int* f = OpenFile(filePath, "rb", "");
    if (!f) return 0;
    unsigned long total = _Lseek(f, 0, 2);
    if (total <= recordLength) {
        qz_fclose(f);
        return total == recordLength;
    }
    char name[9];
    SectionName(name);
    char tailPath[40], stage[32];
    StagePath(*this, stage, sizeof stage);
    char pattern[32];
    qz_snprintf(pattern, sizeof pattern, "%s%s.t%%02d", kBackupFolder, name);
    int ok = FreeName(tailPath, sizeof tailPath, pattern);
    ok = ok && CopyRange(f, recordLength, total, tailPath);
    if (ok && tail && size > 0) {
        _Lseek(f, recordLength, 0);
        if (readline(tail, f, '\n', size) < 0) tail[0] = 0;
    }
    ok = ok && CopyRange(f, 0, recordLength, stage);
    qz_fclose(f);
    return ok && PutInPlace(stage, filePath);
}

int* LevelSection::OpenRecord() {
    int* f = OpenFile(filePath, "a+", "");
    if (f && _Lseek(f, 0, 2) != recordLength) {
        qz_fclose(f);
        f = CutRecordTail(0, 0) ? OpenFile(filePath, "a+", "") : 0;
    }
    if (!f) WarnWriteFailed();
    return f;
}

int LevelSection::CloseRecord(int* file, int ok) {
    if (qz_fclose(file) != 0) ok = 0;
    if (ok && SaveSystemVar()) return 1;
    WarnWriteFailed();
    CutRecordTail(0, 0);
    return 0;
}

int LevelSection::SaveHead() {
    short saved = checkValue;
    checkValue = (short)(FieldRand() % 17024);
    char stage[32];
    StagePath(*this, stage, sizeof stage);
    int* f = OpenFile(stage, "w", "");
    int ok = f != 0;
    const char* sn = pda.GetSn();
    const char* type = pda.GetType();
    ok = ok && qz_fprintf(f, "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n");
    ok = ok && qz_fprintf(f,
                          "<测段 标志=\"%3s\" 起测点=\"%s\" 前尺号码=\"%s\" 后尺号码=\"%s\" "
                          "数据加密方法=\"kvexencypt4\" 加密校验=\"%d\" 记录程序=\"kvexlevel09gb "
                          "2.1\" 记录器编号=\"%s\" 记录器型号=\"%s\" ",
                          sectionMark, startPoint, frontStaffNo, backStaffNo, checkValue, sn, type);
    if (limit && limit->isCheckTime)
        ok = ok &&
             qz_fprintf(f, "起测点经度=\"%lg\" 起测点纬度=\"%lg\" ", startLongitude, startLatitude);
    if (ok) {
        const char* text = FormatString("%s %s %s %s %s %s %s %lg %lg %lg %lg", sectionMark,
                                        startPoint, endPoint, frontStaffNo, backStaffNo, sn, type,
                                        startLongitude, startLatitude, endLongitude, endLatitude);
        ok = qz_fprintf(f, "加密数据=\"%s\" ", base64_encode(text, &checkValue));
    }
    ok = ok && qz_fprintf(f, ">\n");
    ok = ok && project && project->SaveToFile(f, &checkValue);
    if (f && qz_fclose(f) != 0) ok = 0;
    // The state file first, then the name: a cut before the rename is
    // finished by the resume, a cut before the state file leaves no section.
    if (ok && WriteState(stage) && PutInPlace(stage, filePath)) return 1;
    _Remove((char*)SystemTempFile);
    _Remove(stage);
    checkValue = saved;
    WarnWriteFailed();
    return 0;
}

int LevelSection::SaveMsg(const char* mark, double p1, double p2, const char* content, bool stamp) {
    return WriteEvent(mark, p1, p2, content, stamp, stationCount);
}

int LevelSection::WriteEvent(const char* mark, double p1, double p2, const char* content,
                             bool stamp, int number) {
    if (!mark) return 0;
    short savedCheck = checkValue;
    char savedTime[sizeof info.time];
    CopyText(savedTime, info.time, sizeof savedTime);
    eventCount += 1;
    if (stamp) sz_getformattime("%Y%m%d%H%M", info.time);
    int* f = OpenRecord();
    int ok = f != 0;
    const RecordElement& e = kEventElement;
    ok = ok &&
         qz_fprintf(f, "<%s %s=\"%-3s\" %s=\"%s\" %s=\"%d\"", e.tag, AttrName(e, kEventMark), mark,
                    AttrName(e, kEventTime), info.time, AttrName(e, kEventStation), number);
    if (ok && strncmp(mark, "SA", 2) != 0) {
        // The conditions in their written order, each with its flag.
        static const enumInfoFlag kFlags[kEventConditions] = {
            InfoImage,     InfoTemperature,   InfoWeather, InfoCloud, InfoSun,
            InfoWindSpeed, InfoWindDirection, InfoRoad,    InfoSoil};
        const char* const conditions[kEventConditions] = {
            info.image,     info.temperature,   info.weather, info.cloud, info.sunDirection,
            info.windSpeed, info.windDirection, info.road,    info.soil};
        for (int i = 0; ok && i < kEventConditions; ++i)
            if (info.CheckFlag(kFlags[i]))
                ok = qz_fprintf(f, " %s=\"%s\"", AttrName(e, kEventImage + i), conditions[i]);
        if (ok && p1 != kNoParam) ok = qz_fprintf(f, " %s=\"%lg\"", AttrName(e, kEventP1), p1);
        if (ok && p2 != kNoParam) ok = qz_fprintf(f, " %s=\"%lg\"", AttrName(e, kEventP2), p2);
        static char text[256];
        EventProtectedText(text, sizeof text, mark, info.time, number, conditions, p1, p2,
                           limit && BeginsWith(limit->conditionRecord, "全"));
        ok = ok && qz_fprintf(f, " %s=\"%s\" ", AttrName(e, kEventData),
                              base64_encode(text, &checkValue));
    }
    if (!content)
        ok = ok && qz_fprintf(f, " />\n");
    else
        ok = ok && qz_fprintf(f, " >\n%s\n</%s>\n", base64_encode(content, &checkValue), e.tag);
    if (f && CloseRecord(f, ok)) return 1;
    eventCount -= 1;
    checkValue = savedCheck;
    CopyText(info.time, savedTime, sizeof info.time);
    return 0;
}

int LevelSection::SaveStationData(const char* attrs) {
    static char text[2 * LevelStation::kDataTextSize + 32];
    CopyText(text, station->SaveToStr(), sizeof text);
    if (TwoLines()) {
        size_t used = strlen(text);
        qz_snprintf(text + used, sizeof text - used, " %s", station2->SaveToStr());
    }
    char now[20];
    size_t used = strlen(text);
    qz_snprintf(text + used, sizeof text - used, " %s", sz_getformattime("%H%M%S", now));
    if (TemperatureStation(stationCount)) {
        used = strlen(text);
        qz_snprintf(text + used, sizeof text - used, " %.2lf", station->staffTemperature);
    }
    short saved = checkValue;
    int* f = OpenRecord();
    const RecordElement& e = kStationElement;
    int ok = f && qz_fprintf(f, "<%s %s=\"%d\"%s>%s </%s>\n", e.tag, AttrName(e, kStationNumber),
                             stationCount, attrs ? attrs : "",
                             EncyptStr(text, stationCount, &checkValue), e.tag);
    if (f && CloseRecord(f, ok)) return 1;
    checkValue = saved;
    return 0;
}

int LevelSection::SaveEnd() {
    char coords[96] = "";
    if (limit && limit->isCheckTime)
        qz_snprintf(coords, sizeof coords, " %s=\"%lg\" %s=\"%lg\"",
                    AttrName(kSummaryElement, kSummaryEndLongitude), endLongitude,
                    AttrName(kSummaryElement, kSummaryEndLatitude), endLatitude);
    double km = JiouCut(distanceSum / 1000, 2);
    short saved = checkValue;
    int* f = OpenRecord();
    int ok = f != 0;
    if (ok && !TwoLines()) {
        const char* data =
            base64_encode(FormatString("%lf %.5lf %.2lf %d %d %d %d", distDiffSum, heightSum, km,
                                       errorStations, rollbackCount, eventCount, stationCount),
                          &checkValue);
        const RecordElement& e = kSummaryElement;
        ok = qz_fprintf(f, "<%s %s=\"%s\"%s %s=\"%lf\" %s=\"%.5lf\" %s=\"%.2lfkm\"", e.tag,
                        AttrName(e, kSummaryEndPoint), endPoint, coords,
                        AttrName(e, kSummaryDistDiff), distDiffSum, AttrName(e, kSummaryHeight),
                        heightSum, AttrName(e, kSummaryDistance), km) &&
             qz_fprintf(f, " %s=\"%d\" %s=\"%d\" %s=\"%d\" %s=\"%d\" %s=\"%s\" />\n",
                        AttrName(e, kSummaryErrors), errorStations, AttrName(e, kSummaryRollbacks),
                        rollbackCount, AttrName(e, kSummaryEvents), eventCount,
                        AttrName(e, kSummaryStations), stationCount, AttrName(e, kSummaryData),
                        data);
    } else if (ok) {
        double kmR = JiouCut(rightDistanceSum / 1000, 2);
        const char* data = base64_encode(
            FormatString("%lf %.5lf %.2lf %d %lf %.5lf %.2lf %d %d %d %d %s %lg %lg", distDiffSum,
                         heightSum, km, errorStations, rightDistDiffSum, rightHeightSum, kmR,
                         rightErrorStations, rollbackCount, eventCount, stationCount, endPoint,
                         endLongitude, endLatitude),
            &checkValue);
        const RecordElement& e = kTwoLineSummaryElement;
        ok = qz_fprintf(f, "<%s %s=\"%lf\" %s=\"%.5lf\" %s=\"%.2lfkm\" %s=\"%d\"", e.tag,
                        AttrName(e, kSummaryLeftDistDiff), distDiffSum,
                        AttrName(e, kSummaryLeftHeight), heightSum,
                        AttrName(e, kSummaryLeftDistance), km, AttrName(e, kSummaryLeftErrors),
                        errorStations) &&
             qz_fprintf(f, " %s=\"%lf\" %s=\"%.5lf\" %s=\"%.2lfkm\" %s=\"%d\"",
                        AttrName(e, kSummaryRightDistDiff), rightDistDiffSum,
                        AttrName(e, kSummaryRightHeight), rightHeightSum,
                        AttrName(e, kSummaryRightDistance), kmR, AttrName(e, kSummaryRightErrors),
                        rightErrorStations) &&
             // Two blanks before the protected data, as this element has always had.
             qz_fprintf(f, " %s=\"%d\" %s=\"%d\" %s=\"%d\"  %s=\"%s\" />\n",
                        AttrName(e, kSummary2Rollbacks), rollbackCount,
                        AttrName(e, kSummary2Events), eventCount, AttrName(e, kSummary2Stations),
                        stationCount, AttrName(e, kSummary2Data), data);
    }
    ok = ok && qz_fprintf(f, "</测段>");
    if (f && qz_fclose(f) != 0) ok = 0;
    // The state file keeps describing the file without its summary until
    // the section is closed (the caller removes it): a cut before that
    // resumes the section at its end.
    if (ok) return 1;
    if (f) CutRecordTail(0, 0);
    checkValue = saved;
    WarnWriteFailed();
    return 0;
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
    for (int n = 0; n < 10000; ++n) {
        qz_snprintf(backupPath, sizeof backupPath, "%s%s%d", kDataFolder, name, n);
        if (!FileExists(backupPath)) return 1;
    }
    return 0;
}

// ---- upper/lower-mark result ----

char* makeudfilename(char* buf, const char* pointName) {
    // At most 6 bytes, never half a two-byte character; a single-byte
    // character that a file name cannot hold (a folder separator would put
    // the file elsewhere) becomes '_'.
    char prefix[7];
    CopyText(prefix, pointName, sizeof prefix);
    for (char* p = prefix; *p; p += GbkCharBytes(p))
        if (GbkCharBytes(p) == 1 && ((unsigned char)*p < 0x20 || strchr("\\/:*?\"<>|", *p)))
            *p = '_';
    for (int k = 1; k <= 99; ++k) {
        qz_snprintf(buf, 32, "%s%s%02d.ud", kDataFolder, prefix, k);
        if (!FileExists(buf)) return buf;
    }
    return 0;
}

namespace {

struct UdFile {
    LevelSection* section;
    const char* pointName;
    double height;
};

int WriteUdFile(int* f, void* context) {
    const UdFile& u = *(const UdFile*)context;
    const LevelSection& s = *u.section;
    const LevelProject& p = *s.project;
    short chain = 0;
    int ok = qz_fprintf(f, "%s\n", u.pointName);
    ok = ok && qz_fprintf(f, "仪器名称: %10s  仪器编号: %10s\n观 测 者: %10s  记 录 者: %10s\n",
                          p.instrument.type, p.instrument.number, p.observer, p.recorder);
    ok =
        ok && qz_fprintf(f, "快尺号码: %10s  慢尺号码: %10s\n", p.staff.staff1No, p.staff.staff2No);
    int manual = p.instrument.readTypeCode == GbkCharCode("输");
    LevelStation* both[2] = {s.station, s.station2};
    for (int k = 1; k <= 2; ++k) {
        LevelStation* st = both[k - 1];
        char line[128];
        if (manual)
            qz_snprintf(line, sizeof line, "%03d%06ld%06ld%06ld%06ld%06ld%06ld%06ld%06ld", k,
                        st->backUpper, st->backLower, st->backBasic, st->frontBasic, st->frontUpper,
                        st->frontLower, st->frontAux, st->backAux);
        else
            qz_snprintf(line, sizeof line, "%03d%12.1lf%06ld%06ld%12.1lf%06ld%06ld", k,
                        st->backDistance, st->backBasic, st->frontBasic, st->frontDistance,
                        st->frontAux, st->backAux);
        ok = ok && qz_fprintf(f, "%s\n", EncyptStr(line, k, &chain));
    }
    const clsLevelInfo& i = s.info;
    char now[20];
    ok =
        ok && qz_fprintf(f, "%14s%3d%5s%c%c %c %c%c%c%c%c\n", sz_getformattime("%Y%y%m%d%H%M", now),
                         s.stationCount, i.temperature, FirstByte(i.weather), FirstByte(i.cloud),
                         FirstByte(i.image), FirstByte(i.sunDirection), FirstByte(i.windDirection),
                         FirstByte(i.windSpeed), FirstByte(i.road), FirstByte(i.soil));
    ok = ok && qz_fprintf(f, "%.5lfm", JiouCut(u.height, 5));
    return ok ? 1 : 0;
}

}  // namespace

int LevelSection::SaveUdFile(char* pointName, double height) {
    char path[32];
    if (!project || !station || !station2 || !makeudfilename(path, pointName)) return 0;
    // Written whole under a temporary name first: a cut leaves no half file.
    UdFile u = {this, pointName, height};
    if (ReplaceFile(path, WriteUdFile, &u)) return 1;
    WarnWriteFailed();
    return 0;
}
