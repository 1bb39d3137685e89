// What the console tools share: the program folder, the first line of a
// control file and the library export they call.
#pragma once

#include <string>

#include "pc_export.h"
#include "pc_library.h"

namespace tools {

// The transfer exports of the PC library: port text, baud text, first list,
// second list, fifth value (the tools pass none); 0 on success, else the
// library's result code.
using TransferFunction = int(QZ_STDCALL*)(const char*, const char*, const char*, const char*,
                                          const char*);

// The folder of the running program: its path up to, not including, its last
// separator found after the first character; "" when there is none.
std::string ProgramFolder(const char* argv0);

// Reads the first line of the text file `path` into `line`, whole (however
// long) and without its line end (CR and LF). False when the file cannot be
// opened.
bool ReadControlLine(const std::string& path, std::string& line);

// Loads the PC library by its name into `library`, beside the program first,
// then wherever the system's loader finds it; returns the export `name`, or
// nullptr when either is missing.
TransferFunction LoadTransfer(pc::Library& library, const char* name);

// The port text the tools pass when they are given none: COM port 1, which
// the library reads only on the route through the legacy library.
constexpr const char* kDefaultPort = "1";

}  // namespace tools
