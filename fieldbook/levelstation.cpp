// The station: reading orders, the reading loop, the station screen, the
// window warning and the record text. The checks are in stationcheck.cpp,
// the digital level's line in digitallevel.cpp.
#include "levelstation.h"
#include "recordschema.h"
#include "recordline.h"
#include "numtext.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "armiobase.h"
#include "digitallevel.h"
#include "htform.h"
#include "htmenu.h"
#include "levelsection.h"
#include "leveltime.h"
#include "msgbox.h"
#include "qzlibex.h"
#include "timefmt.h"

const char* const lvlstr[5] = {"上丝", "下丝", "基本分划", "辅助分划", "距离"};
const char* const digitalstr[5] = {"", "", "第一次", "第二次", ""};
const char* const redblackstr[4] = {"后视黑面读数", "后视红面读数", "前视黑面读数", "前视红面读数"};
int DrawFlag = 0;

namespace {

enum { kBoxChars = 8 };

// A whole integer reading: optional sign and digits, within 32 bits.
int ParseReading(const char* text, long* out) {
    const char* p = text;
    int negative = 0;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (!*p) return 0;
    long long v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        v = v * 10 + (*p - '0');
        if (v > 2147483647LL) return 0;
    }
    *out = (long)(negative ? -v : v);
    return 1;
}

// A distance: optional sign, digits with at most one point, at least one
// digit. Read with qzlib's own conversion, which no host locale changes, and
// kept as the record keeps it.
int ParseDistance(const char* text, double* out) {
    const char* p = text;
    if (*p == '-' || *p == '+') ++p;
    int digits = 0, points = 0;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9')
            ++digits;
        else if (*p == '.' && ++points == 1)
            continue;
        else
            return 0;
    }
    if (!digits) return 0;
    *out = LevelStation::StoredDistance(_atof((char*)text));
    return 1;
}

}  // namespace

LevelStation::LevelStation(LevelProject* p, LevelSection* s) {
    memset((void*)this, 0, sizeof *this);
    long* readings[] = {&backUpper,  &backLower,  &backBasic,  &backAux,  0,
                        &frontUpper, &frontLower, &frontBasic, &frontAux, 0};
    for (int i = 0; i < 10; ++i) valuePtr[i] = readings[i];
    valuePtr[4] = &backDistance;
    valuePtr[9] = &frontDistance;

    project = p;
    section = s;
    limit = p ? &p->limit : 0;
    info = s ? &s->info : 0;
    readTypeCode = p ? p->instrument.readTypeCode : 0;
    if (p) {
        division = p->staff.division;
        precisionInv = p->instrument.precisionInv;
    }
    readingScale = ReadingScale(division, precisionInv);
    backLabel = "后尺";
    frontLabel = "前尺";
    labels = IsManual() ? lvlstr : digitalstr;

    char first[12], second[11];
    memset(first, 0, sizeof first);
    memset(second, 0, sizeof second);
    MakeOrderStr(first, second);
    SetVarOrder(1, first);
    SetVarOrder(0, second);
}

int LevelStation::IsManual() const { return ManualReadCode(readTypeCode); }

int LevelStation::RedBlackStaffs() const {
    if (!section) return 0;
    long b = section->backStaffConst, f = section->frontStaffConst;
    return b == 4687 || b == 4787 || f == 4687 || f == 4787;
}

const char* LevelStation::Label(int index) const {
    int basicOrAux = index % 5 == 2 || index % 5 == 3;
    if (IsManual() && basicOrAux && RedBlackStaffs())
        return redblackstr[(index >= 5 ? 2 : 0) + index % 5 - 2];
    return labels[index % 5];
}

void LevelStation::MakeOrderStr(char* first, char* second) {
    first[0] = second[0] = 0;
    if (!limit) return;
    const char* pattern = limit->readOrder;
    int direct = limit->isDirectDistance;
    int column = !IsManual() ? 2 : direct ? 1 : 0;
    // Rows BB, BF, aB; for each: manual with stadia, manual with direct
    // distances, digital level; first order, then second.
    static const char* const orders[3][3][2] = {
        {{"01235678", "01235678"}, {"423978", "423978"}, {"2378", "2378"}},
        {{"01275683", "01275683"}, {"427983", "427983"}, {"2783", "2783"}},
        {{"01275683", "56720138"}, {"427983", "972438"}, {"2783", "7238"}},
    };
    int row = ReadOrderPattern(pattern);
    if (row < 0) return;
    strcpy(first, orders[row][column][0]);
    strcpy(second, orders[row][column][1]);
}

void LevelStation::SetVarOrder(int first, const char* order) {
    int* dest = first ? firstOrder : secondOrder;
    int n = 0;
    for (; order && order[n] && n < kOrderSize; ++n) dest[n] = order[n] - '0';
    orderLength = n;
}

