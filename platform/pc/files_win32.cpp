// The platform's own headers come first: <windows.h> would turn the name
// DeleteFile and ReplaceFile in them into DeleteFileA and ReplaceFileA.
#include "pc_files.h"
#include "pc_internal.h"

#include <windows.h>
#undef DeleteFile
#undef ReplaceFile

namespace pc {

char PathSeparator() { return '\\'; }

std::string CurrentDirectory() {
    char dir[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
    return n > 0 && n < sizeof dir ? std::string(dir, n) : std::string();
}

bool ChangeDirectory(const std::string& folder) { return SetCurrentDirectoryA(folder.c_str()); }

std::string ProgramPath(const char* argv0) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return argv0 ? argv0 : "";
    return std::string(path, n);
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DeleteFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != FALSE; }

bool ReplaceFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

std::string StandardArmRoot() { return "C:\\arm"; }

std::vector<FoundEntry> FindFiles(const std::string& folder, const std::string& pattern) {
    std::vector<FoundEntry> found;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + "\\" + pattern).c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return found;
    do {
        std::string name = d.cFileName;
        // The system also matches the short 8.3 names; only long names count.
        if (name == "." || name == ".." || !MatchesPattern(name, pattern)) continue;
        found.push_back({name, (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(h, &d));
    FindClose(h);
    internal::SortFound(found);
    return found;
}

std::string MakeTempFolder() {
    char base[MAX_PATH], file[MAX_PATH];
    if (GetTempPathA(sizeof base, base) == 0 || GetTempFileNameA(base, "qz", 0, file) == 0)
        return "";
    // The name is reserved as a file; it becomes the folder.
    ::DeleteFileA(file);
    return CreateDirectoryA(file, nullptr) ? file : "";
}

}  // namespace pc
