// Power cuts by fork: a scenario on the simulated terminal runs once, and at
// each chosen change of the flash a child process takes over that loses the
// power there, so that trying a cut costs what runs after the restart, not a
// replay of everything before it.
//
//   sim::CutPlan plan;
//   plan.cut_at = [](uint64_t at) { return true; };       // every change
//   plan.torn = {9};                                       // writes also torn after 9 bytes
//   plan.after_cut = [&](const sim::Cut& cut) {            // in the child
//       ... start the OS on cut.root, resume, check ...
//       return failed ? 1 : 0;                             // the child's exit status
//   };
//   plan.done = [&](const sim::Cut& cut, int status) { EXPECT_EQ(status, 0); };
//   uint64_t changes = sim::ForkAtCuts(plan, [&] { RunTheSection(); });
//
// At a chosen change (counted from 1 when ForkAtCuts starts) this process
// forks before the change is made. The child moves to a copy of the flash
// root as it is at that moment (simos::MoveToCopy), loses the power at that
// change (simos::ArmPowerCut: nothing of it happens, or a write puts down its
// first bytes), leaves the scenario's stack behind, as the terminal loses
// what it was running, and runs `after_cut`. The parent waits for the child,
// hands its status to `done` (the child's flash still there to look at),
// removes the copy and goes on with the scenario as if nothing had happened.
// One child at a time: a test's parallelism comes from running several such
// tests side by side.
//
// The child keeps this process's memory: what `after_cut` needs from the
// run before the cut (marks, expected results) is simply there. It must
// start the simulated OS again (simos::Start on `cut.root`) before it uses
// the terminal; the objects of the scenario are abandoned, never destroyed.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace sim {

struct Cut {
    uint64_t at = 0;   // the change of the flash the power failed at, from 1
    long partial = 0;  // bytes of the cut write put down on the flash (0 for other changes)
    std::string root;  // the child's flash root: a copy, removed after `done`
};

struct CutPlan {
    // Which changes of the flash are cut.
    std::function<bool(uint64_t at)> cut_at;
    // A change is cut once with nothing of it made; a write is also cut once
    // for each of these lengths, with that many of its bytes put down.
    std::vector<long> torn;
    // In the child, after the cut: its exit status (0 to 125).
    std::function<int(const Cut&)> after_cut;
    // In this process, when the child has ended: its exit status, or 128 +
    // the signal that ended it.
    std::function<void(const Cut&, int status)> done;
};

// Runs `scenario` under the plan; returns the changes of the flash it made.
uint64_t ForkAtCuts(const CutPlan& plan, const std::function<void()>& scenario);

}  // namespace sim
