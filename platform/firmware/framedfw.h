// Firmware of a simulated framed-protocol terminal (a DEVICE_USB terminal on
// the USB link, or a terminal on a serial line): takes the PC's byte stream,
// checks every frame (start, length, check value, end byte, and each
// command's payload) and answers as the terminal does, storing sent files
// under the flash root with the times the PC gave.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace hcsim {

// What a fault does to the answer of a frame.
enum class FrameFault {
    kNone,
    kSilence,       // take the frame, answer nothing
    kWrongCommand,  // answer with a command the PC does not expect
    kBadCheck,      // a wrong check value (the answer gets a payload)
    kBadEnd,        // a wrong end byte
    kRefuse,        // refuse (a header, a block, a directory)
    kTooLong,       // claim a 65535-byte payload
    kSplit,         // send the answer in two transfers
    kNoise,         // answer with bytes that make no frame
};

struct FramedFaults {
    int command = 0;  // the command whose answers are changed; 0 every one
    FrameFault fault = FrameFault::kNone;
    int after = 0;  // leave the first `after` matching frames alone
};

// One frame as the firmware received it.
struct SeenFrame {
    int command;
    unsigned length;
};

class FramedFirmware {
  public:
    // `block_limit`: the largest data block the link carries (120 USB, 512
    // serial). The clock runs at `clock_offset` seconds from `now`.
    FramedFirmware(std::string root, int block_limit, std::function<time_t()> now,
                   time_t clock_offset);
    ~FramedFirmware();

    // Takes bytes from the PC; returns the answers, one transfer each.
    std::vector<std::vector<uint8_t>> Feed(const uint8_t* data, size_t length);
    // The PC closed its side: drop a half-received frame and file.
    void Disconnected();

    void SetFaults(const FramedFaults& f);
    std::vector<SeenFrame> seen();
    int protocol_errors();
    // The clock as the framed terminal sends it: "DD/MM/YYhh:mm:ss".
    std::string ClockText();

  private:
    void Error(const char* what);
    std::vector<uint8_t> Handle(int command, const std::vector<uint8_t>& payload);
    std::vector<uint8_t> Header(const std::vector<uint8_t>& payload);
    std::vector<uint8_t> Directory(int command, const std::vector<uint8_t>& payload);
    void DropUpload();

    std::mutex mu_;
    std::string root_;
    int block_limit_;
    std::function<time_t()> now_;
    time_t offset_;
    FramedFaults faults_;
    int matching_ = 0;
    std::vector<SeenFrame> seen_;
    int errors_ = 0;
    bool clock_sent_ = false;

    // Frame being received.
    std::vector<uint8_t> frame_;

    // File being received.
    std::FILE* upload_ = nullptr;
    std::string upload_name_, upload_temp_;
    uint32_t upload_size_ = 0, upload_got_ = 0, upload_time_ = 0;
};

}  // namespace hcsim
