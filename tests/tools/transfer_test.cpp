// hcdown, hcup and hcdownall against a stand-in of the PC library placed
// beside them under the library's name: what they print, what they pass, and
// that they always end with exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tool_run.h"

using tooltest::Output;
using tooltest::Run;
using tooltest::TempDir;

namespace {

// A program folder with the tool and, unless told otherwise, the stand-in
// library; runs with a log of the library's calls.
struct ToolFolder {
    TempDir dir;
    std::string tool;
    explicit ToolFolder(const std::string& path, bool withLibrary = true) {
        // The tool keeps its own file name, the text after the last '/'. The stub goes beside it
        // as libqzdll.so, so the tool finds it in its own folder.
        tool = path.substr(path.find_last_of('/') + 1);
        tooltest::CopyProgram(path, dir / tool);
        if (withLibrary) tooltest::CopyProgram(STUB_QZDLL, dir / "libqzdll.so");
    }
    Output Run(const std::string& cwd, const std::string& args = "",
               const std::string& fail = "") const {
        // The log path and the failure rule reach the stub as environment variables placed before
        // the single-quoted command.
        std::string env = "QZ_STUB_LOG='" + dir / "calls.log" + "' ";
        if (!fail.empty()) env += "QZ_STUB_FAIL='" + fail + "' ";
        return tooltest::Run(cwd, env + "'" + dir / tool + "' " + args);
    }
    // Returns "" when the stub was never called, because ReadWholeFile gives empty text for a
    // missing log; tests use this to assert that no call was made.
    std::string Calls() const { return ReadWholeFile(dir / "calls.log"); }
};

const char kDownBanner[] = "*******V1.00.02 2016.06.02*******\n";
const char kBanner[] = "*******V1.00.01 2016.06.02*******\n";

TEST(Hcdown, SendsTheFileOfDowmIniAndShowsItsName) {
    struct Case {
        const char* ini;    // content of dowm.ini ("~" stands for the work folder)
        const char* args;   // command-line arguments
        const char* sent;   // the path passed on
        const char* shown;  // the file name shown
        const char* port;
    } cases[] = {
        {"~/PRJ/MAIN.hex", "3", "~/PRJ/MAIN.hex", "MAIN.hex", "3"},
        {"MAIN.hex", "7", "MAIN.hex", "MAIN.hex", "7"},
        // A line end typed by hand is not part of the name.
        {"~/PRJ/MAIN.hex\r\nsecond line\n", "2", "~/PRJ/MAIN.hex", "MAIN.hex", "2"},
        // Without a port argument the tool passes COM port 1.
        {"~/a.hex", "", "~/a.hex", "a.hex", "1"},
    };
    for (const Case& c : cases) {
        ToolFolder t(HCDOWN_PATH);
        TempDir work;
        auto fill = [&](std::string s) {
            // Each pass searches from the start of the text, so this relies on the work folder's
            // path holding no '~'.
            for (size_t at; (at = s.find('~')) != std::string::npos;) s.replace(at, 1, work.path);
            return s;
        };
        WriteWholeFile(work / "dowm.ini", fill(c.ini));
        Output out = t.Run(work.path, c.args);
        EXPECT_EQ(out.status, 0);
        // Each printed value is followed by a space and a line feed, and the result comes last
        // with no line feed. The result is whatever the stub returned.
        EXPECT_EQ(out.text, kDownBanner + fill(c.sent) + " \nfilename " + c.shown + " \nport " +
                                c.port + " \n Result 0")
            << c.ini;
        // The baud is always "05", and the last two arguments are null, which the stub logs as
        // "(null)".
        EXPECT_EQ(t.Calls(), "SendFileToHc|" + std::string(c.port) + "|05|" + fill(c.sent) +
                                 "|(null)|(null)\n");
    }
}

TEST(Hcdown, PassesALineOfAnyLengthWhole) {
    ToolFolder t(HCDOWN_PATH);
    TempDir work;
    // A 1200-character folder name checks that the path reaches the library whole. The shown name
    // is still the text after the last '/'.
    std::string path = "/" + std::string(1200, 'L') + "/X.hex";
    WriteWholeFile(work / "dowm.ini", path + "\n");
    Output out = t.Run(work.path, "1");
    EXPECT_EQ(t.Calls(), "SendFileToHc|1|05|" + path + "|(null)|(null)\n");
    EXPECT_NE(out.text.find("filename X.hex \n"), std::string::npos);
}

TEST(Hcdown, PrintsTheResultCodeOfAFailedTransfer) {
    ToolFolder t(HCDOWN_PATH);
    TempDir work;
    WriteWholeFile(work / "dowm.ini", "/x/BAD.hex");
    // "BAD=3" makes the stub return 3, because the sent path contains "BAD". The tool prints 3 but
    // still exits with 0.
    Output out = t.Run(work.path, "1", "BAD=3");
    EXPECT_EQ(out.text,
              std::string(kDownBanner) + "/x/BAD.hex \nfilename BAD.hex \nport 1 \n Result 3");
    EXPECT_EQ(out.status, 0);
}

TEST(Hcdown, MissingControlFileOrLibraryEndsWithoutACall) {
    {
        ToolFolder t(HCDOWN_PATH);
        TempDir work;
        Output out = t.Run(work.path, "1");
        // Without dowm.ini the tool prints the full path it looked for, then stops before any
        // call.
        EXPECT_EQ(out.text, kDownBanner + work / "dowm.ini" + " file error! ");
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(t.Calls(), "");
    }
    {
        ToolFolder t(HCDOWN_PATH, false);
        TempDir work;
        WriteWholeFile(work / "dowm.ini", "/x/A.hex");
        Output out = t.Run(work.path, "1");
        // Without the library the output ends after the port line, with no Result line.
        EXPECT_EQ(out.text, std::string(kDownBanner) + "/x/A.hex \nfilename A.hex \nport 1 ");
        EXPECT_EQ(out.status, 0);
    }
}

TEST(Hcup, FetchesTheFileOfUpIniIntoUpfileBesideTheProgram) {
    ToolFolder t(HCUP_PATH);
    TempDir elsewhere;  // the current directory plays no part
    // up.ini is read from the program's folder, not the current one. Its "\r\n" is not part of the
    // terminal file name, and the copy lands in upfile under the program's folder.
    WriteWholeFile(t.dir / "up.ini", "DATA.TXT\r\n");
    Output out = t.Run(elsewhere.path);
    std::string pcPath = t.dir / "upfile/DATA.TXT";
    EXPECT_EQ(out.text, std::string(kBanner) + "\nHC:DATA.TXT \nPC: " + pcPath + "\nresult:0 ");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(t.Calls(), "SendFileToPc|1|05|DATA.TXT|" + pcPath + "|(null)\n");

    // The terminal name contains "DATA", so the stub returns 5 and the tool prints it as the
    // result.
    out = t.Run(elsewhere.path, "", "DATA=5");
    EXPECT_EQ(out.text, std::string(kBanner) + "\nHC:DATA.TXT \nPC: " + pcPath + "\nresult:5 ");
}

TEST(Hcup, MissingOrEmptyControlFileIsReported) {
    ToolFolder t(HCUP_PATH);
    Output out = t.Run(t.dir.path);
    EXPECT_EQ(out.text, kBanner + t.dir / "up.ini" + " file error! ");
    EXPECT_EQ(out.status, 0);
    // An empty file, or one holding only a line end, gives "file empty error!" without a path.
    for (const char* empty : {"", "\n", "\r\n"}) {
        WriteWholeFile(t.dir / "up.ini", empty);
        out = t.Run(t.dir.path);
        EXPECT_EQ(out.text, std::string(kBanner) + " file empty error! ");
        EXPECT_EQ(out.status, 0);
    }
    EXPECT_EQ(t.Calls(), "");
}

TEST(Hcdownall, SendsEveryDbfFileInNameOrderAndStopsAtTheFirstFailure) {
    ToolFolder t(HCDOWNALL_PATH);
    std::string folder = t.dir / "dowmfile";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const char* name : {"c.dbf", "B.DBF", "a.dbf", "notes.txt"})
        WriteWholeFile(folder + "/" + name, "x");
    // The total of 3 counts only the three .dbf files, not notes.txt or the sub.dbf folder. The
    // order a.dbf before B.DBF ignores case: by plain bytes 'B' (0x42) would sort before 'a'
    // (0x61). B.DBF returns 5, so c.dbf is never sent and 5 is printed as the result.
    ASSERT_EQ(mkdir((folder + "/sub.dbf").c_str(), 0755), 0);  // a folder is not sent

