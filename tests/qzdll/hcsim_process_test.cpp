// The hcsim program: the same --root and --clock options as the field-book
// simulator, served to the library over the simulated bus.
#include <cstring>

#include "../hcsim_process.h"
#include "link_fixture.h"
#include "packet.h"
#include "pc_files.h"

namespace {

class HcsimProcess : public qztest::LinkTest {
  protected:
    void TearDown() override {
        // Stops hcsim only if Launch started it, and checks that it stopped.
        if (pid_ > 0) {
            EXPECT_TRUE(hcsimtest::Stop(pid_));
        }
        LinkTest::TearDown();
    }
    // Starts hcsim and waits until it has said where it is.
    void Launch(std::vector<std::string> args) {
        std::string line;
        // Start hands back the process id and the first line hcsim printed.
        pid_ = hcsimtest::Start(HCSIM_PATH, args, &line);
        ASSERT_GE(pid_, 0);
        ASSERT_FALSE(line.empty()) << "hcsim said nothing";
        // rfind with position 0 tests only whether the line begins with the expected device path.
        EXPECT_EQ(0, line.rfind("hcsim: usb \\\\?\\usb#vid_0471&pid_4a49#", 0)) << line;
    }
    pid_t pid_ = -1;
};

TEST_F(HcsimProcess, ServesTheFlashRootWithTheGivenClock) {
    ASSERT_EQ(0, system(("mkdir -p " + flash_ + "/SEC").c_str()));
    WriteWholeFile(flash_ + "/SEC/LINE1.TXT", "recorded by the field book");
    Launch({"--root", flash_, "--clock", "2013-09-11 08:05:09", "--instance", "proc"});
    char clock[20] = {};
    EXPECT_EQ(qz::Result::kOk, Stepped([&] { return qz::PacketGetTime(clock); }));
    // The clock keeps running after start, so only 15 characters are compared, up to the tens of
    // minutes.
    EXPECT_EQ(0, std::strncmp(clock, "2013-09-11 08:0", 15)) << clock;  // it then runs on
    EXPECT_EQ(qz::Result::kOk, Stepped([&] {
                  return qz::PacketFetchFiles({{pc_ + "/L.TXT", "/FLASH/SEC/LINE1.TXT"}}, 0);
              }));
    EXPECT_EQ("recorded by the field book", ReadWholeFile(pc_ + "/L.TXT"));
}

TEST(HcsimStart, BusFolderTooLongForASocketNameIsRefused) {
    std::string folder = pc::MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    // The 120-character final part alone makes the bus path longer than a Unix socket name can
    // hold.
    std::string bus = folder + "/" + std::string(120, 'b');
    std::string said;
    pid_t pid = hcsimtest::Start(HCSIM_PATH, {"--root", folder, "--bus", bus}, &said,
                                 folder + "/errors.txt");
    ASSERT_GE(pid, 0);
    int status = 0;
    // hcsim exits by itself here, so it is reaped with waitpid rather than stopped.
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    // It prints no device line; the refusal goes to the error file named in the Start call.
    EXPECT_EQ("", said);
    EXPECT_NE(std::string::npos,
              ReadWholeFile(folder + "/errors.txt").find("bus path too long: " + bus))
        << ReadWholeFile(folder + "/errors.txt");
    pc::RemoveTree(folder);
}

}  // namespace
