// The simulated terminal OS as the terminal application sees it: through
// qzlib's services and the device object.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "armiobase.h"
#include "harness.h"
#include "qzkeys.h"
#include "qzlib.h"
#include "simos.h"
#include "../whole_file.h"

namespace {

class Terminal : public ::testing::Test {
  protected:
    sim::Harness harness;
    std::string HostFile(const char* name) { return harness.Root() + "/" + name; }
};

TEST_F(Terminal, FilesAreWrittenAppendedReadAndRemoved) {
    char name[] = "data\\a.txt", dir[] = "/FLASH/data", w[] = "W", r[] = "R";
    ASSERT_EQ(_MkDir(dir), 0);
    EXPECT_EQ(_MkDir(dir), -1);  // an existing folder is an error, not a crash

    int8 h = _Fopen(name, w);
    ASSERT_GT(h, 0);
    char first[] = "line 1\n";
    EXPECT_EQ(_Fwrite(first, 7, h), 7);
    EXPECT_EQ(_Fclose(h), 0);

    // "W" keeps the content; appending is a seek to the end.
    h = _Fopen(name, w);
    ASSERT_GT(h, 0);
    EXPECT_EQ(_Lseek(h, 0, 2), 7u);
    char second[] = "line 2\n";
    EXPECT_EQ(_Fwrite(second, 7, h), 7);
    EXPECT_EQ(_Filelenth(h), 14u);
    _Fclose(h);
    EXPECT_EQ(ReadWholeFile(HostFile("data/a.txt")), "line 1\nline 2\n");

    char mixed[] = "/FLASH/data/a.txt";
    h = _Fopen(mixed, r);
    ASSERT_GT(h, 0);
    char buf[32] = {};
    EXPECT_EQ(_Fread(buf, sizeof buf, h), 14u);
    EXPECT_STREQ(buf, "line 1\nline 2\n");
    EXPECT_EQ(_Feof(h), 1);
    _Fclose(h);

    EXPECT_EQ(_Access(name, 0), 0);
    EXPECT_EQ(_Remove(name), 0);
    EXPECT_EQ(_Access(name, 0), -1);
    EXPECT_EQ(_Fopen(name, r), -1);  // reading a missing file fails
    EXPECT_EQ(_Fclose(7), -1);       // and so does closing a handle never opened
}

// The power-cut switch counts the operations that change the flash (not the
// reads, nor the close of a file only read) and stops the process dead at the
// armed one, a write putting down only part of its bytes.
TEST_F(Terminal, PowerCutStopsTheRunDeadAtTheArmedChange) {
    char name[] = "cut.txt", other[] = "cut2.txt", w[] = "W", r[] = "R";
    char text[] = "abcdef";
    auto script = [&] {
        int8 h = _Fopen(name, w);  // opening counts nothing
        _Fwrite(text, 6, h);       // 1
        _Fclose(h);                // 2
        h = _Fopen(name, r);
        char buf[8];
        _Fread(buf, sizeof buf, h);
        _Fclose(h);            // a read-only close counts nothing
        _Rename(name, other);  // 3
        h = _Fopen(name, w);
        _Fwrite(text, 6, h);  // 4
        _Fclose(h);           // 5
        _Remove(other);       // 6
    };
    script();
    EXPECT_EQ(simos::MutationCount(), 6u);

    struct Case {
        uint64_t at;
        long partial;
        const char* cut;   // content of cut.txt afterwards, null: missing
        const char* cut2;  // content of cut2.txt
    };
    const Case cases[] = {
        {1, 0, "", nullptr},    {1, 4, "abcd", nullptr},    {3, 0, "abcdef", nullptr},
        {4, 2, "ab", "abcdef"}, {6, 0, "abcdef", "abcdef"}, {7, 0, "abcdef", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        std::filesystem::remove(HostFile(name));
        std::filesystem::remove(HostFile(other));
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string error;
            simos::Config config = simos::CurrentConfig();
            if (!simos::Start(config, &error)) _exit(1);
            simos::ArmPowerCut(c.at, c.partial);
            script();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.at <= 6 ? simos::kPowerCutExit : 0);
        EXPECT_EQ(std::filesystem::exists(HostFile(name)), c.cut != nullptr);
        if (c.cut) {
            EXPECT_EQ(ReadWholeFile(HostFile(name)), c.cut);
        }
        EXPECT_EQ(std::filesystem::exists(HostFile(other)), c.cut2 != nullptr);
        if (c.cut2) {
            EXPECT_EQ(ReadWholeFile(HostFile(other)), c.cut2);
        }
    }
}

// Reads run ahead of the application; what it sees must not: a byte
// written through another handle, a write or a seek on the same handle, and
// the position and end of the file are as if every read went to the flash.
TEST_F(Terminal, ReadsSeeEveryChangeAndKeepTheirPlace) {
    char name[] = "ahead.txt", w[] = "W", r[] = "R";
    int8 h = _Fopen(name, w);
    char text[] = "abcdef";
    _Fwrite(text, 6, h);
    _Fclose(h);

    int8 reader = _Fopen(name, r), writer = _Fopen(name, w);
    ASSERT_GT(reader, 0);
    ASSERT_GT(writer, 0);
    char c = 0;
    EXPECT_EQ(_Fread(&c, 1, reader), 1u);
    EXPECT_EQ(c, 'a');
    char upper[] = "BC";
    _Lseek(writer, 1, 0);
    EXPECT_EQ(_Fwrite(upper, 2, writer), 2);
    EXPECT_EQ(_Fread(&c, 1, reader), 1u);
    EXPECT_EQ(c, 'B');
    EXPECT_EQ(_Lseek(reader, 1, 1), 3u);  // skips 'C'
    EXPECT_EQ(_Fread(&c, 1, reader), 1u);
    EXPECT_EQ(c, 'd');
    EXPECT_EQ(_Tell(reader), 4);
    _Fclose(reader);

    // Read, then write on the same handle: the write lands where the reads
    // stopped.
    _Lseek(writer, 0, 0);
    char two[3] = {};
    EXPECT_EQ(_Fread(two, 2, writer), 2u);
    EXPECT_STREQ(two, "aB");
    char x[] = "X";
    _Fwrite(x, 1, writer);
    EXPECT_EQ(_Tell(writer), 3);
    std::string all;
    while (!_Feof(writer) && _Fread(&c, 1, writer) == 1) all += c;
    EXPECT_EQ(all, "def");
    _Fclose(writer);
    EXPECT_EQ(ReadWholeFile(HostFile(name)), "aBXdef");
}

TEST_F(Terminal, PathsNeverLeaveTheFlashRoot) {
    const char* escapes[] = {"../outside.txt", "/FLASH/../../etc/passwd", "a\\..\\..\\b",
                             "data/../../x"};
    char w[] = "W";
    for (const char* path : escapes) {
        SCOPED_TRACE(path);
        std::string p = path;
        EXPECT_EQ(_Fopen(&p[0], w), -1);
        EXPECT_EQ(_MkDir(p.c_str()), -1);
        EXPECT_EQ(_Remove(&p[0]), -1);
    }
    // An absolute host path names a file inside the root.
    ASSERT_EQ(_MkDir("/tmp"), 0);
    char host[] = "/tmp/qz-inside.txt";
    int8 h = _Fopen(host, w);
    ASSERT_GT(h, 0);
    _Fclose(h);
    EXPECT_TRUE(std::filesystem::exists(HostFile("tmp/qz-inside.txt")));
    EXPECT_FALSE(std::filesystem::exists("/tmp/qz-inside.txt"));
}

TEST_F(Terminal, DirectoriesAreListed) {
    char dir[] = "list", f1[] = "list/one.txt", f2[] = "list/two.txt", w[] = "W";
    ASSERT_EQ(_MkDir(dir), 0);
    _Fclose(_Fopen(f1, w));
    _Fclose(_Fopen(f2, w));
    _dir* d = _OpenDir(dir);
    ASSERT_NE(d, nullptr);
    std::set<std::string> names;
    while (_dirent* e = _ReadDir(d)) names.insert(e->d_name);
    EXPECT_EQ(_CloseDir(d), 0);
    EXPECT_EQ(names, (std::set<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(_OpenDir("missing"), nullptr);
}

TEST_F(Terminal, ClockFollowsTheTmConventionAndCanBeSet) {
    // The harness starts the clock at 2026-12-11 09:00:00 and holds it.
    EXPECT_EQ(_GetYear(), 126u);
    EXPECT_EQ(_GetMonth(), 11);
    EXPECT_EQ(_GetDay(), 11);
    EXPECT_EQ(_GetHour(), 9);
    EXPECT_EQ(_GetMin(), 0);
    char text[32];
    _GetDate(text, '-');
    EXPECT_STREQ(text, "2026-12-11");
    simos::AdvanceClock(61500);
    _GetTime(text, ':');
    EXPECT_STREQ(text, "09:01:01");

    char t[] = "7:5:3", d[] = "125-0-31";  // years since 1900, months from 0
    _SetTime(t);
    _SetDate(d);
    _GetDateTime(text, '-', ':');
    EXPECT_STREQ(text, "2025-01-31 07:05:03");
    EXPECT_EQ(_GetWeek(), 5);  // a Friday
}

TEST_F(Terminal, PrintedTextReadsBackFromTheTextCells) {
    pda.ClrScr();
    pda.Print(2, 3, "AB", 1);
    pda.Print(5, 3, "水准", 0);
    sim::Run run = harness.Play("", [] { return 0; });
    EXPECT_EQ(run.final.Line(3), " AB 水准");
    EXPECT_EQ(run.final.Inverse(3), "    ####");  // a Chinese character takes two cells
    EXPECT_TRUE(simos::Pixel(8 + 1, 32 + 12) || simos::Pixel(8 + 2, 32 + 12) ||
                simos::Pixel(8 + 3, 32 + 12));  // ink of 'A' in its cell
}

// The text cells read as the pixels show: a character goes to the cell where
// its pixels start, an ink box hides what was under it, and a two-byte
// character that loses one half loses both, so no row decodes out of step.
TEST_F(Terminal, TextCellsFollowThePixels) {
    char title[] = "输入项目名称 ", next[] = "输入项目信息", measured[] = "测量", a[] = "a";
    struct Case {
        const char* what;
        std::function<void()> draw;
        std::string line;
    } cases[] = {
        {"a title centred by pixels, then another on an ink bar",
         [&] {
             _Printfxy(24, 0, title, 1);
             _GUIRectangleFill(0, 0, 159, 15, 1);
             _Printfxy(28, 0, next, 0);  // starts inside cell 4
         },
         "    输入项目信息"},
        {"a character half overwritten",
         [&] {
             _Printfxy(0, 0, measured, 1);
             _Printfxy(8, 0, a, 1);
         },
         " a量"},
        {"the second half overwritten",
         [&] {
             _Printfxy(0, 0, measured, 1);
             _Printfxy(20, 0, a, 1);  // nearest cell 3: the trail of 量
         },
         "测 a"},
        {"a character cut at the right edge", [&] { _Printfxy(152, 0, measured, 1); }, ""},
        {"the 12-pixel font never overlaps itself", [&] { _Printfxy12(0, 0, next, 1); },
         "输入项目信息"},
    };
    for (const Case& c : cases) {
        sim::Run run = harness.Play("", [&c] {
            pda.ClrScr();
            c.draw();
            return 0;
        });
        EXPECT_EQ(run.final.Line(1), c.line) << c.what << "\n" << run.final.Render();
    }
}

TEST_F(Terminal, ScreenSavesNest) {
    pda.ClrScr();
    pda.Print(1, 1, "form", 1);
    pda.SaveScreen(0, 0, 159, 159);
    pda.Print(1, 2, "menu", 0);
    pda.SaveScreen(0, 16, 159, 60);
    pda.Print(1, 3, "box", 1);
    auto line = [](int row) { return sim::Screen{simos::Text()}.Line(row); };
    EXPECT_EQ(line(3), "box");
    pda.LoadScreen();
    EXPECT_EQ(line(3), "");
    EXPECT_EQ(line(2), "menu");
    EXPECT_EQ(sim::Screen{simos::Text()}.Inverse(2), "####");
    pda.LoadScreen();
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(line(1), "form");
    pda.LoadScreen();  // nothing left to restore: no effect
    EXPECT_EQ(line(1), "form");
}

TEST_F(Terminal, KeysMapToTheToolkitCodesByInputMode) {
    struct Case {
        const char* script;
        int mode;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"Enter Esc Up Down Left Right PgUp PgDn",
         ImeNumber,
         {KeyEnter, KeyEsc, KeyUp, KeyDown, KeyPrev, KeyNext, KeyPrev, KeyNext}},
        {"Back Del Tab Fn Space 7.-",
         ImeNumber,
         {KeyBack, KeyDelete, KeyToForm, KeyFunction, KeySpace, '7', '.', '-'}},
        {"\"aB1\" Enter", ImeNumber, {'1', KeyEnter}},  // letters do not type in number mode
        {"\"aB1\"", ImeLower, {'a', 'b', '1'}},
        {"\"aB1\"", ImeUpper, {'A', 'B', '1'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<int> got;
        pda.SetImeMode(c.mode);
        pda.SetImeMode(251);  // the toolkit's "leave it as it was"
        EXPECT_EQ(pda.GetImeMode(), c.mode);
        size_t want = c.codes.size();
        harness.Play(c.script, [&got, want] {
            while (got.size() < want) got.push_back(pda.GetChar());
            return 0;
        });
        EXPECT_EQ(got, c.codes);
    }
}

TEST_F(Terminal, AScriptThatRunsOutUnwindsWithEscape) {
    int escapes = 0;
    sim::Run run = harness.Play("Down", [&escapes] {
        for (;;) {
            int key = pda.GetChar();
            if (key == KeyEsc && ++escapes == 2) return 7;
        }
    });
    EXPECT_TRUE(run.exhausted);
    EXPECT_EQ(run.result, 7);
    EXPECT_EQ(run.screens.size(), 2u);  // the wait for Down and the one the script ended on
}

// The OS's strtoul works in the terminal's 32-bit unsigned long.
TEST_F(Terminal, StrtoulClampsToThirtyTwoBits) {
    struct Case {
        const char* text;
        int base;
        unsigned want;
    } cases[] = {
        {"4294967295", 10, 0xFFFFFFFFu},   {"4294967296", 10, 0xFFFFFFFFu},
        {"123456789012", 10, 0xFFFFFFFFu}, {"1FFFFFFFF", 16, 0xFFFFFFFFu},
        {"-1", 10, 0xFFFFFFFFu},           {"-4294967296", 10, 0xFFFFFFFFu},
        {"-2", 10, 0xFFFFFFFEu},           {" 42x", 10, 42u},
    };
    for (const Case& c : cases) {
        char* end = nullptr;
        EXPECT_EQ(_strtoul(c.text, &end, c.base), c.want) << c.text;
    }
}

TEST_F(Terminal, DeviceInformationAndLog) {
    EXPECT_STREQ(pda.GetSn(), "QZ2026000001");
    EXPECT_STREQ(pda.GetType(), "QZ-1000");
    unsigned before = pda.GetHaltCount();
    simos::AdvanceClock(1000);
    EXPECT_EQ(pda.GetHaltCount(), before + 1000);
    simos::ClearLog();
    pda.Beep(2000, 500);
    _OpenRedLight();
    EXPECT_EQ(simos::Log(), (std::vector<std::string>{"beep", "red light on"}));
    char card[8];
    EXPECT_EQ(_RfidReadCardId((uint8*)card), 0);  // no reader: a failure code
    EXPECT_EQ(_BtScan(1, card, card), -1);
}

// The fault switch: each fault refuses what it names and nothing else, and
// the mutating operations are counted from the moment it is set.
TEST_F(Terminal, FileFaultsRefuseWhatTheyName) {
    char name[] = "f.txt", fresh[] = "new.txt", moved[] = "moved.txt", w[] = "W", r[] = "R";
    char seven[] = "1234567";
    auto write = [&](const char* path, uint32 n) {
        std::string p = path;
        int8 h = _Fopen(&p[0], w);
        if (h <= 0) return -100;
        _Lseek(h, 0, 2);
        int32 done = _Fwrite(seven, n, h);
        _Fclose(h);
        return (int)done;
    };
    ASSERT_EQ(write(name, 7), 7);

    simos::FileFaults f;
    f.opens_fail = true;
    simos::SetFileFaults(f);
    EXPECT_EQ(_Fopen(name, r), -1);
    EXPECT_EQ(write(name, 1), -100);

    // A write budget: the write that reaches it is cut, later ones write
    // nothing.
    f = simos::FileFaults();
    f.write_budget = 5;
    simos::SetFileFaults(f);
    EXPECT_EQ(write(name, 3), 3);
    EXPECT_EQ(write(name, 3), 2);
    EXPECT_EQ(write(name, 3), 0);
    EXPECT_EQ(ReadWholeFile(HostFile(name)),
              "1234567"
              "123"
              "12");

    // A full flash: overwriting takes no space, growing does, creating a
    // file fails when nothing is left.
    f = simos::FileFaults();
    f.flash_free = 4;
    simos::SetFileFaults(f);
    EXPECT_EQ(_GetFreeSpace(), 4);
    int8 h = _Fopen(name, w);
    ASSERT_GT(h, 0);
    _Lseek(h, 10, 0);
    EXPECT_EQ(_Fwrite(seven, 7, h), 6);  // 2 over its own bytes, 4 beyond them
    _Fclose(h);
    EXPECT_EQ(_GetFreeSpace(), 0);
    EXPECT_EQ(_Fopen(fresh, w), -1);
    EXPECT_EQ(write(name, 1), 0);

    // The n-th mutating operation fails and changes nothing; reads and opens
    // are not counted.
    f = simos::FileFaults();
    f.fail_op = 2;
    simos::SetFileFaults(f);
    h = _Fopen(name, w);
    ASSERT_GT(h, 0);
    char back[4];
    EXPECT_EQ(_Fread(back, 3, h), 3u);
    EXPECT_EQ(_Fwrite(seven, 1, h), 1);  // 1
    EXPECT_EQ(_Fwrite(seven, 1, h), 0);  // 2: refused
    EXPECT_EQ(_Fclose(h), 0);            // 3
    EXPECT_EQ(simos::MutatingFileOps(), 3u);
    ASSERT_EQ(_MkDir("e"), 0);
    std::string kept = ReadWholeFile(HostFile(name));
    struct Op {
        const char* what;
        std::function<int()> run;
    } ops[] = {
        {"close", [&] { return (int)_Fclose(_Fopen(name, w)); }},
        {"remove", [&] { return _Remove(name); }},
        {"rename", [&] { return _Rename(name, moved); }},
        {"mkdir", [&] { return (int)_MkDir("d"); }},
        {"rmdir", [&] { return (int)_RmDir("e"); }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.what);
        f = simos::FileFaults();
        f.fail_op = 1;
        simos::SetFileFaults(f);
        EXPECT_EQ(op.run(), -1);
        EXPECT_EQ(simos::MutatingFileOps(), 1u);
    }
    EXPECT_EQ(ReadWholeFile(HostFile(name)), kept);
    EXPECT_FALSE(std::filesystem::exists(HostFile(moved)));
    EXPECT_FALSE(std::filesystem::exists(HostFile("d")));
    EXPECT_TRUE(std::filesystem::is_directory(HostFile("e")));

    // Start clears the switch.
    std::string error;
    ASSERT_TRUE(simos::Start(simos::CurrentConfig(), &error)) << error;
    EXPECT_EQ(write(name, 1), 1);
}

TEST(TerminalStart, RefusesWhatItCannotRunWithAOneLineReason) {
    struct Case {
        const char* what;
        void (*change)(simos::Config&);
        const char* reason;
    };
    const Case cases[] = {
        {"missing font", [](simos::Config& c) { c.font = "/nonexistent/unifont.hex"; },
         "cannot read the font"},
        {"root is a file", [](simos::Config& c) { c.root = "/etc/hostname"; }, "is not a folder"},
        {"screen too large", [](simos::Config& c) { c.cols = 21; }, "160 x 160"},
        {"missing level file", [](simos::Config& c) { c.level_file = "/nonexistent/level"; },
         "cannot read the level file"},
        {"level and device",
         [](simos::Config& c) {
             c.level_file = "/dev/null";
             c.com_device = "/dev/null";
         },
         "not both"},
    };
    sim::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simos::Config config;
        config.root = folder.Path() + "/root";
        c.change(config);
        std::string error;
        EXPECT_FALSE(simos::Start(config, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(SimulatedLevel, ScriptLinesAndTheirMistakes) {
    std::vector<simos::LevelAnswer> answers;
    std::string error;
    ASSERT_TRUE(simos::ParseLevelScript(
        "# answers\n1432.5 25.43\n\nslow 7000 1.5 3 # late\nsilence\ngarbage\n"
        "partial 1 2\nraw 32...8+0 x\n",
        &answers, &error))
        << error;
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(answers[0].kind, simos::LevelAnswer::kReading);
    EXPECT_EQ(answers[0].reading_mm, 1432.5);
    EXPECT_EQ(answers[0].distance_m, 25.43);
    EXPECT_EQ(answers[1].delay_ms, 7000u);
    EXPECT_EQ(answers[2].kind, simos::LevelAnswer::kSilence);
    EXPECT_EQ(answers[3].kind, simos::LevelAnswer::kGarbage);
    EXPECT_EQ(answers[4].kind, simos::LevelAnswer::kPartial);
    EXPECT_EQ(answers[5].raw, "32...8+0 x");
    for (const char* bad : {"1432.5", "abc 2", "1 2 3", "slow x 1 2", "slow 10", "partial"}) {
        EXPECT_FALSE(simos::ParseLevelScript(std::string("silence\n") + bad, &answers, &error))
            << bad;
        EXPECT_NE(error.find("level line 2"), std::string::npos) << error;
    }
}

TEST_F(Terminal, UnconnectedSerialPortIsSilent) {
    char setting[] = "9600,N,8,1", text[] = "GET/M/WI32/WI33\r\n";
    uint8 buf[16];
    _ComSet((uint8*)setting, 1);
    _SendComStr((uint8*)text, (uint32)strlen(text));
    uint32 before = _GetTickCount();
    EXPECT_EQ(_GetComStr(buf, sizeof buf, 500), 0u);
    EXPECT_EQ(_GetTickCount() - before, 500u);  // the wait passes on the frozen clock
    _CloseCom();
}

}  // namespace
