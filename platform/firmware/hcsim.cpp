/*
 * Runs a simulated terminal. Start builds packet, framed (USB and serial) and legacy firmware
 * sharing one flash root and clock offset, binds a Unix seqpacket socket in the bus directory and
 * runs Serve on its own thread. Serve routes each connection's messages to the packet or framed
 * firmware according to the product. StartSerial can add a pseudo-terminal served by ServeSerial
 * on a second thread. Stop wakes both threads through one pipe, joins them and closes the
 * descriptors.
 */
#include "hcsim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "flashpath.h"
#include "simbus.h"

namespace hcsim {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A connection's role comes from its first message: kToPc carries answers to the PC, kFromPc
// carries the PC's frames, kWhole does both, and kUnknown lasts until that message arrives.
enum class Role { kUnknown, kWhole, kToPc, kFromPc };

struct Conn {
    int fd;
    Role role;
};

}  // namespace

HcSim::HcSim(Options options) : options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return time(nullptr); };
    if (options_.bus.empty()) options_.bus = simbus::BusDir();
}

HcSim::~HcSim() { Stop(); }

int HcSim::protocol_errors() {
    // Before Start every firmware is null and the sum is 0.
    int n = 0;
    if (firmware_) n += firmware_->protocol_errors();
    if (framed_) n += framed_->protocol_errors();
    if (serial_framed_) n += serial_framed_->protocol_errors();
    if (legacy_) n += legacy_->protocol_errors();
    return n;
}

bool HcSim::Start(std::string* error) {
    if (!flashpath::EnsureRoot(options_.root, error)) return false;
    // The offset makes the firmware clock read clock_start now and advance from there. clock_start
    // 1000 with now() at 400 gives 600; zero keeps host time.
    time_t offset = options_.clock_start ? options_.clock_start - options_.now() : 0;
    firmware_ = std::make_unique<PacketFirmware>(options_.root, options_.serial_number,
                                                 options_.now, offset);
    framed_ = std::make_unique<FramedFirmware>(options_.root, 120, options_.now, offset);
    serial_framed_ = std::make_unique<FramedFirmware>(options_.root, 512, options_.now, offset);
    legacy_ = std::make_unique<LegacyFirmware>(options_.root, options_.serial_number, options_.now,
                                               offset);
    firmware_->set_parent_entry(options_.parent_entry);
    legacy_->set_parent_entry(options_.parent_entry);
    // An existing bus directory is fine; the mkdir result is ignored.
    mkdir(options_.bus.c_str(), 0700);
    std::string name = simbus::InterfaceName("0471", Lower(options_.product), options_.instance);
    socket_path_ = options_.bus + "/" + name;
    interface_path_ = simbus::kPathPrefix + name;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs one byte more than the path, for the NUL copied below.
    if (socket_path_.size() >= sizeof addr.sun_path) {
        *error = "bus path too long: " + socket_path_;
        return false;
    }
    std::memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
    // Removes a socket file left at this path so bind can succeed.
    unlink(socket_path_.c_str());
    listen_fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_fd_, 4) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        *error = "cannot appear on the bus at " + socket_path_ + ": " + std::strerror(errno);
        if (listen_fd_ >= 0) close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    stop_ = false;
    thread_ = std::thread(&HcSim::Serve, this);
    return true;
}

