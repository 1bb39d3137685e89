// Every wrapper reaches its own service, passes its arguments through
// unchanged and hands back the routine's result unchanged; the wrappers with
// bodies of their own build the records the OS expects. Services are named
// as in services.def (qzsvc::_Fclose), never by their numbers.
#include <gtest/gtest.h>
#include <string.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "qzlib.h"
#include "sim_terminal.h"
#include "simos.h"
#include "svcid.h"

namespace {

// What the last stub saw: the service's group and index, its arguments widened to 64 bits, how
// many register writes came before it, and whether interrupts were masked.
struct Call {
    unsigned group = 0, index = 0;
    std::vector<uint64_t> args;
    size_t reg_writes_before = 0;
    bool irq_masked = false;
};
Call last;
int calls = 0;

// Pointers widen through uintptr_t, so pointer and integer arguments compare as numbers in one
// vector.
template <class T>
uint64_t ToU64(T v) {
    if constexpr (std::is_pointer_v<T>)
        return (uint64_t)(uintptr_t)v;
    else
        return (uint64_t)v;
}

// A fixed, recognisable return value (0x5A, or address 0xBEEF0 for pointer results) lets the test
// see that the wrapper hands back the routine's result unchanged.
template <class R>
R Result() {
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>((uintptr_t)0xBEEF0);
    else
        return (R)0x5A;
}

// There is one instantiation per service and signature; it records the call's identity and
// arguments and counts the call.
template <qzsvc::Id id, class R, class... A>
R Stub(A... a) {
    last.group = qzsvc::Group(id);
    last.index = qzsvc::Index(id);
    last.args = {ToU64(a)...};
    last.reg_writes_before = simos::RegWrites().size();
    last.irq_masked = simos::IrqMasked();
    ++calls;
    if constexpr (!std::is_void_v<R>) return Result<R>();
}

// The stub table is indexed by group and index, and Hook returns its entries, so an entry left
// null after the memset in SetUp is a service with no stub.
void* stubs[16][64];
void*& StubOf(qzsvc::Id id) { return stubs[qzsvc::Group(id)][qzsvc::Index(id)]; }

// Records live on the wrapper's stack: the routine copies what it received.
_GuiStrStru last_record;
// Copies the whole record into last_record, so its fields can be checked after the wrapper's stack
// frame is gone.
template <qzsvc::Id id>
void RecordStub(_GuiStrStru* s) {
    last.group = qzsvc::Group(id);
    last.index = qzsvc::Index(id);
    last.args = {ToU64(s)};
    last_record = *s;
}

void* Hook(unsigned group, unsigned index) { return stubs[group][index]; }

// Deduces the stub's signature from the wrapper pointer, so the stub takes the wrapper's own
// parameter types.
template <qzsvc::Id id, class R, class... A>
void Install(R (*)(A...)) {
    StubOf(id) = (void*)&Stub<id, R, A...>;
}

// The last call reached the routine of `id`.
void ExpectService(qzsvc::Id id) {
    EXPECT_EQ(last.group, qzsvc::Group(id));
    EXPECT_EQ(last.index, qzsvc::Index(id));
}

// A distinct value for argument k of type T.
template <class T>
T Arg(int k) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>((uintptr_t)(0x1000 + 0x10 * k));
    else
        return (T)(0x11 * (k + 1));
}

// Builds the expected argument list from the same Arg values the wrapper receives, index K for
// parameter K, then checks the result, the service reached and the arguments in order.
template <qzsvc::Id id, class R, class... A, size_t... K>
void CheckForwarding(const char* name, R (*wrapper)(A...), std::index_sequence<K...>) {
    SCOPED_TRACE(name);
    // Resetting last means a wrapper that reaches no routine fails the service check instead of
    // inheriting the previous call's record.
    last = Call();
    std::vector<uint64_t> expected = {ToU64(Arg<A>((int)K))...};
    if constexpr (std::is_void_v<R>) {
        wrapper(Arg<A>((int)K)...);
    } else {
        R r = wrapper(Arg<A>((int)K)...);
        EXPECT_EQ(r, Result<R>());
    }
    ExpectService(id);
    EXPECT_EQ(last.args, expected);
}

template <qzsvc::Id id, class R, class... A>
void CheckForwarding(const char* name, R (*wrapper)(A...)) {
    CheckForwarding<id>(name, wrapper, std::index_sequence_for<A...>());
}

