// Utility routines of the field book on the simulated terminal.
#include "utils.h"

#include <math.h>
#include <string.h>

#include <string>

#include "sim_terminal.h"

namespace {

// File tests run on the SimTerminal fixture, so Put, OpenFile and Slurp work on the simulated
// terminal's files.
class Utils : public SimTerminal {};

TEST_F(Utils, ReadlineKeepsAtMostMaxMinusOneBytesAndSkipsTheRest) {
    // Four lines: one ending in CR LF, a 50-byte line, an empty line, and a last line with no
    // newline.
    Put("lines.txt", "short\r\n" + std::string(50, 'L') + "\n\nlast");
    int* f = OpenFile("lines.txt", "r", "");
    ASSERT_NE(f, nullptr);
    char buf[16];
    memset(buf, '#', sizeof buf);
    // With a max of 10, at most 9 bytes plus the terminator are kept, and the count kept is
    // returned.
    EXPECT_EQ(readline(buf, f, '\n', 10), 5);
    EXPECT_STREQ(buf, "short");  // the carriage return is dropped
    // The long line fills all 9 bytes; buf[9] holds the terminator, and buf[10] still holds the
    // memset '#', so nothing was written beyond max.
    EXPECT_EQ(readline(buf, f, '\n', 10), 9);
    EXPECT_EQ(std::string(buf), std::string(9, 'L'));
    EXPECT_EQ(buf[10], '#');                   // nothing past max
    // The other 41 bytes of the long line were skipped up to its newline, so this call reads the
    // empty line and returns 0.
    EXPECT_EQ(readline(buf, f, '\n', 10), 0);  // the empty line, not the long line's rest
    EXPECT_EQ(readline(buf, f, '\n', 10), 4);  // a last line without its end
    EXPECT_STREQ(buf, "last");
    // End of file gives -1, which keeps it apart from the 0 of an empty line.
    EXPECT_EQ(readline(buf, f, '\n', 10), -1);
    qz_fclose(f);
}

TEST_F(Utils, ReadlineUpToAnotherEndCharacter) {
    Put("rec.xml", "<限差 名称=\"国标二等\" />\n<next>");
    int* f = OpenFile("rec.xml", "r", "");
    char buf[64];
    // The end character itself is not stored, and the multibyte text before it is kept byte for
    // byte.
    EXPECT_GT(readline(buf, f, '>', sizeof buf), 0);
    EXPECT_STREQ(buf, "<限差 名称=\"国标二等\" /");
    qz_fclose(f);
}

TEST_F(Utils, SeekToLineFindsTheLineByItsBeginning) {
    Put("point.txt", "BM1 120.3000 30.1500\nBM12 121.0000 31.0000\n");
    int* f = OpenFile("point.txt", "r", "");
    char buf[200];
    // Matches a line by its beginning and leaves that whole line in buf.
    ASSERT_EQ(SeekToLine(f, "BM12", 0, buf, sizeof buf), 1);
    char name[20], lon[20], lat[20];
    EXPECT_EQ(qz_sscanf(buf, "%s %s %s", name, lon, lat), 3);
    EXPECT_STREQ(lat, "31.0000");
    // With 0 the search goes on from the current position, which is past the first line; the
    // trailing space keeps "BM1 " from matching "BM12". With 1 it starts again from the top.
    EXPECT_EQ(SeekToLine(f, "BM1 ", 0, buf, sizeof buf), 0);  // already past it
    EXPECT_EQ(SeekToLine(f, "BM1 ", 1, buf, sizeof buf), 1);  // from the start
    qz_fclose(f);
}

TEST_F(Utils, OpenFileModes) {
    // Both read modes fail on a missing file instead of creating it.
    EXPECT_EQ(OpenFile("none.txt", "r", ""), nullptr);
    EXPECT_EQ(OpenFile("none.txt", "r+", ""), nullptr);
    EXPECT_EQ(FileExists("none.txt"), 0);
    Put("f.txt", "0123456789");
    int* f = OpenFile("f.txt", "r+", nullptr);  // keeps the content, from the start
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), '0');
    qz_fclose(f);
    // a+ appends after the existing bytes, while wb+ below truncates the file to what is written.
    f = OpenFile("f.txt", "a+", "");
    qz_fprintf(f, "A");
    qz_fclose(f);
    EXPECT_EQ(Slurp("f.txt"), "0123456789A");
    f = OpenFile("f.txt", "wb+", "");
    qz_fprintf(f, "new");
    qz_fclose(f);
    EXPECT_EQ(Slurp("f.txt"), "new");
    EXPECT_NE(FileExists("f.txt"), 0);
}

