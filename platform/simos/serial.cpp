// The serial port of the simulated terminal: unconnected, connected to a
// built-in digital level that answers from a list, or connected to a host
// serial device (a USB serial adapter with a real level, or a pty).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "internal.h"
#include "qzlib.h"

namespace simos {

namespace {

// The only line the simulated level answers. SendComStrR compares each complete line to it after
// dropping one trailing carriage return.
const char kRequest[] = "GET/M/WI32/WI33";
// The answer delay for script lines that do not begin with "slow".
const uint64_t kAnswerMs = 300;

// State of the single port, shared by every routine here. ResetSerial replaces it whole. CloseComR
// clears only the open-port part and keeps mode, device and the answers left.
struct Serial {
    enum Mode { kNone, kLevel, kDevice } mode = kNone;
    std::deque<LevelAnswer> answers;
    std::string sent;     // request bytes not yet ended by a line end
    std::string pending;  // the level's answer on its way
    // NowMs time at which the pending answer may first be read; GetComStrR holds the bytes back
    // until then.
    uint64_t ready_ms = 0;
    std::string device;
    int fd = -1;
    // Set by ComSetR and cleared by CloseComR. Send and receive do nothing while it is false.
    bool open = false;
};

Serial& P() {
    static Serial serial;
    return serial;
}

// With a frozen clock no host time passes; the simulated clock just moves forward, so tests with
// long answer delays run at once.
void Wait(uint64_t ms) {
    if (ms == 0) return;
    if (CurrentConfig().clock_frozen)
        AdvanceClock(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Builds a fixed-width word: a two-digit index, three dots, the unit character, a sign and eight
// digits. For example, Word(32, '8', 2543000) gives "32...8+02543000". The modulo keeps only the
// last eight digits of larger values.
std::string Word(int index, char unit, long long value) {
    char w[32];
    snprintf(w, sizeof w, "%02d...%c%c%08lld", index, unit, value < 0 ? '-' : '+',
             std::llabs(value) % 100000000LL);
    return w;
}

// The level measures: its answer arrives after the answer's delay.
void Answer() {
    Serial& s = P();
    if (s.answers.empty()) {
        detail::LogEvent("level: no answer left, silent");
        return;
    }
    // Each request takes one answer off the front, so a silence still uses up its entry. Once the
    // list is empty, requests get no answer at all.
    LevelAnswer a = s.answers.front();
    s.answers.pop_front();
    // Both words are built before the switch, even for kinds that do not use them. A reading of
    // 1432.5 becomes 14325, written as "33...6+00014325".
    std::string reading = Word(33, '6', std::llround(a.reading_mm * 10));
    std::string distance = Word(32, '8', std::llround(a.distance_m * 100000));
    std::string text;
    switch (a.kind) {
        case LevelAnswer::kReading:
            text = distance + " " + reading + "\r\n";
            break;
        case LevelAnswer::kSilence:
            detail::LogEvent("level: silent");
            return;
        case LevelAnswer::kGarbage:
            text = "\x15?@E#1\xff\xfe\r\n";
            break;
        // Only the distance word is sent, with no line end, so a reader waiting for the end of the
        // line never sees it complete.
        case LevelAnswer::kPartial:
            text = distance;
            break;
        case LevelAnswer::kRaw:
            text = a.raw + "\r\n";
            break;
    }
    // Appended rather than replaced: an unread earlier answer stays in front of it. The new delay
    // then sets the ready time for all of the pending bytes.
    s.pending += text;
    s.ready_ms = NowMs() + a.delay_ms;
    detail::LogEvent("level: answers after " + std::to_string(a.delay_ms) + " ms");
}

// A missing or unlisted speed falls back to 9600. Only the leading digits of the setting count.
speed_t Baud(const char* setting) {
    switch (setting ? atoi(setting) : 0) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B9600;
    }
}

bool OpenDevice(const char* setting) {
    Serial& s = P();
    // O_NONBLOCK keeps reads and writes from blocking; the send and receive routines wait with
    // poll instead. O_NOCTTY keeps the device from becoming the controlling terminal.
    s.fd = open(s.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s.fd < 0) {
        detail::LogEvent("serial: cannot open " + s.device + ": " + strerror(errno));
        return false;
    }
    struct termios t;
    // If the attributes cannot be read, the device keeps its host settings and the open still
    // succeeds. Otherwise the port is set to raw mode with one stop bit and no parity.
    if (tcgetattr(s.fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~(CSTOPB | PARENB);
        cfsetispeed(&t, Baud(setting));
        cfsetospeed(&t, Baud(setting));
        tcsetattr(s.fd, TCSANOW, &t);
    }
    return true;
}

void ComSetR(uint8* setting, uint8 port) {
    Serial& s = P();
    const char* text = setting ? (const char*)setting : "";
    detail::LogEvent(std::string("serial: open port ") + std::to_string(port) + " " + text);
    // A second open only logs. A device that fails to open leaves the port closed, so later sends
    // and reads do nothing.
    if (s.open) return;
    if (s.mode == Serial::kDevice && !OpenDevice(text)) return;
    s.open = true;
}

void ComSetTranR(uint8 tran) { detail::LogEvent("serial: transparent " + std::to_string(tran)); }
void ComChannelR(uint8 val) { detail::LogEvent("serial: channel " + std::to_string(val)); }

void SendComStrR(uint8* text, uint32 size) {
    Serial& s = P();
    if (!s.open || !text) return;
    if (s.mode == Serial::kDevice) {
        uint32 done = 0;
        // Loops until every byte is out. On EAGAIN it waits up to 100 ms for room and tries again.
        // Any other error or a zero-byte write stops with the rest unsent, and the caller is not
        // told.
        while (done < size) {
            ssize_t n = write(s.fd, text + done, size - done);
            if (n > 0) {
                done += (uint32)n;
            } else if (n < 0 && errno == EAGAIN) {
                struct pollfd p = {s.fd, POLLOUT, 0};
                poll(&p, 1, 100);
            } else {
                break;
            }
        }
        return;
    }
    if (s.mode != Serial::kLevel) return;
    // Bytes are gathered until a '\n' ends a line, so a request may arrive across several sends.
    // Several lines in one send are each handled in order.
    s.sent.append((const char*)text, size);
    size_t end;
    while ((end = s.sent.find('\n')) != std::string::npos) {
        std::string line = s.sent.substr(0, end);
        s.sent.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == kRequest)
            Answer();
        else
            detail::LogEvent("level: unknown request " + line);
    }
}

uint32 GetComStrR(uint8* buf, uint32 size, uint32 ms) {
    Serial& s = P();
    // A closed port still costs the full timeout, as a read that never gets data would.
    if (!s.open || !buf || size == 0) {
        Wait(ms);
        return 0;
    }
    if (s.mode == Serial::kDevice) {
        // The wait takes host time; a frozen clock moves by as much.
        auto start = std::chrono::steady_clock::now();
        struct pollfd p = {s.fd, POLLIN, 0};
        // poll returns as soon as any byte is ready. read then takes what is there, up to size,
        // which may be only part of a line.
        int ready = poll(&p, 1, (int)ms);
        if (CurrentConfig().clock_frozen) {
            auto spent = std::chrono::steady_clock::now() - start;
            AdvanceClock(
                (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
        }
        if (ready <= 0) return 0;
        ssize_t n = read(s.fd, buf, size);
        return n > 0 ? (uint32)n : 0;
    }
    uint64_t now = NowMs();
    // The answer is returned only if it becomes ready within this call's timeout; otherwise the
    // whole timeout is spent. For example, with now 1000, ready_ms 1300 and ms 200, the call waits
    // 200 and returns 0. A call at 1200 with ms 200 then waits 100 and returns the text.
    if (s.pending.empty() || s.ready_ms > now + ms) {
        Wait(ms);
        return 0;
    }
    if (s.ready_ms > now) Wait(s.ready_ms - now);
    // At most size bytes are returned; the rest stays pending for the next call.
    uint32 n = (uint32)std::min<size_t>(size, s.pending.size());
    memcpy(buf, s.pending.data(), n);
    s.pending.erase(0, n);
    return n;
}

void CloseComR() {
    Serial& s = P();
    if (s.fd >= 0) close(s.fd);
    s.fd = -1;
    // Closing drops an answer not yet read and any unfinished request line. The mode and the
    // remaining answers survive for the next open.
    if (!s.pending.empty()) detail::LogEvent("level: answer lost, the port was closed");
    s.pending.clear();
    s.sent.clear();
    s.open = false;
}

}  // namespace

// Parsing stops at the first bad line, with an error naming its line number counted from 1. out
// keeps only the answers before that line. Text from any '#' to the end of the line is ignored.
bool ParseLevelScript(const std::string& text, std::vector<LevelAnswer>* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    out->clear();
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        std::string body = line.substr(0, hash);
        std::istringstream words(body);
        std::string first;
        // Blank and comment-only lines are skipped but still counted in the line number.
        if (!(words >> first)) continue;
        LevelAnswer a;
        a.delay_ms = kAnswerMs;
        auto bad = [&](const std::string& why) {
            *error = "level line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (first == "silence") {
            a.kind = LevelAnswer::kSilence;
        } else if (first == "garbage") {
            a.kind = LevelAnswer::kGarbage;
        } else if (first == "raw") {
            a.kind = LevelAnswer::kRaw;
            // raw keeps the rest of the line as it is, inner spaces included. Only leading spaces
            // and trailing spaces or carriage returns are trimmed. Because the text is not split
            // into words, the extra-word check below skips this kind.
            size_t at = body.find("raw") + 3;
            while (at < body.size() && body[at] == ' ') ++at;
            a.raw = body.substr(at);
            while (!a.raw.empty() && (a.raw.back() == ' ' || a.raw.back() == '\r'))
                a.raw.pop_back();
        } else {
            // A line with no keyword is a plain reading: its first word is the reading itself.
            std::string reading = first;
            if (first == "slow") {
                long long ms;
                if (!(words >> ms) || ms < 0) return bad("slow needs a delay in ms");
                a.delay_ms = (uint64_t)ms;
                if (!(words >> reading)) return bad("slow needs a reading and a distance");
            } else if (first == "partial") {
                a.kind = LevelAnswer::kPartial;
                if (!(words >> reading)) return bad("partial needs a reading and a distance");
            }
            char* end;
            a.reading_mm = strtod(reading.c_str(), &end);
            // strtod must consume the whole word, so "1432.5mm" is rejected.
            if (*end || reading.empty()) return bad("not a reading in mm: " + reading);
            std::string distance;
            if (!(words >> distance)) return bad("a sight distance in m is missing");
            a.distance_m = strtod(distance.c_str(), &end);
            if (*end) return bad("not a distance in m: " + distance);
        }
        std::string extra;
        // Words beyond the expected ones are rejected; for example, "silence now" fails here.
        if (a.kind != LevelAnswer::kRaw && (words >> extra)) return bad("unexpected " + extra);
        out->push_back(a);
    }
    return true;
}

bool SetLevelScript(const std::string& text, std::string* error) {
    std::vector<LevelAnswer> answers;
    if (!ParseLevelScript(text, &answers, error)) return false;
    // The port is closed before the new answers go in. This drops a pending answer and any
    // half-sent request from before, and level mode replaces a device mode.
    CloseComR();
    Serial& s = P();
    s.mode = Serial::kLevel;
    s.answers.assign(answers.begin(), answers.end());
    return true;
}

size_t LevelAnswersLeft() { return P().answers.size(); }

namespace detail {

bool ResetSerial(const Config& config, std::string* error) {
    CloseComR();
    Serial& s = P();
    // The state is cleared before the checks, so a refused or failing configuration leaves the
    // port unconnected.
    s = Serial();
    if (!config.level_file.empty() && !config.com_device.empty()) {
        *error = "the serial port takes either the simulated level or a device, not both";
        return false;
    }
    if (!config.com_device.empty()) {
        s.mode = Serial::kDevice;
        s.device = config.com_device;
    }
    if (!config.level_file.empty()) {
        std::ifstream in(config.level_file);
        if (!in) {
            *error = "cannot read the level file " + config.level_file;
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!SetLevelScript(text.str(), error)) return false;
    }
    return true;
}

// Each routine is entered under group 9 at index 0 to 5. The template argument is the type of the
// qzlib declaration it answers for.
void RegisterSerial() {
    Impl<decltype(&_ComSet)>(9, 0, &ComSetR);
    Impl<decltype(&_ComSetTran)>(9, 1, &ComSetTranR);
    Impl<decltype(&_SendComStr)>(9, 2, &SendComStrR);
    Impl<decltype(&_GetComStr)>(9, 3, &GetComStrR);
    Impl<decltype(&_CloseCom)>(9, 4, &CloseComR);
    Impl<decltype(&_ComChannel)>(9, 5, &ComChannelR);
}

}  // namespace detail
}  // namespace simos
