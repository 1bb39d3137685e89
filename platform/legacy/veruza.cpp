/*
 * Exports the older terminal library's C functions over a 9600-baud serial port. Each call opens
 * its own SerialLine, wraps it in a Line and sends one or more requests, returning the legacy
 * result codes; GetHcDir instead returns the number of records it stored. The baud arguments, and
 * the mode arguments of the two transfer functions, are ignored. Helpers turn list items into PC
 * paths, and into uppercase terminal paths under /FLASH. SerialLine adapts pc::SerialPort to Port,
 * with reads that only take bytes already queued.
 */
#include "veruza.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "legacyline.h"
#include "pc_clock.h"
#include "pc_files.h"
#include "pc_path.h"
#include "pc_serial.h"
#include "pc_text.h"

namespace {

using namespace legacy;

// Matches FillRecord's 332-byte layout. At most 1024 records go to the caller's buffer; further
// entries are still read, then dropped.
constexpr int kRecordSize = 332;
constexpr int kMaxRecords = 1024;

// The serial line to an older terminal, 9600 baud 8N1.
class SerialLine : public Port {
  public:
    bool Open(const char* port_text) {
        // The port number comes from atoi; a null text fails before any open.
        return port_text && port_.Open(std::atoi(port_text)) && port_.Configure(9600, 8, 'N', 1);
    }
    bool Write(const char* data, size_t length) override {
        // A partial write counts as failure.
        return port_.Write(data, length) == static_cast<int>(length);
    }
    size_t Read(char* buffer, size_t capacity) override {
        // Only what is queued: a read never waits for bytes to come.
        int queued = port_.Queued();
        if (queued <= 0) return 0;
        int n = port_.Read(buffer, std::min(capacity, static_cast<size_t>(queued)));
        // A failed read gives 0, which Take treats as nothing received.
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    void Discard() override { port_.Purge(true, false); }
    int64_t NowMs() override { return pc::SteadyClock().NowMs(); }
    void Pause() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

  private:
    pc::SerialPort port_;
};

// Empty pieces are skipped: "a;;b;" gives {"a", "b"}, and a null list gives none.
std::vector<std::string> Split(const char* list) {
    std::vector<std::string> items;
    std::string text = list ? list : "";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t semi = text.find(';', pos);
        if (semi == std::string::npos) semi = text.size();
        if (semi > pos) items.push_back(text.substr(pos, semi - pos));
        pos = semi + 1;
    }
    return items;
}

// The part after the last separator (never the second byte of a GBK
// character that looks like one).
std::string BaseName(const std::string& p, char sep) {
    size_t s = pc::LastGbkChar(p, sep);
    return s == std::string::npos ? p : p.substr(s + 1);
}

std::string PcPath(const std::string& item) {
    std::string p =
        pc::IsAbsolutePath(item) ? item : pc::CurrentDirectory() + pc::PathSeparator() + item;
    return pc::FindPath(p);
}

std::string HcPath(const std::string& item) {
    std::string u = pc::UpperGbk(item);
    // The item is uppercased first, so "/flash/x" is kept as "/FLASH/X" and "app.hex" becomes
    // "/FLASH/APP.HEX".
    return u.find("/FLASH") == 0 ? u : "/FLASH/" + u;
}

bool ReadPcFile(const std::string& path, std::string* data) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char buf[4096];
    size_t n;
    data->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data->append(buf, n);
    // The whole file is read into memory; a read error returns false even after partial data.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

extern "C" {

QZ_EXPORT int QZ_STDCALL SendFileToHc(const char* port, const char* baud, const char* pcList,
                                      const char* pcList2, const char* mode) {
    (void)baud;
    (void)mode;
    std::vector<std::string> items = Split(pcList);
    // Items of both lists are sent in order over one port opening. The first failure ends the
    // call, and the files before it stay sent.
    for (const std::string& s : Split(pcList2)) items.push_back(s);
    SerialLine port_line;
    if (!port_line.Open(port)) return kNoPort;
    Line line(port_line);
    for (const std::string& item : items) {
        std::string data;
        if (!ReadPcFile(PcPath(item), &data)) return kPcFile;
        // The header line and the file's bytes go out as one request, so Ask's timeout allows for
        // the bytes; a 1000-byte item ending in "a.txt" gives "PUT 1000 /FLASH/A.TXT\n" followed
        // by them.
        std::string request = "PUT " + std::to_string(data.size()) + " /FLASH/" +
                              pc::UpperGbk(BaseName(item, pc::PathSeparator())) + "\n" + data;
        if (int r = line.Ask(request)) return r;
    }
    return kOk;
}

QZ_EXPORT int QZ_STDCALL SendFileToPc(const char* port, const char* baud, const char* hcList,
                                      const char* pcList, const char* mode) {
    (void)baud;
    (void)mode;
    std::vector<std::string> hcs = Split(hcList), pcs = Split(pcList);
    SerialLine port_line;
    if (!port_line.Open(port)) return kNoPort;
    Line line(port_line);
    for (size_t i = 0; i < hcs.size(); ++i) {
        std::string hc = HcPath(hcs[i]);
        std::string size_text;
        // The answer is "OK <size>".
        if (int r = line.Ask("GET " + hc + "\n", &size_text)) return r;
        unsigned long long size = 0;
        if (!ParseNumber(size_text, 0xFFFFFFFFull, &size)) return kBadAnswer;
        // The bytes go to a new file beside the PC file, which replaces it
        // only when all of them have come.
        pc::NewFile file;
        // The target is the pcList item at the same index; without one, it is the terminal file's
        // base name, made relative to the current directory.
        if (!file.Create(PcPath(i < pcs.size() ? pcs[i] : BaseName(hc, '/')))) return kPcFile;
        // ParseNumber capped the size at 0xFFFFFFFF, so the cast keeps it whole.
        int r = line.ReadBody(static_cast<uint32_t>(size),
                              [&file](const char* p, size_t n) { return file.Write(p, n); });
        if (r != kOk) return r;
        if (!file.Commit()) return kPcFile;
    }
    return kOk;
}

QZ_EXPORT int QZ_STDCALL SetDateTime(const char* port, const char* baud, const char* date,
                                     const char* time) {
    (void)baud;
    // Null texts are refused before the port is opened.
    if (date == nullptr || time == nullptr) return kRefused;
    SerialLine port_line;
    if (!port_line.Open(port)) return kNoPort;
    // The date's first 10 characters and the time's first 8.
    return Line(port_line).Ask("SETTIME " + std::string(date, strnlen(date, 10)) + " " +
                               std::string(time, strnlen(time, 8)) + "\n");
}

QZ_EXPORT int QZ_STDCALL GetDateTime(const char* port, const char* baud, char* date, char* time) {
    (void)baud;
    SerialLine port_line;
    if (!port_line.Open(port)) return kNoPort;
    std::string text;
    if (int r = Line(port_line).Ask("TIME\n", &text)) return r;
    // The answer "YYYY-MM-DD HH:MM:SS" has the date at 0 to 9 and the time at 11 to 18; exactly 10
    // and 8 bytes are copied, with no terminator written.
    if (text.size() < 19) return kBadAnswer;
    std::memcpy(date, text.data(), 10);
    std::memcpy(time, text.data() + 11, 8);
    return kOk;
}

QZ_EXPORT int QZ_STDCALL GetHcNum(const char* port, const char* baud, char* number) {
    (void)baud;
    SerialLine port_line;
    if (!port_line.Open(port)) return kNoPort;
    std::string text;
    if (int r = Line(port_line).Ask("NUM\n", &text)) return r;
    // Pads with spaces or cuts to 12 characters ("12345" becomes "12345" and 7 spaces); `number`
    // needs 13 bytes.
    text.resize(12, ' ');
    std::memcpy(number, text.data(), 12);
    number[12] = '\0';
    return kOk;
}

QZ_EXPORT int QZ_STDCALL GetHcDir(const char* port, const char* baud, const char* dir,
                                  char* records) {
    (void)baud;
    std::string d = dir ? dir : "/";
    // "/APPS" becomes "/FLASH/APPS", and a null dir becomes "/FLASH/".
    if (d.find("/FLASH") != 0) d = "/FLASH" + d;
    SerialLine port_line;
    if (!port_line.Open(port)) return kNoPort;
    Line line(port_line);
    std::string count_text;
    if (int r = line.Ask("DIR " + d + "\n", &count_text)) return r;
    unsigned long long count = 0;
    if (!ParseNumber(count_text, kCountMax, &count)) return kBadAnswer;
    int stored = 0;
    // Every announced line is read even once the buffer is full, so the whole listing is consumed.
    for (unsigned long long i = 0; i < count; ++i) {
        std::string text;
        Entry e;
        if (int r = line.ReadLine(&text)) return r;
        if (!ParseEntry(text, &e)) return kBadAnswer;
        // Some terminals list the parent directory as "...": not an entry.
        if (e.name.compare(0, 3, "...") == 0 || stored >= kMaxRecords) continue;
        FillRecord(records + static_cast<size_t>(stored++) * kRecordSize, e);
    }
    // The count of stored records is never negative, so it cannot be mistaken for an error code.
    return stored;
}

QZ_EXPORT int QZ_STDCALL DelHcFile(const char* port, const char* baud, const char* path) {
    (void)baud;
    if (path == nullptr) return kRefused;
    SerialLine port_line;
    if (!port_line.Open(port)) return kNoPort;
    // Relative paths get "/FLASH/" in front, and every path is uppercased.
    return Line(port_line).Ask("DEL " + HcPath(path) + "\n");
}

}  // extern "C"
