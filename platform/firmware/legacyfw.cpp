/*
 * Serves the legacy line protocol over bytes fed in pieces of any size. Feed buffers the input,
 * cuts it into lines and passes each line to Line, which answers from files under the flash root
 * and returns the reply text. A PUT switches Feed into a raw mode that collects exactly the
 * announced number of bytes before it writes the file, so a request and its data may arrive in one
 * piece or in many. All state, including the clock offset that SETTIME sets, is guarded by mu_,
 * which Feed and every accessor take.
 */
#include "legacyfw.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flashpath.h"
#include "packetfw.h"

namespace hcsim {

LegacyFirmware::LegacyFirmware(std::string root, std::string serial_number,
                               std::function<time_t()> now, time_t clock_offset)
    : root_(std::move(root)),
      serial_(std::move(serial_number)),
      now_(std::move(now)),
      offset_(clock_offset) {}

int LegacyFirmware::protocol_errors() {
    std::lock_guard<std::mutex> g(mu_);
    return errors_;
}

void LegacyFirmware::set_parent_entry(bool on) {
    std::lock_guard<std::mutex> g(mu_);
    parent_entry_ = on;
}

void LegacyFirmware::set_get_answer(const std::string& bytes) {
    std::lock_guard<std::mutex> g(mu_);
    get_answer_ = bytes;
}

std::string LegacyFirmware::verbs() {
    std::lock_guard<std::mutex> g(mu_);
    return verbs_;
}

// Only paths that begin with "/FLASH/" are served. Any other path, or one the resolver rejects,
// gives "", which each verb turns into ERR or a protocol error. Otherwise the result is matched
// without regard to case against what exists on disk.
std::string LegacyFirmware::Host(const std::string& path) {
    std::string host;
    if (path.compare(0, 7, "/FLASH/") != 0 || !flashpath::Resolve(root_, path.c_str(), &host))
        return {};
    return MatchCase(root_, host);
}

std::vector<uint8_t> LegacyFirmware::Feed(const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> g(mu_);
    std::string out;
    in_.append(reinterpret_cast<const char*>(data), length);
    for (;;) {
        // While a PUT is pending, input is payload rather than lines, so a newline inside the file
        // must not end a request. For example, "PUT 5 /FLASH/A\nab\ncdNUM\n" stores "ab\ncd" and
        // then answers NUM.
        if (putting_) {
            size_t k = std::min(put_left_, in_.size());
            put_data_.append(in_, 0, k);
            in_.erase(0, k);
            put_left_ -= k;
            if (put_left_ > 0) break;
            putting_ = false;
            std::FILE* f = std::fopen(put_host_.c_str(), "wb");
            bool ok = f != nullptr &&
                      std::fwrite(put_data_.data(), 1, put_data_.size(), f) == put_data_.size();
            if (f != nullptr) ok = std::fclose(f) == 0 && ok;
            out += ok ? "OK\n" : "ERR\n";
            // The loop continues rather than breaks, so requests buffered after the payload are
            // answered in the same call.
            continue;
        }
        size_t nl = in_.find('\n');
        if (nl == std::string::npos) break;
        std::string line = in_.substr(0, nl);
        in_.erase(0, nl + 1);
        out += Line(line);
    }
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::string LegacyFirmware::Line(const std::string& line) {
    size_t sp = line.find(' ');
    std::string verb = line.substr(0, sp);
    std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
    // The verb is recorded before any check, so malformed and unknown requests are listed too.
    verbs_ += verbs_.empty() ? verb : " " + verb;
    auto bad = [this](const char* what) {
        ++errors_;
        std::fprintf(stderr, "hcsim: legacy protocol error: %s\n", what);
        return std::string("ERR\n");
    };
    if (verb == "PUT") {
        char* end = nullptr;
        unsigned long size = std::strtoul(arg.c_str(), &end, 10);
        // The size must be followed by a single space and then a path: "PUT 12" and "PUT x
        // /FLASH/A" are errors. A size of 0 is accepted, and the next pass of Feed's loop writes
        // an empty file at once.
        if (end == arg.c_str() || *end != ' ') return bad("PUT without a size");
        put_host_ = Host(end + 1);
        if (put_host_.empty()) return bad("PUT path");
        put_left_ = size;
        put_data_.clear();
        putting_ = true;
        // No answer yet: Feed sends OK or ERR once every byte has arrived.
        return "";
    }
    if (verb == "GET") {
        // The test's bytes are returned as they are, without reading the file or checking the
        // path.
        if (!get_answer_.empty()) return get_answer_;
        std::string h = Host(arg);
        std::FILE* f = h.empty() ? nullptr : std::fopen(h.c_str(), "rb");
        if (f == nullptr) return "ERR\n";
        std::string data;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
        std::fclose(f);
        // The size line is followed by the raw bytes with no closing newline, so the reader must
        // read by count.
        return "OK " + std::to_string(data.size()) + "\n" + data;
    }
    if (verb == "DIR") {
        std::string h = Host(arg);
        DIR* d = h.empty() ? nullptr : opendir(h.c_str());
        if (d == nullptr) return "ERR\n";
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        // The parent entry is inserted after sorting so that it stays first. It is listed only if
        // stat of "<dir>/.." succeeds, and it is shown as "...".
        if (parent_entry_) names.insert(names.begin(), "..");
        std::string body;
        for (const std::string& n : names) {
            struct stat st;
            if (stat((h + "/" + n).c_str(), &st) != 0) continue;
            body += std::string(S_ISREG(st.st_mode) ? "F " : "D ") + std::to_string(st.st_size) +
                    " " + std::to_string(st.st_mtime) + " " + (n == ".." ? "..." : n) + "\n";
        }
        // The count is that of the lines actually written, so entries whose stat failed are left
        // out of both the count and the body.
        size_t count = std::count(body.begin(), body.end(), '\n');
        return "OK " + std::to_string(count) + "\n" + body;
    }
    if (verb == "DEL") {
        std::string h = Host(arg);
        struct stat st;
        // Only regular files are deleted; a directory or a missing path gives ERR.
        bool ok = !h.empty() && stat(h.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                  std::remove(h.c_str()) == 0;
        return ok ? "OK\n" : "ERR\n";
    }
    if (verb == "TIME") {
        if (!arg.empty()) return bad("TIME with an argument");
        // Terminal time is host time plus the offset, printed in local time.
        time_t t = now_() + offset_;
        std::tm tm{};
        char buf[32];
        std::lock_guard<std::mutex> g(LocalTimeMutex());
        localtime_r(&t, &tm);
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string("OK ") + buf + "\n";
    }
    if (verb == "SETTIME") {
        time_t t;
        if (!ParseClock(arg.c_str(), &t)) return bad("SETTIME text");
        // The difference is stored so that the clock keeps running: if the host reads 1000 and the
        // text parses to 5000, the offset becomes 4000, and TIME shows 5010 ten seconds later.
        offset_ = t - now_();
        return "OK\n";
    }
    if (verb == "NUM") return "OK " + serial_ + "\n";
    // Any other verb is counted as an error, including the empty verb of a blank line.
    return bad("unknown request");
}

}  // namespace hcsim
