// The framed protocol: frames and their receiver, then every framed
// operation end to end against the simulated terminal, on the USB link and
// on a serial pseudo-terminal.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "frame.h"
#include "framed.h"
#include "link_fixture.h"
#include "opcontext.h"
#include "packet.h"

namespace {

using qztest::Pattern;

// Sizes the buffer to the largest frame, then shrinks it to the length BuildFrame reports, so a
// refused payload yields an empty vector.
std::vector<uint8_t> Build(uint8_t command, const std::string& payload) {
    std::vector<uint8_t> f(qz::kFrameBufferSize);
    f.resize(qz::BuildFrame(command, payload.data(), payload.size(), f.data(), f.size()));
    return f;
}

TEST(Frame, LayoutAndCheckValue) {
    // The check value is taken over the payload bytes only.
    EXPECT_EQ(0x1EE4, qz::FrameCheck(reinterpret_cast<const uint8_t*>("abc"), 3));
    // The layout as built: 0x7E start, command, payload length low byte first, payload, check
    // value low byte first (0x1EE4 goes out as E4 1E), then 0x7F end.
    EXPECT_EQ((std::vector<uint8_t>{0x7E, 0x19, 0x03, 0x00, 0x61, 0x62, 0x63, 0xE4, 0x1E, 0x7F}),
              Build(25, "abc"));
    // An empty payload carries no check bytes: start, command 20 (0x14), length 0 0, end, five
    // bytes in all.
    EXPECT_EQ((std::vector<uint8_t>{0x7E, 0x14, 0x00, 0x00, 0x7F}), Build(20, ""));
    std::vector<uint8_t> big(qz::kFramePayloadMax + 1);
    uint8_t out[qz::kFrameBufferSize];
    // A frame is 7 bytes of framing plus the payload, so one byte over kFramePayloadMax is refused
    // with 0 and the maximum fills exactly 4096 bytes.
    EXPECT_EQ(0u, qz::BuildFrame(4, big.data(), big.size(), out, sizeof out));
    EXPECT_EQ(4096u, qz::BuildFrame(4, big.data(), big.size() - 1, out, sizeof out));
}

using qz::Result;

// Feeds bytes one at a time; the first result that is not kPending, and
// for a whole frame its payload length.
std::pair<Result, size_t> FeedAll(qz::FrameReceiver& r, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        Result res = r.Feed(b);
        // Stops at the first settled result, so any bytes after a frame's end are not fed.
        if (res != Result::kPending) return {res, res == Result::kOk ? r.length() : 0};
    }
    return {Result::kPending, 0};
}
std::pair<Result, size_t> Whole(size_t n) { return {Result::kOk, n}; }
std::pair<Result, size_t> Bad(Result r) { return {r, 0}; }

TEST(Frame, ReceiverResults) {
    uint8_t out[qz::kFrameOutSize];
    // One receiver serves every case below, so each expectation also shows that it starts afresh
    // after the previous frame or error.
    qz::FrameReceiver r(out, sizeof out);
    std::vector<uint8_t> abc = Build(25, "abc");
    std::vector<uint8_t> noise{0x00, 0x7F, 0x41};
    noise.insert(noise.end(), abc.begin(), abc.end());
    // 0x7F and other bytes seen before any 0x7E do not disturb the frame that follows.
    EXPECT_EQ(Whole(3), FeedAll(r, noise));  // bytes before the start are skipped
    // The output holds the command byte first, then the payload.
    EXPECT_EQ(0, std::memcmp(out,
                             "\x19"
                             "abc",
                             4));
    EXPECT_EQ(Whole(0), FeedAll(r, Build(16, "")));
    EXPECT_EQ(16, out[0]);

    std::vector<uint8_t> bad_check = abc;
    // Index 7 is the low check byte: start, command, two length bytes, then the three payload
    // bytes at 4 to 6.
    bad_check[7] ^= 1;
    EXPECT_EQ(Bad(Result::kBadCheck), FeedAll(r, bad_check));
    std::vector<uint8_t> bad_end = abc;
    bad_end.back() = 0x7E;
    EXPECT_EQ(Bad(Result::kBadEnd), FeedAll(r, bad_end));
    // With a length of 0 the very next byte must be the 0x7F end; 0x00 there is a bad end.
    EXPECT_EQ(Bad(Result::kBadEnd), FeedAll(r, {0x7E, 7, 0, 0, 0x00}));
    // A length beyond the output buffer ends the frame before any copy.
    EXPECT_EQ(Bad(Result::kTooLong), FeedAll(r, {0x7E, 19, 0xFF, 0xFF}));
    // 0x1000 is the length bytes read low first; 4096 payload bytes plus the command byte exceed
    // kFrameOutSize.
    EXPECT_EQ(Bad(Result::kTooLong), FeedAll(r, {0x7E, 19, 0x00, 0x10}));  // 4096
    // 4089 'x' bytes, the largest payload BuildFrame accepts.
    std::vector<uint8_t> largest = Build(19, std::string(4095 - 7 + 7, 'x').substr(0, 4089));
    EXPECT_EQ(Whole(4089), FeedAll(r, largest));
    // Any split of a frame gives the same result.
    EXPECT_EQ(Bad(Result::kPending), FeedAll(r, {abc.begin(), abc.begin() + 5}));
    EXPECT_EQ(Whole(3), FeedAll(r, {abc.begin() + 5, abc.end()}));
}

