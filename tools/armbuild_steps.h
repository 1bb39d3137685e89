// The build driver's steps: the names it derives, the project file it reads
// and the command lines it gives the ARM compiler, linker and converter.
#pragma once

#include <string>
#include <vector>

namespace armbuild {

// Where the ARM toolchain lives: its compiler, linker and converter in
// ROOT/arm, the start-up object and the library archive in ROOT/Lib.
struct Toolchain {
    std::string root;
    char sep = '/';

    std::string Compiler() const { return root + sep + "arm" + sep + "armcc.exe"; }
    std::string Linker() const { return root + sep + "arm" + sep + "armlink.exe"; }
    std::string Converter() const { return root + sep + "arm" + sep + "fromelf.exe"; }
    std::string LibraryFolder() const { return root + sep + "Lib"; }
};

// The toolchain root: the environment variable QZ_ARM_ROOT; else the folder
// "arm" in `programFolder` when it holds the compiler, or else where the
// platform installs the toolchain (pc::StandardArmRoot: C:\arm on Windows,
// whose command lines are then exactly those of the toolchain's own
// documentation); the folder "arm" beside the program where there is none.
Toolchain FindToolchain(const std::string& programFolder);

// The module names of a project file, read byte by byte up to a byte 0xFF or
// the end of the file and split at every single space (two spaces in a row
// make an empty name, a space at the end an empty last name; every other
// byte, line breaks included, belongs to a name). False when the file cannot
// be opened.
bool ReadProjectFile(const std::string& path, std::vector<std::string>& names);

// `source` up to and including its last separator ("" when it has none; a
// GBK character's second byte is never taken for one).
std::string ProjectDirectory(const std::string& source, char sep);

// `source` with its last character replaced by `ending`.
std::string ReplaceLast(const std::string& source, const std::string& ending);

// Extra linker inputs, each followed by one space.
std::string JoinInputs(const std::vector<std::string>& inputs);

std::string ProjectCompileLine(const Toolchain& tc, const std::string& include,
                               const std::string& dir, const std::string& name);
std::string ProjectLinkLine(const Toolchain& tc, const std::string& dir,
                            const std::vector<std::string>& names, const std::string& extras);
std::string ProjectConvertLine(const Toolchain& tc, const std::string& dir,
                               const std::string& main);

std::string SingleCompileLine(const Toolchain& tc, const std::string& include,
                              const std::string& source, const std::string& object);
std::string SingleLinkLine(const Toolchain& tc, const std::string& libraryFolder,
                           const std::string& linked, const std::string& extras,
                           const std::string& object);
std::string SingleConvertLine(const Toolchain& tc, const std::string& linked,
                              const std::string& image);

}  // namespace armbuild
