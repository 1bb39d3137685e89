// The emulated ARM7 of the terminal: memory map, service lookup and trap
// slots, register windows, and the faults that end a run.
#include "emu.h"

#include <stdio.h>
#include <string.h>
#include <unicorn/unicorn.h>

#include <fstream>
#include <iterator>
#include <map>

#include "internal.h"
#include "svcseam.h"

namespace emu {
namespace {

const uint32_t kPage = 0x1000;
// Each slot is 4 bytes, so the trap area is 1024 × 4 = 4 KiB, exactly the size mapped at kTrapBase
// in Build.
const uint32_t kTrapSlots = 16 * 64;  // slot = group * 64 + index; slot 0 is the return trap
// Every trap slot holds this ARM `bx lr`: OnTrap runs the service before the slot's instruction
// executes, and the `bx lr` then returns to the guest's caller with r0 already set.
const uint32_t kArmBxLr = 0xE12FFF1Eu;
// Host routines may write a little past what a guest pointer allows (a text
// buffer at the very end of a region): every region has this much spare,
// unmapped room behind it.
const uint32_t kSlack = 0x10000;
// The field book calls the OS at least at every key wait: this many
// instructions without a service call is a loop that never ends.
const uint64_t kWatchdog = 2000000000ull;

struct Region {
    uint32_t base, size;
    const char* name;
    std::vector<uint8_t> host;  // size + kSlack bytes
};

// The register windows that reach the simulated OS's register file.
struct Window {
    uint32_t base, size;
};
const Window kWindows[] = {
    {0x80000000u, 0x400000u}, {0xE0000000u, 0x200000u}, {0xFFFFF000u, kPage}};

// The one emulator of the process; S() hands out its single instance.
struct State {
    uc_engine* uc = nullptr;
    Region regions[3] = {{kRamBase, kRamSize, "RAM", {}},
                         {kHeapBase, kHeapSize, "heap", {}},
                         {kOsBase, kOsSize, "OS", {}}};
    std::vector<uint32_t> traps;
    uint32_t image_end = 0;
    bool running = false;
    bool returned = false;
    int32_t code = 0;
    bool stop = false;
    std::string stop_reason;
    bool fault = false;
    std::string fault_message;
    unsigned last_group = 0, last_index = 0;
    bool any_service = false;
    // The absolute instruction count past which the run faults; 0 means no budget.
    uint64_t budget = 0;
    uint64_t at_last_service = 0;  // instructions when the last service ran
    Stats stats;
    std::map<uint64_t, uint32_t> os_slots;  // (group, index) -> offset in the OS region
    // Offset of the next unreserved 4 KiB slot in the OS region; slots are never given back until
    // Build clears them.
    uint32_t os_next = 0;
    uint32_t os_fill = 0;  // bytes of the current service's slot used by this call
};

State& S() {
    static State s;
    return s;
}

// Reads a 32-bit register of the loaded engine; s.uc must be open.
uint32_t Reg(int id) {
    uint32_t v = 0;
    uc_reg_read(S().uc, id, &v);
    return v;
}

std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::string LastService() {
    State& s = S();
    if (!s.any_service) return "no service called yet";
    char text[96];
    snprintf(text, sizeof text, "last service %s (%u/%u)",
             detail::ServiceName(s.last_group, s.last_index), s.last_group, s.last_index);
    return text;
}

// Ends the run with a fault; the first one counts.
void Fault(const std::string& what) {
    State& s = S();
    if (!s.fault) {
        s.fault = true;
        s.fault_message = what + "; " + LastService();
    }
    uc_emu_stop(s.uc);
}

// ---- hooks ----

void OnInterrupt(uc_engine*, uint32_t intno, void*) {
    State& s = S();
    uint32_t pc = Reg(UC_ARM_REG_PC);
    // Unicorn reports `svc` as interrupt 2; every other exception ends the run.
    if (intno != 2) {  // 1 undefined instruction, 3 prefetch abort, 4 data abort, 7 breakpoint
        Fault("exception " + std::to_string(intno) + " near " + Hex(pc));
        return;
    }
    bool thumb = (Reg(UC_ARM_REG_CPSR) & 0x20) != 0;
    // PC already points past the `svc`, so step back one instruction (2 bytes in Thumb, 4 in ARM)
    // to read its immediate.
    uint32_t at = pc - (thumb ? 2 : 4);
    const uint8_t* insn = detail::Host(at, thumb ? 2 : 4);
    uint32_t group;
    if (!insn) {
        Fault("svc at " + Hex(at) + " outside the guest's memory");
        return;
    }
    // Thumb `svc` keeps its number in the low byte; ARM `svc` keeps it in the low 24 bits, read
    // little-endian.
    if (thumb)
        group = insn[0];
    else
        group = (uint32_t)insn[0] | (uint32_t)insn[1] << 8 | (uint32_t)insn[2] << 16;
    uint32_t index = Reg(UC_ARM_REG_R0);
    if (group >= 16 || index >= 64 || !detail::ServiceThunk(group, index)) {
        Fault("unknown service " + std::to_string(group) + "/" + std::to_string(index) +
              " asked for by the svc at " + Hex(at));
        return;
    }
    // For example, group 5, index 14 is slot 334, so r0 becomes 0x7FFF0000 + 1336 = 0x7FFF0538;
    // the guest then calls that address.
    uint32_t slot = kTrapBase + (group * 64 + index) * 4;
    uc_reg_write(s.uc, UC_ARM_REG_R0, &slot);
}

void OnTrap(uc_engine* uc, uint64_t address, uint32_t, void*) {
    State& s = S();
    uint32_t slot = (uint32_t)(address - kTrapBase) / 4;
    // Slot 0 is reached only by returning through the lr that Run sets, so it ends the run with r0
    // as the exit code.
    if (slot == 0) {
        s.returned = true;
        s.code = (int32_t)Reg(UC_ARM_REG_R0);
        uc_emu_stop(uc);
        return;
    }
    unsigned group = slot / 64, index = slot % 64;
    // An address that is not word-aligned, such as a jump into the middle of a slot, gets no thunk
    // and faults.
    detail::Thunk thunk = (address % 4 == 0) ? detail::ServiceThunk(group, index) : nullptr;
    if (!thunk) {
        Fault("jump to " + Hex((uint32_t)address) + " in the trap area, where no service answers");
        return;
    }
    uint32_t regs[4] = {Reg(UC_ARM_REG_R0), Reg(UC_ARM_REG_R1), Reg(UC_ARM_REG_R2),
                        Reg(UC_ARM_REG_R3)};
    detail::Call call(regs, Reg(UC_ARM_REG_SP));
    s.last_group = group;
    s.last_index = index;
    s.any_service = true;
    ++s.stats.services;
    // Resets the watchdog's base so the 2e9-instruction limit counts from this service call.
    s.at_last_service = s.stats.instructions;
    detail::SetCurrentService(group, index);
    // Each call of a service starts its OS slot at offset 0, overwriting what the previous call of
    // the same service handed back.
    s.os_fill = 0;
    uint32_t r0 = thunk(call);
    if (!call.ok()) {
        Fault("service refused: " + call.why() + " (called from " + Hex(Reg(UC_ARM_REG_LR) & ~1u) +
              ")");
        return;
    }
    uc_reg_write(uc, UC_ARM_REG_R0, &r0);
    // A RequestStop made inside the routine takes effect only after r0 holds the result.
    if (s.stop) uc_emu_stop(uc);
}

void OnBlock(uc_engine*, uint64_t, uint32_t size, void*) {
    State& s = S();
    // A block is all ARM (4 bytes an instruction) or all Thumb (2 bytes).
    s.stats.instructions += size / ((Reg(UC_ARM_REG_CPSR) & 0x20) ? 2 : 4);
    uint32_t sp = Reg(UC_ARM_REG_SP);
    if (sp < s.stats.lowest_sp) s.stats.lowest_sp = sp;
    if (s.budget && s.stats.instructions > s.budget) {
        Fault("instruction budget of " + std::to_string(s.budget) + " used up at " +
              Hex(Reg(UC_ARM_REG_PC)));
    } else if (s.stats.instructions - s.at_last_service > kWatchdog) {
        Fault(std::to_string(kWatchdog) + " instructions without a service call, at " +
              Hex(Reg(UC_ARM_REG_PC)) + " (a loop that never ends?)");
    }
}

bool OnInvalid(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void*) {
    uint32_t a = (uint32_t)address;
    std::string pc = " (pc " + Hex(Reg(UC_ARM_REG_PC)) + ")";
    switch (type) {
        case UC_MEM_FETCH_UNMAPPED:
        // RAM outside the image pages is mapped without execute permission, so a jump there
        // arrives as a protection fault.
        case UC_MEM_FETCH_PROT:
            Fault("jump to " + Hex(a) + ", outside the image and the trap slots" + " (from lr " +
                  Hex(Reg(UC_ARM_REG_LR)) + ")");
            break;
        case UC_MEM_READ_UNMAPPED:
        case UC_MEM_READ_PROT:
            Fault("read of " + std::to_string(size) + " bytes at " + Hex(a) +
                  ", outside the guest's memory" + pc);
            break;
        default:
            Fault("write of " + std::to_string(size) + " bytes at " + Hex(a) +
                  ", outside the guest's memory" + pc);
            break;
    }
    // Returning false tells Unicorn not to retry, so uc_emu_start ends with an error while the
    // fault is already recorded.
    return false;
}

// ---- register windows ----

uint64_t OnRegRead(uc_engine*, uint64_t offset, unsigned size, void* user) {
    // The window is passed as hook data; adding the offset to its base gives the absolute register
    // address the OS's register file expects.
    uint32_t addr = ((const Window*)user)->base + (uint32_t)offset;
    if (size == 4) return qz_reg_read32(addr);
    if (size == 2) return qz_reg_read16(addr);
    // Byte accesses fault and read as 0.
    Fault("read of " + std::to_string(size) + " bytes at register " + Hex(addr) +
          " (registers take 16 or 32 bits)");
    return 0;
}

void OnRegWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
    uint32_t addr = ((const Window*)user)->base + (uint32_t)offset;
    if (size == 4)
        qz_reg_write32(addr, (uint32_t)value);
    else if (size == 2)
        qz_reg_write16(addr, (uint16_t)value);
    else
        Fault("write of " + std::to_string(size) + " bytes at register " + Hex(addr) +
              " (registers take 16 or 32 bits)");
}

bool Check(uc_err err, const char* what, std::string* error) {
    if (err == UC_ERR_OK) return true;
    *error = std::string("emulator: ") + what + ": " + uc_strerror(err);
    return false;
}

bool Build(const std::vector<uint8_t>& image, std::string* error) {
    State& s = S();
    // Releases any previous engine first; if Build fails partway, LoadBytes unloads again.
    Unload();
    if (image.empty()) {
        *error = "the image is empty";
        return false;
    }
    // With the constants of emu.h this is 0x81800000 − 0x81064000 = 0x79C000 bytes.
    uint32_t room = kRamBase + kRamSize - kLoadAddress;
    if (image.size() > room) {
        *error = "the image of " + std::to_string(image.size()) + " bytes does not fit the " +
                 std::to_string(room) + " bytes of RAM above " + Hex(kLoadAddress);
        return false;
    }
    uc_engine* uc = nullptr;
    if (!Check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc), "open", error)) return false;
    s.uc = uc;
    // An ARMv5 core runs the ARMv4T code of the ARM7 as it is.
    if (!Check(uc_ctl_set_cpu_model(uc, UC_CPU_ARM_926), "cpu model", error)) return false;
    for (Region& r : s.regions) {
        // The kSlack zero bytes behind each region are host memory only; they are not mapped into
        // the guest.
        r.host.assign(r.size + kSlack, 0);
        if (!Check(uc_mem_map_ptr(uc, r.base, r.size, UC_PROT_READ | UC_PROT_WRITE, r.host.data()),
                   r.name, error))
            return false;
    }
    // The image starts at offset 0x64000 into the RAM region.
    memcpy(s.regions[0].host.data() + (kLoadAddress - kRamBase), image.data(), image.size());
    s.image_end = kLoadAddress + (uint32_t)image.size();
    // The size is rounded up to whole pages for the execute permission, e.g. 5000 bytes become
    // 8192, so the zero bytes after the image in its last page are executable too.
    uint32_t code = ((uint32_t)image.size() + kPage - 1) & ~(kPage - 1);
    if (!Check(uc_mem_protect(uc, kLoadAddress, code, UC_PROT_ALL), "image", error)) return false;
    s.traps.assign(kTrapSlots, kArmBxLr);
    if (!Check(uc_mem_map_ptr(uc, kTrapBase, kTrapSlots * 4, UC_PROT_READ | UC_PROT_EXEC,
                              s.traps.data()),
               "traps", error))
        return false;
    // Passes a pointer into the static kWindows array, so the hook data stays valid for the
    // engine's lifetime.
    for (const Window& w : kWindows)
        if (!Check(uc_mmio_map(uc, w.base, w.size, OnRegRead, (void*)&w, OnRegWrite, (void*)&w),
                   "registers", error))
            return false;
    uc_hook h;
    // A begin of 1 and an end of 0 hooks the whole address space; only the code hook is limited to
    // the trap area.
    if (!Check(uc_hook_add(uc, &h, UC_HOOK_INTR, (void*)OnInterrupt, nullptr, 1, 0), "hook",
               error) ||
        !Check(uc_hook_add(uc, &h, UC_HOOK_CODE, (void*)OnTrap, nullptr, kTrapBase,
                           kTrapBase + kTrapSlots * 4 - 1),
               "hook", error) ||
        !Check(uc_hook_add(uc, &h, UC_HOOK_BLOCK, (void*)OnBlock, nullptr, 1, 0), "hook", error) ||
        !Check(uc_hook_add(uc, &h, UC_HOOK_MEM_INVALID, (void*)OnInvalid, nullptr, 1, 0), "hook",
               error))
        return false;
    // Stats are reset only here, so instruction counts add up across Runs of the same image.
    s.stats = Stats();
    s.os_slots.clear();
    s.os_next = 0;
    s.any_service = false;
    detail::HeapReset();
    detail::DirReset();
    return true;
}

}  // namespace