TEST(Frame, FileNameShortening) {
    struct Case {
        const char* name;
        const char* sent;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.DBF", "ABCDEFGHIJKLMNOPQRST.DBF"},
        {"SHORT.DBF", "SHORT.DBF"},
        {"ABCDEFGHIJKLMNOPQRST.DBF", "ABCDEFGHIJKLMNOPQRST.DBF"},
        {"ABCDEFGHIJKLMNOPQRS.DBF", "ABCDEFGHIJKLMNOPQRS.DBF"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},
        {"A.B.CDEFGHIJKLMNOPQRSTUVWXYZ", "A.B.CDEFGHIJKLMNOPQRSTUVWXYZ"},
        // Bytes, never half a character: 乗 (0x81 0x5C) at bytes 20-21 goes whole.
        {"ABCDEFGHIJKLMNOPQRS\x81\x5CX.DBF", "ABCDEFGHIJKLMNOPQRS.DBF"},
        {"ABCDEFGHIJKLMNOPQR\x81\x5CXY.DBF", "ABCDEFGHIJKLMNOPQR\x81\x5C.DBF"},
    };
    // Shows that a stem longer than 20 bytes is cut to 20 and the extension kept, while a name
    // with several dots goes unchanged.
    for (const Case& c : cases) EXPECT_EQ(c.sent, qz::ShortenedName(c.name)) << c.name;
}

// The far end refuses what a real terminal would not accept, so that a
// mistake of the library shows as a protocol error.
TEST(HcsimChecks, PacketFieldsAndFrames) {
    char tmpl[] = "/tmp/qzt.XXXXXX";
    // The temporary folder serves as the flash root of both simulated firmwares.
    std::string root = mkdtemp(tmpl);
    hcsim::PacketFirmware fw(
        root, "HC2015011201", [] { return time_t(0); }, 0);
    // Builds a 4096-byte zeroed packet with its kind in byte 0, its command in byte 2 and its
    // sub-letter in byte 3; a path, where one is given, starts at byte 4.
    auto packet = [](char kind, char cmd, char sub) {
        std::vector<uint8_t> p(4096, 0);
        p[0] = static_cast<uint8_t>(kind);
        p[2] = static_cast<uint8_t>(cmd);
        p[3] = static_cast<uint8_t>(sub);
        return p;
    };
    std::vector<uint8_t> good = packet('C', 'N', '0');
    std::memcpy(good.data() + 4, "/FLASH/A.BIN", 12);
    // A well-formed name question gets a non-empty answer and counts no error.
    EXPECT_FALSE(fw.Handle(good.data(), good.size()).empty());
    EXPECT_EQ(0, fw.protocol_errors());
    std::vector<std::vector<uint8_t>> bad(5, good);
    bad[0][1] = 1;                   // byte 1
    bad[1][3] = 'X';                 // sub-letter of the name question
    bad[2][100] = 1;                 // padding after the path
    bad[3] = packet('D', 'P', 'N');  // chunk with bytes 6-7 set
    bad[3][6] = 1;
    bad[4] = packet('C', 'I', 'D');  // padding of a bare request
    bad[4][4095] = 1;
    // Each malformed packet gets no answer, and each one adds one to the error count, giving five.
    for (const std::vector<uint8_t>& p : bad) EXPECT_TRUE(fw.Handle(p.data(), p.size()).empty());
    EXPECT_EQ(5, fw.protocol_errors());

    hcsim::FramedFirmware ff(
        root, 120, [] { return time_t(0); }, 0);
    std::vector<uint8_t> mk = Build(25, "/FLASH/D");
    mk[5] ^= 1;  // check value no longer matches
    // The bit flipped at index 5 is a payload byte, so the check value no longer matches.
    EXPECT_TRUE(ff.Feed(mk.data(), mk.size()).empty());
    std::vector<uint8_t> block = Build(4, std::string(121, 'x'));  // no file, too long
    EXPECT_TRUE(ff.Feed(block.data(), block.size()).empty());
    std::vector<uint8_t> rm = Build(32, "/FLASH/D");  // without its line feed
    EXPECT_TRUE(ff.Feed(rm.data(), rm.size()).empty());
    // Each of the three refused frames is counted once.
    EXPECT_EQ(3, ff.protocol_errors());
    // rmdir removes the folder only if it is empty.
    rmdir(root.c_str());
}

