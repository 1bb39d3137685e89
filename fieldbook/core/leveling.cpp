// The leveling rules of one station.
#include "leveling.h"

#include <math.h>
#include <string.h>

#include "numtext.h"
#include "qztypes.h"

const double kLimitTolerance = 1e-10;

int WithinLimit(double value, double limit) { return fabs(value) - limit <= kLimitTolerance; }

double JiouCut(double value, int digits) {
    if (!isfinite(value)) return value;
    if (value == 0) return 0.0;
    if (digits < 0) digits = 0;
    if (digits > 15) digits = 15;
    // 15 significant digits: "d.dddddddddddddde+XX".
    char text[40];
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
    uint32 sum = (uint32)backBasic + (uint32)backAux - (uint32)frontBasic - (uint32)frontAux;
    return (double)(int32)sum * 0.5 * readingScale / 1000;
}

long StationStaffConst(long number, int back, long sectionBackConst, long sectionFrontConst) {
    int odd = number % 2 != 0;
    return (odd == (back != 0)) ? sectionBackConst : sectionFrontConst;
}

double StadiaDistance(long upper, long lower, double division, double addConst) {
    return (double)(int32)((uint32)upper - (uint32)lower) * division / 10 + addConst;
}

int TemperatureStation(long number) { return number > 0 && number % 5 == 1; }
