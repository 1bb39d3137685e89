// GBK text on the terminal: NUL-terminated byte strings in which a byte
// from 0x81 to 0xFE followed by a non-NUL byte is one two-byte character
// (two text columns); every other byte is a character of its own.
//
// Every routine takes null as the empty text; none of them ever splits a
// two-byte character.
#pragma once

// True when `c` can start a two-byte character.
inline bool GbkIsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Bytes of the character at `p`: 2 for a whole two-byte character, 1 for
// any other byte, 0 at the end of the text.
int GbkCharBytes(const char* p);

// Bytes of the longest start of `text` that holds at most `max` bytes and
// ends on a whole character.
int GbkFitLength(const char* text, int max);

// Start (byte offset) of the last character of text[0..len).
int GbkLastCharStart(const char* text, int len);

// Copies as much of `src` as fits in `dest` (`size` bytes with the
// terminator) without splitting a character, and terminates it. src may
// overlap dest. Returns dest; a null dest or a size below 1 copies nothing.
char* CopyText(char* dest, const char* src, int size);

// Non-zero when `text` begins with the first character of `ch` (both bytes
// of a two-byte character, else its one byte); 0 when `ch` is empty.
int BeginsWith(const char* text, const char* ch);

// The 16-bit code of the first character: first byte in the low half,
// second byte in the high half (as the bytes lie in memory on the
// little-endian terminal); 0 for an empty text.
short GbkCharCode(const char* text);
