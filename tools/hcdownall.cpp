// hcdownall: sends every "*.dbf" file of the folder "dowmfile" beside the
// program, in name order, and stops at the first that fails. The exit code
// is always 0.
#include <cstdio>
#include <string>
#include <vector>

#include "pc_files.h"
#include "toolcommon.h"

int main(int, char** argv) {
    std::printf("*******V1.00.01 2016.06.02*******\n");
    const char sep = pc::PathSeparator();
    std::string folder = tools::ProgramFolder(argv[0]) + sep + "dowmfile";
    pc::ChangeDirectory(folder);
    std::vector<std::string> files;
    std::vector<pc::FoundEntry> found = pc::FindFiles(folder, "*.dbf");
    if (found.empty()) std::printf("No .TXT files found.");
    for (const pc::FoundEntry& e : found)
        if (!e.directory) files.push_back(folder + sep + e.name);
    std::fflush(stdout);

    pc::Library library;
    tools::TransferFunction send = tools::LoadTransfer(library, "SendFileToHc");
    if (send == nullptr) return 0;
    std::string port = tools::kDefaultPort;
    int result = 0;
    for (std::string& file : files) {
        result = send(port.c_str(), "05", file.c_str(), nullptr, nullptr);
        if (result != 0) break;
    }
    std::printf(
        "\n Result %s",
        ("tatol:" + std::to_string(files.size()) + " down " + std::to_string(result)).c_str());
    return 0;
}
