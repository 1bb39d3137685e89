// The exports that take port and baud as decimal texts. A DEVICE_U2C
// terminal that answers with its serial number is served with the packet
// protocol; every other case goes to the legacy library, except the
// directory exports and SendFileToHcEx, which use the framed protocol.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "framed.h"
#include "legacy.h"
#include "ops.h"
#include "packet.h"
#include "paths.h"
#include "pc_debug.h"
#include "pc_path.h"
#include "qzdll.h"
#include "transport.h"

namespace qz {

namespace {

// A joined send list longer than this is refused rather than cut.
constexpr int kJoinedMax = 259;
// Each listing entry holds the name in bytes 0-22, 'F' at byte 23 for a file, then the size and
// the time as little-endian 32-bit values at bytes 24 and 28.
constexpr int kEntrySize = 32;
// The listing buffer is 1280 × 32 = 40960 bytes.
constexpr int kDirEntries = 1280;

// This needs a U2C device and a non-empty serial number. TestDll detects the device a second time.
bool PacketRoute() { return DetectDevice() == DEVICE_U2C && TestDll() == 0; }

// p[3] is widened before the shift so that bit 31 never lands in a signed int. The bytes 10 27 00
// 00 give 10000.
uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

Result PacketTransfer(const char* pc_list, const char* hc_list, int ask, bool fetch) {
    std::vector<PathPair> items;
    bool ok = fetch ? FetchTable(hc_list, pc_list, &items) : SendTable(pc_list, hc_list, &items);
    // A list that does not fit stops here, before any file moves.
    if (!ok) return Result::kBadList;
    // The lists are upper-cased: find the PC files (and the folders of the
    // files to be made) by the platform's rule.
    for (PathPair& p : items) p.pc = pc::FindPath(p.pc);
    return fetch ? PacketFetchFiles(items, ask) : PacketSendFiles(items, ask);
}

void DateText(char* out, uint32_t t) {
    time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    // When the time cannot be converted, the text is a single space.
    if (localtime_r(&tt, &tm) == nullptr)
        std::snprintf(out, 20, " ");
    else {
        // Precision pads with zeros: "%0.4d" of the C library.
        char text[64];
        std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday);
        // The 64-byte buffer takes any year, and %.19s keeps the copy within the 20 bytes of
        // `out`.
        std::snprintf(out, 20, "%.19s", text);
    }
}

void SizeText(char* out, bool directory, uint32_t size) {
    // 1024 gives "1024B". 1025 rounds up: (1025 + 1023) / 1024 = 2, so "2KB". The 64-bit sum
    // cannot overflow near 4 GiB.
    if (directory)
        std::snprintf(out, 20, " ");
    else if (size <= 1024)
        std::snprintf(out, 20, "%uB", size);
    else
        std::snprintf(out, 20, "%uKB", static_cast<unsigned>((size + 1023ull) / 1024));
}

// Record layout: name at 0, dates at 256 and 276, size text at 296, then the type, size and both
// times as 32-bit values at 316 to 328. `records` must hold count records.
void EntriesToRecords(const unsigned char* entries, int count, unsigned char* records) {
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = entries + static_cast<size_t>(i) * kEntrySize;
        unsigned char* r = records + static_cast<size_t>(i) * kRecordSize;
        std::memset(r, 0, 256);
        // The name is cut at 23 bytes, and the zeroed first 256 bytes end it.
        std::memcpy(r, e, strnlen(reinterpret_cast<const char*>(e), 23));
        bool file = e[23] == 'F';
        uint32_t size = Le32(e + 24), time = Le32(e + 28);
        PutLe32(r + 316, file ? 'F' : 'D');
        PutLe32(r + 320, size);
        PutLe32(r + 324, time);
        // The entry carries one time: the second time is the same one
        // rather than whatever the caller's buffer held.
        PutLe32(r + 328, time);
        SizeText(reinterpret_cast<char*>(r + 296), !file, size);
        DateText(reinterpret_cast<char*>(r + 256), time);
        DateText(reinterpret_cast<char*>(r + 276), time);
    }
}

}  // namespace qz

using namespace qz;

