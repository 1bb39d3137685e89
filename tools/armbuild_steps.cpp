/*
 * Finds the ARM toolchain, reads the module names of a project file and builds the compiler,
 * linker and converter command lines as strings for the caller to run. FindToolchain fixes the
 * root and separator that every line builder reads through Toolchain. The project lines join a
 * directory from ProjectDirectory with names from ReadProjectFile, and the first name also names
 * the linked image and the binary. The single-file lines take full paths instead. Both link lines
 * share kLinkPlacement and end with the archive member qzlib.lib(deve.o).
 */
#include "armbuild_steps.h"

#include <cstdio>
#include <cstdlib>

#include "pc_files.h"
#include "pc_text.h"

namespace armbuild {

// Both link lines use this text, which begins and ends with spaces so that it can sit between the
// output name and the extra inputs. -first names a section of deve.o, and each link line pulls
// that object from qzlib.lib.
static const char kLinkPlacement[] =
    "  -entry 0x81064000 -ro-base 0x81064000 -first deve.o(QZDEVE)  -nodebug ";

Toolchain FindToolchain(const std::string& programFolder) {
    Toolchain tc;
    tc.sep = pc::PathSeparator();
    const char* root = std::getenv("QZ_ARM_ROOT");
    // An empty QZ_ARM_ROOT counts as unset, so the folder search below runs.
    if (root && *root) {
        tc.root = root;
        return tc;
    }
    tc.root = programFolder + tc.sep + "arm";
    // Where the platform installs the toolchain (C:\arm on Windows), unless
    // a copy lies beside the program.
    std::string standard = pc::StandardArmRoot();
    // The standard root is used only when the compiler is not found beside the program. When
    // StandardArmRoot is empty, the folder beside the program stays, even without a compiler.
    if (!standard.empty() && !pc::FileExists(tc.Compiler())) tc.root = standard;
    return tc;
}

bool ReadProjectFile(const std::string& path, std::vector<std::string>& names) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    // The list starts with one empty name, so back() always exists and an empty file gives one
    // empty name.
    names.assign(1, "");
    int c;
    // fgetc returns bytes as 0 to 255, so a byte 0xFF ends the reading just as end of file does.
    while ((c = std::fgetc(f)) != EOF && c != 0xFF) {
        if (c == ' ')
            names.emplace_back();
        else
            names.back() += static_cast<char>(c);
    }
    std::fclose(f);
    return true;
}

std::string ProjectDirectory(const std::string& source, char sep) {
    size_t last = pc::LastGbkChar(source, sep);
    // The separator is kept: "src\\a.c" with '\\' gives "src\\", ready for a name to be appended.
    return last == std::string::npos ? "" : source.substr(0, last + 1);
}

std::string ReplaceLast(const std::string& source, const std::string& ending) {
    // Only one character is dropped: "x.c" with "o" gives "x.o". An empty source gives `ending`
    // alone.
    return source.empty() ? ending : source.substr(0, source.size() - 1) + ending;
}

std::string JoinInputs(const std::vector<std::string>& inputs) {
    std::string joined;
    for (const std::string& in : inputs) joined += in + " ";
    return joined;
}

std::string ProjectCompileLine(const Toolchain& tc, const std::string& include,
                               const std::string& dir, const std::string& name) {
    return tc.Compiler() + "  -O2  -Ec  -J " + include + " -c " + dir + name + ".c " + " -o " +
           dir + name + ".o ";
}

std::string ProjectLinkLine(const Toolchain& tc, const std::string& dir,
                            const std::vector<std::string>& names, const std::string& extras) {
    std::string line = tc.Linker() + "  -libpath " + tc.LibraryFolder() + " -o " + dir +
                       names.front() + ".L" + kLinkPlacement + extras;
    // Every name, the first included, adds its object. The image takes its name from
    // names.front(), so `names` must not be empty.
    for (const std::string& name : names) line += dir + name + ".o ";
    return line + " " + tc.LibraryFolder() + tc.sep + "qzlib.lib(deve.o)";
}

std::string ProjectConvertLine(const Toolchain& tc, const std::string& dir,
                               const std::string& main) {
    return tc.Converter() + " " + dir + main + ".L -c -o " + dir + main + ".hex -bin ";
}

std::string SingleCompileLine(const Toolchain& tc, const std::string& include,
                              const std::string& source, const std::string& object) {
    return tc.Compiler() + " -O2 -Ec -J " + include + " -c " + source + " -o " + object;
}

std::string SingleLinkLine(const Toolchain& tc, const std::string& libraryFolder,
                           const std::string& linked, const std::string& extras,
                           const std::string& object) {
    return tc.Linker() + "  -libpath " + libraryFolder + " -o " + linked + kLinkPlacement + extras +
           object + " " + libraryFolder + tc.sep + "qzlib.lib(deve.o)";
}

std::string SingleConvertLine(const Toolchain& tc, const std::string& linked,
                              const std::string& image) {
    return tc.Converter() + " " + linked + " -c -o " + image + " -bin";
}

}  // namespace armbuild
