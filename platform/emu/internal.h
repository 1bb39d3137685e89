// Shared between the CPU core and the service marshalling of the emulator.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace emu {
namespace detail {

// One call of a service routine in progress: the guest's arguments, the
// host copies of its records, and what must be written back afterwards.
class Call {
  public:
    Call(const uint32_t regs[4], uint32_t sp) : sp_(sp) {
        for (int i = 0; i < 4; ++i) regs_[i] = regs[i];
    }
    // The next argument word: r0 to r3, then the stack.
    uint32_t Word();
    // The argument words read so far.
    const std::vector<uint32_t>& words() const { return words_; }
    // Marks the call as refused; the routine is not run.
    void Fail(const std::string& why);
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    // Zeroed host storage that lives until the call is over.
    void* Scratch(size_t bytes);
    // Run after the routine, last registered first.
    void After(std::function<void()> action) { after_.push_back(std::move(action)); }
    void Finish();

  private:
    uint32_t regs_[4];
    uint32_t sp_;
    unsigned next_ = 0;
    std::vector<uint32_t> words_;
    bool ok_ = true;
    std::string why_;
    std::vector<std::unique_ptr<uint64_t[]>> scratch_;
    std::vector<std::function<void()>> after_;
};

// ---- guest memory (RAM, heap and OS regions; never registers or traps) ----
// Host address of [addr, addr + len), or nullptr.
uint8_t* Host(uint32_t addr, uint32_t len);
// Bytes from addr to the end of its region (0 when outside every region).
uint32_t Tail(uint32_t addr);
// Guest address of a host pointer into guest memory.
bool Guest(const void* p, uint32_t* addr);
// Copies `len` bytes into the OS region slot of (group, index) and returns
// their guest address, or 0 when the slot is full: what a routine hands back
// from the OS's own memory. The copies of one call lie one after another (4-
// byte aligned); the next call of the same service reuses the slot, as a
// terminal OS reuses its static answer buffers.
const uint32_t kOsSlot = 0x1000;
// The end of the OS region holds the directory handles.
const uint32_t kOsDirArea = 0x400;
uint32_t OsCopy(unsigned group, unsigned index, const void* data, uint32_t len);

// ---- heap of _malloc ----
uint32_t HeapAlloc(uint32_t len);  // 0 when full
bool HeapFree(uint32_t addr);      // false: not a block of the heap
uint32_t HeapRealloc(uint32_t addr, uint32_t len, bool* bad);
void HeapReset();

// ---- directory handles: host _dir* behind guest handles ----
uint32_t DirHandle(void* dir);
void* DirFromHandle(uint32_t handle);
void DirRelease();  // the handle last passed to _CloseDir
void DirReset();

// ---- the service table ----
// Runs the routine of (group, index) for the call; returns r0.
typedef uint32_t (*Thunk)(Call& call);
Thunk ServiceThunk(unsigned group, unsigned index);
const char* ServiceName(unsigned group, unsigned index);
// The service being run (for the handle and OS-slot bookkeeping).
void SetCurrentService(unsigned group, unsigned index);
void CurrentService(unsigned* group, unsigned* index);

// Size of a record as the ARM7 lays it out (tests compare it with the
// image's own sizeof).
uint32_t GuestRecordSize(const char* name);

}  // namespace detail
}  // namespace emu
