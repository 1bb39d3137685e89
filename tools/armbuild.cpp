// armbuild: builds a terminal application with the ARM toolchain and leaves
// the download image's path in "dowm.ini" in the current directory.
//
//   armbuild SOURCE.c INCLUDE-FOLDER LIBRARY-FOLDER [EXTRA-LINKER-INPUT...]
//
// With "project.prg" beside SOURCE every module it lists is built; the first
// names the images. Every step is judged by its output file, and "dowm.ini"
// is written only when the download image exists. The exit code is always 0.
#include <cstdio>
#include <string>
#include <vector>

#include "armbuild_steps.h"
#include "pc_files.h"
#include "pc_process.h"
#include "toolcommon.h"

namespace {

// Runs one step and tells whether its output file exists afterwards. An old
// output is deleted first, so that only this run's output counts.
bool RunStep(const std::string& line, const std::string& output) {
    pc::DeleteFile(output);
    std::fflush(stdout);
    pc::RunProcess(line);
    return pc::FileExists(output);
}

}  // namespace

int main(int argc, char** argv) {
    const char sep = pc::PathSeparator();
    std::string control = pc::CurrentDirectory() + sep + "dowm.ini";
    pc::DeleteFile(control);
    std::printf("VER:  V2.0 2012-11-05\n");
    if (argc < 4) return 0;
    std::string source = argv[1], include = argv[2], libraryFolder = argv[3];
    if (source.empty() || include.empty() || libraryFolder.empty()) return 0;
    std::string extras = armbuild::JoinInputs(std::vector<std::string>(argv + 4, argv + argc));
    armbuild::Toolchain tc = armbuild::FindToolchain(tools::ProgramFolder(argv[0]));

    // The project file lies in the source's folder; a source named without a
    // folder is looked for, with its project file, in the current directory.
    std::string dir = armbuild::ProjectDirectory(source, sep);
    std::string projectFile = (dir.empty() ? pc::CurrentDirectory() + sep : dir) + "project.prg";
    std::vector<std::string> names;
    std::string image;
    if (armbuild::ReadProjectFile(projectFile, names)) {
        std::printf("Project!\n");
        for (const std::string& name : names) {
            if (!RunStep(armbuild::ProjectCompileLine(tc, include, dir, name), dir + name + ".o")) {
                std::printf("compile1 error!");
                return 0;
            }
        }
        const std::string& main = names.front();
        image = dir + main + ".hex";
        pc::DeleteFile(image);
        if (!RunStep(armbuild::ProjectLinkLine(tc, dir, names, extras), dir + main + ".L")) {
            std::printf("compile2 error!");
            return 0;
        }
        if (!RunStep(armbuild::ProjectConvertLine(tc, dir, main), image)) {
            std::printf("compile3 error!");
            return 0;
        }
    } else {
        std::string object = armbuild::ReplaceLast(source, "L");
        std::string linked = armbuild::ReplaceLast(source, "a");
        image = armbuild::ReplaceLast(source, "hex");
        if (!RunStep(armbuild::SingleCompileLine(tc, include, source, object), object)) {
            std::printf("compile1 error!");
            return 0;
        }
        pc::DeleteFile(image);
        if (!RunStep(armbuild::SingleLinkLine(tc, libraryFolder, linked, extras, object), linked)) {
            std::printf("compile2 error!");
            return 0;
        }
        if (!RunStep(armbuild::SingleConvertLine(tc, linked, image), image)) {
            std::printf("compile3 error!");
            return 0;
        }
    }
    FILE* f = std::fopen(control.c_str(), "w");
    if (f == nullptr) {
        std::printf("%s file error! ", control.c_str());
        return 0;
    }
    std::fputs(image.c_str(), f);
    std::fclose(f);
    return 0;
}
