// The emulated terminal runs an ARM7 image built with qzlib's real wrappers,
// in ARM state and in Thumb state: every service reaches the simulated OS
// with its arguments intact, and a guest that misbehaves ends its run with a
// message, never the simulator.
#include <gtest/gtest.h>
#include <string.h>

#include "emu.h"
#include "harness.h"
#include "internal.h"
#include "norflash.h"
#include "pins.h"
#include "qzlib.h"
#include "qzkeys.h"
#include "simos.h"
#include "../whole_file.h"

namespace {

// The parameter: the test application's image.
class Emulated : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(emu::Load(GetParam(), &error)) << error;
    }
    // Unloads after every test, so that each test's SetUp loads its image again from the start.
    void TearDown() override { emu::Unload(); }

    // Runs the test application with `keys` (the first chooses the check).
    emu::Outcome Play(const std::string& keys, uint64_t budget = 50000000) {
        // Every key is queued before the run starts, and the guest's first _GetKeyExt reads the
        // first one to choose its check in guest_main.
        for (char c : keys) simos::PushKey((uint8_t)c);
        // Once the queue is empty, the provider asks the emulator to stop with "no key left" and
        // hands back cancel. A guest still waiting for keys therefore ends as kStopped instead of
        // looping until the budget runs out, and RunsOutOfKeysAndStops relies on that exact
        // message.
        simos::SetKeyProvider([]() -> uint32_t {
            emu::RequestStop("no key left");
            return KEY_RAW_CANCEL;
        });
        // The budget is what Run is given; the misbehaviour cases pass 2000000 so that the endless
        // loop of key 'o' ends quickly with an "instruction budget" fault.
        return emu::Run(budget);
    }
    std::string Row(int row) { return sim::Screen{simos::Text()}.Line(row); }

    // Gives each test its flash root, which Root() names; the file checks read the guest's writes
    // back from there.
    sim::Harness harness;
};

TEST_P(Emulated, StringAndMemoryServicesWithPointersBothWays) {
    emu::Outcome out = Play("s");
    ASSERT_EQ(out.kind, emu::Outcome::kReturned) << out.message;
    EXPECT_EQ(out.code, 0);
    // A zero heap here means the realloc'd block was freed and the two oversized _malloc calls,
    // which return null, took nothing.
    EXPECT_EQ(emu::HeapInUse(), 0u);  // the guest freed what it took
    EXPECT_GT(emu::Statistics().services, 10u);
}

TEST_P(Emulated, FilesAndDirectories) {
    emu::Outcome out = Play("f");
    ASSERT_EQ(out.kind, emu::Outcome::kReturned) << out.message;
    EXPECT_EQ(out.code, 0);
    // The guest wrote "dir\\a.txt" and renamed it, so its backslash path must land in a host
    // subfolder named dir.
    EXPECT_EQ(ReadWholeFile(harness.Root() + "/dir/b.txt"), "hello, terminal");
}

TEST_P(Emulated, ScreenRecordsClockAndFontSize) {
    emu::Outcome out = Play("d");
    ASSERT_EQ(out.kind, emu::Outcome::kReturned) << out.message;
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(Row(1), "水准测量");
    EXPECT_EQ(Row(2), "ARM7");
    // Row 2 holds "ARM7", printed in mode 0, and each of its four cells is marked '#' as inverse.
    EXPECT_EQ(sim::Screen{simos::Text()}.Inverse(2), "####");
    EXPECT_EQ(Row(5), "2026-12-11");  // the harness's frozen clock
    EXPECT_EQ(Row(6), "09:00:00");
    bool boxed = false;
    // _MessageBoxEx leaves only a log line, so the whole log is scanned for it.
    for (const std::string& line : simos::Log()) boxed |= line == "system message box: system box";
    EXPECT_TRUE(boxed);
}

TEST_P(Emulated, KeysAreAwaitedAndEchoed) {
    emu::Outcome out = Play("k12.5E");
    ASSERT_EQ(out.kind, emu::Outcome::kReturned) << out.message;
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(Row(1), "12.5");
}

TEST_P(Emulated, PinsAndFlashReachTheDeviceModels) {
    emu::Outcome out = Play("r");
    ASSERT_EQ(out.kind, emu::Outcome::kReturned) << out.message;
    EXPECT_EQ(out.code, 0);
    EXPECT_TRUE(simos::norflash::Errors().empty());
    std::string sn;
    // Each flash word holds two characters, low byte first, so the four words from 0x7800 give the
    // eight characters of the machine number the guest stored.
    for (int i = 0; i < 4; ++i) {
        uint16_t w = simos::norflash::Word(0x7800 + i);
        sn += (char)(w & 0xFF);
        sn += (char)(w >> 8);
    }
    EXPECT_EQ(sn, "ARM-0001");
    bool irq_enabled = false;
    // The guest's run must include this exact 32-bit write of 0x4000 to 0xFFFFF010 among the
    // recorded register writes.
    for (const simos::RegWrite& w : simos::RegWrites())
        irq_enabled |= w.addr == 0xFFFFF010u && w.value == 0x4000u && w.width == 32;
    EXPECT_TRUE(irq_enabled);
}