class Services : public SimTerminal {
  protected:
    // Clears the table, lets the services.def X-macro install a typed stub for every entry (SVCX
    // is treated like SVC here), then replaces some entries with explicitly typed stubs.
    void SetUp() override {
        SimTerminal::SetUp();
        memset(stubs, 0, sizeof stubs);
#define SVC(group, index, result, name, params, args) Install<qzsvc::name>(&name);
#define SVCX SVC
#include "services.def"
        // The special wrappers' routines take records: their stubs are typed so.
        StubOf(qzsvc::_Printfxy) = (void*)&RecordStub<qzsvc::_Printfxy>;
        StubOf(qzsvc::_Printfxy12) = (void*)&RecordStub<qzsvc::_Printfxy12>;
        StubOf(qzsvc::_LCMXorDataXY) = (void*)&RecordStub<qzsvc::_LCMXorDataXY>;
        StubOf(qzsvc::_GUIHLine) = (void*)&RecordStub<qzsvc::_GUIHLine>;
        StubOf(qzsvc::_GUIVLine) = (void*)&RecordStub<qzsvc::_GUIVLine>;
        StubOf(qzsvc::_GUILine) = (void*)&RecordStub<qzsvc::_GUILine>;
        StubOf(qzsvc::_GUIRectangle) = (void*)&RecordStub<qzsvc::_GUIRectangle>;
        StubOf(qzsvc::_GUIRectangleFill) = (void*)&RecordStub<qzsvc::_GUIRectangleFill>;
        StubOf(qzsvc::_GUIPoint) = (void*)&RecordStub<qzsvc::_GUIPoint>;
        StubOf(qzsvc::_ClearScreen) = (void*)&Stub<qzsvc::_ClearScreen, void>;
        StubOf(qzsvc::_SaveScreenToBuff) = (void*)&Stub<qzsvc::_SaveScreenToBuff, void, uint8*>;
        StubOf(qzsvc::_RestoreBuffToScreen) =
            (void*)&Stub<qzsvc::_RestoreBuffToScreen, void, uint8*>;
        StubOf(qzsvc::_RfidCheckPwd) = (void*)&Stub<qzsvc::_RfidCheckPwd, uint16, uint8*>;
        // The hook goes in only after the table is complete, and TearDown removes it again.
        simos::SetLookupHook(&Hook);
    }
    void TearDown() override { simos::SetLookupHook(nullptr); }

    static int FopenStub(char* name, char* mode) {
        last.group = qzsvc::Group(qzsvc::_Fopen);
        last.index = qzsvc::Index(qzsvc::_Fopen);
        last.args = {ToU64(name), ToU64(mode)};
        return 0xFF;  // the OS's -1 in its low byte
    }
    // 0x7F has its top bit clear, so _Fopen must hand it back as 0x7F, not as a negative value.
    static int AccessStub(const char* name, int mode) {
        last.group = qzsvc::Group(qzsvc::_Access);
        last.index = qzsvc::Index(qzsvc::_Access);
        last.args = {ToU64(name), (uint64_t)mode};
        return 0x7F;
    }

    // The record the display routine received.
    static const _GuiStrStru& Record() { return last_record; }
};

// SVCX is defined empty here, so only the plain wrappers are checked; the count guards against
// services.def expanding to nothing.
TEST_F(Services, EveryPlainWrapperForwardsToItsOwnRoutine) {
    int checked = 0;
#define SVC(group, index, result, name, params, args) \
    CheckForwarding<qzsvc::name>(#name, &name);       \
    ++checked;
#define SVCX(group, index, result, name, params, args)
#include "services.def"
    EXPECT_GT(checked, 0);
}

TEST_F(Services, FopenChoosesItsServiceByModeAndSignExtendsTheHandle) {
    StubOf(qzsvc::_Fopen) = (void*)&FopenStub;
    StubOf(qzsvc::_Access) = (void*)&AccessStub;
    // A mode of "R" opens through _Fopen, while an empty mode turns the call into _Access on the
    // name.
    char name[] = "a.txt", empty[] = "", read[] = "R";
    EXPECT_EQ(_Fopen(name, read), -1);
    ExpectService(qzsvc::_Fopen);
    EXPECT_EQ(last.args[1], ToU64(read));
    EXPECT_EQ(_Fopen(name, empty), 0x7F);
    ExpectService(qzsvc::_Access);
    EXPECT_EQ(last.args[0], ToU64(name));
}

TEST_F(Services, TextWrappersPassARecordOnTheStack) {
    char text[] = "abc";
    _Printfxy(8, 32, text, 0);
    ExpectService(qzsvc::_Printfxy);
    EXPECT_EQ(Record().x, 8);
    EXPECT_EQ(Record().y, 32);
    EXPECT_EQ(Record().str, text);
    EXPECT_EQ(Record().color, 0);
    _Printfxy12(1, 2, text, 1);
    ExpectService(qzsvc::_Printfxy12);
    EXPECT_EQ(Record().color, 1);
    _LCMXorDataXY(1, 2, 3, 4);
    ExpectService(qzsvc::_LCMXorDataXY);
    EXPECT_EQ(Record().x1, 3);
    EXPECT_EQ(Record().y1, 4);
}

// Any nonzero ink, even 200, reaches the routine as colour 3, and zero reaches it as 0; a
// horizontal line gets y1 = y, a vertical line gets x1 = x, and a point has both ends equal.
TEST_F(Services, DrawingWrappersPassAnyInkAsColourThree) {
    struct Case {
        qzsvc::Id service;
        void (*draw)(uint8 colour);
        int x, y, x1, y1;
    };
    const Case cases[] = {
        {qzsvc::_GUILine, [](uint8 c) { _GUILine(0, 0, 10, 10, c); }, 0, 0, 10, 10},
        {qzsvc::_GUIRectangle, [](uint8 c) { _GUIRectangle(1, 2, 30, 40, c); }, 1, 2, 30, 40},
        {qzsvc::_GUIRectangleFill, [](uint8 c) { _GUIRectangleFill(5, 6, 7, 8, c); }, 5, 6, 7, 8},
        {qzsvc::_GUIHLine, [](uint8 c) { _GUIHLine(3, 4, 50, c); }, 3, 4, 50, 4},
        {qzsvc::_GUIVLine, [](uint8 c) { _GUIVLine(3, 4, 60, c); }, 3, 4, 3, 60},
        {qzsvc::_GUIPoint, [](uint8 c) { _GUIPoint(9, 11, c); }, 9, 11, 9, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        for (uint8 colour : {0, 1, 2, 200}) {
            c.draw(colour);
            ExpectService(c.service);
            EXPECT_EQ(Record().color, colour ? 3 : 0);
            EXPECT_EQ(Record().x, c.x);
            EXPECT_EQ(Record().y, c.y);
            EXPECT_EQ(Record().x1, c.x1);
            EXPECT_EQ(Record().y1, c.y1);
        }
    }
}

// Exactly two writes surround the routine, both carrying 0x4000 (1 << 14), and no interrupt mask
// is left behind.
TEST_F(Services, ScreenBufferServicesRunWithTheTimerInterruptOff) {
    uint8 buff[SCREEN_BUFF_SIZE];
    const std::vector<std::pair<const char*, std::function<void()>>> calls_under_test = {
        {"clear", [] { _ClearScreen(); }},
        {"save", [&buff] { _SaveScreenToBuff(buff); }},
        {"restore", [&buff] { _RestoreBuffToScreen(buff); }},
    };
    for (const auto& c : calls_under_test) {
        SCOPED_TRACE(c.first);
        simos::ClearRegWrites();
        c.second();
        const auto& writes = simos::RegWrites();
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].addr, 0xFFFFF014u);  // source 14 disabled before
        EXPECT_EQ(writes[0].value, 0x4000u);
        EXPECT_EQ(last.reg_writes_before, 1u);   // the routine ran in between
        EXPECT_EQ(writes[1].addr, 0xFFFFF010u);  // and enabled after
        EXPECT_EQ(writes[1].value, 0x4000u);
        EXPECT_FALSE(simos::IrqMasked());
    }
}

