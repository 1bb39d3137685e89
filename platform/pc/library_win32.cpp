/*
 * Wraps a Win32 module handle: Open releases any earlier module, loads the DLL and keeps an error
 * text with the system error code on failure, Symbol looks up exported names, and the destructor
 * frees the module.
 */
#include <windows.h>

#include "pc_library.h"

namespace pc {

Library::~Library() { Close(); }

bool Library::Open(const std::string& path) {
    Close();
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (handle_ == nullptr) {
        error_ = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    error_.clear();
    return true;
}

void Library::Close() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void* Library::Symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string LibraryFileName(const std::string& base) { return base + ".dll"; }

}  // namespace pc
