// The exports that take port and baud as numbers, and their convenience
// forms. A DEVICE_USB terminal is served by the framed protocol or the
// legacy library; anything else goes to the packet protocol.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framed.h"
#include "legacy.h"
#include "ops.h"
#include "packet.h"
#include "packetproto.h"
#include "paths.h"
#include "pc_path.h"
#include "qzdll.h"
#include "transport.h"

namespace qz {

namespace {

// Layout of a GetList entry: name in bytes 0-22, type at 23, size at 24-27, time at 28-31.
constexpr int kEntrySize = 32;
constexpr int kListRoom = 1600;  // entries the caller of GetList has room for
// At most this many legacy records are held. The buffer passed to GetHcDir is sized for this many
// kRecordSize-byte records.
constexpr int kLegacyRecords = 1024;
constexpr int kFileListEntries = 256;

// The decimal texts of port and baud, for the functions that take them as text. 16 bytes hold any
// int with its sign.
struct Texts {
    char port[16], baud[16];
    Texts(int p, int b) {
        std::snprintf(port, sizeof port, "%d", p);
        std::snprintf(baud, sizeof baud, "%d", b);
    }
};

// p[3] is widened before the shift, so a top byte of 0x80 or more does not shift into the sign of
// int.
uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The legacy library's result as this family numbers it.
int Legacy(int code) { return NumericCode(FromLegacy(code)); }

// Lists `dir` into at most `room` entries: the count stored, or a failure.
// A parent-directory entry is not counted on either route.
int ListEntries(int port, int baud, const char* dir, void* entries, int room) {
    if (DetectDevice() != DEVICE_USB) {
        int n = 0;
        Result r = PacketList(dir, entries, room, &n);
        return r == Result::kOk ? n : NumericCode(r);
    }
    Texts t(port, baud);
    std::vector<unsigned char> records(static_cast<size_t>(kLegacyRecords) * kRecordSize);
    int n =
        CallLegacy("GetHcDir", static_cast<const char*>(t.port), static_cast<const char*>(t.baud),
                   dir, reinterpret_cast<char*>(records.data()));
    // A count of 0 is an empty folder. A negative one is a legacy failure, renumbered for this
    // family.
    if (n <= 0) return n == 0 ? 0 : Legacy(n);
    if (n > kLegacyRecords) n = kLegacyRecords;
    auto* out = static_cast<unsigned char*>(entries);
    int stored = 0;
    // The loop stops once `room` entries are stored, even if records remain.
    for (int i = 0; i < n && stored < room; ++i) {
        const unsigned char* r = records.data() + static_cast<size_t>(i) * kRecordSize;
        // The name gets a NUL at byte 23, so IsParentName sees a terminated string.
        char name[24] = {};
        std::memcpy(name, r, 23);
        if (packet::IsParentName(name)) continue;
        unsigned char* e = out + static_cast<size_t>(stored++) * kEntrySize;
        std::memcpy(e, name, 23);
        // Record offsets: the type is the 32-bit value at 316, after the name and three texts (256
        // + 20 + 20 + 20). Size and time follow at 320 and 324. Any type but 'F' is stored as 'L'.
        e[23] = Le32(r + 316) == 'F' ? 'F' : 'L';
        std::memcpy(e + 24, r + 320, 4);
        std::memcpy(e + 28, r + 324, 4);
    }
    return stored;
}

}  // namespace

}  // namespace qz

using namespace qz;

