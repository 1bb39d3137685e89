// Both export families: path tables and texts, and every route end to end
// (packet terminal, framed terminal with the legacy library, no terminal).
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "link_fixture.h"
#include "ops.h"
#include "paths.h"
#include "pc_path.h"
#include "pc_text.h"
#include "qzdll.h"

namespace {

using qztest::Pattern;

// The tables upper-case the PC side, so the expected current directory is upper-cased the same way
// before it is compared.
std::string Upper(std::string s) { return pc::UpperGbk(s); }

// Flattens a table into "pc>hc " pairs, each followed by a space, so {("/A/X.BIN","/FLASH/X.BIN")}
// reads "/A/X.BIN>/FLASH/X.BIN " and an empty table reads "".
std::string Pairs(const std::vector<qz::PathPair>& items) {
    std::string s;
    for (const qz::PathPair& p : items) s += p.pc + ">" + p.hc + " ";
    return s;
}

TEST(PathTables, SendingAndFetching) {
    // Relative PC names are taken from the current directory, hence the prefix with its closing
    // slash.
    std::string cwd = Upper(pc::CurrentDirectory()) + "/";
    std::vector<qz::PathPair> t;
    // With no terminal list, each terminal path is /FLASH/ plus the upper-cased PC file name.
    ASSERT_TRUE(qz::SendTable("a.dbf;b.dbf", nullptr, &t));
    EXPECT_EQ(cwd + "A.DBF>/FLASH/A.DBF " + cwd + "B.DBF>/FLASH/B.DBF ", Pairs(t));
    // The folder of the first item, DATA, carries over to y.txt on the terminal side, while the PC
    // side keeps only the file names under the current directory.
    ASSERT_TRUE(qz::FetchTable("DATA/x.txt;y.txt", "", &t));
    EXPECT_EQ(cwd + "X.TXT>/FLASH/DATA/X.TXT " + cwd + "Y.TXT>/FLASH/DATA/Y.TXT ", Pairs(t));
    // The trailing ';' adds no empty item, and the absolute folder /a carries over to y.bin.
    ASSERT_TRUE(qz::SendTable("/a/x.bin;y.bin;", "", &t));
    EXPECT_EQ("/A/X.BIN>/FLASH/X.BIN /A/Y.BIN>/FLASH/Y.BIN ", Pairs(t));
    // More terminal items than PC items: only the PC items are sent.
    ASSERT_TRUE(qz::SendTable("/p/one", "/FLASH/D/ONE;TWO;THREE", &t));
    EXPECT_EQ("/P/ONE>/FLASH/D/ONE ", Pairs(t));
    // An empty PC list is still a valid table, just with no pairs.
    ASSERT_TRUE(qz::SendTable("", "x", &t));
    EXPECT_EQ("", Pairs(t));
    // Lists that do not fit the 16-item tables or 4095 characters.
    std::string many;
    // "f0;" through "f16;" make 17 items, one over the limit.
    for (int i = 0; i < 17; ++i) many += "f" + std::to_string(i) + ";";
    EXPECT_FALSE(qz::SendTable(many.c_str(), nullptr, &t));
    EXPECT_FALSE(qz::SendTable(std::string(4096, 'a').c_str(), nullptr, &t));
    EXPECT_TRUE(qz::SendTable(std::string(4095, 'a').c_str(), nullptr, &t));
    // The second byte of a GBK character is not a letter to upper-case.
    EXPECT_EQ(
        "\xB2\x61"
        "AB",
        pc::UpperGbk("\xB2\x61"
                     "ab"));
}

// Each existing path component is matched without regard to case and returned as it is on disk. A
// missing name (NEW.TXT) or anything below a missing folder (NONE) is kept as given.
TEST(PcPaths, UpperCasedNamesAreFoundWithoutRegardToCase) {
    char tmpl[] = "/tmp/qzt.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    ASSERT_EQ(0, mkdir((dir + "/Data").c_str(), 0700));
    WriteWholeFile(dir + "/Data/Line01.txt", "x");
    EXPECT_EQ(dir + "/Data/Line01.txt", pc::FindPath(dir + "/DATA/LINE01.TXT"));
    EXPECT_EQ(dir + "/Data/NEW.TXT", pc::FindPath(dir + "/DATA/NEW.TXT"));  // to be created
    EXPECT_EQ(dir + "/NONE/A.TXT", pc::FindPath(dir + "/NONE/A.TXT"));
    EXPECT_TRUE(pc::IsAbsolutePath("/x"));
    EXPECT_FALSE(pc::IsAbsolutePath("x/y"));
    // The file goes first because rmdir only removes empty directories.
    std::remove((dir + "/Data/Line01.txt").c_str());
    rmdir((dir + "/Data").c_str());
    rmdir(dir.c_str());
}

// Reads one NUL-terminated field of a record. For example, record 1 at offset 296 starts at byte
// kRecordSize + 296. strnlen stops at the field's width even if the field has no terminator.
std::string Field(const std::vector<unsigned char>& rec, int record, int offset, int width) {
    const char* p = reinterpret_cast<const char*>(rec.data()) + record * qz::kRecordSize + offset;
    return std::string(p, strnlen(p, static_cast<size_t>(width)));
}

// A listing entry is 32 bytes: the name from 0, the type byte at 23, the size at 24 and the time
// at 28. A record holds the name (256 bytes), two dates at 256 and 276, the size text at 296 and
// the type byte at 316.
TEST(Records, ListingEntriesBecomeRecords) {
    struct E {
        const char* name;
        char type;
        uint32_t size;
    } in[] = {{"A.DBF", 'F', 1024}, {"B.DBF", 'F', 1025}, {"SUB", 'D', 0}};
    // The records start as 0xEE, so every name and size text compared below must end where
    // EntriesToRecords wrote its terminator.
    std::vector<unsigned char> entries(3 * 32), rec(3 * qz::kRecordSize, 0xEE);
    for (int i = 0; i < 3; ++i) {
        std::strcpy(reinterpret_cast<char*>(&entries[i * 32]), in[i].name);
        entries[i * 32 + 23] = static_cast<unsigned char>(in[i].type);
        std::memcpy(&entries[i * 32 + 24], &in[i].size, 4);
        uint32_t t = 1378857909;  // 2013-09-11 in every time zone
        std::memcpy(&entries[i * 32 + 28], &t, 4);
    }
    qz::EntriesToRecords(entries.data(), 3, rec.data());
    EXPECT_EQ("A.DBF", Field(rec, 0, 0, 256));
    EXPECT_EQ("1024B", Field(rec, 0, 296, 20));
    EXPECT_EQ("2013-09-11", Field(rec, 0, 256, 20));
    EXPECT_EQ("2013-09-11", Field(rec, 0, 276, 20));
    EXPECT_EQ('F', rec[316]);
    EXPECT_EQ("B.DBF", Field(rec, 1, 0, 256));
    // 1024 bytes stays "1024B", but 1025 bytes is shown as "2KB". A directory's size is a single
    // space.
    EXPECT_EQ("2KB", Field(rec, 1, 296, 20));
    EXPECT_EQ("SUB", Field(rec, 2, 0, 256));
    EXPECT_EQ(" ", Field(rec, 2, 296, 20));
    EXPECT_EQ('D', rec[2 * qz::kRecordSize + 316]);
}

class RoutesTest : public qztest::LinkTest {
  protected:
    // The legacy library is looked for beside the caller's program, so the program path is pointed
    // into the test binary's folder.
    void SetUp() override {
        LinkTest::SetUp();
        std::string so = VERUZA_SO;
        // rfind('/') + 1 keeps the trailing slash. If there is no slash, npos + 1 wraps to 0 and
        // the name stands alone.
        with_legacy_ = so.substr(0, so.rfind('/') + 1) + "qzdll_tests";
        pc::SetCallerProgramPath(with_legacy_);
    }
    void TearDown() override {
        // The path is cleared so later tests do not find the legacy library by accident. The older
        // terminal is stopped before the fixture tears down the rest.
        pc::SetCallerProgramPath("");
        if (older_) older_->Stop();
        LinkTest::TearDown();
    }
    // An older terminal on serial port 22, served through the legacy library.
    hcsim::LegacyFirmware* StartOlderTerminal() {
        older_ = StartSerialTerminal(22, "legacy", "older");
        return older_->legacy();
    }
    // Counts protocol errors from both simulators; one that is not running counts as 0.
    int Errors() {
        return (sim_ ? sim_->protocol_errors() : 0) + (older_ ? older_->protocol_errors() : 0);
    }

