// Text encodings on the PC. The terminal's files are GBK; the office tools
// print UTF-8 and look up the terminal's Chinese attribute names in GBK.
//
// GBK texts (the terminal's, and a Chinese Windows' paths in code page 936)
// are scanned one character at a time: a byte from 0x81 to 0xFE and the byte
// after it are one character, whose second byte may look like '\' (0x5C) or
// an ASCII letter. The routines below never take such a byte on its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace pc {

// The GBK bytes as UTF-8. Each byte that cannot be read as GBK (an invalid
// or cut-off sequence) becomes '?', and the rest is converted.
std::string GbkToUtf8(const std::string& gbk);

// UTF-8 text as GBK bytes; characters GBK does not have become '?'.
std::string Utf8ToGbk(const std::string& utf8);

// Writes UTF-8 text to stream: its bytes to a file or a pipe; a Windows
// console is given the characters, so that it shows them whatever its code
// page.
void WriteText(std::FILE* stream, const std::string& utf8);

// `text` with its ASCII letters upper-cased; two-byte characters unchanged.
std::string UpperGbk(const std::string& text);

// Position of the last `c` of `text` that is a character of its own (not the
// second byte of a two-byte character), or npos.
size_t LastGbkChar(const std::string& text, char c);

// The longest start of `text` of at most `max` bytes that ends on a whole
// character.
std::string CutGbk(const std::string& text, size_t max);

}  // namespace pc
