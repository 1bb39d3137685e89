// armbuild: its command lines as the toolchain receives them, its judgement
// of every step by the step's output file, and real builds of the
// demonstration application with the ARM toolchain stand-ins, sent to the
// simulated terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../hcsim_process.h"
#include "tool_run.h"

using tooltest::Output;
using tooltest::TempDir;

namespace {

// The first line armbuild prints on every run in these tests, before any other message.
const char kBanner[] = "VER:  V2.0 2012-11-05\n";

// A toolchain root whose compiler, linker and converter record their command
// line exactly as given, fail when named in $FAKE_FAIL, and otherwise create
// the file after "-o" (the compiler only when its source exists).
const char kFakeTool[] = R"(#!/bin/sh
printf '%s\n' "$QZ_COMMAND_LINE" >> "$FAKE_LOG"
tool=$(basename "$0")
case " $FAKE_FAIL " in *" $tool "*) exit 1;; esac
src=; out=; prev=
for a in "$@"; do
  case "$prev" in -c) src=$a;; -o) out=$a;; esac
  prev=$a
done
if [ "$tool" = armcc.exe ] && [ ! -f "$src" ]; then exit 1; fi
[ -n "$out" ] && : > "$out"
exit 0
)";

// A fresh tool root and working folder for each build: the fake tools go under root/arm, and the
// sources under P inside the working folder, which is also the folder armbuild runs in.
struct Build {
    TempDir root, work;
    std::string P = work / "P";
    Build() {
        // Three copies of the same script, made executable; each finds its own role from basename
        // "$0".
        mkdir((root / "arm").c_str(), 0755);
        for (const char* tool : {"armcc.exe", "armlink.exe", "fromelf.exe"}) {
            WriteWholeFile(root / "arm/" + tool, kFakeTool);
            chmod((root / "arm/" + tool).c_str(), 0755);
        }
        mkdir(P.c_str(), 0755);
        // The compiler fake fails when its source is missing, so main.c and util.c must exist for
        // compiling to succeed.
        WriteWholeFile(P + "/main.c", "int htmain(void) { return 0; }\n");
        WriteWholeFile(P + "/util.c", "int util;\n");
    }
    // The variables go before the command: QZ_ARM_ROOT points armbuild at the fake root, FAKE_LOG
    // collects the command lines, and FAKE_FAIL names the tools that fail; an empty fail matches
    // no tool. The paths are quoted so the shell keeps them whole.
    Output Run(const std::string& args, const std::string& fail = "") const {
        return tooltest::Run(work.path, "QZ_ARM_ROOT='" + root.path + "' FAKE_LOG='" +
                                            work / "tools.log" + "' FAKE_FAIL='" + fail + "' " +
                                            ARMBUILD_PATH + " " + args);
    }
    // Splits the log at each newline; the script's printf ends every entry with one, so no command
    // line is lost.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::string log = ReadWholeFile(work / "tools.log"), line;
        for (char c : log)
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        return lines;
    }
    // dowm.ini is the control file that names the built image; a failed or refused build must
    // leave none.
    bool HasControlFile() const { return pc::FileExists(work / "dowm.ini"); }
};

TEST(Armbuild, SingleFileCommandLinesAndControlFile) {
    Build b;
    const std::string& P = b.P;
    const std::string R = b.root.path;
    // Extra inputs of any length go to the link line whole.
    std::string longInput = "/" + std::string(120, 'x') + ".o";
    Output out = b.Run(P + "/main.c /inc /lib x.o y.a " + longInput);
    EXPECT_EQ(out.text, kBanner);
    EXPECT_EQ(out.status, 0);
    // In single-file mode, the third argument is the link library path, the object is .L and the
    // linked image .a; the spacing, double spaces included, must match exactly.
    std::vector<std::string> expected = {
        R + "/arm/armcc.exe -O2 -Ec -J /inc -c " + P + "/main.c -o " + P + "/main.L",
        R + "/arm/armlink.exe  -libpath /lib -o " + P +
            "/main.a  -entry 0x81064000 -ro-base 0x81064000 -first deve.o(QZDEVE)  -nodebug "
            "x.o y.a " +
            longInput + " " + P + "/main.L /lib/qzlib.lib(deve.o)",
        R + "/arm/fromelf.exe " + P + "/main.a -c -o " + P + "/main.hex -bin",
    };
    EXPECT_EQ(b.Lines(), expected);
    // The control file holds just the image path, with no newline.
    EXPECT_EQ(ReadWholeFile(b.work / "dowm.ini"), P + "/main.hex");
}

