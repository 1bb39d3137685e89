/*
 * Matches names against '*' and '?' patterns, removes folder trees, writes files through a
 * temporary file that replaces the target only on commit, and sorts found entries by case-folded
 * name. A NewFile goes Create, any number of Writes, then Commit or Abort; Create first drops an
 * unfinished earlier file.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "pc_files.h"
#include "pc_internal.h"

namespace pc {

static bool MatchFrom(const char* n, const char* p) {
    for (; *p; ++p, ++n) {
        // A '*' tries the rest of the pattern from every position of the name, the empty end
        // included: "*.c" on "a.c" fails at "a.c" and succeeds at ".c".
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

bool RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
}

bool NewFile::Create(const std::string& target) {
    Abort();
    target_ = target;
    temp_ = target + ".qzpart";
    file_ = std::fopen(temp_.c_str(), "wb");
    return file_ != nullptr;
}

bool NewFile::Write(const void* data, size_t length) {
    return file_ != nullptr && std::fwrite(data, 1, length, file_) == length;
}

bool NewFile::Commit() {
    if (file_ == nullptr) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    // The file is closed even after a failed flush, and a failed close also fails the commit.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && ReplaceFile(temp_, target_)) return true;
    std::remove(temp_.c_str());
    return false;
}

void NewFile::Abort() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temp_.c_str());
}

void internal::SortFound(std::vector<FoundEntry>& found) {
    auto folded = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::sort(found.begin(), found.end(), [&](const FoundEntry& a, const FoundEntry& b) {
        std::string fa = folded(a.name), fb = folded(b.name);
        // Names equal apart from case fall back to byte order so the order is total, e.g. "A.TXT"
        // before "a.txt".
        return fa != fb ? fa < fb : a.name < b.name;
    });
}

}  // namespace pc
