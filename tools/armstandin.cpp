// Stand-ins for the ARM compiler, linker and image converter that the build
// driver starts (armcc.exe, armlink.exe, fromelf.exe in ROOT/arm). Each takes
// exactly the options of the build driver's command lines, translates them
// to the GNU ARM toolchain (arm-none-eabi-gcc for the ARM7TDMI, its linker
// with the image layout ROOT/Lib/terminal.ld.in, objcopy) and fails with a
// message on anything else. Built three times; QZ_ARM_TOOL names the one.
//
// When QZ_ARM_LOG names a file, each stand-in appends its command line to it
// exactly as it was given, so that a build can be checked step by step.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc_files.h"
#include "pc_process.h"
#include "toolcommon.h"

namespace {

const char kTool[] = QZ_ARM_TOOL;

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
    return 1;
}

// A command line for RunProcess: words with blanks are quoted.
std::string Join(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += w.find_first_of(" \t") == std::string::npos ? w : "\"" + w + "\"";
    }
    return line;
}

// The options of one tool: which take a value, which stand alone. Every word
// that does not begin with '-' is an input. False, with a message, on an
// unknown or repeated option or a missing value.
struct Options {
    std::map<std::string, std::string> given;
    std::vector<std::string> inputs;
    std::string error;
};

Options Parse(int argc, char** argv, const std::vector<std::string>& withValue,
              const std::vector<std::string>& flags) {
    Options o;
    auto listed = [](const std::vector<std::string>& v, const std::string& w) {
        for (const std::string& x : v)
            if (x == w) return true;
        return false;
    };
    for (int i = 1; i < argc && o.error.empty(); ++i) {
        std::string w = argv[i];
        if (w.empty() || w[0] != '-') {
            o.inputs.push_back(w);
        } else if (o.given.count(w)) {
            o.error = "option " + w + " given twice";
        } else if (listed(flags, w)) {
            o.given[w] = "";
        } else if (listed(withValue, w)) {
            if (i + 1 >= argc)
                o.error = "option " + w + " needs a value";
            else
                o.given[w] = argv[++i];
        } else {
            o.error = "unknown option " + w;
        }
    }
    return o;
}

// Checks that every option in `required` was given.
std::string Missing(const Options& o, const std::vector<std::string>& required) {
    for (const std::string& r : required)
        if (!o.given.count(r)) return "option " + r + " is required";
    return "";
}

// The compiler: -O2 -Ec -J INCLUDE -c SOURCE -o OBJECT. The source is
// compiled as C (-Ec: the relaxed C of terminal applications) for the
// ARM7TDMI in ARM state, every function in its own section so that the
// linker can leave out what is not used; INCLUDE is searched as a system
// folder.
int Compile(int argc, char** argv) {
    Options o = Parse(argc, argv, {"-J", "-c", "-o"}, {"-O2", "-Ec"});
    if (o.error.empty()) o.error = Missing(o, {"-J", "-c", "-o"});
    if (o.error.empty() && !o.inputs.empty()) o.error = "unexpected input " + o.inputs.front();
    if (!o.error.empty()) return Fail(o.error);
    std::vector<std::string> gcc = {"arm-none-eabi-gcc", "-mcpu=arm7tdmi", "-marm",
                                    "-ffunction-sections", "-fdata-sections"};
    gcc.push_back(o.given.count("-O2") ? "-O2" : "-O0");
    if (o.given.count("-Ec")) gcc.insert(gcc.end(), {"-x", "c"});
    gcc.insert(gcc.end(), {"-isystem", o.given["-J"], "-c", o.given["-c"], "-o", o.given["-o"]});
    return pc::RunProcess(Join(gcc)) == 0 ? 0 : 1;
}

// "OBJECT(SECTION)" or "ARCHIVE(MEMBER)": splits into its two parts.
bool SplitMember(const std::string& w, std::string& outer, std::string& inner) {
    size_t open = w.find('(');
    if (open == std::string::npos || open == 0 || w.back() != ')' || open + 2 >= w.size())
        return false;
    outer = w.substr(0, open);
    inner = w.substr(open + 1, w.size() - open - 2);
    return true;
}