    Output out = t.Run(t.dir.path, "", "B.DBF=5");
    EXPECT_EQ(out.text, std::string(kBanner) + "\n Result tatol:3 down 5");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(t.Calls(), "SendFileToHc|1|05|" + folder + "/a.dbf|(null)|(null)\n" +
                             "SendFileToHc|1|05|" + folder + "/B.DBF|(null)|(null)\n");
}

TEST(Hcdownall, MoreThanTwentyFilesAreAllSent) {
    ToolFolder t(HCDOWNALL_PATH);
    std::string folder = t.dir / "dowmfile";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Two-digit numbers f10..f34 make name order match number order. All 25 files, more than 20,
    // must appear in the log.
    for (int i = 10; i < 35; ++i) WriteWholeFile(folder + "/f" + std::to_string(i) + ".dbf", "x");
    Output out = t.Run(t.dir.path);
    EXPECT_EQ(out.text, std::string(kBanner) + "\n Result tatol:25 down 0");
    std::string calls = t.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 25);
    EXPECT_NE(calls.find("/f34.dbf|"), std::string::npos);
}

TEST(Hcdownall, EmptyFolderReportsNoFilesAndAZeroResult) {
    ToolFolder t(HCDOWNALL_PATH);
    ASSERT_EQ(mkdir((t.dir / "dowmfile").c_str(), 0755), 0);
    Output out = t.Run(t.dir.path);
    // An empty folder prints the not-found line, with a total of 0 and a result of 0.
    EXPECT_EQ(out.text, std::string(kBanner) + "No .TXT files found.\n Result tatol:0 down 0");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(t.Calls(), "");
}

}  // namespace
