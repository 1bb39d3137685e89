// The simulated terminal OS of a fuzz target: started once, on a flash root
// of its own in the temporary folder, with a frozen clock. libFuzzer ends a
// run with exit(): the flash root goes with it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "simos.h"

namespace fuzz_terminal {

inline std::string& Root() {
    static std::string root;
    return root;
}

inline void RemoveRoot() {
    std::error_code ec;
    std::filesystem::remove_all(Root(), ec);
}

// Starts the OS on the first call (the folder's name begins with `prefix`)
// and returns the flash root.
inline const std::string& Start(const char* prefix) {
    if (Root().empty()) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
        if (!mkdtemp(&tmpl[0])) abort();
        Root() = tmpl;
        atexit(RemoveRoot);
        simos::Config config;
        config.root = Root();
        config.clock_frozen = true;
        std::string error;
        if (!simos::Start(config, &error)) abort();
    }
    return Root();
}

}  // namespace fuzz_terminal
