// Numbers as text, the same on the terminal and in any host process.
//
// The terminal's C library always works in the "C" locale: a decimal point
// is '.', whatever the observer's settings. On a host (the simulator, the
// tests) the process may run under a locale with a decimal comma, where the
// C library would write "3,25" and read "2.5" as 2. Terminal code therefore
// converts numbers only through these routines, which behave exactly like
// their standard namesakes in the "C" locale, whatever locale the calling
// thread or process has.
#pragma once

#include <stdarg.h>
#include <stddef.h>

double qz_atof(const char* text);
double qz_strtod(const char* text, char** end);
// 32-bit like the terminal's strtol: a value beyond the range is clamped to
// -2147483648 or 2147483647 (as strtol clamps to the range of a long there).
long qz_strtol32(const char* text, char** end, int base);
long qz_atol(const char* text);
int qz_atoi(const char* text);

int qz_vsnprintf(char* buf, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int qz_snprintf(char* buf, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int qz_vsprintf(char* buf, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
