// Numbers as text, written and read here rather than by the C library: the
// same bytes on the terminal, in the simulator and in the office tools, no
// locale in play, and on the terminal none of the C library's printf and
// scanf machinery (its floating and integer forms, their buffers and their
// heap) in the image.
//
// Doubles are converted exactly: a double is m * 2^e, whose decimal
// expansion is finite, so the digits are computed with a small multi-word
// integer and rounded to the nearest, ties to even, as a C library does.
#include "numtext.h"

#include <stdint.h>
#include <string.h>

namespace {

// ---- multi-word unsigned integers ----

// Enough for every value the conversions below form: a fraction of up to
// 1074 bits times 10, an integer part up to 2^1024, and the two sides of a
// comparison of a decimal text with a point between two doubles.
class Big {
  public:
    enum { kWords = 36 };

    explicit Big(uint64_t v = 0) { Set(v); }
    void Set(uint64_t v) {
        w_[0] = (uint32_t)v;
        w_[1] = (uint32_t)(v >> 32);
        n_ = w_[1] ? 2 : w_[0] ? 1 : 0;
    }
    bool IsZero() const { return n_ == 0; }
    // *this = *this * m + add.
    void MulAdd(uint32_t m, uint32_t add) {
        uint64_t carry = add;
        for (int i = 0; i < n_; ++i) {
            uint64_t t = (uint64_t)w_[i] * m + carry;
            w_[i] = (uint32_t)t;
            carry = t >> 32;
        }
        if (carry && n_ < kWords) w_[n_++] = (uint32_t)carry;
        Trim();
    }
    void MulPow5(int n) {
        for (; n >= 13; n -= 13) MulAdd(1220703125u, 0);  // 5^13
        uint32_t m = 1;
        while (n-- > 0) m *= 5;
        MulAdd(m, 0);
    }
    void ShiftLeft(int bits) {
        if (IsZero() || bits <= 0) return;
        int words = bits / 32, b = bits % 32;
        int top = n_ + words + 1;
        if (top > kWords) top = kWords;
        for (int i = top - 1; i >= 0; --i) {
            int from = i - words;
            uint32_t hi = from >= 0 && from < n_ ? w_[from] : 0;
            uint32_t lo = from - 1 >= 0 && from - 1 < n_ ? w_[from - 1] : 0;
            w_[i] = b ? (hi << b) | (lo >> (32 - b)) : hi;
        }
        n_ = top;
        Trim();
    }
    // Divides by d; returns the remainder.
    uint32_t DivSmall(uint32_t d) {
        uint64_t rem = 0;
        for (int i = n_ - 1; i >= 0; --i) {
            uint64_t t = (rem << 32) | w_[i];
            w_[i] = (uint32_t)(t / d);
            rem = t % d;
        }
        Trim();
        return (uint32_t)rem;
    }
    bool Bit(int i) const { return i / 32 < n_ && (w_[i / 32] >> (i % 32)) & 1; }
    // Any bit below bit i set.
    bool AnyBelow(int i) const {
        for (int k = 0; k < n_ && k * 32 < i; ++k) {
            uint32_t word = w_[k];
            if ((k + 1) * 32 > i) word &= (1u << (i % 32)) - 1;
            if (word) return true;
        }
        return false;
    }
    // The four bits from `from` upward, as a number, and those bits cleared:
    // a decimal digit that a multiplication by 10 carried there.
    uint32_t TakeDigit(int from) {
        uint32_t v = 0;
        for (int i = from; i / 32 < n_ && i < from + 4; ++i)
            if (Bit(i)) {
                v |= 1u << (i - from);
                w_[i / 32] &= ~(1u << (i % 32));
            }
        Trim();
        return v;
    }
    friend int Compare(const Big& a, const Big& b) {
        if (a.n_ != b.n_) return a.n_ < b.n_ ? -1 : 1;
        for (int i = a.n_ - 1; i >= 0; --i)
            if (a.w_[i] != b.w_[i]) return a.w_[i] < b.w_[i] ? -1 : 1;
        return 0;
    }

