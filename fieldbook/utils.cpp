// Small utility routines of the field book.
#include "utils.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "numtext.h"
#include "codec.h"
#include "gbktext.h"
#include "htxml.h"

// Shared scratch line; WriteProtectedLines reads each source line into it, so a caller must not
// keep text here across makejmfile.
char SystemBuf[kSystemBufSize];

// ---- files ----

int* OpenFile(const char* path, const char* mode, const char* /*extra*/) {
    if (!path || !mode) return nullptr;
    char kind = mode[0];
    // Only the first mode letter is looked at and folded to lower case, so "Rb" and "rb" both open
    // for reading; any later 'b' is dropped.
    if (kind >= 'A' && kind <= 'Z') kind = (char)(kind - 'A' + 'a');
    if (kind == 'r' && strchr(mode, '+')) {
        // Reading and writing an existing file: "W" keeps its content.
        if (!FileExists(path)) return nullptr;
        int* file = qz_fopen(path, "a");
        if (file) _Lseek(file, 0, 0);
        return file;
    }
    if (kind == 'r' || kind == 'w' || kind == 'a') {
        char m[2] = {kind, '\0'};
        return qz_fopen(path, m);
    }
    return nullptr;
}

// Access mode 0 tests existence only, so a folder at path also counts.
int FileExists(const char* path) { return path && _Access(path, 0) == 0; }

int ReplaceFile(const char* path, FileWriter write, void* context) {
    if (!path || !write) return 0;
    int* file = qz_fopen(path, "w");
    if (!file) return 0;
    // Anything but exactly 1 from the writer counts as failure, and the new file is dropped
    // instead of closed.
    if (write(file, context) != 1) {
        qz_fdiscard(file);
        return 0;
    }
    return qz_fclose(file) == 0;
}

int readline(char* buf, int* file, char endChar, int max) {
    if (!buf || !file || max < 0) return -1;
    int kept = 0;
    bool any = false;
    unsigned char c;
    while (_Fread(&c, 1, file) == 1) {
        any = true;
        if ((char)c == endChar) break;
        // Bytes past max - 1 are still consumed but not stored, so the rest of a long line is
        // skipped; max 1 keeps nothing and still reads the whole line.
        if (max <= 0 || kept < max - 1) buf[kept++] = (char)c;
    }
    buf[kept] = '\0';
    // A last line without its end character still returns its length; only a read that got no byte
    // at all gives -1.
    if (!any) return -1;
    if (endChar == '\n' && kept > 0 && buf[kept - 1] == '\r') buf[--kept] = '\0';
    return kept;
}

int SeekToLine(int* file, const char* key, int fromStart, char* buf, int max) {
    if (!file || !key || !buf) return 0;
    if (fromStart) _Lseek(file, 0, 0);
    size_t keyLen = strlen(key);
    while (readline(buf, file, '\n', max) >= 0)
        if (strncmp(buf, key, keyLen) == 0) return 1;
    return 0;
}

// ---- texts ----

char* FormatString(const char* format, ...) {
    static char text[1024];
    va_list args;
    va_start(args, format);
    qz_vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

char* FormatStringToBuff(char* buf, const char* format, ...) {
    va_list args;
    va_start(args, format);
    qz_vsprintf(buf, format, args);
    va_end(args);
    return buf;
}

// ---- numbers ----

namespace {
// 32 bits on the terminal and on this host alike.
uint32 fieldRandState = 1;
}  // namespace

int FieldRand() {
    // State 1 steps to 1103527590; shifted right by 16 that is 16838, so the first call returns
    // 16838.
    fieldRandState = fieldRandState * 1103515245u + 12345u;
    return (int)((fieldRandState >> 16) & 0x7FFF);
}

const char* checkAngle(const char* text) {
    static const char kForm[] = "请输入度.分秒格式的角度";
    if (!text) return kForm;
    while (*text == ' ') ++text;
    int degrees = 0, nd = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // At most three degree digits: "1234.5" is refused before any range test.
        if (++nd > 3) return kForm;
        degrees = degrees * 10 + (*p - '0');
    }
    if (nd == 0) return kForm;
    int frac[4] = {0, 0, 0, 0};
    if (*p == '.') {
        ++p;
        for (int k = 0; *p >= '0' && *p <= '9'; ++p, ++k)
            if (k < 4) frac[k] = *p - '0';
    }
    while (*p == ' ') ++p;
    if (*p) return kForm;
    int minutes = frac[0] * 10 + frac[1];
    int seconds = frac[2] * 10 + frac[3];
    // Degrees are tested before minutes and seconds, so "181.6070" reports only the degree
    // message.
    if (degrees > 180) return "度数不能大于180";
    if (minutes >= 60) return "分必须小于60";
    if (seconds >= 60) return "秒必须小于60";
    return nullptr;
}

const char* CheckRecordText(const char* text) {
    if (!text || !text[0]) return "必须填写信息";
    if (!RecordTextOk(text)) return "不能输入\"<>等符号";
    return nullptr;
}

// ---- values read from settings files ----

namespace {

char refused[kRefusedSize];

}  // namespace

int RecordTextOk(const char* text) {
    if (!text) return 1;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        if (*p == '"' || *p == '<' || *p == '>' || *p < 0x20 || *p == 0x7F) return 0;
    return 1;
}

htXml& SettingsRecord() {
    static htXml record;
    return record;
}

const char* RefusedSetting() { return refused; }

void ClearRefusedSetting() { refused[0] = 0; }

int RefuseSetting(const char* tag, const char* attr, const char* value) {
    char text[sizeof refused];
    // The value is shown only when it is short and holds nothing that a
    // message box could not show.
    if (value && value[0] && strlen(value) <= 24 && RecordTextOk(value))
        qz_snprintf(text, sizeof text, "%s%s\"%s\"", tag, attr, value);
    else
        qz_snprintf(text, sizeof text, "%s%s", tag, attr);
    CopyText(refused, text, sizeof refused);
    return 0;
}

