/*
 * Implements the GBK text routines. GbkCharBytes decides each character's width, and GbkFitLength,
 * CopyText and BeginsWith build on it so that every cut falls between whole characters.
 */
#include "gbktext.h"

#include <string.h>

int GbkCharBytes(const char* p) {
    if (!p || !p[0]) return 0;
    return GbkIsLead((unsigned char)p[0]) && p[1] ? 2 : 1;
}

int GbkFitLength(const char* text, int max) {
    int n = 0;
    if (!text) return 0;
    while (text[n]) {
        int step = GbkCharBytes(text + n);
        // For "a" followed by a two-byte character and max 2, the two-byte step would reach byte
        // 3, so the fit stops at 1.
        if (n + step > max) break;
        n += step;
    }
    return n;
}

int GbkLastCharStart(const char* text, int len) {
    int start = 0;
    for (int i = 0; i < len;) {
        start = i;
        // A lead byte at the last position counts as a character of its own.
        i += GbkIsLead((unsigned char)text[i]) && i + 1 < len ? 2 : 1;
    }
    return start;
}

char* CopyText(char* dest, const char* src, int size) {
    if (!dest || size <= 0) return dest;
    int n = GbkFitLength(src, size - 1);
    if (n > 0) memmove(dest, src, (size_t)n);
    dest[n] = 0;
    return dest;
}

int BeginsWith(const char* text, const char* ch) {
    if (!text || !ch || !ch[0]) return 0;
    if (GbkCharBytes(ch) == 2) return text[0] == ch[0] && text[1] == ch[1];
    return text[0] == ch[0];
}

short GbkCharCode(const char* text) {
    if (!text || !text[0]) return 0;
    unsigned lo = (unsigned char)text[0];
    unsigned hi = (unsigned char)text[1];
    return (short)(lo | (hi << 8));
}
