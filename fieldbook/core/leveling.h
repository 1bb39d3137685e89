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
