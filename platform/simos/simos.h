// The simulated terminal OS: answers qzlib's service lookup on a Linux host.
//
// Files live below a flash root folder on the host, the clock follows the
// host clock from a settable start (or stands still for tests), the display
// is a monochrome framebuffer drawn with GNU Unifont plus a shadow of the
// text cells, and keys come from a queue. The serial port is unconnected,
// connected to a simulated digital level, or to a host serial device. Devices
// the host does not have (RFID, barcode, Bluetooth, Wi-Fi, GPRS) answer with
// failure codes; lights, sounds and other side effects are written to a
// device log.
//
// Not thread-safe: the terminal application runs on one thread.
#pragma once

#include <stdint.h>
#include <time.h>

#include <functional>
#include <string>
#include <vector>

namespace simos {

struct Config {
    std::string root;           // flash root; empty = "flash" in the current directory
    int cols = 20;              // text geometry: the screen is cols*8 x rows*16 pixels,
    int rows = 10;              //   at most 160 x 160
    time_t clock_start = 0;     // simulated local time at start; 0 = host local time
    bool clock_frozen = false;  // time moves only by AdvanceClock and _Sleep
    std::string font = "/usr/share/unifont/unifont.hex";
    std::string machine_sn = "QZ2026000001";
    std::string machine_type = "QZ-1000";
    // The serial port: a file of the simulated level's answers (see
    // ParseLevelScript), or a host serial device or pty; at most one.
    std::string level_file;
    std::string com_device;
};

// (Re)starts the OS: closes every open file, clears the screen, the key queue
// and the log. Returns false with a one-line reason when the font cannot be
// read or the root is not a usable folder.
bool Start(const Config& config, std::string* error);
const Config& CurrentConfig();

// Host path of the flash root.
const std::string& Root();

// ---- clock ----
// Local time of the simulated clock, seconds and milliseconds.
time_t Now();
uint64_t NowMs();
void SetClock(time_t local);
void AdvanceClock(uint64_t ms);
// Parses "YYYY-MM-DD HH:MM:SS" as the terminal's local calendar time, kept
// as seconds counted as if it were UTC, whatever the host's zone
// (clocktext.h).
bool ParseClock(const char* text, time_t* out);

// ---- keys ----
void PushKey(uint32_t raw);
void PushKeys(const std::vector<uint32_t>& raw);
size_t PendingKeys();
void ClearKeys();
// Called by _GetKeyExt when the queue is empty; it returns the next raw key
// (it may block, as the interactive front-end does). Without a provider an
// empty queue ends the process with a message: a test never hangs.
void SetKeyProvider(std::function<uint32_t()> provider);
// Called at every key wait, before a key is taken.
void SetWaitHook(std::function<void()> hook);

// ---- screen ----
int Width();
int Height();
bool Pixel(int x, int y);
struct TextScreen {
    int cols = 0, rows = 0;
    std::vector<std::string> text;     // GBK bytes per row, ' ' for empty
    std::vector<std::string> inverse;  // '#' where the cell shows inverse
};
// What is printed where. Cells with no text but with drawn pixels show a
// frame character: '-', '|' or '+'.
TextScreen Text();
// The text screen in UTF-8, framed, with a second line under each row that
// marks inverse cells with '^' when there are any.
std::string RenderText(const TextScreen& screen);
// GBK text in UTF-8; bytes that are no GBK character become '?'.
std::string GbkToUtf8(const std::string& gbk);
// Writes the framebuffer as a PNG, each pixel a scale x scale square.
bool WritePng(const std::string& path, int scale, std::string* error);

// ---- serial port ----
// The simulated digital level answers each request "GET/M/WI32/WI33" with
// the next answer of its list (after the list: silence). A level script has
// one answer per line; blank lines and "#" comments are ignored:
//   1432.5 25.43             reading in mm, sight distance in m (after 300 ms)
//   slow 7000 1432.5 25.43   the same answer after 7000 ms
//   silence                  no answer
//   garbage                  a line that is no measurement
//   partial 1432.5 25.43     the first word only, without a line end
//   raw TEXT                 TEXT and a line end
struct LevelAnswer {
    enum Kind { kReading, kSilence, kGarbage, kPartial, kRaw } kind = kReading;
    double reading_mm = 0;
    double distance_m = 0;
    uint64_t delay_ms = 0;
    std::string raw;
};
bool ParseLevelScript(const std::string& text, std::vector<LevelAnswer>* out, std::string* error);
// Connects the port to the simulated level with these answers.
bool SetLevelScript(const std::string& text, std::string* error);
size_t LevelAnswersLeft();

// ---- file faults ----
// One switch of faults in the flash's file system, so that tests and the
// harness can drive every writer down its failure path. Start() clears it.
//
// Mutating file operations are _Fwrite, _Fclose of a file opened for
// writing, _Remove, _Rename, _MkDir and _RmDir on a valid handle or path.
// They are counted in one place, in the order the program makes them, from
// 1 after the switch was last set or cleared; a fault that names an
// operation uses that count. A refused operation changes nothing on the
// flash and answers as the service does on failure: _Fwrite returns the
// bytes it did write (0 when refused whole), the others -1; a refused
// _Fclose still frees the handle.
struct FileFaults {
    // Every _Fopen fails, as when the terminal's file handles are used up.
    bool opens_fail = false;
    // Bytes that _Fwrite may still write, over all files; the write that
    // reaches the limit writes up to it and returns the short count, later
    // writes write nothing. -1: no limit.
    long write_budget = -1;
    // Free bytes of the flash. A write that would grow a file beyond them is
    // cut short, an _Fopen that would create a file fails when none are left,
    // and _GetFreeSpace reports them. Removing a file gives nothing back
    // while the fault is set. -1: the host's free space, no limit.
    long flash_free = -1;
    // The mutating operation of this number fails as a whole. 0: none.
    unsigned long fail_op = 0;
};
// Sets the faults and starts counting mutating operations from 0.
void SetFileFaults(const FileFaults& faults);
// No faults; the count starts from 0.
void ClearFileFaults();
// Mutating operations since the switch was last set or cleared.
unsigned long MutatingFileOps();

// ---- device log ----
const std::vector<std::string>& Log();
void ClearLog();

// ---- power cut ----
// Operations that change the flash: the mutating file operations of the
// file faults above (a write, the close of a file opened for writing, a
// remove, a rename, a folder made or removed), passing the same one place.
// They are counted from Start (MutationCount). Armed with `at` (from 1; 0 disarms), the at-th
// of them after the arming stops the run dead,
// as if the battery fell out: that operation does not happen, except that a
// write first puts down `partial` bytes of its data (0: none; more than it
// has: all). Then the handler runs (it must not return), else the process
// ends at once with kPowerCutExit, leaving the flash root as it was at that
// moment. Start disarms the switch and clears the count; the handler stays.
const int kPowerCutExit = 86;
void ArmPowerCut(uint64_t at, long partial);
void DisarmPowerCut();
uint64_t MutationCount();
void SetPowerCutHandler(void (*handler)());
// Called at every change of the flash before it is made and before the
// switch looks at it, with the number MutationCount gives once it is counted
// and whether it is a write (only a write can be torn). A hook that arms the
// switch with `at` 1 cuts this very change. nullptr: none.
typedef void (*ChangeHook)(uint64_t n, bool write);
void SetChangeHook(ChangeHook hook);
// Copies the flash root as it is now into the folder `to` (which must not
// exist) and goes on with the copy: the root becomes `to`, and every open
// file is reopened there at the position it had, so that a forked process
// changes nothing of its parent's flash. Open folder listings go on reading
// the old folder. False with a reason when the copy or a reopening fails.
bool MoveToCopy(const std::string& to, std::string* error);

// ---- seams for tests ----
// Replaces the answer of the service lookup (nullptr restores the OS's own).
typedef void* (*LookupHook)(unsigned group, unsigned index);
void SetLookupHook(LookupHook hook);
// The OS's own routine for (group, index); never null for a listed service.
void* Routine(unsigned group, unsigned index);

// The register file standing in for the microcontroller's registers. Models
// of devices claim an address range; other addresses behave as plain memory.
// Every write is recorded.
struct RegWrite {
    uint32_t addr;
    uint32_t value;
    int width;  // 16 or 32
};
struct RegDevice {
    uint32_t base = 0, size = 0;
    std::function<uint32_t(uint32_t addr, int width)> read;
    std::function<void(uint32_t addr, uint32_t value, int width)> write;
};
void AttachRegDevice(const RegDevice& device);
void DetachRegDevices();
const std::vector<RegWrite>& RegWrites();
void ClearRegWrites();
bool IrqMasked();

}  // namespace simos
