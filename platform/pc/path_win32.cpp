#include <windows.h>

#include <cctype>

#include "pc_path.h"

namespace pc {

bool IsAbsolutePath(const std::string& path) {
    // "C:\..." or "C:/...", and paths from the root ("\..." and "\\server\...").
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        (path[2] == '\\' || path[2] == '/'))
        return true;
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

// The file system compares names without regard to case already.
std::string FindPath(const std::string& path) { return path; }

namespace {
uint32_t UnixSeconds(const FILETIME& t) {
    // 100 ns ticks since 1601-01-01; 11644473600 s lie between 1601 and 1970.
    uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return static_cast<uint32_t>(ticks / 10000000ULL - 11644473600ULL);
}
}  // namespace

bool GetFileTimes(const std::string& path, FileTimes* times) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return false;
    times->write = UnixSeconds(a.ftLastWriteTime);
    times->create = UnixSeconds(a.ftCreationTime);
    return true;
}

}  // namespace pc
