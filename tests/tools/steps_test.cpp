// The pieces under the tools: reading a project file, splitting a command
// line, matching file names, starting a program that does not exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "armbuild_steps.h"
#include "pc_files.h"
#include "pc_process.h"
#include "tool_run.h"

namespace {

using Names = std::vector<std::string>;

// Each case is written as project.prg and read back. Names end at the first 0xFF byte, and every
// single space separates two names. So a trailing space adds a final empty name, and a double
// space adds an empty name between. Line ends stay inside a name, an empty file gives one empty
// name, and a 70-byte name is kept whole.
TEST(ProjectFile, NamesAreSplitAtEverySpaceUpToByteFF) {
    struct Case {
        std::string bytes;
        Names names;
    } cases[] = {
        {"main util\xFF", {"main", "util"}},
        {"main util", {"main", "util"}},
        {"main util ", {"main", "util", ""}},
        {"main  util", {"main", "", "util"}},
        {"main\r\nutil\xFFgps", {"main\r\nutil"}},
        {"", {""}},
        {std::string(70, 'm') + " b", {std::string(70, 'm'), "b"}},
    };
    tooltest::TempDir dir;
    for (const Case& c : cases) {
        WriteWholeFile(dir / "project.prg", c.bytes);
        Names names;
        // An empty file still reads successfully; only the missing file checked below gives false.
        ASSERT_TRUE(armbuild::ReadProjectFile(dir / "project.prg", names));
        EXPECT_EQ(names, c.names) << c.bytes;
    }
    Names names;
    EXPECT_FALSE(armbuild::ReadProjectFile(dir / "none.prg", names));
}

TEST(ProjectFile, SixtyModulesAreAllBuilt) {
    Names names;
    for (int i = 0; i < 60; ++i) names.push_back("module" + std::to_string(i));
    armbuild::Toolchain tc{"/r", '/'};
    // Each of the 60 names becomes folder + name + ".o" plus a space. After module59.o comes one
    // more space, then the library path built from the root "/r" and the separator '/'.
    std::string line = armbuild::ProjectLinkLine(tc, "/p/", names, "");
    EXPECT_NE(line.find("-nodebug /p/module0.o /p/module1.o "), std::string::npos);
    EXPECT_NE(line.find("/p/module58.o /p/module59.o  /r/Lib/qzlib.lib(deve.o)"),
              std::string::npos);
}

TEST(CommandLine, BlanksSeparateAndQuotesGroup) {
    EXPECT_EQ(pc::SplitCommandLine("a  -O2  b "), (Names{"a", "-O2", "b"}));
    // Quotes are dropped and a quoted part joins the text before it, so d"e f" gives "de f". A
    // bare pair of quotes still makes an empty word.
    EXPECT_EQ(pc::SplitCommandLine("a \"b c\" d\"e f\""), (Names{"a", "b c", "de f"}));
    EXPECT_EQ(pc::SplitCommandLine("a \"\""), (Names{"a", ""}));
    EXPECT_TRUE(pc::SplitCommandLine("   ").empty());
}

TEST(CommandLine, AProgramThatCannotStartGivesMinusOne) {
    // Only a program that cannot be started, by a missing path or an empty line, gives -1. A
    // program that runs returns its own exit code, which is why "false" gives 1.
    EXPECT_EQ(pc::RunProcess("/nonexistent/armcc.exe -c x"), -1);
    EXPECT_EQ(pc::RunProcess(""), -1);
    EXPECT_EQ(pc::RunProcess("false"), 1);
}

// Matching covers the whole name and ignores case. "*" may match nothing, as in ".dbf", "?"
// matches exactly one character, and extra text after the pattern's end fails.
TEST(FileSearch, PatternsMatchWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"a.dbf", "*.dbf", true},   {"A.DBF", "*.dbf", true},   {"a.dbf.txt", "*.dbf", false},
        {".dbf", "*.dbf", true},    {"ab.dbf", "?.dbf", false}, {"b.dbf", "?.dbf", true},
        {"x.dbfx", "*.dbf", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

}  // namespace