void HcSim::Stop() {
    stop_ = true;
    if (wake_[1] >= 0) {
        char c = 1;
        // The byte is never read, so wake_[0] stays readable and both Serve and ServeSerial see it
        // in their poll.
        ssize_t w = write(wake_[1], &c, 1);
        (void)w;
    }
    if (thread_.joinable()) thread_.join();
    if (serial_thread_.joinable()) serial_thread_.join();
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        unlink(socket_path_.c_str());
        listen_fd_ = -1;
    }
    // Descriptors become -1 after closing, so the destructor's call after an explicit Stop finds
    // nothing left to close.
    for (int& fd :
         {std::ref(wake_[0]), std::ref(wake_[1]), std::ref(pty_master_), std::ref(pty_slave_)}) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void HcSim::Serve() {
    std::vector<Conn> conns;
    std::vector<uint8_t> buf(65536);
    // Product 4a49, in any letter case, uses the packet firmware; every other product uses the
    // framed one.
    bool packet_kind = Lower(options_.product) == "4a49";
    std::vector<std::vector<uint8_t>> to_pc;
    while (!stop_) {
        // Index 0 is the listener and 1 the wake pipe, so conns[k] sits at index k+2. Closed
        // connections keep their slot (fd -1) until the cleanup at the loop's end, which keeps
        // that mapping valid.
        std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (const Conn& c : conns) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        if (fds[0].revents & POLLIN) {
            int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) conns.push_back({fd, Role::kUnknown});
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            // POLLHUP and POLLERR also lead to recv, whose result of 0 or less closes the
            // connection.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Conn& c = conns[i - 2];
            ssize_t n = recv(c.fd, buf.data(), buf.size(), 0);
            if (n <= 0) {
                // Losing any connection but the answer pipe resets the packet and framed parsers
                // and drops queued answers.
                if (c.role != Role::kToPc) {
                    firmware_->Disconnected();
                    framed_->Disconnected();
                    to_pc.clear();
                }
                close(c.fd);
                c.fd = -1;
                continue;
            }
            if (c.role == Role::kUnknown) {
                std::string hello(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
                // The first message names the pipe; any other text makes the connection a whole
                // one.
                c.role = hello == "OPEN PIPE02"   ? Role::kToPc
                         : hello == "OPEN PIPE03" ? Role::kFromPc
                                                  : Role::kWhole;
                continue;
            }
            if (!packet_kind) {
                // Framed: what comes on PIPE03 is answered on PIPE02.
                if (c.role != Role::kFromPc) continue;
                for (std::vector<uint8_t>& a : framed_->Feed(buf.data(), static_cast<size_t>(n)))
                    to_pc.push_back(std::move(a));
                continue;
            }
            // The packet firmware answers on the same connection the request came on.
            std::vector<uint8_t> answer = firmware_->Handle(buf.data(), static_cast<size_t>(n));
            if (!answer.empty())
                send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        // Answers wait until the PC's reading pipe is open: the PC may
        // write on its other pipe before this side has taken the first.
        for (const Conn& to : conns)
            if (to.role == Role::kToPc && to.fd >= 0) {
                for (const std::vector<uint8_t>& a : to_pc)
                    send(to.fd, a.data(), a.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                // Queued answers go only to the first open answer pipe found.
                to_pc.clear();
            }
        std::vector<Conn> open;
        for (const Conn& c : conns)
            if (c.fd >= 0) open.push_back(c);
        conns.swap(open);
    }
    for (const Conn& c : conns) close(c.fd);
}

std::string HcSim::StartSerial() {
    pty_master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // An empty path means no pseudo-terminal could be set up.
    if (pty_master_ < 0 || grantpt(pty_master_) != 0 || unlockpt(pty_master_) != 0) return "";
    const char* name = ptsname(pty_master_);
    if (name == nullptr) return "";
    std::string path = name;
    // Keeping the terminal side open ourselves keeps the master readable
    // when the PC closes and reopens the port.
    pty_slave_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t;
    if (pty_slave_ >= 0 && tcgetattr(pty_slave_, &t) == 0) {
        // Raw mode keeps the line discipline from echoing or translating frame bytes.
        cfmakeraw(&t);
        tcsetattr(pty_slave_, TCSANOW, &t);
    }
    serial_thread_ = std::thread(&HcSim::ServeSerial, this);
    return path;
}

void HcSim::ServeSerial() {
    const int pace = options_.serial_bytes_per_second;
    // Paced, bytes are taken and given in small pieces, each after the time
    // the line needs for it.
    const size_t piece = pace > 0 ? 16 : 4096;
    // At 960 bytes per second, 16 bytes sleep 16*1000000/960 = 16666 microseconds; pace 0 never
    // waits.
    auto line_time = [pace](size_t n) {
        if (pace > 0) std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / pace));
    };
    auto put = [&](const uint8_t* data, size_t n) {
        // Waits up to 50 ms for room whenever a write takes nothing, and leaves the rest unsent
        // once stop_ is set.
        for (size_t off = 0; off < n && !stop_;) {
            size_t k = std::min(piece, n - off);
            line_time(k);
            ssize_t w = write(pty_master_, data + off, k);
            if (w > 0) {
                off += static_cast<size_t>(w);
            } else {
                pollfd o{pty_master_, POLLOUT, 0};
                poll(&o, 1, 50);
            }
        }
    };
    uint8_t buf[4096];
    const bool noisy = options_.serial == "noise";
    auto next_noise = std::chrono::steady_clock::now();
    while (!stop_) {
        // Without noise, poll waits with no timeout; with noise, only until the next noise byte is
        // due, never a negative time.
        int wait_ms = -1;
        if (noisy) {
            auto now = std::chrono::steady_clock::now();
            if (now >= next_noise) {
                const uint8_t noise = 0x55;  // neither a frame's start nor a line's end
                put(&noise, 1);
                next_noise = now + std::chrono::milliseconds(options_.noise_ms);
            }
            wait_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           next_noise - std::chrono::steady_clock::now())
                                           .count());
            wait_ms = std::max(wait_ms, 0);
        }
        pollfd p[2] = {{pty_master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(p, 2, wait_ms) < 0 && errno != EINTR) break;
        if (p[1].revents) break;
        if (!(p[0].revents & POLLIN)) continue;
        // Reading at most `piece` bytes lets the line time apply to each small piece.
        ssize_t n = read(pty_master_, buf, piece);
        if (n <= 0) continue;
        // Input costs line time too, before any answer is written.
        line_time(static_cast<size_t>(n));
        if (options_.serial == "silent" || noisy) continue;  // taken, never answered
        // "echo" sends the bytes back and "legacy" feeds the legacy firmware. Any other mode goes
        // to the serial framed firmware, whose answers are written one after another.
        if (options_.serial == "echo") {
            put(buf, static_cast<size_t>(n));
        } else if (options_.serial == "legacy") {
            std::vector<uint8_t> a = legacy_->Feed(buf, static_cast<size_t>(n));
            put(a.data(), a.size());
        } else {
            for (const std::vector<uint8_t>& a : serial_framed_->Feed(buf, static_cast<size_t>(n)))
                put(a.data(), a.size());
        }
    }
}

}  // namespace hcsim
