// Date and time texts from the device clock.
#include "timefmt.h"

#include <stdarg.h>
#include <stdio.h>

#include "numtext.h"
#include "qzlib.h"

// GetTime fills this one shared struct and hands out its address, so each call overwrites what
// earlier callers were given; tm_year and tm_mon hold the clock's values as they come.
struct tm TheTime;
char strTime[40];

int GetTime(struct tm** out) {
    TheTime.tm_year = (int)_GetYear();
    TheTime.tm_mon = _GetMonth();
    TheTime.tm_mday = _GetDay();
    TheTime.tm_hour = _GetHour();
    TheTime.tm_min = _GetMin();
    TheTime.tm_sec = _GetSec();
    if (out) *out = &TheTime;
    return 1;
}

// Both texts are written without zero padding, e.g. "9:5:0" and "2024-3-7", and the time is set
// before the date; the result is 0 only for a null t.
int SetTime(const struct tm* t) {
    if (!t) return 0;
    char text[40];
    qz_snprintf(text, sizeof text, "%d:%d:%d", t->tm_hour, t->tm_min, t->tm_sec);
    _SetTime(text);
    qz_snprintf(text, sizeof text, "%d-%d-%d", t->tm_year, t->tm_mon, t->tm_mday);
    _SetDate(text);
    return 1;
}

namespace {

// Indexed by n and n - 1, so Digits needs n in 1..4.
const int kPowers[] = {1, 10, 100, 1000, 10000};

// Writes v as exactly n digits (1..4) at out; returns the end.
char* Digits(char* out, int v, int n) {
    if (v < 0) v = 0;
    // Higher digits are dropped and short values zero-filled: v = 7, n = 2 gives "07"; v = 2024, n
    // = 2 gives "24".
    for (int k = n; k >= 1; --k) *out++ = (char)('0' + (v % kPowers[k]) / kPowers[k - 1]);
    return out;
}

}  // namespace

// "%0" copies a string argument (null copies nothing), and "%1".."%4" write an int as that many
// digits; any other '%' is copied as it stands. The result is always 0.
int strfmt(char* dst, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* out = dst;
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            *out++ = *f;
            continue;
        }
        char d = f[1];
        if (d == '0') {
            const char* s = va_arg(args, const char*);
            while (s && *s) *out++ = *s++;
            ++f;
        } else if (d >= '1' && d <= '4') {
            out = Digits(out, va_arg(args, int), d - '0');
            ++f;
        } else {
            *out++ = '%';  // the next byte, if any, is copied on the next turn
        }
    }
    *out = '\0';
    va_end(args);
    return 0;
}

unsigned qz_strftime(char* buf, unsigned size, const char* format, const struct tm* t) {
    if (!buf || size == 0) return 0;
    // Static, so every call shares it; 26 bytes is ample for the longest piece, four digits.
    static char scratch[26];  // one directive's text
    unsigned len = 0;
    for (const char* f = format ? format : ""; *f; ++f) {
        const char* piece = scratch;
        if (*f != '%') {
            scratch[0] = *f;
            scratch[1] = '\0';
        } else if (f[1] == '\0') {
            scratch[0] = '%';  // a '%' ending the format is copied alone
            scratch[1] = '\0';
        } else {
            ++f;
            switch (*f) {
                case 'Y':
                    strfmt(scratch, "%4", t->tm_year + 1900);
                    break;
                case 'y':
                    // Adding 100 before the second modulo keeps a negative year in 0..99, e.g. -1
                    // gives (-1 + 100) % 100 = 99.
                    strfmt(scratch, "%2", (t->tm_year % 100 + 100) % 100);
                    break;
                case 'm':
                    strfmt(scratch, "%2", t->tm_mon + 1);
                    break;
                case 'd':
                    strfmt(scratch, "%2", t->tm_mday);
                    break;
                case 'H':
                    strfmt(scratch, "%2", t->tm_hour);
                    break;
                case 'M':
                    strfmt(scratch, "%2", t->tm_min);
                    break;
                case 'S':
                    strfmt(scratch, "%2", t->tm_sec);
                    break;
                case '%':
                    scratch[0] = '%';
                    scratch[1] = '\0';
                    break;
                // An unknown directive is copied as its two characters, e.g. "%q".
                default:
                    scratch[0] = '%';
                    scratch[1] = *f;
                    scratch[2] = '\0';
                    break;
            }
        }
        for (; *piece; ++piece) {
            // When the text does not fit, buf keeps what fit, terminated, and the result is 0.
            // With size 5, "%Y%m" fills four digits and then stops at the first month digit.
            if (len >= size - 1) {
                buf[size - 1] = '\0';
                return 0;
            }
            buf[len++] = *piece;
        }
    }
    // An empty result also returns 0, so 0 alone does not tell truncation apart.
    buf[len] = '\0';
    return len;
}

char* sz_getformattime(const char* format, char* buf) {
    struct tm* t;
    GetTime(&t);
    // buf must hold 20 bytes; a longer text is cut short, and the length is ignored.
    qz_strftime(buf, 20, format, t);
    return buf;
}
