// Text encodings with the Windows code-page conversions (GBK is code page
// 936), byte for byte the results of the iconv implementation.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "pc_text.h"

namespace pc {

namespace {

const UINT kGbk = 936;

std::string WideToUtf8(const wchar_t* w, int n) {
    if (n <= 0) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, w, n, &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring Utf8ToWide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring w(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &w[0], n);
    return w;
}

// Bytes of a whole UTF-8 sequence at s[i], 0 when it is invalid.
size_t Utf8Length(const std::string& s, size_t i) {
    unsigned char c = (unsigned char)s[i];
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if (((unsigned char)s[i + k] >> 6) != 2) return 0;
    return n;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) {
    // ASCII stays; a lead byte with its trail byte is one character when
    // the code page has it; every other byte becomes '?'.
    std::string out;
    for (size_t i = 0; i < gbk.size();) {
        unsigned char c = (unsigned char)gbk[i];
        if (c < 0x80) {
            out += (char)c;
            ++i;
            continue;
        }
        wchar_t w[2];
        if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) {
            int n = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data() + i, 2, w, 2);
            if (n == 1) {
                out += WideToUtf8(w, 1);
                i += 2;
                continue;
            }
        }
        out += '?';
        ++i;
    }
    return out;
}

std::string Utf8ToGbk(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = Utf8Length(utf8, i);
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        if (n == 1) {
            out += utf8[i++];
            continue;
        }
        std::wstring w = Utf8ToWide(utf8.substr(i, n));
        char buf[8];
        BOOL lost = FALSE;
        int m = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, w.data(), (int)w.size(), buf,
                                    sizeof buf, nullptr, &lost);
        if (m > 0 && !lost)
            out.append(buf, m);
        else
            out += '?';
        i += n;
    }
    return out;
}

void WriteText(FILE* stream, const std::string& utf8) {
    // A console shows wide characters whatever its code page; a file or a
    // pipe gets the UTF-8 bytes.
    HANDLE h = (HANDLE)_get_osfhandle(_fileno(stream));
    DWORD mode;
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
        std::fflush(stream);
        std::string text;
        for (char c : utf8) {
            if (c == '\n') text += '\r';
            text += c;
        }
        std::wstring w = Utf8ToWide(text);
        DWORD written;
        WriteConsoleW(h, w.data(), (DWORD)w.size(), &written, nullptr);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

}  // namespace pc
