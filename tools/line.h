// A leveling line (or network) from its runs: each section's forward run
// paired with its return run, sections observed more than once used once,
// and the paired sections followed from mark to mark into segments, each
// with its own total. A gap (a section without both runs) ends a segment;
// it is never bridged.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "runs.h"
#include "standards.h"

namespace office {

// One section with both its runs.
struct SectionPair {
    size_t forward = 0, back = 0;  // indices into Line::runs
    std::string from, to;          // in the forward run's direction
    double hForward = 0;           // m, from -> to
    double hBack = 0;              // m, as the return run measured it (to -> from)
    double km = 0;                 // mean length
    double discrepancy = 0;        // mm, hForward + hBack
    double limit = 0;              // mm; 0 when not judged
    double mean = 0;               // m, from -> to
    bool Judged() const { return limit > 0; }
    bool Within() const;
};

// A section observed more than once in one direction, or one record given
// more than once; `used` is the run that counts.
struct Repeat {
    std::string from, to;  // of the run used
    bool forward = true;
    bool copies = false;       // the runs are copies of one record
    std::vector<size_t> runs;  // in the order they were observed
    size_t used = 0;
    bool chosen = false;  // the user chose it (--use)
};

// A paired section as a segment passes it.
struct Leg {
    size_t pair = 0;
    bool reversed = false;  // passed against the forward run's direction
    std::string from, to;
    double h = 0;  // m, from -> to
    double km = 0;
};

struct Segment {
    std::vector<Leg> legs;
    bool loop = false;  // ends where it starts
    double height = 0, km = 0;
    std::string From() const { return legs.front().from; }
    std::string To() const { return legs.back().to; }
};

struct LineOptions {
    Judging judging;
    std::vector<std::string> use;  // files to use where a section was observed again
};

struct Line {
    std::vector<Run> runs;
    std::vector<SectionPair> pairs;  // in the order their sections were first given
    std::vector<size_t> unpaired;    // runs without a partner
    std::vector<Repeat> repeats;
    std::vector<std::string> problems;  // inconsistencies
    std::vector<Segment> segments;
    Judging judging;
};

Line MakeLine(std::vector<Run> runs, const LineOptions& options);

// The paired sections as edges of the network: the mean from -> to.
struct Edge {
    std::string from, to;
    double h = 0, km = 0;
    size_t pair = 0;
};
std::vector<Edge> EdgesOf(const Line& line);

// The points of the network in the order they first occur.
std::vector<std::string> PointsOf(const Line& line);

// For each point, the edges that meet there.
std::map<std::string, std::vector<size_t>> IncidenceOf(const std::vector<Edge>& edges);

}  // namespace office