bool IsAddress(const std::string& w) {
    if (w.size() < 3 || w.size() > 10 || w.compare(0, 2, "0x") != 0) return false;
    return w.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The linker: -libpath FOLDER -o IMAGE -entry ADDRESS -ro-base ADDRESS
// -first OBJECT(SECTION) -nodebug INPUT... where an input is an object, an
// archive, or ARCHIVE(MEMBER): the member is linked as an object and the
// archive is searched for the rest. Code and constants start at the
// read-only base with the first section at their head; data follows. What
// nothing refers to is left out of the image.
int Link(int argc, char** argv) {
    Options o = Parse(argc, argv, {"-libpath", "-o", "-entry", "-ro-base", "-first"}, {"-nodebug"});
    if (o.error.empty()) o.error = Missing(o, {"-o", "-entry", "-ro-base", "-first"});
    std::string firstObject, firstSection;
    if (o.error.empty() && !SplitMember(o.given["-first"], firstObject, firstSection))
        o.error = "-first needs OBJECT(SECTION), not " + o.given["-first"];
    for (const char* a : {"-entry", "-ro-base"})
        if (o.error.empty() && !IsAddress(o.given[a]))
            o.error = std::string(a) + " needs an address such as 0x81064000";
    if (o.error.empty() && o.inputs.empty()) o.error = "no input files";
    if (!o.error.empty()) return Fail(o.error);

    std::string root = tools::ProgramFolder(argv[0]);
    root = root.substr(0, root.find_last_of(pc::PathSeparator()));
    std::ifstream in(root + pc::PathSeparator() + "Lib" + pc::PathSeparator() + "terminal.ld.in");
    if (!in) return Fail("cannot read the image layout in " + root + "/Lib");
    std::stringstream layout;
    layout << in.rdbuf();

    std::string temp = pc::MakeTempFolder();
    if (temp.empty()) return Fail("cannot make a temporary folder");
    const std::string sep(1, pc::PathSeparator());
    std::string script = Replace(layout.str(), "@QZ_RO_BASE@", o.given["-ro-base"]);
    script = Replace(script, "@QZ_FIRST@", "*" + firstObject + "(" + firstSection + ")");
    std::ofstream(temp + sep + "image.ld") << script;

    std::vector<std::string> gcc = {"arm-none-eabi-gcc",
                                    "-mcpu=arm7tdmi",
                                    "-marm",
                                    "-nostartfiles",
                                    "-Wl,--gc-sections",
                                    "-T",
                                    temp + sep + "image.ld",
                                    "-Wl,-e," + o.given["-entry"],
                                    "-o",
                                    o.given["-o"]};
    if (o.given.count("-libpath")) gcc.insert(gcc.end(), {"-L", o.given["-libpath"]});
    if (o.given.count("-nodebug")) gcc.push_back("-Wl,--strip-debug");
    std::vector<std::string> archives;
    int rc = 0;
    for (const std::string& input : o.inputs) {
        std::string archive, member;
        if (!SplitMember(input, archive, member)) {
            gcc.push_back(input);
            continue;
        }
        rc = pc::RunProcess(Join({"arm-none-eabi-ar", "x", "--output=" + temp, archive, member}));
        if (rc != 0) {
            Fail("cannot take " + member + " from " + archive);
            break;
        }
        gcc.push_back(temp + sep + member);
        archives.push_back(archive);
    }
    if (rc == 0) {
        gcc.push_back("-Wl,--start-group");
        gcc.insert(gcc.end(), archives.begin(), archives.end());
        gcc.insert(gcc.end(), {"-lc", "-lm", "-lgcc", "-Wl,--end-group"});
        rc = pc::RunProcess(Join(gcc));
    }
    pc::RemoveTree(temp);
    return rc == 0 ? 0 : 1;
}

// The converter: IMAGE -c -o OUTPUT -bin writes the linked image as a flat
// binary from its first address, as the terminal loads it.
int Convert(int argc, char** argv) {
    Options o = Parse(argc, argv, {"-o"}, {"-c", "-bin"});
    if (o.error.empty()) o.error = Missing(o, {"-o", "-bin"});
    if (o.error.empty() && o.inputs.size() != 1) o.error = "one linked image is needed";
    if (!o.error.empty()) return Fail(o.error);
    return pc::RunProcess(Join(
               {"arm-none-eabi-objcopy", "-O", "binary", o.inputs.front(), o.given["-o"]})) == 0
               ? 0
               : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* log = std::getenv("QZ_ARM_LOG"))
        std::ofstream(log, std::ios::app) << pc::CommandLine(argc, argv) << '\n';
    const std::string tool = kTool;
    if (tool == "armcc") return Compile(argc, argv);
    if (tool == "armlink") return Link(argc, argv);
    return Convert(argc, argv);
}
