// The PC platform layer: message loop order and timers on a manual clock,
// GBK debugger output, the simulated USB bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "pc_clock.h"
#include "pc_debug.h"
#include "pc_files.h"
#include "pc_process.h"
#include "pc_text.h"
#include "pc_ui.h"
#include "pc_usb.h"
#include "pc_window.h"
#include "simbus.h"
#include "../whole_file.h"

namespace {

constexpr unsigned kMsgA = 0x0400;
constexpr unsigned kMsgB = 0x0401;

// Runs a dialog on another thread against a manual clock.
struct ClockedDialog {
    pc::ManualClock clock;
    std::vector<std::string> log;
    std::thread runner;
    intptr_t result = 0;
    pc::Hwnd hwnd = 0;

    explicit ClockedDialog(pc::WndProc proc) {
        pc::SetClock(&clock);
        runner = std::thread([this, proc] { result = pc::RunModal(proc); });
        EXPECT_TRUE(clock.WaitForSleeper(10000));
        pc::SetClock(nullptr);
    }
    // Advances and waits until the dialog sleeps again (or has ended).
    void Step(int64_t ms, bool ends = false) {
        uint64_t sleeps = clock.Sleeps();
        clock.Advance(ms);
        if (!ends) {
            EXPECT_TRUE(clock.WaitForSleepsAbove(sleeps, 10000));
        }
    }
    ~ClockedDialog() { runner.join(); }
};

TEST(Window, TimersRepeatUntilKilledAndFollowTheClock) {
    std::vector<int> fired;
    ClockedDialog d([&](pc::Hwnd h, unsigned msg, uintptr_t w, intptr_t) {
        if (msg == pc::kMsgInitDialog) {
            pc::SetTimer(h, 1, 500);
            pc::SetTimer(h, 2, 5000);
        }
        if (msg == pc::kMsgTimer) {
            fired.push_back(static_cast<int>(w));
            if (w == 1 && fired.size() == 2) pc::KillTimer(h, 1);
            if (w == 2) pc::EndDialog(h, 42);
        }
    });
    d.Step(499);
    EXPECT_TRUE(fired.empty());
    d.Step(1);
    EXPECT_EQ(std::vector<int>{1}, fired);
    d.Step(500);
    d.Step(3000);
    EXPECT_EQ((std::vector<int>{1, 1}), fired);  // killed after its second shot
    d.Step(1000, true);
    d.runner.join();
    d.runner = std::thread([] {});
    EXPECT_EQ((std::vector<int>{1, 1, 2}), fired);
    EXPECT_EQ(42, d.result);
}

TEST(Window, MessagesPostedFromAnotherThreadArriveInOrder) {
    std::vector<std::string> order;
    std::thread poster;
    pc::Hwnd dialog = 0;
    intptr_t result = pc::RunModal([&](pc::Hwnd h, unsigned msg, uintptr_t w, intptr_t l) {
        if (msg == pc::kMsgInitDialog) {
            dialog = h;
            poster = std::thread([h] {
                for (int i = 0; i < 50; ++i) pc::PostMessage(h, kMsgA, i, -i);
                pc::PostMessage(h, kMsgB, 0, 0);
            });
        }
        if (msg == kMsgA) order.push_back(std::to_string(w) + "/" + std::to_string(l));
        if (msg == kMsgB) {
            pc::SendMessage(h, kMsgA, 99, 99);  // handled at once, inside this message
            pc::EndDialog(h, 7);
            order.push_back("end");
        }
        if (msg == pc::kMsgDestroy) order.push_back("destroy");
    });
    poster.join();
    EXPECT_EQ(7, result);
    ASSERT_EQ(53u, order.size());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(std::to_string(i) + "/" + std::to_string(-i), order[i]);
    EXPECT_EQ("99/99", order[50]);
    EXPECT_EQ("end", order[51]);
    EXPECT_EQ("destroy", order[52]);
    EXPECT_FALSE(pc::PostMessage(dialog, kMsgA, 0, 0));  // the window is gone
}

TEST(Window, PostsBeforeTimerAreDeliveredFirst) {
    std::vector<std::string> order;
    ClockedDialog d([&](pc::Hwnd h, unsigned msg, uintptr_t, intptr_t) {
        if (msg == pc::kMsgInitDialog) {
            pc::SetTimer(h, 7, 100);
            pc::PostMessage(h, kMsgA, 0, 0);
            pc::PostMessage(h, kMsgB, 0, 0);
        }
        if (msg == kMsgA) order.push_back("A");
        if (msg == kMsgB) order.push_back("B");
        if (msg == pc::kMsgTimer) {
            order.push_back("T");
            pc::EndDialog(h, 1);
        }
    });
    d.Step(100, true);
    d.runner.join();
    d.runner = std::thread([] {});
    EXPECT_EQ((std::vector<std::string>{"A", "B", "T"}), order);
}

TEST(Debug, TextsAreGbkAndReadAsUtf8) {
    std::string seen;
    pc::SetDebugSink([&](const std::string& t) { seen += t; });
    pc::DebugOutput("\n\xB7\xA2\xCB\xCD\xCD\xEA\xB3\xC9");
    pc::SetDebugSink(nullptr);
    EXPECT_EQ("\n\xB7\xA2\xCB\xCD\xCD\xEA\xB3\xC9", seen);
    EXPECT_EQ("\n发送完成", pc::GbkToUtf8(seen));
    EXPECT_EQ("ab?", pc::GbkToUtf8("ab\xFF"));  // a cut-off sequence
}

// A bus folder deeper than a socket name can hold: opening a terminal found
// there fails, and the debugger output says why instead of staying silent.
TEST(UsbBus, FolderTooLongForASocketNameIsSaid) {
    std::string top = pc::MakeTempFolder();
    ASSERT_FALSE(top.empty());
    std::string bus = top;
    while (bus.size() < 120) {
        bus += "/" + std::string(30, 'd');
        ASSERT_EQ(0, mkdir(bus.c_str(), 0700)) << bus;
    }
    std::string name = simbus::InterfaceName("0471", "4a49", "long");
    ASSERT_EQ(0, mknod((bus + "/" + name).c_str(), S_IFSOCK | 0600, 0));
    const char* before = getenv("QZ_USB_BUS");
    std::string kept = before ? before : "";
    setenv("QZ_USB_BUS", bus.c_str(), 1);

    std::string seen;
    pc::SetDebugSink([&](const std::string& t) { seen += t; });
    EXPECT_EQ(nullptr, pc::UsbHandle::Open(simbus::kPathPrefix + name));
    pc::SetDebugSink(nullptr);
    EXPECT_NE(std::string::npos, seen.find("too long for a socket name")) << seen;
    EXPECT_NE(std::string::npos, seen.find(bus + "/" + name)) << seen;

    if (before)
        setenv("QZ_USB_BUS", kept.c_str(), 1);
    else
        unsetenv("QZ_USB_BUS");
    pc::RemoveTree(top);
}

}  // namespace

