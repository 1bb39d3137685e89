// sendex PORT PCFILE HCFILE: loads qzdll.dll from its own folder and sends
// PCFILE to the terminal as HCFILE with SendFileToHcEx on COM port PORT;
// prints "SendFileToHcEx N" with the result and exits with it.
#include <cstdio>
#include <string>

#include "pc_export.h"
#include "pc_files.h"
#include "pc_library.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: sendex PORT PCFILE HCFILE\n");
        return 100;
    }
    std::string program = pc::ProgramPath(argv[0]);
    std::string folder = program.substr(0, program.find_last_of(pc::PathSeparator()) + 1);
    pc::Library lib;
    if (!lib.Open(folder + pc::LibraryFileName("qzdll"))) {
        std::fprintf(stderr, "sendex: %s\n", lib.error().c_str());
        return 101;
    }
    using SendEx =
        int(QZ_STDCALL*)(const char*, const char*, const char*, const char*, const char*);
    auto send = reinterpret_cast<SendEx>(lib.Symbol("SendFileToHcEx"));
    if (send == nullptr) {
        std::fprintf(stderr, "sendex: no SendFileToHcEx\n");
        return 102;
    }
    int r = send(argv[1], "9600", argv[2], argv[3], "0");
    std::printf("SendFileToHcEx %d\n", r);
    return r;
}