enum class Link { kUsb, kSerial };

class FramedTest : public qztest::LinkTest, public ::testing::WithParamInterface<Link> {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        // USB and serial runs differ in the terminal started, the firmware watched and the port
        // string passed to the library.
        if (GetParam() == Link::kUsb) {
            StartTerminal("4A48");
            fw_ = sim_->framed();
            port_ = "0";
        } else {
            // Off this test's bus: OpenPort falls back to the serial port.
            sim_ = StartSerialTerminal(21, "framed");
            fw_ = sim_->serial_framed();
            port_ = "21";
        }
    }
    // Block payload size per link: three full blocks of a file show as 4(120) on USB and 4(512) on
    // serial.
    int block() const { return GetParam() == Link::kUsb ? 120 : 512; }

    Result Send(const std::string& pc_list, const std::string& hc_list, bool silent = false) {
        return Stepped(
            [&] {
                return qz::FramedSendFiles(port_.c_str(), "9600", pc_list.c_str(), hc_list.c_str());
            },
            nullptr, silent);
    }
    Result Dirs(bool make, const std::string& list, bool silent = false) {
        return Stepped(
            [&] {
                return make ? qz::FramedMkdirs(port_.c_str(), "9600", list.c_str())
                            : qz::FramedRmdirs(port_.c_str(), "9600", list.c_str());
            },
            nullptr, silent);
    }
    // The commands the terminal saw, as "3 4(120) 5" text.
    std::string Trace() {
        std::string s;
        // seen() is not cleared between operations, so one test's traces accumulate.
        for (const hcsim::SeenFrame& f : fw_->seen()) {
            if (!s.empty()) s += ' ';
            s += std::to_string(f.command);
            if (f.command == 4) s += "(" + std::to_string(f.length) + ")";
        }
        return s;
    }
    // after counts how many frames with that command pass before the fault applies: after 1 on
    // command 4 lets the first block through and refuses the second.
    void Fault(int command, hcsim::FrameFault fault, int after = 0) {
        hcsim::FramedFaults f;
        f.command = command;
        f.fault = fault;
        f.after = after;
        fw_->SetFaults(f);
    }

    hcsim::FramedFirmware* fw_ = nullptr;
    std::string port_;
};

TEST_P(FramedTest, ZeroByteFileEndsAtOnce) {
    WriteWholeFile(pc_ + "/EMPTY.BIN", "");
    EXPECT_EQ(Result::kOk, Send(pc_ + "/EMPTY.BIN", "/FLASH/EMPTY.BIN"));
    // A zero-byte file sends a header (3) and an end (5) with no block between.
    EXPECT_EQ("3 5", Trace());
    EXPECT_EQ("", ReadWholeFile(flash_ + "/EMPTY.BIN"));
    // The header's answer is the last progress shown.
    EXPECT_EQ("0 B", qz::LastFace().Text(qz::ProgressFace::kTotalValue));
    EXPECT_EQ(0, sim_->protocol_errors());
}

