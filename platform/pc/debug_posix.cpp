#include <iconv.h>

#include <cerrno>

#include "pc_debug.h"
#include "pc_internal.h"

namespace pc {

void internal::SystemDebugString(const char*) {}

std::string GbkToUtf8(const std::string& gbk) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return gbk;
    std::string out;
    char buf[256];
    char* in = const_cast<char*>(gbk.data());
    size_t in_left = gbk.size();
    while (in_left > 0) {
        char* o = buf;
        size_t o_left = sizeof buf;
        size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buf, o - buf);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += '?';  // an invalid or cut-off sequence: skip one byte
            ++in;
            --in_left;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace pc
