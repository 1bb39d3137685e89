#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "pc_internal.h"
#include "pc_serial.h"

#include <atomic>

namespace pc {

struct SerialPort::Os {
    int fd = -1;
    int wake[2] = {-1, -1};
    int seen = 0;                    // queued count when WaitEvent last looked
    std::atomic<unsigned> reads{0};  // reads that took bytes
    unsigned seen_reads = 0;         // reads when WaitEvent last looked
};

namespace {

struct Family {
    const char* prefix;
    int first_port;
};
constexpr Family kFamilies[] = {{"/dev/ttyS", 1}, {"/dev/ttyUSB", 65}, {"/dev/ttyACM", 129}};
constexpr int kPortsPerFamily = 64;
constexpr int kWriteTimeoutMs = 5000;  // as the port's write time-out

std::string ReadLine(const std::string& file) {
    std::ifstream f(file);
    std::string s;
    std::getline(f, s);
    return s;
}

std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

speed_t Speed(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
    }
}

}  // namespace

std::string ComDevicePath(int port) {
    if (port <= 0) return {};
    std::string var = "QZ_COM" + std::to_string(port);
    const char* v = std::getenv(var.c_str());
    if (v != nullptr && *v != '\0') return v;
    for (const Family& f : kFamilies)
        if (port >= f.first_port && port < f.first_port + kPortsPerFamily)
            return f.prefix + std::to_string(port - f.first_port);
    return {};
}

int FindUsbSerialPort(const std::string& vid, const std::string& pid) {
    const char* root_env = std::getenv("QZ_SYSFS");
    std::string root = root_env && *root_env ? root_env : "/sys";
    std::string cls = root + "/class/tty";
    DIR* d = opendir(cls.c_str());
    if (d == nullptr) return -1;
    std::string tty;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        // The tty's device is a USB interface; its parent holds the ids.
        std::string dev = RealPath(cls + "/" + e->d_name + "/device");
        for (int up = 0; !dev.empty() && up < 4; ++up) {
            std::string v = ReadLine(dev + "/idVendor");
            if (!v.empty()) {
                if (strcasecmp(v.c_str(), vid.c_str()) == 0 &&
                    strcasecmp(ReadLine(dev + "/idProduct").c_str(), pid.c_str()) == 0)
                    tty = e->d_name;
                break;
            }
            dev = dev.substr(0, dev.rfind('/'));
        }
        if (!tty.empty()) break;
    }
    closedir(d);
    if (tty.empty()) return -1;
    std::string want = "/dev/" + tty;
    // The first port number whose device is this tty, overrides first.
    for (int port = 1; port <= 1024; ++port) {
        std::string var = "QZ_COM" + std::to_string(port);
        const char* v = std::getenv(var.c_str());
        if (v != nullptr && want == v) return port;
    }
    for (const Family& f : kFamilies) {
        size_t n = std::strlen(f.prefix);
        if (want.compare(0, n, f.prefix) == 0) {
            const char* digits = want.c_str() + n;
            char* end = nullptr;
            long k = std::strtol(digits, &end, 10);
            if (end != digits && *end == '\0' && k >= 0 && k < kPortsPerFamily)
                return f.first_port + static_cast<int>(k);
        }
    }
    return -1;
}

SerialPort::SerialPort() : os_(new Os) {
    if (pipe2(os_->wake, O_CLOEXEC | O_NONBLOCK) != 0) os_->wake[0] = os_->wake[1] = -1;
}

SerialPort::~SerialPort() {
    Close();
    if (os_->wake[0] >= 0) close(os_->wake[0]);
    if (os_->wake[1] >= 0) close(os_->wake[1]);
}

bool SerialPort::Open(int port) {
    Close();
    std::string path = ComDevicePath(port);
    if (path.empty()) return false;
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0) {  // no sharing, as on Win32
        close(fd);
        return false;
    }
    // Raw bytes, receiver on, no modem control, no flow control of either
    // kind: the terminal's line has no handshake wires.
    termios t;
    if (tcgetattr(fd, &t) != 0) {
        close(fd);
        return false;
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        close(fd);
        return false;
    }
    os_->fd = fd;
    os_->seen = 0;
    char buf[16];
    while (os_->wake[0] >= 0 && read(os_->wake[0], buf, sizeof buf) > 0) {
    }
    return true;
}

