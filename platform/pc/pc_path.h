// PC file paths. The library's path rules were made for Windows ("C:\..."
// absolute, '\' between directories, lists upper-cased); what differs on
// this platform is here. On Linux and other POSIX systems:
// - a path is absolute when it starts with '/', and '/' separates
//   directories;
// - a PC file named by an upper-cased path is found without regard to case
//   when its exact name does not exist, one path component at a time (as
//   wine does), so "/HOME/ANN/DATA/A.DBF" opens /home/ann/data/a.dbf.
#pragma once

#include <cstdint>
#include <string>

#include "pc_files.h"  // PathSeparator, CurrentDirectory, ProgramPath

namespace pc {

// True for a path that does not depend on the current directory.
bool IsAbsolutePath(const std::string& path);

// The existing file or directory that `path` names, matching each component
// without regard to case where the exact one does not exist. A missing
// final component keeps its spelling (a file to be created); a missing
// folder gives `path` unchanged.
std::string FindPath(const std::string& path);

struct FileTimes {
    uint32_t write;   // last write, seconds since 1970-01-01 00:00 UTC
    uint32_t create;  // creation (the last write where the system keeps none)
};
// Times of an existing file; false when it cannot be examined.
bool GetFileTimes(const std::string& path, FileTimes* times);

// Full path of the program that calls the PC library (the running
// program's file); a test may set another (empty restores the real one).
std::string CallerProgramPath();
void SetCallerProgramPath(const std::string& path);
// File name of the legacy communication library beside the program:
// "VERUZA.dll" on Windows, "libVERUZA.so" here.
std::string LegacyLibraryName();

}  // namespace pc
