// Text encodings with the C library's iconv.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "pc_text.h"

namespace pc {

namespace {

// One conversion descriptor per direction and thread, opened on first use.
struct Converter {
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != (iconv_t)-1) iconv_close(cd);
    }
};

// Converts `in` with cd; each input byte that cannot be converted is
// replaced by `bad` and skipped.
std::string Convert(iconv_t cd, const std::string& in, const std::string& bad) {
    if (cd == (iconv_t)-1) return in;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buf[1024];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, dst - buf);
        if (r == (size_t)-1 && errno != E2BIG) {
            // An invalid or cut sequence: one byte is replaced, the rest
            // goes on from a fresh state.
            out += bad;
            ++src;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, dst - buf);
    return out;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) {
    thread_local Converter c("UTF-8", "GBK");
    return Convert(c.cd, gbk, "?");
}

std::string Utf8ToGbk(const std::string& utf8) {
    thread_local Converter c("GBK", "UTF-8");
    return Convert(c.cd, utf8, "?");
}

void WriteText(std::FILE* stream, const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

}  // namespace pc
