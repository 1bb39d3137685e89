// The services as the emulated guest reaches them: for every line of
// qzlib/services.def, a thunk that takes the routine's arguments from the
// guest's registers and stack by its signature, translates pointers and
// records, runs the simulated OS's routine and hands its result back in r0.
#include <stdio.h>
#include <string.h>

#include <map>
#include <tuple>
#include <type_traits>
#include <utility>

#include "emu.h"
#include "internal.h"
#include "qzlib.h"
#include "simos.h"
#include "svcseam.h"

namespace emu {
namespace detail {

// ---- Call ----

uint32_t Call::Word() {
    uint32_t v = 0;
    unsigned n = next_++;
    if (n < 4) {
        v = regs_[n];
        words_.push_back(v);
        return v;
    }
    uint32_t at = sp_ + 4 * (n - 4);
    const uint8_t* p = Host(at, 4);
    if (!p) {
        char text[96];
        snprintf(text, sizeof text, "argument %u on the stack at 0x%08X is outside memory", n + 1,
                 at);
        Fail(text);
    } else {
        memcpy(&v, p, 4);
    }
    words_.push_back(v);
    return v;
}

void Call::Fail(const std::string& why) {
    if (ok_) why_ = why;
    ok_ = false;
}

void* Call::Scratch(size_t bytes) {
    scratch_.emplace_back(new uint64_t[(bytes + 7) / 8]());
    return scratch_.back().get();
}

void Call::Finish() {
    for (auto it = after_.rbegin(); it != after_.rend(); ++it) (*it)();
    after_.clear();
}

namespace {

unsigned cur_group = 0, cur_index = 0;

std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

uint32_t ReadGuest32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// ---- records that cross the interface, field by field ----
//
// The guest lays a record out as the ARM7 does (every field at its natural
// alignment, at most 4); the host copy is the host's own struct. Pointer
// fields are translated, function pointers (guest code) reach the host as
// null, and after the routine the scalar fields and any pointer the routine
// set into guest memory are written back.

template <class T>
struct IsRecord : std::false_type {};
#define QZ_RECORD(T) \
    template <>      \
    struct IsRecord<T> : std::true_type {};
QZ_RECORD(WINDOWS)
QZ_RECORD(_GuiStrStru)
QZ_RECORD(_GuiMenuStru)
QZ_RECORD(_GuiLisStru)
QZ_RECORD(_GuiLisStruEx)
QZ_RECORD(_DBListStr)
QZ_RECORD(_GuiInputBoxStru)
QZ_RECORD(_ProGressBar)
QZ_RECORD(_PicStru)
QZ_RECORD(t9PY_index)
#undef QZ_RECORD

template <class F>
void Fields(WINDOWS& r, F& f) {
    f(r.left), f(r.top), f(r.width), f(r.hight), f(r.title), f(r.state);
}
template <class F>
void Fields(_GuiStrStru& r, F& f) {
    f(r.x), f(r.y), f(r.x1), f(r.y1), f(r.color), f(r.str), f(r.lpCaption), f(r.itype);
}
template <class F>
void Fields(_GuiMenuStru& r, F& f) {
    f(r.win), f(r.left), f(r.top), f(r.title), f(r.no), f(r.str), f(r.key), f(r.Function),
        f(r.FunctionEx);
}
template <class F>
void Fields(_GuiLisStru& r, F& f) {
    f(r.win), f(r.x), f(r.y), f(r.isRt), f(r.with), f(r.MaxNum), f(r.no), f(r.title), f(r.str);
}
template <class F>
void Fields(_GuiLisStruEx& r, F& f) {
    f(r.win), f(r.x), f(r.y), f(r.isRt), f(r.with), f(r.MaxNum), f(r.no), f(r.title), f(r.str),
        f(r.defbar);
}
template <class F>
void Fields(_DBListStr& r, F& f) {
    f(r.x), f(r.y), f(r.isRt), f(r.with), f(r.MaxNum), f(r.no), f(r.title), f(r.str), f(r.defbar),
        f(r.Function), f(r.type), f(r.fieldname), f(r.condition), f(r.Contect);
}
template <class F>
void Fields(_GuiInputBoxStru& r, F& f) {
    f(r.top), f(r.left), f(r.width), f(r.hight), f(r.caption), f(r.context), f(r.type),
        f(r.tabindex), f(r.datelen), f(r.keyUpDown), f(r.IsClear);
}
template <class F>
void Fields(_ProGressBar& r, F& f) {
    f(r.win), f(r.top), f(r.left), f(r.width), f(r.hight), f(r.max), f(r.min), f(r.value),
        f(r.caption), f(r.tabindex), f(r.Function), f(r.stepPt), f(r.step);
}
template <class F>
void Fields(_PicStru& r, F& f) {
    f(r.x), f(r.y), f(r.dat), f(r.hno), f(r.lno), f(r.diff);
}
template <class F>
void Fields(t9PY_index& r, F& f) {
    f(r.t9PY_T9), f(r.PY), f(r.PY_mb);
}

// Places fields as the ARM7 does.
struct Layout {
    uint32_t offset = 0, align = 1;
    uint32_t Place(uint32_t size, uint32_t al) {
        offset = (offset + al - 1) / al * al;
        uint32_t at = offset;
        offset += size;
        if (al > align) align = al;
        return at;
    }
    uint32_t Size() const { return (offset + align - 1) / align * align; }
};

template <class T>
constexpr uint32_t GuestSize() {
    if constexpr (std::is_pointer_v<T>)
        return 4;
    else
        return sizeof(T);
}

struct Sizer {
    Layout layout;
    template <class U>
    void operator()(U& field) {
        if constexpr (std::is_array_v<U>) {
            for (auto& element : field) (*this)(element);
        } else {
            uint32_t size = GuestSize<U>();
            layout.Place(size, size < 4 ? size : 4);
        }
    }
};

template <class T>
uint32_t RecordSize() {
    T probe{};
    Sizer sizer;
    Fields(probe, sizer);
    return sizer.layout.Size();
}

template <class T>
T* ConvertPointer(Call& call, uint32_t guest, bool strict);
template <class T>
uint32_t Export(Call& call, T* host);

// A record field of type char** is a list of texts; its length is not in
// the record, so the host sees as many entries as a list can have (its
// counts are 8-bit), those past the end of the guest's memory null.
const uint32_t kTextListMax = 255;

// Guest pointers in a row at `guest` (`count` of them, fewer when the
// guest's memory ends first) as host pointers. After the routine, every
// entry it changed goes back to the guest, exported when it points at the
// host's own memory; the others keep the guest's words as they were.
template <class P>
P* PointerSlots(Call& call, uint32_t guest, uint32_t count, bool strict) {
    if (!Host(guest, 4)) {
        if (strict) call.Fail("pointer argument " + Hex(guest) + " is outside memory");
        return nullptr;
    }
    uint8_t* slots = Host(guest, 4);
    uint32_t n = Tail(guest) / 4 < count ? Tail(guest) / 4 : count;
    P* host = (P*)call.Scratch(count * sizeof(P));
    P* before = (P*)call.Scratch(count * sizeof(P));
    using Pointee = std::remove_pointer_t<P>;
    if constexpr (std::is_function_v<Pointee>) {
        return host;  // guest code: the host cannot call it, and nothing goes back
    } else {
        for (uint32_t i = 0; i < n; ++i)
            before[i] = host[i] = ConvertPointer<Pointee>(call, ReadGuest32(slots + 4 * i), false);
        call.After([&call, host, before, slots, n] {
            for (uint32_t i = 0; i < n; ++i) {
                if (host[i] == before[i]) continue;
                uint32_t g = Export(call, host[i]);
                memcpy(slots + 4 * i, &g, 4);
            }
        });
        return host;
    }
}

// Walks a record's fields between the guest's bytes at `base` and a host
// copy: `in` fills the host copy; otherwise the host copy is written back,
// its pointers only where they differ from `before` (the copy as read in;
// null: all of them, for a record the OS hands out).
struct FieldIo {
    Call& call;
    uint8_t* base;
    bool in;
    const uint8_t* host;
    const uint8_t* before;
    Layout layout;

