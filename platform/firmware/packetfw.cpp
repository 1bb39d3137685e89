/*
 * Answers the packet protocol, in which each request and each answer is one 4096-byte packet: byte
 * 0 is the kind ('C' or 'D'), byte 2 the command letter, byte 3 a sub-letter, and the content
 * starts at byte 4. Handle checks a packet's form, records it, builds the answer through Answer
 * under mu_, and then applies the configured faults. A name question stores the resolved host path
 * in name_, and the upload, fetch and listing requests that follow act on that path. Fetches and
 * listings then go on chunk by chunk, keeping an open file or a prebuilt listing between packets,
 * and Disconnected drops that state.
 */
#include "packetfw.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "clocktext.h"
#include "flashpath.h"

namespace hcsim {

namespace {

constexpr size_t kPacket = 4096;
// A data packet's content area: 4096 bytes less the 8-byte header.
constexpr size_t kChunk = 4088;
constexpr size_t kEntry = 32;
// 4088 / 32 gives 127 whole entries per chunk; the remaining 24 bytes stay 0.
constexpr size_t kEntriesPerChunk = kChunk / kEntry;

// Byte 1 and all content start as 0, which WellFormed also demands of the PC's packets.
std::vector<uint8_t> Packet(char kind, char cmd, char sub) {
    std::vector<uint8_t> p(kPacket, 0);
    p[0] = static_cast<uint8_t>(kind);
    p[2] = static_cast<uint8_t>(cmd);
    p[3] = static_cast<uint8_t>(sub);
    return p;
}

// Writes the low `bytes` bytes of v least significant first; 0x1234 with 2 bytes gives 34 12.
void PutLe(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The NUL-terminated text at offset 4 of a packet, bounded by the packet.
std::string TextAt4(const uint8_t* p) {
    const char* s = reinterpret_cast<const char*>(p + 4);
    return std::string(s, strnlen(s, kPacket - 4));
}

bool IsDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Checks what the PC fills in a packet: byte 1 is 0, the sub-letter of a
// name question is '0', a data chunk's bytes 6-7 are 0, and every byte
// after the packet's own content is 0.
bool WellFormed(const uint8_t* p) {
    const char kind = static_cast<char>(p[0]), cmd = static_cast<char>(p[2]),
               sub = static_cast<char>(p[3]);
    if (p[1] != 0) return false;
    size_t end = 4;  // first byte that must be 0
    if (kind == 'D' && cmd == 'P') {
        // A data chunk's length is at bytes 4-5. For n = 10 the data occupies bytes 8-17, and
        // bytes 18 onward must be 0.
        size_t n = p[4] | p[5] << 8;
        if (p[6] != 0 || p[7] != 0 || n > kChunk) return false;
        end = 8 + n;
    } else if (kind == 'C' && cmd == 'P' && sub == 'D') {
        // The upload announcement carries a 4-byte size at bytes 4-7.
        end = 8;
    } else if (kind == 'C' &&
               (cmd == 'N' || (cmd == 'D' && sub == 'F') || (cmd == 'S' && sub == 'T') ||
                (cmd == 'M' && sub == 'D') || (cmd == 'R' && sub == 'M'))) {
        if (cmd == 'N' && sub != '0') return false;
        // Commands that carry a path or clock text end at the text's NUL. Any command not listed
        // here must have all bytes from 4 set to 0.
        end = 4 + strnlen(reinterpret_cast<const char*>(p + 4), kPacket - 4);
    }
    for (size_t i = end; i < kPacket; ++i)
        if (p[i] != 0) return false;
    return true;
}

}  // namespace

// Finds each component of `host` below `root` without regard to case, as the
// terminal's file system does; components that do not exist stay as given.
std::string MatchCase(const std::string& root, const std::string& host) {
    // An existing path, or one no longer than the root, is returned as it is. Otherwise each
    // '/'-separated part after the root is looked up in turn: for root "flash" and host
    // "flash/app.hex", "flash" is searched for a name equal to "app.hex" ignoring case.
    if (access(host.c_str(), F_OK) == 0 || host.size() <= root.size()) return host;
    std::string out = root;
    size_t pos = root.size();
    while (pos < host.size()) {
        size_t next = host.find('/', pos + 1);
        if (next == std::string::npos) next = host.size();
        std::string part = host.substr(pos + 1, next - pos - 1);
        std::string pick = part;
        if (DIR* d = opendir(out.c_str())) {
            while (dirent* e = readdir(d))
                if (strcasecmp(e->d_name, part.c_str()) == 0) {
                    pick = e->d_name;
                    // An exact match wins. Otherwise the last entry that matches ignoring case is
                    // kept.
                    if (pick == part) break;
                }
            closedir(d);
        }
        out += "/" + pick;
        pos = next;
    }
    return out;
}

std::mutex& LocalTimeMutex() {
    static std::mutex mu;
    return mu;
}

bool ParseClock(const char* text, time_t* out) {
    // Held so that parsing never runs at the same time as the localtime_r calls that take the same
    // mutex.
    std::lock_guard<std::mutex> g(LocalTimeMutex());
    return clocktext::ParseClockAsLocal(text, out);
}

PacketFirmware::PacketFirmware(std::string root, std::string serial_number,
                               std::function<time_t()> now, time_t clock_offset)
    : root_(std::move(root)),
      serial_(std::move(serial_number)),
      now_(std::move(now)),
      offset_(clock_offset) {
    // The identity answer copies exactly 12 bytes, so a shorter serial is padded with spaces and a
    // longer one is cut.
    serial_.resize(12, ' ');
}

PacketFirmware::~PacketFirmware() {
    // Discards a half-received upload together with its ".part" file.
    AbortUpload();
    if (fetch_) std::fclose(fetch_);
}

void PacketFirmware::SetFaults(const Faults& f) {
    std::lock_guard<std::mutex> g(mu_);
    faults_ = f;
}

void PacketFirmware::set_parent_entry(bool on) {
    std::lock_guard<std::mutex> g(mu_);
    parent_entry_ = on;
}

Faults PacketFirmware::faults() {
    std::lock_guard<std::mutex> g(mu_);
    return faults_;
}

std::vector<Seen> PacketFirmware::seen() {
    std::lock_guard<std::mutex> g(mu_);
    return seen_;
}

int PacketFirmware::protocol_errors() {
    std::lock_guard<std::mutex> g(mu_);
    return errors_;
}

std::string PacketFirmware::ClockText() {
    time_t t = now_() + offset_;
    std::tm tm{};
    char buf[32];
    std::lock_guard<std::mutex> g(LocalTimeMutex());
    localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string PacketFirmware::Host(const char* terminal_path) {
    std::string host;
    if (!flashpath::Resolve(root_, terminal_path, &host)) return {};
    return MatchCase(root_, host);
}

void PacketFirmware::AbortUpload() {
    if (upload_ == nullptr) return;
    std::fclose(upload_);
    upload_ = nullptr;
    std::remove(upload_temp_.c_str());
}

void PacketFirmware::Disconnected() {
    std::lock_guard<std::mutex> g(mu_);
    AbortUpload();
    if (fetch_) std::fclose(fetch_);
    fetch_ = nullptr;
    listing_.clear();
    list_pos_ = 0;
}

std::vector<uint8_t> PacketFirmware::Handle(const uint8_t* data, size_t length) {
    Faults f;
    std::vector<uint8_t> answer;
    bool faulty;
    {
        std::lock_guard<std::mutex> g(mu_);
        // Packets of the wrong length or form get no answer and are not recorded in seen_.
        if (length != kPacket || !WellFormed(data)) {
            ++errors_;
            return {};
        }
        Seen s{static_cast<char>(data[0]), static_cast<char>(data[2]), static_cast<char>(data[3]),
               data[0] == 'D' ? static_cast<unsigned>(data[4] | data[5] << 8) : 0};
        seen_.push_back(s);
        f = faults_;
        // packets_ counts accepted packets, so with after = 2 the first two answers are sent
        // unchanged and faults apply from the third onward.
        faulty = ++packets_ > f.after;
        answer = Answer(data);
    }
    // Faults are applied outside the lock, so a slow fault delays only this caller. Empty answers
    // are never faulted.
    if (answer.empty() || !faulty) return answer;
    if (f.slow_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f.slow_ms));
    if (f.no_answer) return {};
    if (f.wrong_answer) return Packet('C', 'X', 'X');
    if (f.bad_lengths && answer[0] == 'D') {
        // 0xFFFF replaces the data length, and in a listing chunk also the entry count.
        answer[4] = answer[5] = 0xFF;
        if (answer[2] == 'L') answer[6] = answer[7] = 0xFF;
    }
    if (f.short_read) answer.resize(100);
    return answer;
}

std::vector<uint8_t> PacketFirmware::NextFetchChunk() {
    std::vector<uint8_t> p = Packet('D', 'G', 'N');
    // Once the file is closed, further requests get an empty 'N' chunk.
    size_t n = fetch_ ? std::fread(p.data() + 8, 1, kChunk, fetch_) : 0;
    // A full chunk is marked 'Y', meaning more follows; a shorter one is marked 'N' and closes the
    // file. A 4088-byte file therefore gives a full 'Y' chunk and then an empty 'N' chunk.
    if (n == kChunk) {
        p[3] = 'Y';
    } else if (fetch_) {
        std::fclose(fetch_);
        fetch_ = nullptr;
    }
    PutLe(p.data() + 4, static_cast<uint32_t>(n), 2);
    return p;
}

std::vector<uint8_t> PacketFirmware::NextListChunk() {
    // For 130 entries the first chunk holds 127 and is marked 'Y', and the next holds 3 and is
    // marked 'N'. With exactly 127 entries, or none, the first chunk is already 'N'.
    size_t left = (listing_.size() - list_pos_) / kEntry;
    size_t n = std::min(left, kEntriesPerChunk);
    std::vector<uint8_t> p = Packet('D', 'L', n == left ? 'N' : 'Y');
    if (n > 0) std::memcpy(p.data() + 8, listing_.data() + list_pos_, n * kEntry);
    list_pos_ += n * kEntry;
    PutLe(p.data() + 4, static_cast<uint32_t>(n * kEntry), 2);
    // Bytes 4-5 carry the byte length and bytes 6-7 the entry count.
    PutLe(p.data() + 6, static_cast<uint32_t>(n), 2);
    return p;
}

std::vector<uint8_t> PacketFirmware::Answer(const uint8_t* p) {
    const char kind = static_cast<char>(p[0]), cmd = static_cast<char>(p[2]),
               sub = static_cast<char>(p[3]);
    auto yes_no = [&](char c, char s, bool ok) {
        std::vector<uint8_t> a = Packet('C', c, s);
        a[4] = ok ? 'Y' : 'N';
        return a;
    };
    if (kind == 'C' && cmd == 'N') {
        // name_ is kept for the upload, fetch and listing requests that follow. A path that does
        // not resolve leaves it empty, and those requests then fail.
        name_ = Host(TextAt4(p).c_str());
        struct stat st;
        bool exists = !name_.empty() && stat(name_.c_str(), &st) == 0;
        std::vector<uint8_t> a = yes_no('N', exists ? 'Y' : 'N', exists);
        if (exists && S_ISREG(st.st_mode)) {
            // Bytes 5-8 carry the size only for regular files. The announce fault, when 0 or more,
            // replaces the real size.
            long long size = faults_.announce >= 0 ? faults_.announce : st.st_size;
            PutLe(a.data() + 5, static_cast<uint32_t>(size), 4);
        }
        return a;
    }
    if (kind == 'C' && cmd == 'P' && sub == 'D') {
        // A new announcement discards any upload still in progress.
        AbortUpload();
        upload_size_ = static_cast<uint32_t>(p[4] | p[5] << 8 | p[6] << 16 | p[7] << 24);
        upload_got_ = 0;
        if (name_.empty() || IsDir(name_)) {
            ++errors_;
            return {};
        }
        // Data is written to name_ + ".part" and renamed onto name_ only when the last chunk
        // completes, so a broken upload never replaces the old file.
        upload_temp_ = name_ + ".part";
        upload_ = std::fopen(upload_temp_.c_str(), "wb");
        if (upload_ == nullptr) {
            ++errors_;
            return {};
        }
        return Packet('C', 'P', 'D');
    }
    if (kind == 'D' && cmd == 'P' && (sub == 'Y' || sub == 'N')) {
        unsigned n = p[4] | p[5] << 8;
        // 'Y' chunks must be exactly full; only the final 'N' chunk may be shorter.
        if (upload_ == nullptr || n > kChunk || (sub == 'Y' && n != kChunk)) {
            ++errors_;
            AbortUpload();
            return {};
        }
        std::fwrite(p + 8, 1, n, upload_);
        upload_got_ += n;
        if (sub == 'Y') return Packet('C', 'P', 'Y');
        // The upload succeeds only if the total received equals the size announced in bytes 4-7.
        bool ok = std::fclose(upload_) == 0 && upload_got_ == upload_size_;
        upload_ = nullptr;
        if (!ok || std::rename(upload_temp_.c_str(), name_.c_str()) != 0) {
            ++errors_;
            std::remove(upload_temp_.c_str());
            return {};
        }
        return Packet('C', 'P', 'N');
    }
    if (kind == 'C' && cmd == 'G' && sub == 'D') {
        if (fetch_) std::fclose(fetch_);
        // A directory, or an empty name, cannot be fetched.
        fetch_ = name_.empty() || IsDir(name_) ? nullptr : std::fopen(name_.c_str(), "rb");
        if (fetch_ == nullptr) {
            ++errors_;
            return {};
        }
        return NextFetchChunk();
    }
    if (kind == 'C' && cmd == 'G' && sub == 'Y') return NextFetchChunk();
    // The PC ending a fetch or listing early gets no answer, and this is not counted as an error.
    if (kind == 'C' && cmd == 'G' && sub == 'N') return {};
    if (kind == 'C' && cmd == 'L' && sub == 'D') {
        listing_.clear();
        list_pos_ = 0;
        std::vector<std::string> names;
        // If name_ is not a directory that can be opened, the listing is empty and is answered
        // with one 'N' chunk of zero entries, without an error.
        if (DIR* d = opendir(name_.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        if (parent_entry_) names.insert(names.begin(), "..");
        for (const std::string& n : names) {
            struct stat st;
            if (stat((name_ + "/" + n).c_str(), &st) != 0) continue;
            if (n == "..") {
                // The parent entry shows as "..." with 'D' and a size and time of 0.
                uint8_t e[kEntry] = {'.', '.', '.'};
                e[23] = 'D';
                listing_.insert(listing_.end(), e, e + kEntry);
                continue;
            }
            uint8_t e[kEntry] = {};
            // Each 32-byte entry holds the name at bytes 0-21, cut at 22 bytes with byte 22 always
            // 0. Byte 23 is 'F' or 'D', bytes 24-27 the size and bytes 28-31 the modification
            // time.
            std::memcpy(e, n.c_str(), std::min<size_t>(n.size(), 22));
            e[23] = S_ISREG(st.st_mode) ? 'F' : 'D';
            PutLe(e + 24, static_cast<uint32_t>(st.st_size), 4);
            PutLe(e + 28, static_cast<uint32_t>(st.st_mtime), 4);
            listing_.insert(listing_.end(), e, e + kEntry);
        }
        return NextListChunk();
    }
    if (kind == 'C' && cmd == 'L' && sub == 'Y') return NextListChunk();
    if (kind == 'C' && cmd == 'L' && sub == 'N') return {};
    if (kind == 'C' && cmd == 'D' && sub == 'F') {
        std::string h = Host(TextAt4(p).c_str());
        // Removes anything that is not a directory.
        bool ok = !faults_.refuse_delete && !h.empty() && !IsDir(h) && std::remove(h.c_str()) == 0;
        return yes_no('D', 'F', ok);
    }
    if (kind == 'C' && cmd == 'I' && sub == 'D') {
        std::vector<uint8_t> a = Packet('D', 'I', 'N');
        std::memcpy(a.data() + 8, serial_.data(), 12);
        return a;
    }
    if (kind == 'C' && cmd == 'G' && sub == 'T') {
        std::vector<uint8_t> a = Packet('D', 'T', 'N');
        std::string t = ClockText();
        // 19 characters is the length of "YYYY-MM-DD HH:MM:SS"; the terminating NUL comes from the
        // zeroed packet.
        std::memcpy(a.data() + 8, t.data(), std::min<size_t>(t.size(), 19));
        return a;
    }
    if (kind == 'C' && cmd == 'S' && sub == 'T') {
        time_t t;
        bool ok = !faults_.refuse_set_clock && ParseClock(TextAt4(p).c_str(), &t);
        // The offset keeps the clock running from the new time: with the host at 1000 and t at
        // 5000, the offset is 4000.
        if (ok) offset_ = t - now_();
        return yes_no('S', 'T', ok);
    }
    if (kind == 'C' && cmd == 'M' && sub == 'D') {
        std::string h = Host(TextAt4(p).c_str());
        bool ok = !faults_.refuse_mkdir && !h.empty() && mkdir(h.c_str(), 0777) == 0;
        return yes_no('M', 'D', ok);
    }
    if (kind == 'C' && cmd == 'R' && sub == 'M') {
        std::string h = Host(TextAt4(p).c_str());
        // The flash root itself cannot be removed, and rmdir removes only empty directories.
        bool ok = !faults_.refuse_rmdir && !h.empty() && h != root_ && rmdir(h.c_str()) == 0;
        return yes_no('R', 'M', ok);
    }
    // Every request not handled above is counted as an error and gets no answer.
    ++errors_;
    return {};
}

}  // namespace hcsim
