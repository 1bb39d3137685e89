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
