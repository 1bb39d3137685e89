#include <windows.h>

#include <vector>

#include "pc_process.h"

namespace pc {

int RunProcess(const std::string& line) {
    if (SplitCommandLine(line).empty()) return -1;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    // The child shares this console and finds the program on the search path;
    // it inherits none of this process's handles (open files, pipes).
    if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    bool got = GetExitCodeProcess(pi.hProcess, &code) != FALSE;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // An exception's status (0xC0000005 and the like) is an abnormal end.
    if (!got || code >= 0xC0000000u) return -2;
    return static_cast<int>(code);
}

std::string CommandLine(int, char**) { return GetCommandLineA(); }

}  // namespace pc
