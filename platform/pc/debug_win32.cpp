#include <windows.h>

#include "pc_debug.h"
#include "pc_internal.h"

namespace pc {

void internal::SystemDebugString(const char* gbk) { OutputDebugStringA(gbk); }

std::string GbkToUtf8(const std::string& gbk) {
    // GBK is code page 936; bytes that do not convert come out as '?'.
    if (gbk.empty()) return gbk;
    int n = static_cast<int>(gbk.size());
    int wide = MultiByteToWideChar(936, 0, gbk.data(), n, nullptr, 0);
    if (wide <= 0) return gbk;
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(936, 0, gbk.data(), n, &w[0], wide);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return gbk;
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &out[0], bytes, nullptr, nullptr);
    return out;
}

}  // namespace pc
