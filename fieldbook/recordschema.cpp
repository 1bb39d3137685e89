// The elements of a section record file.
#include "recordschema.h"

#include <string.h>

#include "numtext.h"

namespace {

const RecordAttr kEventAttrs[kEventAttrCount] = {
    {"标记", 0, 0},  {"时间", 1, 0},  {"测站", 2, 0},     {"呈像", 3, 1},  {"温度", 7, 0},
    {"天气", 4, 1},  {"云量", 8, 1},  {"太阳方向", 9, 1}, {"风速", 10, 1}, {"风向", 11, 1},
    {"道路", 12, 1}, {"土质", 13, 1}, {"参数1", 5, 0},    {"参数2", 6, 0}, {"加密数据", -1, 0},
};

const RecordAttr kStationAttrs[kStationAttrCount] = {
    {"编号", -1, 0}, {"点名", -1, 0}, {"备注", -1, 0}, {"高差", -1, 0}, {"距离", -1, 0},
};

const RecordAttr kSummaryAttrs[kSummaryAttrCount] = {
    {"结束点", -1, 0}, {"结束点经度", -1, 0}, {"结束点纬度", -1, 0}, {"视距累差", 0, 0},
    {"高差", 1, 0},    {"距离", 2, 0},        {"错站数", 3, 0},      {"退站数", 4, 0},
    {"事件数", 5, 0},  {"测站数", 6, 0},      {"加密数据", -1, 0},
};

const RecordAttr kTwoLineSummaryAttrs[kTwoLineSummaryAttrCount] = {
    {"左线视距累差", 0, 0}, {"左线高差", 1, 0}, {"左线距离", 2, 0}, {"左线错站数", 3, 0},
    {"右线视距累差", 4, 0}, {"右线高差", 5, 0}, {"右线距离", 6, 0}, {"右线错站数", 7, 0},
    {"退站数", 8, 0},       {"事件数", 9, 0},   {"测站数", 10, 0},  {"加密数据", -1, 0},
};

const RecordAttr kHeadAttrs[kHeadAttrCount] = {
    {"标志", 0, 0},          {"起测点", 1, 0},     {"前尺号码", 3, 0},   {"后尺号码", 4, 0},
    {"数据加密方法", -1, 0}, {"加密校验", -1, 0},  {"记录程序", -1, 0},  {"记录器编号", 5, 0},
    {"记录器型号", 6, 0},    {"起测点经度", 7, 0}, {"起测点纬度", 8, 0}, {"加密数据", -1, 0},
};

char FirstByte(const char* text) { return text && text[0] ? text[0] : ' '; }

}  // namespace

const RecordElement kEventElement = {"观测事件", kEventAttrs, kEventAttrCount, ','};
const RecordElement kStationElement = {"测站", kStationAttrs, kStationAttrCount, 0};
const RecordElement kSummaryElement = {"测段小结", kSummaryAttrs, kSummaryAttrCount, ' '};
const RecordElement kTwoLineSummaryElement = {"测段小结", kTwoLineSummaryAttrs,
                                              kTwoLineSummaryAttrCount, ' '};
const RecordElement kHeadElement = {"测段", kHeadAttrs, kHeadAttrCount, ' '};

const char kHeadMethodValue[] = "kvexencypt4";
const char kHeadProgramValue[] = "kvexlevel09gb 2.1";

namespace {
const RecordAttr kContentAttrs[kContentAttrCount] = {{"标志", -1, 0}};
}  // namespace

const RecordElement kContentElement = {"数据", kContentAttrs, kContentAttrCount, 0};

int FormatContent(char* buf, int size, const char* side, const char* flag, const char* text,
                  const char* more) {
    const RecordElement& e = kContentElement;
    int n = qz_snprintf(buf, size, "<%s %s=\"%s%s\">%s%s%s</%s>", e.tag,
                        AttrName(e, kContentFlag), side, flag, text, more ? " " : "",
                        more ? more : "", e.tag);
    return n >= 0 && n < size ? n : -1;
}