TEST_P(FramedTest, FileOfSeveralBlocksArrivesByteIdenticalWithItsTime) {
    // Three full blocks plus 17 bytes, so the trace ends with a short 4(17) block.
    std::string data = Pattern(static_cast<size_t>(block()) * 3 + 17);
    WriteWholeFile(pc_ + "/data.bin", data);
    struct timespec times[2] = {{1400000000, 0}, {1400000000, 0}};
    // The modification time is set so that the terminal's copy can be compared with it after the
    // transfer.
    ASSERT_EQ(0, utimensat(AT_FDCWD, (pc_ + "/data.bin").c_str(), times, 0));
    // Lists are upper-cased; the PC file is found without regard to case.
    EXPECT_EQ(Result::kOk, Send(pc_ + "/data.bin", "sub.bin"));
    std::string b = std::to_string(block());
    EXPECT_EQ("3 4(" + b + ") 4(" + b + ") 4(" + b + ") 4(17) 5", Trace());
    EXPECT_EQ(data, ReadWholeFile(flash_ + "/SUB.BIN"));
    struct stat st;
    ASSERT_EQ(0, stat((flash_ + "/SUB.BIN").c_str(), &st));
    EXPECT_EQ(1400000000, st.st_mtime);
    EXPECT_EQ(0, sim_->protocol_errors());
}

TEST_P(FramedTest, LongNameIsShortenedAndTheFaceShowsWholePaths) {
    WriteWholeFile(pc_ + "/X.DBF", "abc");
    EXPECT_EQ(Result::kOk, Send(pc_ + "/X.DBF", "/FLASH/ABCDEFGHIJKLMNOPQRSTUVWXYZ.DBF"));
    // The stored name is cut to the 20-byte stem, as in FileNameShortening.
    EXPECT_EQ("abc", ReadWholeFile(flash_ + "/ABCDEFGHIJKLMNOPQRST.DBF"));
    qz::ProgressFace f = qz::LastFace();
    EXPECT_EQ("/FLASH/ABCDEFGHIJKLMNOPQRSTUVWXYZ.DBF", f.Text(qz::ProgressFace::kHcName));
    EXPECT_EQ("Ver:HU1.15_150112", f.Text(qz::ProgressFace::kTransferVersion));
    EXPECT_EQ("DownLoad (PC->HC)", f.title());
    EXPECT_EQ("100%", f.Text(qz::ProgressFace::kPercentValue));
    EXPECT_EQ(0, sim_->protocol_errors());
}

TEST_P(FramedTest, DirectoryListsAreWalkedInOrder) {
    EXPECT_EQ(Result::kOk, Dirs(true, "a;/FLASH/b"));
    struct stat st;
    EXPECT_EQ(0, stat((flash_ + "/A").c_str(), &st));
    EXPECT_EQ(0, stat((flash_ + "/B").c_str(), &st));
    // The relative "a" and the "/FLASH/b" path each cost one command 25.
    EXPECT_EQ("25 25", Trace());
    EXPECT_EQ(Result::kOk, Dirs(false, "a;b"));
    EXPECT_NE(0, stat((flash_ + "/A").c_str(), &st));
    // An empty list succeeds without sending a frame, as the trace shows.
    EXPECT_EQ(Result::kOk, Dirs(true, ""));
    EXPECT_EQ("25 25 32 32", Trace());
    EXPECT_EQ(0, sim_->protocol_errors());
    // A directory the terminal cannot make: refused.
    EXPECT_EQ(Result::kMkdirRefused, Dirs(true, "b;a/x/y"));
    EXPECT_EQ(Result::kRmdirRefused, Dirs(false, "NONE"));
}

TEST_P(FramedTest, RefusedHeaderSendsNoBlock) {
    WriteWholeFile(pc_ + "/A.BIN", Pattern(1000));
    Fault(3, hcsim::FrameFault::kRefuse);
    // With the header refused the operation stops, so an empty terminal-side list is never used
    // for a block.
    EXPECT_EQ(Result::kBadAnswer, Send(pc_ + "/A.BIN", ""));
    EXPECT_EQ("3", Trace());
    EXPECT_EQ(0, sim_->protocol_errors());
}

TEST_P(FramedTest, RefusedBlockClosesThePcFile) {
    WriteWholeFile(pc_ + "/A.BIN", Pattern(static_cast<size_t>(block()) * 3));
    Fault(4, hcsim::FrameFault::kRefuse, 1);
    EXPECT_EQ(Result::kBlockRefused, Send(pc_ + "/A.BIN", ""));
    // The refusal leaves the PC source file closed.
    EXPECT_FALSE(qz::g_Op.source.IsOpen());
    std::string b = std::to_string(block());
    EXPECT_EQ("3 4(" + b + ") 4(" + b + ")", Trace());
    struct stat st;
    // A transfer cut short leaves no file on the terminal.
    EXPECT_NE(0, stat((flash_ + "/A.BIN").c_str(), &st));
}

