// The packet protocol end to end: the library against the simulated
// terminal over the simulated USB link, with time stepped.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>

#include "link_fixture.h"
#include "opcontext.h"
#include "packet.h"
#include "packetproto.h"
#include "pc_files.h"
#include "pc_ui.h"

namespace {

using qz::Result;
using qztest::Pattern;
using qztest::Trace;

// Each test starts with a simulated terminal already running on this test's flash root, and `fw_`
// points at its firmware. `TearDown` removes the question handler before the base class checks
// protocol errors and deletes the folders.
class PacketTest : public qztest::LinkTest {
  protected:
    // The base `SetUp` must run first, because `StartTerminal` reads `flash_`, which the base
    // sets.
    void SetUp() override {
        LinkTest::SetUp();
        fw_ = StartTerminal();
    }
    void TearDown() override {
        // A test's question handler captures that test's locals by reference, so it must not stay
        // installed once the test has returned.
        pc::SetQuestionHandler(nullptr);
        LinkTest::TearDown();
    }
    // Writes `data` as `pc_/name` and sends it to `/FLASH/name` while the clock is stepped. `ask`
    // is passed through unchanged: the OverwriteQuestion cases show that 1 asks before replacing
    // an existing terminal file and 0 replaces it without asking.
    Result Send(const std::string& name, const std::string& data, int ask = 0) {
        WriteWholeFile(pc_ + "/" + name, data);
        return Stepped([&] {
            return qz::PacketSendFiles({{pc_ + "/" + name, "/FLASH/" + name}}, ask);
        });
    }
    // Lists `dir` into `entries` (room for `capacity`): the result and the
    // entries stored.
    std::pair<Result, int> List(const char* dir, void* entries, int capacity) {
        // Starting at -1 makes a count the library never wrote distinguishable from a real 0, such
        // as the one expected for a missing directory.
        int n = -1;
        Result r = Stepped([&] { return qz::PacketList(dir, entries, capacity, &n); });
        return {r, n};
    }
    hcsim::PacketFirmware* fw_ = nullptr;
};

// The value `List` returns for a successful listing that stored `n` entries.
std::pair<Result, int> Listed(int n) { return {Result::kOk, n}; }

// Even a zero-byte file sends one data packet, of length 0. The face then reads 100% and 0 B
// rather than staying at its start.
TEST_F(PacketTest, ZeroByteFileIsOneEmptyLastChunkAtFullPercent) {
    EXPECT_EQ(Result::kOk, Send("EMPTY.BIN", ""));
    EXPECT_EQ("CN0 CPD DPN(0)", Trace(fw_->seen()));
    EXPECT_EQ("", ReadWholeFile(flash_ + "/EMPTY.BIN"));
    qz::ProgressFace face = qz::LastFace();
    EXPECT_EQ("100%", face.Text(qz::ProgressFace::kPercentValue));
    EXPECT_EQ(100, face.controls()[qz::ProgressFace::kProgressBar].position);
    EXPECT_EQ("0 B", face.Text(qz::ProgressFace::kTotalValue));
}

// 8176 is exactly 2 × 4088, so two full chunks go out marked 'Y'. A size that is an exact multiple
// of the chunk still ends with a separate zero-length 'N' chunk.
TEST_F(PacketTest, FileOfTwoFullChunksEndsWithEmptyLastChunk) {
    std::string data = Pattern(8176);
    EXPECT_EQ(Result::kOk, Send("TWO.BIN", data));
    EXPECT_EQ("CN0 CPD DPY(4088) DPY(4088) DPN(0)", Trace(fw_->seen()));
    EXPECT_EQ(data, ReadWholeFile(flash_ + "/TWO.BIN"));
}

// Neither size is a multiple of 4088. 300001 is 73 full chunks plus 1577 bytes, and 4089 is one
// full chunk plus a single byte, so both transfers end on a short last chunk.
TEST_F(PacketTest, LargeFilesArriveByteIdenticalBothWays) {
    std::string a = Pattern(300001, 1), b = Pattern(4089, 2);
    WriteWholeFile(pc_ + "/A.BIN", a);
    WriteWholeFile(pc_ + "/B.BIN", b);
    EXPECT_EQ(qz::Result::kOk, Stepped([&] {
                  return qz::PacketSendFiles(
                      {{pc_ + "/A.BIN", "/FLASH/A.BIN"}, {pc_ + "/B.BIN", "/FLASH/B.BIN"}}, 0);
              }));
    EXPECT_EQ(a, ReadWholeFile(flash_ + "/A.BIN"));
    EXPECT_EQ(b, ReadWholeFile(flash_ + "/B.BIN"));
    EXPECT_EQ(qz::Result::kOk, Stepped([&] {
                  return qz::PacketFetchFiles({{pc_ + "/A2.BIN", "/FLASH/A.BIN"}}, 0);
              }));
    EXPECT_EQ(a, ReadWholeFile(pc_ + "/A2.BIN"));
    EXPECT_EQ(0, fw_->protocol_errors());
}

// The terminal file is written in mixed case under `data/` but fetched as
// `/FLASH/DATA/LINE01.TXT`. The PC file already exists with other content, so the fetch must
// replace it.
TEST_F(PacketTest, FetchReplacesThePcFileAndShowsTheTransfer) {
    std::string data = Pattern(5000);
    ASSERT_EQ(0, system(("mkdir -p " + flash_ + "/data").c_str()));
    // Written by the field book in any case; the terminal matches names
    // without regard to case.
    WriteWholeFile(flash_ + "/data/Line01.txt", data);
    WriteWholeFile(pc_ + "/LINE01.TXT", "old content that is longer than nothing");
    EXPECT_EQ(qz::Result::kOk, Stepped([&] {
                  return qz::PacketFetchFiles({{pc_ + "/LINE01.TXT", "/FLASH/DATA/LINE01.TXT"}}, 1);
              }));
    EXPECT_EQ(data, ReadWholeFile(pc_ + "/LINE01.TXT"));
    // `TraceOf` is used instead of `Trace` because the closing `CGN` has no answer and may still
    // be in transit when the fetch returns.
    EXPECT_EQ("CN0 CGD CGY CGN", qztest::TraceOf(fw_, 4));

    qz::ProgressFace f = qz::LastFace();
    EXPECT_EQ("UpLoad (HC->PC)", f.title());
    EXPECT_EQ("/FLASH/DATA/LINE01.TXT", f.Text(qz::ProgressFace::kHcName));
    EXPECT_EQ(qz::ShortenPath(pc_ + "/LINE01.TXT"), f.Text(qz::ProgressFace::kPcName));
    EXPECT_EQ("5000 B", f.Text(qz::ProgressFace::kTotalValue));
    EXPECT_EQ("5000 B", f.Text(qz::ProgressFace::kDoneValue));
    EXPECT_EQ("100%", f.Text(qz::ProgressFace::kPercentValue));
    EXPECT_EQ("Ver:HC1.15_150112", f.Text(qz::ProgressFace::kTransferVersion));
}

// A fetch of a missing terminal file fails with `kNoSuchFile` and creates no PC file; `stat` fails
// on the target.
TEST_F(PacketTest, FetchOfMissingFileIsNoSuchFile) {
    EXPECT_EQ(qz::Result::kNoSuchFile, Stepped([&] {
                  return qz::PacketFetchFiles({{pc_ + "/X.TXT", "/FLASH/NONE.TXT"}}, 0);
              }));
    struct stat st;
    EXPECT_NE(0, stat((pc_ + "/X.TXT").c_str(), &st));
}

// The terminal's `T.TXT` exists, so the fetch fails on the PC side, a missing target folder,
// rather than with `kNoSuchFile`. The send fails because its PC source does not exist.
TEST_F(PacketTest, PcFileThatCannotBeOpenedIsMinus5) {
    WriteWholeFile(flash_ + "/T.TXT", "x");
    EXPECT_EQ(qz::Result::kPcFileFailed, Stepped([&] {
                  return qz::PacketSendFiles({{pc_ + "/MISSING.BIN", "/FLASH/M.BIN"}}, 0);
              }));
    EXPECT_EQ(qz::Result::kPcFileFailed, Stepped([&] {
                  return qz::PacketFetchFiles({{pc_ + "/no/such/dir/T.TXT", "/FLASH/T.TXT"}}, 0);
              }));
}

// With `ask` 0 the file is replaced and no question is asked, whatever the handler would answer.
// With `ask` 1 a question comes only when the terminal file exists, and `kNo` yields `kDeclined`
// and keeps the terminal copy.
TEST_F(PacketTest, OverwriteQuestion) {
    struct Case {
        int ask;
        bool exists;
        pc::Answer answer;
        qz::Result result;
        bool asked;
        bool replaced;
    } cases[] = {
        {0, true, pc::Answer::kNo, qz::Result::kOk, false, true},
        {1, true, pc::Answer::kYes, qz::Result::kOk, true, true},
        {1, true, pc::Answer::kNo, qz::Result::kDeclined, true, false},
        {1, false, pc::Answer::kNo, qz::Result::kOk, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // Each case gets its own name (`F0.TXT` to `F3.TXT`), so a file left by an earlier case
        // cannot make the last case, which expects no file, find one.
        std::string name = "F" + std::to_string(n++) + ".TXT";
        if (c.exists) WriteWholeFile(flash_ + "/" + name, "terminal copy");
        int questions = 0;
        std::string caption;
        pc::SetQuestionHandler([&](const std::string& text, const std::string& cap) {
            ++questions;
            caption = cap;
            // The question text arrives GBK-encoded, so it is compared after conversion to UTF-8.
            EXPECT_EQ("是否覆盖已存在文件?", pc::GbkToUtf8(text));
            return c.answer;
        });
        EXPECT_EQ(c.result, Send(name, "pc copy", c.ask));
        EXPECT_EQ(c.asked ? 1 : 0, questions);
        if (c.asked) {
            EXPECT_EQ("/FLASH/" + name, caption);
        }
        EXPECT_EQ(c.replaced ? "pc copy" : "terminal copy", ReadWholeFile(flash_ + "/" + name));
    }
}

// Entries are 32-byte records with the NUL-terminated name at offset 0. For `A.DBF`, byte 23 is
// 'F' and byte 24 holds its size of 5; the `SUB` folder has no 'F'. The fourth record, at offset
// 96, keeps its 0xEE filler, which proves only three were written. The second round checks that
// repeating the listing starts again at the first entry.
TEST_F(PacketTest, ListingsFillTheBufferFromItsStart) {
    ASSERT_EQ(0, system(("mkdir -p " + flash_ + "/D/SUB").c_str()));
    WriteWholeFile(flash_ + "/D/A.DBF", "12345");
    WriteWholeFile(flash_ + "/D/B.DBF", "");
    unsigned char entries[10 * 32];
    for (int round = 0; round < 2; ++round) {
        std::memset(entries, 0xEE, sizeof entries);
        EXPECT_EQ(Listed(3), List("/FLASH/D", entries, 10));
        EXPECT_STREQ("A.DBF", reinterpret_cast<char*>(entries));
        EXPECT_EQ('F', entries[23]);
        EXPECT_EQ(5, entries[24]);
        EXPECT_STREQ("B.DBF", reinterpret_cast<char*>(entries + 32));
        EXPECT_STREQ("SUB", reinterpret_cast<char*>(entries + 64));
        EXPECT_NE('F', entries[64 + 23]);
        EXPECT_EQ(0xEE, entries[96]);
    }
    EXPECT_FALSE(qz::LastFace().built());  // the listing shows no face
}

// A missing folder returns a count of 0, and the buffer's first byte keeps its 0xEE filler.
TEST_F(PacketTest, ListingOfMissingDirectoryCopiesNothing) {
    unsigned char entries[64];
    std::memset(entries, 0xEE, sizeof entries);
    EXPECT_EQ(std::make_pair(Result::kNoSuchFile, 0), List("/FLASH/NOPE", entries, 2));
    EXPECT_EQ(0xEE, entries[0]);
}

// The names run from F1000 to F1129, so with room for 200 the record at index 129 is F1129. With
// room for 5 the count is 5, record 4 is F1004, and the sixth record of `few` is a guard that must
// stay 0xEE.
TEST_F(PacketTest, LongListingIsCutAtTheCallersRoom) {
    ASSERT_EQ(0, system(("mkdir -p " + flash_ + "/MANY").c_str()));
    for (int i = 0; i < 130; ++i) WriteWholeFile(flash_ + "/MANY/F" + std::to_string(1000 + i), "");
    std::vector<unsigned char> all(200 * 32);
    EXPECT_EQ(Listed(130), List("/FLASH/MANY", all.data(), 200));
    EXPECT_STREQ("F1129", reinterpret_cast<char*>(&all[129 * 32]));

    std::vector<unsigned char> few(6 * 32, 0xEE);
    EXPECT_EQ(Listed(5), List("/FLASH/MANY", few.data(), 5));
    EXPECT_STREQ("F1004", reinterpret_cast<char*>(&few[4 * 32]));
    EXPECT_EQ(0xEE, few[5 * 32]);
}

// A fetch succeeds only with exactly the bytes the terminal announced; a
// fetch that fails in any way leaves the PC file as it was, byte for byte,
// and nothing beside it.
TEST_F(PacketTest, AFailedFetchLeavesTheOldPcFileByteIdentical) {
    // `silent` is passed to `Stepped` as `terminal_silent`. Otherwise the clock would advance only
    // while no read is in flight, and a terminal that never answers would never let the watchdog
    // time pass.
    struct Case {
        const char* name;
        size_t size;  // of the terminal's file
        void (*fault)(hcsim::Faults*);
        Result result;
        bool silent;
    } cases[] = {
        {"announces 100000, sends 10", 10, [](hcsim::Faults* f) { f->announce = 100000; },
         Result::kBadAnswer, false},
        {"announces 50, streams on", 5000, [](hcsim::Faults* f) { f->announce = 50; },
         Result::kBadAnswer, false},
        {"announces 9000, sends 8176", 8176, [](hcsim::Faults* f) { f->announce = 9000; },
         Result::kBadAnswer, false},
        {"chunk length 65535", 100, [](hcsim::Faults* f) { f->bad_lengths = true; },
         Result::kBadAnswer, false},
        {"silent after the first chunk", 20000,
         [](hcsim::Faults* f) {
             f->no_answer = true;
             f->after = 2;
         },
         Result::kNoAnswer, true},
        {"a wrong answer after the first chunk", 20000,
         [](hcsim::Faults* f) {
             f->wrong_answer = true;
             f->after = 2;
         },
         Result::kBadAnswer, false},
    };
    // The same old content is written before every case, so each case is judged against an
    // identical starting file.
    const std::string old = "the PC's own copy, which no failed fetch may touch";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(flash_ + "/F.BIN", Pattern(c.size));
        WriteWholeFile(pc_ + "/F.BIN", old);
        hcsim::Faults f;
        c.fault(&f);
        fw_->SetFaults(f);
        EXPECT_EQ(c.result,
                  Stepped(
                      [&] {
                          return qz::PacketFetchFiles({{pc_ + "/F.BIN", "/FLASH/F.BIN"}}, 0);
                      },
                      nullptr, c.silent));
        EXPECT_EQ(old, ReadWholeFile(pc_ + "/F.BIN"));
        EXPECT_FALSE(pc::FileExists(pc_ + "/F.BIN.qzpart"));
    }
    // The same fetch without a fault replaces the file.
    fw_->SetFaults({});
    EXPECT_EQ(Result::kOk, Stepped([&] {
                  return qz::PacketFetchFiles({{pc_ + "/F.BIN", "/FLASH/F.BIN"}}, 0);
              }));
    EXPECT_EQ(Pattern(20000), ReadWholeFile(pc_ + "/F.BIN"));
}

// A PC disk that fills up while chunks arrive, or only when the file is
// closed: a failure, and the old file stays.
TEST_F(PacketTest, FetchIntoAFullPcDiskIsAFailure) {
    // `RLIMIT_FSIZE` caps file size for the whole process. With `SIGXFSZ` ignored, a write past
    // the cap fails with an error instead of killing the test process.
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    sighandler_t was = signal(SIGXFSZ, SIG_IGN);
    // 20000 bytes pass the 2000-byte cap while chunks are still arriving. 3000 bytes, less than
    // one 4088-byte chunk, arrive in a single data chunk.
    for (size_t size : {20000u, 3000u}) {
        SCOPED_TRACE(size);
        WriteWholeFile(flash_ + "/F.BIN", Pattern(size));
        WriteWholeFile(pc_ + "/F.BIN", "old");
        // The terminal's file and the old PC file are written at the top of the loop, before the
        // cap is lowered, so they are not cut short.
        struct rlimit small = saved;
        small.rlim_cur = 2000;  // no file of this process grows beyond 2000 bytes
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        Result r = Stepped([&] {
            return qz::PacketFetchFiles({{pc_ + "/F.BIN", "/FLASH/F.BIN"}}, 0);
        });
        // The limit is restored right after the operation, before the checks read files and before
        // the next round writes 20000 bytes.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(Result::kPcFileFailed, r);
        EXPECT_EQ("old", ReadWholeFile(pc_ + "/F.BIN"));
    }
    // Puts back the disposition `SIGXFSZ` had before the test.
    signal(SIGXFSZ, was);
}

// List chunks whose lengths do not add up are wrong answers; nothing is
// written past the caller's room.
TEST_F(PacketTest, ListChunksWithLyingLengthsAreWrongAnswers) {
    // With `bad_lengths`, even a one-entry listing fails with `kBadAnswer`. The buffer's first
    // byte keeping 0xEE shows nothing was copied, not even within the room for 2.
    ASSERT_EQ(0, system(("mkdir -p " + flash_ + "/D").c_str()));
    WriteWholeFile(flash_ + "/D/A.DBF", "abc");
    hcsim::Faults f;
    f.bad_lengths = true;
    fw_->SetFaults(f);
    std::vector<unsigned char> few(3 * 32, 0xEE);
    EXPECT_EQ(Result::kBadAnswer, List("/FLASH/D", few.data(), 2).first);
    EXPECT_EQ(0xEE, few[0]);
}

// `op` and `fault` are plain function pointers, so every lambda in the table must capture nothing;
// the flash root is therefore passed to `op` as an argument. Each case sets a fresh `Faults`, so a
// refusal never carries over into the next case.
TEST_F(PacketTest, OneRequestOperationsAndTheirRefusals) {
    struct Case {
        const char* name;
        void (*fault)(hcsim::Faults*);
        Result (*op)(const std::string& flash);
        qz::Result result;
    };
    // A lambda without captures converts to the `fault` function pointer.
    auto none = [](hcsim::Faults*) {};
    Case cases[] = {
        {"delete", none,
         [](const std::string& fl) {
             WriteWholeFile(fl + "/DEL.TXT", "x");
             return qz::PacketDelete("/FLASH/DEL.TXT");
         },
         qz::Result::kOk},
        {"delete missing", none, [](const std::string&) { return qz::PacketDelete("/FLASH/NO"); },
         qz::Result::kDeleteRefused},
        {"delete refused", [](hcsim::Faults* f) { f->refuse_delete = true; },
         [](const std::string& fl) {
             WriteWholeFile(fl + "/DEL.TXT", "x");
             return qz::PacketDelete("/FLASH/DEL.TXT");
         },
         qz::Result::kDeleteRefused},
        {"set clock", none,
         [](const std::string&) { return qz::PacketSetTime("2013-09-11 08:05:09"); },
         qz::Result::kOk},
        {"set clock refused", [](hcsim::Faults* f) { f->refuse_set_clock = true; },
         [](const std::string&) { return qz::PacketSetTime("2013-09-11 08:05:09"); },
         qz::Result::kSetTimeRefused},
        {"mkdir", none, [](const std::string&) { return qz::PacketMkdir("/FLASH/NEW"); },
         qz::Result::kOk},
        {"mkdir refused", [](hcsim::Faults* f) { f->refuse_mkdir = true; },
         [](const std::string&) { return qz::PacketMkdir("/FLASH/NEW"); },
         qz::Result::kMkdirRefused},
        {"rmdir", none,
         [](const std::string& fl) {
             (void)!system(("mkdir -p " + fl + "/OLD").c_str());
             return qz::PacketRmdir("/FLASH/OLD");
         },
         qz::Result::kOk},
        {"rmdir refused", [](hcsim::Faults* f) { f->refuse_rmdir = true; },
         [](const std::string& fl) {
             (void)!system(("mkdir -p " + fl + "/OLD").c_str());
             return qz::PacketRmdir("/FLASH/OLD");
         },
         qz::Result::kRmdirRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hcsim::Faults f;
        c.fault(&f);
        fw_->SetFaults(f);
        std::string fl = flash_;
        EXPECT_EQ(c.result, Stepped([&] { return c.op(fl); }));
    }
    // The cases share one flash root. `NEW` comes from the first mkdir case, and `OLD` is
    // recreated by the refused rmdir case after the successful one removed it.
    struct stat st;
    EXPECT_EQ(0, stat((flash_ + "/NEW").c_str(), &st));
    EXPECT_EQ(0, stat((flash_ + "/OLD").c_str(), &st));  // the refused rmdir left it
}

// A delete builds its own face, with its own title and text slots, separate from the transfer
// face.
TEST_F(PacketTest, DeleteShowsItsFace) {
    WriteWholeFile(flash_ + "/A.TXT", "x");
    EXPECT_EQ(qz::Result::kOk, Stepped([] { return qz::PacketDelete("/FLASH/A.TXT"); }));
    struct stat st;
    EXPECT_NE(0, stat((flash_ + "/A.TXT").c_str(), &st));
    qz::ProgressFace f = qz::LastFace();
    EXPECT_EQ("DELETE FILE", f.title());
    EXPECT_EQ("Delete :/FLASH/A.TXT", f.Text(qz::ProgressFace::kDeleteText));
    EXPECT_EQ("Ver:HC1.15_150112", f.Text(qz::ProgressFace::kDeleteVersion));
}

// Both buffers are pre-filled with 'x', so `EXPECT_STREQ` passes only if the call wrote the
// terminating NUL. The id takes 12 characters plus the NUL, and the clock text takes 19 plus the
// NUL.
TEST_F(PacketTest, ClockAndSerialNumber) {
    char id[13];
    std::memset(id, 'x', sizeof id);
    EXPECT_EQ(qz::Result::kOk, Stepped([&] { return qz::PacketGetId(id); }));
    EXPECT_STREQ("HC2015011201", id);

    EXPECT_EQ(qz::Result::kOk, Stepped([] { return qz::PacketSetTime("2013-09-11 08:05:09"); }));
    char clock[20];
    std::memset(clock, 'x', sizeof clock);
    EXPECT_EQ(qz::Result::kOk, Stepped([&] { return qz::PacketGetTime(clock); }));
    EXPECT_STREQ("2013-09-11 08:05:09", clock);  // the terminal's host clock stands still
    // Text that is not a date and time is refused by the terminal, giving `kSetTimeRefused`.
    EXPECT_EQ(qz::Result::kSetTimeRefused, Stepped([] { return qz::PacketSetTime("not a time"); }));

    hcsim::Faults slow;
    slow.slow_ms = 50;  // real time; the dialog's clock stands still meanwhile
    fw_->SetFaults(slow);
    EXPECT_EQ(qz::Result::kOk, Stepped([&] { return qz::PacketGetId(id); }));
}

// Failures caught by the watchdog must take at least 5000 ms of stepped time and return
// `kNoAnswer`. A wrong answer must end the send earlier, with `kBadAnswer`.
TEST_F(PacketTest, TerminalThatDoesNotAnswerProperlyEndsTheOperation) {
    struct Case {
        const char* name;
        void (*fault)(hcsim::Faults*);
        bool by_watchdog;
    } cases[] = {
        {"silent", [](hcsim::Faults* f) { f->no_answer = true; }, true},
        {"wrong answer", [](hcsim::Faults* f) { f->wrong_answer = true; }, false},
        {"short read", [](hcsim::Faults* f) { f->short_read = true; }, true},
        {"silent mid-file",
         [](hcsim::Faults* f) {
             f->no_answer = true;
             f->after = 3;
         },
         true},
    };
    // 20000 bytes are four full 4088-byte chunks plus 3648, so several data packets go out before
    // a fault that starts `after` a few packets.
    WriteWholeFile(pc_ + "/BIG.BIN", Pattern(20000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hcsim::Faults f;
        c.fault(&f);
        fw_->SetFaults(f);
        int64_t elapsed = 0;
        auto send = [&] { return qz::PacketSendFiles({{pc_ + "/BIG.BIN", "/FLASH/BIG.BIN"}}, 0); };
        EXPECT_EQ(c.by_watchdog ? Result::kNoAnswer : Result::kBadAnswer,
                  Stepped(send, &elapsed, f.no_answer));
        if (c.by_watchdog) {
            EXPECT_GE(elapsed, 5000);
        } else {
            EXPECT_LT(elapsed, 5000);  // ended at once by the unexpected answer
        }
    }
    struct stat st;
    EXPECT_NE(0, stat((flash_ + "/BIG.BIN").c_str(), &st));  // no torn file on the terminal
}

// Each `step` advances the clock and then waits until the dialog sleeps again. By the `EXPECT`,
// 4900 ms have passed since the watchdog started after the 100 + 500 steps, so the call is still
// pending. The last 100 ms brings this to 5000, and the call ends instead of sleeping again, so
// `join` is what waits for it.
TEST_F(PacketTest, SilentTerminalEndsByTheWatchdogAtFiveSeconds) {
    hcsim::Faults f;
    f.no_answer = true;
    fw_->SetFaults(f);
    pc::ManualClock clock;
    pc::SetClock(&clock);
    // `kPending` marks a call that has not returned yet, so the result can be read safely across
    // threads.
    std::atomic<Result> result{Result::kPending};
    std::thread caller([&] { result = qz::PacketGetTime(nullptr); });
    // Advances the clock and waits until the dialog has handled it.
    auto step = [&](int64_t ms) {
        uint64_t sleeps = clock.Sleeps();
        clock.Advance(ms);
        ASSERT_TRUE(clock.WaitForSleepsAbove(sleeps, 10000));
    };
    ASSERT_TRUE(clock.WaitForSleeper(10000));
    step(100);  // timer 3: the item begins
    step(500);  // timer 1: the request goes out, the watchdog starts
    step(4900);
    EXPECT_EQ(Result::kPending, result.load());  // not yet
    clock.Advance(100);
    caller.join();
    pc::SetClock(nullptr);
    EXPECT_EQ(qz::Result::kNoAnswer, result.load());
}

// Of 17 items only `M0` to `M15` reach the terminal, and the result is still `kOk`.
TEST_F(PacketTest, MoreThanSixteenFilesSendsSixteen) {
    std::vector<qz::PathPair> items;
    for (int i = 0; i < 17; ++i) {
        std::string n = "M" + std::to_string(i) + ".TXT";
        WriteWholeFile(pc_ + "/" + n, n);
        items.push_back({pc_ + "/" + n, "/FLASH/" + n});
    }
    EXPECT_EQ(qz::Result::kOk, Stepped([&] { return qz::PacketSendFiles(items, 0); }));
    struct stat st;
    EXPECT_EQ(0, stat((flash_ + "/M15.TXT").c_str(), &st));
    EXPECT_NE(0, stat((flash_ + "/M16.TXT").c_str(), &st));
}

// This is a plain `TEST`, so it calls `ProcessDir` itself to point `QZ_USB_BUS` at the process's
// empty bus. No terminal is started there, so every call fails to open the link.
TEST(PacketNoTerminal, OpenFailsWithMinus2) {
    qztest::ProcessDir();
    char id[13];
    EXPECT_EQ(qz::Result::kLinkNotOpened, qz::PacketGetId(id));
    EXPECT_EQ(qz::Result::kLinkNotOpened, qz::PacketSendFiles({{"/x", "/FLASH/x"}}, 0));
}

}  // namespace

namespace {

// Builds a raw request of `kSize` bytes: the kind at byte 0, the command at byte 2, the sub-code
// at byte 3 and the text from byte 4. Byte 1 and everything after the text stay zero.
std::vector<uint8_t> Request(char kind, char cmd, char sub, const std::string& text = "") {
    std::vector<uint8_t> p(qz::packet::kSize, 0);
    p[0] = static_cast<uint8_t>(kind);
    p[2] = static_cast<uint8_t>(cmd);
    p[3] = static_cast<uint8_t>(sub);
    std::memcpy(p.data() + 4, text.data(), text.size());
    return p;
}

// A PC that drops the link in the middle of a listing and then asks for the
// next list chunk gets an empty last chunk, not entries of the dropped one.
TEST_F(PacketTest, FirmwareListChunkAfterADroppedLinkIsEmpty) {
    // This talks to a separate `PacketFirmware` directly through `Handle`, with no link and no
    // clock stepping. Each call returns the answer packet.
    ASSERT_EQ(0, system(("mkdir -p " + flash_ + "/MANY").c_str()));
    for (int i = 0; i < 130; ++i) WriteWholeFile(flash_ + "/MANY/F" + std::to_string(1000 + i), "");
    hcsim::PacketFirmware fw(
        flash_, "HC0000000001", [] { return time_t(0); }, 0);
    auto ask = [&](const std::vector<uint8_t>& p) { return fw.Handle(p.data(), p.size()); };
    // Asking for the next list chunk before any listing is open is answered 'N' at byte 3.
    EXPECT_EQ('N', ask(Request('C', 'L', 'Y'))[3]);  // no listing yet
    // 130 entries are more than the first list chunk returns, which is why that chunk is marked
    // 'Y'.
    ASSERT_EQ('Y', ask(Request('C', 'N', '0', "/FLASH/MANY"))[4]);
    std::vector<uint8_t> first = ask(Request('C', 'L', 'D'));
    ASSERT_EQ(qz::packet::kSize, first.size());
    EXPECT_EQ('Y', first[3]);
    fw.Disconnected();
    std::vector<uint8_t> next = ask(Request('C', 'L', 'Y'));
    ASSERT_EQ(qz::packet::kSize, next.size());
    EXPECT_EQ('N', next[3]);
    // Bytes 4–5 and 6–7 are read as little-endian 16-bit counts; both must be zero in the chunk
    // after `Disconnected`.
    EXPECT_EQ(0, next[4] | next[5] << 8);  // byte length
    EXPECT_EQ(0, next[6] | next[7] << 8);  // entries
}

}  // namespace
