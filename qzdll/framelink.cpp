// Frames on the open link: sending, and receiving an answer on the serial
// path (polling the port) or the USB link (one read at a time).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "frame.h"
#include "pc_debug.h"
#include "transport.h"

namespace qz {

namespace {

constexpr int kFrameTimeoutMs = 5000;

uint8_t g_rx_out[kFrameOutSize];
FrameReceiver g_receiver(g_rx_out, sizeof g_rx_out);

}  // namespace

int SendFrame(uint8_t command, const void* payload, size_t length) {
    uint8_t frame[kFrameBufferSize];
    size_t n = BuildFrame(command, payload, length, frame, sizeof frame);
    if (n == 0) return -1;
    if (g_LinkMode == 0) return UsbWrite(frame, static_cast<int>(n));
    return SerialWrite(frame, static_cast<int>(n));
}

void ResetFrameReceiver() { g_receiver.Reset(); }

int ReceiveFrame(uint8_t* out) {
    // Feeds `n` bytes; returns the first result that is not kFrameMore.
    // Bytes after a complete frame are not part of this answer.
    auto feed = [out](const uint8_t* bytes, int n) {
        for (int i = 0; i < n; ++i) {
            int r = g_receiver.Feed(bytes[i]);
            if (r == kFrameMore) continue;
            if (i + 1 < n) pc::DebugOutput("\nbytes after the frame dropped");
            if (r >= 0) std::memcpy(out, g_rx_out, static_cast<size_t>(r) + 1);
            return r;
        }
        return static_cast<int>(kFrameMore);
    };
    if (g_LinkMode == 0) {
        static uint8_t delivery[kUsbBufferSize];
        int n = CopyReceived(delivery, sizeof delivery);
        if (n <= 0) return kFrameTimeout;  // the reader's read found nothing
        return feed(delivery, std::min(n, kUsbBufferSize));
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    static char buffer[kUsbBufferSize + 1];
    for (;;) {
        int n = SerialRead(buffer);
        if (n > 0) {
            int r = feed(reinterpret_cast<uint8_t*>(buffer), n);
            if (r != kFrameMore) return r;
            last = Clock::now();
        } else if (Clock::now() - last >= std::chrono::milliseconds(kFrameTimeoutMs)) {
            g_receiver.Reset();
            return kFrameTimeout;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace qz