int RecordWhole(const htXml& x, const char* tag) {
    // With Cut() set and at least one attribute read, the last one read is the one cut short, so
    // it is named in the refusal.
    if (!x.Cut() || x.Count() == 0) return 1;
    return RefuseSetting(tag, x.Name(x.Count() - 1), 0);
}

const char* SettingName(const htXml& x, const char* attr) {
    size_t n = strlen(attr);
    for (int i = 0; i < x.Count(); ++i)
        if (strncmp(x.Name(i), attr, n) == 0) return x.Name(i);
    return attr;
}

int TakeSettingText(const htXml& x, const char* tag, const char* attr, const char* def, char* dest,
                    int size) {
    const char* value = x.GetValue(attr, def);
    if (!RecordTextOk(value)) return RefuseSetting(tag, SettingName(x, attr), 0);
    CopyText(dest, value ? value : "", size);
    return 1;
}

int TakeSettingNumber(const char* tag, const char* attr, const char* value, double lo, double hi,
                      int whole, double* dest) {
    if (!value) value = "";
    // Tested as the number the text holds ("inf", "nan" and "1e-320" are
    // numbers to the conversion), then taken as the field takes it.
    double v = qz_atof(value);
    // Written as a negated range test so a NaN, for which both comparisons are false, is refused;
    // an infinite value is refused unless lo or hi is itself infinite.
    if (!(v >= lo && v <= hi)) return RefuseSetting(tag, attr, value);
    *dest = whole ? (double)qz_atol(value) : v;
    return 1;
}

const char* SettingReadName(const htXml& x, const SettingElement& e, int a) {
    const SettingAttr& f = e.attrs[a];
    const char* name = f.readName ? f.readName : f.name;
    if (!x.GetValue(name, 0) && f.alsoRead && x.GetValue(f.alsoRead, 0)) name = f.alsoRead;
    return name;
}

int TakeSetting(const htXml& x, const SettingElement& e, int a, char* text, int size,
                double* number) {
    const SettingAttr& f = e.attrs[a];
    const char* name = SettingReadName(x, e, a);
    if (f.kind == kSettingText) return TakeSettingText(x, e.tag, name, f.def, text, size);
    // A scale is looked up with no default so that a missing value and a value converting to 0
    // both fall to f.def on the next line.
    const char* value = x.GetValue(name, f.kind == kSettingScale ? 0 : f.def);
    if (f.kind == kSettingScale && !(value && qz_atof(value) != 0)) value = f.def;
    return TakeSettingNumber(e.tag, SettingName(x, name), value, f.lo, f.hi,
                             f.kind == kSettingWhole, number);
}

char* SettingLineBuf() {
    static char line[kSettingLineSize];
    return line;
}

int WriteSettingRecord(int* file, const SettingElement& e, const char* const* values, short* key) {
    // The longest protected text: fifteen numbers and five texts of a limit
    // record, or six texts of a project record.
    char compact[512];
    // The protected text is built first; if it does not fit the 512 bytes nothing is written.
    if (!file || SettingProtectedText(compact, sizeof compact, e, values) < 0) return 0;
    char* line = SettingLineBuf();
    int n = FormatSettingRecord(line, kSettingLineSize, e, values, base64_encode(compact, key));
    // A negative n means the line did not fit; otherwise success needs every byte written.
    return n >= 0 && _Fwrite(line, (uint32)n, file) == n;
}

// ---- checks of whole files ----

short CRCCheckFile(const char* path) {
    int* file = OpenFile(path, "rb", "");
    if (!file) return 0;
    unsigned short crc = 0xFFFF;
    unsigned char chunk[256];
    uint32 n;
    while ((n = _Fread(chunk, sizeof chunk, file)) > 0) crc = Crc16(crc, chunk, n);
    qz_fclose(file);
    return (short)crc;
}

namespace {

// Each line of `in` as EncyptStr(line, line number, chain), one chain.
int WriteProtectedLines(int* out, void* in) {
    short chain = 0;
    int ok = 1;
    // The chain value is carried from line to line, so each line's protected form depends on those
    // before it.
    for (int number = 1; readline(SystemBuf, (int*)in, '\n', kSystemBufSize) >= 0; ++number)
        ok &= qz_fprintf(out, "%s\n", EncyptStr(SystemBuf, number, &chain));
    return ok;
}

}  // namespace

int makejmfile(const char* name) {
    if (!name) return 0;
    char out[260];
    size_t len = strlen(name);
    // Room for ".jm" and its terminator: 4 bytes more than the name.
    if (len + 4 >= sizeof out) return 0;
    memcpy(out, name, len + 1);
    char* dot = strrchr(out, '.');
    char* slash = strrchr(out, '\\');
    char* slash2 = strrchr(out, '/');
    if (slash2 > slash) slash = slash2;
    // A dot that comes before the last slash belongs to a folder name, so ".jm" is appended:
    // "d:\\v1.2\\file" becomes "d:\\v1.2\\file.jm", while "d:\\prj\\a.ij" becomes "d:\\prj\\a.jm".
    if (!dot || (slash && dot < slash)) dot = out + len;
    strcpy(dot, ".jm");
    // A name already ending in ".jm" would have its copy replace the very file being read, so it
    // is refused.
    if (strcmp(out, name) == 0) return 0;
    int* in = OpenFile(name, "r", "");
    if (!in) return 0;
    int ok = ReplaceFile(out, WriteProtectedLines, in);
    // The source stays open until ReplaceFile has finished reading from it through
    // WriteProtectedLines.
    qz_fclose(in);
    return ok;
}
