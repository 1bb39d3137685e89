#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "pc_files.h"

namespace pc {

char PathSeparator() { return '/'; }

std::string CurrentDirectory() {
    std::string dir(PATH_MAX, '\0');
    if (getcwd(dir.data(), dir.size()) == nullptr) return "";
    dir.resize(dir.find('\0'));
    return dir;
}

bool ChangeDirectory(const std::string& folder) { return chdir(folder.c_str()) == 0; }

std::string ProgramPath(const char* argv0) {
    std::string path(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return argv0 ? argv0 : "";
    path.resize(static_cast<size_t>(n));
    return path;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

std::string MakeTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qz.XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : "";
}

bool RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
}

static bool MatchFrom(const char* n, const char* p) {
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            for (const char* rest = n;; ++rest) {
                if (MatchFrom(rest, p + 1)) return true;
                if (!*rest) return false;
            }
        }
        if (!*n) return false;
        if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) !=
                             std::tolower(static_cast<unsigned char>(*n)))
            return false;
    }
    return *n == '\0';
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
    return MatchFrom(name.c_str(), pattern.c_str());
}

std::vector<FoundEntry> FindFiles(const std::string& folder, const std::string& pattern) {
    std::vector<FoundEntry> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return found;
    while (struct dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !MatchesPattern(name, pattern)) continue;
        struct stat st;
        bool isDir = stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        found.push_back({name, isDir});
    }
    closedir(dir);
    // Name order without regard to case, as the Win32 search returns it on NTFS.
    auto folded = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::sort(found.begin(), found.end(), [&](const FoundEntry& a, const FoundEntry& b) {
        std::string fa = folded(a.name), fb = folded(b.name);
        return fa != fb ? fa < fb : a.name < b.name;
    });
    return found;
}

}  // namespace pc
