// Files, folders and paths (the Win32 file, folder and file-search calls).
#pragma once

#include <string>
#include <vector>

namespace pc {

// The character that separates folders in a path on this platform.
char PathSeparator();

// The process's current directory; "" when it cannot be read.
std::string CurrentDirectory();
// Makes `folder` the current directory. False on failure.
bool ChangeDirectory(const std::string& folder);

// Full path of the running program's file (the module file name). Falls back
// to `argv0` when the system cannot tell.
std::string ProgramPath(const char* argv0);

// True when `path` names an existing file or folder.
bool FileExists(const std::string& path);
// Deletes the file `path`. False when it did not exist or cannot be deleted.
bool DeleteFile(const std::string& path);

struct FoundEntry {
    std::string name;  // the entry's own name, without its folder
    bool directory = false;
};

// Entries of `folder` whose names match `pattern` ('*' any run, '?' one
// character), compared without regard to letter case as the Win32 file search
// does. In name order (letter case aside); "." and ".." are left out. Empty when the folder cannot
// be read.
std::vector<FoundEntry> FindFiles(const std::string& folder, const std::string& pattern);

// Makes a new, empty folder for temporary files; "" on failure.
std::string MakeTempFolder();
// Deletes `path` and, for a folder, everything in it. False on failure.
bool RemoveTree(const std::string& path);

// True when `name` matches `pattern` as FindFiles matches it.
bool MatchesPattern(const std::string& name, const std::string& pattern);

}  // namespace pc