namespace {

TEST(Question, WithoutControllingTerminalTheAnswerIsNoAndSaidSo) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();  // a new session has no controlling terminal
        std::string seen;
        pc::SetDebugSink([&](const std::string& t) { seen += t; });
        pc::Answer a = pc::AskYesNo("\xCA\xC7\xB7\xF1?", "/FLASH/A.TXT");
        bool said = seen.find("no terminal to ask, answering No") != std::string::npos;
        _exit(a == pc::Answer::kNo && said ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace

// GBK texts are taken a character at a time: the second byte of 乗 (0x81
// 0x5C) is not a '\', that of 測 (0x9C 0x79) not a 'y', and a cut never
// leaves half a character.
TEST(GbkText, SeparatorsLettersAndCutsAtCharacterBoundaries) {
    const std::string nori = "\x81\x5C", ce = "\x9C\x79", shuo = "\xD5\x66";
    struct Case {
        std::string text;
        size_t last_backslash;  // LastGbkChar(text, '\\')
        std::string upper;
    } cases[] = {
        {"C:\\DATA\\" + nori + ".DBF", 7, "C:\\DATA\\" + nori + ".DBF"},
        {"C:\\" + nori + "\\x", 2 + 3, "C:\\" + nori + "\\X"},
        {nori, std::string::npos, nori},
        {ce + shuo + "a.dbf", std::string::npos, ce + shuo + "A.DBF"},
        {"\x81", std::string::npos, "\x81"},  // a lead byte at the very end stands alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.last_backslash, pc::LastGbkChar(c.text, '\\')) << c.text;
        EXPECT_EQ(c.upper, pc::UpperGbk(c.text)) << c.text;
    }
    std::string nineteen = std::string(19, 'A') + nori + "B";
    EXPECT_EQ(std::string(19, 'A'), pc::CutGbk(nineteen, 20));
    EXPECT_EQ(std::string(19, 'A') + nori, pc::CutGbk(nineteen, 21));
    EXPECT_EQ("abc", pc::CutGbk("abc", 20));
}

// A file written anew replaces its target only when it is complete; given
// up, or when the target's folder is gone, the target stays as it was.
TEST(NewFile, ReplacesTheTargetOnlyWhenCommitted) {
    std::string dir = pc::MakeTempFolder();
    ASSERT_FALSE(dir.empty());
    std::string target = dir + "/T.DAT";
    WriteWholeFile(target, "old");
    {
        pc::NewFile f;
        ASSERT_TRUE(f.Create(target));
        EXPECT_TRUE(f.Write("new bytes", 9));
        EXPECT_EQ("old", ReadWholeFile(target));
    }  // gone without Commit
    EXPECT_EQ("old", ReadWholeFile(target));
    EXPECT_FALSE(pc::FileExists(target + ".qzpart"));
    pc::NewFile f;
    ASSERT_TRUE(f.Create(target));
    EXPECT_TRUE(f.Write("new bytes", 9));
    EXPECT_TRUE(f.Commit());
    EXPECT_EQ("new bytes", ReadWholeFile(target));
    EXPECT_FALSE(pc::FileExists(target + ".qzpart"));
    EXPECT_FALSE(pc::NewFile().Create(dir + "/no/such/folder/T.DAT"));
    pc::RemoveTree(dir);
}

// A child process keeps standard input, output and error, and no other
// file of its parent's.
TEST(Process, ChildInheritsNoOtherHandle) {
    int fd = open("/dev/null", O_RDONLY);  // without close-on-exec: inheritable
    ASSERT_GE(fd, 3);
    std::string probe = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(0, pc::RunProcess("sh -c \"test ! -e " + probe + " && test -e /proc/self/fd/1\""));
    close(fd);
}
