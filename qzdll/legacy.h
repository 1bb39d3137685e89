// Calls into the legacy communication library of older terminals, loaded
// from the calling program's folder for each call and unloaded after it.
#pragma once

#include <string>

#include "pc_export.h"
#include "pc_library.h"
#include "pc_path.h"

namespace qz {

constexpr int kLegacyMissing = -7;

// Path of the legacy library beside the calling program: its path cut just
// after the last separator, then the library's file name. Empty when the
// program's path has no folder part: the library is then not searched for
// elsewhere (a bare name would be looked up in the system's folders).
std::string LegacyLibraryPath();

// Calls function `name` of the legacy library with `args`; its own result,
// or -7 when the library or the function is missing (FromLegacy makes a
// Result of it).
template <typename... Args>
int CallLegacy(const char* name, Args... args) {
    std::string path = LegacyLibraryPath();
    pc::Library lib;
    if (path.empty() || !lib.Open(path)) return kLegacyMissing;
    using Fn = int(QZ_STDCALL*)(Args...);
    Fn fn = reinterpret_cast<Fn>(lib.Symbol(name));
    if (fn == nullptr) return kLegacyMissing;
    return fn(args...);
}

}  // namespace qz