  private:
    void Trim() {
        while (n_ > 0 && w_[n_ - 1] == 0) --n_;
    }
    uint32_t w_[kWords];
    int n_;
};

// A finite double's magnitude as m * 2^e, m < 2^53.
struct Parts {
    uint64_t m;
    int e;
    bool negative;
};

Parts Split(double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    Parts p;
    p.negative = bits >> 63;
    int biased = (int)((bits >> 52) & 0x7FF);
    p.m = bits & ((1ull << 52) - 1);
    if (biased == 0) {
        p.e = -1074;
    } else {
        p.m |= 1ull << 52;
        p.e = biased - 1075;
    }
    return p;
}

double Join(uint64_t m, int e) {  // m < 2^53, e >= -1074; normalised here
    while (m && m < (1ull << 52) && e > -1074) m <<= 1, --e;
    uint64_t bits;
    if (m < (1ull << 52))
        bits = m;  // subnormal (or zero)
    else
        bits = ((uint64_t)(e + 1075) << 52) | (m & ((1ull << 52) - 1));
    double v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

// ---- the decimal digits of a double ----

// The decimal digits of a finite, non-negative double, most significant
// first: first the integer part's (none when it is 0), then the fraction's,
// as many as asked for. The integer part's digits are worked out at once
// into the caller's buffer `d`, where the caller takes them in place: digit
// i of the expansion is always read into d[i] or not at all.
class Digits {
  public:
    // The most integer digits (of 2^1024).
    enum { kIntMax = 309 };

    Digits(double mag, char* d) : int_(d) {
        Parts p = Split(mag);
        if (p.m == 0) return;
        if (p.e >= 0) {
            Big i(p.m);
            i.ShiftLeft(p.e);
            IntegerDigits(i);
        } else {
            fracBits_ = -p.e;
            uint64_t whole = fracBits_ < 64 ? p.m >> fracBits_ : 0;
            frac_.Set(fracBits_ < 64 ? p.m & ((1ull << fracBits_) - 1) : p.m);
            char tail[20];
            int n = 0;
            // In 32-bit steps where the value allows: faster on the terminal.
            for (; whole > 0xFFFFFFFFu; whole /= 10) tail[n++] = (char)('0' + whole % 10);
            for (uint32_t w = (uint32_t)whole; w; w /= 10) tail[n++] = (char)('0' + w % 10);
            while (n > 0) int_[intLen_++] = tail[--n];
        }
    }
    int IntegerLength() const { return intLen_; }
    // The next digit: the integer part's, then the fraction's.
    int Next() {
        if (taken_ < intLen_) return int_[taken_++] - '0';
        ++taken_;
        if (fracBits_ == 0) return 0;
        frac_.MulAdd(10, 0);
        return (int)frac_.TakeDigit(fracBits_);
    }
    // What is left after the digits taken, against half a unit of the last
    // one: -1 less, 0 exactly half, 1 more. Reads the integer digits after
    // the ones taken, so the caller must not have written over them.
    int RestAgainstHalf() const {
        if (taken_ < intLen_) {
            int d = int_[taken_] - '0';
            if (d != 5) return d < 5 ? -1 : 1;
            for (int i = taken_ + 1; i < intLen_; ++i)
                if (int_[i] != '0') return 1;
            return frac_.IsZero() ? 0 : 1;
        }
        if (fracBits_ == 0 || !frac_.Bit(fracBits_ - 1)) return -1;
        return frac_.AnyBelow(fracBits_ - 1) ? 1 : 0;
    }

  private:
    // The digits of an integer part of 2^53 and more (no fraction then):
    // nine at a time from the end, each group written leftwards from
    // d[kIntMax + 8], then moved to the front.
    void IntegerDigits(Big& i) {
        int at = kIntMax + 9;
        while (!i.IsZero()) {
            uint32_t g = i.DivSmall(1000000000u);
            for (int k = 0; k < 9; ++k, g /= 10) int_[--at] = (char)('0' + g % 10);
        }
        while (int_[at] == '0') ++at;
        intLen_ = kIntMax + 9 - at;
        memmove(int_, int_ + at, (size_t)intLen_);
    }

    char* int_;
    int intLen_ = 0;
    int taken_ = 0;
    int fracBits_ = 0;
    Big frac_;
};

// Rounds the digits d[0..n) up by one unit of the last (n > 0); true when
// they overflowed into a new leading 1 (d then holds 1 followed by zeros).
bool RoundUp(char* d, int n) {
    for (int i = n - 1; i >= 0; --i) {
        if (d[i] != '9') {
            ++d[i];
            return false;
        }
        d[i] = '0';
    }
    d[0] = '1';
    return true;
}

bool RoundsUp(const Digits& digits, char last) {
    int rest = digits.RestAgainstHalf();
    return rest > 0 || (rest == 0 && (last - '0') % 2 == 1);
}

// The most decimals worked out; more are written as zeros.
enum { kMaxPrecision = 60 };
// Room for the digits of a conversion: every integer digit, one more from
// rounding, the decimals, and the nine digits of a group being converted.
enum { kDigitRoom = Digits::kIntMax + 10 + kMaxPrecision };

// Fixed notation of `mag` (>= 0) with `precision` decimals: the integer
// digits, then the decimals, into d (kDigitRoom bytes); returns the count
// of integer digits (at least 1).
int Fixed(double mag, int precision, char* d) {
    Digits digits(mag, d);
    int whole = digits.IntegerLength();
    int n = 0;
    for (int i = 0; i < whole; ++i) d[n++] = (char)('0' + digits.Next());
    if (whole == 0) d[n++] = '0', whole = 1;
    for (int i = 0; i < precision; ++i) d[n++] = (char)('0' + digits.Next());
    if (RoundsUp(digits, d[n - 1]) && RoundUp(d, n)) {
        // 9.99 became 10.00: one more integer digit.
        d[n] = '0';
        ++whole;
    }
    return whole;
}

// Scientific notation of `mag` (> 0): precision + 1 significant digits into
// d (kDigitRoom bytes), returns the decimal exponent of the first.
int Scientific(double mag, int precision, char* d) {
    Digits digits(mag, d);
    int exponent;
    int first;
    if (digits.IntegerLength() > 0) {
        exponent = digits.IntegerLength() - 1;
        first = digits.Next();
    } else {
        exponent = 0;
        do {
            --exponent;
            first = digits.Next();
        } while (first == 0);
    }
    int n = 0;
    d[n++] = (char)('0' + first);
    for (int i = 0; i < precision; ++i) d[n++] = (char)('0' + digits.Next());
    if (RoundsUp(digits, d[n - 1]) && RoundUp(d, n)) ++exponent;
    return exponent;
}

// ---- output ----

// Where the text goes: at most size - 1 characters and a terminator; the
// length counts everything, as vsnprintf's result does.
struct Out {
    char* buf;
    size_t size;
    size_t len;
    void Put(char c) {
        if (len + 1 < size) buf[len] = c;
        ++len;
    }
    void Put(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(s[i]);
    }
    void Repeat(char c, int n) {
        while (n-- > 0) Put(c);
    }
};

enum { kLeft = 1, kPlus = 2, kSpace = 4, kAlt = 8, kZero = 16, kUpper = 32 };

// A converted field: prefix (sign, "0x"), zeros, body, then padding to width.
void Field(Out& out, const char* prefix, int zeros, const char* body, size_t bodyLen, int width,
           int flags) {
    int len = (int)(strlen(prefix) + (size_t)zeros + bodyLen);
    int pad = width > len ? width - len : 0;
    if (!(flags & (kLeft | kZero))) out.Repeat(' ', pad);
    out.Put(prefix, strlen(prefix));
    if ((flags & (kLeft | kZero)) == kZero) out.Repeat('0', pad);
    out.Repeat('0', zeros);
    out.Put(body, bodyLen);
    if (flags & kLeft) out.Repeat(' ', pad);
}

void Integer(Out& out, uint64_t magnitude, bool negative, int base, int width, int precision,
             int flags, bool isSigned) {
    const char* digits = (flags & kUpper) ? "0123456789ABCDEF" : "0123456789abcdef";
    char body[24];
    int n = 0;
    uint64_t v = magnitude;
    // In 32-bit steps where the value allows: faster on the terminal.
    for (; v > 0xFFFFFFFFu; v /= (unsigned)base) body[n++] = digits[v % (unsigned)base];
    for (uint32_t w = (uint32_t)v; w; w /= (unsigned)base) body[n++] = digits[w % (unsigned)base];
    if (n == 0 && precision != 0) body[n++] = '0';
    for (int i = 0; i < n / 2; ++i) {
        char t = body[i];
        body[i] = body[n - 1 - i];
        body[n - 1 - i] = t;
    }
    char prefix[3] = {0, 0, 0};
    if (isSigned) {
        if (negative)
            prefix[0] = '-';
        else if (flags & kPlus)
            prefix[0] = '+';
        else if (flags & kSpace)
            prefix[0] = ' ';
    }
    int zeros = precision > n ? precision - n : 0;
    if ((flags & kAlt) && base == 8 && zeros == 0 && (n == 0 || body[0] != '0')) zeros = 1;
    if ((flags & kAlt) && base == 16 && magnitude != 0) {
        prefix[0] = '0';
        prefix[1] = (flags & kUpper) ? 'X' : 'x';
    }
    if (precision >= 0) flags &= ~kZero;
    Field(out, prefix, zeros, body, (size_t)n, width, flags);
}

// %f %e %g (and upper-case forms) of v.
void Floating(Out& out, double v, char conv, int width, int precision, int flags) {
    bool upper = conv == 'F' || conv == 'E' || conv == 'G';
    char lower = (char)(upper ? conv - 'A' + 'a' : conv);
    Parts parts = Split(v);
    char prefix[2] = {0, 0};
    if (parts.negative)
        prefix[0] = '-';
    else if (flags & kPlus)
        prefix[0] = '+';
    else if (flags & kSpace)
        prefix[0] = ' ';
    double mag = parts.negative ? -v : v;
    if (mag != mag || mag > 1.7976931348623157e308) {
        const char* word = mag != mag ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        Field(out, prefix, 0, word, 3, width, flags & ~kZero);
        return;
    }
    if (precision < 0) precision = 6;
    char d[kDigitRoom];
    bool strip = false;  // %g without '#': no trailing zeros, no lone point
    if (lower == 'g') {
        int p = precision == 0 ? 1 : precision > kMaxPrecision ? kMaxPrecision : precision;
        int x = mag == 0 ? 0 : Scientific(mag, p - 1, d);
        lower = p > x && x >= -4 ? 'f' : 'e';
        precision = lower == 'f' ? p - 1 - x : p - 1;
        strip = !(flags & kAlt);
    }
    int zerosAfter = 0;  // decimals beyond kMaxPrecision: always zeros
    if (precision > kMaxPrecision) {
        zerosAfter = precision - kMaxPrecision;
        precision = kMaxPrecision;
    }
    int whole = 1, x = 0;
    if (lower == 'f') {
        whole = Fixed(mag, precision, d);
    } else if (mag == 0) {
        memset(d, '0', (size_t)precision + 1);
    } else {
        x = Scientific(mag, precision, d);
    }
    int decimals = precision;
    if (strip) {
        while (decimals > 0 && d[whole + decimals - 1] == '0') --decimals;
        zerosAfter = 0;
    }
    bool point = decimals > 0 || zerosAfter > 0 || (flags & kAlt);
    // The exponent: 'e', its sign and at least two digits.
    char exponent[6] = "";
    if (lower == 'e') {
        unsigned ax = (unsigned)(x < 0 ? -x : x);
        int n = 0;
        exponent[n++] = upper ? 'E' : 'e';
        exponent[n++] = x < 0 ? '-' : '+';
        if (ax >= 100) exponent[n++] = (char)('0' + ax / 100);
        exponent[n++] = (char)('0' + ax / 10 % 10);
        exponent[n++] = (char)('0' + ax % 10);
    }
    int len = (int)strlen(prefix) + whole + (point ? 1 : 0) + decimals + zerosAfter +
              (int)strlen(exponent);
    int pad = width > len ? width - len : 0;
    if (!(flags & (kLeft | kZero))) out.Repeat(' ', pad);
    out.Put(prefix, strlen(prefix));
    if ((flags & (kLeft | kZero)) == kZero) out.Repeat('0', pad);
    out.Put(d, (size_t)whole);
    if (point) out.Put('.');
    out.Put(d + whole, (size_t)decimals);
    out.Repeat('0', zerosAfter);
    out.Put(exponent, strlen(exponent));
    if (flags & kLeft) out.Repeat(' ', pad);
}

int Format(Out& out, const char* f, va_list args) {
    if (!f) f = "";
    for (; *f; ++f) {
        if (*f != '%') {
            out.Put(*f);
            continue;
        }
        const char* start = f;
        int flags = 0;
        for (;; ++f) {
            char c = f[1];
            if (c == '-')
                flags |= kLeft;
            else if (c == '+')
                flags |= kPlus;
            else if (c == ' ')
                flags |= kSpace;
            else if (c == '#')
                flags |= kAlt;
            else if (c == '0')
                flags |= kZero;
            else
                break;
        }
        ++f;
        int width = 0;
        if (*f == '*') {
            width = va_arg(args, int);
            if (width < 0) {
                flags |= kLeft;
                width = width == -2147483647 - 1 ? 2147483647 : -width;
            }
            ++f;
        } else {
            while (*f >= '0' && *f <= '9') {
                width = width > 100000 ? width : width * 10 + (*f - '0');
                ++f;
            }
        }
        int precision = -1;
        if (*f == '.') {
            ++f;
            precision = 0;
            if (*f == '*') {
                precision = va_arg(args, int);
                if (precision < 0) precision = -1;
                ++f;
            } else {
                while (*f >= '0' && *f <= '9') {
                    precision = precision > 100000 ? precision : precision * 10 + (*f - '0');
                    ++f;
                }
            }
        }
        int size = 0;  // 'H' char, 'h' short, 'l' long, 'q' long long, 'z' size_t
        if (*f == 'h') {
            size = f[1] == 'h' ? 'H' : 'h';
            f += size == 'H' ? 2 : 1;
        } else if (*f == 'l') {
            size = f[1] == 'l' ? 'q' : 'l';
            f += size == 'q' ? 2 : 1;
        } else if (*f == 'L' || *f == 'q' || *f == 'j') {
            size = 'q';
            ++f;
        } else if (*f == 'z' || *f == 't') {
            size = 'z';
            ++f;
        }
        char conv = *f;
        switch (conv) {
            case 'd':
            case 'i': {
                long long v = size == 'l'   ? va_arg(args, long)
                              : size == 'q' ? va_arg(args, long long)
                              : size == 'z' ? (long long)va_arg(args, ptrdiff_t)
                                            : va_arg(args, int);
                if (size == 'h') v = (short)v;
                if (size == 'H') v = (signed char)v;
                uint64_t mag = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
                Integer(out, mag, v < 0, 10, width, precision, flags, true);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                unsigned long long v = size == 'l'   ? va_arg(args, unsigned long)
                                       : size == 'q' ? va_arg(args, unsigned long long)
                                       : size == 'z' ? va_arg(args, size_t)
                                                     : va_arg(args, unsigned);
                if (size == 'h') v = (unsigned short)v;
                if (size == 'H') v = (unsigned char)v;
                int base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
                Integer(out, v, false, base, width, precision, flags | (conv == 'X' ? kUpper : 0),
                        false);
                break;
            }
            case 'c': {
                char c = (char)va_arg(args, int);
                Field(out, "", 0, &c, 1, width, flags & ~kZero);
                break;
            }
            case 's': {
                const char* s = va_arg(args, const char*);
                if (!s) s = "(null)";
                size_t n = 0;
                while ((precision < 0 || n < (size_t)precision) && s[n]) ++n;
                Field(out, "", 0, s, n, width, flags & ~kZero);
                break;
            }
            case 'p': {
                void* p = va_arg(args, void*);
                if (!p)
                    Field(out, "", 0, "(nil)", 5, width, flags & ~kZero);
                else
                    Integer(out, (uint64_t)(uintptr_t)p, false, 16, width, precision, flags | kAlt,
                            false);
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
                Floating(out, va_arg(args, double), conv, width, precision, flags);
                break;
            case '%':
                out.Put('%');
                break;
            default:
                // Not a conversion: written as it stands.
                out.Put(start, (size_t)(f - start) + (*f ? 1 : 0));
                if (!*f) --f;
                break;
        }
    }
    return (int)out.len;
}

// ---- reading ----

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool Matches(const char* p, const char* word) {  // word lower-case
    for (; *word; ++p, ++word)
        if (*p != *word && *p != *word - 'a' + 'A') return false;
    return true;
}

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Compares text * 10^exp10 with mid * 2^e2, exactly.
int AgainstBinary(const Big& text, int exp10, uint64_t mid, int e2) {
    Big left = text, right(mid);
    if (exp10 > 0)
        left.MulPow5(exp10);
    else
        right.MulPow5(-exp10);
    if (exp10 > e2)
        left.ShiftLeft(exp10 - e2);
    else
        right.ShiftLeft(e2 - exp10);
    return Compare(left, right);
}

// digits[0..n) * 10^exp10 (the digits without leading zeros, n <= kKeep,
// `more` when non-zero digits beyond them were dropped), correctly rounded.
double Decimal(const char* digits, int n, bool more, int exp10) {
    if (more) {
        // The dropped digits count as a 1 after the kept ones: the value
        // lies strictly between the kept digits and the next number.
        exp10 -= 1;
    }
    uint64_t head = 0;
    int headDigits = n < 19 ? n : 19;
    for (int i = 0; i < headDigits; ++i) head = head * 10 + (uint64_t)(digits[i] - '0');
    if (!more && n <= 15 && exp10 >= -22 && exp10 <= 22) {
        // Both exact: one rounding, the right one.
        double v = (double)head;
        return exp10 < 0 ? v / kPow10[-exp10] : v * kPow10[exp10];
    }
    int magnitude = n + (more ? 1 : 0) + exp10;  // value < 10^magnitude
    if (magnitude > 310) return __builtin_huge_val();
    if (magnitude < -324) return 0.0;
    // An estimate within a few units of the last place...
    int scale = exp10 + (n - headDigits) + (more ? 1 : 0);
    double z = (double)head;
    while (scale > 22 && z <= 1.7976931348623157e308) z *= 1e22, scale -= 22;
    if (z <= 1.7976931348623157e308) {
        while (scale < -22) z /= 1e22, scale += 22;
        z = scale < 0 ? z / kPow10[-scale] : z * kPow10[scale];
    }
    Parts p = Split(z > 1.7976931348623157e308 ? 1.7976931348623157e308 : z);
    if (p.m == 0) p.m = 1, p.e = -1074;
    // ...then moved a unit at a time until the decimal lies within half a
    // unit of it: compared exactly, the decimal against the points halfway
    // to the neighbours.
    Big text;
    for (int i = 0; i < n; ++i) text.MulAdd(10, (uint32_t)(digits[i] - '0'));
    if (more) text.MulAdd(10, 1);
    for (;;) {
        // The halfway point above m * 2^e is (2m + 1) * 2^(e - 1); the one
        // below at a power of two is nearer, the neighbour there being half
        // a unit down.
        int cmpAbove = AgainstBinary(text, exp10, 2 * p.m + 1, p.e - 1);
        int cmpBelow = p.m == (1ull << 52) && p.e > -1074
                           ? AgainstBinary(text, exp10, 4 * p.m - 1, p.e - 2)
                           : AgainstBinary(text, exp10, 2 * p.m - 1, p.e - 1);
        if (cmpAbove > 0 || (cmpAbove == 0 && (p.m & 1))) {
            // Up a unit.
            if (++p.m == (1ull << 53)) p.m >>= 1, ++p.e;
            if (p.e > 971) return __builtin_huge_val();
            if (cmpAbove == 0) break;
            continue;
        }
        if (cmpBelow < 0 || (cmpBelow == 0 && (p.m & 1))) {
            // Down a unit.
            if (p.m == 1 && p.e == -1074) {
                p.m = 0;  // also from halfway to 0: ties go to the even 0
                break;
            }
            if (p.m == (1ull << 52) && p.e > -1074)
                p.m = (1ull << 53) - 1, --p.e;
            else
                --p.m;
            if (cmpBelow == 0) break;
            continue;
        }
        break;
    }
    return Join(p.m, p.e);
}

}  // namespace

double qz_atof(const char* text) { return qz_strtod(text, 0); }

double qz_strtod(const char* text, char** end) {
    const char* p = text;
    if (end) *end = (char*)text;
    if (!p) return 0;
    while (IsSpace(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    double v;
    if (Matches(p, "inf")) {
        p += Matches(p, "infinity") ? 8 : 3;
        v = __builtin_huge_val();
    } else if (Matches(p, "nan")) {
        p += 3;
        if (*p == '(') {
            const char* q = p + 1;
            while ((*q >= '0' && *q <= '9') || (*q >= 'a' && *q <= 'z') ||
                   (*q >= 'A' && *q <= 'Z') || *q == '_')
                ++q;
            if (*q == ')') p = q + 1;
        }
        v = __builtin_nan("");
    } else {
        enum { kKeep = 40 };
        char digits[kKeep];
        int n = 0;
        bool more = false, any = false;
        long exp10 = 0;  // of the last kept digit's unit
        const char* q = p;
        for (bool point = false;; ++q) {
            if (*q == '.' && !point) {
                point = true;
                continue;
            }
            if (*q < '0' || *q > '9') break;
            any = true;
            if (n == 0 && *q == '0') {
                if (point) --exp10;
                continue;
            }
            if (n < kKeep) {
                digits[n++] = *q;
                if (point) --exp10;
            } else {
                if (*q != '0') more = true;
                if (!point) ++exp10;
            }
        }
        if (!any) return 0;
        p = q;
        if (*p == 'e' || *p == 'E') {
            const char* r = p + 1;
            bool minus = *r == '-';
            if (*r == '+' || *r == '-') ++r;
            if (*r >= '0' && *r <= '9') {
                long e = 0;
                for (; *r >= '0' && *r <= '9'; ++r) e = e > 100000 ? e : e * 10 + (*r - '0');
                exp10 += minus ? -e : e;
                p = r;
            }
        }
        if (exp10 > 100000) exp10 = 100000;
        if (exp10 < -100000) exp10 = -100000;
        v = n == 0 ? 0.0 : Decimal(digits, n, more, (int)exp10);
    }
    if (end) *end = (char*)p;
    return negative ? -v : v;
}

long qz_strtol32(const char* text, char** end, int base) {
    const char* p = text;
    if (end) *end = (char*)text;
    if (!p || base < 0 || base == 1 || base > 36) return 0;
    while (IsSpace(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // "0x" is a prefix only with a hexadecimal digit after it.
        char c = p[2];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
            p += 2;
            base = 16;
        }
    }
    if (base == 0) base = p[0] == '0' ? 8 : 10;
    // 32-bit like the terminal's strtol: beyond the range, the nearest end.
    const uint32_t limit = negative ? 2147483648u : 2147483647u;
    uint32_t v = 0;
    bool any = false, over = false;
    for (;; ++p) {
        int d = *p >= '0' && *p <= '9'   ? *p - '0'
                : *p >= 'a' && *p <= 'z' ? *p - 'a' + 10
                : *p >= 'A' && *p <= 'Z' ? *p - 'A' + 10
                                         : 99;
        if (d >= base) break;
        any = true;
        if (over || v > (limit - (uint32_t)d) / (uint32_t)base)
            over = true;
        else
            v = v * (uint32_t)base + (uint32_t)d;
    }
    if (!any) return 0;
    if (end) *end = (char*)p;
    if (over) v = limit;
    return negative ? (long)(0 - (int64_t)v) : (long)v;
}

long qz_atol(const char* text) { return qz_strtol32(text, 0, 10); }

int qz_atoi(const char* text) { return (int)qz_strtol32(text, 0, 10); }

int qz_vsnprintf(char* buf, size_t size, const char* format, va_list args) {
    Out out = {buf, buf ? size : 0, 0};
    va_list mine;
    va_copy(mine, args);
    int n = Format(out, format, mine);
    va_end(mine);
    if (out.size > 0) buf[out.len < out.size ? out.len : out.size - 1] = '\0';
    return n;
}

int qz_snprintf(char* buf, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = qz_vsnprintf(buf, size, format, args);
    va_end(args);
    return n;
}

int qz_vsprintf(char* buf, const char* format, va_list args) {
    return qz_vsnprintf(buf, (size_t)-1 / 2, format, args);
}
