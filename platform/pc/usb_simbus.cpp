/*
 * Carries USB device traffic over Unix sequenced-packet sockets kept in a bus folder. Enumeration
 * lists the socket files there, and Open connects to one and sends an opening word that may name a
 * pipe. Read and Write then move one packet per call. A self-pipe lets CancelRead wake a blocked
 * Read, and it stays readable until ResetCancel drains it. When a pace is set, transfers of all
 * handles wait their turn on one shared bus clock.
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "pc_debug.h"
#include "pc_usb.h"
#include "simbus.h"

namespace simbus {

// QZ_USB_BUS names the folder when it is set and not empty; otherwise the folder is per user, for
// example /tmp/qz-usb-1000 for user id 1000.
std::string BusDir() {
    const char* v = std::getenv("QZ_USB_BUS");
    if (v != nullptr && *v != '\0') return v;
    return "/tmp/qz-usb-" + std::to_string(getuid());
}

double PaceBytesPerSecond() {
    const char* v = std::getenv("QZ_USB_PACE");
    // An unset, unparsable or non-positive QZ_USB_PACE gives 0, which turns pacing off.
    double rate = v != nullptr ? std::strtod(v, nullptr) : 0;
    return rate > 0 ? rate : 0;
}

std::string InterfaceName(const std::string& vid, const std::string& pid,
                          const std::string& instance) {
    return "usb#vid_" + vid + "&pid_" + pid + "#" + instance + "#" + kInterfaceClass;
}

}  // namespace simbus

namespace pc {

// fd is the connected socket; wake_read and wake_write are the two ends of the cancel pipe, both
// non-blocking.
struct UsbHandle::Os {
    int fd;
    int wake_read;
    int wake_write;
    double pace;  // bytes per second of a paced bus (simbus.h); 0: unpaced
};

namespace {

std::mutex g_bus_mu;
std::chrono::steady_clock::time_point g_bus_free;  // when the last paced transfer ends

// Holds the caller until a transfer of `length` bytes has crossed a bus of
// `rate` bytes per second, starting when the bus is free and not before now.
void Pace(size_t length, double rate) {
    if (rate <= 0 || length == 0) return;
    using namespace std::chrono;
    steady_clock::time_point done;
    {
        std::lock_guard<std::mutex> g(g_bus_mu);
        // The bus is shared by all handles, so a transfer starts when the previous one ends, and
        // not before now. Example: at 1000 bytes per second, 500 bytes take 0.5 s; if the bus is
        // still busy for 0.2 s, this caller wakes 0.7 s from now.
        steady_clock::time_point start = std::max(steady_clock::now(), g_bus_free);
        done = start + duration_cast<steady_clock::duration>(
                           duration<double>(static_cast<double>(length) / rate));
        g_bus_free = done;
    }
    std::this_thread::sleep_until(done);
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

std::vector<std::string> BusEntries() {
    std::vector<std::string> names;
    std::string dir = simbus::BusDir();
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (!EndsWithNoCase(name, simbus::kInterfaceClass)) continue;
        struct stat st;
        // Only socket files whose names end in the interface class count. Sorting makes the
        // enumeration order independent of the directory.
        if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> UsbEnumerateInterfaces() {
    std::vector<std::string> paths;
    for (const std::string& n : BusEntries()) paths.push_back(simbus::kPathPrefix + n);
    return paths;
}

std::unique_ptr<UsbHandle> UsbHandle::Open(const std::string& path) {
    std::string rest = path;
    size_t prefix = std::strlen(simbus::kPathPrefix);
    if (rest.compare(0, prefix, simbus::kPathPrefix) == 0) rest = rest.substr(prefix);
    std::string pipe;
    size_t bs = rest.find('\\');
    // A part after a backslash selects a pipe. It must be PIPE plus two more characters, in any
    // case, and it is sent upper-cased, so "pipe01" becomes "PIPE01".
    if (bs != std::string::npos) {
        pipe = rest.substr(bs + 1);
        rest = rest.substr(0, bs);
        if (strncasecmp(pipe.c_str(), "PIPE", 4) != 0 || pipe.size() != 6) return nullptr;
        for (char& c : pipe) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string found;
    // Names are matched ignoring case; if several entries match, the last in sorted order wins.
    for (const std::string& n : BusEntries())
        if (strcasecmp(n.c_str(), rest.c_str()) == 0) found = n;
    if (found.empty()) return nullptr;
    std::string file = simbus::BusDir() + "/" + found;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL that memcpy copies, so the path must be shorter
    // than its capacity.
    if (file.size() >= sizeof addr.sun_path) {
        // A socket name holds fewer bytes than a folder path may: say so, as
        // the caller only sees that the device could not be opened.
        std::string said = "\nUSB bus path too long for a socket name (" +
                           std::to_string(file.size()) + " bytes, at most " +
                           std::to_string(sizeof addr.sun_path - 1) + "): " + file;
        DebugOutput(said.c_str());
        return nullptr;
    }
    std::memcpy(addr.sun_path, file.c_str(), file.size() + 1);
    // Sequenced packets keep message boundaries, so each recv in Read returns one packet the peer
    // sent.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return nullptr;
    }
    std::string hello = simbus::kOpenWord;
    if (!pipe.empty()) hello += " " + pipe;
    // The opening word, plus " PIPE01" when a pipe was named, must go out in a single send.
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) {
        close(fd);
        return nullptr;
    }
    int wake[2];
    // The pipe is non-blocking so CancelRead never stalls on a full pipe, and ResetCancel's drain
    // loop ends once the pipe is empty.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<UsbHandle>(new UsbHandle(
        std::unique_ptr<Os>(new Os{fd, wake[0], wake[1], simbus::PaceBytesPerSecond()})));
}

UsbHandle::UsbHandle(std::unique_ptr<Os> os) : os_(std::move(os)) {}

UsbHandle::~UsbHandle() {
    close(os_->fd);
    close(os_->wake_read);
    close(os_->wake_write);
}

UsbHandle::ReadResult UsbHandle::Read(void* buffer, size_t size, int timeout_ms) {
    ReadResult r{0, 0, false};
    pollfd p[2] = {{os_->fd, POLLIN, 0}, {os_->wake_read, POLLIN, 0}};
    int n = poll(p, 2, 0);
    // A zero-timeout poll comes first: data already waiting with no cancel pending marks the read
    // as at_once.
    r.at_once = n > 0 && (p[0].revents & POLLIN) && !(p[1].revents & POLLIN);
    if (!r.at_once) {
        do {
            n = poll(p, 2, timeout_ms);
        } while (n < 0 && errno == EINTR);
        if (n == 0) {
            r.error = kErrorTimeout;
            return r;
        }
        if (n < 0) {
            r.error = kErrorGenFailure;
            return r;
        }
        // A pending cancel wins even when data is also ready. The wake byte is not consumed, so
        // later reads keep aborting until ResetCancel.
        if (p[1].revents & POLLIN) {
            r.error = kErrorOperationAborted;
            return r;
        }
    }
    ssize_t got = recv(os_->fd, buffer, size, MSG_DONTWAIT);
    if (got < 0) {
        r.error = (errno == EAGAIN || errno == EWOULDBLOCK) ? kErrorTimeout : kErrorGenFailure;
        return r;
    }
    // A zero-length receive means the connection ended only when poll reported a hang-up or error;
    // otherwise it is an empty packet and returns length 0.
    if (got == 0 && (p[0].revents & (POLLHUP | POLLERR))) {
        r.error = kErrorDeviceNotConnected;
        return r;
    }
    r.length = static_cast<int>(got);
    // Reads are paced after the data arrives; writes are paced before the data is sent.
    Pace(static_cast<size_t>(got), os_->pace);
    return r;
}

void UsbHandle::CancelRead() {
    char c = 1;
    ssize_t w = write(os_->wake_write, &c, 1);
    (void)w;
}

void UsbHandle::ResetCancel() {
    char buf[16];
    while (read(os_->wake_read, buf, sizeof buf) > 0) {
    }
}

int UsbHandle::Write(const void* data, size_t length, int timeout_ms) {
    pollfd p{os_->fd, POLLOUT, 0};
    int n;
    do {
        n = poll(&p, 1, timeout_ms);
    } while (n < 0 && errno == EINTR);
    if (n == 0) return kErrorTimeout;
    if (n < 0 || (p.revents & (POLLHUP | POLLERR))) return kErrorDeviceNotConnected;
    Pace(length, os_->pace);
    ssize_t sent = send(os_->fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    // Anything short of the whole packet sent at once is a failure; a full socket buffer is
    // reported as a timeout.
    if (sent == static_cast<ssize_t>(length)) return 0;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kErrorTimeout;
    return kErrorGenFailure;
}

}  // namespace pc
