#include "veruza.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "pc_path.h"
#include "pc_serial.h"

namespace {

constexpr int kAnswerMs = 5000;
constexpr int kRecordSize = 332;
constexpr int kMaxRecords = 1024;
enum { kOk = 0, kNoAnswer = -1, kNoPort = -2, kRefused = -3, kPcFile = -4 };

// One request-answer exchange with the older terminal on a serial port.
class Line {
  public:
    bool Open(const char* port_text) {
        return port_text && port_.Open(std::atoi(port_text)) && port_.Configure(9600, 8, 'N', 1);
    }
    bool Send(const std::string& bytes) {
        return port_.Write(bytes.data(), bytes.size()) == static_cast<int>(bytes.size());
    }
    // Fills `in_` until it holds `n` bytes or 5 s pass without a byte.
    bool Fill(size_t n) {
        auto last = std::chrono::steady_clock::now();
        while (in_.size() < n) {
            char buf[4096];
            int k = port_.Read(buf, sizeof buf);
            if (k > 0) {
                in_.append(buf, static_cast<size_t>(k));
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last >
                       std::chrono::milliseconds(kAnswerMs)) {
                return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }
    bool ReadLine(std::string* line) {
        size_t nl;
        while ((nl = in_.find('\n')) == std::string::npos)
            if (!Fill(in_.size() + 1)) return false;
        *line = in_.substr(0, nl);
        in_.erase(0, nl + 1);
        return true;
    }
    bool ReadBytes(size_t n, std::string* out) {
        if (!Fill(n)) return false;
        *out = in_.substr(0, n);
        in_.erase(0, n);
        return true;
    }
    // Sends `request` and reads the answer line: kOk with the text after
    // "OK" in *rest, kRefused or kNoAnswer.
    int Ask(const std::string& request, std::string* rest = nullptr) {
        std::string line;
        if (!Send(request) || !ReadLine(&line)) return kNoAnswer;
        if (line.compare(0, 2, "OK") != 0) return kRefused;
        if (rest) *rest = line.size() > 3 ? line.substr(3) : "";
        return kOk;
    }

  private:
    pc::SerialPort port_;
    std::string in_;
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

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

std::string BaseName(const std::string& p, char sep) {
    size_t s = p.rfind(sep);
    return s == std::string::npos ? p : p.substr(s + 1);
}

std::string PcPath(const std::string& item) {
    std::string p =
        pc::IsAbsolutePath(item) ? item : pc::CurrentDirectory() + pc::PathSeparator() + item;
    return pc::FindPath(p);
}

std::string HcPath(const std::string& item) {
    std::string u = Upper(item);
    return u.find("/FLASH") == 0 ? u : "/FLASH/" + u;
}

bool ReadPcFile(const std::string& path, std::string* data) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char buf[4096];
    size_t n;
    data->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void DateText(char* out, uint32_t t) {
    time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    if (localtime_r(&tt, &tm) == nullptr)
        std::snprintf(out, 20, " ");
    else {
        // Precision pads with zeros: "%0.4d" of the C library.
        char text[64];
        std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday);
        std::snprintf(out, 20, "%.19s", text);
    }
}

void PutLe32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

extern "C" {

QZ_EXPORT int QZ_STDCALL SendFileToHc(const char* port, const char* baud, const char* pcList,
                                      const char* pcList2, const char* mode) {
    (void)baud;
    (void)mode;
    std::vector<std::string> items = Split(pcList);
    for (const std::string& s : Split(pcList2)) items.push_back(s);
    Line line;
    if (!line.Open(port)) return kNoPort;
    for (const std::string& item : items) {
        std::string data;
        if (!ReadPcFile(PcPath(item), &data)) return kPcFile;
        std::string request = "PUT " + std::to_string(data.size()) + " /FLASH/" +
                              Upper(BaseName(item, pc::PathSeparator())) + "\n" + data;
        if (int r = line.Ask(request)) return r;
    }
    return kOk;
}

QZ_EXPORT int QZ_STDCALL SendFileToPc(const char* port, const char* baud, const char* hcList,
                                      const char* pcList, const char* mode) {
    (void)baud;
    (void)mode;
    std::vector<std::string> hcs = Split(hcList), pcs = Split(pcList);
    Line line;
    if (!line.Open(port)) return kNoPort;
    for (size_t i = 0; i < hcs.size(); ++i) {
        std::string hc = HcPath(hcs[i]);
        std::string size_text, data;
        if (int r = line.Ask("GET " + hc + "\n", &size_text)) return r;
        if (!line.ReadBytes(std::strtoul(size_text.c_str(), nullptr, 10), &data)) return kNoAnswer;
        std::string pc = PcPath(i < pcs.size() ? pcs[i] : BaseName(hc, '/'));
        std::FILE* f = std::fopen(pc.c_str(), "wb");
        if (f == nullptr) return kPcFile;
        bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        if (std::fclose(f) != 0 || !ok) return kPcFile;
    }
    return kOk;
}

QZ_EXPORT int QZ_STDCALL SetDateTime(const char* port, const char* baud, const char* date,
                                     const char* time) {
    (void)baud;
    if (date == nullptr || time == nullptr) return kRefused;
    Line line;
    if (!line.Open(port)) return kNoPort;
    // The date's first 10 characters and the time's first 8.
    return line.Ask("SETTIME " + std::string(date, strnlen(date, 10)) + " " +
                    std::string(time, strnlen(time, 8)) + "\n");
}

QZ_EXPORT int QZ_STDCALL GetDateTime(const char* port, const char* baud, char* date, char* time) {
    (void)baud;
    Line line;
    if (!line.Open(port)) return kNoPort;
    std::string text;
    if (int r = line.Ask("TIME\n", &text)) return r;
    if (text.size() < 19) return kRefused;
    std::memcpy(date, text.data(), 10);
    std::memcpy(time, text.data() + 11, 8);
    return kOk;
}

QZ_EXPORT int QZ_STDCALL GetHcNum(const char* port, const char* baud, char* number) {
    (void)baud;
    Line line;
    if (!line.Open(port)) return kNoPort;
    std::string text;
    if (int r = line.Ask("NUM\n", &text)) return r;
    text.resize(12, ' ');
    std::memcpy(number, text.data(), 12);
    number[12] = '\0';
    return kOk;
}

QZ_EXPORT int QZ_STDCALL GetHcDir(const char* port, const char* baud, const char* dir,
                                  char* records) {
    (void)baud;
    std::string d = dir ? dir : "/";
    if (d.find("/FLASH") != 0) d = "/FLASH" + d;
    Line line;
    if (!line.Open(port)) return kNoPort;
    std::string count_text;
    if (int r = line.Ask("DIR " + d + "\n", &count_text)) return r;
    long count = std::strtol(count_text.c_str(), nullptr, 10);
    int stored = 0;
    for (long i = 0; i < count; ++i) {
        std::string entry;
        if (!line.ReadLine(&entry)) return kNoAnswer;
        char type = 0;
        unsigned long size = 0, time = 0;
        int name_at = 0;
        if (std::sscanf(entry.c_str(), "%c %lu %lu %n", &type, &size, &time, &name_at) < 3 ||
            stored >= kMaxRecords)
            continue;
        char* r = records + static_cast<size_t>(stored++) * kRecordSize;
        std::memset(r, 0, kRecordSize);
        std::snprintf(r, 256, "%s", entry.c_str() + name_at);
        DateText(r + 256, static_cast<uint32_t>(time));
        DateText(r + 276, static_cast<uint32_t>(time));
        if (type != 'F')
            std::snprintf(r + 296, 20, " ");
        else if (size <= 1024)
            std::snprintf(r + 296, 20, "%luB", size);
        else
            std::snprintf(r + 296, 20, "%luKB", (size + 1023) / 1024);
        PutLe32(r + 316, type == 'F' ? 'F' : 'D');
        PutLe32(r + 320, static_cast<uint32_t>(size));
        PutLe32(r + 324, static_cast<uint32_t>(time));
        PutLe32(r + 328, static_cast<uint32_t>(time));
    }
    return stored;
}

QZ_EXPORT int QZ_STDCALL DelHcFile(const char* port, const char* baud, const char* path) {
    (void)baud;
    if (path == nullptr) return kRefused;
    Line line;
    if (!line.Open(port)) return kNoPort;
    return line.Ask("DEL " + HcPath(path) + "\n");
}

}  // extern "C"
