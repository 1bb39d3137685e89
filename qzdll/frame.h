// Frames of the framed protocol: 0x7E, command, 16-bit length, payload,
// 16-bit check value of the payload (only when the payload is not empty),
// 0x7F. Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz {

constexpr uint8_t kFrameStart = 0x7E;
constexpr uint8_t kFrameEnd = 0x7F;
// Frames are built in a 4096-byte buffer: 7 bytes of framing, the payload.
constexpr int kFrameBufferSize = 4096;
constexpr int kFramePayloadMax = kFrameBufferSize - 7;
// ReceiveFrame's output: the command byte, then the payload.
constexpr int kFrameOutSize = 4096;

// Results of ReceiveFrame below 0.
enum FrameResult {
    kFrameTimeout = -1,   // no complete frame within 5 s of the last byte
    kFrameBadCheck = -2,  // check value mismatch
    kFrameBadEnd = -3,    // end byte is not 0x7F
    kFrameTooLong = -4,   // the length does not fit the output buffer
    kFrameMore = -5,      // (USB) the frame continues in the next read
};

// 16-bit check value: the payload's bits, most significant first, shifted
// through a register that is reduced by 0x1021, starting at 0, with no
// augmentation and no final exclusive-or.
uint16_t FrameCheck(const uint8_t* data, size_t length);

// Builds the frame for `command` and `payload` into `out` (room for
// `capacity` bytes); returns its length, or 0 when it does not fit.
size_t BuildFrame(uint8_t command, const void* payload, size_t length, uint8_t* out,
                  size_t capacity);

// The receiving state machine, fed one byte at a time. It keeps its state
// between feeds, so a frame may arrive in any number of pieces.
class FrameReceiver {
  public:
    // `out` receives the command and the payload; `capacity` bytes of room.
    FrameReceiver(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
    void Reset() { state_ = kWaitStart; }
    // kFrameMore while the frame is incomplete; else the payload length or
    // a negative FrameResult. The machine starts over after a result.
    int Feed(uint8_t byte);

  private:
    enum State {
        kWaitStart,
        kCommand,
        kLengthLow,
        kLengthHigh,
        kPayload,
        kCheckLow,
        kCheckHigh,
        kEnd
    };
    int Finish(int result) {
        state_ = kWaitStart;
        return result;
    }
    uint8_t* out_;
    size_t capacity_;
    State state_ = kWaitStart;
    size_t length_ = 0, got_ = 0;
    uint16_t check_ = 0, sent_check_ = 0;
};

// Sends one frame on the open link: the USB link's result (0 = sent) or, on
// the serial path, the number of bytes written. Nothing is sent (result -1)
// when the payload is too long.
int SendFrame(uint8_t command, const void* payload, size_t length);

// Starts the receiving of a new answer (drops a half-read one).
void ResetFrameReceiver();
// Takes the bytes that are there and returns the payload length with the
// command in out[0] and the payload after it, or a FrameResult. On the
// serial path it reads the port until the frame is complete or 5 s pass
// after the last byte; on the USB link it takes the latest read once and
// returns kFrameMore when the frame continues in the next read.
int ReceiveFrame(uint8_t* out);

}  // namespace qz