TEST_F(Services, SmallWrappers) {
    // _SetFrontSize both stores the size in the global frontsize and passes it to its routine.
    _SetFrontSize(12);
    EXPECT_EQ(frontsize, 12);
    EXPECT_EQ(last.args[0], 12u);

    uint8 pwd[6] = {1, 2, 3, 4, 5, 6}, card[4] = {0xA, 0xB, 0xC, 0xD};
    _RfidCheckPwd(pwd, card, 7, 9);
    ExpectService(qzsvc::_RfidCheckPwd);

    char caption[] = "t", text[] = "m";
    // _MessageBoxEx hands the routine a record and returns its 0x5A result unchanged.
    StubOf(qzsvc::_MessageBox) = (void*)&Stub<qzsvc::_MessageBox, uint8, _GuiStrStru*>;
    EXPECT_EQ(_MessageBoxEx(caption, text, 2), 0x5A);
    ExpectService(qzsvc::_MessageBox);

    EXPECT_EQ(_abs(-5), 5);
    EXPECT_EQ(_abs(5), 5);
    EXPECT_EQ(_abs(0), 0);
}

// The RFID record and the message-box request live on the wrapper's stack, so
// a routine that copies them is needed to look at their bytes.
uint8 rfid_record[16];
uint16 CopyRfid(uint8* record) {
    memcpy(rfid_record, record, 16);
    return 0;
}
_GuiStrStru box;
uint8 CopyBox(_GuiStrStru* s) {
    box = *s;
    return 1;
}

TEST_F(Services, RecordsCarryTheirFieldsInOrder) {
    StubOf(qzsvc::_RfidCheckPwd) = (void*)&CopyRfid;
    uint8 pwd[6] = {1, 2, 3, 4, 5, 6}, card[4] = {0xA, 0xB, 0xC, 0xD};
    memset(rfid_record, 0xEE, sizeof rfid_record);
    _RfidCheckPwd(pwd, card, 7, 9);
    // The layout is the fourth argument (9), the third (7), the six password bytes, the four card
    // bytes, and four zero bytes, making 16.
    const uint8 expected[16] = {9, 7, 1, 2, 3, 4, 5, 6, 0xA, 0xB, 0xC, 0xD, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(rfid_record, expected, 16));

    StubOf(qzsvc::_MessageBox) = (void*)&CopyBox;
    char caption[] = "title", text[] = "message";
    // The 1 returned by CopyBox passes through, and the record carries the caption, text and type
    // as given.
    EXPECT_EQ(_MessageBoxEx(caption, text, 3), 1);
    EXPECT_EQ(box.lpCaption, caption);
    EXPECT_EQ(box.str, text);
    EXPECT_EQ(box.itype, 3);
}

}  // namespace
