// Serial lines that do not behave: a silent terminal, a noisy line that
// keeps bringing bytes that never make an answer, answers that lie about
// their sizes. Every operation ends with its result within its documented
// time, and a fetch that fails leaves the PC file as it was. Also: port 0
// after a serial operation, directory lists that do not fit.
#include <future>

#include "link_fixture.h"
#include "packetproto.h"
#include "pc_files.h"
#include "pc_path.h"
#include "qzdll.h"
#include "transport.h"

namespace {

using qztest::Pattern;

// A terminal on serial port 24 (a pseudo-terminal), off the test's bus so
// that nothing is found on USB. The PC library finds the legacy library
// beside the test program.
class SerialLineTest : public qztest::LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        std::string so = VERUZA_SO;
        pc::SetCallerProgramPath(so.substr(0, so.rfind('/') + 1) + "qzdll_tests");
    }
    void TearDown() override {
        pc::SetCallerProgramPath("");
        LinkTest::TearDown();
    }
    void StartSerial(const std::string& speaks) { sim_ = StartSerialTerminal(24, speaks); }
};

// Runs `op` on a thread of its own and waits for it at most `limit_ms` of
// real time; the time it took goes to *took_ms. An operation that does not
// end in time fails the test; the line is then silenced (the terminal
// stopped) so that the operation ends before the test goes on.
template <typename Op>
auto WithinRealTime(Op op, int64_t limit_ms, int64_t* took_ms, hcsim::HcSim* sim) {
    pc::Clock& clock = pc::SteadyClock();
    int64_t start = clock.NowMs();
    auto done = std::async(std::launch::async, op);
    if (done.wait_for(std::chrono::milliseconds(limit_ms)) != std::future_status::ready) {
        ADD_FAILURE() << "still running after " << limit_ms << " ms";
        sim->Stop();
    }
    auto result = done.get();
    *took_ms = clock.NowMs() - start;
    return result;
}

enum class Route { kFramedSend, kFramedMkdir, kLegacyFetch, kLegacySend };

struct LineCase {
    const char* name;
    const char* line;  // "silent" or "noise"
    Route route;
    int result;
    int64_t documented_ms;  // when the result is due, from the call
};

