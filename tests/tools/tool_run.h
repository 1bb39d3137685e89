// Running the console tools in tests: a temporary folder that is removed
// afterwards, files in it, and a program run with its output captured.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "pc_files.h"
#include "../whole_file.h"

namespace tooltest {

struct TempDir {
    std::string path = pc::MakeTempFolder();
    TempDir() { EXPECT_FALSE(path.empty()); }
    ~TempDir() { pc::RemoveTree(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline void CopyProgram(const std::string& from, const std::string& to) {
    WriteWholeFile(to, ReadWholeFile(from));
    chmod(to.c_str(), 0755);
}

struct Output {
    std::string text;  // standard output
    int status = -1;   // exit code
};

// Runs `command` (a shell command line) in `cwd`; standard error is dropped,
// or captured with the output when `withErrors`.
inline Output Run(const std::string& cwd, const std::string& command, bool withErrors = false) {
    Output out;
    std::string line = "cd '" + cwd + "' && " + command + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* p = popen(line.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.text.append(buf, n);
    int st = pclose(p);
    out.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

}  // namespace tooltest