int LevelStation::MeasureDigital(int index) {
    LevelMeasurement m;
    int result = RequestLevelMeasurement(&m, DrawSpendTime);
    double units = readingScale > 0 ? m.readingMm / readingScale : 0;
    if (result == LevelOk && !(fabs(units) < 2147483647.0)) result = LevelGarbled;
    if (result != LevelOk) {
        MsgBox(LevelResultText(result));
        return 0;
    }
    *(long*)valuePtr[index] = (long)floor(units + 0.5);
    int distance = index < 5 ? 4 : 9;
    // The level gives 0.00001 m; the record keeps 0.01 m.
    *(double*)valuePtr[distance] = StoredDistance(m.distanceM);
    SetFlag(index);
    SetFlag(distance);
    return 1;
}

int LevelStation::AskDigital(int index) {
    // The window is tested once per prompt, as for a typed value.
    if (!ShowCheckTime()) return 0;
    for (;;) {
        int key = pda.GetChar();
        if (key == KeyEnter || key == '0') {
            if (MeasureDigital(index)) return KeyEnter;
            DrawStation(index);
            continue;
        }
        if (key == KeyEsc || key == '1') return -1;
        if (key == '2') return -2;
        if (key == KeyFunction || key == '3') return KeyFunction;
        ShowHelp();
    }
}

int LevelStation::CheckOrder() {
    if (orderLength > 0) return 1;
    MsgBox(FormatString("读数顺序模式\"%s\"没有可观测的读数,请检查项目的限差设置",
                        limit ? limit->readOrder : ""));
    return 0;
}

int LevelStation::ReadStation(int stationIndex, int* order, int count, char* backName,
                              char* frontName) {
    // A station without a single reading would be accepted as it stands.
    if (order ? count <= 0 : !CheckOrder()) return 0;
    extraAttrs[0] = 0;
    backLabel = backName ? backName : "后尺";
    frontLabel = frontName ? frontName : "前尺";
    int manual = IsManual();
    labels = manual ? lvlstr : digitalstr;
    if (!order) {
        int second = stationIndex % 2 != 0;
        if (limit && limit->isBackReverse && section && section->forward == 0) second = !second;
        order = second ? secondOrder : firstOrder;
    }
    if (count == 0) count = orderLength;
    if (count > kOrderSize) count = kOrderSize;

    retryCount = stationError = enteredMask = 0;
    // The 2C shown is this station's: none until its readings give one.
    twoCValue = 0;
    observedIndex = stationIndex;
    int position = 0;
    htTextBox box(kBoxChars, 0, 0, 0, 0, TextBoxNumber);
    while (position < count) {
        int index = order[position];
        if (index < 0 || index > 9) return 0;
        DrawStation(index);
        int key;
        if (!manual) {
            DrawFlag = index > 4 ? 1 : 0;
            key = AskDigital(index);
            if (key == 0) return 0;
        } else {
            if (!ShowCheckTime()) return 0;
            box.SetValue("");
            key = box.Run(2, (pda.ScreenCols - kBoxChars) / 2 + 1, kBoxChars + 1, 1, true, true);
            // Only a text that is wholly a number is taken: a sign or a point
            // alone would otherwise leave the previous station's value in the
            // reading, to be tested and stored as if typed.
            int read = index == 4 || index == 9
                           ? ParseDistance(box.buffer, (double*)valuePtr[index])
                           : ParseReading(box.buffer, (long*)valuePtr[index]);
            if (key == KeyEnter && !read) {
                MsgBox(index == 4 || index == 9 ? "请输入数字" : "读数必须为整数");
                continue;
            }
        }
        if (key == KeyFunction) {
            int item = ShowSurvyMenu();
            if (item == 1)
                ShowHelp();
            else if (item == 2)
                key = -1;
            else if (item == 3)
                key = -2;
            pda.DrawBox(1, pda.FontHeight, pda.ScreenWidth - 1, 2 * pda.FontHeight - 1, 0);
        }
        if (key == -2) {
            if (MsgBox("确定返回主菜单?", MsgBoxOkCancel, "返回主菜单", 0, 0, 0, 0) == KeyEnter)
                return 0;
            continue;
        }
        if (key == -1) {
            if (MsgBox("确定重测当前测站?", MsgBoxOkCancel, "重测本站确认", 0, 0, 0, 0) ==
                KeyEnter) {
                enteredMask = 0;
                position = 0;
            }
            continue;
        }
        if (key != KeyEnter) continue;
        int next = CheckStationData(position, order);
        if (next == position) {
            ++retryCount;
            ClearFlag(index);
            if (index == (manual ? 0 : 2)) ClearFlag(4);
            if (index == (manual ? 5 : 7)) ClearFlag(9);
        } else {
            retryCount = 0;
            if (next == 0) enteredMask = 0;
            position = next;
        }
    }
    return 1;
}