    FieldIo(Call& c, uint8_t* b, bool reading, const uint8_t* h = nullptr,
            const uint8_t* old = nullptr)
        : call(c), base(b), in(reading), host(h), before(old) {}

    template <class T>
    void operator()(T& field) {
        if constexpr (std::is_array_v<T>) {
            for (auto& element : field) (*this)(element);
        } else if constexpr (std::is_pointer_v<T>) {
            using Pointee = std::remove_pointer_t<T>;
            uint8_t* at = base + layout.Place(4, 4);
            if constexpr (std::is_function_v<Pointee>) {
                if (in) field = nullptr;  // guest code: the host cannot call it
            } else if (in) {
                uint32_t guest = ReadGuest32(at);
                if constexpr (std::is_same_v<std::remove_cv_t<Pointee>, char*>)
                    field =
                        guest ? (T)PointerSlots<char*>(call, guest, kTextListMax, false) : nullptr;
                else
                    field = ConvertPointer<Pointee>(call, guest, false);
            } else {
                if (before) {
                    T old;
                    memcpy(&old, before + ((const uint8_t*)&field - host), sizeof old);
                    if (old == field) return;
                }
                uint32_t g = Export(call, field);
                memcpy(at, &g, 4);
            }
        } else {
            static_assert(std::is_arithmetic_v<T>, "record fields are numbers or pointers");
            uint8_t* at = base + layout.Place(sizeof(T), sizeof(T) < 4 ? sizeof(T) : 4);
            if (in)
                memcpy(&field, at, sizeof(T));
            else
                memcpy(at, &field, sizeof(T));
        }
    }
};

// A guest record copied to the host for one call, and back afterwards.
template <class T>
T* CopyRecord(Call& call, uint32_t guest, bool strict) {
    uint8_t* bytes = Host(guest, RecordSize<T>());
    if (!bytes) {
        if (strict) call.Fail("record at " + Hex(guest) + " is outside memory");
        return nullptr;
    }
    T* host = new (call.Scratch(sizeof(T))) T();
    FieldIo reader{call, bytes, true};
    Fields(*host, reader);
    T* before = (T*)call.Scratch(sizeof(T));
    memcpy((void*)before, (const void*)host, sizeof(T));
    call.After([&call, host, before, bytes] {
        FieldIo writer{call, bytes, false, (const uint8_t*)host, (const uint8_t*)before};
        Fields(*host, writer);
    });
    return host;
}

// `count` records of the OS's own, with what they point at, copied into the
// OS region: their guest address, or 0 when they do not fit.
template <class T>
uint32_t ExportRecords(Call& call, const T* host, uint32_t count) {
    std::vector<uint8_t> zeros(RecordSize<T>() * count);
    unsigned group, index;
    CurrentService(&group, &index);
    uint32_t guest = OsCopy(group, index, zeros.data(), (uint32_t)zeros.size());
    if (!guest) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        FieldIo writer{call, Host(guest + i * RecordSize<T>(), RecordSize<T>()), false};
        Fields(const_cast<T&>(host[i]), writer);
    }
    return guest;
}

template <class T>
T* ConvertPointer(Call& call, uint32_t guest, bool strict) {
    if (guest == 0) return nullptr;
    using Bare = std::remove_cv_t<T>;
    if constexpr (IsRecord<Bare>::value) {
        return CopyRecord<Bare>(call, guest, strict);
    } else if constexpr (std::is_same_v<Bare, _dir>) {
        return (T*)DirFromHandle(guest);
    } else if constexpr (std::is_pointer_v<Bare>) {
        // A pointer to one pointer: the host sees a pointer of its own, whose
        // final value goes back to the guest.
        return (T*)PointerSlots<Bare>(call, guest, 1, strict);
    } else {
        uint32_t need = 1;
        if constexpr (!std::is_void_v<Bare>) need = sizeof(Bare);
        uint8_t* host = Host(guest, need);
        if constexpr (std::is_same_v<Bare, char>)
            if (host && !memchr(host, 0, Tail(guest)))
                host = nullptr;  // a text with no end inside the guest's memory
        if (!host && strict)
            call.Fail("pointer argument " + Hex(guest) + " is outside memory or has no end");
        return (T*)host;
    }
}

// The guest's address of what a host pointer shows: itself when it lies in
// the guest's memory, else a copy in the OS region (a text, a record with
// what it points at, a plain value), a directory handle, or 0 for what the
// guest cannot be given (untyped memory, host code).
template <class T>
uint32_t Export(Call& call, T* host) {
    uint32_t g;
    if (!host) return 0;
    if (Guest((const void*)host, &g)) return g;
    using Bare = std::remove_cv_t<T>;
    unsigned group, index;
    CurrentService(&group, &index);
    if constexpr (std::is_same_v<Bare, _dir>) {
        return DirHandle((void*)host);
    } else if constexpr (std::is_same_v<Bare, char>) {
        return OsCopy(group, index, host, (uint32_t)strlen(host) + 1);
    } else if constexpr (IsRecord<Bare>::value) {
        return ExportRecords(call, host, 1);
    } else if constexpr (std::is_void_v<Bare> || std::is_function_v<Bare> ||
                         std::is_pointer_v<Bare>) {
        return 0;
    } else {
        return OsCopy(group, index, host, sizeof(Bare));
    }
}

template <class T>
struct Arg {
    static T Get(Call& call) {
        uint32_t word = call.Word();
        if constexpr (std::is_pointer_v<T>)
            return ConvertPointer<std::remove_pointer_t<T>>(call, word, true);
        else
            return (T)word;
    }
};

// The result in r0, extended as the ARM procedure call standard wants.
template <class R>
uint32_t Result(Call& call, R r) {
    if constexpr (std::is_pointer_v<R>) {
        return Export(call, r);
    } else if constexpr (std::is_same_v<R, char> || std::is_unsigned_v<R>) {
        return (uint32_t)(std::make_unsigned_t<R>)r;  // the guest's char is unsigned
    } else {
        return (uint32_t)(int32_t)r;
    }
}

// ---- buffers whose length the arguments give ----
//
// A routine writes or reads as many bytes as its length argument (or its
// record) says, and copies whole texts: the whole span must lie in the
// guest's memory, or the call is refused before the routine runs.

uint32_t TextLength(uint32_t guest) {
    const uint8_t* p = Host(guest, 1);
    const void* end = p ? memchr(p, 0, Tail(guest)) : nullptr;
    return end ? (uint32_t)((const uint8_t*)end - p) : 0;
}

struct Span {
    unsigned group, index;
    int pointer;        // argument with the buffer
    int length;         // argument with its length, or -1
    uint32_t fixed;     // else this many bytes
    uint32_t unit = 1;  // bytes per unit of the length argument
};
const Span kSpans[] = {
    {5, 2, 0, 1, 0},
    {5, 3, 0, 1, 0},
    {5, 16, 1, -1, sizeof(_stat)},
    {6, 0, 0, -1, 9},
    {6, 1, 0, -1, 11},
    {6, 8, 0, -1, 20},
    {7, 20, 0, -1, SCREEN_BUFF_SIZE},
    {7, 21, 0, -1, SCREEN_BUFF_SIZE},
    {8, 31, 0, -1, 21},
    {8, 31, 1, -1, 11},
    {8, 33, 0, -1, 21},
    {9, 2, 0, 1, 0},
    {9, 3, 0, 1, 0},
    {10, 2, 0, 2, 0},
    {10, 2, 1, 2, 0},
    {10, 5, 0, 2, 0},
    {10, 11, 0, 2, 0},
    {10, 14, 0, 2, 0},
    {10, 18, 0, 2, 0},
    {10, 18, 1, 2, 0},
    {11, 17, 0, 1, 0},
    {13, 12, 0, 1, 0},
    {13, 13, 0, 1, 0},
    {14, 8, 2, 3, 0, sizeof(Access_Points)},
    {14, 13, 2, 1, 0},
    {15, 15, 0, 1, 0},
};

bool SpanFits(Call& call, uint32_t guest, uint32_t len) {
    if (guest == 0 || len == 0 || Host(guest, len)) return true;
    call.Fail("a buffer of " + std::to_string(len) + " bytes at " + Hex(guest) +
              " runs outside memory");
    return false;
}

void CheckSpans(Call& call, unsigned group, unsigned index) {
    const std::vector<uint32_t>& w = call.words();
    for (const Span& s : kSpans) {
        if (s.group != group || s.index != index || (size_t)s.pointer >= w.size()) continue;
        uint64_t len = s.length < 0 ? s.fixed : (uint64_t)w[s.length] * s.unit;
        if (len > 0xFFFFFFFFu) len = 0xFFFFFFFFu;
        if (!SpanFits(call, w[s.pointer], (uint32_t)len)) return;
    }
    // Text copies: the destination takes the whole result.
    if (group == 10 && (index == 0 || index == 1 || index == 13) && w.size() >= 2) {
        uint32_t add = TextLength(w[1]);
        if (index == 1 && w.size() >= 3 && w[2] < add) add = w[2];
        uint32_t keep = index == 13 ? 0 : TextLength(w[0]);
        SpanFits(call, w[0], keep + add + 1);
    }
}

template <class F>
struct Marshal;
template <class R, class... A>
struct Marshal<R (*)(A...)> {
    template <unsigned G, unsigned I>
    static uint32_t Run(Call& call) {
        // The same lookup that answers the host build (tests may hook it).
        auto routine = (R(*)(A...))qz_os_lookup(G, I);
        std::tuple<A...> args{Arg<A>::Get(call)...};  // braces: left to right
        if (call.ok()) CheckSpans(call, G, I);
        if (!call.ok()) return 0;
        if constexpr (std::is_void_v<R>) {
            std::apply(routine, args);
            call.Finish();
            return 0;
        } else {
            R r = std::apply(routine, args);
            call.Finish();
            return Result<R>(call, r);
        }
    }
};

// ---- heap of _malloc, inside the guest's memory ----

struct Heap {
    std::map<uint32_t, uint32_t> used, free;  // address -> size
} heap;

uint32_t MallocT(Call& call) {
    uint32_t len = call.Word();
    return HeapAlloc(len);
}
uint32_t FreeT(Call& call) {
    uint32_t addr = call.Word();
    if (addr && !HeapFree(addr))
        call.Fail("_free of " + Hex(addr) + ", which _malloc did not give");
    return 0;
}
uint32_t ReallocT(Call& call) {
    uint32_t addr = call.Word();
    uint32_t len = call.Word();
    bool bad = false;
    uint32_t r = HeapRealloc(addr, len, &bad);
    if (bad) call.Fail("_realloc of " + Hex(addr) + ", which _malloc did not give");
    return r;
}

// ---- directory handles ----
const unsigned kDirs = kOsDirArea / 16;
const uint32_t kDirBase = kOsBase + kOsSize - kDirs * 16;
void* dirs[kDirs];

uint32_t last_dir_closed = 0;

// Closing a directory also frees its handle.
uint32_t CloseDirT(Call& call) {
    uint32_t r = Marshal<decltype(&_CloseDir)>::Run<5, 14>(call);
    DirRelease();
    return r;
}

// The pinyin lookup answers with a list of the OS's own records, as many as
// its result says: all of them are copied to the guest, with their texts.
uint32_t T9MatchT(Call& call) {
    auto routine = (decltype(&_T9PY_Get_Match_PY_MB))qz_os_lookup(7, 19);
    char* input = Arg<char*>::Get(call);
    uint32_t out = call.Word();
    uint8_t* slot = Host(out, 4);
    if (call.ok() && !slot) call.Fail("pointer argument " + Hex(out) + " is outside memory");
    if (!call.ok()) return 0;
    const t9PY_index* list = nullptr;
    char n = routine(input, &list);
    uint32_t g = 0;
    if (list && !Guest(list, &g)) g = ExportRecords(call, list, (uint8_t)n);
    memcpy(slot, &g, 4);
    return Result<char>(call, n);
}

// ---- the table ----
struct Entry {
    Thunk thunk = nullptr;
    const char* name = "?";
};
Entry table[16][64];

struct Built {
    Built() {
#define SVC(group, index, result, name, params, args) \
    table[group][index] = {&Marshal<decltype(&name)>::Run<group, index>, #name};
#define SVCX SVC
#define SVCR(group, index, result, params) \
    table[group][index].thunk = &Marshal<result(*) params>::Run<group, index>;
#include "services.def"
        table[10][19].thunk = &MallocT;
        table[10][20].thunk = &FreeT;
        table[10][21].thunk = &ReallocT;
        table[5][14].thunk = &CloseDirT;
        table[7][19].thunk = &T9MatchT;
    }
} built;

}  // namespace

Thunk ServiceThunk(unsigned group, unsigned index) {
    if (group >= 16 || index >= 64) return nullptr;
    return table[group][index].thunk;
}

const char* ServiceName(unsigned group, unsigned index) {
    if (group >= 16 || index >= 64 || !table[group][index].thunk) return "?";
    return table[group][index].name;
}

void SetCurrentService(unsigned group, unsigned index) {
    cur_group = group;
    cur_index = index;
}

void CurrentService(unsigned* group, unsigned* index) {
    *group = cur_group;
    *index = cur_index;
}

uint32_t HeapAlloc(uint32_t len) {
    if (len > kHeapSize) return 0;  // (and no rounding past 2^32)
    uint32_t size = (len + 7) / 8 * 8;
    if (size == 0) size = 8;
    for (auto it = heap.free.begin(); it != heap.free.end(); ++it) {
        if (it->second < size) continue;
        uint32_t addr = it->first, rest = it->second - size;
        heap.free.erase(it);
        if (rest) heap.free[addr + size] = rest;
        heap.used[addr] = size;
        memset(Host(addr, size), 0, size);
        return addr;
    }
    return 0;
}

bool HeapFree(uint32_t addr) {
    auto it = heap.used.find(addr);
    if (it == heap.used.end()) return false;
    uint32_t size = it->second;
    heap.used.erase(it);
    auto next = heap.free.lower_bound(addr);
    if (next != heap.free.end() && next->first == addr + size) {
        size += next->second;
        heap.free.erase(next);
    }
    auto prev = heap.free.lower_bound(addr);
    if (prev != heap.free.begin()) {
        --prev;
        if (prev->first + prev->second == addr) {
            prev->second += size;
            return true;
        }
    }
    heap.free[addr] = size;
    return true;
}

uint32_t HeapRealloc(uint32_t addr, uint32_t len, bool* bad) {
    *bad = false;
    if (addr == 0) return HeapAlloc(len);
    auto it = heap.used.find(addr);
    if (it == heap.used.end()) {
        *bad = true;
        return 0;
    }
    uint32_t old = it->second;
    uint32_t fresh = HeapAlloc(len);
    if (!fresh) return 0;  // the old block stays as it was
    memcpy(Host(fresh, len ? len : 1), Host(addr, old), old < len ? old : len);
    HeapFree(addr);
    return fresh;
}

void HeapReset() {
    heap.used.clear();
    heap.free.clear();
    heap.free[kHeapBase] = kHeapSize;
}

uint32_t DirHandle(void* dir) {
    for (unsigned k = 0; k < kDirs; ++k) {
        if (!dirs[k]) {
            dirs[k] = dir;
            return kDirBase + 16 * k;
        }
    }
    return 0;
}

void* DirFromHandle(uint32_t handle) {
    if (handle < kDirBase || (handle - kDirBase) % 16) return nullptr;
    unsigned k = (handle - kDirBase) / 16;
    if (k >= kDirs) return nullptr;
    if (cur_group == 5 && cur_index == 14) last_dir_closed = handle;
    return dirs[k];
}

void DirRelease() {
    if (!last_dir_closed) return;
    dirs[(last_dir_closed - kDirBase) / 16] = nullptr;
    last_dir_closed = 0;
}

void DirReset() {
    // Directories the guest left open stay open on the host until the OS
    // restarts; only the handles are forgotten.
    memset(dirs, 0, sizeof dirs);
    last_dir_closed = 0;
}

uint32_t GuestRecordSize(const char* name) {
#define SIZE_OF(T) \
    if (strcmp(name, #T) == 0) return RecordSize<T>();
    SIZE_OF(WINDOWS)
    SIZE_OF(_GuiStrStru)
    SIZE_OF(_GuiMenuStru)
    SIZE_OF(_GuiLisStru)
    SIZE_OF(_GuiLisStruEx)
    SIZE_OF(_DBListStr)
    SIZE_OF(_GuiInputBoxStru)
    SIZE_OF(_ProGressBar)
    SIZE_OF(_PicStru)
    SIZE_OF(t9PY_index)
#undef SIZE_OF
    return 0;
}

}  // namespace detail

uint32_t HeapInUse() {
    uint32_t n = 0;
    for (auto& b : detail::heap.used) n += b.second;
    return n;
}

}  // namespace emu
