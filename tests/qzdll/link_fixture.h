// Shared set-up for tests of the link library against the simulated
// terminal: a private bus and flash root, a simulated terminal on demand, a
// manual clock stepped only while nothing is in flight, and a record of the
// debugger output.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hcsim.h"
#include "pc_clock.h"
#include "result.h"
#include "pc_debug.h"
#include "framed.h"
#include "transport.h"
#include "../whole_file.h"

namespace qz {
// Results show by name in test messages.
inline void PrintTo(Result r, std::ostream* os) { *os << ResultName(r); }
}  // namespace qz

namespace qztest {

// A new folder in /tmp (short, as socket paths on the bus must be), removed
// with all it holds when the object goes, so that tests leave nothing behind.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix) {
        std::string tmpl = "/tmp/" + prefix + ".XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) path_ = name.data();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// One folder per test process, holding the bus (set before anything
// enumerates) and a folder per test; removed when the process ends.
inline const std::string& ProcessDir() {
    static const TempDir dir("qzt");
    static const bool bus_set = setenv("QZ_USB_BUS", (dir.path() + "/bus").c_str(), 1) == 0;
    (void)bus_set;
    return dir.path();
}

inline std::string Pattern(size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        dir_ = ProcessDir() + "/t" + std::to_string(++counter);
        flash_ = dir_ + "/flash";
        pc_ = dir_ + "/pc";
        ASSERT_EQ(0, system(("mkdir -p " + pc_).c_str()));
        pc::SetDebugSink([this](const std::string& t) {
            std::lock_guard<std::mutex> g(debug_mu_);
            debug_ += t;
        });
    }
    void TearDown() override {
        for (int port : com_ports_) unsetenv(("QZ_COM" + std::to_string(port)).c_str());
        pc::SetDebugSink(nullptr);
        // The simulated terminal checks everything it receives: a link test
        // passes only when it found nothing wrong.
        if (sim_ && !expect_protocol_errors_) {
            EXPECT_EQ(0, sim_->protocol_errors()) << "the simulated terminal saw protocol errors";
        }
        if (sim_) sim_->Stop();
        sim_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Starts a simulated terminal whose host clock stands at `now`.
    hcsim::PacketFirmware* StartTerminal(const std::string& product = "4A49") {
        hcsim::Options o;
        o.root = flash_;
        o.product = product;
        o.now = [] { return static_cast<time_t>(1420000000); };
        sim_ = std::make_unique<hcsim::HcSim>(o);
        std::string error;
        EXPECT_TRUE(sim_->Start(&error)) << error;
        return sim_->firmware();
    }

    // Starts a terminal that only a serial port reaches: off this test's bus,
    // on a pseudo-terminal that COM port `port` names, speaking `speaks`
    // (hcsim::Options::serial).
    std::unique_ptr<hcsim::HcSim> StartSerialTerminal(int port, const std::string& speaks,
                                                      const std::string& instance = "serial") {
        hcsim::Options o;
        o.root = flash_;
        o.bus = dir_ + "/otherbus";
        o.instance = instance;
        o.serial = speaks;
        o.noise_ms = 20;
        o.now = [] { return static_cast<time_t>(1420000000); };
        auto sim = std::make_unique<hcsim::HcSim>(o);
        std::string error;
        EXPECT_TRUE(sim->Start(&error)) << error;
        std::string tty = sim->StartSerial();
        EXPECT_FALSE(tty.empty());
        setenv(("QZ_COM" + std::to_string(port)).c_str(), tty.c_str(), 1);
        com_ports_.push_back(port);
        return sim;
    }

    std::string Debug() {
        std::lock_guard<std::mutex> g(debug_mu_);
        return debug_;
    }

    // Runs `op` as the caller's thread of an operation while this thread
    // steps a manual clock by 100 ms whenever the dialog waits and no read
    // is in flight (or, for a terminal known to be silent, whenever the
    // dialog waits). Returns op's result; `elapsed_ms` gets the time stepped.
    template <typename Op>
    auto Stepped(Op op, int64_t* elapsed_ms = nullptr, bool terminal_silent = false) {
        pc::ManualClock clock;
        pc::SetClock(&clock);
        std::atomic<bool> done{false};
        decltype(op()) result{};
        std::thread caller([&] {
            result = op();
            done = true;
        });
        int64_t stepped = 0;
        while (!done && stepped < 120000) {
            if (clock.WaitForSleeper(5) &&
                (terminal_silent || (!qz::UsbLinkBusy() && !qz::FramedAnswerPending()))) {
                // Step, then let the dialog handle it and sleep again.
                uint64_t sleeps = clock.Sleeps();
                clock.Advance(100);
                stepped += 100;
                while (!done && !clock.WaitForSleepsAbove(sleeps, 2)) {
                }
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        caller.join();
        pc::SetClock(nullptr);
        if (elapsed_ms) *elapsed_ms = stepped;
        EXPECT_LT(stepped, 120000) << "the operation never ended";
        return result;
    }

    std::string dir_, flash_, pc_;
    std::unique_ptr<hcsim::HcSim> sim_;
    bool expect_protocol_errors_ = false;  // set by a test that sends wrong packets
    std::vector<int> com_ports_;           // QZ_COM<n> set for this test
    std::mutex debug_mu_;
    std::string debug_;
};

// The packets a terminal saw, as "CN0 CPD DPN(0)" text.
inline std::string Trace(const std::vector<hcsim::Seen>& seen) {
    std::string s;
    for (const hcsim::Seen& p : seen) {
        if (!s.empty()) s += ' ';
        s += p.kind;
        s += p.command;
        s += p.sub;
        if (p.kind == 'D') s += "(" + std::to_string(p.length) + ")";
    }
    return s;
}

// The trace once the terminal has taken at least `count` packets: a last
// packet that has no answer ('C' 'G' 'N', 'C' 'L' 'N') may still be on its
// way to the terminal when the operation returns. Waits 10 s at most.
inline std::string TraceOf(hcsim::PacketFirmware* fw, size_t count) {
    for (int i = 0; i < 10000 && fw->seen().size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Trace(fw->seen());
}

}  // namespace qztest