TEST(Armbuild, ProjectModeBuildsEveryListedModule) {
    Build b;
    const std::string& P = b.P;
    const std::string R = b.root.path;
    // project.prg lists module names split by spaces and ended by a 0xFF byte; whatever follows it
    // is never read.
    WriteWholeFile(P + "/project.prg", "main util\xFFrest is not read");
    Output out = b.Run(P + "/main.c /inc /lib x.o");
    EXPECT_EQ(out.text, std::string(kBanner) + "Project!\n");
    // In project mode, objects are .o, the linked image is .L, the library path comes from the
    // root's Lib folder instead of the argument, and extra inputs come before the modules'
    // objects.
    std::vector<std::string> expected = {
        R + "/arm/armcc.exe  -O2  -Ec  -J /inc -c " + P + "/main.c  -o " + P + "/main.o ",
        R + "/arm/armcc.exe  -O2  -Ec  -J /inc -c " + P + "/util.c  -o " + P + "/util.o ",
        R + "/arm/armlink.exe  -libpath " + R + "/Lib -o " + P +
            "/main.L  -entry 0x81064000 -ro-base 0x81064000 -first deve.o(QZDEVE)  -nodebug x.o " +
            P + "/main.o " + P + "/util.o  " + R + "/Lib/qzlib.lib(deve.o)",
        R + "/arm/fromelf.exe " + P + "/main.L -c -o " + P + "/main.hex -bin ",
    };
    EXPECT_EQ(b.Lines(), expected);
    EXPECT_EQ(ReadWholeFile(b.work / "dowm.ini"), P + "/main.hex");
}

TEST(Armbuild, ASourceWithoutFolderFindsItsProjectFileInTheCurrentDirectory) {
    Build b;
    WriteWholeFile(b.work / "main.c", "int htmain(void) { return 0; }\n");
    WriteWholeFile(b.work / "project.prg", "main\xFF");
    // A source named without a folder makes every path relative, and project.prg is read from the
    // current directory.
    Output out = b.Run("main.c /inc /lib");
    EXPECT_EQ(out.text, std::string(kBanner) + "Project!\n");
    // One module gives exactly three commands: compile, link, convert.
    ASSERT_EQ(b.Lines().size(), 3u);
    EXPECT_NE(b.Lines()[0].find(" -c main.c  -o main.o "), std::string::npos);
    EXPECT_EQ(ReadWholeFile(b.work / "dowm.ini"), "main.hex");
}

TEST(Armbuild, AFailedStepEndsTheBuildWithoutControlFile) {
    struct Case {
        const char* name;
        const char* project;  // project.prg, or null for single-file mode
        const char* stale;    // an output left from an earlier build
        const char* fail;     // the tool that fails
        const char* message;
    } cases[] = {
        {"compiler fails", nullptr, nullptr, "armcc.exe", "compile1 error!"},
        {"old linked image, linker fails", nullptr, "main.a", "armlink.exe", "compile2 error!"},
        {"old image, converter fails", nullptr, "main.hex", "fromelf.exe", "compile3 error!"},
        {"empty last module name", "main util ", nullptr, "", "compile1 error!"},
        {"project, old linked image, linker fails", "main", "main.L", "armlink.exe",
         "compile2 error!"},
        {"project, old image, converter fails", "main\xFF", "main.hex", "fromelf.exe",
         "compile3 error!"},
    };
    // Each case starts a fresh build with an old dowm.ini, which a failed build must remove.
    for (const Case& c : cases) {
        Build b;
        std::string prefix = kBanner;
        if (c.project) {
            WriteWholeFile(b.P + "/project.prg", c.project);
            prefix += "Project!\n";
        }
        // An output left from an earlier build must not count as success: the step is judged by
        // its output file, which is removed first, and the old file is gone afterwards.
        if (c.stale) WriteWholeFile(b.P + "/" + c.stale, "old");
        WriteWholeFile(b.work / "dowm.ini", "old");
        Output out = b.Run(b.P + "/main.c /inc /lib", c.fail);
        EXPECT_EQ(out.text, prefix + c.message) << c.name;
        // armbuild exits with status 0 even when a step fails; only its message and the missing
        // control file tell the failure.
        EXPECT_EQ(out.status, 0) << c.name;
        EXPECT_FALSE(b.HasControlFile()) << c.name;
        if (c.stale) {
            EXPECT_FALSE(pc::FileExists(b.P + "/" + c.stale)) << c.name;
        }
    }
    // The empty module name is compiled, and its missing source fails.
    Build b;
    // The space after "main" makes a second, empty module name.
    WriteWholeFile(b.P + "/project.prg", "main ");
    b.Run(b.P + "/main.c /inc /lib");
    ASSERT_EQ(b.Lines().size(), 2u);
    // The empty name is compiled as P/.c; its missing source fails the compile, so no link line
    // follows.
    EXPECT_NE(b.Lines()[1].find(" -c " + b.P + "/.c  -o " + b.P + "/.o "), std::string::npos);
}

