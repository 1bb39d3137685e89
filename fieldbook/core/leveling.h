// The leveling rules of one station, with no screen, file or OS service:
// the field book applies them as the observer works and the office tools
// apply the same ones to what the record file holds, so that both see the
// same numbers.
//
// Readings are staff units as the observer keys them in (wires: mm of the
// staff numbering; scale readings: reading units of readingScale mm);
// distances and heights in metres. Integer arithmetic is 32-bit as on the
// terminal.
#pragma once

// The ten readings of one line of a station, in the order of its record
// text: back basic, back auxiliary, back upper wire, back lower wire, back
// distance, then the same five of the front. Auxiliary readings are kept
// less their staff's constant.
struct StationReadings {
    long backBasic, backAux, backUpper, backLower;
    double backDistance;
    long frontBasic, frontAux, frontUpper, frontLower;
    double frontDistance;
};

// Tolerance of every "within the limit" test on doubles: a value that equals
// its limit exactly passes despite binary rounding.
extern const double kLimitTolerance;

// 1 when |value| <= limit, with kLimitTolerance.
int WithinLimit(double value, double limit);

// value rounded to `digits` decimals (0..15); a dropped part of exactly one
// half rounds to the even neighbour. The decision is made on the value's
// 15-significant-digit decimal form, so a typed 1.005 (held in binary as
// 1.00499999...) counts as a tie and gives 1.00, and 1.015 gives 1.02.
// A value that rounds to zero gives +0, never -0.
double JiouCut(double value, int digits);

// A sight distance (or a sum of them) as the record text holds it: rounded
// to 0.01 m. Every distance is kept so from the moment it is read, derived,
// averaged or summed, so that the checks, the sums, a roll-back and whoever
// reads the record all see the same number.
double StoredDistance(double metres);

// Sight distance in metres read with the stadia wires: (upper - lower wire),
// taken in 32 bits as on the terminal, times `division` mm per unit of the
// staff's numbering / 10 (the multiplication constant 100 applied to the wire
// interval in mm), plus the instrument's additive constant `addConst` m.
double StadiaDistance(long upper, long lower, double division, double addConst);

// Height difference of a station in metres from its basic and auxiliary
// readings: half the sum of both differences, summed in 32 bits as on the
// terminal, times readingScale mm per reading unit.
double StationHeight(long backBasic, long backAux, long frontBasic, long frontAux,
                     double readingScale);

// Constant of the staff at the back (back != 0) or at the front of station
// `number` (from 1), from the constants of the section's back and front
// staff: the staffs leapfrog, so an odd-numbered station has the section's
// back staff at the back, an even-numbered one at the front. Manual entry
// keeps each auxiliary reading less this constant.
long StationStaffConst(long number, int back, long sectionBackConst, long sectionFrontConst);

// 1 when station `number` (from 1) carries the staff temperature: stations
// 1, 6, 11, ... The temperature is asked before such a station, that is
// when the stations already accepted are a multiple of five.
int TemperatureStation(long number);

// Non-zero when the GBK text contains `part`, compared character by
// character (never across a two-byte character).
int GbkContains(const char* text, const char* part);

// ---- grades and line types ----

// Leveling grade. The field book's limits know the national second-order
// grade; LevelProjectLimits is a grade whose limits the project carries.
enum enumLevel {
    LevelNone = 0,  // no grade configured
    LevelFirst = 1,
    LevelSecond = 2,
    LevelThird = 3,
    LevelFourth = 4,
    LevelProjectLimits = 7,
};

// Grade of a grade text: texts containing "二等" (such as "国标二等") give 2;
// "一等" 1, "三等" 3, "四等" 4; texts containing "自定义" or "项目限差" give 7
// (the project's own limits); an empty text (a project never given a grade)
// gives 0; every other text gives 2.
enumLevel GetLevel(const char* text);

// Line type of an observation-mode text: 2 (two lines, left and right, as
// in "单程双转点") for texts containing "双转点", "左右路线" or "双路线";
// every other text, "往返测" included, gives 1 (one line).
unsigned char GetLineType(const char* text);

// The constants of the section's back and front staff (the staffs at the
// back and the front of its odd-numbered stations) from the number of the
// staff standing at the back at station 1: the project's second staff when
// it bears that staff's number, else the first.
void SectionStaffConsts(const char* backStaffNo, const char* staff2No, long staff1Const,
                        long staff2Const, long* backConst, long* frontConst);

// 1 when an instrument's readings are keyed in by hand (an optical level):
// its read type begins with "输" (the field book's own is "输入读数"); any
// other read type is a digital level's. readTypeCode is GbkCharCode of the
// read type.
int ManualReadCode(short readTypeCode);
// The same of the read type's GBK text.
int ManualReadType(const char* readType);

// Millimetres per reading unit: the staff's division over the instrument's
// reading units per mm; 0 when the instrument gives none.
double ReadingScale(double division, double precisionInv);

// DDD.MMSSs to decimal degrees; the sign applies to the whole angle. The
// angle is read from its "%09.5f" text: degrees, two digits of minutes,
// then seconds with their tenths. A value that is not finite or not below
// 1e9 in size is returned as it is.
double TransAngle(double x);
// The same into *degrees; 1 when the minutes are below 60 and the seconds
// below 60, so that the text was an angle.
int AngleDegrees(double x, double* degrees);
