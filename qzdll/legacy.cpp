#include "legacy.h"

namespace qz {

std::string LegacyLibraryPath() {
    std::string program = pc::CallerProgramPath();
    size_t sep = program.rfind(pc::PathSeparator());
    if (sep == std::string::npos) return {};
    return program.substr(0, sep + 1) + pc::LegacyLibraryName();
}

}  // namespace qz