TEST(Armbuild, TooFewOrEmptyArgumentsOnlyRemoveTheOldControlFile) {
    // No argument, too few arguments, or an empty one (the quoted '') stops before any tool runs.
    for (const char* args : {"", "a.c /inc", "'' /inc /lib", "a.c '' /lib", "a.c /inc ''"}) {
        Build b;
        WriteWholeFile(b.work / "dowm.ini", "old");
        Output out = b.Run(args);
        EXPECT_EQ(out.text, kBanner) << args;
        EXPECT_EQ(out.status, 0);
        EXPECT_FALSE(b.HasControlFile()) << args;
        EXPECT_TRUE(b.Lines().empty()) << args;
    }
}

#ifdef ARM_TOOLCHAIN_ROOT

// The real stand-ins: the demonstration application built in both modes,
// linked at 0x81064000 with the start-up object's section first.
struct RealBuild {
    // ARM_TOOLCHAIN_ROOT is fixed when the tests are built; this block is compiled only when it is
    // set.
    TempDir work;
    std::string root = ARM_TOOLCHAIN_ROOT;
    // The toolchain's own Include and Lib folders are passed as the include and library arguments,
    // and QZ_ARM_LOG collects the command lines.
    Output Run(const std::string& source) const {
        return tooltest::Run(work.path, "QZ_ARM_LOG='" + work / "tools.log" + "' " + ARMBUILD_PATH +
                                            " " + source + " " + root + "/Include " + root +
                                            "/Lib");
    }
    // The image's entry, and where the start-up code lies in it.
    void CheckImage(const std::string& linked, const std::string& image) const {
        // readelf -h must report the entry at 0x81064000.
        Output entry = tooltest::Run(work.path, "arm-none-eabi-readelf -h " + linked);
        EXPECT_NE(entry.text.find("Entry point address:               0x81064000"),
                  std::string::npos);
        // nm -n sorts the symbols by address and grep drops the a and N kinds, so the first symbol
        // left is the lowest code symbol: it must be __qz_entry at 0x81064000.
        Output first = tooltest::Run(
            work.path, "arm-none-eabi-nm -n " + linked + " | grep -v ' [aN] ' | head -1");
        EXPECT_EQ(first.text, "81064000 T __qz_entry\n");
        // The disassembly stops after the first instruction and must begin with the __qz_entry
        // label.
        Output section = tooltest::Run(
            work.path, "arm-none-eabi-objdump -d -j .text --stop-address=0x81064004 " + linked);
        EXPECT_NE(section.text.find("81064000 <__qz_entry>:"), std::string::npos);
        // The flat image begins with the start-up code: stmfd sp!, {r4-r11, lr}.
        std::string bytes = ReadWholeFile(image);
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 4), std::string("\xf0\x4f\x2d\xe9", 4));
    }
};

TEST(ArmbuildToolchain, BuildsTheDemonstrationAsOneFile) {
    RealBuild b;
    std::string src = b.work / "hello.c";
    WriteWholeFile(src, ReadWholeFile(std::string(DEMO_DIR) + "/hello.c"));
    Output out = b.Run(src);
    EXPECT_EQ(out.text, kBanner);
    EXPECT_EQ(ReadWholeFile(b.work / "dowm.ini"), b.work / "hello.hex");
    b.CheckImage(b.work / "hello.a", b.work / "hello.hex");
    std::string log = ReadWholeFile(b.work / "tools.log");
    // One line in the log for each of the three tool runs.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

TEST(ArmbuildToolchain, BuildsTheDemonstrationAsAProject) {
    RealBuild b;
    for (const char* name : {"main.c", "util.c"})
        WriteWholeFile(b.work / name, ReadWholeFile(std::string(DEMO_DIR) + "/" + name));
    WriteWholeFile(b.work / "project.prg", "main util\xFF");
    Output out = b.Run(b.work / "main.c");
    EXPECT_EQ(out.text, std::string(kBanner) + "Project!\n");
    EXPECT_EQ(ReadWholeFile(b.work / "dowm.ini"), b.work / "main.hex");
    b.CheckImage(b.work / "main.L", b.work / "main.hex");
    // Both symbols must be defined as code in the linked image, so both modules were compiled and
    // linked.
    Output symbols = tooltest::Run(
        b.work.path, "arm-none-eabi-nm main.L | grep -c ' T \\(htmain\\|date_line\\)$'");
    EXPECT_EQ(symbols.text, "2\n");
}

TEST(ArmbuildToolchain, StandInsRefuseOptionsTheyDoNotKnow) {
    TempDir work;
    std::string root = ARM_TOOLCHAIN_ROOT;
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"/arm/armcc.exe -O3 -J i -c a.c -o a.o", "armcc: unknown option -O3"},
        {"/arm/armcc.exe -O2 -Ec -c a.c -o a.o", "armcc: option -J is required"},
        {"/arm/armlink.exe -o a.L -entry 0x81064000 -ro-base 0x81064000 -first deve.o a.o",
         "armlink: -first needs OBJECT(SECTION), not deve.o"},
        {"/arm/armlink.exe -o a.L -entry main -ro-base 0x81064000 -first 'd.o(S)' a.o",
         "armlink: -entry needs an address such as 0x81064000"},
        {"/arm/fromelf.exe a.L -c -o a.hex", "fromelf: option -bin is required"},
    };
    for (const Case& c : cases) {
        // Each command goes to a tool directly, outside armbuild, and must exit with status 1 and
        // print the expected message.
        Output out = tooltest::Run(work.path, root + c.command, true);
        EXPECT_EQ(out.status, 1) << c.command;
        EXPECT_EQ(out.text, std::string(c.message) + "\n") << c.command;
    }
}

