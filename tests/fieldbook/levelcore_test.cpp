// The leveling core on its own: no screen, no file, no simulated terminal.
#include <gtest/gtest.h>

#include "leveling.h"
#include "levelsums.h"

namespace {

StationValues OneLine(double back, double front, double height, int error = 0) {
    StationValues v = StationValues();
    v.lines = 1;
    v.line[0].backDistance = back;
    v.line[0].frontDistance = front;
    v.line[0].height = height;
    v.line[0].error = error;
    return v;
}

// Sums of stations added and then taken back in reverse are exactly zero:
// binary rounding of 0.01 m steps must leave no residue that a summary or a
// later test would show.
TEST(LevelSums, AddThenRemoveLeavesNoResidue) {
    LevelSums s = LevelSums();
    const double d[][2] = {
        {23.41, 22.87}, {0.1, 0.2}, {49.99, 50.03}, {12.35, 12.36}, {0.07, 0.01}};
    for (const auto& p : d) s.Add(OneLine(p[0], p[1], 0.00125, 1));
    EXPECT_DOUBLE_EQ(s.line[0].distance, 171.39);
    EXPECT_DOUBLE_EQ(s.line[0].distDiff, 0.45);
    EXPECT_EQ(s.line[0].errorStations, 5);
    for (int k = 4; k >= 0; --k) s.Remove(OneLine(d[k][0], d[k][1], 0.00125, 1));
    EXPECT_EQ(s.line[0].distance, 0.0);
    EXPECT_EQ(s.line[0].distDiff, 0.0);
    EXPECT_NEAR(s.line[0].height, 0.0, 1e-15);
    // A rolled-back station was observed with its failed test all the same.
    EXPECT_EQ(s.line[0].errorStations, 5);
}

// Two lines go to their own sums; one line never touches the right sums.
TEST(LevelSums, TwoLinesEachToItsOwnSums) {
    LevelSums s = LevelSums();
    StationValues v = OneLine(30.0, 29.5, 0.5);
    v.lines = 2;
    v.line[1].backDistance = 31.0;
    v.line[1].frontDistance = 32.0;
    v.line[1].height = 0.49;
    v.line[1].error = 1;
    s.Add(v);
    EXPECT_DOUBLE_EQ(s.line[0].distance, 59.5);
    EXPECT_DOUBLE_EQ(s.line[1].distance, 63.0);
    EXPECT_DOUBLE_EQ(s.line[1].distDiff, -1.0);
    EXPECT_EQ(s.line[0].errorStations, 0);
    EXPECT_EQ(s.line[1].errorStations, 1);
    s.Add(OneLine(10, 10, 0.1));
    EXPECT_DOUBLE_EQ(s.line[1].distance, 63.0);
    EXPECT_DOUBLE_EQ(s.line[0].height, 0.6);
}

}  // namespace
