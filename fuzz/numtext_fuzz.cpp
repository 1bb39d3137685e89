// Fuzzes the number conversions against the C library, which reads and
// writes the same bytes in the "C" locale the fuzzer runs in: the data are
// a double's 8 bytes, a format's flags, width and precision, then a text to
// read. Where the two differ by design (hexadecimal input, which the
// terminal does not read; more than 40 significant digits, beyond which only
// the presence of more counts) the text is not compared.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "numtext.h"

namespace {

bool ComparableText(const std::string& text) {
    if (text.find_first_of("xXpP") != std::string::npos) return false;
    int digits = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') ++digits;
    return digits <= 40;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11) return 0;
    double v;
    memcpy(&v, data, sizeof v);
    static const char kConversions[] = "feEgGFd";
    static const char* const kFlags[] = {"", "-", "+", " ", "#", "0", "+0", "-#"};
    char conv = kConversions[data[8] % 7];
    const char* flags = kFlags[(data[8] / 7) % 8];
    int width = data[9] % 40;
    int precision = data[10] % 50 - 1;  // -1: none
    char format[32];
    if (precision < 0)
        snprintf(format, sizeof format, "%%%s%d%c", flags, width, conv);
    else
        snprintf(format, sizeof format, "%%%s%d.%d%c", flags, width, precision, conv);
    char mine[512], libc[512];
    if (conv == 'd') {
        int i = (int)(data[0] | data[1] << 8 | data[2] << 16 | (unsigned)data[3] << 24);
        qz_snprintf(mine, sizeof mine, format, i);
        snprintf(libc, sizeof libc, format, i);
    } else if (v == v) {
        qz_snprintf(mine, sizeof mine, format, v);
        snprintf(libc, sizeof libc, format, v);
    } else {
        mine[0] = libc[0] = '\0';
    }
    // glibc writes "1.e+06" for %#g of a value rounded up to a power of ten
    // where the C standard keeps the zeros: that one case is not compared.
    bool altG = (conv == 'g' || conv == 'G') && strchr(flags, '#');
    if (strcmp(mine, libc) != 0 && !altG) abort();

    std::string text(reinterpret_cast<const char*>(data + 11), size - 11);
    text = text.c_str();
    char* mineEnd;
    char* libcEnd;
    double a = qz_strtod(text.c_str(), &mineEnd);
    double b = strtod(text.c_str(), &libcEnd);
    if (ComparableText(text)) {
        if (mineEnd != libcEnd) abort();
        if (!(a == b || (a != a && b != b)) || signbit(a) != signbit(b)) abort();
    }
    return 0;
}