void LevelStation::DrawStation(int index) {
    int fh = pda.FontHeight, fw = pda.FontWidth;
    int w = pda.ScreenWidth, h = pda.ScreenHeight;
    int rows = pda.ScreenRows, cols = pda.ScreenCols;
    pda.DrawBox(0, 0, w - 1, fh - 1, 0);
    pda.DrawBox(0, 2 * fh, w - 1, h - 2 * fh - 1, 0);

    // The level on its tripod in the middle, the staffs at the edges.
    int cx = w / 2, iy = h / 2 - fh / 2;
    int half = fw * 3 / 2;
    pda.DrawRect(cx - half, iy - 3, cx + half, iy + 3, 1);
    int foot = h - 2 * fh - fh - 2;
    pda.DrawLine(cx, iy + 3, cx - fw, foot, 1);
    pda.DrawLine(cx, iy + 3, cx, foot, 1);
    pda.DrawLine(cx, iy + 3, cx + fw, foot, 1);
    int staffHalf = fh * 7 / 4;
    pda.DrawRect(2, iy - staffHalf, 6, iy + staffHalf, 1);
    pda.DrawRect(w - 7, iy - staffHalf, w - 3, iy + staffHalf, 1);
    pda.Print(2, rows - 2, backLabel, 1);
    int frontCol = cols - (int)strlen(frontLabel);
    pda.Print(frontCol > 1 ? frontCol : 1, rows - 2, frontLabel, 1);

    // The sight of the reading asked for.
    int front = index >= 5;
    int x0 = front ? cx + half : cx - half;
    int x1 = front ? w - 8 : 7;
    int rise = fh * 5 / 4;
    switch (index % 5) {
        case 0:
            pda.DrawLine(x0, iy, x1, iy - rise, 1);
            break;
        case 1:
            pda.DrawLine(x0, iy, x1, iy + rise, 1);
            break;
        case 2:
            pda.DrawLine(x0, iy, x1, iy, 1);
            break;
        case 3:
            pda.DrawLine(x0, iy - 2, x1, iy - 2, 1);
            pda.DrawLine(x0, iy + 2, x1, iy + 2, 1);
            break;
        default:
            pda.DrawLine(x0, iy, x1, iy - rise, 1);
            pda.DrawLine(x0, iy, x1, iy + rise, 1);
            break;
    }

    char clock[20];
    pda.Print(cols - 4, rows, sz_getformattime("%H:%M", clock), 0);

    if (!IsManual()) {
        pda.PrintAlign(3, "0测量3菜单", AlignCenter, 1);
        // The frame hugs the ten columns of the text, the line parts "0测量"
        // from "3菜单".
        int margin = (cols - 10) / 2;
        int left = margin * fw - 1, right = (cols - margin) * fw;
        int middle = (margin + 5) * fw;
        pda.DrawRect(left, 2 * fh, right, 3 * fh - 1, 1);
        pda.DrawLine(middle, 2 * fh, middle, 3 * fh - 1, 1);
    }

    char title[48];
    qz_snprintf(title, sizeof title, "%s%s", front ? frontLabel : backLabel, Label(index));
    pda.PrintAlign(1, title, AlignCenter, 1);

    if (IsManual() && project && project->instrument.isCheck2C == 1) {
        char text[40];
        int width = cols - kSumWidth;
        PrintField(kSumWidth + 1, rows - 1, width,
                   FitNumber(text, sizeof text, width, " 2C:", twoCValue, 2));
    }

    pda.DrawRect(0, 0, w - 1, h - 1, 1);
    pda.DrawRect(0, 0, w - 1, 2 * fh, 1);
    pda.DrawRect(0, h - 2 * fh, w - 1, h - 1, 1);
}

int LevelStation::ShowSurvyMenu() {
    htMenu menu(5, false);
    menu.SetTitle("功能菜单");
    menu.AddItem(4, "返回观测", "使用帮助", "重测本站", "回主菜单");
    if (BeginsWith(backLabel, "后")) menu.AddItem("设置前视点名");
    const char* chosen = menu.Run(3, 7);
    // The index of this menu's own choice: the point-name form below runs
    // menus of its own, which change the last menu key of the module.
    int item = menu.selected;
    if (!chosen || !BeginsWith(chosen, "设")) return item;

    char name[25] = "", remark[25] = "无";
    htForm form;
    form.AddFull(24, "", "照准点名", CheckRecordText, 0, TextBoxText)->BindVar(name);
    form.AddFull(24, "无", "备注", CheckRecordText, 0, TextBoxText)->BindVar(remark);
    if (form.Run("设置照准点名信息") != htForm::Done) return item;
    // Both texts passed the box checks, so neither holds a quote; the
    // attributes fit in extraAttrs with room for the section's sums.
    qz_snprintf(extraAttrs, sizeof extraAttrs, " %s=\"%s\" %s=\"%s\"",
                AttrName(kStationElement, kStationPoint), name,
                AttrName(kStationElement, kStationRemark), remark);
    return item;
}

