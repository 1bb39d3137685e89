/*
 * Keeps a test-set caller program path under a mutex; when none is set, the running program's own
 * path is given.
 */
#include <mutex>

#include "pc_library.h"
#include "pc_path.h"

namespace pc {

namespace {
std::mutex g_program_mu;
std::string g_program_path;
}  // namespace

std::string CallerProgramPath() {
    {
        std::lock_guard<std::mutex> g(g_program_mu);
        if (!g_program_path.empty()) return g_program_path;
    }
    // With no argv0, the result is "" where the system cannot tell the path.
    return ProgramPath(nullptr);
}

void SetCallerProgramPath(const std::string& path) {
    std::lock_guard<std::mutex> g(g_program_mu);
    g_program_path = path;
}

std::string LegacyLibraryName() { return LibraryFileName("VERUZA"); }

}  // namespace pc