namespace detail {

uint8_t* Host(uint32_t addr, uint32_t len) {
    for (Region& r : S().regions) {
        // Comparing addr - r.base as unsigned tests that addr lies in the region without
        // overflowing r.base + r.size.
        if (r.host.empty() || addr < r.base || addr - r.base >= r.size) continue;
        // A span that runs past the region's end is refused, e.g. 4 bytes at kRamBase + kRamSize −
        // 2 leave only 2 bytes, so the result is null; len 0 at a valid address still returns a
        // pointer.
        if (len > r.size - (addr - r.base)) return nullptr;
        return r.host.data() + (addr - r.base);
    }
    return nullptr;
}

uint32_t Tail(uint32_t addr) {
    for (Region& r : S().regions)
        if (!r.host.empty() && addr >= r.base && addr - r.base < r.size)
            return r.size - (addr - r.base);
    return 0;
}

bool Guest(const void* p, uint32_t* addr) {
    const uint8_t* b = (const uint8_t*)p;
    for (Region& r : S().regions) {
        if (r.host.empty()) continue;
        const uint8_t* lo = r.host.data();
        // Pointers into the slack behind a region are not guest memory and give false.
        if (b >= lo && b < lo + r.size) {
            *addr = r.base + (uint32_t)(b - lo);
            return true;
        }
    }
    return false;
}

uint32_t OsCopy(unsigned group, unsigned index, const void* data, uint32_t len) {
    State& s = S();
    uint64_t key = group * 64 + index;
    auto it = s.os_slots.find(key);
    if (it == s.os_slots.end()) {
        // Slots run up to kOsSize − kOsDirArea = 0xFFC00, so 255 services at most get a slot;
        // after that every copy answers 0.
        if (s.os_next + kOsSlot > kOsSize - kOsDirArea) return 0;
        it = s.os_slots.emplace(key, s.os_next).first;
        s.os_next += kOsSlot;
    }
    // The next copy starts on a 4-byte boundary, e.g. a fill of 5 puts the next copy at 8.
    uint32_t at = (s.os_fill + 3) & ~3u;
    // A copy that would pass the 4 KiB slot answers 0 and leaves the fill unchanged.
    if (at > kOsSlot || len > kOsSlot - at) return 0;
    s.os_fill = at + len;
    // A copy of 0 bytes still answers an address without copying anything.
    if (len) memcpy(Host(kOsBase + it->second + at, len), data, len);
    return kOsBase + it->second + at;
}

}  // namespace detail