TEST(Texts, FormatStringIsCutAtItsBuffer) {
    EXPECT_STREQ(FormatString("%d:%d:%d", 9, 5, 7), "9:5:7");
    std::string big(3000, 'z');
    // At most 1023 characters are kept; longer output is cut rather than overflowing.
    EXPECT_EQ(strlen(FormatString("%s", big.c_str())), 1023u);
    char buf[32];
    // Writes into the caller's buffer and returns it, so the return value is compared directly.
    EXPECT_STREQ(FormatStringToBuff(buf, "%.2lf", 1.5), "1.50");
}

struct RoundCase {
    double value;
    // Number of decimal places to round to.
    int digits;
    double expected;
};

class JiouCutTable : public ::testing::TestWithParam<RoundCase> {};

TEST_P(JiouCutTable, RoundsTiesToEven) {
    const RoundCase& k = GetParam();
    // Exact double comparison, so JiouCut must produce the same double as the literal.
    EXPECT_EQ(JiouCut(k.value, k.digits), k.expected) << k.value << " to " << k.digits;
}

// Ties go to the even digit: 2.5 to 2, 3.5 to 4, 0.125 to 0.12, 0.135 to 0.14, and 0.005 to 0.00,
// since 0 is even; 0.0051 is above the tie and goes up to 0.01; values without excess digits, such
// as 101.5 at 1 place or 1e20, come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, JiouCutTable,
    ::testing::Values(RoundCase{2.5, 0, 2.0}, RoundCase{3.5, 0, 4.0}, RoundCase{-2.5, 0, -2.0},
                      RoundCase{0.125, 2, 0.12}, RoundCase{0.135, 2, 0.14},
                      RoundCase{1.005, 2, 1.0},   // binary 1.00499.. taken as the typed tie
                      RoundCase{1.015, 2, 1.02},  // binary 1.01499.. likewise
                      RoundCase{2.675, 2, 2.68}, RoundCase{1.2351, 2, 1.24},
                      RoundCase{1.2349, 2, 1.23}, RoundCase{101.5, 1, 101.5},
                      RoundCase{0.123455, 5, 0.12346}, RoundCase{0.123445, 5, 0.12344},
                      RoundCase{0.004, 2, 0.0}, RoundCase{0.005, 2, 0.0},
                      RoundCase{0.0051, 2, 0.01}, RoundCase{0.015, 2, 0.02},
                      RoundCase{123456789.5, 0, 123456790.0}, RoundCase{1e20, 2, 1e20},
                      RoundCase{0.0, 3, 0.0}));

// A small negative value rounds to +0, never to -0 (printed "-0.0").
TEST(JiouCutSign, SmallNegativesRoundToPositiveZero) {
    // -0.005 is a tie that goes to the even 0.00, and -0.0 itself must come back as +0.
    const RoundCase cases[] = {{-0.004, 2, 0}, {-0.005, 2, 0}, {-0.04, 1, 0},
                               {-0.4, 0, 0},   {-0.5, 0, 0},   {-0.0, 3, 0},
                               {-0.0, 15, 0},  {-1e-20, 2, 0}, {-1e-20, 15, 0}};
    for (const RoundCase& k : cases) {
        double r = JiouCut(k.value, k.digits);
        EXPECT_EQ(r, 0.0) << k.value << " to " << k.digits;
        // EXPECT_EQ alone cannot catch -0, because -0.0 == 0.0; the sign bit and the printed text
        // do.
        EXPECT_FALSE(signbit(r)) << k.value << " to " << k.digits;
        EXPECT_STREQ(FormatString("%.1f", r), "0.0") << k.value << " to " << k.digits;
    }
    // A nonzero result keeps its sign: -0.006 rounds to -0.01.
    EXPECT_EQ(JiouCut(-0.006, 2), -0.01);
}

