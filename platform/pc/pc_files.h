// Files, folders and paths (the Win32 file, folder and file-search calls).
#pragma once

#include <cstddef>
#include <cstdio>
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

// Gives the file `from` the name `to`, replacing a file of that name in one
// step. False on failure (both files then stay as they were).
bool ReplaceFile(const std::string& from, const std::string& to);

// A file written anew: the bytes go to a temporary file beside `target`
// (its name with ".qzpart" added), which replaces the target only when
// Commit succeeds. Until then, on any failure, and when the object goes
// without Commit, the target stays byte for byte as it was and the
// temporary file is removed.
class NewFile {
  public:
    NewFile() = default;
    ~NewFile() { Abort(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Starts the temporary file (a folder that does not exist fails).
    bool Create(const std::string& target);
    bool IsOpen() const { return file_ != nullptr; }
    bool Write(const void* data, size_t length);
    // Closes the temporary file and puts it in the target's place.
    bool Commit();
    void Abort();

  private:
    std::FILE* file_ = nullptr;
    std::string target_, temp_;
};

// Where the terminal's ARM toolchain is installed when nothing else says:
// "C:\arm" on Windows; "" here, where it has no standard place.
std::string StandardArmRoot();

}  // namespace pc