TEST_P(Emulated, RecordLayoutsMatchTheArm7) {
    emu::Outcome out = Play("l");
    ASSERT_EQ(out.kind, emu::Outcome::kReturned) << out.message;
    std::string bytes = ReadWholeFile(harness.Root() + "/layout.bin");
    const char* names[] = {"WINDOWS",       "_GuiStrStru", "_GuiMenuStru",     "_GuiLisStru",
                           "_GuiLisStruEx", "_DBListStr",  "_GuiInputBoxStru", "_ProGressBar",
                           "_PicStru",      "t9PY_index"};
    // layout.bin holds one 4-byte size for each name, in the same order as the guest's sizes
    // array: 10 names make 40 bytes.
    ASSERT_EQ(bytes.size(), sizeof names / sizeof names[0] * 4);
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        uint32_t size;
        memcpy(&size, bytes.data() + 4 * i, 4);
        // The emulator's own size for each record must equal what the ARM7 compiler laid out,
        // since records cross between guest and host through these sizes.
        EXPECT_EQ(emu::detail::GuestRecordSize(names[i]), size) << names[i];
    }
}

// What the OS saw of the menu record, in the host's own layout.
std::string seen_menu;
// Stands in for OS service 7/10. It prints every field it received into seen_menu, then changes no
// and hight and returns 2, so that the guest's Menu can check that both changes came back into its
// own record.
uint8 MenuRoutine(_GuiMenuStru* m) {
    char text[160];
    snprintf(text, sizeof text, "%u,%u,%u,%u %s|%u,%u %s %u %s %s %s %p %p", m->win->left,
             m->win->top, m->win->width, m->win->hight, (const char*)m->win->title, m->left, m->top,
             m->title, m->no, m->str[0], m->str[1], m->str[2], (void*)m->str[3],
             (void*)m->Function[0]);
    seen_menu = text;
    m->no = 2;
    m->win->hight = 40;
    return 2;
}
// Replaces only service 7/10; every other lookup goes to simos::Routine as usual.
void* MenuHook(unsigned group, unsigned index) {
    if (group == 7 && index == 10) return (void*)&MenuRoutine;
    return simos::Routine(group, index);
}

TEST_P(Emulated, RecordsWithPointersCrossFieldByField) {
    simos::SetLookupHook(MenuHook);
    emu::Outcome out = Play("m");
    // The hook is cleared before any assertion can end the test, so a failure never leaves it
    // installed for later tests.
    simos::SetLookupHook(nullptr);
    ASSERT_EQ(out.kind, emu::Outcome::kReturned) << out.message;
    EXPECT_EQ(out.code, 0);
    // Guest code addresses reach the host as null: it cannot call them.
    EXPECT_EQ(seen_menu, "1,2,3,4 win|5,6 menu 3 one two three (nil) (nil)");
}

// What the OS saw of a list record with a char** field.
std::string seen_list;
// Records what arrived, then points str[1] at its own static text, str[2] at the guest's str[0]
// and Contect at its own text. The guest's TextList then checks that OS texts come back copied at
// or above 0x83000000 while guest pointers come back unchanged.
uint32 DBListRoutine(_DBListStr* l, char* p, int len) {
    char text[160];
    snprintf(text, sizeof text, "%s %s %s %p %p|%s %s %s %d", l->str[0], l->str[1], l->str[2],
             (void*)l->str[3], (void*)l->str[4], l->title, l->Contect, p, len);
    seen_list = text;
    static char os_text[] = "os text", found[] = "found";
    l->str[1] = os_text;    // the OS's own memory
    l->str[2] = l->str[0];  // the guest's memory
    l->Contect = found;
    return 3;
}
// Only the input "94" matches. It then hands back a pointer to its own static two-record table and
// returns 2, the count.
char T9Routine(char* input, const t9PY_index** out) {
    static char t9[] = "94", xi[] = "xi", yi[] = "yi";
    static const t9PY_index table[2] = {{t9, xi, "xi-mb"}, {t9, yi, "yi-mb"}};
    if (strcmp(input, "94") != 0) return 0;
    *out = table;
    return 2;
}
void* ListHook(unsigned group, unsigned index) {
    if (group == 5 && index == 35) return (void*)&DBListRoutine;
    if (group == 7 && index == 19) return (void*)&T9Routine;
    return simos::Routine(group, index);
}

TEST_P(Emulated, PointerListsAndTheOsOwnRecordsCrossBothWays) {
    simos::SetLookupHook(ListHook);
    emu::Outcome list = Play("L");
    std::string error;
    // The list run has already ended, so the image is loaded again before the pinyin run starts
    // from the top.
    ASSERT_TRUE(emu::Load(GetParam(), &error)) << error;
    emu::Outcome pinyin = Play("9");
    simos::SetLookupHook(nullptr);
    ASSERT_EQ(list.kind, emu::Outcome::kReturned) << list.message;
    EXPECT_EQ(list.code, 0);
    // A word that points at no text of the guest reaches the OS as null.
    EXPECT_EQ(seen_list, "one two three (nil) (nil)|t c p 1");
    ASSERT_EQ(pinyin.kind, emu::Outcome::kReturned) << pinyin.message;
    EXPECT_EQ(pinyin.code, 0);
}