extern "C" {

QZ_EXPORT int QZ_STDCALL ToHc(int port, int baud, const char* pcList, const char* hcList, int ask) {
    if (DetectDevice() != DEVICE_USB)
        return NumericCode(PacketTransfer(pcList, hcList, ask, false));
    Texts t(port, baud);
    // A NULL hcList becomes "", so FramedSendFiles derives the terminal names instead of refusing.
    return NumericCode(FramedSendFiles(t.port, t.baud, pcList, hcList ? hcList : ""));
}

QZ_EXPORT int QZ_STDCALL ToPc(int port, int baud, const char* pcList, const char* hcList, int ask) {
    if (DetectDevice() != DEVICE_USB) return NumericCode(PacketTransfer(pcList, hcList, ask, true));
    Texts t(port, baud);
    return Legacy(CallLegacy("SendFileToPc", static_cast<const char*>(t.port),
                             static_cast<const char*>(t.baud), hcList, pcList, "01"));
}

QZ_EXPORT int QZ_STDCALL GetList(int port, int baud, const char* dir, void* entries) {
    return ListEntries(port, baud, dir, entries, kListRoom);
}

QZ_EXPORT int QZ_STDCALL DelFile(int port, int baud, const char* path) {
    if (DetectDevice() != DEVICE_USB) return NumericCode(PacketDelete(path));
    Texts t(port, baud);
    return Legacy(CallLegacy("DelHcFile", static_cast<const char*>(t.port),
                             static_cast<const char*>(t.baud), path));
}

QZ_EXPORT int QZ_STDCALL GetId(int port, int baud, char* buffer) {
    if (DetectDevice() != DEVICE_USB) return NumericCode(PacketGetId(buffer));
    Texts t(port, baud);
    int r = CallLegacy("GetHcNum", static_cast<const char*>(t.port),
                       static_cast<const char*>(t.baud), buffer);
    // Ends the 12-character serial number within the 13 bytes the caller provides.
    if (r == 0) buffer[12] = '\0';
    return Legacy(r);
}

QZ_EXPORT int QZ_STDCALL GetTime(int port, int baud, char* buffer) {
    (void)port;
    (void)baud;
    // port and baud go unused: FramedGetTime always opens port 0, which is the USB link or the
    // port set last.
    if (DetectDevice() != DEVICE_USB) return NumericCode(PacketGetTime(buffer));
    char c[16];
    Result r = FramedGetTime(c);
    if (r != Result::kOk) return NumericCode(r);
    // "DD/MM/YYhh:mm:ss" to "20YY-MM-DD hh:mm:ss"; the separators are put
    // too, so the text has the same form on every route.
    const char form[] = "20YY-MM-DD hh:mm:ss";
    std::memcpy(buffer, form, sizeof form);
    const int from[] = {6, 7, 3, 4, 0, 1, 8, 9, 11, 12, 14, 15};
    const int to[] = {2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    // Example: c = "25/12/2413:45:06" gives "2024-12-25 13:45:06". c[6..7] fill the year's last
    // two digits, c[3..4] the month, c[0..1] the day, and c[8..15] the time without its colons.
    for (int i = 0; i < 12; ++i) buffer[to[i]] = c[from[i]];
    return 0;
}

QZ_EXPORT int QZ_STDCALL SetTime(int port, int baud, const char* text) {
    if (DetectDevice() != DEVICE_USB) return NumericCode(PacketSetTime(text));
    // The legacy call takes the date and time separately: the date starts at text and the time at
    // text + 11. For "2024-12-25 13:45:06" that is "13:45:06".
    if (text == nullptr || strnlen(text, 11) < 11) return NumericCode(Result::kBadList);
    Texts t(port, baud);
    return Legacy(CallLegacy("SetDateTime", static_cast<const char*>(t.port),
                             static_cast<const char*>(t.baud), text, text + 11));
}

QZ_EXPORT int QZ_STDCALL MkDir(int port, int baud, const char* list) {
    if (DetectDevice() != DEVICE_USB) return NumericCode(PacketMkdir(list));
    Texts t(port, baud);
    return NumericCode(FramedMkdirs(t.port, t.baud, list));
}

QZ_EXPORT int QZ_STDCALL RmDir(int port, int baud, const char* list) {
    if (DetectDevice() != DEVICE_USB) return NumericCode(PacketRmdir(list));
    Texts t(port, baud);
    return NumericCode(FramedRmdirs(t.port, t.baud, list));
}

QZ_EXPORT int QZ_STDCALL SendFileToHHU(const char* pcList, const char* hcList) {
    return ToHc(0, 0, pcList, hcList, 0);
}

QZ_EXPORT int QZ_STDCALL GetFileFromHHU(const char* pcList, const char* hcList) {
    return ToPc(0, 0, pcList, hcList, 0);
}

QZ_EXPORT int QZ_STDCALL DeleteFileInHHU(const char* path) { return DelFile(0, 0, path); }

QZ_EXPORT int QZ_STDCALL GetHHUSINo(char* buffer) { return GetId(0, 0, buffer); }

QZ_EXPORT int QZ_STDCALL SetHHURTC(const char* text) {
    // "DD/MM/YYYY hh:mm:ss" (the separators are not examined).
    if (text == nullptr || strnlen(text, 19) < 19) return NumericCode(Result::kBadList);
    char t[20];
    // Example: "25/12/2024 13:45:06" becomes "2024-12-25 13:45:06", the form SetTime expects on
    // every route.
    std::snprintf(t, sizeof t, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", text + 6, text + 3, text, text + 11,
                  text + 14, text + 17);
    return SetTime(0, 0, t);
}

QZ_EXPORT int QZ_STDCALL GetHHURTC(char* buffer) {
    char t[20] = {};
    int r = GetTime(0, 0, t);
    if (r != 0) return r;
    // The reverse of SetHHURTC: "2024-12-25 13:45:06" becomes "25/12/2024 13:45:06", cut to 20
    // bytes with the NUL.
    std::snprintf(buffer, 20, "%.2s/%.2s/%.4s %.2s:%.2s:%.2s", t + 8, t + 5, t, t + 11, t + 14,
                  t + 17);
    return 0;
}

QZ_EXPORT int QZ_STDCALL GetHHUFileList(const char* pcFile) {
    std::vector<unsigned char> entries(static_cast<size_t>(kFileListEntries) * kEntrySize);
    // A count of 0 or a failure is returned without creating or changing the PC file.
    int n = ListEntries(0, 0, "/FLASH/", entries.data(), kFileListEntries);
    if (n <= 0) return n;
    std::string text;
    for (int i = 0; i < n; ++i) {
        const char* name = reinterpret_cast<const char*>(entries.data()) + i * kEntrySize;
        // A name can fill all 23 bytes without a NUL, since byte 23 holds the type.
        text.append(name, strnlen(name, 23));
        text += ' ';
    }
    // The PC file is replaced only by the whole list.
    pc::NewFile file;
    // A NULL pcFile is looked up as the empty path. Commit runs only after both creating and
    // writing succeed.
    if (file.Create(pc::FindPath(pcFile ? pcFile : "")) && file.Write(text.data(), text.size()))
        file.Commit();
    return n;
}

}  // extern "C"
