// probe: a test program of the Windows build, run under wine.
//
//   probe inherit          makes an inheritable handle, starts "probe held
//                          HANDLE" the way armbuild starts its steps and
//                          prints "inherited" or "not inherited"
//   probe held HANDLE      exit code 1 when HANDLE is open in this process
//   (any other name)       copied as armcc.exe, armlink.exe and fromelf.exe:
//                          a stand-in of the ARM toolchain that appends its
//                          command line, exactly as given, to the file
//                          named by QZ_PROBE_LOG and makes the file after
//                          "-o", so that the step counts as done
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc_files.h"
#include "pc_process.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "inherit") {
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE event = CreateEventA(&sa, TRUE, FALSE, nullptr);
        if (event == nullptr) return 100;
        std::string self = pc::ProgramPath(argv[0]);
        int held = pc::RunProcess("\"" + self + "\" held " +
                                  std::to_string(reinterpret_cast<uintptr_t>(event)));
        std::printf("%s\n", held == 1 ? "inherited" : held == 0 ? "not inherited" : "failed");
        CloseHandle(event);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "held") {
        HANDLE h = reinterpret_cast<HANDLE>(std::strtoull(argv[2], nullptr, 10));
        DWORD flags = 0;
        return GetHandleInformation(h, &flags) ? 1 : 0;
    }
    std::string line = pc::CommandLine(argc, argv);
    if (const char* log = std::getenv("QZ_PROBE_LOG")) {
        if (std::FILE* f = std::fopen(log, "ab")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    std::vector<std::string> words = pc::SplitCommandLine(line);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "-o")
            if (std::FILE* f = std::fopen(words[i + 1].c_str(), "wb")) std::fclose(f);
    return 0;
}