bool Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the image " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (!LoadBytes(bytes, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool LoadBytes(const std::vector<uint8_t>& image, std::string* error) {
    if (Build(image, error)) return true;
    Unload();
    return false;
}

Outcome Run(uint64_t instruction_budget) {
    State& s = S();
    Outcome out;
    if (!s.uc) {
        out.message = "no image is loaded";
        return out;
    }
    s.returned = s.stop = s.fault = false;
    s.stop_reason.clear();
    s.fault_message.clear();
    // The budget is made absolute from the current count: with 1000 instructions already run and a
    // budget of 500, the run faults once the count passes 1500.
    s.budget = instruction_budget ? s.stats.instructions + instruction_budget : 0;
    s.at_last_service = s.stats.instructions;
    // sp is the top of RAM, 0x81800000. lr is slot 0, so returning from the entry ends the run.
    // CPSR 0x13 is supervisor mode with the Thumb bit clear.
    uint32_t sp = kRamBase + kRamSize, lr = kTrapBase, cpsr = 0x13;  // supervisor mode
    uc_reg_write(s.uc, UC_ARM_REG_CPSR, &cpsr);
    uc_reg_write(s.uc, UC_ARM_REG_SP, &sp);
    uc_reg_write(s.uc, UC_ARM_REG_LR, &lr);
    s.running = true;
    // With no end address, timeout or count, the engine runs until a hook calls uc_emu_stop or an
    // error ends it.
    uc_err err = uc_emu_start(s.uc, kLoadAddress, 0, 0, 0);
    s.running = false;
    // Precedence: a fault outranks a return, and a return outranks a stop; if none of these is
    // set, the engine stopped on its own error.
    if (s.fault) {
        out.message = s.fault_message;
    } else if (s.returned) {
        out.kind = Outcome::kReturned;
        out.code = s.code;
    } else if (s.stop) {
        out.kind = Outcome::kStopped;
        out.message = s.stop_reason;
    } else {
        out.message = std::string("the emulator stopped: ") + uc_strerror(err) + " at " +
                      Hex(Reg(UC_ARM_REG_PC)) + "; " + LastService();
    }
    return out;
}

// The first reason is kept. A stop requested outside a Run is cleared by the next Run.
void RequestStop(const std::string& reason) {
    State& s = S();
    if (!s.stop) s.stop_reason = reason;
    s.stop = true;
    if (s.uc && s.running) uc_emu_stop(s.uc);
}

bool Running() { return S().running; }

const Stats& Statistics() { return S().stats; }

uint8_t* GuestPointer(uint32_t addr, uint32_t len) { return detail::Host(addr, len); }

void Unload() {
    State& s = S();
    if (s.uc) uc_close(s.uc);
    s.uc = nullptr;
    // Swapping with an empty vector frees the memory and marks the region unloaded; stats and trap
    // words are left as they are until the next Build.
    for (Region& r : s.regions) std::vector<uint8_t>().swap(r.host);
}

}  // namespace emu
