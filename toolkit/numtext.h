// Numbers as text, the same on the terminal and in any host process.
//
// The terminal writes and reads numbers with a decimal point, whatever the
// observer's settings; a host process (the simulator, the tests, the office
// tools) may run under a locale with a decimal comma, where the C library
// would write "3,25" and read "2.5" as 2. Terminal code therefore converts
// numbers only through these routines. They are this project's own, not the
// C library's: they give the bytes the C library gives in the "C" locale
// (doubles correctly rounded, ties to even), with these limits (and errno
// left alone):
//  - qz_strtod reads decimal numbers, "inf", "infinity" and "nan"; no
//    hexadecimal ("0x1A" reads as 0, ending at the 'x'). Of more than 40
//    significant digits, the ones after the 40th count only as being non-zero.
//  - The formatter's conversions are d i u o x X c s p f F e E g G and %%,
//    with the flags "-+ #0", width and precision (digits or '*') and the sizes
//    hh h l ll L q j z t; %n is not one (written as it stands). Decimals of
//    f, e and g beyond the 60th are written as zeros.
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
