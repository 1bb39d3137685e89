// Text encodings with the C library's iconv.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "pc_text.h"

namespace pc {

namespace {

// Converts `in` from one encoding to another; each input byte that cannot
// be converted is replaced by `bad` and skipped.
std::string Convert(const char* to, const char* from, const std::string& in,
                    const std::string& bad) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return in;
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
    iconv_close(cd);
    return out;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) { return Convert("UTF-8", "GBK", gbk, "?"); }

std::string Utf8ToGbk(const std::string& utf8) { return Convert("GBK", "UTF-8", utf8, "?"); }

}  // namespace pc
