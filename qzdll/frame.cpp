/*
 * Builds and parses the frames of the framed protocol. A frame is a start byte, a command, a
 * 16-bit little-endian length, the payload with a 16-bit check, and an end byte; the check is left
 * out when the payload is empty. FrameCheck runs the check from zero with polynomial 0x1021.
 * BuildFrame writes one frame into the caller's buffer. FrameReceiver::Feed takes one byte per
 * call and advances a state machine, returning kPending until a frame completes or fails.
 */
#include "frame.h"

#include <cstring>

namespace qz {

namespace {

// The byte's bits are shifted in from the most significant bit down. Whenever the bit shifted out
// of the top was set, 0x1021 is xored in.
uint16_t CheckByte(uint16_t check, uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
        bool top = (check & 0x8000) != 0;
        check = static_cast<uint16_t>((check << 1) | ((byte >> bit) & 1));
        if (top) check ^= 0x1021;
    }
    return check;
}

}  // namespace

uint16_t FrameCheck(const uint8_t* data, size_t length) {
    uint16_t check = 0;
    for (size_t i = 0; i < length; ++i) check = CheckByte(check, data[i]);
    return check;
}

size_t BuildFrame(uint8_t command, const void* payload, size_t length, uint8_t* out,
                  size_t capacity) {
    // An empty payload gives 5 bytes: start, command, the two length bytes, and end. A 512-byte
    // payload gives 519, adding its two check bytes.
    size_t total = length > 0 ? length + 7 : 5;
    // Returns 0 and writes nothing when the payload is too long or the buffer is too small.
    if (length > kFramePayloadMax || total > capacity) return 0;
    out[0] = kFrameStart;
    out[1] = command;
    out[2] = static_cast<uint8_t>(length & 0xFF);
    out[3] = static_cast<uint8_t>(length >> 8);
    if (length > 0) {
        std::memcpy(out + 4, payload, length);
        uint16_t check = FrameCheck(out + 4, length);
        out[4 + length] = static_cast<uint8_t>(check & 0xFF);
        out[5 + length] = static_cast<uint8_t>(check >> 8);
    }
    out[total - 1] = kFrameEnd;
    return total;
}

Result FrameReceiver::Feed(uint8_t byte) {
    switch (state_) {
        case kWaitStart:
            if (byte == kFrameStart) state_ = kCommand;
            return Result::kPending;
        case kCommand:
            if (capacity_ == 0) return Finish(Result::kTooLong);
            // The command goes in out_[0] and the payload follows from out_[1], so a frame needs
            // length + 1 bytes of output.
            out_[0] = byte;
            state_ = kLengthLow;
            return Result::kPending;
        case kLengthLow:
            length_ = byte;
            state_ = kLengthHigh;
            return Result::kPending;
        case kLengthHigh:
            length_ |= static_cast<size_t>(byte) << 8;
            // The terminal chooses the length: one that does not fit the
            // output is a wrong answer, not a copy past its end.
            if (length_ + 1 > capacity_) return Finish(Result::kTooLong);
            got_ = 0;
            check_ = 0;
            // A zero length skips the payload and the check bytes and goes straight to the end
            // byte.
            state_ = length_ == 0 ? kEnd : kPayload;
            return Result::kPending;
        case kPayload:
            out_[1 + got_++] = byte;
            check_ = CheckByte(check_, byte);
            if (got_ == length_) state_ = kCheckLow;
            return Result::kPending;
        case kCheckLow:
            sent_check_ = byte;
            state_ = kCheckHigh;
            return Result::kPending;
        case kCheckHigh:
            sent_check_ |= static_cast<uint16_t>(byte << 8);
            state_ = kEnd;
            return Result::kPending;
        case kEnd:
            if (byte != kFrameEnd) return Finish(Result::kBadEnd);
            // The check is compared only for a non-empty payload, since an empty frame carries no
            // check bytes.
            if (length_ != 0 && check_ != sent_check_) return Finish(Result::kBadCheck);
            return Finish(Result::kOk);
    }
    return Finish(Result::kBadEnd);
}

}  // namespace qz
