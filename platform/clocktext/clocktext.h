// The clock text "YYYY-MM-DD HH:MM:SS" that sets a simulated terminal's
// clock: the simulator's --clock, hcsim's --clock and the set-clock request
// that hcsim answers. One parser; two readings of the fields, because the
// two simulated terminals keep their clocks differently:
//
// - ParseClockAsUtc: the simulated terminal OS keeps the terminal's local
//   time as seconds counted as if it were UTC (the terminal has no time
//   zone), so the fields are taken as they stand, whatever the host's zone
//   and its summer time.
// - ParseClockAsLocal: hcsim keeps its clock as an offset from the host
//   clock and shows it in the host's zone, so the fields are the host's
//   local time.
//
// Header-only and free of both sides' code, so that the terminal's
// simulated OS and the PC side's firmware both use it.
#pragma once

#include <cstdio>
#include <ctime>

namespace clocktext {

struct ClockFields {
    int year, month, day, hour, minute, second;
};

// Reads "YYYY-MM-DD HH:MM:SS": at most 4 digits for the year and 2 for the
// others, nothing after the seconds; year 1970 to 2099 and a date that
// exists (2026-02-30 does not). False, with *out unchanged, otherwise.
inline bool ParseClockFields(const char* text, ClockFields* out) {
    ClockFields f;
    char tail;
    if (text == nullptr || std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &f.year, &f.month, &f.day,
                                       &f.hour, &f.minute, &f.second, &tail) != 6)
        return false;
    if (f.year < 1970 || f.year > 2099 || f.month < 1 || f.month > 12 || f.day < 1 || f.hour < 0 ||
        f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59)
        return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = f.year % 4 == 0 && (f.year % 100 != 0 || f.year % 400 == 0);
    if (f.day > kDays[f.month - 1] + (f.month == 2 && leap ? 1 : 0)) return false;
    *out = f;
    return true;
}

inline std::tm ToTm(const ClockFields& f) {
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    return tm;
}

// The fields as seconds since 1970 counted as UTC.
inline bool ParseClockAsUtc(const char* text, time_t* out) {
    ClockFields f;
    if (!ParseClockFields(text, &f)) return false;
    std::tm tm = ToTm(f);
    *out = timegm(&tm);
    return true;
}

// The fields as the host's local time (summer time as the host's rules say).
inline bool ParseClockAsLocal(const char* text, time_t* out) {
    ClockFields f;
    if (!ParseClockFields(text, &f)) return false;
    std::tm tm = ToTm(f);
    tm.tm_isdst = -1;
    time_t t = std::mktime(&tm);
    if (t == static_cast<time_t>(-1)) return false;
    *out = t;
    return true;
}

}  // namespace clocktext