// Texts typed into a box that goes into a tagged record: the characters that
// end a value or a record are refused, GBK text and other signs are not.
TEST(Texts, CheckRecordTextRefusesWhatBreaksATaggedLine) {
    // Quotes, angle brackets and control bytes such as tab, newline and 0x7f get this message; =,
    // /, & and single quotes pass; an empty text gets its own message.
    const char* refused = "不能输入\"<>等符号";
    struct Case {
        const char* text;
        const char* message;  // null: accepted
    } cases[] = {
        {"Ni002A", nullptr},    {"测绘院 第2队", nullptr}, {"a=b/c&'d'", nullptr},
        {"ni>2", refused},      {"名称\"x", refused},      {"<项目", refused},
        {"tab\there", refused}, {"line\nend", refused},    {"\x7f", refused},
        {"", "必须填写信息"},
    };
    for (const Case& c : cases) {
        // A null return means the text is accepted; a null in a refused case is shown as
        // "(accepted)" so that EXPECT_STREQ never gets null.
        const char* got = CheckRecordText(c.text);
        if (!c.message)
            EXPECT_EQ(got, nullptr) << c.text;
        else
            EXPECT_STREQ(got ? got : "(accepted)", c.message) << c.text;
    }
}

struct AngleCase {
    const char* text;
    const char* message;  // null: accepted
};

class CheckAngleTable : public ::testing::TestWithParam<AngleCase> {};

TEST_P(CheckAngleTable, AcceptsOnlyDegreesMinutesSeconds) {
    const AngleCase& k = GetParam();
    const char* got = checkAngle(k.text);
    if (!k.message)
        EXPECT_EQ(got, nullptr) << k.text;
    else
        EXPECT_STREQ(got ? got : "(accepted)", k.message) << k.text;
}

// The two digits after the point are minutes and the next two are seconds, so "32.3" is 30 minutes
// and passes, while "32.7" is 70 minutes and is refused; more digits, as in "30.59595", pass. A
// four-digit degree, a leading point or a sign is a format error rather than a range error.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckAngleTable,
    ::testing::Values(AngleCase{"120.3015", nullptr}, AngleCase{"30.59595", nullptr},
                      AngleCase{"32", nullptr}, AngleCase{"32.3", nullptr},
                      AngleCase{"180.0000", nullptr}, AngleCase{"120.6000", "分必须小于60"},
                      AngleCase{"32.7", "分必须小于60"}, AngleCase{"120.3060", "秒必须小于60"},
                      AngleCase{"181.0000", "度数不能大于180"},
                      AngleCase{"", "请输入度.分秒格式的角度"},
                      AngleCase{"12a.30", "请输入度.分秒格式的角度"},
                      AngleCase{"1200.30", "请输入度.分秒格式的角度"},
                      AngleCase{".30", "请输入度.分秒格式的角度"},
                      AngleCase{"-30.1", "请输入度.分秒格式的角度"}));

TEST(Grades, LevelAndLineTypeTexts) {
    EXPECT_EQ(GetLevel("国标二等"), LevelSecond);
    EXPECT_EQ(GetLevel("二等"), LevelSecond);
    EXPECT_EQ(GetLevel("国标一等"), LevelFirst);
    EXPECT_EQ(GetLevel("三等"), LevelThird);
    EXPECT_EQ(GetLevel("四等水准"), LevelFourth);
    EXPECT_EQ(GetLevel("自定义"), LevelProjectLimits);
    EXPECT_EQ(GetLevel("按项目限差"), LevelProjectLimits);
    // A bare "水准" with no grade maps to the second grade, while empty or null maps to LevelNone.
    EXPECT_EQ(GetLevel("水准"), LevelSecond);
    EXPECT_EQ(GetLevel(""), LevelNone);  // a project never given a grade
    EXPECT_EQ(GetLevel(nullptr), LevelNone);
    EXPECT_EQ(GetLineType("往返测"), 1);
    EXPECT_EQ(GetLineType("单程双转点"), 2);
    EXPECT_EQ(GetLineType("左右路线"), 2);
    // Only the texts listed as 2 give line type 2; an empty text gives 1.
    EXPECT_EQ(GetLineType(""), 1);
}

