// The running sums of a section: what its accepted stations add up to, per
// line (the only line, or the left and the right line of the two-line
// mode). Adding a station and taking it back are the one rule the field book
// and the office reader both apply.
#pragma once

// What one line of one station brings to the sums.
struct LineValues {
    double backDistance, frontDistance;  // m, as stored (0.01 m)
    double height;                       // m, StationHeight
    int error;                           // 1 when a test of the line failed
};

// One station: its line (lines 1) or its left and right line (lines 2).
struct StationValues {
    LineValues line[2];
    int lines;
};

// The sums of one line.
struct LineSums {
    double distance;    // back + front sight distances, m (0.01 m)
    double distDiff;    // back - front sight distances, m (0.01 m)
    double height;      // height differences, m
    int errorStations;  // accepted stations that had a failed test (错站)
};

// Plain data: zero it with `LevelSums s = LevelSums();`.
struct LevelSums {
    LineSums line[2];  // [0] the only or the left line, [1] the right line

    // Adds an accepted station: distances, distance differences and heights
    // of each of its lines, and an error station for a line that had one.
    // The distance sums stay at 0.01 m like every stored distance, so that a
    // roll-back leaves no residue of binary rounding.
    void Add(const StationValues& v);
    // Takes a station back (a roll-back): the distances and heights of each
    // of its lines. Error stations stay counted: the station was observed
    // with a failed test all the same.
    void Remove(const StationValues& v);
};