    std::string with_legacy_;
    std::unique_ptr<hcsim::HcSim> older_;
};

TEST_F(RoutesTest, PacketTerminalServesBothFamilies) {
    hcsim::PacketFirmware* fw = StartTerminal("4A49");
    // With a packet terminal present TestDll gives 0; with no terminal at all it gives 3 (see
    // WithoutATerminal).
    EXPECT_EQ(0, Stepped([] { return TestDll(); }));
    WriteWholeFile(pc_ + "/A.HEX", "aaa");
    WriteWholeFile(pc_ + "/B.HEX", Pattern(5000));
    std::string a = pc_ + "/A.HEX";
    EXPECT_EQ(0, Stepped([&] { return SendFileToHc("1", "9600", a.c_str(), "B.HEX", "0"); }));
    EXPECT_EQ("aaa", ReadWholeFile(flash_ + "/A.HEX"));
    EXPECT_EQ(Pattern(5000), ReadWholeFile(flash_ + "/B.HEX"));

    char date[11] = {}, time[9] = {};
    EXPECT_EQ(0, Stepped([&] { return SetDateTime("1", "9600", "2013-09-11", "08:05:09"); }));
    EXPECT_EQ(0, Stepped([&] { return GetDateTime("1", "9600", date, time); }));
    EXPECT_STREQ("2013-09-11", date);
    EXPECT_STREQ("08:05:09", time);
    char rtc[20] = {};
    EXPECT_EQ(0, Stepped([&] { return GetHHURTC(rtc); }));
    // The RTC text is DD/MM/YYYY hh:mm:ss, while SetHHURTC takes dotted DD.MM.YYYY.
    EXPECT_STREQ("11/09/2013 08:05:09", rtc);
    EXPECT_EQ(0, Stepped([&] { return SetHHURTC("12.10.2014 09:06:10"); }));
    EXPECT_EQ("2014-10-12 09:06:10", fw->ClockText());
    // Puts the clock back to the value set earlier.
    EXPECT_EQ(0, Stepped([&] { return SetHHURTC("11.09.2013 08:05:09"); }));
    EXPECT_EQ("2013-09-11 08:05:09", fw->ClockText());
    // Joined lists longer than 259 characters are refused, nothing sent.
    std::string long_list = std::string(200, 'l') + ".HEX";
    EXPECT_EQ(5, Stepped([&] {
                  return SendFileToHc("1", "9600", long_list.c_str(), long_list.c_str(), "0");
              }));

    char number[13] = {};
    EXPECT_EQ(0, Stepped([&] { return GetHcNum("1", "9600", number); }));
    EXPECT_STREQ("HC2015011201", number);
    EXPECT_EQ(0, Stepped([&] { return CreateHcDir("1", "9600", "/FLASH/NEW"); }));
    EXPECT_EQ(0, Stepped([&] { return DelHcDir("1", "9600", "/FLASH/NEW"); }));
    EXPECT_EQ(0, Stepped([&] { return DelHcFile("1", "9600", "/FLASH/A.HEX"); }));
    // The file was deleted by the line before, so the second delete is refused with 5.
    EXPECT_EQ(5, Stepped([&] { return DelHcFile("1", "9600", "/FLASH/A.HEX"); }));
    std::string fetched = pc_ + "/GOT.HEX";
    EXPECT_EQ(0, Stepped([&] { return SendFileToPc("1", "9600", "B.HEX", fetched.c_str(), "0"); }));
    EXPECT_EQ(Pattern(5000), ReadWholeFile(pc_ + "/GOT.HEX"));

    // The numeric family takes the packet route.
    std::remove((flash_ + "/B.HEX").c_str());
    WriteWholeFile(flash_ + "/A.DBF", "a");
    WriteWholeFile(flash_ + "/B.DBF", "b");
    std::string file_list = pc_ + "/list.txt";
    // The numeric result is the entry count, and the file receives the names separated by spaces.
    EXPECT_EQ(2, Stepped([&] { return GetHHUFileList(file_list.c_str()); }));
    EXPECT_EQ("A.DBF B.DBF ", ReadWholeFile(file_list));
    // Room for 1600 entries of 32 bytes each.
    std::vector<unsigned char> entries(1600 * 32);
    // Port 0 and baud 0 still reach the USB terminal on this route.
    EXPECT_EQ(2, Stepped([&] { return GetList(0, 0, "/FLASH/", entries.data()); }));
    EXPECT_EQ(0, Stepped([&] { return MkDir(0, 0, "/FLASH/D2"); }));
    EXPECT_EQ(0, Stepped([&] { return RmDir(0, 0, "/FLASH/D2"); }));
    EXPECT_EQ(0, Stepped([&] { return ToHc(0, 0, a.c_str(), "C.HEX", 0); }));
    EXPECT_EQ("aaa", ReadWholeFile(flash_ + "/C.HEX"));
    EXPECT_EQ(0, Stepped([&] { return DeleteFileInHHU("/FLASH/C.HEX"); }));
    // Checked last, so any protocol error in any of the exchanges above fails the test.
    EXPECT_EQ(0, Errors());
}

TEST_F(RoutesTest, FramedTerminalWithTheLegacyLibrary) {
    StartTerminal("4A48");
    hcsim::LegacyFirmware* older = StartOlderTerminal();
    WriteWholeFile(pc_ + "/X.BIN", Pattern(300));
    WriteWholeFile(pc_ + "/Y.BIN", "yy");
    std::string pcs = pc_ + "/x.bin;y.bin";
    // Sending goes over the framed protocol on the USB link.
    EXPECT_EQ(0, Stepped([&] { return SendFileToHHU(pcs.c_str(), ""); }));
    EXPECT_EQ(Pattern(300), ReadWholeFile(flash_ + "/X.BIN"));
    EXPECT_EQ("yy", ReadWholeFile(flash_ + "/Y.BIN"));
    // Lists the command of every frame the framed simulator received for the two files, in order.
    EXPECT_EQ("3 4 4 4 5 3 4 5", [&] {
        std::string s;
        for (const hcsim::SeenFrame& f : sim_->framed()->seen())
            s += (s.empty() ? "" : " ") + std::to_string(f.command);
        return s;
    }());
    EXPECT_EQ(0, Stepped([&] { return MkDir(22, 9600, "a;b"); }));
    EXPECT_EQ(0, Stepped([&] { return RmDir(22, 9600, "a;b"); }));
    // A refusal has its own number on every route.
    EXPECT_EQ(-10, Stepped([&] { return MkDir(22, 9600, "a/x/y"); }));
    // "a" was removed just before, so a second removal is refused.
    EXPECT_EQ(-11, Stepped([&] { return RmDir(22, 9600, "a"); }));
    // Filled with 'x' so that an unwritten clock would be seen. It holds 19 characters plus the
    // terminator.
    char clock[20] = "xxxxxxxxxxxxxxxxxxx";
    EXPECT_EQ(0, Stepped([&] { return GetTime(0, 0, clock); }));
    char rtc[20] = {};
    EXPECT_EQ(0, Stepped([&] { return GetHHURTC(rtc); }));
    // The same instant in both forms: "2013-09-11 …" from GetTime must read "11/09/2013" from
    // GetHHURTC.
    EXPECT_EQ(std::string(rtc, 10), std::string(clock + 8, 2) + "/" + std::string(clock + 5, 2) +
                                        "/" + std::string(clock, 4));
    // The framed clock has a two-digit year, so "11/09/1308:05:09" should arrive as "2013-09-11
    // 08:05:09".
    std::string c = sim_->framed()->ClockText();  // DD/MM/YYhh:mm:ss
    EXPECT_EQ(
        "20" + c.substr(6, 2) + "-" + c.substr(3, 2) + "-" + c.substr(0, 2) + " " + c.substr(8, 8),
        clock);

    // Fetching, listing, deleting, the serial number and setting the clock
    // go through the legacy library to the older terminal on COM22.
    std::string got = pc_ + "/GOT.BIN";
    EXPECT_EQ(0, ToPc(22, 9600, got.c_str(), "X.BIN", 0));
    EXPECT_EQ(Pattern(300), ReadWholeFile(got));
    std::vector<unsigned char> entries(1600 * 32);
    // Each entry is 32 bytes, with the type byte at offset 23.
    EXPECT_EQ(2, GetList(22, 9600, "/", entries.data()));  // X.BIN, Y.BIN
    EXPECT_STREQ("X.BIN", reinterpret_cast<char*>(&entries[0]));
    EXPECT_EQ('F', entries[23]);
    char id[13] = {};
    EXPECT_EQ(0, GetId(22, 9600, id));
    EXPECT_STREQ("HC2015011201", id);
    EXPECT_EQ(0, SetTime(22, 9600, "2013-09-11 08:05:09"));
    char date[11] = {}, time[9] = {};
    EXPECT_EQ(0, GetDateTime("22", "9600", date, time));
    EXPECT_STREQ("2013-09-11", date);
    EXPECT_STREQ("08:05:09", time);
    EXPECT_EQ(0, DelFile(22, 9600, "/FLASH/Y.BIN"));
    EXPECT_EQ(-2, DelFile(22, 9600, "/FLASH/Y.BIN"));
    EXPECT_EQ("GET DIR NUM SETTIME TIME DEL DEL", older->verbs());
    EXPECT_EQ(0, Errors());

    // Without the legacy library beside the program: -7, reported as -2.
    pc::SetCallerProgramPath(dir_ + "/empty/prog");
    // The same missing library gives -2 in the numeric family and -7 in the text family, matching
    // the kLegacyMissing row in the result-code test.
    EXPECT_EQ(-2, GetId(22, 9600, id));
    EXPECT_EQ(-7, GetHcNum("22", "9600", id));
    pc::SetCallerProgramPath("prog");  // no folder part: never searched elsewhere
    EXPECT_EQ(-7, GetHcNum("22", "9600", id));
}

// A listing counts the directory's entries, on every route, whether or not
// the terminal lists its parent directory ("...") as well.
TEST_F(RoutesTest, DirectoryCountsWithAndWithoutAParentEntry) {
    // Creates D0, D1 and D2, holding 0, 1 and 2 files.
    for (int n = 0; n <= 2; ++n) {
        ASSERT_EQ(0, system(("mkdir -p " + flash_ + "/D" + std::to_string(n)).c_str()));
        for (int i = 0; i < n; ++i)
            WriteWholeFile(flash_ + "/D" + std::to_string(n) + "/F" + std::to_string(i) + ".DBF",
                           "x");
    }
    // Lists /Dn both ways; the counts, and the first name of each.
    auto check = [&](const char* port, int numeric_port, auto set_parent) {
        for (bool parent : {false, true}) {
            set_parent(parent);
            for (int n = 0; n <= 2; ++n) {
                SCOPED_TRACE(std::string(parent ? "with" : "without") + " a parent entry, " +
                             std::to_string(n) + " entries");
                std::string dir = "/D" + std::to_string(n);
                // Room for 4 records, more than the 2 at most expected.
                std::vector<unsigned char> rec(4 * qz::kRecordSize);
                std::vector<unsigned char> entries(1600 * 32);
                EXPECT_EQ(n, Stepped([&] {
                              return GetHcDir(port, "9600", dir.c_str(),
                                              reinterpret_cast<char*>(rec.data()));
                          }));
                EXPECT_EQ(n, Stepped([&] {
                              return GetList(numeric_port, 9600, ("/FLASH" + dir).c_str(),
                                             entries.data());
                          }));
                // The first name is a real file even when the terminal lists "...", so the parent
                // entry is never stored.
                if (n > 0) {
                    EXPECT_EQ("F0.DBF", Field(rec, 0, 0, 256));
                    EXPECT_STREQ("F0.DBF", reinterpret_cast<char*>(entries.data()));
                }
            }
        }
    };
    hcsim::PacketFirmware* fw = StartTerminal("4A49");
    check("1", 0, [fw](bool on) { fw->set_parent_entry(on); });
    EXPECT_EQ(0, sim_->protocol_errors());
    // The packet simulator is stopped and released before the framed terminal is started in its
    // place.
    sim_->Stop();
    sim_.reset();
    // The legacy library serves the text family when no packet terminal is
    // there, and the numeric family beside a framed terminal.
    StartTerminal("4A48");
    hcsim::LegacyFirmware* older = StartOlderTerminal();
    // Port 22 reaches the older terminal from both families.
    check("22", 22, [older](bool on) { older->set_parent_entry(on); });
    EXPECT_EQ(0, Errors());
}

TEST_F(RoutesTest, WithoutATerminal) {
    EXPECT_EQ(3, TestDll());
    EXPECT_EQ(-2, SendFileToHHU("/x/a.bin", ""));
    char number[13] = {};
    EXPECT_EQ(-2, GetHHUSINo(number));
    // The text family hands the work to the legacy library, whose older
    // terminal may sit on a serial port.
    StartOlderTerminal();
    WriteWholeFile(pc_ + "/A.HEX", "hex");
    std::string a = pc_ + "/A.HEX";
    // With no terminal list, the file keeps its name under /FLASH.
    EXPECT_EQ(0, SendFileToHc("22", "9600", a.c_str(), nullptr, "0"));
    EXPECT_EQ("hex", ReadWholeFile(flash_ + "/A.HEX"));
    std::vector<unsigned char> rec(16 * qz::kRecordSize);
    EXPECT_EQ(1, GetHcDir("22", "9600", "/", reinterpret_cast<char*>(rec.data())));
    EXPECT_EQ("A.HEX", Field(rec, 0, 0, 256));
    // A 3-byte file shows as "3B".
    EXPECT_EQ("3B", Field(rec, 0, 296, 20));
    EXPECT_EQ(-2, GetHcNum("23", "9600", number));  // a port that maps to nothing
    // The framed directory exports open the serial port themselves.
    EXPECT_EQ(2, CreateHcDir("23", "9600", "A"));
    EXPECT_EQ(5, SendFileToHcEx(nullptr, "9600", a.c_str(), "", "0"));
    EXPECT_EQ(0, Errors());
}

}  // namespace
