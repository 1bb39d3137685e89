// The power-cut switch of the simulated terminal: counts the file operations
// that change the flash and stops the run dead at the one it was armed for.
#include <stdlib.h>
#include <unistd.h>

#include "internal.h"

namespace simos {
namespace {

struct Cut {
    uint64_t count = 0;
    uint64_t at = 0;  // 0: not armed
    long partial = 0;
    void (*handler)() = nullptr;
    ChangeHook hook = nullptr;
};

Cut& C() {
    static Cut cut;
    return cut;
}

}  // namespace

void ArmPowerCut(uint64_t at, long partial) {
    C().at = at == 0 ? 0 : C().count + at;
    C().partial = partial < 0 ? 0 : partial;
}

void DisarmPowerCut() { C().at = 0; }

uint64_t MutationCount() { return C().count; }

void SetPowerCutHandler(void (*handler)()) { C().handler = handler; }

void SetChangeHook(ChangeHook hook) { C().hook = hook; }

namespace detail {

void ResetPowerCut() {
    C().count = 0;
    C().at = 0;
}

bool MutationCuts(uint32_t* bytes) {
    Cut& c = C();
    if (c.hook) c.hook(c.count + 1, bytes != nullptr);
    ++c.count;
    if (c.at == 0 || c.count != c.at) return false;
    if (bytes && (uint64_t)c.partial < *bytes) *bytes = (uint32_t)c.partial;
    return true;
}

void PowerOff() {
    if (C().handler) C().handler();
    // The battery fell out: no destructor, no flush, no exit handler.
    _exit(kPowerCutExit);
}

}  // namespace detail
}  // namespace simos