void LevelStation::ShowHelp() {
    if (IsManual())
        MsgBox("输入-1重测本站,输入-2返回菜单,功能键切换输入法,帮助键显示帮助信息.");
    else
        MsgBox(
            "Enter或者0键观测,Esc或1键重测本站,2返回菜单,功能键或3键显示菜单,其它键显示帮助信息.");
}

int LevelStation::ShowCheckTime() {
    if (!limit || !limit->isCheckTime) return 1;
    if (!section) return 1;
    if (!section->CheckTime()) return 0;
    if (section->nightMode) return 1;
    if (!section->timeWindows) return 1;
    char now[20];
    int day = 0, hour = 0, minute = 0, second = 0;
    sscanf(sz_getformattime("%d %H %M %S", now), "%d %d %d %d", &day, &hour, &minute, &second);
    int minutes = hour * 60 + minute;
    int end = section->timeWindows->amEnd;
    if (end <= minutes) end = section->timeWindows->pmEnd;
    int left = end - minutes;
    if (left > 15) return 1;
    // The window test lets observation go on only while the current minute
    // lies before the window's end, so the last minute has left = 1: it
    // shows the seconds that remain of it.
    int seconds = left <= 1;
    if (seconds) left = left * 60 - second;
    char text[32];
    qz_snprintf(text, sizeof text, "剩余%d%s", abs(left), seconds ? "秒" : "分");
    pda.Print(pda.ScreenCols - 7, pda.ScreenRows, text, 0);
    MsgBox(text);
    return 1;
}

double LevelStation::GetHeight() {
    return StationHeight(backBasic, backAux, frontBasic, frontAux, readingScale);
}

double LevelStation::StoredDistance(double metres) { return ::StoredDistance(metres); }

double LevelStation::WireDistance(long upper, long lower) const {
    double addConst = project ? project->instrument.addConst : 0;
    return StoredDistance(StadiaDistance(upper, lower, division, addConst));
}

char* LevelStation::SaveToStr() {
    qz_snprintf(dataText, sizeof dataText, "%ld %ld %ld %ld %.2lf %ld %ld %ld %ld %.2lf", backBasic,
                backAux, backUpper, backLower, backDistance, frontBasic, frontAux, frontUpper,
                frontLower, frontDistance);
    return dataText;
}

int LevelStation::GetDitigalData(int, int*) { return 1; }

void DrawSpendTime(int elapsedMs) {
    int half = pda.ScreenCols / 2;
    int span = half - 3 > 0 ? half - 3 : 1;
    // The arrow walks once across its half of the row in the time the level
    // is given to answer, a step every kLevelTimeoutMs / span: where it
    // stands shows how much of that time has gone, on any terminal (the
    // device's halt count is its uptime, of no use for the steps).
    int part = elapsedMs < 0 ? 0 : elapsedMs >= kLevelTimeoutMs ? kLevelTimeoutMs - 1 : elapsedMs;
    int off = part * span / kLevelTimeoutMs + 2;
    int row = pda.ScreenRows / 2 + 1;
    // The track is cleared first: the arrow is not left where it stood.
    if (DrawFlag == 1) {
        PrintField(half + 2, row, span + 2, "");
        pda.Print(half + off, row, "=>", 1);
    } else {
        PrintField(half - span - 1, row, span + 2, "");
        pda.Print(half - off, row, "<=", 1);
    }
    pda.Refresh();
}

void PrintField(int col, int row, int width, const char* text) {
    char field[64];
    if (width > (int)sizeof field - 1) width = (int)sizeof field - 1;
    if (width <= 0) return;
    if (!text) text = "";
    int n = GbkFitLength(text, width);
    memcpy(field, text, (size_t)n);
    memset(field + n, ' ', (size_t)(width - n));
    field[width] = 0;
    pda.Print(col, row, field, 1);
}

char* FitNumber(char* buf, int size, int width, const char* label, double value, int decimals) {
    for (int d = decimals; d >= 0; --d) {
        int n = qz_snprintf(buf, (size_t)size, "%s%.*lf", label, d, value);
        if (n >= 0 && n <= width && n < size) return buf;
    }
    int n = qz_snprintf(buf, (size_t)size, "%s", label);
    if (n < 0 || n >= size) n = size - 1;
    while (n < width && n < size - 1) buf[n++] = '#';
    buf[n] = 0;
    return buf;
}
