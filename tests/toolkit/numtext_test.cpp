// The number conversions against the host C library in the "C" locale: the
// terminal's texts must be the bytes a C library writes and reads, rounded
// the same way, for every double.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

#include "numtext.h"

namespace {

// The test process runs in the "C" locale, as the oracle needs.
std::string Mine(const char* format, double v) {
    // The 512-byte buffer holds the longest text these formats make: "%.40f" of about 1.8e308 is
    // 309 integer digits, a point and 40 decimals, about 350 bytes, so both sides are compared
    // whole and never cut.
    char text[512];
    qz_snprintf(text, sizeof text, format, v);
    return text;
}
// The host snprintf is the oracle: the same format, value and buffer size as Mine, so any
// difference is in qz_snprintf alone.
std::string Libc(const char* format, double v) {
    char text[512];
    snprintf(text, sizeof text, format, v);
    return text;
}

// memcpy puts the 64 bits into a double as they are, so any pattern comes through, including
// subnormals, infinities and NaNs.
double FromBits(uint64_t bits) {
    double v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

// Every floating format the field book writes, and the flags around them.
const char* const kFloatFormats[] = {"%f",      "%lf",     "%.2lf",    "%.5lf",  "%.4lf", "%lg",
                                     "%.14e",   "%12.1lf", "%5.2lf",   "%09.5f", "%.0f",  "%#.0f",
                                     "%+.3f",   "% .1e",   "%-12.4g|", "%.17g",  "%G",    "%.40f",
                                     "%010.3e", "%.0e",    "%e"};

// Values where rounding goes wrong when done in floating point: ties that
// are exact in binary, and decimals that lie just below or above a tie.
const double kEdges[] = {0,
                         -0.0,
                         0.5,
                         1.5,
                         2.5,
                         0.125,
                         0.375,
                         2.675,
                         1.005,
                         0.05,
                         9.5,
                         99.5,
                         999999.5,
                         9.9999995,
                         0.1,
                         0.3,
                         1e-5,
                         1e15,
                         1e16,
                         1e17,
                         1e21,
                         1e22,
                         1e23,
                         1e300,
                         -1e-300,
                         5e-324,
                         2.2250738585072014e-308,
                         1.7976931348623157e308,
                         123456.789,
                         0.00001234,
                         -3.25,
                         1.0 / 0.0,
                         -1.0 / 0.0};

TEST(NumText, FloatingFormatsMatchTheCLibrary) {
    // A fixed seed gives the same random values on every run, so a failure found here repeats.
    std::mt19937_64 random(20261213);
    for (const char* format : kFloatFormats) {
        // Every failure inside this loop iteration is reported with the format that caused it.
        SCOPED_TRACE(format);
        // EXPECT reports every failing edge value; the random checks below use ASSERT, so the
        // first mismatch ends the test instead of flooding 1500 reports.
        for (double v : kEdges) EXPECT_EQ(Mine(format, v), Libc(format, v)) << v;
        // Any bit pattern, and decimals of a field book's size.
        for (int i = 0; i < 1500; ++i) {
            double v = FromBits(random());
            // Only NaN compares unequal to itself, so NaN patterns are skipped here; NaN output is
            // checked once, against a fixed text, below.
            if (v == v) {
                ASSERT_EQ(Mine(format, v), Libc(format, v)) << v;
            }
            // An integer below 2e10 divided by 1 to 100000 gives decimals of a field book's size,
            // e.g. 1234567 / 100 = 12345.67; the +1 keeps the divisor from being zero.
            double w =
                (double)(int64_t)(random() % 20000000000ull) / (double)(1 + random() % 100000);
            ASSERT_EQ(Mine(format, w), Libc(format, w)) << w;
        }
    }
    // NaN is checked against fixed text, not the oracle: "%f" writes lowercase "nan".
    EXPECT_EQ(Mine("%f", __builtin_nan("")), "nan");
    // Uppercase F gives "INF", the precision does not apply to an infinity, and width 5 pads the
    // four characters of "-INF" with one leading space.
    EXPECT_EQ(Mine("%5.1F", -__builtin_huge_val()), " -INF");
}

TEST(NumText, IntegersStringsAndLengthsMatchTheCLibrary) {
    const char* const formats[] = {"%d",   "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d",
                                   "%.0d", "%x",  "%#x",   "%#o",  "%X",  "%3d", "%c"};
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    const int values[] = {0, 1, -1, 42, -42, 255, 2147483647, -2147483647 - 1};
    char mine[64], libc[64];
    for (const char* format : formats)
        for (int v : values) {
            qz_snprintf(mine, sizeof mine, format, v);
            snprintf(libc, sizeof libc, format, v);
            EXPECT_STREQ(mine, libc) << format << " " << v;
        }
    const long longs[] = {0, -7, 123456, 2147483647L, -2147483647L - 1};
    for (long v : longs) {
        // "%06ld" pads with zeros after the sign, so -7 becomes "-00007", while "%6ld" pads with
        // spaces.
        qz_snprintf(mine, sizeof mine, "%06ld|%ld|%6ld", v, v, v);
        snprintf(libc, sizeof libc, "%06ld|%ld|%6ld", v, v, v);
        EXPECT_STREQ(mine, libc);
    }
    // "%.*s" takes precision 3 from the arguments, giving "klm"; "%*d" with width -6
    // left-justifies, giving "7     ".
    const char* strings = "%s|%10s|%-10s|%.2s|%.*s|%*d|%%";
    qz_snprintf(mine, sizeof mine, strings, "ab", "cd", "ef", "ghij", 3, "klmno", -6, 7);
    snprintf(libc, sizeof libc, strings, "ab", "cd", "ef", "ghij", 3, "klmno", -6, 7);
    EXPECT_STREQ(mine, libc);

    // Bounded: the text is cut, the result counts all of it.
    EXPECT_EQ(qz_snprintf(mine, 5, "%d|%.2f", 1234567, 2.5), 12);
    // The full text "1234567|2.50" is 12 bytes; only 4 of them and a terminator fit in 5, yet the
    // result still counts 12.
    EXPECT_STREQ(mine, "1234");
    // A null buffer of size 0 only measures the text.
    EXPECT_EQ(qz_snprintf(nullptr, 0, "%s", "abc"), 3);
}

// Reading: the same double and the same end as strtod, bit for bit.
void ExpectStrtod(const char* text) {
    char* mineEnd;
    char* libcEnd;
    double mine = qz_strtod(text, &mineEnd);
    double libc = strtod(text, &libcEnd);
    // The doubles are compared bit for bit, so -0 and +0 count as different while two identical
    // NaNs count as equal, neither of which == would give.
    EXPECT_EQ(memcmp(&mine, &libc, sizeof mine), 0) << text << ": " << mine << " " << libc;
    // The end offsets must match too; when nothing is read, strtod puts the end back at the start,
    // so the offset is 0.
    EXPECT_EQ(mineEnd - text, libcEnd - text) << text;
}

TEST(NumText, ReadsDoublesAsTheCLibraryDoes) {
    // The texts cover ties and near-ties: 2.4703282292062328e-324 lies just above half the
    // smallest subnormal and rounds up to it, while ...27e-324 lies below and gives 0;
    // 9007199254740993 is 2^53+1, a tie that rounds to even; 1.7976931348623159e308 lies past the
    // halfway point above DBL_MAX and overflows.
    const char* const texts[] = {"",
                                 " ",
                                 "+",
                                 " 1.5x",
                                 "-0",
                                 "0.1",
                                 "1e",
                                 "1e+",
                                 "1e5",
                                 "2.5e-3",
                                 ".5",
                                 "5.",
                                 ".",
                                 " -.e1",
                                 "inf",
                                 "-Infinity",
                                 "nan",
                                 "1e400",
                                 "1e-400",
                                 "00012.5000",
                                 "4.9e-324",
                                 "2.4703282292062328e-324",
                                 "2.4703282292062327e-324",
                                 "2.2250738585072011e-308",
                                 "1.7976931348623157e308",
                                 "1.7976931348623159e308",
                                 "9007199254740993",
                                 "0.30000000000000004",
                                 "123456789012345678901234567890",
                                 "3.14159265358979323846264338327950288419716939937510"};
    for (const char* text : texts) ExpectStrtod(text);
    std::mt19937_64 random(11);
    char text[64];
    const char* const formats[] = {"%.17g", "%.15g", "%.3e", "%.20g", "%.10f"};
    for (int i = 0; i < 5000; ++i) {
        double v = FromBits(random());
        // NaN patterns are skipped.
        if (v != v) continue;
        // A 64-byte buffer cuts long "%.10f" texts of huge values at 63 characters; the cut text
        // is still a valid input for both readers.
        snprintf(text, sizeof text, formats[i % 5], v);
        ExpectStrtod(text);
        // The text is "integer.fraction e exponent", with up to 11 integer digits, up to 17
        // fraction digits and an exponent from -350 to 349, so it reaches overflow, underflow and
        // subnormals.
        snprintf(
            text, sizeof text, "%llu.%llue%d", (unsigned long long)(random() % 100000000000ull),
            (unsigned long long)(random() % 100000000000000000ull), (int)(random() % 700) - 350);
        ExpectStrtod(text);
    }
    // Hexadecimal is not a number the terminal reads: "0x1A" is a 0.
    char* end;
    // Unlike a C99 strtod, which reads hexadecimal, qz_strtod stops after the "0", so the end
    // points at "x1A".
    EXPECT_EQ(qz_strtod("0x1A", &end), 0.0);
    EXPECT_STREQ(end, "x1A");
}

TEST(NumText, Reads32BitIntegers) {
    // used is the number of characters consumed: "  -42z" uses 5 (two spaces, the sign, two
    // digits); out-of-range text is consumed whole and clamps to the 32-bit limit; "0x" in base 16
    // uses only the "0"; a lone "+" has no digits, so the end goes back to the start.
    struct Case {
        const char* text;
        int base;
        long value;
        int used;
    } const cases[] = {
        {"  -42z", 10, -42, 5},
        {"99999999999", 10, 2147483647L, 11},
        {"-99999999999", 10, -2147483647L - 1, 12},
        {"-0x80000000", 0, -2147483647L - 1, 11},
        {"077", 0, 63, 3},
        {"0x", 16, 0, 1},
        {"ff", 16, 255, 2},
        {"+", 10, 0, 0},
    };
    for (const Case& c : cases) {
        char* end;
        EXPECT_EQ(qz_strtol32(c.text, &end, c.base), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.used) << c.text;
    }
}

}  // namespace
