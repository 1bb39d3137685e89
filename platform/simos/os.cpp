// Service lookup, clock, keys, strings and memory, devices the host does not
// have, and the register file of the simulated terminal OS.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <map>
#include <thread>
#include <type_traits>

#include "clocktext.h"
#include "flashpath.h"
#include "internal.h"
#include "norflash.h"
#include "pins.h"
#include "qzlib.h"
#include "svcseam.h"

namespace simos {

namespace {

// The service table is indexed by group and then index; Routine returns null for any pair outside
// these bounds instead of indexing past the array.
const unsigned kGroups = 16;
const unsigned kIndexes = 64;

// All of the OS's mutable state lives in this one record, so Start can reset it field by field.
// The exception is shutdown_time, which lies outside it and keeps its value across a Start.
struct State {
    Config config;
    std::string root;
    // Null until BuildTable runs; after that each slot named in services.def holds either a real
    // routine or an Absent stub.
    void* table[kGroups][kIndexes] = {};
    // When set, qz_os_lookup hands every lookup to it and does not consult the table at all.
    LookupHook hook = nullptr;
    // Clock: simulated ms = base_ms + elapsed host ms (or manual ms when frozen).
    uint64_t base_ms = 0;
    std::chrono::steady_clock::time_point host_start;
    // Added to the host's elapsed time when the clock runs, and the whole elapsed time when it is
    // frozen; only AdvanceClock raises it.
    uint64_t manual_ms = 0;
    // GetTickCount counts from here; Start zeroes it together with the elapsed time, so ticks
    // begin at 0.
    uint64_t boot_ms = 0;
    // Keys queued by PushKey are consumed first-in first-out by GetKeyExtR before key_provider is
    // asked.
    std::deque<uint32_t> keys;
    std::function<uint32_t()> key_provider;
    // Runs at the start of every key wait, before any queued key is taken.
    std::function<void()> wait_hook;
    std::vector<std::string> log;
    std::vector<RegDevice> reg_devices;
    // Plain register values by address, for addresses that no attached device covers; an address
    // never written reads as 0.
    std::map<uint32_t, uint32_t> regs;
    // Every register write in order, including those a device handled.
    std::vector<RegWrite> reg_writes;
    bool irq_masked = false;
};

// A function-local static, so the state is built on its first use. That can happen before Start,
// for example when a lookup hook is set early.
State& S() {
    static State state;
    return state;
}

// In the running mode this is host milliseconds since Start plus manual_ms. SetClock changes
// base_ms and never this value, so GetTickCount is not moved by setting the clock.
uint64_t ElapsedMs() {
    State& s = S();
    if (s.config.clock_frozen) return s.manual_ms;
    auto d = std::chrono::steady_clock::now() - s.host_start;
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(d).count() + s.manual_ms;
}

// Start stores host local wall time as if it were UTC, via timegm of localtime. Reading it back
// with gmtime gives that wall time with no zone shift.
struct tm NowTm() {
    time_t t = Now();
    struct tm tmv;
    gmtime_r(&t, &tmv);  // the simulated clock counts local time directly
    return tmv;
}

// Reads up to three numbers separated by anything that is not a digit.
int ReadNumbers(const char* text, long out[], int most) {
    // Reads up to `most` numbers, not only three, because SetDateTimeR asks for six. A '-' counts
    // as a separator, so "-5" reads as 5. For "12:34:56" it returns 3 with 12, 34 and 56.
    int n = 0;
    const char* p = text;
    while (p && *p && n < most) {
        while (*p && (*p < '0' || *p > '9')) ++p;
        if (!*p) break;
        char* end;
        out[n++] = strtol(p, &end, 10);
        p = end;
    }
    return n;
}

// timegm normalizes fields out of range, so a seconds value of 60 rolls into the next minute
// before the clock is set.
void SetCalendar(struct tm tmv) {
    time_t t = timegm(&tmv);
    SetClock(t);
}

// ---- routines that answer for devices the host does not have ----

template <class R>
R Failure() {
    // The failure value of each result type: nothing for void, nullptr for pointers, -1 for signed
    // types, and 0 for unsigned types and bool.
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        return nullptr;
    } else if constexpr (std::is_signed_v<R>) {
        return (R)-1;
    } else {
        return (R)0;
    }
}

// Stub for a service with no implementation. It logs "absent service G/I" and returns Failure of
// the wrapper's result type, so the application sees an error instead of a crash.
template <unsigned G, unsigned I, class R, class... A>
R Absent(A...) {
    char event[64];
    snprintf(event, sizeof event, "absent service %u/%u", G, I);
    detail::LogEvent(event);
    return Failure<R>();
}

// Only the type of the null pointer passed in matters. It lets the compiler deduce R and A from
// the wrapper's declaration, which yields a stub whose signature matches the wrapper exactly.
template <unsigned G, unsigned I, class R, class... A>
void* AbsentFor(R (*)(A...)) {
    return (void*)&Absent<G, I, R, A...>;
}

// An implementation must have exactly the wrapper's type.

void Logged(const char* event) { detail::LogEvent(event); }

// ---- clock services ----
void GetTimeR(char* time, char div) {
    // With a separator the caller's buffer needs 9 bytes, as in "08:05:09" plus the terminator;
    // without one it needs 7.
    struct tm t = NowTm();
    if (div)
        sprintf(time, "%02d%c%02d%c%02d", t.tm_hour, div, t.tm_min, div, t.tm_sec);
    else
        sprintf(time, "%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
}
void GetDateR(char* date, char div) {
    struct tm t = NowTm();
    if (div)
        sprintf(date, "%04d%c%02d%c%02d", t.tm_year + 1900, div, t.tm_mon + 1, div, t.tm_mday);
    else
        sprintf(date, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}
// The time is written where the date and its trailing space end. With '-' and ':' the result is
// "YYYY-MM-DD HH:MM:SS", 19 characters plus the terminator.
void GetDateTimeR(char* out, char d1, char d2) {
    GetDateR(out, d1);
    strcat(out, " ");
    GetTimeR(out + strlen(out), d2);
}
// Keeps today's date and replaces only the time of day. Text with fewer than three numbers is
// ignored without any log entry.
void SetTimeR(char* text) {
    long v[3];
    if (ReadNumbers(text, v, 3) != 3) return;
    struct tm t = NowTm();
    t.tm_hour = (int)v[0];
    t.tm_min = (int)v[1];
    t.tm_sec = (int)v[2];
    SetCalendar(t);
    detail::LogEvent(std::string("clock time set to ") + text);
}
// The date follows the tm convention: years since 1900, months 0 to 11.
void SetDateR(char* text) {
    long v[3];
    if (ReadNumbers(text, v, 3) != 3) return;
    struct tm t = NowTm();
    t.tm_year = (int)v[0];
    t.tm_mon = (int)v[1];
    t.tm_mday = (int)v[2];
    SetCalendar(t);
    detail::LogEvent(std::string("clock date set to ") + text);
}
void SetDateTimeR(char* text) {
    long v[6];
    if (ReadNumbers(text, v, 6) != 6) return;
    // Starts from a zeroed tm, so nothing from the current date survives; all six fields come from
    // the text.
    struct tm t = {};
    t.tm_year = (int)v[0];
    t.tm_mon = (int)v[1];
    t.tm_mday = (int)v[2];
    t.tm_hour = (int)v[3];
    t.tm_min = (int)v[4];
    t.tm_sec = (int)v[5];
    SetCalendar(t);
}
uint8 GetWeekR() { return (uint8)NowTm().tm_wday; }
uint8 GetDayR() { return (uint8)NowTm().tm_mday; }
// Months are 0 to 11 and GetYearR returns years since 1900, matching what SetDateR accepts.
uint8 GetMonthR() { return (uint8)NowTm().tm_mon; }
uint32 GetYearR() { return (uint32)NowTm().tm_year; }
uint8 GetSecR() { return (uint8)NowTm().tm_sec; }
uint8 GetMinR() { return (uint8)NowTm().tm_min; }
uint8 GetHourR() { return (uint8)NowTm().tm_hour; }
// Truncated to 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7 days.
uint32 GetTickCountR() { return (uint32)(ElapsedMs() - S().boot_ms); }
// With a frozen clock, sleeping only advances simulated time and returns at once, so runs are
// repeatable and take no host time.
void SleepR(uint32 ms) {
    if (S().config.clock_frozen)
        AdvanceClock(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
uint32 GetStartTimeR() { return 0; }

// ---- keys ----
uint32 GetKeyExtR() {
    State& s = S();
    if (s.wait_hook) s.wait_hook();
    // Once the queue is empty the provider answers each further wait. With no provider the process
    // aborts rather than blocking forever.
    if (s.keys.empty()) {
        if (!s.key_provider) {
            fprintf(stderr, "simulated terminal: waiting for a key, but no key is left\n");
            abort();
        }
        return s.key_provider();
    }
    uint32 key = s.keys.front();
    s.keys.pop_front();
    return key;
}
// Polls for a key pressed right now. Queued keys are the ones the user
// presses later, at the waits for them, so they are never pending here and
// discarding pending keys leaves a key script whole.
uint32 ReadKeyR() { return 0; }

// ---- system ----
void BeepR() { Logged("beep"); }
void OpenRedLightR() { Logged("red light on"); }
void CloseRedLightR() { Logged("red light off"); }
void OpenGreenLightR() { Logged("green light on"); }
void CloseGreenLightR() { Logged("green light off"); }
void OpenLcdBackLightR() { Logged("screen backlight on"); }
void CloseLcdBackLightR() { Logged("screen backlight off"); }
void OpenKeyBackLightR() { Logged("key backlight on"); }
void CloseKeyBackLightR() { Logged("key backlight off"); }
void OpenFlashLightR() { Logged("flash light on"); }
void CloseFlashLightR() { Logged("flash light off"); }
void SoundOnR() { Logged("sound on"); }
void SoundOffR() { Logged("sound off"); }
void SetBeepOnOffR(uint8 on) { Logged(on ? "beep enabled" : "beep disabled"); }
// The caller's buffers are the terminal's fixed ones: at most 20 characters.
void GetMachineSnR(char* sn) { snprintf(sn, 21, "%s", S().config.machine_sn.c_str()); }
void GetSysVerR(char* ver, char* when) {
    snprintf(ver, 21, "%s", S().config.machine_type.c_str());
    strcpy(when, "2026-12-11");
}
uint32 GetMbtR() { return 100; }  // battery: full
uint32 GetSbtR() { return 100; }
// Shared by both setters.
uint32 shutdown_time = 0;
uint32 GetShutDonwTimeR() { return shutdown_time; }
void SetShutDonwTimeR(uint32 t) { shutdown_time = t; }
void SetShutDownTimeExR(uint32 t) { shutdown_time = t; }
void ResetR() { Logged("reset"); }
void ShutDownPowerR() { Logged("power off"); }

// ---- strings and memory: the standard functions ----
void StrcatR(char* a, const char* b) { strcat(a, b); }
void StrncatR(char* a, const char* b, size_t n) { strncat(a, b, n); }
int MemcmpR(const char* a, const char* b, size_t n) { return memcmp(a, b, n); }
int StrcmpR(const char* a, const char* b) { return strcmp(a, b); }
int StrncmpR(const char* a, const char* b, size_t n) { return strncmp(a, b, n); }
size_t StrxfrmR(char* a, const char* b, size_t n) { return strxfrm(a, b, n); }
char* StrchrR(const char* a, char c) { return (char*)strchr(a, c); }
size_t StrcspnR(const char* a, const char* b) { return strcspn(a, b); }
char* StrpbrkR(const char* a, const char* b) { return (char*)strpbrk(a, b); }
char* StrrchrR(const char* a, int c) { return (char*)strrchr(a, c); }
char* StrstrR(const char* a, const char* b) { return (char*)strstr(a, b); }
void* MemsetR(void* p, int c, size_t n) { return memset(p, c, n); }
size_t StrlenR(const char* a) { return strlen(a); }
char* StrcpyR(char* a, const char* b) { return strcpy(a, b); }
char* StrncpyR(char* a, const char* b, size_t n) { return strncpy(a, b, n); }
void* MemcpyR(void* a, const void* b, size_t n) { return memcpy(a, b, n); }
void* MallocR(size_t n) { return malloc(n); }
void FreeR(void* p) { free(p); }
void* ReallocR(void* p, unsigned n) { return realloc(p, n); }
// The terminal's unsigned long is 32 bits: a number beyond them gives
// 0xFFFFFFFF there (also negated), not what is left of a 64-bit value.
unsigned StrtoulR(const char* s, char** end, int base) {
    const char* p = s;
    while (isspace((unsigned char)*p)) ++p;
    const bool negative = *p == '-';
    // errno is cleared so that only this call's ERANGE counts. Parsing starts from s, not p, so
    // *end is set relative to the caller's string.
    errno = 0;
    unsigned long long v = strtoull(s, end, base);
    // strtoull negates a value with a leading '-', so this recovers the digits' size. "-1" gives v
    // = 2^64-1 and a magnitude of 1, and the result is 0xFFFFFFFF. "4294967296" has a magnitude
    // over 0xFFFFFFFF and is clamped.
    unsigned long long magnitude = negative ? 0ULL - v : v;
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    return (unsigned)v;
}
char* StrtokR(char* s, const char* d) { return strtok(s, d); }

// ---- RFID: the record of the password check reaches the OS; no reader ----
uint16 RfidCheckPwdR(uint8* record) {
    // The record must hold at least two bytes; only those two are logged before the call reports
    // failure.
    char event[80];
    snprintf(event, sizeof event, "rfid password check type %u address %u: no reader", record[0],
             record[1]);
    detail::LogEvent(event);
    return 0xFFFF;
}

// First every slot listed in services.def gets its Absent stub, then the real routines overwrite
// their slots. Reversing the two steps would replace the real routines with stubs. A slot not
// listed stays null, and qz_os_lookup aborts on it.
void BuildTable() {
    State& s = S();
    memset(s.table, 0, sizeof s.table);
// Builds a null pointer of the wrapper's own type only to pass its signature to AbsentFor. Special
// wrappers get stubs the same way.
#define SVC(group, index, result, name, params, args) \
    s.table[group][index] = AbsentFor<group, index>((decltype(&name))nullptr);
#define SVCX SVC
#include "services.def"
    // The special wrappers' routines that take a record instead of the
    // wrapper's own arguments.
    detail::Register(qzsvc::_RfidCheckPwd, (void*)&RfidCheckPwdR);

    detail::Impl<qzsvc::_GetTime>(&GetTimeR);
    detail::Impl<qzsvc::_GetDate>(&GetDateR);
    detail::Impl<qzsvc::_SetTime>(&SetTimeR);
    detail::Impl<qzsvc::_SetDate>(&SetDateR);
    detail::Impl<qzsvc::_GetWeek>(&GetWeekR);
    detail::Impl<qzsvc::_GetDay>(&GetDayR);
    detail::Impl<qzsvc::_GetMonth>(&GetMonthR);
    detail::Impl<qzsvc::_GetYear>(&GetYearR);
    detail::Impl<qzsvc::_GetDateTime>(&GetDateTimeR);
    detail::Impl<qzsvc::_SetDateTime>(&SetDateTimeR);
    detail::Impl<qzsvc::_GetSec>(&GetSecR);
    detail::Impl<qzsvc::_GetMin>(&GetMinR);
    detail::Impl<qzsvc::_GetHour>(&GetHourR);
    detail::Impl<qzsvc::_GetTickCount>(&GetTickCountR);
    detail::Impl<qzsvc::_Sleep>(&SleepR);
    detail::Impl<qzsvc::_GetStartTime>(&GetStartTimeR);

    detail::Impl<qzsvc::_GetKeyExt>(&GetKeyExtR);
    detail::Impl<qzsvc::_OpenRedLight>(&OpenRedLightR);
    detail::Impl<qzsvc::_CloseRedLight>(&CloseRedLightR);
    detail::Impl<qzsvc::_OpenGreenLight>(&OpenGreenLightR);
    detail::Impl<qzsvc::_CloseGreenLight>(&CloseGreenLightR);
    detail::Impl<qzsvc::_GetShutDonwTime>(&GetShutDonwTimeR);
    detail::Impl<qzsvc::_SetShutDonwTime>(&SetShutDonwTimeR);
    detail::Impl<qzsvc::_SetBeepOnOff>(&SetBeepOnOffR);
    detail::Impl<qzsvc::_GetMbt>(&GetMbtR);
    detail::Impl<qzsvc::_GetSbt>(&GetSbtR);
    detail::Impl<qzsvc::_ShutDownPower>(&ShutDownPowerR);
    detail::Impl<qzsvc::_Beep>(&BeepR);
    detail::Impl<qzsvc::_OpenLcdBackLight>(&OpenLcdBackLightR);
    detail::Impl<qzsvc::_CloseLcdBackLight>(&CloseLcdBackLightR);
    detail::Impl<qzsvc::_OpenKeyBackLight>(&OpenKeyBackLightR);
    detail::Impl<qzsvc::_CloseKeyBackLight>(&CloseKeyBackLightR);
    detail::Impl<qzsvc::_OpenFlashLight>(&OpenFlashLightR);
    detail::Impl<qzsvc::_CloseFlashLight>(&CloseFlashLightR);
    detail::Impl<qzsvc::_ReadKey>(&ReadKeyR);
    detail::Impl<qzsvc::_GetSysVer>(&GetSysVerR);
    detail::Impl<qzsvc::_GetMachineSn>(&GetMachineSnR);
    detail::Impl<qzsvc::_Reset>(&ResetR);
    detail::Impl<qzsvc::_SoundOn>(&SoundOnR);
    detail::Impl<qzsvc::_SoundOff>(&SoundOffR);
    detail::Impl<qzsvc::_SetShutDownTimeEx>(&SetShutDownTimeExR);

    detail::Impl<qzsvc::_strcat>(&StrcatR);
    detail::Impl<qzsvc::_strncat>(&StrncatR);
    detail::Impl<qzsvc::_memcmp>(&MemcmpR);
    detail::Impl<qzsvc::_strcmp>(&StrcmpR);
    detail::Impl<qzsvc::_strncmp>(&StrncmpR);
    detail::Impl<qzsvc::_strxfrm>(&StrxfrmR);
    detail::Impl<qzsvc::_strchr>(&StrchrR);
    detail::Impl<qzsvc::_strcspn>(&StrcspnR);
    detail::Impl<qzsvc::_strpbrk>(&StrpbrkR);
    detail::Impl<qzsvc::_strrchr>(&StrrchrR);
    detail::Impl<qzsvc::_strstr>(&StrstrR);
    detail::Impl<qzsvc::QZ_MEMSET>(&MemsetR);
    detail::Impl<qzsvc::_strlen>(&StrlenR);
    detail::Impl<qzsvc::_strcpy>(&StrcpyR);
    detail::Impl<qzsvc::_strncpy>(&StrncpyR);
    detail::Impl<qzsvc::_memcpy>(&MemcpyR);
    detail::Impl<qzsvc::_malloc>(&MallocR);
    detail::Impl<qzsvc::_free>(&FreeR);
    detail::Impl<qzsvc::_realloc>(&ReallocR);
    detail::Impl<qzsvc::_strtoul>(&StrtoulR);
    detail::Impl<qzsvc::_strtok>(&StrtokR);

    // The other modules register through detail::Register into the same table, so they too must
    // run after the stubs are placed.
    detail::RegisterFiles();
    detail::RegisterDisplay();
    detail::RegisterTables();
    detail::RegisterSerial();
}

}  // namespace

namespace detail {

void LogEvent(const std::string& event) { S().log.push_back(event); }

// Both copies of the root are updated so that Root() and CurrentConfig() agree after MoveToCopy.
void SetRoot(const std::string& root) {
    S().root = root;
    S().config.root = root;
}

// Replaces whatever the slot held, whether a stub or an earlier routine.
void Register(qzsvc::Id service, void* routine) {
    S().table[qzsvc::Group(service)][qzsvc::Index(service)] = routine;
}

}  // namespace detail

bool Start(const Config& config, std::string* error) {
    State& s = S();
    // The geometry is checked before any module is reset, so bad geometry fails without touching
    // files, display or serial state.
    s.config = config;
    s.root = config.root.empty() ? std::string(flashpath::kDefaultRoot) : config.root;
    if (config.cols < 1 || config.rows < 1 || config.cols * 8 > 160 || config.rows * 16 > 160) {
        *error = "screen geometry must fit 160 x 160 pixels (at most 20 columns and 10 rows)";
        return false;
    }
    // The flash root must exist before ResetFiles and the display and serial resets run.
    if (!flashpath::EnsureRoot(s.root, error)) return false;
    if (!detail::ResetDisplay(config, error)) return false;
    detail::ResetFiles();
    detail::ResetPowerCut();
    if (!detail::ResetSerial(config, error)) return false;
    // Zeroing the elapsed time and boot_ms together makes both NowMs and GetTickCount start from
    // this moment.
    s.host_start = std::chrono::steady_clock::now();
    s.manual_ms = 0;
    time_t start = config.clock_start;
    // A clock_start of 0 means the host's local wall time, stored as a UTC count so that gmtime
    // reads it back unchanged.
    if (start == 0) {
        time_t host = time(nullptr);
        struct tm local;
        localtime_r(&host, &local);
        start = timegm(&local);
    }
    s.base_ms = (uint64_t)start * 1000;
    s.boot_ms = 0;
    s.keys.clear();
    s.key_provider = nullptr;
    s.wait_hook = nullptr;
    s.log.clear();
    s.hook = nullptr;
    s.reg_devices.clear();
    s.regs.clear();
    s.reg_writes.clear();
    s.irq_masked = false;
    frontsize = 16;
    // Rebuilt on every Start, so routines registered or hooks installed before this point do not
    // survive it.
    BuildTable();
    // Device models behind the register file, fresh on every start.
    detail::AttachPins();
    detail::AttachNorFlash();
    return true;
}

const Config& CurrentConfig() { return S().config; }
const std::string& Root() { return S().root; }

time_t Now() { return (time_t)(NowMs() / 1000); }
uint64_t NowMs() { return S().base_ms + ElapsedMs(); }
// Chosen so NowMs returns local*1000 right now. With an elapsed time of 5000 ms and local = 1000,
// base_ms = 995000 and NowMs = 995000 + 5000 = 1000000. Unsigned wraparound cancels out in the
// sum.
void SetClock(time_t local) {
    State& s = S();
    s.base_ms = (uint64_t)local * 1000 - ElapsedMs();
}
// When the clock runs, this shifts simulated time forward on top of host time.
void AdvanceClock(uint64_t ms) { S().manual_ms += ms; }

bool ParseClock(const char* text, time_t* out) { return clocktext::ParseClockAsUtc(text, out); }

void PushKey(uint32_t raw) { S().keys.push_back(raw); }
void PushKeys(const std::vector<uint32_t>& raw) {
    for (uint32_t k : raw) PushKey(k);
}
size_t PendingKeys() { return S().keys.size(); }
void ClearKeys() { S().keys.clear(); }
void SetKeyProvider(std::function<uint32_t()> provider) { S().key_provider = std::move(provider); }
void SetWaitHook(std::function<void()> hook) { S().wait_hook = std::move(hook); }

const std::vector<std::string>& Log() { return S().log; }
void ClearLog() { S().log.clear(); }

void SetLookupHook(LookupHook hook) { S().hook = hook; }
// Before the first Start every slot is null.
void* Routine(unsigned group, unsigned index) {
    if (group >= kGroups || index >= kIndexes) return nullptr;
    return S().table[group][index];
}

void AttachRegDevice(const RegDevice& device) { S().reg_devices.push_back(device); }
void DetachRegDevices() { S().reg_devices.clear(); }
const std::vector<RegWrite>& RegWrites() { return S().reg_writes; }
void ClearRegWrites() { S().reg_writes.clear(); }
bool IrqMasked() { return S().irq_masked; }

}  // namespace simos

using simos::S;

namespace {

// The first attached device whose range holds addr wins, so attachment order settles overlaps.
// Comparing addr - base with size avoids overflowing base + size near the top of the address
// space.
simos::RegDevice* DeviceAt(uint32_t addr) {
    for (auto& d : S().reg_devices)
        if (addr >= d.base && addr - d.base < d.size) return &d;
    return nullptr;
}

uint32_t RegRead(uint32_t addr, int width) {
    // A device answers both reads and writes for its whole range; the plain register map is never
    // consulted for it.
    if (simos::RegDevice* d = DeviceAt(addr)) return d->read(addr, width);
    auto it = S().regs.find(addr);
    return it == S().regs.end() ? 0 : it->second;
}

void RegWrite(uint32_t addr, uint32_t v, int width) {
    // Recorded before dispatch, so the history shows device writes too.
    S().reg_writes.push_back({addr, v, width});
    if (simos::RegDevice* d = DeviceAt(addr)) {
        d->write(addr, v, width);
        return;
    }
    // The full value is stored whatever the width; a 16-bit read of the address then returns its
    // low half.
    S().regs[addr] = v;
}

}  // namespace

extern "C" void* qz_os_lookup(unsigned group, unsigned index) {
    // The hook's answer is returned as is, even a null one, with no abort.
    if (S().hook) return S().hook(group, index);
    void* routine = simos::Routine(group, index);
    if (!routine) {
        fprintf(stderr, "simulated terminal: no service %u/%u\n", group, index);
        abort();
    }
    return routine;
}

extern "C" uint32_t qz_reg_read32(uint32_t addr) { return RegRead(addr, 32); }
extern "C" void qz_reg_write32(uint32_t addr, uint32_t v) { RegWrite(addr, v, 32); }
extern "C" uint16_t qz_reg_read16(uint32_t addr) { return (uint16_t)RegRead(addr, 16); }
extern "C" void qz_reg_write16(uint32_t addr, uint16_t v) { RegWrite(addr, v, 16); }
// Only records the flag for IrqMasked; no interrupt is delivered or held back here.
extern "C" void qz_irq_mask(int on) { S().irq_masked = on != 0; }
