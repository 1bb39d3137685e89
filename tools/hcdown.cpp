// hcdown: sends the file named in "dowm.ini" (current directory) to the
// terminal. Argument 1 is the port number text. The exit code is always 0.
#include <cstdio>
#include <string>

#include "pc_files.h"
#include "pc_text.h"
#include "toolcommon.h"

int main(int argc, char** argv) {
    std::printf("*******V1.00.02 2016.06.02*******\n");
    std::string control = pc::CurrentDirectory() + pc::PathSeparator() + "dowm.ini";
    std::string line;
    if (!tools::ReadControlLine(control, line)) {
        std::printf("%s file error! ", control.c_str());
        return 0;
    }
    std::printf("%s \n", line.c_str());
    size_t last = pc::LastGbkChar(line, pc::PathSeparator());
    std::string shown = last == std::string::npos ? line : line.substr(last + 1);
    std::string port = argc > 1 ? argv[1] : tools::kDefaultPort;
    std::printf("filename %s \nport %s ", shown.c_str(), port.c_str());
    std::fflush(stdout);

    pc::Library library;
    tools::TransferFunction send = tools::LoadTransfer(library, "SendFileToHc");
    if (send == nullptr) return 0;
    int result = send(port.c_str(), "05", line.c_str(), nullptr, nullptr);
    std::printf("\n Result %d", result);
    return 0;
}
