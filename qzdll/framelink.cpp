// Frames on the open link: sending, and taking an answer's bytes as they
// come, on the serial path (the bytes queued at the port) or the USB link
// (one read at a time).
#include <algorithm>
#include <cstring>

#include "frame.h"
#include "pc_debug.h"
#include "transport.h"

namespace qz {

namespace {

uint8_t g_rx_out[kFrameOutSize];
FrameReceiver g_receiver(g_rx_out, sizeof g_rx_out);

// Feeds `n` bytes; the first result that is not kPending.
Result Feed(const uint8_t* bytes, int n, uint8_t* out, size_t* length) {
    for (int i = 0; i < n; ++i) {
        Result r = g_receiver.Feed(bytes[i]);
        if (r == Result::kPending) continue;
        if (i + 1 < n) pc::DebugOutput("\nbytes after the frame dropped");
        if (r == Result::kOk) {
            *length = g_receiver.length();
            std::memcpy(out, g_rx_out, *length + 1);
        }
        return r;
    }
    return Result::kPending;
}

}  // namespace

bool SendFrame(uint8_t command, const void* payload, size_t length) {
    uint8_t frame[kFrameBufferSize];
    size_t n = BuildFrame(command, payload, length, frame, sizeof frame);
    if (n == 0) return false;
    if (g_LinkMode == 0) return UsbWrite(frame, static_cast<int>(n)) == 0;
    return SerialWrite(frame, static_cast<int>(n)) == static_cast<int>(n);
}

void ResetFrameReceiver() {
    g_receiver.Reset();
    if (g_LinkMode != 0) SerialDiscardInput();
}

Result ReceiveFrame(uint8_t* out, size_t* length) {
    *length = 0;
    if (g_LinkMode == 0) {
        static uint8_t delivery[kUsbBufferSize];
        int n = CopyReceived(delivery, sizeof delivery);
        if (n <= 0) return Result::kNoAnswer;  // the reader's read found nothing
        return Feed(delivery, std::min(n, kUsbBufferSize), out, length);
    }
    static char buffer[kUsbBufferSize + 1];
    for (;;) {
        int n = SerialRead(buffer);
        if (n <= 0) return Result::kPending;
        Result r = Feed(reinterpret_cast<uint8_t*>(buffer), n, out, length);
        if (r != Result::kPending) return r;
    }
}

}  // namespace qz