// hcsim on a bus of its own, serving a flash root; what it writes on standard
// error is kept in a file.
struct Terminal {
    // Makes the folder and returns its path, so it can be used in a member initializer; an
    // existing folder is kept.
    static std::string Folder(const std::string& path) {
        mkdir(path.c_str(), 0755);
        return path;
    }
    TempDir dir;
    // Members are initialized in the order they are declared, so the flash folder and the paths
    // exist before pid's initializer starts hcsim.
    std::string flash = Folder(dir / "flash"), bus = dir / "bus", errors = dir / "hcsim.err", said;
    pid_t pid = hcsimtest::Start(HCSIM_PATH, {"--root", flash, "--bus", bus}, &said, errors);
    // Stops hcsim if the test has not already done so; the test sets pid to -1 after stopping it,
    // so it is never stopped twice.
    ~Terminal() {
        if (pid > 0) hcsimtest::Stop(pid);
    }
};

// The demonstration built in both modes and each image sent with hcdown,
// through the real library beside it, over the simulated USB bus.
TEST(ArmbuildToolchain, TheBuiltDemonstrationIsSentToTheTerminal) {
    TempDir program;
    // hcdown and libqzdll.so are copied into the same folder, so hcdown uses the library beside
    // it.
    tooltest::CopyProgram(HCDOWN_PATH, program / "hcdown");
    tooltest::CopyProgram(QZDLL_SO, program / "libqzdll.so");
    Terminal terminal;
    ASSERT_GT(terminal.pid, 0);
    // hcsim's first words must report its USB bus; said holds what it wrote while starting.
    ASSERT_EQ(terminal.said.rfind("hcsim: usb ", 0), 0u) << terminal.said;
    struct Case {
        std::vector<const char*> sources;
        const char* project;  // project.prg, or none
        const char* image;
        const char* stored;  // the terminal keeps names in capitals
    } cases[] = {{{"hello.c"}, nullptr, "hello.hex", "HELLO.HEX"},
                 {{"main.c", "util.c"}, "main util\xFF", "main.hex", "MAIN.HEX"}};
    for (const Case& c : cases) {
        RealBuild b;
        for (const char* name : c.sources)
            WriteWholeFile(b.work / name, ReadWholeFile(std::string(DEMO_DIR) + "/" + name));
        if (c.project) WriteWholeFile(b.work / "project.prg", c.project);
        // sources[0] is the main source; project mode reads project.prg beside it.
        b.Run(b.work / c.sources[0]);
        std::string image = ReadWholeFile(b.work / c.image);
        ASSERT_FALSE(image.empty()) << c.image;
        // QZ_USB_BUS connects hcdown to this terminal's bus; it runs in the build folder and sends
        // the image to port 1.
        Output sent = tooltest::Run(
            b.work.path, "QZ_USB_BUS='" + terminal.bus + "' '" + program / "hcdown" + "' 1");
        // The output echoes the image's full path, then its bare name and the port, and ends with
        // Result 0.
        EXPECT_EQ(sent.text, "*******V1.00.02 2016.06.02*******\n" + b.work / c.image +
                                 " \nfilename " + c.image + " \nport 1 \n Result 0");
        // The stored file, under its capitalized name, must hold exactly the bytes of the built
        // image.
        EXPECT_EQ(ReadWholeFile(terminal.flash + "/" + c.stored), image) << c.image;
    }
    // Stopping explicitly checks that hcsim stops cleanly; pid -1 keeps the destructor from
    // stopping it again.
    EXPECT_TRUE(hcsimtest::Stop(terminal.pid));
    terminal.pid = -1;
    // Nothing written on hcsim's standard error over the whole session.
    EXPECT_EQ(ReadWholeFile(terminal.errors), "");
}

#endif

}  // namespace
