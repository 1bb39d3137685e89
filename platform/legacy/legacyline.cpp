/*
 * Implements the PC side of the line protocol over an abstract Port. Line writes a request in
 * pieces, then reads answer lines and file bodies from its own buffer `in_`, which Take fills by
 * polling a Port that never blocks; every wait ends at a deadline built from kAnswerMs plus LineMs
 * of the bytes involved. Bytes left in the buffer after an answer line feed the body that follows
 * it. ParseNumber and ParseEntry check listing text, and FillRecord lays an entry out as a fixed
 * 332-byte record.
 */
#include "legacyline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace legacy {

namespace {

// The time the line needs for `bytes` at the slowest rate it may carry.
int64_t LineMs(uint64_t bytes) { return static_cast<int64_t>(bytes * 1000 / kBytesPerSecond); }

// Writes at most 20 bytes including the terminator; a time that cannot be converted gives a single
// space.
void DateText(char* out, uint32_t t) {
    time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    if (localtime_r(&tt, &tm) == nullptr) {
        std::snprintf(out, 20, " ");
        return;
    }
    // Precision pads with zeros: "%0.4d" of the C library.
    char text[64];
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    // The 64-byte scratch text is cut to 19 characters so it always fits the 20-byte field.
    std::snprintf(out, 20, "%.19s", text);
}

void PutLe32(char* p, uint32_t v) {
    // Little-endian: 0x12345678 is stored as the bytes 78 56 34 12.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

bool Line::Take() {
    char buf[4096];
    size_t n = port_.Read(buf, sizeof buf);
    in_.append(buf, n);
    return n > 0;
}

int Line::Ask(const std::string& request, std::string* rest) {
    in_.clear();
    port_.Discard();
    // At most kWritePiece (512) bytes per write; any refused piece ends the request.
    for (size_t at = 0; at < request.size(); at += kWritePiece)
        if (!port_.Write(request.data() + at, std::min(kWritePiece, request.size() - at)))
            return kNoAnswer;
    std::string line;
    // The terminal answers once it has all the bytes sent along.
    if (int r = ReadLine(&line, kAnswerMs + LineMs(request.size()))) return r;
    // Only the first two characters are tested. "OK 12" gives "12" in *rest, a bare "OK" gives an
    // empty text.
    if (line.compare(0, 2, "OK") != 0) return kRefused;
    if (rest) *rest = line.size() > 3 ? line.substr(3) : "";
    return kOk;
}

int Line::ReadLine(std::string* line, int64_t limit_ms) {
    int64_t deadline = port_.NowMs() + limit_ms;
    size_t nl;
    while ((nl = in_.find('\n')) == std::string::npos) {
        // A buffer already past the limit with no newline is rejected without waiting further.
        if (in_.size() > kLineMax) return kBadAnswer;
        // However many bytes keep coming: the line is complete in time or
        // not at all.
        if (port_.NowMs() >= deadline) return kNoAnswer;
        // Sleeps only when nothing came, so a steady stream is read without pauses.
        if (!Take()) port_.Pause();
    }
    // A newline can arrive together with more than kLineMax bytes in one read.
    if (nl > kLineMax) return kBadAnswer;
    *line = in_.substr(0, nl);
    in_.erase(0, nl + 1);
    return kOk;
}

int Line::ReadBody(uint32_t size, const std::function<bool(const char*, size_t)>& sink) {
    int64_t start = port_.NowMs();
    // Example: 4800 bytes take 5000 + 10000 = 15000 ms at most overall, and separately no more
    // than kAnswerMs may pass without a byte.
    int64_t deadline = start + kAnswerMs + LineMs(size);
    int64_t last = start;
    uint32_t left = size;
    while (left > 0) {
        if (!in_.empty()) {
            // Bytes already buffered, possibly read along with the answer line, are handed to the
            // sink first, never more than `left`.
            size_t k = std::min<size_t>(left, in_.size());
            if (!sink(in_.data(), k)) return kPcFile;
            in_.erase(0, k);
            left -= static_cast<uint32_t>(k);
            continue;
        }
        int64_t now = port_.NowMs();
        if (now >= deadline || now - last >= kAnswerMs) return kNoAnswer;
        if (Take())
            last = now;
        else
            port_.Pause();
    }
    // A terminal that sends more than it announced goes on at once: a moment
    // longer shows it.
    int64_t end = port_.NowMs() + kAfterBodyMs;
    // The do-while checks at least once even if kAfterBodyMs has already passed.
    do {
        if (!in_.empty() || Take()) return kBadAnswer;
        port_.Pause();
    } while (port_.NowMs() < end);
    return kOk;
}

bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long* value) {
    // More than 20 digits cannot fit 64 bits; empty text, signs and spaces are rejected.
    if (text.empty() || text.size() > 20) return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        unsigned d = static_cast<unsigned>(c - '0');
        // Rejects before overflowing: with max 65535, v = 6553 and d = 6 gives (65529) / 10 =
        // 6552, so 65536 fails.
        if (v > (max - d) / 10) return false;
        v = v * 10 + d;
    }
    *value = v;
    return true;
}

bool ParseEntry(const std::string& line, Entry* e) {
    if (line.size() < 2 || (line[0] != 'F' && line[0] != 'D') || line[1] != ' ') return false;
    // Fields are split at single spaces; the name is everything after the third space and may
    // itself hold spaces. An empty field fails ParseNumber.
    size_t a = 2, b = line.find(' ', a);
    if (b == std::string::npos) return false;
    size_t c = line.find(' ', b + 1);
    if (c == std::string::npos) return false;
    unsigned long long size = 0, time = 0;
    if (!ParseNumber(line.substr(a, b - a), 0xFFFFFFFFull, &size) ||
        !ParseNumber(line.substr(b + 1, c - b - 1), 0xFFFFFFFFull, &time))
        return false;
    e->type = line[0];
    e->size = static_cast<uint32_t>(size);
    e->time = static_cast<uint32_t>(time);
    e->name = line.substr(c + 1);
    // The name is copied with "%s", so it must be non-empty and free of NUL bytes.
    return !e->name.empty() && e->name.find('\0') == std::string::npos;
}

void FillRecord(char* r, const Entry& e) {
    // Layout: name at 0 (up to 255 characters), two date texts at 256 and 276, size text at 296,
    // then four little-endian 32-bit fields at 316 to 331.
    std::memset(r, 0, 332);
    std::snprintf(r, 256, "%s", e.name.c_str());
    DateText(r + 256, e.time);
    DateText(r + 276, e.time);
    // Sizes up to 1024 are shown in bytes, larger ones rounded up to KB: 1025 gives "2KB".
    if (e.type != 'F')
        std::snprintf(r + 296, 20, " ");
    else if (e.size <= 1024)
        std::snprintf(r + 296, 20, "%uB", static_cast<unsigned>(e.size));
    else
        std::snprintf(r + 296, 20, "%uKB", static_cast<unsigned>((e.size + 1023ull) / 1024));
    PutLe32(r + 316, e.type == 'F' ? 'F' : 'D');
    PutLe32(r + 320, e.size);
    PutLe32(r + 324, e.time);
    PutLe32(r + 328, e.time);
}

}  // namespace legacy
