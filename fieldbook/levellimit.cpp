#include "levellimit.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#include "htmenu.h"
#include "htxml.h"
#include "msgbox.h"
#include "numtext.h"
#include <string.h>

namespace {

// Longest record: the names and units, 15 numbers of at most 13 characters,
// the texts at their sizes and the protection value of the compact text.
enum { kRecordSize = 1600, kCompactSize = 512, kReadMax = 1024 };

char recordBuf[kRecordSize];

// One attribute of the limit record. The writer, the reader, the compact
// text of the protection value and the view all walk this one table, so
// that a name, a unit or a default cannot differ between them.
enum FieldKind { kText, kNumber, kWhole };
struct LimitField {
    const char* attr;      // name written
    const char* readName;  // the reader takes the first attribute beginning with it
    const char* alsoRead;  // else the first beginning with this (may be null)
    const char* unit;      // written after a number
    const char* def;       // value text when the record has neither
    unsigned char kind;
    unsigned short offset;  // of the member in LevelLimit
    unsigned short size;    // of a text member
    float lo, hi;           // the values a number may take, in its unit
};

#define LIMIT_TEXT(member, attr, readName, alsoRead, def)                       \
    {                                                                           \
        attr, readName, alsoRead, "", def, kText, offsetof(LevelLimit, member), \
            sizeof(LevelLimit::member), 0, 0                                    \
    }
#define LIMIT_NUMBER(member, attr, readName, unit, def, kind, lo, hi) \
    { attr, readName, 0, unit, def, kind, offsetof(LevelLimit, member), 0, lo, hi }

// In the order written. The defaults complete a record that lacks an
// attribute. For the sight length and the sight and reading differences they
// are the first-order limits (30 m, 0.5 m, 1.5 m, 0.3 mm, 0.4 mm, 0.7 mm),
// stricter than SetLevel's second-order values, so that such a record never
// checks these more loosely than the strictest grade; a missing lowest
// sight height (0) or time check ("否") leaves that check off. They are not
// SetLevel's values on purpose: SetLevel fills a grade, these complete a
// record, and stored records and templates have always been read with them.
//
// The reading order is written as 读数顺序模式 and read from 往测奇数 (the
// office templates' 往测奇数站读数顺序); a record that has only the name the
// field book writes reads its own order back.
//
// A number outside its range is refused when a record is read: heights on a
// staff up to 5 m, sights up to 500 m, differences of sights up to 50 m (100
// m over a section), tolerances of readings up to 100 mm (1 m for a river
// crossing), a 2C of 1000" and 100 readings per sight at most.
const LimitField kFields[] = {
    LIMIT_TEXT(name, "名称", "名称", 0, ""),
    LIMIT_NUMBER(minSightHeight, "最小视线高度", "最小视线高度", "mm", "0", kNumber, 0, 5000),
    LIMIT_NUMBER(maxSightHeight, "最大视线高度", "最大视线高度", "mm", "3000", kNumber, 0, 5000),
    LIMIT_NUMBER(minSightLength, "最小视线长度", "最小视线长度", "m", "0", kNumber, 0, 500),
    LIMIT_NUMBER(maxSightLength, "最大视线长度", "最大视线长度", "m", "30", kNumber, 0, 500),
    LIMIT_NUMBER(sightDiff, "前后视距差", "前后视距", "m", "0.5", kNumber, 0, 50),
    LIMIT_NUMBER(sightDiffSum, "视距差累计", "视距差累", "m", "1.5", kNumber, 0, 100),
    LIMIT_NUMBER(threeWireDiff, "三丝差", "三丝", "mm", "3", kNumber, 0, 100),
    LIMIT_NUMBER(readingDiff, "标尺两次读数的差", "标尺两次", "mm", "0.3", kNumber, 0, 100),
    LIMIT_NUMBER(heightDiffDiff, "标尺读数高差的差", "标尺读数", "mm", "0.4", kNumber, 0, 100),
    LIMIT_NUMBER(interimLimit, "间歇检测限差", "间歇检测", "mm", "0.7", kNumber, 0, 100),
    LIMIT_NUMBER(max2C, "最大2C值", "最大2C值", "", "40", kNumber, 0, 1000),
    LIMIT_NUMBER(turnPointDiff, "转点差", "转点", "mm", "0.3", kNumber, 0, 100),
    LIMIT_NUMBER(riverSightLength, "短跨河视线长度", "短跨河视", "m", "100", kNumber, 0, 500),
    LIMIT_NUMBER(riverLimit, "短跨河限差", "短跨河限", "mm", "1.5", kNumber, 0, 1000),
    LIMIT_NUMBER(digitalReadCount, "数字水准读数次数", "数字水准", "", "1", kWhole, 0, 100),
    LIMIT_TEXT(readOrder, "读数顺序模式", "往测奇数", "读数顺序模式", "aBFFB"),
    LIMIT_TEXT(conditionRecord, "观测条件记录", "观测条件", 0, ""),
    LIMIT_TEXT(checkTime, "检查时间", "检查", 0, "否"),
    LIMIT_TEXT(backReverse, "返测读数顺序反序", "返测", 0, "否"),
    LIMIT_TEXT(distanceMode, "视距读取", "视距读取", 0, "读"),
};
const int kFieldCount = (int)(sizeof kFields / sizeof kFields[0]);
// The compact text of the protection value leaves out the name.
const int kFirstCompactField = 1;

#undef LIMIT_TEXT
#undef LIMIT_NUMBER

double* NumberOf(LevelLimit& l, const LimitField& f) { return (double*)((char*)&l + f.offset); }
double NumberOf(const LevelLimit& l, const LimitField& f) {
    return *(const double*)((const char*)&l + f.offset);
}
char* TextOf(LevelLimit& l, const LimitField& f) { return (char*)&l + f.offset; }
const char* TextOf(const LevelLimit& l, const LimitField& f) { return (const char*)&l + f.offset; }

// Sets the member of `f` from its value text.
void Store(LevelLimit& l, const LimitField& f, const char* value) {
    if (f.kind == kText)
        CopyText(TextOf(l, f), value, f.size);
    else if (f.kind == kWhole)
        *NumberOf(l, f) = (double)qz_atol(value);
    else
        *NumberOf(l, f) = qz_atof(value);
}

// Appends formatted text at buf + *at (size bytes in all). False, with *at
// unchanged, when it does not fit.
bool Append(char* buf, int size, int* at, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
bool Append(char* buf, int size, int* at, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = qz_vsnprintf(buf + *at, (size_t)(size - *at), format, args);
    va_end(args);
    if (n < 0 || n >= size - *at) return false;
    *at += n;
    return true;
}

// Appends the value of `f` as the record writes it: a number in "%lg" with
// `unit` after it, a text as it is, then `after`.
bool AppendValue(const LevelLimit& l, const LimitField& f, const char* unit, const char* after,
                 char* buf, int size, int* at) {
    if (f.kind == kText) return Append(buf, size, at, "%s%s", TextOf(l, f), after);
    return Append(buf, size, at, "%lg%s%s", NumberOf(l, f), unit, after);
}

}  // namespace

LevelLimit::LevelLimit() { memset(this, 0, sizeof *this); }

int LevelLimit::SetLevel(enumLevel level, double division, short readTypeCode) {
    (void)division;
    if (level != LevelProjectLimits) {
        minSightLength = 0;
        maxSightHeight = 3000;
        turnPointDiff = 1.5;
        CopyText(distanceMode, "上下丝", sizeof distanceMode);
        CopyText(conditionRecord, "全部记录", sizeof conditionRecord);
        // The second-order values, for every grade the field book knows.
        CopyText(name, "国标二等", sizeof name);
        max2C = 40;
        readingDiff = 0.4;
        interimLimit = 1.0;
        heightDiffDiff = 0.6;
        threeWireDiff = 3.0;
        sightDiff = 1.0;
        sightDiffSum = 3.0;
        maxSightLength = 50;
        riverSightLength = 100;
        riverLimit = 1.5;
        minSightHeight = 300;
        CopyText(readOrder, "aBFFB", sizeof readOrder);
        CopyText(checkTime, "是", sizeof checkTime);
        CopyText(backReverse, "是", sizeof backReverse);
        if (readTypeCode != GbkCharCode("输")) {
            max2C = 0;
            minSightLength = 3.0;
            sightDiff = 1.5;
            sightDiffSum = 6.0;
            maxSightHeight = 2800;
            minSightHeight = 550;
            digitalReadCount = readTypeCode == GbkCharCode("拓") ? 1 : 2;
            CopyText(backReverse, "否", sizeof backReverse);
        }
    }
    InitFlag();
    return 1;
}

void LevelLimit::InitFlag() {
    isCheckTime = BeginsWith(checkTime, "是");
    isDirectDistance = BeginsWith(distanceMode, "直");
    isBackReverse = BeginsWith(backReverse, "是");
    CopyText(conditionFlags, BeginsWith(conditionRecord, "全") ? "111111111" : "110000000",
             sizeof conditionFlags);
}

void LevelLimit::SetRecordDefaults() {
    for (int i = 0; i < kFieldCount; ++i) Store(*this, kFields[i], kFields[i].def);
    InitFlag();
}

int LevelLimit::LoadFromFile(int* file) {
    htXml& x = SettingsRecord();
    static LevelLimit read;
    uint32 start = _Lseek(file, 0, 1);
    if (readline(SystemBuf, file, '>', kReadMax) <= 0 ||
        (x.ParseLine(SystemBuf), strcmp(x.TagName(), "限差") != 0)) {
        // Not a limit record: left for whoever reads next.
        _Lseek(file, start, 0);
        return 0;
    }
    ClearRefusedSetting();
    if (!RecordWhole(x, "限差")) return 0;
    read = *this;
    for (int i = 0; i < kFieldCount; ++i) {
        const LimitField& f = kFields[i];
        const char* name = f.readName;
        if (!x.GetValue(name, 0) && f.alsoRead && x.GetValue(f.alsoRead, 0)) name = f.alsoRead;
        int ok = f.kind == kText
                     ? TakeSettingText(x, "限差", name, f.def, TextOf(read, f), f.size)
                     : TakeSettingNumber("限差", SettingName(x, name), x.GetValue(name, f.def),
                                         f.lo, f.hi, f.kind == kWhole, NumberOf(read, f));
        if (!ok) return 0;
    }
    // An order the station does not know would give a station without a
    // single reading.
    if (ReadOrderPattern(read.readOrder) < 0) {
        const char* name = x.GetValue("往测奇数", 0) ? "往测奇数" : "读数顺序模式";
        return RefuseSetting("限差", SettingName(x, name), read.readOrder);
    }
    *this = read;
    InitFlag();
    return 1;
}

int ReadOrderPattern(const char* readOrder) {
    static const char* const patterns[] = {"BB", "BF", "aB"};
    for (int i = 0; i < 3; ++i)
        if (readOrder && strncmp(readOrder, patterns[i], 2) == 0) return i;
    return -1;
}

int LevelLimit::FormatRecord(char* buf, int size, const char* protection) const {
    if (!buf || size <= 0) return -1;
    int at = 0;
    bool ok = Append(buf, size, &at, "<限差");
    for (int i = 0; ok && i < kFieldCount; ++i)
        ok = Append(buf, size, &at, " %s=\"", kFields[i].attr) &&
             AppendValue(*this, kFields[i], kFields[i].unit, "\"", buf, size, &at);
    ok = ok && Append(buf, size, &at, " 加密数据=\"%s\" />\n", protection ? protection : "");
    return ok ? at : -1;
}

int LevelLimit::SaveToFile(int* file, short* key) {
    if (!file) return 0;
    // The values after the name, each followed by a blank, numbers without
    // their units.
    char compact[kCompactSize];
    int at = 0;
    compact[0] = 0;
    for (int i = kFirstCompactField; i < kFieldCount; ++i)
        if (!AppendValue(*this, kFields[i], "", " ", compact, sizeof compact, &at)) return 0;
    if (FormatRecord(recordBuf, kRecordSize, base64_encode(compact, key)) < 0) return 0;
    return qz_fprintf(file, "%s", recordBuf);
}

int LevelLimit::Config(LevelProject& project) {
    (void)project;
    InitFlag();
    return 1;
}

char* LevelLimit::ViewText(char* buf, int size) const {
    int n = FormatRecord(buf, size, "");
    if (n < 0) return 0;
    // One attribute per line: blanks become line breaks, quotes go.
    int out = 0;
    for (int i = 0; i < n; ++i) {
        char c = buf[i];
        if (c == '"') continue;
        buf[out++] = c == ' ' ? '\n' : c;
    }
    // Drop "<限差" with its line break and, at the end, the line break
    // before 加密数据, "加密数据=", its line break, "/>" and the last break.
    const int head = 6, tail = 14;
    if (out < head + tail) return 0;
    out -= tail;
    memmove(buf, buf + head, (size_t)(out - head));
    buf[out - head] = 0;
    return buf;
}

void LevelLimit::View() {
    if (ViewText(recordBuf, kRecordSize)) MsgBox(recordBuf, MsgBoxInfo, "限差设置信息", 0, 0, 0, 0);
}

const char* GetLvlMenu() {
    if (!FileExists("level.set")) return 0;
    int* file = qz_fopen("level.set", "r+");
    if (!file) {
        MsgBox("读取限差配置文件出错！");
        return 0;
    }
    htMenu menu(10, true);
    menu.SetTitle("选择限差");
    LevelLimit scratch;
    while (scratch.LoadFromFile(file)) menu.AddItem(scratch.name);
    qz_fclose(file);
    if (menu.count == 0) return 0;
    // The menu owns its item texts and a hot key or an arrow step of a box is
    // answered with the item itself: keep a copy that outlives the menu.
    static char chosenName[sizeof scratch.name];
    CopyText(chosenName, menu.Run(0, 0), sizeof chosenName);
    return chosenName;
}
