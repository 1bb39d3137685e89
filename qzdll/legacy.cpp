/*
 * Builds the path of the legacy library from the calling program's folder.
 */
#include "legacy.h"

#include "pc_text.h"

namespace qz {

std::string LegacyLibraryPath() {
    std::string program = pc::CallerProgramPath();
    size_t sep = pc::LastGbkChar(program, pc::PathSeparator());
    if (sep == std::string::npos) return {};
    return program.substr(0, sep + 1) + pc::LegacyLibraryName();
}

}  // namespace qz
