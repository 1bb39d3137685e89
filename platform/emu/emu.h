// The terminal's ARM7 CPU, emulated with Unicorn, running a flat application
// image on the simulated terminal OS.
//
// The image is loaded at kLoadAddress inside the terminal's RAM and started
// at its first byte in supervisor mode, with the stack pointer at the top of
// RAM and the link register at a return trap: when the application returns
// from its entry the run ends. An `svc #group` with the service index in r0
// answers, in r0, the address of a trap slot for (group, index); a call to
// that slot runs the simulated OS's routine with the arguments taken from r0
// to r3 and the stack as the routine's signature in qzlib/services.def says,
// pointers translated between the guest's memory and the host's and records
// that hold pointers copied field by field (a char** field as a list of
// texts); what a routine hands back from the OS's own memory (texts, records,
// lists of records) is copied into the OS region, where the guest reads it.
// Function pointers in records (guest code) reach the host as null. An
// `svc` from Thumb code is answered the same way. `_malloc`, `_free` and `_realloc`
// manage a heap inside the guest's memory. Loads and stores in the register
// windows (NOR flash, GPIO and pin select, interrupt controller) reach the
// simulated OS's register file and its device models.
//
// Memory map of the guest:
//   0x7FFF0000  4 KiB    trap slots (execute only)
//   0x80000000  4 MiB    NOR flash registers
//   0x81000000  8 MiB    RAM; the image at 0x81064000 is the only code
//   0x82000000  4 MiB    heap of _malloc
//   0x83000000  1 MiB    records and texts the OS hands back
//   0xE0000000  2 MiB    peripheral registers (GPIO, pin select, ...)
//   0xFFFFF000  4 KiB    interrupt controller
// A guest that executes outside its image or the trap slots, reads or writes
// outside this map, or calls a service the OS does not list, stops the run
// with a message that names the address and the last service called.
//
// One terminal at a time (the simulated OS is one per process); not
// thread-safe.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace emu {

const uint32_t kLoadAddress = 0x81064000u;
const uint32_t kRamBase = 0x81000000u;
const uint32_t kRamSize = 0x800000u;
const uint32_t kHeapBase = 0x82000000u;
const uint32_t kHeapSize = 0x400000u;
const uint32_t kOsBase = 0x83000000u;
const uint32_t kOsSize = 0x100000u;
const uint32_t kTrapBase = 0x7FFF0000u;

struct Outcome {
    enum Kind {
        kReturned,  // the application returned from its entry; `code` is r0
        kStopped,   // a host routine asked to stop (for example: no key left)
        kFault,     // the guest did something a terminal would not survive
    };
    Kind kind = kFault;
    int32_t code = 0;
    std::string message;  // for kFault (and the reason given for kStopped)
};

struct Stats {
    uint64_t instructions = 0;  // emulated instructions since the load
    uint64_t services = 0;      // service routines run
    // The lowest stack pointer the guest's code ran with (at the start of
    // each block of instructions): how deep its stack went.
    uint32_t lowest_sp = 0xFFFFFFFFu;
};

// Loads the flat image (the bytes that go to kLoadAddress). False with a
// one-line reason when the file cannot be read, is empty, or does not fit
// the RAM above kLoadAddress. The simulated OS must have been started.
bool Load(const std::string& path, std::string* error);
bool LoadBytes(const std::vector<uint8_t>& image, std::string* error);

// Runs the loaded image from its entry until it returns, stops or faults.
// A budget of instructions (0 = none) turns a guest that never ends into a
// fault instead of a hang; so do 2e9 instructions without a service call.
Outcome Run(uint64_t instruction_budget = 0);

// Called from a routine of the simulated OS while the guest runs: ends the
// run after the current service returns, with kStopped and `reason`.
void RequestStop(const std::string& reason);
bool Running();

const Stats& Statistics();

// The guest's memory as the host sees it, for tests: nullptr unless
// [addr, addr + len) lies inside one RAM, heap or OS region.
uint8_t* GuestPointer(uint32_t addr, uint32_t len);
// Bytes of the heap handed out and not freed.
uint32_t HeapInUse();

// Releases the emulator (also done by the next Load).
void Unload();

}  // namespace emu
