// One station (测站) of a leveling line: its ten readings, the order in which
// the observer takes them, the station screen, the checks that test every
// value as soon as it is entered, and the station's height difference and
// record text.
//
// Reading indices (reading orders are strings of these digits):
//   0 back upper wire   1 back lower wire   2 back basic   3 back auxiliary
//   4 back distance     5..9 the same for the front staff.
// With a digital level 2/3 and 7/8 hold the first and second reading of the
// back and front staff, and the level delivers the distances with them.
//
// Readings are in staff units (wires: mm of the staff numbering, scale
// readings: reading units of readingScale mm); distances in metres.
#pragma once

#include "levelinfo.h"
#include "levelproject.h"

class LevelSection;

// The five reading labels, one per reading index mod 5: manual entry and
// digital level.
extern const char* const lvlstr[5];
extern const char* const digitalstr[5];
// The basic and auxiliary readings of red-and-black-face staffs (staff
// constants 4687 and 4787), read by hand: the black and the red face of the
// back staff (indices 2, 3), then of the front staff (7, 8).
extern const char* const redblackstr[4];

// 1 while the value asked for is a front reading (the waiting animation
// points to the front staff), 0 for a back reading.
extern int DrawFlag;

class LevelStation {
  public:
    enum {
        kOrderSize = 10,
        // dataText holds the ten readings: eight 32-bit numbers and two
        // distances of a legal size, with their separators.
        kDataTextSize = 160,
        // extraAttrs holds the point name and remark (24 bytes each, with
        // their attribute names) and the running sums the section appends.
        kExtraAttrsSize = 256,
    };

    LevelStation(LevelProject* project, LevelSection* section);

    // The two order strings for the current limits and reading type into
    // first (12 bytes) and second (11 bytes); both empty for an unknown
    // pattern.
    void MakeOrderStr(char* first, char* second);
    // firstOrder (first != 0) or secondOrder from the digits of `order`;
    // orderLength = its length (at most kOrderSize).
    void SetVarOrder(int first, const char* order);

    // Observes one station. stationIndex: stations already accepted in the
    // section. order/count: an explicit order (null/0: the station's own).
    // backName/frontName replace "后尺"/"前尺" when not null. Returns 1 when
    // every reading was accepted, 0 when the observer went back to the menu
    // or the observation window is closed, and 0 at once when the order
    // holds no reading (CheckOrder).
    int ReadStation(int stationIndex, int* order, int count, char* backName, char* frontName);
    // 1 when the station's own orders hold readings; else tells the observer
    // that the limits' reading order gives none, naming it, and returns 0.
    int CheckOrder();
    // Draws the station screen for reading `index`.
    void DrawStation(int index);
    // The function menu. Returns the index of the item chosen in it (0
    // 返回观测, 1 使用帮助, 2 重测本站, 3 回主菜单, 4 设置前视点名), -1 after
    // Esc; 设置前视点名 puts the point name and remark into extraAttrs when
    // its form is confirmed.
    int ShowSurvyMenu();
    void ShowHelp();
    // Observation-window test and the "剩余..." warning; 0 when observation
    // must stop.
    int ShowCheckTime();
    // Height difference of the station in metres.
    double GetHeight();
    // The ten readings as the record text, into dataText.
    char* SaveToStr();
    // A sight distance as the record text holds it (leveling.h).
    static double StoredDistance(double metres);
    // The stored distance of a pair of stadia wires of this station's staff
    // and instrument.
    double WireDistance(long upper, long lower) const;
    int GetDitigalData(int, int*);

    // ---- checks ----
    // Tests after the value at `position` of `order`; returns the position
    // to ask next (the same position, 0 to restart, or position + 1).
    int CheckStationData(int position, int* order);
    int backerror(int position);
    void SetFlag(int i);
    void ClearFlag(int i);
    int CheckFlag(int mask);
    int CheckSight4(long v);
    int CheckSight5(long v);
    int CheckUDCValue(long upper, long basic, long lower);
    int CheckBackUDC();
    int CheckFrontUDC();
    int CheckTwoValue(long a, long b);
    int CheckBackTwoRead();
    int CheckFrontTwoRead();
    int CheckTwoReadHeight();
    int Check2C(double d);
    int Check2C();
    int CheckBack2C();
    int CheckFront2C();
    int CheckSightLength(double d);
    int CheckBackSightLength();
    int CheckFrontSightLength();
    int CheckLengthDiff();
    int CheckSanSi(double basic, double distance);
    // A sight distance must be positive: the 2C figures divide by it.
    int CheckDistance(double d);

    // 1 when the station's readings are keyed in by hand.
    int IsManual() const;
    // 1 when the section's staffs are red-and-black-face staffs (a constant
    // of 4687 or 4787); asked each time, as the staffs are chosen after the
    // station objects are made.
    int RedBlackStaffs() const;
    // The label of reading `index` after the staff's name.
    const char* Label(int index) const;

    const char* backLabel;
    const char* frontLabel;
    const char* const* labels;
    LevelProject* project;
    double precisionInv;
    double division;
    double readingScale;
    short readTypeCode;
    long backUpper;
    long backLower;
    long backBasic;
    long backAux;
    double backDistance;
    long frontUpper;
    long frontLower;
    long frontBasic;
    long frontAux;
    double frontDistance;
    double staffTemperature;
    int stationError;
    char dataText[kDataTextSize];
    char extraAttrs[kExtraAttrsSize];
    LevelSection* section;
    LevelLimit* limit;
    clsLevelInfo* info;
    int retryCount;
    // Stations accepted before the one being observed (ReadStation's
    // stationIndex): its parity tells which staff stands at the back. An
    // interim check observes earlier stations again.
    int observedIndex;
    void* valuePtr[10];
    // The latest 2C figure of this station in arc seconds (a staff's own,
    // then the station's), shown after "2C:"; 0 until its readings give one.
    double twoCValue;
    int firstOrder[kOrderSize];
    int secondOrder[kOrderSize];
    int orderLength;
    int enteredMask;

  private:
    LevelStation(const LevelStation&);
    LevelStation& operator=(const LevelStation&);
    // Asks the digital level for the reading at `index`; 1 with the reading
    // and its distance stored and their bits set.
    int MeasureDigital(int index);
    // The digital level's keys for reading `index`: 13 once measured, -1,
    // -2 or 22 as the text box gives them, 0 when the window has closed.
    int AskDigital(int index);
};

// Waiting animation while the digital level measures, `elapsedMs` after the
// request: an arrow toward the staff being read ("=>" while DrawFlag is 1,
// the front; "<=" the back) that crosses its half of the middle row once in
// the level's time-out.
void DrawSpendTime(int elapsedMs);

// The row above the last one of the station screen carries two values: the
// section's accumulated distance difference in its first kSumWidth columns
// and the station's 2C in the rest, after a blank.
enum { kSumWidth = 10 };

// Prints `text` at (col, row) in a field of `width` columns and blanks the
// rest of the field, so that a shorter value never shows characters of a
// longer one printed there before. A longer text is cut at a whole GBK
// character.
void PrintField(int col, int row, int width, const char* text);

// `label` and `value` with as many of `decimals` decimals as fit in `width`
// columns, into buf (size bytes); a value too wide even without decimals
// shows as '#'s, never as a number cut short. Returns buf.
char* FitNumber(char* buf, int size, int width, const char* label, double value, int decimals);
