// The simulated-OS test fixture: the simulated terminal OS on a fresh flash
// root (removed after the test) with a frozen clock, and small helpers to
// look at the files it holds from the host side.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"
#include "simos.h"
#include "../whole_file.h"

class SimTerminal : public ::testing::Test {
  protected:
    void SetUp() override { Restart(); }

    // Starts the OS again on the same root, as after a power cycle.
    void Restart() {
        simos::Config config;
        config.root = root_;
        config.clock_frozen = true;
        ASSERT_TRUE(simos::ParseClock("2026-03-03 09:05:07", &config.clock_start));
        std::string error;
        ASSERT_TRUE(simos::Start(config, &error)) << error;
    }

    // Whole content of a terminal file, read from the host side.
    std::string Slurp(const std::string& name) const { return ReadWholeFile(root_ + "/" + name); }
    void Put(const std::string& name, const std::string& content) const {
        WriteWholeFile(root_ + "/" + name, content);
    }

    sim::TempFolder folder_{"qz_flash_"};
    const std::string root_ = folder_.Path();
};
