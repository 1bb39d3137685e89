/*
 * Parses the PC's bytes into frames (start byte, command, little-endian payload length, payload,
 * two-byte check value, end byte) and answers each good frame through Handle, which passes work to
 * Header, Directory or its own block, end-of-file and clock cases. A file arrives as a header,
 * then data blocks, then an end frame. The blocks go to a '.part' file, which is renamed and given
 * the header's time only when the byte count matches. Every public entry takes mu_, and the
 * private helpers rely on the caller holding it. Faults from SetFaults rewrite answers only after
 * Handle has built them.
 */
#include "framedfw.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>

#include "flashpath.h"
#include "packetfw.h"

namespace hcsim {

namespace {

// Answer commands sent back to the PC: kAccepted for a header or block taken, kDone for a finished
// file or directory change, kClock carrying the clock text, and kRefused for anything turned down.
constexpr uint8_t kStart = 0x7E, kEnd = 0x7F;
// A frame declaring a longer payload makes Feed discard every buffered byte.
constexpr size_t kMaxPayload = 4089;
constexpr int kAccepted = 16, kDone = 7, kClock = 19, kRefused = 21;

// The terminal's check value: a 16-bit register that takes the payload
// bits from the top and folds in 0x1021 whenever a one falls out.
uint16_t Check(const uint8_t* p, size_t n) {
    uint32_t reg = 0;
    for (size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            // (p[i] << b) >> 7 & 1 picks bit 7-b of the byte, so bits enter from the most
            // significant down; for p[i]=0x80 only b=0 yields 1.
            reg = (reg << 1) | ((p[i] << b) >> 7 & 1);
            // Bit 16 set means a one was shifted out; XOR with 0x11021 clears it and applies
            // 0x1021 in one step, keeping reg within 16 bits.
            if (reg & 0x10000) reg = (reg ^ 0x11021) & 0xFFFF;
        }
    return static_cast<uint16_t>(reg);
}

std::vector<uint8_t> Frame(int command, const std::string& payload = "") {
    // An empty payload gives a 5-byte frame with no check value; otherwise the frame is size+7
    // bytes. Payload "x" gives 8 bytes: start, command, 1, 0, 'x', two check bytes, end.
    std::vector<uint8_t> f(payload.empty() ? 5 : payload.size() + 7);
    f[0] = kStart;
    f[1] = static_cast<uint8_t>(command);
    f[2] = static_cast<uint8_t>(payload.size() & 0xFF);
    f[3] = static_cast<uint8_t>(payload.size() >> 8);
    if (!payload.empty()) {
        std::memcpy(f.data() + 4, payload.data(), payload.size());
        // The check covers the payload only, not the command or length, and is stored low byte
        // first.
        uint16_t c = Check(f.data() + 4, payload.size());
        f[4 + payload.size()] = static_cast<uint8_t>(c & 0xFF);
        f[5 + payload.size()] = static_cast<uint8_t>(c >> 8);
    }
    f.back() = kEnd;
    return f;
}

uint32_t Le32(const uint8_t* p) {
    // The top byte is widened to uint32_t first, because shifting a promoted int of 0x80 or more
    // left by 24 would overflow.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

FramedFirmware::FramedFirmware(std::string root, int block_limit, std::function<time_t()> now,
                               time_t clock_offset)
    : root_(std::move(root)),
      block_limit_(block_limit),
      now_(std::move(now)),
      offset_(clock_offset) {}

FramedFirmware::~FramedFirmware() { DropUpload(); }

void FramedFirmware::SetFaults(const FramedFaults& f) {
    std::lock_guard<std::mutex> g(mu_);
    faults_ = f;
    // The `after` count restarts with each new fault setting.
    matching_ = 0;
}

std::vector<SeenFrame> FramedFirmware::seen() {
    std::lock_guard<std::mutex> g(mu_);
    return seen_;
}

int FramedFirmware::protocol_errors() {
    std::lock_guard<std::mutex> g(mu_);
    return errors_;
}

std::string FramedFirmware::ClockText() {
    time_t t = now_() + offset_;
    std::tm tm{};
    char buf[32];
    std::lock_guard<std::mutex> g(LocalTimeMutex());
    localtime_r(&t, &tm);
    // Produces 16 characters: day, month and two-digit year, then hours, minutes and seconds, with
    // no separator between the two halves.
    std::strftime(buf, sizeof buf, "%d/%m/%y%H:%M:%S", &tm);
    return buf;
}

// Called only with mu_ held, matching protocol_errors(), which reads errors_ under that lock.
void FramedFirmware::Error(const char* what) {
    ++errors_;
    std::fprintf(stderr, "hcsim: framed protocol error: %s\n", what);
}

// Does nothing when no file is open, so callers invoke it unconditionally; otherwise it deletes
// the partial '.part' file.
void FramedFirmware::DropUpload() {
    if (upload_ == nullptr) return;
    std::fclose(upload_);
    upload_ = nullptr;
    std::remove(upload_temp_.c_str());
}

void FramedFirmware::Disconnected() {
    std::lock_guard<std::mutex> g(mu_);
    frame_.clear();
    DropUpload();
}

std::vector<std::vector<uint8_t>> FramedFirmware::Feed(const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::vector<uint8_t>> answers;
    // New bytes join what is left of an incomplete frame from earlier calls; the loop then takes
    // out every whole frame that is buffered.
    frame_.insert(frame_.end(), data, data + length);
    for (;;) {
        size_t skip = 0;
        while (skip < frame_.size() && frame_[skip] != kStart) ++skip;
        // A run of stray bytes before a start byte counts as one error, however long the run is.
        if (skip > 0) {
            Error("bytes outside a frame");
            frame_.erase(frame_.begin(), frame_.begin() + static_cast<long>(skip));
        }
        // Fewer than four bytes cannot show the length yet, so wait for more input.
        if (frame_.size() < 4) break;
        size_t n = frame_[2] | frame_[3] << 8;
        if (n > kMaxPayload) {
            Error("payload length beyond 4089");
            frame_.clear();
            break;
        }
        // With n=3 the frame is 3+7=10 bytes; a zero length means no payload and no check value,
        // so 5 bytes.
        size_t total = n > 0 ? n + 7 : 5;
        if (frame_.size() < total) break;
        // The frame leaves the buffer before it is checked, so a bad frame costs exactly its
        // declared size and parsing resumes right after it.
        std::vector<uint8_t> f(frame_.begin(), frame_.begin() + static_cast<long>(total));
        frame_.erase(frame_.begin(), frame_.begin() + static_cast<long>(total));
        int command = f[1];
        seen_.push_back({command, static_cast<unsigned>(n)});
        if (f[total - 1] != kEnd) {
            Error("end byte is not 0x7F");
            continue;
        }
        if (n > 0 && Check(f.data() + 4, n) != (f[4 + n] | f[5 + n] << 8)) {
            Error("check value mismatch");
            continue;
        }
        std::vector<uint8_t> answer = Handle(
            command, std::vector<uint8_t>(f.begin() + 4, f.begin() + 4 + static_cast<long>(n)));
        // Frames answered with nothing, such as errors and clock receipts, never reach the PC and
        // never count toward `after`.
        if (answer.empty()) continue;
        // Because of short-circuit evaluation, matching_ increments only when the command matches
        // and a fault is set. With after=2, the first two matching answers pass unchanged and the
        // third is altered.
        bool hit = (faults_.command == 0 || faults_.command == command) &&
                   faults_.fault != FrameFault::kNone && matching_++ >= faults_.after;
        if (!hit) {
            answers.push_back(answer);
            continue;
        }
        switch (faults_.fault) {
            case FrameFault::kSilence:
                break;
            case FrameFault::kWrongCommand:
                answer[1] = 99;
                answers.push_back(answer);
                break;
            case FrameFault::kBadCheck: {
                // A bad check value needs a payload to sit behind, so a fresh frame with payload
                // "x" is built; a[5] is its low check byte.
                std::vector<uint8_t> a = Frame(answer[1], "x");
                a[5] ^= 0x55;
                answers.push_back(a);
                break;
            }
            case FrameFault::kBadEnd:
                answer.back() = 0x7E;
                answers.push_back(answer);
                break;
            case FrameFault::kRefuse:
                answers.push_back(Frame(kRefused));
                break;
            case FrameFault::kTooLong:
                answer[2] = answer[3] = 0xFF;
                answers.push_back(answer);
                break;
            case FrameFault::kSplit: {
                // A 5-byte answer goes out as 2 bytes, then 3.
                size_t half = answer.size() / 2;
                answers.emplace_back(answer.begin(), answer.begin() + static_cast<long>(half));
                answers.emplace_back(answer.begin() + static_cast<long>(half), answer.end());
                break;
            }
            case FrameFault::kNoise:
                answers.push_back(std::vector<uint8_t>(8, 0x55));
                break;
            case FrameFault::kNone:
                break;
        }
    }
    return answers;
}

std::vector<uint8_t> FramedFirmware::Header(const std::vector<uint8_t>& p) {
    // The header payload is 'F', a 4-byte time at offset 1 and a 4-byte size at offset 9. From
    // offset 13 comes a path whose only NUL must be its last byte.
    const uint8_t* nul =
        p.size() > 13 ? static_cast<const uint8_t*>(std::memchr(p.data() + 13, 0, p.size() - 13))
                      : nullptr;
    // At least 15 bytes means at least one path character plus the NUL.
    if (p.size() < 15 || p[0] != 'F' || nul == nullptr || nul != p.data() + p.size() - 1) {
        Error("file header malformed");
        return {};
    }
    std::string path(reinterpret_cast<const char*>(p.data() + 13), p.size() - 14);
    size_t slash = path.rfind('/');
    std::string name = path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // The part after the last slash must be non-empty, and its stem before the last dot at most 20
    // characters. "/FLASH/A/REPORT.TXT" gives "REPORT.TXT", with a 6-character stem.
    if (path.compare(0, 7, "/FLASH/") != 0 || name.empty() ||
        (dot == std::string::npos ? name.size() : dot) > 20) {
        Error("file header path");
        return {};
    }
    // Any earlier unfinished upload ends here, even if the new header is then refused because its
    // path fails to resolve.
    DropUpload();
    std::string host;
    if (!flashpath::Resolve(root_, path.c_str(), &host)) {
        Error("file header path outside the flash");
        return {};
    }
    // Data goes to a '.part' file beside the target, so the real name appears only after a
    // complete upload.
    upload_name_ = MatchCase(root_, host);
    upload_temp_ = upload_name_ + ".part";
    upload_time_ = Le32(p.data() + 1);
    upload_size_ = Le32(p.data() + 9);
    upload_got_ = 0;
    upload_ = std::fopen(upload_temp_.c_str(), "wb");
    return Frame(upload_ ? kAccepted : kRefused);
}

std::vector<uint8_t> FramedFirmware::Directory(int command, const std::vector<uint8_t>& p) {
    std::string path(p.begin(), p.end());
    if (command == 32) {
        // Command 32 carries its path ending in a line feed, which is stripped before the shared
        // checks reject any remaining line feed.
        if (path.empty() || path.back() != '\n') {
            Error("remove-directory path without its line feed");
            return {};
        }
        path.pop_back();
    }
    if (path.compare(0, 7, "/FLASH/") != 0 || path.find('\0') != std::string::npos ||
        path.find('\n') != std::string::npos) {
        Error("directory path");
        return {};
    }
    std::string host;
    bool ok = flashpath::Resolve(root_, path.c_str(), &host);
    if (ok) host = MatchCase(root_, host);
    // The flash root itself is never created or removed. A path that fails to resolve, or a
    // failing mkdir or rmdir, is answered with kRefused without counting an error.
    ok = ok && host != root_ &&
         (command == 25 ? mkdir(host.c_str(), 0777) == 0 : rmdir(host.c_str()) == 0);
    return Frame(ok ? kDone : kRefused);
}

std::vector<uint8_t> FramedFirmware::Handle(int command, const std::vector<uint8_t>& p) {
    switch (command) {
        case 3:
            return Header(p);
        case 4:
            // A block is taken only during an upload, holds 1 to block_limit_ bytes and stays
            // within the declared size. Otherwise the upload is abandoned and the PC gets no
            // answer.
            if (upload_ == nullptr || p.empty() || p.size() > static_cast<size_t>(block_limit_) ||
                upload_got_ + p.size() > upload_size_) {
                Error("data block out of place or of a wrong size");
                DropUpload();
                return {};
            }
            if (std::fwrite(p.data(), 1, p.size(), upload_) != p.size()) {
                DropUpload();
                return Frame(kRefused);
            }
            upload_got_ += static_cast<uint32_t>(p.size());
            return Frame(kAccepted);
        case 5: {
            // End of file needs an empty payload and exactly the declared byte count.
            if (upload_ == nullptr || !p.empty() || upload_got_ != upload_size_) {
                Error("end of file out of place or short");
                DropUpload();
                return {};
            }
            bool ok = std::fclose(upload_) == 0;
            // upload_ is cleared before the rename, so the failure path below cannot close the
            // stream twice.
            upload_ = nullptr;
            ok = ok && std::rename(upload_temp_.c_str(), upload_name_.c_str()) == 0;
            if (!ok) {
                std::remove(upload_temp_.c_str());
                return Frame(kRefused);
            }
            // Both access and modification times become the header's time; the result of utime is
            // not checked.
            utimbuf t{static_cast<time_t>(upload_time_), static_cast<time_t>(upload_time_)};
            utime(upload_name_.c_str(), &t);
            return Frame(kDone);
        }
        case 20:
            // A stray payload counts as an error, but the clock is still sent.
            if (!p.empty()) Error("clock request with a payload");
            clock_sent_ = true;
            return Frame(kClock, ClockText());
        case 7:
            // The receipt is never answered; clock_sent_ is cleared either way, so each receipt
            // must follow its own clock request.
            if (!p.empty() || !clock_sent_) Error("clock receipt out of place");
            clock_sent_ = false;
            return {};
        case 25:
        case 32:
            return Directory(command, p);
    }
    Error("unknown command");
    return {};
}

}  // namespace hcsim
