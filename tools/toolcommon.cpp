#include "toolcommon.h"

#include <cstdio>

#include "pc_files.h"
#include "pc_text.h"

namespace tools {

std::string ProgramFolder(const char* argv0) {
    std::string path = pc::ProgramPath(argv0);
    size_t last = pc::LastGbkChar(path, pc::PathSeparator());
    if (last == std::string::npos || last == 0) return "";
    return path.substr(0, last);
}

bool ReadControlLine(const std::string& path, std::string& line) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return false;
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
    std::fclose(f);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return true;
}

TransferFunction LoadTransfer(pc::Library& library, const char* name) {
    // The file beside the program is tried by its full path, as the Win32
    // loader looks in the program's folder first; the loader's own search
    // (run path, LD_LIBRARY_PATH) comes second.
    const std::string file = pc::LibraryFileName("qzdll");
    std::string folder = ProgramFolder(nullptr);
    if (!(pc::FileExists(folder + pc::PathSeparator() + file) &&
          library.Open(folder + pc::PathSeparator() + file)) &&
        !library.Open(file))
        return nullptr;
    return reinterpret_cast<TransferFunction>(library.Symbol(name));
}

}  // namespace tools
