// USB device interfaces on Win32: SetupAPI enumeration of the USB-device
// interface class, overlapped transfers on the interface's handle.
#include <windows.h>
#include <setupapi.h>

#include <vector>

#include "pc_usb.h"

namespace pc {

namespace {

// {a5dcbf10-6530-11d2-901f-00c04fb951ed}: the USB-device interface class.
const GUID kUsbDeviceClass = {
    0xa5dcbf10, 0x6530, 0x11d2, {0x90, 0x1f, 0x00, 0xc0, 0x4f, 0xb9, 0x51, 0xed}};

}  // namespace

// The destructor closes all four handles. Open creates the three events as manual-reset.
struct UsbHandle::Os {
    HANDLE h;
    HANDLE cancel;      // manual-reset: set by CancelRead until ResetCancel
    HANDLE read_event;  // reads and writes may run at once on two threads
    HANDLE write_event;
};

std::vector<std::string> UsbEnumerateInterfaces() {
    std::vector<std::string> paths;
    HDEVINFO set = SetupDiGetClassDevsA(&kUsbDeviceClass, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA itf = {};
    itf.cbSize = sizeof itf;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &kUsbDeviceClass, i, &itf); ++i) {
        DWORD need = 0;
        // The first call only reports the size needed for this interface's detail; entries too
        // small to hold the header are skipped.
        SetupDiGetDeviceInterfaceDetailA(set, &itf, nullptr, 0, &need, nullptr);
        if (need < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
        std::vector<char> buf(need);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
        // cbSize is the fixed header size, not the buffer size, as SetupAPI requires.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (SetupDiGetDeviceInterfaceDetailA(set, &itf, detail, need, nullptr, nullptr))
            paths.push_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

std::unique_ptr<UsbHandle> UsbHandle::Open(const std::string& path) {
    // Overlapped mode makes ReadFile and WriteFile return at once with ERROR_IO_PENDING, so Read
    // and Write can wait with a timeout and a cancel event.
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE events[3];
    for (HANDLE& e : events) e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // If any event fails, the events already made are closed along with the device handle.
    if (events[0] == nullptr || events[1] == nullptr || events[2] == nullptr) {
        for (HANDLE e : events)
            if (e != nullptr) CloseHandle(e);
        CloseHandle(h);
        return nullptr;
    }
    return std::unique_ptr<UsbHandle>(
        new UsbHandle(std::unique_ptr<Os>(new Os{h, events[0], events[1], events[2]})));
}

UsbHandle::UsbHandle(std::unique_ptr<Os> os) : os_(std::move(os)) {}

UsbHandle::~UsbHandle() {
    CloseHandle(os_->h);
    CloseHandle(os_->cancel);
    CloseHandle(os_->read_event);
    CloseHandle(os_->write_event);
}

UsbHandle::ReadResult UsbHandle::Read(void* buffer, size_t size, int timeout_ms) {
    ReadResult r{0, 0, false};
    // A cancel already set aborts before any transfer starts.
    if (WaitForSingleObject(os_->cancel, 0) == WAIT_OBJECT_0) {
        r.error = kErrorOperationAborted;
        return r;
    }
    OVERLAPPED ov = {};
    ov.hEvent = os_->read_event;
    // The read event is reset before each read so that a signal left by an earlier read is not
    // taken for this completion.
    ResetEvent(ov.hEvent);
    DWORD got = 0;
    if (ReadFile(os_->h, buffer, static_cast<DWORD>(size), &got, &ov)) {
        r.at_once = true;
        r.length = static_cast<int>(got);
        return r;
    }
    DWORD e = GetLastError();
    if (e != ERROR_IO_PENDING) {
        // Other failures are returned as the system error code.
        r.error = static_cast<int>(e);
        return r;
    }
    r.at_once = WaitForSingleObject(ov.hEvent, 0) == WAIT_OBJECT_0;
    HANDLE both[2] = {ov.hEvent, os_->cancel};
    // The completion event is first in the array, so when both it and cancel are signalled, the
    // finished read is kept.
    DWORD w = r.at_once ? WAIT_OBJECT_0
                        : WaitForMultipleObjects(2, both, FALSE, static_cast<DWORD>(timeout_ms));
    if (w != WAIT_OBJECT_0) {
        CancelIo(os_->h);
        // After CancelIo, waiting for the result ensures the driver no longer writes into buffer
        // or the stack OVERLAPPED once this function returns.
        GetOverlappedResult(os_->h, &ov, &got, TRUE);
        r.error = w == WAIT_OBJECT_0 + 1 ? kErrorOperationAborted : kErrorTimeout;
        return r;
    }
    if (!GetOverlappedResult(os_->h, &ov, &got, FALSE)) {
        r.error = static_cast<int>(GetLastError());
        return r;
    }
    r.length = static_cast<int>(got);
    return r;
}

void UsbHandle::CancelRead() { SetEvent(os_->cancel); }

void UsbHandle::ResetCancel() { ResetEvent(os_->cancel); }

int UsbHandle::Write(const void* data, size_t length, int timeout_ms) {
    OVERLAPPED ov = {};
    ov.hEvent = os_->write_event;
    ResetEvent(ov.hEvent);
    DWORD put = 0;
    if (!WriteFile(os_->h, data, static_cast<DWORD>(length), &put, &ov)) {
        DWORD e = GetLastError();
        if (e != ERROR_IO_PENDING) return static_cast<int>(e);
        // Writes have no cancel event, only the timeout.
        if (WaitForSingleObject(ov.hEvent, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) {
            CancelIo(os_->h);
            GetOverlappedResult(os_->h, &ov, &put, TRUE);
            return kErrorTimeout;
        }
        if (!GetOverlappedResult(os_->h, &ov, &put, FALSE)) return static_cast<int>(GetLastError());
    }
    // A short write is reported as a general failure, including one that completed at once.
    return put == length ? 0 : kErrorGenFailure;
}

}  // namespace pc
