// The leveling rules of one station.
#include "leveling.h"

#include <math.h>
#include <string.h>

#include "gbktext.h"
#include "numtext.h"
#include "qztypes.h"

// Absorbs the last-bit binary error left when decimal values are subtracted and compared with a
// limit that was typed in decimal. It is far below the resolution of any reading.
const double kLimitTolerance = 1e-10;

// Tests how far |value| exceeds the limit, so a value one last bit above the limit still passes. A
// NaN value makes the comparison false and fails.
int WithinLimit(double value, double limit) { return fabs(value) - limit <= kLimitTolerance; }

double JiouCut(double value, int digits) {
    // Infinity and NaN come back unchanged, and zero of either sign comes back as +0.
    if (!isfinite(value)) return value;
    if (value == 0) return 0.0;
    if (digits < 0) digits = 0;
    if (digits > 15) digits = 15;
    // 15 significant digits: "d.dddddddddddddde+XX".
    char text[40];
    // fabs keeps any '-' out of the text, so the loop below collects only the 15 mantissa digits;
    // the sign is put back at the end.
    qz_snprintf(text, sizeof text, "%.14e", fabs(value));
    char mant[16];
    int m = 0;
    for (const char* p = text; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') mant[m++] = *p;
    if (m != 15) return value;
    int exponent = qz_atoi(strchr(text, 'e') + 1);
    // mant[k] stands for 10^(exponent - k); keep those down to 10^-digits.
    int keep = exponent + digits + 1;
    if (keep >= 15) return value;
    if (keep < 0) return 0.0;
    long long kept = 0;
    for (int k = 0; k < keep; ++k) kept = kept * 10 + (mant[k] - '0');
    char next = mant[keep];
    bool restZero = true;
    for (int k = keep + 1; k < 15; ++k)
        if (mant[k] != '0') restZero = false;
    // This rounds half to even: up when the dropped digits exceed one half, or equal it and kept
    // is odd. So 101 becomes 102 and the result is 1.02. With keep 0, kept is 0 and mant[0] alone
    // decides, so 0.006 at 2 digits gives 0.01.
    if (next > '5' || (next == '5' && !restZero) || (next == '5' && restZero && (kept & 1))) ++kept;
    // One division by the exact power of ten gives the double nearest to the
    // rounded decimal value.
    double scale = 1.0;
    for (int k = 0; k < digits; ++k) scale *= 10.0;
    double result = (double)kept / scale;
    // A value that rounds to zero is +0 whatever its sign: "-0.0" is no
    // reading.
    if (kept == 0) return 0.0;
    return value < 0 ? -result : result;
}

double StoredDistance(double metres) { return JiouCut(metres, 2); }

double StationHeight(long backBasic, long backAux, long frontBasic, long frontAux,
                     double readingScale) {
    // The sum wraps in unsigned 32 bits and is read back as signed. Example: back 15000/15010 and
    // front 14000/14010 give 2000 units. Half of that is 1000, times 0.05 mm is 50 mm, or 0.05 m.
    uint32 sum = (uint32)backBasic + (uint32)backAux - (uint32)frontBasic - (uint32)frontAux;
    return (double)(int32)sum * 0.5 * readingScale / 1000;
}

long StationStaffConst(long number, int back, long sectionBackConst, long sectionFrontConst) {
    // An odd station puts the back constant at the back and the front one at the front; an even
    // station swaps them.
    int odd = number % 2 != 0;
    return (odd == (back != 0)) ? sectionBackConst : sectionFrontConst;
}

double StadiaDistance(long upper, long lower, double division, double addConst) {
    // Example: upper 1650, lower 1350 and division 1 give 300 x 1 / 10 = 30 m, plus addConst.
    return (double)(int32)((uint32)upper - (uint32)lower) * division / 10 + addConst;
}

int TemperatureStation(long number) { return number > 0 && number % 5 == 1; }

int GbkContains(const char* text, const char* part) {
    if (!text || !part) return 0;
    size_t n = strlen(part);
    // The walk moves one whole character at a time, so a match can begin only on a character
    // boundary. An empty part matches at once in a non-empty text, and n == 0 covers an empty
    // text.
    for (const unsigned char* p = (const unsigned char*)text; *p;) {
        if (strncmp((const char*)p, part, n) == 0) return 1;
        p += GbkCharBytes((const char*)p);
    }
    return n == 0;
}

// ---- grades and line types ----

enumLevel GetLevel(const char* text) {
    // Grades are tested in this order, so a text holding two grade names takes the one tested
    // first: 二等 wins over 一等.
    if (!text || !*text) return LevelNone;
    if (GbkContains(text, "二等")) return LevelSecond;
    if (GbkContains(text, "一等")) return LevelFirst;
    if (GbkContains(text, "三等")) return LevelThird;
    if (GbkContains(text, "四等")) return LevelFourth;
    if (GbkContains(text, "自定义") || GbkContains(text, "项目限差")) return LevelProjectLimits;
    // A non-empty text that names no known grade falls back to the second grade.
    return LevelSecond;
}

unsigned char GetLineType(const char* text) {
    // A null text gives 1, because GbkContains returns 0 for null.
    if (GbkContains(text, "双转点") || GbkContains(text, "左右路线") || GbkContains(text, "双路线"))
        return 2;
    return 1;
}

void SectionStaffConsts(const char* backStaffNo, const char* staff2No, long staff1Const,
                        long staff2Const, long* backConst, long* frontConst) {
    // Only equal staff numbers pick the second staff; a null number leaves the first staff at the
    // back.
    int second = backStaffNo && staff2No && strcmp(backStaffNo, staff2No) == 0;
    *backConst = second ? staff2Const : staff1Const;
    *frontConst = second ? staff1Const : staff2Const;
}

int ManualReadCode(short readTypeCode) { return readTypeCode == GbkCharCode("输"); }

int ManualReadType(const char* readType) { return ManualReadCode(GbkCharCode(readType)); }

double ReadingScale(double division, double precisionInv) {
    // A zero precisionInv gives 0 rather than a division by zero.
    return precisionInv != 0 ? division / precisionInv : 0;
}

int AngleDegrees(double x, double* degrees) {
    // The test is written as a negation so that NaN, which fails every comparison, also comes back
    // unchanged with 0.
    if (!(fabs(x) < 1e9)) {
        *degrees = x;
        return 0;
    }
    char text[32];
    // Example: 35.4530 prints as 035.45300, giving whole 35, minutes 45 and tenths 300 (30.0 s).
    // The result is 35 + 0.75 + 0.008333 = 35.758333. Five decimals always leave three digits of
    // tenths.
    qz_snprintf(text, sizeof text, "%09.5f", fabs(x));
    const char* p = text;
    long whole = 0, minutes = 0, tenths = 0;
    for (; *p >= '0' && *p <= '9'; ++p) whole = whole * 10 + (*p - '0');
    if (*p == '.') ++p;
    for (int k = 0; k < 2 && *p >= '0' && *p <= '9'; ++k, ++p) minutes = minutes * 10 + (*p - '0');
    for (; *p >= '0' && *p <= '9'; ++p) tenths = tenths * 10 + (*p - '0');
    double value = whole + minutes / 60.0 + tenths / 36000.0;
    *degrees = x < 0 ? -value : value;
    // 35.6130 still converts but returns 0, since 61 minutes are no angle.
    return minutes < 60 && tenths < 600;
}

double TransAngle(double x) {
    double degrees = 0;
    // The validity flag is dropped, so an impossible DDD.MMSSs text still converts.
    AngleDegrees(x, &degrees);
    return degrees;
}