const char kRecordDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";

namespace {

// After "<tag" of element e at the start of line, else null.
const char* AfterTag(const char* line, const RecordElement& e) {
    if (!line || line[0] != '<') return 0;
    size_t n = strlen(e.tag);
    return strncmp(line + 1, e.tag, n) == 0 ? line + 1 + n : 0;
}

// The value of attribute `attr` when the attributes after the tag at p are
// e's from the first in their order, each " name="value"", else null.
const char* LeadingValue(const char* p, const RecordElement& e, int attr) {
    for (int a = 0; p && a < e.count; ++a) {
        const char* name = AttrName(e, a);
        size_t n = strlen(name);
        if (p[0] != ' ' || strncmp(p + 1, name, n) != 0 || p[1 + n] != '=' || p[2 + n] != '"')
            return 0;
        p += n + 3;
        if (a == attr) return p;
        p = strchr(p, '"');
        if (p) ++p;
    }
    return 0;
}

int IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int IsElementLine(const char* line, const RecordElement& element) {
    const char* p = AfterTag(line, element);
    return p && (*p == ' ' || *p == '>' || *p == '/' || *p == 0);
}

int ReadStationLine(const char* line, long* n, char* data, int size) {
    const char* p = LeadingValue(AfterTag(line, kStationElement), kStationElement, kStationNumber);
    if (!p || !n) return 0;
    char* end;
    *n = qz_strtol32(p, &end, 10);
    if (end == p) return 0;
    if (!data) return 1;
    const char* start = strchr(end, '>');
    if (!start || size < 2) return 0;
    ++start;
    while (IsBlank(*start)) ++start;
    // data stays as it was unless the whole text fits.
    int used = 0;
    while (start[used] && !IsBlank(start[used])) ++used;
    if (used == 0 || used >= size) return 0;
    memcpy(data, start, used);
    data[used] = 0;
    return 1;
}

int ReadEventLine(const char* line, char* mark, long* station) {
    const char* p = LeadingValue(AfterTag(line, kEventElement), kEventElement, kEventMark);
    if (!p || !mark) return 0;
    int used = 0;
    while (used < 3 && p[used] && p[used] != '"' && p[used] != ' ') {
        mark[used] = p[used];
        ++used;
    }
    mark[used] = 0;
    if (!used) return 0;
    if (!station) return 1;
    p = LeadingValue(AfterTag(line, kEventElement), kEventElement, kEventStation);
    char* end;
    if (!p) return 0;
    *station = qz_strtol32(p, &end, 10);
    return end != p;
}

const double kNoParam = 9876543210.0;

const char* NoParamText() {
    static char text[24];
    if (!text[0]) qz_snprintf(text, sizeof text, "%lg", kNoParam);
    return text;
}

char* EventProtectedText(char* buf, int size, const char* mark, const char* time, int station,
                         const char* const* c, double p1, double p2, int full) {
    // c is indexed from kEventImage.
    const int i = kEventImage;
    if (full)
        qz_snprintf(buf, size, "%s,%s,%d,%c,%c,%lg,%lg,%s,%c,%c,%c,%c,%c,%c", mark, time, station,
                    FirstByte(c[kEventImage - i]), FirstByte(c[kEventWeather - i]), p1, p2,
                    c[kEventTemperature - i], FirstByte(c[kEventCloud - i]),
                    FirstByte(c[kEventSun - i]), FirstByte(c[kEventWindSpeed - i]),
                    FirstByte(c[kEventWindDirection - i]), FirstByte(c[kEventRoad - i]),
                    FirstByte(c[kEventSoil - i]));
    else
        qz_snprintf(buf, size, "%s,%s,%d,%c,%c,%lg,%lg", mark, time, station,
                    FirstByte(c[kEventImage - i]), FirstByte(c[kEventWeather - i]), p1, p2);
    return buf;
}

int EventFieldMatches(int attr, const char* value, const char* field) {
    if (attr < 0 || attr >= kEventAttrCount || !value || !field) return 0;
    if (!kEventAttrs[attr].firstByte) return strcmp(value, field) == 0;
    return field[0] == FirstByte(value) && field[1] == 0;
}

// ---- the settings records of a project block ----

const char kSettingData[] = "加密数据";

namespace {

#define SETTING_TEXT(name) \
    { name, 0, 0, "", "", kSettingText, 0, 0 }
#define SETTING_NUMBER(name, unit, def, kind, lo, hi) \
    { name, 0, 0, unit, def, kind, lo, hi }

const SettingAttr kProjectAttrs[kProjectAttrCount] = {
    SETTING_TEXT("名称"),     SETTING_TEXT("作业单位"), SETTING_TEXT("等级"),
    SETTING_TEXT("观测方式"), SETTING_TEXT("观测员"),   SETTING_TEXT("记录员"),
};

// Constants of whole millimetres below 100 m, a division from 0.01 mm to
// 10 mm; a missing division is 1 mm.
const SettingAttr kStaffAttrs[kStaffAttrCount] = {
    SETTING_TEXT("标尺1编号"),
    SETTING_TEXT("标尺2编号"),
    SETTING_NUMBER("标尺1常数", "", "0", kSettingWhole, 0, 99999),
    SETTING_NUMBER("标尺2常数", "", "0", kSettingWhole, 0, 99999),
    SETTING_NUMBER("最小分划", "", "1", kSettingScale, 0.01f, 10),
};

// 1/precision scales every reading: from 0.0001 mm to 10 mm it stays finite
// and keeps a staff's readings within 32 bits; an additive constant is within
// 10 m. A missing precision is 0.01 mm.
const SettingAttr kInstrumentAttrs[kInstrumentAttrCount] = {
    SETTING_TEXT("类型"),
    SETTING_TEXT("编号"),
    SETTING_TEXT("检查2C"),
    SETTING_NUMBER("加常数", "", "0", kSettingNumber, -10, 10),
    SETTING_NUMBER("读数精度", "mm", "0.01", kSettingScale, 0.0001f, 10),
    SETTING_TEXT("读数类型"),
};

#define LIMIT_TEXT(name, readName, alsoRead, def) \
    { name, readName, alsoRead, "", def, kSettingText, 0, 0 }
#define LIMIT_NUMBER(name, readName, unit, def, kind, lo, hi) \
    { name, readName, 0, unit, def, kind, lo, hi }

// The defaults complete a record that lacks an attribute. For the sight
// length and the sight and reading differences they are the first-order
// limits (30 m, 0.5 m, 1.5 m, 0.3 mm, 0.4 mm, 0.7 mm), stricter than the
// second-order values of a grade, so that such a record never checks these
// more loosely than the strictest grade; a missing lowest sight height (0)
// or time check ("否") leaves that check off. They complete a record, they
// do not fill a grade: stored records and templates have always been read
// with them.
//
// The reading order is written as 读数顺序模式 and read from 往测奇数 (the
// office templates' 往测奇数站读数顺序); a record that has only the name the
// field book writes reads its own order back.
//
// A number outside its range is refused when a record is read: heights on a
// staff up to 5 m, sights up to 500 m, differences of sights up to 50 m (100
// m over a section), tolerances of readings up to 100 mm (1 m for a river
// crossing), a 2C of 1000" and 100 readings per sight at most.
const SettingAttr kLimitAttrs[kLimitAttrCount] = {
    LIMIT_TEXT("名称", "名称", 0, ""),
    LIMIT_NUMBER("最小视线高度", "最小视线高度", "mm", "0", kSettingNumber, 0, 5000),
    LIMIT_NUMBER("最大视线高度", "最大视线高度", "mm", "3000", kSettingNumber, 0, 5000),
    LIMIT_NUMBER("最小视线长度", "最小视线长度", "m", "0", kSettingNumber, 0, 500),
    LIMIT_NUMBER("最大视线长度", "最大视线长度", "m", "30", kSettingNumber, 0, 500),
    LIMIT_NUMBER("前后视距差", "前后视距", "m", "0.5", kSettingNumber, 0, 50),
    LIMIT_NUMBER("视距差累计", "视距差累", "m", "1.5", kSettingNumber, 0, 100),
    LIMIT_NUMBER("三丝差", "三丝", "mm", "3", kSettingNumber, 0, 100),
    LIMIT_NUMBER("标尺两次读数的差", "标尺两次", "mm", "0.3", kSettingNumber, 0, 100),
    LIMIT_NUMBER("标尺读数高差的差", "标尺读数", "mm", "0.4", kSettingNumber, 0, 100),
    LIMIT_NUMBER("间歇检测限差", "间歇检测", "mm", "0.7", kSettingNumber, 0, 100),
    LIMIT_NUMBER("最大2C值", "最大2C值", "", "40", kSettingNumber, 0, 1000),
    LIMIT_NUMBER("转点差", "转点", "mm", "0.3", kSettingNumber, 0, 100),
    LIMIT_NUMBER("短跨河视线长度", "短跨河视", "m", "100", kSettingNumber, 0, 500),
    LIMIT_NUMBER("短跨河限差", "短跨河限", "mm", "1.5", kSettingNumber, 0, 1000),
    LIMIT_NUMBER("数字水准读数次数", "数字水准", "", "1", kSettingWhole, 0, 100),
    LIMIT_TEXT("读数顺序模式", "往测奇数", "读数顺序模式", "aBFFB"),
    LIMIT_TEXT("观测条件记录", "观测条件", 0, ""),
    LIMIT_TEXT("检查时间", "检查", 0, "否"),
    LIMIT_TEXT("返测读数顺序反序", "返测", 0, "否"),
    LIMIT_TEXT("视距读取", "视距读取", 0, "读"),
};

#undef SETTING_TEXT
#undef SETTING_NUMBER
#undef LIMIT_TEXT
#undef LIMIT_NUMBER

// Appends text at buf + *at (size bytes in all); 0, with the text cut, when
// it does not fit.
int Put(char* buf, int size, int* at, const char* text) {
    int n = (int)strlen(text);
    if (*at + n >= size) {
        buf[*at] = 0;
        return 0;
    }
    memcpy(buf + *at, text, (size_t)n + 1);
    *at += n;
    return 1;
}

}  // namespace

// The project record leaves nothing out; the limit record leaves out its name.
const SettingElement kProjectRecord = {"项目", kProjectAttrs, kProjectAttrCount, 0, 0, 1};
const SettingElement kStaffRecord = {"标尺", kStaffAttrs, kStaffAttrCount, 0, 0, 0};
const SettingElement kInstrumentRecord = {"仪器", kInstrumentAttrs, kInstrumentAttrCount, 0, 0, 0};
const SettingElement kLimitRecord = {"限差", kLimitAttrs, kLimitAttrCount, 1, 1, 0};

int SettingProtectedText(char* buf, int size, const SettingElement& e, const char* const* values) {
    if (!buf || size <= 0) return -1;
    int at = 0;
    buf[0] = 0;
    for (int a = e.firstProtected; a < e.count; ++a) {
        if (!Put(buf, size, &at, values[a])) return -1;
        if ((e.trailingBlank || a + 1 < e.count) && !Put(buf, size, &at, " ")) return -1;
    }
    return at;
}

int FormatSettingRecord(char* buf, int size, const SettingElement& e, const char* const* values,
                        const char* protection) {
    if (!buf || size <= 0) return -1;
    int at = 0;
    int ok = Put(buf, size, &at, "<") && Put(buf, size, &at, e.tag);
    // The attributes, then the data attribute.
    for (int a = 0; ok && a <= e.count; ++a) {
        const SettingAttr* attr = a < e.count ? &e.attrs[a] : 0;
        const char* const piece[6] = {" ",
                                      attr ? attr->name : kSettingData,
                                      "=\"",
                                      attr         ? values[a]
                                      : protection ? protection
                                                   : "",
                                      attr && attr->kind != kSettingText ? attr->unit : "",
                                      "\""};
        for (int p = 0; ok && p < 6; ++p) ok = Put(buf, size, &at, piece[p]);
    }
    ok = ok && Put(buf, size, &at, e.opensBlock ? " >\n" : " />\n");
    return ok ? at : -1;
}

// ---- the result files of a mark tie and an i-angle check ----

namespace {

// The labels of the instrument and observer lines of both files.
const char kType[] = "仪器名称: ";
const char kNumber[] = "  仪器编号: ";
const char kObserver[] = "观 测 者: ";
const char kRecorder[] = "  记 录 者: ";

const LineField kMarkFields[kMarkFieldCount] = {
    {"", 0, 1, 0, 0},
    {kType, 0, 2, 10, 0},
    {kNumber, 0, 2, 10, 0},
    {kObserver, 0, 3, 10, 0},
    {kRecorder, 0, 3, 10, 0},
    {"快尺号码: ", 0, 4, 10, 0},
    {"  慢尺号码: ", 0, 4, 10, 0},
    {"", 0, 5, 0, 1},
    {"", 0, 6, 0, 1},
    {"", 0, 7, 14, 0},  // time
    {"", 0, 7, 3, 0},   // stations
    {"", 0, 7, 5, 0},   // temperature
    {"", 0, 7, 1, 0},   // weather
    {"", 0, 7, 1, 0},   // cloud
    {" ", 0, 7, 1, 0},  // image
    {" ", 0, 7, 1, 0},  // sun
    {"", 0, 7, 1, 0},   // wind direction
    {"", 0, 7, 1, 0},   // wind speed
    {"", 0, 7, 1, 0},   // road
    {"", 0, 7, 1, 0},   // soil
    {"", 'm', 8, 0, 0},
};

#define READING(line) \
    { "", 0, line, 6, 1 }
const LineField kIAngleFields[kIAngleFieldCount] = {
    {kType, 0, 1, 10, 1},
    {kNumber, 0, 1, 10, 1},
    {kObserver, 0, 2, 10, 1},
    {kRecorder, 0, 2, 10, 1},
    {"尺1 号码: ", 0, 3, 10, 1},
    {"  尺2 号码: ", 0, 3, 10, 1},
    {"", 0, 4, 0, 1},
    {"", 0, 5, 0, 1},
    {" ", 0, 5, 0, 1},
    READING(6),
    READING(6),
    READING(6),
    READING(6),
    READING(7),
    READING(7),
    READING(7),
    READING(7),
    READING(7),
    READING(7),
    READING(7),
    READING(7),
    READING(8),
    READING(8),
    READING(8),
    READING(8),
    READING(8),  // the means
    READING(8),
    READING(8),
    READING(8),
    {"", 0, 9, 0, 1},
    {" ", 0, 9, 0, 1},
    {"", '"', 10, 0, 1},
};
#undef READING

}  // namespace

const LineFile kMarkFile = {kMarkFields, kMarkFieldCount, 8, 0};
const LineFile kIAngleFile = {kIAngleFields, kIAngleFieldCount, 10, 1};

int FormatResultLine(char* buf, int size, const LineFile& f, int line, const char* const* values) {
    if (!buf || size <= 0) return -1;
    int at = 0;
    buf[0] = 0;
    int ok = 1;
    for (int i = 0; ok && i < f.count; ++i) {
        const LineField& field = f.fields[i];
        if (field.line != line) continue;
        ok = Put(buf, size, &at, field.label);
        for (int pad = field.width - (int)strlen(values[i]); ok && pad > 0; --pad)
            ok = Put(buf, size, &at, " ");
        const char unit[2] = {field.unit, 0};
        ok = ok && Put(buf, size, &at, values[i]) && Put(buf, size, &at, unit);
    }
    if (ok && (line < f.lines || f.lastLineEnded)) ok = Put(buf, size, &at, "\n");
    return ok ? at : -1;
}
