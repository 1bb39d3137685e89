// The PC side of the older terminals' line protocol (hcsim's legacyfw.h
// describes it), over any line: requests go out, answers are read with
// every buffer bounded and every wait limited, whatever the far end sends.
//
// Times: an answer line must be complete within 5 seconds of its request
// (plus the time the line needs to carry what the request sent along, at
// half the 9600-baud line's 960 bytes a second); a file's bytes within 5
// seconds of its answer line plus their time at that rate, and never 5
// seconds without a byte. A line may hold 1024 bytes, a size 32 bits, a
// listing 65535 entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace legacy {

// Results of the library's functions.
enum {
    kOk = 0,
    kNoAnswer = -1,   // nothing (complete) within the time
    kNoPort = -2,     // the port cannot be opened
    kRefused = -3,    // the terminal refused ("ERR" or another line)
    kPcFile = -4,     // a PC file cannot be read or written
    kBadAnswer = -5,  // an answer that cannot be right: too long, a size or
                      // count that is no number or too large, more bytes than announced
};

constexpr size_t kLineMax = 1024;
constexpr int64_t kAnswerMs = 5000;
constexpr int kBytesPerSecond = 480;  // half the line's rate: the slowest it may carry
constexpr unsigned long kCountMax = 65535;
constexpr size_t kWritePiece = 512;
constexpr int64_t kAfterBodyMs = 20;  // how long bytes after a file's last are looked for  // a
                                      // piece the line carries well within a write's 5 s

// What the protocol needs of the line.
class Port {
  public:
    virtual ~Port() = default;
    // Writes all bytes (false when the line does not take them).
    virtual bool Write(const char* data, size_t length) = 0;
    // The bytes that are there, at most `capacity`, without waiting.
    virtual size_t Read(char* buffer, size_t capacity) = 0;
    // Drops the bytes that are there.
    virtual void Discard() = 0;
    virtual int64_t NowMs() = 0;
    // Waits a moment (a millisecond) for bytes to come.
    virtual void Pause() = 0;
};

class Line {
  public:
    explicit Line(Port& port) : port_(port) {}

    // Sends `request` (a line and, for PUT, its bytes) and reads the answer
    // line: kOk with the text after "OK " in *rest, kRefused for any other
    // line, kNoAnswer or kBadAnswer. Bytes that came before the request are
    // not its answer.
    int Ask(const std::string& request, std::string* rest = nullptr);
    // Reads one line (without its '\n') that must be complete within
    // `limit_ms`.
    int ReadLine(std::string* line, int64_t limit_ms = kAnswerMs);
    // Hands the next `size` bytes to `sink` in pieces (kPcFile when it does
    // not take one). kBadAnswer when more bytes come right after them (within
    // 20 ms): a terminal that sends more than it announced.
    int ReadBody(uint32_t size, const std::function<bool(const char*, size_t)>& sink);

  private:
    // Fills in_ with what is there; false when nothing came.
    bool Take();

    Port& port_;
    std::string in_;
};

// A size or a count: decimal digits only, within `max`.
bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long* value);

// One entry line of a listing, "<F|D> <size> <time> <name>"; false when it
// is not one. A name of "..." is the parent directory's (not an entry).
struct Entry {
    char type = 0;
    uint32_t size = 0, time = 0;
    std::string name;
};
bool ParseEntry(const std::string& line, Entry* entry);

// Fills a 332-byte directory record.
void FillRecord(char* record, const Entry& e);

}  // namespace legacy