extern "C" {

QZ_EXPORT int QZ_STDCALL TestDll(void) {
    // The result is 3 without a U2C device, or 5 when the answer is ok but the number is empty.
    if (DetectDevice() != DEVICE_U2C) return 3;
    char number[40] = {};
    Result r = PacketGetId(number);
    if (r == Result::kOk && number[0] == '\0') return 5;
    return TextCode(r);
}

QZ_EXPORT int QZ_STDCALL SendFileToHc(const char* port, const char* baud, const char* pcList,
                                      const char* pcList2, const char* mode) {
    if (!PacketRoute()) return CallLegacy("SendFileToHc", port, baud, pcList, pcList2, mode);
    // "A.TXT" and "B.TXT" join as "A.TXT;B.TXT". With no terminal list, each file goes to
    // "/FLASH/" plus its name.
    std::string joined = pcList ? pcList : "";
    if (pcList2 != nullptr) joined += std::string(";") + pcList2;
    if (joined.size() > kJoinedMax) {
        // Cut, it would name other files than the caller's: nothing is sent.
        pc::DebugOutput("\nlists longer than 259 characters refused");
        return TextCode(Result::kBadList);
    }
    return TextCode(PacketTransfer(joined.c_str(), nullptr, 0, false));
}

QZ_EXPORT int QZ_STDCALL SendFileToPc(const char* port, const char* baud, const char* hcList,
                                      const char* pcList, const char* mode) {
    if (!PacketRoute()) return CallLegacy("SendFileToPc", port, baud, hcList, pcList, mode);
    // The argument order swaps here: PacketTransfer takes the PC list first.
    return TextCode(PacketTransfer(pcList, hcList, 0, true));
}

QZ_EXPORT int QZ_STDCALL SendFileToHcEx(const char* port, const char* baud, const char* pcList,
                                        const char* hcList, const char* mode) {
    (void)mode;
    // A U2C device takes the packet route here without a serial number check. Otherwise a NULL
    // port gives 5.
    if (DetectDevice() == DEVICE_U2C) return TextCode(PacketTransfer(pcList, hcList, 0, false));
    if (port == nullptr) return TextCode(Result::kBadList);
    return TextCode(FramedSendFiles(port, baud, pcList, hcList));
}

QZ_EXPORT int QZ_STDCALL GetDateTime(const char* port, const char* baud, char* date, char* time) {
    if (!PacketRoute()) return CallLegacy("GetDateTime", port, baud, date, time);
    char text[256] = {};
    Result r = PacketGetTime(text);
    if (r == Result::kOk) {
        // The answer is read as a date at bytes 0-9 and a time at bytes 11-18. Exactly 10 and 8
        // bytes are copied, with no terminator written.
        std::memcpy(date, text, 10);
        std::memcpy(time, text + 11, 8);
    }
    return TextCode(r);
}

QZ_EXPORT int QZ_STDCALL SetDateTime(const char* port, const char* baud, const char* date,
                                     const char* time) {
    if (!PacketRoute()) return CallLegacy("SetDateTime", port, baud, date, time);
    char text[256];
    // A NULL date or time becomes empty text.
    std::snprintf(text, sizeof text, "%s %s", date ? date : "", time ? time : "");
    return TextCode(PacketSetTime(text));
}

QZ_EXPORT int QZ_STDCALL GetHcDir(const char* port, const char* baud, const char* dir,
                                  char* records) {
    if (!PacketRoute()) return CallLegacy("GetHcDir", port, baud, dir, records);
    // For example, "/DATA" becomes "/FLASH/DATA".
    std::string path = std::string("/FLASH") + (dir ? dir : "");
    std::vector<unsigned char> entries(static_cast<size_t>(kDirEntries) * kEntrySize);
    int n = 0;
    Result r = PacketList(path.c_str(), entries.data(), kDirEntries, &n);
    // A failure as the numeric family numbers it; an empty folder is 0.
    if (r != Result::kOk) return NumericCode(r);
    EntriesToRecords(entries.data(), n, reinterpret_cast<unsigned char*>(records));
    return n;
}

QZ_EXPORT int QZ_STDCALL DelHcFile(const char* port, const char* baud, const char* path) {
    if (!PacketRoute()) return CallLegacy("DelHcFile", port, baud, path);
    return TextCode(PacketDelete(path));
}

QZ_EXPORT int QZ_STDCALL GetHcNum(const char* port, const char* baud, char* number) {
    if (!PacketRoute()) return CallLegacy("GetHcNum", port, baud, number);
    return TextCode(PacketGetId(number));
}

QZ_EXPORT int QZ_STDCALL DelHcDir(const char* port, const char* baud, const char* list) {
    // U2C goes to the packet protocol without a serial number check, and any other device goes to
    // the framed protocol.
    if (DetectDevice() == DEVICE_U2C) return TextCode(PacketRmdir(list));
    return TextCode(FramedRmdirs(port, baud, list));
}

QZ_EXPORT int QZ_STDCALL CreateHcDir(const char* port, const char* baud, const char* list) {
    if (DetectDevice() == DEVICE_U2C) return TextCode(PacketMkdir(list));
    return TextCode(FramedMkdirs(port, baud, list));
}

}  // extern "C"
