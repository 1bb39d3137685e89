// The grammar of single record-file lines.
#include "recordline.h"

#include <string.h>

#include "numtext.h"
#include "recordschema.h"
#include "qztypes.h"

namespace {

// Returns the value of one hexadecimal digit in either case, or -1, which stops the digit scan in
// RecordLineChain.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One number field after blanks; 0 when there is none.
int LongField(const char*& p, long* v) {
    char* end;
    *v = qz_strtol32(p, &end, 10);
    // No characters were taken as a number, so p stays put and the caller sees the field as
    // missing.
    if (end == p) return 0;
    p = end;
    return 1;
}
int DoubleField(const char*& p, double* v) {
    char* end;
    *v = qz_strtod(p, &end);
    if (end == p) return 0;
    p = end;
    return 1;
}

}  // namespace

int RecordLineChain(const char* line, short* value) {
    if (!line) return 0;
    bool station = IsElementLine(line, kStationElement);
    char t = (line[0] == '<' && !station) ? '"' : ' ';
    const char* p = strrchr(line, t);
    if (!p) {
        if (line[0] == '<') return 0;  // a closing line
        p = line + strlen(line);       // an event's content line
    }
    // A station line's anchor is its last blank; three back plus the five below puts the digits
    // eight bytes before that blank.
    if (station) p -= 3;
    // Guarantees that p - 5 still lies inside the line.
    if (p - line < 5) return 0;
    // Up to four hexadecimal digits, at least one.
    int v = 0, digits = 0;
    // Reads the digits from five bytes before the anchor, stopping at the first non-hex byte;
    // "1A2F" gives 4096 + 2560 + 32 + 15 = 6703.
    for (const char* q = p - 5; digits < 4 && HexDigit(*q) >= 0; ++q, ++digits)
        v = v * 16 + HexDigit(*q);
    if (digits == 0) return 0;
    *value = (short)v;
    return 1;
}

int ReadStationReadings(const char* text, StationReadings* r, const char** next) {
    if (!text || !r) return 0;
    const char* p = text;
    // The && chain stops at the first missing field, leaving the earlier fields already written
    // into *r.
    int ok = LongField(p, &r->backBasic) && LongField(p, &r->backAux) &&
             LongField(p, &r->backUpper) && LongField(p, &r->backLower) &&
             DoubleField(p, &r->backDistance) && LongField(p, &r->frontBasic) &&
             LongField(p, &r->frontAux) && LongField(p, &r->frontUpper) &&
             LongField(p, &r->frontLower) && DoubleField(p, &r->frontDistance);
    // On failure *next is left unchanged.
    if (ok && next) *next = p;
    return ok;
}