bool SerialPort::IsOpen() const { return os_->fd >= 0; }

void SerialPort::Close() {
    if (os_->fd < 0) return;
    ioctl(os_->fd, TIOCNXCL);
    close(os_->fd);
    os_->fd = -1;
}

bool SerialPort::Configure(int baud, int data_bits, char parity, int stop_bits) {
    termios t;
    if (os_->fd < 0 || tcgetattr(os_->fd, &t) != 0) return false;
    speed_t s = Speed(baud);
    if (s == B0) return false;
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cflag |= data_bits == 5 ? CS5 : data_bits == 6 ? CS6 : data_bits == 7 ? CS7 : CS8;
    if (parity == 'E') t.c_cflag |= PARENB;
    if (parity == 'O') t.c_cflag |= PARENB | PARODD;
    if (stop_bits == 2) t.c_cflag |= CSTOPB;
    return tcsetattr(os_->fd, TCSANOW, &t) == 0;
}

bool SerialPort::ClearError() {
    // Line errors (framing, parity, overrun) reach a raw tty as dropped or
    // zeroed bytes, not as a separate state; nothing is pending here.
    return false;
}

void SerialPort::Purge(bool input, bool output) {
    if (os_->fd < 0) return;
    if (input && output)
        tcflush(os_->fd, TCIOFLUSH);
    else if (input)
        tcflush(os_->fd, TCIFLUSH);
    else if (output)
        tcflush(os_->fd, TCOFLUSH);
}

int SerialPort::Queued() {
    int n = 0;
    if (os_->fd < 0 || ioctl(os_->fd, FIONREAD, &n) != 0) return 0;
    return n;
}

int SerialPort::Read(void* buffer, size_t size) {
    if (os_->fd < 0) return 0;
    ssize_t n = read(os_->fd, buffer, size);
    if (n <= 0) return 0;
    ++os_->reads;
    return static_cast<int>(n);
}

int SerialPort::Write(const void* data, size_t length) {
    if (os_->fd < 0) return 0;
    // The descriptor does not block, so the system may take part of the
    // bytes; the rest follow as the line drains, within the write time-out.
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    int waited_ms = 0;
    while (done < length) {
        ssize_t n = write(os_->fd, p + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (waited_ms >= kWriteTimeoutMs) break;
        pollfd o{os_->fd, POLLOUT, 0};
        poll(&o, 1, 10);
        waited_ms += 10;
    }
    return static_cast<int>(done);
}

int SerialPort::WaitEvent() {
    for (;;) {
        if (os_->fd < 0) return 0;
        int queued = Queued();
        if (internal::NewBytes(queued, os_->reads.load(), &os_->seen, &os_->seen_reads))
            return kEventRxChar;
        // With bytes already waiting, readability says nothing new: look
        // again shortly. With none, wait for the first to arrive.
        pollfd p[2] = {{os_->fd, POLLIN, 0}, {os_->wake[0], POLLIN, 0}};
        int n = poll(queued > 0 ? p + 1 : p, queued > 0 ? 1 : 2, queued > 0 ? 10 : -1);
        if (n < 0 && errno != EINTR) return 0;
        if (n > 0 && (p[1].revents & POLLIN)) return 0;
        if (queued == 0 && n > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // A pseudo-terminal without its other side reports a hang-up for
            // ever; wait for the cancel instead of spinning.
            pollfd only_wake{os_->wake[0], POLLIN, 0};
            poll(&only_wake, 1, 50);
            if (only_wake.revents & POLLIN) return 0;
        }
    }
}

void SerialPort::CancelWait() {
    char c = 1;
    if (os_->wake[1] >= 0) {
        ssize_t w = write(os_->wake[1], &c, 1);
        (void)w;
    }
}

}  // namespace pc
