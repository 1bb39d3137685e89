// Serial ports on Win32: overlapped I/O on "\\.\COMn", comm events, and the
// registry entry that tells which COM port a USB device became.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "pc_internal.h"
#include "pc_serial.h"

namespace pc {

namespace {

constexpr DWORD kWriteTimeoutMs = 5000;  // the port's write time-out
constexpr DWORD kRecheckMs = 10;         // look again while bytes wait unread
// A read takes what is queued and returns; should the driver keep it
// waiting for more (the time-out record asks it not to, but not every
// driver or emulation obeys), it is cancelled after this long with what it
// has taken.
constexpr DWORD kReadWaitMs = 50;

// Waits for the overlapped operation `ov` on `h` to finish; false when it
// failed. `*done` gets the bytes moved.
bool Finish(HANDLE h, OVERLAPPED* ov, BOOL started, DWORD* done, DWORD wait_ms) {
    if (!started) {
        if (GetLastError() != ERROR_IO_PENDING) return false;
        if (WaitForSingleObject(ov->hEvent, wait_ms) != WAIT_OBJECT_0) {
            CancelIo(h);
            GetOverlappedResult(h, ov, done, TRUE);
            return false;
        }
    }
    return GetOverlappedResult(h, ov, done, TRUE) != FALSE;
}

}  // namespace

struct SerialPort::Os {
    HANDLE h = INVALID_HANDLE_VALUE;
    HANDLE cancel = nullptr;      // auto-reset: ends the current or next WaitEvent
    HANDLE read_event = nullptr;  // one each: reads and writes may come from two threads
    HANDLE write_event = nullptr;
    HANDLE wait_event = nullptr;
    std::atomic<unsigned> reads{0};  // reads that took bytes
    int seen = 0;                    // queued count when WaitEvent last looked
    unsigned seen_reads = 0;         // reads when WaitEvent last looked
};

std::string ComDevicePath(int port) {
    if (port <= 0) return {};
    return "\\\\.\\COM" + std::to_string(port);
}

int FindUsbSerialPort(const std::string& vid, const std::string& pid) {
    // Under HKLM\SYSTEM\CurrentControlSet\Enum\USB\VID_vvvv&PID_pppp, each
    // instance's "Device Parameters" key holds "PortName", such as "COM5".
    std::string key = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_" + vid + "&PID_" + pid;
    HKEY device;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &device) != ERROR_SUCCESS)
        return -1;
    int port = -1;
    char instance[256];
    for (DWORD i = 0; port < 0; ++i) {
        DWORD len = sizeof instance;
        if (RegEnumKeyExA(device, i, instance, &len, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        std::string params = std::string(instance) + "\\Device Parameters";
        HKEY p;
        if (RegOpenKeyExA(device, params.c_str(), 0, KEY_READ, &p) != ERROR_SUCCESS) continue;
        char name[32] = {};
        DWORD size = sizeof name - 1, type = 0;
        if (RegQueryValueExA(p, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && _strnicmp(name, "COM", 3) == 0) {
            char* end = nullptr;
            long n = std::strtol(name + 3, &end, 10);
            if (end != name + 3 && *end == '\0' && n > 0) port = static_cast<int>(n);
        }
        RegCloseKey(p);
    }
    RegCloseKey(device);
    return port;
}

SerialPort::SerialPort() : os_(new Os) {
    os_->cancel = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    os_->read_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    os_->write_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    os_->wait_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

SerialPort::~SerialPort() {
    Close();
    for (HANDLE e : {os_->cancel, os_->read_event, os_->write_event, os_->wait_event})
        if (e != nullptr) CloseHandle(e);
}

bool SerialPort::IsOpen() const { return os_->h != INVALID_HANDLE_VALUE; }

bool SerialPort::Open(int port) {
    Close();
    std::string path = ComDevicePath(port);
    if (path.empty()) return false;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Raw bytes, no flow control of either kind: the terminal's line has no
    // handshake wires. Reads take what is queued and return at once.
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    COMMTIMEOUTS t = {};
    t.ReadIntervalTimeout = MAXDWORD;
    t.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    bool ok = GetCommState(h, &dcb);
    if (ok) {
        dcb.fBinary = TRUE;
        dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = dcb.fInX = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fAbortOnError = FALSE;
        ok = SetCommState(h, &dcb) && SetCommTimeouts(h, &t) && SetCommMask(h, EV_RXCHAR | EV_ERR);
    }
    if (!ok) {
        CloseHandle(h);
        return false;
    }
    SetupComm(h, 4096, 4096);
    os_->h = h;
    os_->seen = 0;
    ResetEvent(os_->cancel);
    return true;
}

void SerialPort::Close() {
    if (os_->h == INVALID_HANDLE_VALUE) return;
    CloseHandle(os_->h);
    os_->h = INVALID_HANDLE_VALUE;
}

bool SerialPort::Configure(int baud, int data_bits, char parity, int stop_bits) {
    if (!IsOpen() || baud <= 0 || data_bits < 5 || data_bits > 8) return false;
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(os_->h, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = static_cast<BYTE>(data_bits);
    dcb.Parity = parity == 'E' ? EVENPARITY : parity == 'O' ? ODDPARITY : NOPARITY;
    dcb.fParity = dcb.Parity != NOPARITY;
    dcb.StopBits = stop_bits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
    dcb.fOutX = dcb.fInX = FALSE;
    return SetCommState(os_->h, &dcb) != FALSE;
}

bool SerialPort::ClearError() {
    DWORD errors = 0;
    if (!IsOpen() || !ClearCommError(os_->h, &errors, nullptr)) return false;
    return errors != 0;
}

void SerialPort::Purge(bool input, bool output) {
    if (!IsOpen()) return;
    DWORD flags =
        (input ? PURGE_RXCLEAR | PURGE_RXABORT : 0) | (output ? PURGE_TXCLEAR | PURGE_TXABORT : 0);
    if (flags != 0) PurgeComm(os_->h, flags);
}

int SerialPort::Queued() {
    DWORD errors = 0;
    COMSTAT stat = {};
    if (!IsOpen() || !ClearCommError(os_->h, &errors, &stat)) return 0;
    return static_cast<int>(stat.cbInQue);
}

int SerialPort::Read(void* buffer, size_t size) {
    if (!IsOpen() || size == 0) return 0;
    // Never more than is queued: a read of what is there completes at once.
    int queued = Queued();
    if (queued <= 0) return 0;
    if (size > static_cast<size_t>(queued)) size = static_cast<size_t>(queued);
    OVERLAPPED ov = {};
    ov.hEvent = os_->read_event;
    ResetEvent(ov.hEvent);
    DWORD got = 0;
    BOOL started = ReadFile(os_->h, buffer, static_cast<DWORD>(size), &got, &ov);
    if (!started) {
        if (GetLastError() != ERROR_IO_PENDING) return 0;
        if (WaitForSingleObject(ov.hEvent, kReadWaitMs) != WAIT_OBJECT_0) CancelIo(os_->h);
        // After a cancel the result still tells what the read took.
        got = 0;
        GetOverlappedResult(os_->h, &ov, &got, TRUE);
    }
    if (got == 0) return 0;
    ++os_->reads;
    return static_cast<int>(got);
}

int SerialPort::Write(const void* data, size_t length) {
    if (!IsOpen() || length == 0) return 0;
    OVERLAPPED ov = {};
    ov.hEvent = os_->write_event;
    ResetEvent(ov.hEvent);
    DWORD put = 0;
    BOOL started = WriteFile(os_->h, data, static_cast<DWORD>(length), &put, &ov);
    // The port's own write time-out ends the write; the wait's is a margin.
    Finish(os_->h, &ov, started, &put, kWriteTimeoutMs + 1000);
    return static_cast<int>(put);
}

int SerialPort::WaitEvent() {
    for (;;) {
        if (!IsOpen()) return 0;
        int queued = Queued();
        // The comm event fires only for bytes that arrive while it waits, so
        // bytes already there are looked at here.
        if (internal::NewBytes(queued, os_->reads.load(), &os_->seen, &os_->seen_reads))
            return kEventRxChar;
        OVERLAPPED ov = {};
        ov.hEvent = os_->wait_event;
        ResetEvent(ov.hEvent);
        DWORD mask = 0, unused = 0;
        if (!WaitCommEvent(os_->h, &mask, &ov)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                // The port has gone: wait for the cancel instead of spinning.
                if (WaitForSingleObject(os_->cancel, 50) == WAIT_OBJECT_0) return 0;
                continue;
            }
            HANDLE both[2] = {ov.hEvent, os_->cancel};
            DWORD w = WaitForMultipleObjects(2, both, FALSE, queued > 0 ? kRecheckMs : INFINITE);
            if (w != WAIT_OBJECT_0) {
                CancelIo(os_->h);
                GetOverlappedResult(os_->h, &ov, &unused, TRUE);
                if (w == WAIT_OBJECT_0 + 1) return 0;
                continue;
            }
            if (!GetOverlappedResult(os_->h, &ov, &unused, FALSE)) continue;
        }
        if (WaitForSingleObject(os_->cancel, 0) == WAIT_OBJECT_0) return 0;
        if (mask & EV_ERR) return kEventError | (mask & EV_RXCHAR ? kEventRxChar : 0);
        // EV_RXCHAR: the count above decides on the next round.
    }
}

void SerialPort::CancelWait() { SetEvent(os_->cancel); }

}  // namespace pc
