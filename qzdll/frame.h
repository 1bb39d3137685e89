// Frames of the framed protocol: 0x7E, command, 16-bit length, payload,
// 16-bit check value of the payload (only when the payload is not empty),
// 0x7F. Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "result.h"

namespace qz {

constexpr uint8_t kFrameStart = 0x7E;
constexpr uint8_t kFrameEnd = 0x7F;
// Frames are built in a 4096-byte buffer: 7 bytes of framing, the payload.
constexpr int kFrameBufferSize = 4096;
constexpr int kFramePayloadMax = kFrameBufferSize - 7;
// ReceiveFrame's output: the command byte, then the payload.
constexpr int kFrameOutSize = 4096;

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
    // kPending while the frame is incomplete; kOk with the frame complete
    // (its payload length in length()); kBadEnd, kBadCheck, or kTooLong
    // when the length does not fit the output. The machine starts over
    // after every result but kPending.
    Result Feed(uint8_t byte);
    size_t length() const { return length_; }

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
    Result Finish(Result result) {
        state_ = kWaitStart;
        return result;
    }
    uint8_t* out_;
    size_t capacity_;
    State state_ = kWaitStart;
    size_t length_ = 0, got_ = 0;
    uint16_t check_ = 0, sent_check_ = 0;
};

// Sends one frame on the open link (the USB link or the serial port, as
// OpenPort chose). True when the whole frame went out; false, with nothing
// sent, when the payload is too long.
bool SendFrame(uint8_t command, const void* payload, size_t length);

// Starts the receiving of a new answer: drops a half-read frame and, on the
// serial path, whatever bytes came before the question.
void ResetFrameReceiver();
// Takes the bytes that are there, without waiting for more: on the serial
// path those queued at the port, on the USB link the latest read (each read
// taken once). kOk with the command in out[0], the payload after it and its
// length in *length; kPending while the frame is incomplete; kNoAnswer when
// the USB read brought nothing; or a bad frame (FrameReceiver). Bytes after
// a complete frame are not part of the answer.
Result ReceiveFrame(uint8_t* out, size_t* length);

}  // namespace qz
