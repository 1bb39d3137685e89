// The station checks: after every value CheckStationData runs, in a fixed
// order, every test whose readings are complete, and tells the reading loop
// which value to ask next. A failing test shows its message.
#include <math.h>
#include <stdlib.h>

#include "levelsection.h"
#include "levelstation.h"
#include "recordline.h"
#include "msgbox.h"

namespace {

enum {
    kBackUpper = 1 << 0,
    kBackLower = 1 << 1,
    kBackBasic = 1 << 2,
    kBackAux = 1 << 3,
    kBackDistance = 1 << 4,
    kFrontUpper = 1 << 5,
    kFrontLower = 1 << 6,
    kFrontBasic = 1 << 7,
    kFrontAux = 1 << 8,
    kFrontDistance = 1 << 9,
};

// value <= limit, a value equal to the limit but for the rounding of the
// factors (0.05 mm per reading unit is not exact in binary) counting as
// equal.
int NotAbove(double value, double limit) { return value - limit <= 1e-10; }

// 32-bit integer arithmetic as on the terminal.
int32 Sub32(long a, long b) { return (int32)((uint32)a - (uint32)b); }

}  // namespace

void LevelStation::SetFlag(int i) { enteredMask |= 1 << i; }
void LevelStation::ClearFlag(int i) { enteredMask &= ~(1 << i); }
int LevelStation::CheckFlag(int mask) { return (mask & ~enteredMask) == 0; }

int LevelStation::backerror(int position) {
    stationError = 1;
    return retryCount == 0 ? position : 0;
}

int LevelStation::CheckStationData(int position, int* order) {
    int i = order[position];
    if (i < 0 || i > 9) return backerror(position);
    if (IsManual()) {
        SetFlag(i);
        // The station observed is number observedIndex + 1.
        long backConst = section ? section->backStaffConst : 0;
        long frontConst = section ? section->frontStaffConst : 0;
        if (i == 3) backAux -= StationStaffConst(observedIndex + 1, 1, backConst, frontConst);
        if (i == 8) frontAux -= StationStaffConst(observedIndex + 1, 0, backConst, frontConst);
        if (i == 0 || i == 1 || i == 5 || i == 6) {
            if (!CheckSight4(*(long*)valuePtr[i])) return backerror(position);
        }
        if (i == 2 || i == 3 || i == 7 || i == 8) {
            if (!CheckSight5(*(long*)valuePtr[i])) return backerror(position);
        }
        if (CheckFlag(kFrontUpper | kFrontLower)) {
            frontDistance = WireDistance(frontUpper, frontLower);
            SetFlag(9);
        }
        if (CheckFlag(kBackUpper | kBackLower)) {
            backDistance = WireDistance(backUpper, backLower);
            SetFlag(4);
        }
        if (CheckFlag(kFrontUpper | kFrontLower | kFrontBasic) && !CheckFrontUDC())
            return backerror(position);
        if (CheckFlag(kBackUpper | kBackLower | kBackBasic) && !CheckBackUDC())
            return backerror(position);
    } else {
        if (!CheckSight5(*(long*)valuePtr[i])) return backerror(position);
    }

    // Every later test that divides by a distance needs it positive.
    if (CheckFlag(kBackDistance) && !CheckDistance(backDistance)) return backerror(position);
    if (CheckFlag(kFrontDistance) && !CheckDistance(frontDistance)) return backerror(position);

    int check2C = project && project->instrument.isCheck2C;
    if (CheckFlag(kFrontDistance) && !CheckFrontSightLength()) return backerror(position);
    if (CheckFlag(kBackDistance) && !CheckBackSightLength()) return backerror(position);
    if (CheckFlag(kBackDistance | kFrontDistance) && !CheckLengthDiff()) return backerror(position);
    if (CheckFlag(kFrontBasic | kFrontAux) && !(check2C ? CheckFront2C() : CheckFrontTwoRead()))
        return backerror(position);
    if (CheckFlag(kBackBasic | kBackAux) && !(check2C ? CheckBack2C() : CheckBackTwoRead()))
        return backerror(position);
    if (CheckFlag(kBackBasic | kBackDistance) && !CheckSanSi(backBasic, backDistance))
        return backerror(position);
    if (CheckFlag(kFrontBasic | kFrontDistance) && !CheckSanSi(frontBasic, frontDistance))
        return backerror(position);
    if (CheckFlag(kBackBasic | kBackAux | kFrontBasic | kFrontAux)) {
        if (check2C && !Check2C()) return backerror(position);
        if (!CheckTwoReadHeight()) return backerror(position);
    }
    return position + 1;
}

// The height of the line of sight on the staff, mm, within the limits.
static int SightHeightWithin(const LevelLimit& limit, double x) {
    if (!NotAbove(limit.minSightHeight, x)) {
        MsgBox("读数视线过低");
        return 0;
    }
    if (!NotAbove(x, limit.maxSightHeight)) {
        MsgBox("读数视线过高");
        return 0;
    }
    return 1;
}

