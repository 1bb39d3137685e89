/*
 * Implements the file calls over POSIX: the current directory, the program's path from
 * /proc/self/exe, existence, deletion, renaming, temporary folders and a case-insensitive, sorted
 * folder search.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "pc_files.h"
#include "pc_internal.h"

namespace pc {

char PathSeparator() { return '/'; }

std::string CurrentDirectory() {
    std::string dir(PATH_MAX, '\0');
    if (getcwd(dir.data(), dir.size()) == nullptr) return "";
    // getcwd leaves a NUL-terminated path in the PATH_MAX buffer; the string is cut at that NUL.
    dir.resize(dir.find('\0'));
    return dir;
}

bool ChangeDirectory(const std::string& folder) { return chdir(folder.c_str()) == 0; }

std::string ProgramPath(const char* argv0) {
    std::string path(PATH_MAX, '\0');
    // readlink adds no NUL, so the returned count sets the length.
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

bool ReplaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string StandardArmRoot() { return ""; }

std::string MakeTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qz.XXXXXX";
    // mkdtemp replaces the six X's in place, so the changed template is the new folder's name.
    return mkdtemp(tmpl.data()) ? tmpl : "";
}

std::vector<FoundEntry> FindFiles(const std::string& folder, const std::string& pattern) {
    std::vector<FoundEntry> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return found;
    while (struct dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !MatchesPattern(name, pattern)) continue;
        struct stat st;
        // stat follows links, so a link to a folder counts as a folder; an entry that cannot be
        // examined counts as a file.
        bool isDir = stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        found.push_back({name, isDir});
    }
    closedir(dir);
    internal::SortFound(found);
    return found;
}

}  // namespace pc