TEST_P(FramedTest, MissingPcFileIsMinus5) {
    // The PC file is opened before anything is sent, so the trace stays empty.
    EXPECT_EQ(Result::kPcFileFailed, Send(pc_ + "/NONE.BIN", ""));
    EXPECT_EQ("", Trace());
    // A null terminal-side list is refused as a bad list.
    EXPECT_EQ(Result::kBadList, qz::FramedSendFiles(port_.c_str(), "9600", "A", nullptr));
}

TEST_P(FramedTest, MalformedAnswersAreWrongAnswers) {
    struct Case {
        hcsim::FrameFault fault;
        Result result;
    } cases[] = {
        {hcsim::FrameFault::kWrongCommand, Result::kMkdirRefused},
        {hcsim::FrameFault::kBadCheck, Result::kMkdirRefused},
        {hcsim::FrameFault::kBadEnd, Result::kMkdirRefused},
        {hcsim::FrameFault::kTooLong, Result::kMkdirRefused},
        {hcsim::FrameFault::kSilence, Result::kNoAnswer},
        {hcsim::FrameFault::kNoise, Result::kNoAnswer},
        // Split over two transfers: reassembled on either link.
        {hcsim::FrameFault::kSplit, Result::kOk},
    };
    for (const Case& c : cases) {
        // The fault set here replaces the one from the previous case.
        Fault(25, c.fault);
        size_t before = fw_->seen().size();
        bool silent =
            c.fault == hcsim::FrameFault::kSilence || c.fault == hcsim::FrameFault::kNoise;
        EXPECT_EQ(c.result, Dirs(true, "D", silent)) << static_cast<int>(c.fault);
        // A silent terminal may make the directory after the PC gave up.
        for (int i = 0; i < 2000 && fw_->seen().size() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Removes D so that the next case starts without the directory.
        rmdir((flash_ + "/D").c_str());
    }
    EXPECT_EQ(0, sim_->protocol_errors());
}

INSTANTIATE_TEST_SUITE_P(Links, FramedTest, ::testing::Values(Link::kUsb, Link::kSerial),
                         [](const auto& info) {
                             // Names the instances Usb and Serial in test output.
                             return info.param == Link::kUsb ? "Usb" : "Serial";
                         });

class FramedClockTest : public qztest::LinkTest {};

TEST_F(FramedClockTest, ClockTextIsReadAndAcknowledged) {
    StartTerminal("0666");
    // 16 characters of clock text plus the terminating zero.
    char clock[17] = {};
    EXPECT_EQ(Result::kOk, Stepped([&] { return qz::FramedGetTime(clock); }));
    // 1420000000 is 2014-12-31 04:26:40 UTC; the terminal runs on local time.
    EXPECT_EQ(sim_->framed()->ClockText(), clock);
    EXPECT_EQ(16u, std::strlen(clock));
    // The receipt (command 7) has no answer: wait for the terminal to take it.
    std::vector<hcsim::SeenFrame> seen;
    // Polls for up to about two seconds until both the time question (20) and the receipt (7) have
    // been seen.
    for (int i = 0; i < 2000 && seen.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen = sim_->framed()->seen();
    }
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(20, seen[0].command);
    EXPECT_EQ(7, seen[1].command);
    EXPECT_EQ(0, sim_->protocol_errors());
    hcsim::FramedFaults f;
    f.command = 20;
    f.fault = hcsim::FrameFault::kWrongCommand;
    sim_->framed()->SetFaults(f);
    // A wrong-command answer to the time question ends with kEndNotAnswered.
    EXPECT_EQ(Result::kEndNotAnswered, Stepped([&] { return qz::FramedGetTime(clock); }));
}

TEST_F(FramedClockTest, NoLinkIsPortNotOpened) {
    char clock[17] = {};
    // No terminal was started, so neither call finds a port to open.
    EXPECT_EQ(Result::kPortNotOpened, qz::FramedGetTime(clock));
    EXPECT_EQ(Result::kPortNotOpened, qz::FramedMkdirs("0", "9600", "A"));
}

}  // namespace