int LevelStation::CheckSight4(long v) { return SightHeightWithin(*limit, (double)v * division); }

int LevelStation::CheckSight5(long v) {
    return SightHeightWithin(*limit, (double)v * readingScale);
}

int LevelStation::CheckUDCValue(long upper, long basic, long lower) {
    // The mean of the wires in integer arithmetic, truncated toward zero.
    int32 mean = (int32)((uint32)upper + (uint32)lower) / 2;
    double d = ((double)mean - (double)basic / precisionInv) * division;
    return NotAbove(fabs(d), limit->threeWireDiff);
}

int LevelStation::CheckBackUDC() {
    if (CheckUDCValue(backUpper, backBasic, backLower)) return 1;
    MsgBox("三丝差超限");
    return 0;
}

int LevelStation::CheckFrontUDC() {
    if (CheckUDCValue(frontUpper, frontBasic, frontLower)) return 1;
    MsgBox("三丝差超限");
    return 0;
}

int LevelStation::CheckTwoValue(long a, long b) {
    double d = (double)Sub32(a, b) * readingScale;
    return NotAbove(fabs(d), limit->readingDiff);
}

int LevelStation::CheckBackTwoRead() {
    if (CheckTwoValue(backBasic, backAux)) return 1;
    MsgBox("基辅读数差超限");
    return 0;
}

int LevelStation::CheckFrontTwoRead() {
    if (CheckTwoValue(frontBasic, frontAux)) return 1;
    MsgBox("基辅读数差超限");
    return 0;
}

int LevelStation::CheckTwoReadHeight() {
    int32 units = Sub32(Sub32(frontBasic, backBasic), Sub32(frontAux, backAux));
    double d = (double)units * readingScale;
    if (NotAbove(fabs(d), limit->heightDiffDiff)) return 1;
    MsgBox("基辅所测高差超限");
    return 0;
}

int LevelStation::Check2C(double d) { return NotAbove(fabs(d), limit->max2C / 206.265); }

int LevelStation::Check2C() {
    if (!CheckDistance(backDistance) || !CheckDistance(frontDistance)) return 0;
    double f = (double)Sub32(frontAux, frontBasic) * readingScale / frontDistance;
    double b = (double)Sub32(backAux, backBasic) * readingScale / backDistance;
    double d = (f + b) * 0.5;
    // The station's 2C in arc seconds, for the station screen (as each
    // staff's own 2C before it).
    twoCValue = d * 206.265;
    if (Check2C(d)) return 1;
    MsgBox("2C值超限");
    return 0;
}

int LevelStation::CheckBack2C() {
    if (!CheckDistance(backDistance)) return 0;
    double d = (double)Sub32(backAux, backBasic) * readingScale / backDistance;
    twoCValue = d * 206.265;
    if (Check2C(d)) return 1;
    MsgBox("2C值超限");
    return 0;
}

int LevelStation::CheckFront2C() {
    if (!CheckDistance(frontDistance)) return 0;
    double d = (double)Sub32(frontAux, frontBasic) * readingScale / frontDistance;
    twoCValue = d * 206.265;
    if (Check2C(d)) return 1;
    MsgBox("2C值超限");
    return 0;
}

int LevelStation::CheckSightLength(double d) {
    if (!NotAbove(d, limit->maxSightLength)) return 0;
    if (!IsManual() && !NotAbove(limit->minSightLength, d)) return 0;
    return 1;
}

int LevelStation::CheckBackSightLength() {
    if (CheckSightLength(backDistance)) return 1;
    MsgBox(FormatString("后视距%.2lf超限", backDistance));
    return 0;
}

int LevelStation::CheckFrontSightLength() {
    if (CheckSightLength(frontDistance)) return 1;
    MsgBox(FormatString("前视距%.2lf超限", frontDistance));
    return 0;
}

int LevelStation::CheckLengthDiff() {
    double e = fabs(backDistance - frontDistance) - limit->sightDiff;
    if (e <= 1e-10) return 1;
    MsgBox(FormatString("视距差%.2lf超限", backDistance - frontDistance));
    return 0;
}

int LevelStation::CheckSanSi(double basic, double distance) {
    // Both wires rebuilt from the middle reading in millimetres of length on
    // the staff (readingScale, so that a half-centimetre staff is 3000 mm
    // long, not 1500) and half the stadia interval, D x 5 mm.
    double c = basic * readingScale;
    double h = distance * 10 * 0.5;
    if (!NotAbove(c + h, 3000)) {
        MsgBox("上丝读数冒顶");
        return 0;
    }
    if (!NotAbove(0, c - h)) {
        MsgBox("下丝不在标尺上");
        return 0;
    }
    return 1;
}

int LevelStation::CheckDistance(double d) {
    if (d > 0) return 1;
    MsgBox("视距必须大于0");
    return 0;
}
