#include "levellimit.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#include "htmenu.h"
#include "htxml.h"
#include "msgbox.h"
#include "numtext.h"
#include "recordschema.h"
#include <string.h>

namespace {

enum { kReadMax = 1024 };

// Where each attribute of the limit record (its names, units, defaults and
// ranges are the record schema's) lives in LevelLimit. The writer, the
// reader, the compact text of the protection value and the view all walk
// the schema's table, so that a name, a unit or a default cannot differ
// between them.
struct LimitMember {
    unsigned short offset;  // of the member
    unsigned short size;    // of a text member, 0 for a number
};

#define LIMIT_TEXT(member) \
    { offsetof(LevelLimit, member), sizeof(LevelLimit::member) }
#define LIMIT_NUMBER(member) \
    { offsetof(LevelLimit, member), 0 }

const LimitMember kMembers[kLimitAttrCount] = {
    LIMIT_TEXT(name),
    LIMIT_NUMBER(minSightHeight),
    LIMIT_NUMBER(maxSightHeight),
    LIMIT_NUMBER(minSightLength),
    LIMIT_NUMBER(maxSightLength),
    LIMIT_NUMBER(sightDiff),
    LIMIT_NUMBER(sightDiffSum),
    LIMIT_NUMBER(threeWireDiff),
    LIMIT_NUMBER(readingDiff),
    LIMIT_NUMBER(heightDiffDiff),
    LIMIT_NUMBER(interimLimit),
    LIMIT_NUMBER(max2C),
    LIMIT_NUMBER(turnPointDiff),
    LIMIT_NUMBER(riverSightLength),
    LIMIT_NUMBER(riverLimit),
    LIMIT_NUMBER(digitalReadCount),
    LIMIT_TEXT(readOrder),
    LIMIT_TEXT(conditionRecord),
    LIMIT_TEXT(checkTime),
    LIMIT_TEXT(backReverse),
    LIMIT_TEXT(distanceMode),
};

#undef LIMIT_TEXT
#undef LIMIT_NUMBER

double* NumberOf(LevelLimit& l, int a) { return (double*)((char*)&l + kMembers[a].offset); }
double NumberOf(const LevelLimit& l, int a) {
    return *(const double*)((const char*)&l + kMembers[a].offset);
}
char* TextOf(LevelLimit& l, int a) { return (char*)&l + kMembers[a].offset; }
const char* TextOf(const LevelLimit& l, int a) { return (const char*)&l + kMembers[a].offset; }

// Sets the member of attribute `a` from its value text.
void Store(LevelLimit& l, int a, const char* value) {
    const SettingAttr& f = kLimitRecord.attrs[a];
    if (f.kind == kSettingText)
        CopyText(TextOf(l, a), value, kMembers[a].size);
    else if (f.kind == kSettingWhole)
        *NumberOf(l, a) = (double)qz_atol(value);
    else
        *NumberOf(l, a) = qz_atof(value);
}

// The value texts of the record (numbers in "%lg", without their units):
// texts point at the members, numbers are written into numbers.
enum { kNumberText = 24 };
void ValueTexts(const LevelLimit& l, const char** values, char (*numbers)[kNumberText]) {
    for (int a = 0; a < kLimitAttrCount; ++a) {
        if (kLimitRecord.attrs[a].kind == kSettingText) {
            values[a] = TextOf(l, a);
        } else {
            qz_snprintf(numbers[a], kNumberText, "%lg", NumberOf(l, a));
            values[a] = numbers[a];
        }
    }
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
        if (!ManualReadCode(readTypeCode)) {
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
    for (int a = 0; a < kLimitAttrCount; ++a) Store(*this, a, kLimitRecord.attrs[a].def);
    InitFlag();
}

int LevelLimit::LoadFromFile(int* file) {
    htXml& x = SettingsRecord();
    static LevelLimit read;
    const SettingElement& e = kLimitRecord;
    uint32 start = _Lseek(file, 0, 1);
    if (readline(SystemBuf, file, '>', kReadMax) <= 0 ||
        (x.ParseLine(SystemBuf), strcmp(x.TagName(), e.tag) != 0)) {
        // Not a limit record: left for whoever reads next.
        _Lseek(file, start, 0);
        return 0;
    }
    ClearRefusedSetting();
    if (!RecordWhole(x, e.tag)) return 0;
    read = *this;
    for (int a = 0; a < e.count; ++a)
        if (!TakeSetting(x, e, a, TextOf(read, a), kMembers[a].size, NumberOf(read, a))) return 0;
    // An order the station does not know would give a station without a
    // single reading.
    if (ReadOrderPattern(read.readOrder) < 0)
        return RefuseSetting(e.tag, SettingName(x, SettingReadName(x, e, kLimitReadOrder)),
                             read.readOrder);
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
    const char* values[kLimitAttrCount];
    char numbers[kLimitAttrCount][kNumberText];
    ValueTexts(*this, values, numbers);
    return FormatSettingRecord(buf, size, kLimitRecord, values, protection);
}

int LevelLimit::SaveToFile(int* file, short* key) {
    const char* values[kLimitAttrCount];
    char numbers[kLimitAttrCount][kNumberText];
    ValueTexts(*this, values, numbers);
    return WriteSettingRecord(file, kLimitRecord, values, key);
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
    char* text = SettingLineBuf();
    if (ViewText(text, kSettingLineSize)) MsgBox(text, MsgBoxInfo, "限差设置信息", 0, 0, 0, 0);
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
