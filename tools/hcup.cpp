// hcup: fetches the terminal file named in "up.ini" (program folder) into the
// folder "upfile" beside the program. The exit code is always 0.
#include <cstdio>
#include <string>

#include "pc_files.h"
#include "toolcommon.h"

// Fetches the terminal file named by the first line of up.ini in the program's folder into the
// upfile folder there, under the same name, by calling SendFileToPc from a transfer library on the
// default port. A failure before the call ends the tool; the call's result is only printed.
int main(int, char** argv) {
    std::printf("*******V1.00.01 2016.06.02*******\n");
    const char sep = pc::PathSeparator();
    std::string folder = tools::ProgramFolder(argv[0]);
    std::string control = folder + sep + "up.ini";
    std::string terminalList;
    if (!tools::ReadControlLine(control, terminalList)) {
        std::printf("%s file error! ", control.c_str());
        return 0;
    }
    // An empty name is refused before any transfer, since the PC path would then name only the
    // upfile folder.
    if (terminalList.empty()) {
        std::printf(" file empty error! ");
        return 0;
    }
    std::string pcPath = folder + sep + "upfile" + sep + terminalList;
    std::fflush(stdout);

    pc::Library library;
    tools::TransferFunction fetch = tools::LoadTransfer(library, "SendFileToPc");
    if (fetch == nullptr) return 0;
    std::string port = tools::kDefaultPort;
    int result = fetch(port.c_str(), "05", terminalList.c_str(), pcPath.c_str(), nullptr);
    std::printf("\n%s", ("HC:" + terminalList + " \nPC: " + pcPath +
                         "\nresult:" + std::to_string(result) + " ")
                            .c_str());
    return 0;
}