TEST_P(Emulated, RunsOutOfKeysAndStops) {
    // The guest echoes '1' and then waits for a second key that never comes, so the provider stops
    // the run.
    emu::Outcome out = Play("k1");
    ASSERT_EQ(out.kind, emu::Outcome::kStopped) << out.message;
    EXPECT_EQ(out.message, "no key left");
    EXPECT_EQ(Row(1), "1");
}

// Each misbehaviour ends the run with a fault that names where it happened
// and the last service called.
TEST_P(Emulated, MisbehavingGuestsStopWithAMessage) {
    struct Case {
        const char* key;
        const char* says;
        const char* last;
    } cases[] = {
        {"j", "jump to 0x81", "_GetKeyExt (8/0)"},
        {"a", "jump to 0x81700000, outside the image and the trap slots", "_GetKeyExt (8/0)"},
        {"p", "jump to 0x7FFF05FC in the trap area, where no service answers", "_GetKeyExt (8/0)"},
        {"n", "read of 4 bytes at 0x90000000, outside the guest's memory", "_GetKeyExt (8/0)"},
        {"w", "write of 4 bytes at 0x90000000, outside the guest's memory", "_GetKeyExt (8/0)"},
        {"u", "unknown service 5/63 asked for by the svc at 0x81", "_GetKeyExt (8/0)"},
        {"t", "pointer argument 0x817FFFFC", "_strlen (10/12)"},
        {"x", "_free of 0x82000010", "_free (10/20)"},
        {"b", "a buffer of 64 bytes at 0x817FFFF8", "_memcpy (10/18)"},
        {"c", "a buffer of 21 bytes at 0x817FFFF8", "_strcpy (10/13)"},
        {"i", "a buffer of 340 bytes at 0x817FFFD8", "_WifiScan (14/8)"},
        {"o", "instruction budget", "_GetKeyExt (8/0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string error;
        // Each case gets a fresh image, because the previous case ended in a fault partway through
        // the guest.
        ASSERT_TRUE(emu::Load(GetParam(), &error)) << error;
        emu::Outcome out = Play(c.key, 2000000);
        ASSERT_EQ(out.kind, emu::Outcome::kFault);
        // The fault message holds more than these pieces, so only their presence is checked.
        EXPECT_NE(out.message.find(c.says), std::string::npos) << out.message;
        EXPECT_NE(out.message.find(std::string("last service ") + c.last), std::string::npos)
            << out.message;
    }
}

// The unknown service's message points at the svc instruction itself, in
// the state the guest called from: "svc 5" in ARM or in Thumb encoding.
TEST_P(Emulated, UnknownServiceNamesItsSvcInstruction) {
    emu::Outcome out = Play("u");
    ASSERT_EQ(out.kind, emu::Outcome::kFault);
    unsigned at = 0;
    size_t pos = out.message.find("svc at 0x");
    ASSERT_NE(pos, std::string::npos) << out.message;
    ASSERT_EQ(sscanf(out.message.c_str() + pos, "svc at 0x%X", &at), 1);
    // The image path tells the state: a path containing "thumb" is the Thumb build.
    bool thumb = strstr(GetParam(), "thumb") != nullptr;
    const uint8_t* insn = emu::GuestPointer(at, thumb ? 2 : 4);
    ASSERT_NE(insn, nullptr);
    // Both encodings are read little-endian: Thumb "svc 5" is the halfword 0xDF05, and ARM "svc 5"
    // with the always condition is 0xEF000005.
    uint32_t word = insn[0] | insn[1] << 8;
    if (thumb)
        EXPECT_EQ(word, 0xDF05u);
    else
        EXPECT_EQ(word | (uint32_t)insn[2] << 16 | (uint32_t)insn[3] << 24, 0xEF000005u);
}

// The suite runs twice, once per image, and the name suffix comes from the same "thumb" test on
// the path.
INSTANTIATE_TEST_SUITE_P(States, Emulated, ::testing::Values(QZ_GUEST_IMAGE, QZ_GUEST_THUMB_IMAGE),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(strstr(info.param, "thumb") ? "Thumb" : "Arm");
                         });

TEST(EmulatorLoad, RefusesWhatCannotBeAnImage) {
    std::string error;
    EXPECT_FALSE(emu::Load("/nonexistent/app.bin", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    EXPECT_FALSE(emu::LoadBytes({}, &error));
    // An image exactly kRamSize long is refused as not fitting.
    EXPECT_FALSE(emu::LoadBytes(std::vector<uint8_t>(emu::kRamSize, 0), &error));
    EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
    // After these failed loads no image is present, and Run reports a fault rather than running.
    EXPECT_EQ(emu::Run().kind, emu::Outcome::kFault);  // nothing loaded
}

}  // namespace
