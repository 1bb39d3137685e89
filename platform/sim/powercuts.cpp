#include "powercuts.h"

#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "simos.h"

namespace sim {
namespace {

// The run under way (ForkAtCuts does not nest).
const CutPlan* plan = nullptr;
uint64_t changes = 0;  // changes of the flash the scenario has begun
// In a child: where the scenario began, and the cut it stands for.
sigjmp_buf restart;
Cut child_cut;

// The power failed in a child: back to where the scenario began, leaving its
// frames behind.
void PowerFailed() { siglongjmp(restart, 1); }

std::string CopyOf(const std::string& root, pid_t child) {
    return root + ".cut" + std::to_string(child);
}

// Forks the child for one cut of change `at`; in the parent, waits for it.
// Returns true in the child, which then makes the change and loses power.
bool ForkCut(uint64_t at, long partial) {
    const std::string root = simos::Root();
    fflush(nullptr);  // nothing buffered is written twice
    pid_t pid = fork();
    if (pid < 0) {
        perror("power cuts: fork");
        abort();
    }
    if (pid == 0) {
        simos::SetChangeHook(nullptr);
        child_cut.at = at;
        child_cut.partial = partial;
        child_cut.root = CopyOf(root, getpid());
        std::string error;
        if (!simos::MoveToCopy(child_cut.root, &error)) {
            fprintf(stderr, "power cuts: %s\n", error.c_str());
            fflush(stderr);
            _exit(125);
        }
        simos::SetPowerCutHandler(&PowerFailed);
        simos::ArmPowerCut(1, partial);
        return true;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            perror("power cuts: waitpid");
            abort();
        }
    }
    Cut cut;
    cut.at = at;
    cut.partial = partial;
    cut.root = CopyOf(root, pid);
    if (plan->done)
        plan->done(cut, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    std::error_code ec;
    std::filesystem::remove_all(cut.root, ec);
    return false;
}

void AtChange(uint64_t, bool write) {
    uint64_t at = ++changes;
    if (!plan->cut_at(at)) return;
    if (ForkCut(at, 0)) return;
    if (write)
        for (long partial : plan->torn)
            if (ForkCut(at, partial)) return;
}

}  // namespace

uint64_t ForkAtCuts(const CutPlan& how, const std::function<void()>& scenario) {
    plan = &how;
    changes = 0;
    child_cut = Cut();
    if (sigsetjmp(restart, 0) != 0) {
        // A child whose power failed.
        simos::SetPowerCutHandler(nullptr);
        simos::DisarmPowerCut();
        int status = plan->after_cut(child_cut);
        fflush(nullptr);
        _exit(status);
    }
    simos::SetChangeHook(&AtChange);
    scenario();
    if (child_cut.at != 0) {
        // A child reaches here only if its change was never made.
        fprintf(stderr, "power cuts: change %llu was not cut\n", (unsigned long long)child_cut.at);
        fflush(stderr);
        _exit(124);
    }
    simos::SetChangeHook(nullptr);
    plan = nullptr;
    return changes;
}

}  // namespace sim
