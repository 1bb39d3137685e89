// The screen checks of the harness as test assertions: a mismatch names the
// rows that differ and prints the screen as the terminal shows it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

using sim::Expected;

// The whole screen: every row's text and inverse marks.
inline void ExpectScreen(const sim::Screen& screen, const Expected& want, const std::string& what) {
    std::string diff = screen.Diff(want);
    EXPECT_TRUE(diff.empty()) << what << ": the screen shows\n" << screen.Render() << diff;
}

// The texts of `rows` from row `first` on; other rows are not looked at.
inline void ExpectRows(const sim::Screen& screen, int first, const std::vector<std::string>& rows,
                       const std::string& what) {
    std::string diff = screen.DiffRows(first, rows);
    EXPECT_TRUE(diff.empty()) << what << ": the screen shows\n" << screen.Render() << diff;
}
