// The national standards' figures for leveling of the first to the fourth
// order, and how a line is judged against them.
#pragma once

#include <string>
#include <vector>

namespace office {

struct OrderLimits {
    int order;
    const char* name;  // "一等" ...
    double pair;       // forward/return discrepancy: mm per sqrt(km) of the section
    double closure;    // loop or line between benchmarks: mm per sqrt(km) of its length
    double mDelta;     // random error per km, mm
    double mW;         // total error per km, mm
};

// The figures of an order (1..4); null for any other.
const OrderLimits* LimitsOf(int order);

// How a set of runs is judged: by the limits of an order, or by a
// forward/return limit the user gave (then only that is judged).
struct Judging {
    int order = 0;          // 1..4; 0 none
    double pairFactor = 0;  // mm per sqrt(km); 0: the pairs are not judged
    std::string source;     // what set it, for the reader of the output
    bool Judged() const { return pairFactor > 0; }
};

// The judging for runs whose projects name `orders` (0 for none): an order
// the user gave (optionOrder 1..4) or a limit (optionLimit > 0, mm per
// sqrt(km)) first, else the order the projects name when they all name the
// same one. Otherwise nothing is judged and `why` says so.
Judging JudgingOf(const std::vector<int>& orders, int optionOrder, double optionLimit,
                  std::string* why);

}  // namespace office
