// Text encodings on the PC. The terminal's files are GBK; the office tools
// print UTF-8 and look up the terminal's Chinese attribute names in GBK.
#pragma once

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

}  // namespace pc
