// newlocale and uselocale (POSIX 2008) are also in the terminal's C library.
#if !defined(_POSIX_C_SOURCE) || _POSIX_C_SOURCE < 200809L
#undef _POSIX_C_SOURCE
#define _POSIX_C_SOURCE 200809L
#endif

#include "numtext.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

#ifdef LC_GLOBAL_LOCALE
// Runs the calling thread in the "C" locale while it lives. On the terminal
// that is the locale in force anyway.
class CLocale {
  public:
    CLocale() : old_(Use(C())) {}
    ~CLocale() { Use(old_); }

  private:
    static locale_t C() {
        static locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
        return c;
    }
    static locale_t Use(locale_t l) { return l ? uselocale(l) : (locale_t)0; }
    CLocale(const CLocale&);
    CLocale& operator=(const CLocale&);
    locale_t old_;
};
#else
// A C library without per-thread locales (the Windows run-time of the
// office tool's Windows build): the programs built on it never change the
// process's locale from the "C" locale it starts in.
class CLocale {
  public:
    CLocale() {}
    ~CLocale() {}
};
#endif

}  // namespace

double qz_atof(const char* text) { return qz_strtod(text, 0); }

double qz_strtod(const char* text, char** end) {
    CLocale c;
    return strtod(text, end);
}

long qz_strtol32(const char* text, char** end, int base) {
    long v;
    {
        CLocale c;
        v = strtol(text, end, base);
    }
    // strtol clamps to the range of a long; on the terminal that range is
    // 32 bits.
    if (v > 2147483647L) return 2147483647L;
    if (v < -2147483647L - 1) return -2147483647L - 1;
    return v;
}

long qz_atol(const char* text) { return qz_strtol32(text, 0, 10); }

int qz_atoi(const char* text) { return (int)qz_strtol32(text, 0, 10); }

int qz_vsnprintf(char* buf, size_t size, const char* format, va_list args) {
    CLocale c;
    return vsnprintf(buf, size, format, args);
}

int qz_snprintf(char* buf, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = qz_vsnprintf(buf, size, format, args);
    va_end(args);
    return n;
}

int qz_vsprintf(char* buf, const char* format, va_list args) {
    CLocale c;
    return vsprintf(buf, format, args);
}