// The times: framed, the first question 600 ms after the call (two
// timers) and its answer within 5 s; legacy, the answer line within 5 s of
// its request and the time the request's bytes need at 480 bytes a second.
const LineCase kLineCases[] = {
    {"FramedSendSilent", "silent", Route::kFramedSend, 3, 600 + 5000},
    {"FramedSendNoisy", "noise", Route::kFramedSend, 3, 600 + 5000},
    {"FramedMkdirNoisy", "noise", Route::kFramedMkdir, 3, 600 + 5000},
    {"LegacyFetchSilent", "silent", Route::kLegacyFetch, -1, 5000 + 36},
    {"LegacyFetchNoisy", "noise", Route::kLegacyFetch, -1, 5000 + 36},
    {"LegacySendNoisy", "noise", Route::kLegacySend, -1, 5000 + (480 + 26) * 1000 / 480},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class NoisyAndSilentLines : public SerialLineTest,
                            public ::testing::WithParamInterface<LineCase> {};

TEST_P(NoisyAndSilentLines, EndWithTheirResultWithinTheDocumentedTime) {
    const LineCase& c = GetParam();
    StartSerial(c.line);
    std::string data = Pattern(480);
    WriteWholeFile(pc_ + "/SEND.BIN", data);
    WriteWholeFile(pc_ + "/GOT.BIN", "old");
    std::string send = pc_ + "/SEND.BIN", got = pc_ + "/GOT.BIN";
    auto op = [&] {
        switch (c.route) {
            case Route::kFramedSend:
                return SendFileToHcEx("24", "9600", send.c_str(), "", "0");
            case Route::kFramedMkdir:
                return CreateHcDir("24", "9600", "NEW");
            case Route::kLegacyFetch:
                return SendFileToPc("24", "9600", "X.BIN", got.c_str(), "0");
            case Route::kLegacySend:
                return SendFileToHc("24", "9600", send.c_str(), nullptr, "0");
        }
        return 0;
    };
    int64_t took = 0;
    EXPECT_EQ(c.result, WithinRealTime(op, c.documented_ms + 10000, &took, sim_.get()));
    EXPECT_GE(took, c.documented_ms - 100);  // not given up on early
    EXPECT_LE(took, c.documented_ms + 3000) << "the result came late";
    EXPECT_EQ("old", ReadWholeFile(got));
    EXPECT_FALSE(pc::FileExists(got + ".qzpart"));
    EXPECT_FALSE(qz::g_Com.handle.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Lines, NoisyAndSilentLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fetch from an older terminal succeeds only with exactly the bytes it
// announced; one that fails leaves the PC file byte for byte as it was.
TEST_F(SerialLineTest, LegacyFetchWithALyingAnswerLeavesTheOldFile) {
    StartSerial("legacy");
    struct Case {
        const char* name;
        std::string answer;  // to GET
        int result;
    } cases[] = {
        {"more bytes than announced", "OK 5\n0123456789", -5},
        {"a size beyond 32 bits", "OK 18446744073709551615\n", -5},
        {"a size that is no number", "OK 12x\n", -5},
        {"a line without an end", "OK " + std::string(3000, '7'), -5},
        {"fewer bytes than announced", "OK 100000\n0123456789", -1},
    };
    const std::string old = Pattern(3000, 5);
    std::string got = pc_ + "/GOT.BIN";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(got, old);
        sim_->legacy()->set_get_answer(c.answer);
        EXPECT_EQ(c.result, SendFileToPc("24", "9600", "X.BIN", got.c_str(), "0"));
        EXPECT_EQ(old, ReadWholeFile(got));
        EXPECT_FALSE(pc::FileExists(got + ".qzpart"));
    }
    sim_->legacy()->set_get_answer("");
    WriteWholeFile(flash_ + "/X.BIN", "new");
    EXPECT_EQ(0, SendFileToPc("24", "9600", "X.BIN", got.c_str(), "0"));
    EXPECT_EQ("new", ReadWholeFile(got));
}

// GBK names keep their characters on the legacy route: 測 (0x9C 0x79) and
// 說 (0xD5 0x66) end in bytes that look like 'y' and 'f'.
TEST_F(SerialLineTest, LegacyNamesAreUpperCasedACharacterAtATime) {
    StartSerial("legacy");
    const std::string name =
        "\x9C\x79\xD5\x66"
        "a.dbf";
    WriteWholeFile(pc_ + "/" + name, "gbk");
    std::string path = pc_ + "/" + name;
    EXPECT_EQ(0, SendFileToHc("24", "9600", path.c_str(), nullptr, "0"));
    EXPECT_EQ("gbk", ReadWholeFile(flash_ + "/\x9C\x79\xD5\x66"
                                            "A.DBF"));
    std::string back = pc_ + "/BACK.DBF";
    EXPECT_EQ(0, SendFileToPc("24", "9600", name.c_str(), back.c_str(), "0"));
    EXPECT_EQ("gbk", ReadWholeFile(back));
}

// Port 0 is the port set last: after a serial operation on COM24 it is
// COM24 again, for every caller, and never taken for the USB link; every
// operation closes what it opened.
TEST_F(SerialLineTest, PortZeroAfterASerialOperationIsThatPort) {
    StartSerial("framed");
    WriteWholeFile(pc_ + "/A.BIN", "first");
    WriteWholeFile(pc_ + "/B.BIN", "second");
    std::string a = pc_ + "/A.BIN", b = pc_ + "/B.BIN";
    EXPECT_EQ(0, Stepped([&] { return SendFileToHcEx("24", "9600", a.c_str(), "", "0"); }));
    EXPECT_FALSE(qz::g_Com.handle.IsOpen());
    EXPECT_EQ(0, Stepped([&] { return SendFileToHcEx("0", "9600", b.c_str(), "", "0"); }));
    EXPECT_EQ("second", ReadWholeFile(flash_ + "/B.BIN"));
    EXPECT_FALSE(qz::g_Com.handle.IsOpen());
    EXPECT_EQ(0, Stepped([&] { return CreateHcDir("0", "9600", "P0"); }));
    EXPECT_TRUE(pc::FileExists(flash_ + "/P0"));
    EXPECT_EQ(24, OpenPort(0, 0));
    EXPECT_TRUE(qz::g_Com.handle.IsOpen());
    EXPECT_EQ(24, ClosePort());
    EXPECT_FALSE(qz::g_Com.handle.IsOpen());
    // A port that cannot be opened leaves no link: nothing to close.
    EXPECT_EQ(-1, OpenPort(23, 0));
    EXPECT_EQ(-1, ClosePort());
}

// A directory list longer than 4095 characters is refused as a whole, with
// nothing sent and nothing made, on the framed route and the packet route.
TEST_F(SerialLineTest, OverLongDirectoryListIsRefused) {
    StartSerial("framed");
    std::string list = "ABCDE;" + std::string(4094, 'X');  // 4100 characters
    EXPECT_EQ(5, CreateHcDir("24", "9600", list.c_str()));
    EXPECT_EQ(5, DelHcDir("24", "9600", list.c_str()));
    EXPECT_TRUE(sim_->serial_framed()->seen().empty());
    EXPECT_FALSE(pc::FileExists(flash_ + "/ABCDE"));
    // One path too long for a frame is refused the same way.
    std::string one = "ABCDE;" + std::string(4090, 'Y');
    EXPECT_EQ(5, CreateHcDir("24", "9600", one.c_str()));
    EXPECT_FALSE(pc::FileExists(flash_ + "/ABCDE"));
}

class PacketRouteTest : public qztest::LinkTest {};

TEST_F(PacketRouteTest, OverLongDirectoryTextIsRefused) {
    hcsim::PacketFirmware* fw = StartTerminal("4A49");
    std::string list = "/FLASH/ABCDE" + std::string(4088, 'X');  // 4100 characters
    EXPECT_EQ(5, Stepped([&] { return CreateHcDir("1", "9600", list.c_str()); }));
    EXPECT_EQ(-5, Stepped([&] { return MkDir(0, 0, list.c_str()); }));
    for (const hcsim::Seen& s : fw->seen())
        EXPECT_FALSE(s.command == 'M') << "a directory was asked for";
    EXPECT_FALSE(pc::FileExists(flash_ + "/ABCDE"));
}

}  // namespace