TEST(Grades, ContainsComparesWholeGbkCharacters) {
    // "\xB5\xC8" (等) straddles the two characters "\xB6\xB5" and "\xC8\xAB"
    // byte-wise; it is not contained.
    EXPECT_EQ(GbkContains("\xB6\xB5\xC8\xAB", "\xB5\xC8"), 0);
    // Here the match starts on a character boundary, right after the single-byte 'a', so it
    // counts.
    EXPECT_EQ(GbkContains("a\xB5\xC8", "\xB5\xC8"), 1);
}

TEST_F(Utils, CrcOfAFileChangesWithOneByte) {
    std::string content = "<测段 标志=\"GO0\">\n";
    for (int i = 0; i < 200; ++i) content += "line " + std::to_string(i) + "\n";
    Put("a.szd", content);
    Put("b.szd", content);
    // Equal content in two files gives equal check values.
    short a = CRCCheckFile("a.szd");
    EXPECT_EQ(CRCCheckFile("b.szd"), a);
    // Flipping the low bit of the first, middle or last byte, or appending one byte, must each
    // change the value; a missing file gives 0.
    for (size_t at : {size_t(0), content.size() / 2, content.size() - 1}) {
        std::string changed = content;
        changed[at] ^= 0x01;
        Put("b.szd", changed);
        EXPECT_NE(CRCCheckFile("b.szd"), a) << "byte " << at;
    }
    Put("b.szd", content + "x");
    EXPECT_NE(CRCCheckFile("b.szd"), a);
    EXPECT_EQ(CRCCheckFile("missing.szd"), 0);
}

TEST_F(Utils, MakejmfileWritesOneEncryptedLinePerLine) {
    Put("i20260303.txt", "i角检查\n12.5 13.25\n\nend");
    // Writes the .jm copy next to the .txt file and returns 1, or 0 when the source cannot be
    // read.
    ASSERT_EQ(makejmfile("i20260303.txt"), 1);
    int* f = OpenFile("i20260303.jm", "r", "");
    ASSERT_NE(f, nullptr);
    const char* expected[] = {"i角检查", "12.5 13.25", "", "end"};
    // The chain value is carried from line to line, so the lines must be decrypted in order with
    // line numbers from 1.
    short chain = 0;
    char line[256];
    for (int n = 1; n <= 4; ++n) {
        ASSERT_GE(readline(line, f, '\n', sizeof line), 0);
        // Encrypted lines contain no spaces, even when the plain line does.
        EXPECT_EQ(strchr(line, ' '), nullptr);
        ASSERT_EQ(UnEncyptStr(line, n, &chain), 1);
        EXPECT_STREQ(line, expected[n - 1]);
    }
    EXPECT_EQ(readline(line, f, '\n', sizeof line), -1);
    qz_fclose(f);
    EXPECT_EQ(makejmfile("missing.txt"), 0);

    // A write that fails leaves the copy made before.
    std::string before = Slurp("i20260303.jm");
    Put("i20260303.txt", "changed\n");
    simos::FileFaults faults;
    // Limits how many writes the simulated file system accepts, so the new copy cannot be written
    // in full.
    faults.write_budget = 3;
    simos::SetFileFaults(faults);
    EXPECT_EQ(makejmfile("i20260303.txt"), 0);
    // Cleared at once so that later tests run without the fault.
    simos::ClearFileFaults();
    // The failed run returns 0 and leaves the earlier .jm byte for byte as it was.
    EXPECT_EQ(Slurp("i20260303.jm"), before);
}

}  // namespace
