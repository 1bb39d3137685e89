// The framed protocol's operations with a DEVICE_USB terminal on the USB
// link or a terminal on a serial port (OpenPort chooses), each driven by the
// operation dialog. Every answer must be complete within 5 seconds of its
// question: a line that keeps bringing bytes that never make a frame is
// given up on as surely as a silent one.
#pragma once

#include <cstdint>
#include <string>

#include "result.h"

namespace qz {

// Framed commands.
enum FrameCommand : uint8_t {
    kCmdFileHeader = 3,
    kCmdFileBlock = 4,
    kCmdFileEnd = 5,
    kCmdDone = 7,  // terminal: end accepted, directory made or removed; PC: clock taken
    kCmdAccepted = 16,
    kCmdClockText = 19,
    kCmdReadClock = 20,
    kCmdMkdir = 25,
    kCmdRmdir = 32,
};

// Block size of the current framed operation: 512 on a serial port, 120 on
// the USB link.
extern int g_BlockSize;

// Sends the files of the PC list to the terminal list (path tables as for
// the packet route). `hc_list` NULL gives kBadList; an empty one derives
// names. Port 0 (or any number outside 1-1024) is the port set last.
Result FramedSendFiles(const char* port, const char* baud, const char* pc_list,
                       const char* hc_list);
// Reads the terminal's clock text: its first 16 characters go to `clock16`
// on success.
Result FramedGetTime(char* clock16);
// Makes or removes each directory of a ';'-separated list of at most 4095
// characters (an item without "/FLASH/" is taken under it; empty items are
// passed over); a longer list, or a path that does not fit a frame, is
// refused with nothing sent.
Result FramedMkdirs(const char* port, const char* baud, const char* list);
Result FramedRmdirs(const char* port, const char* baud, const char* list);

// True while a frame has been sent whose answer has not been taken yet.
bool FramedAnswerPending();

// File name sent in a header: a name whose part before the extension has 20
// bytes or more is cut to at most 20 (never inside a two-byte character),
// the extension kept.
std::string ShortenedName(const std::string& name);

// Framed dialog states.
enum FramedState {
    FrIdle = 100,
    FrSendHeader,
    FrAwaitBlockAck,
    FrAwaitEndAck,
    FrSendClockRequest,
    FrClockAnswered,
    FrSendMkdir,
    FrMkdirAnswered,
    FrSendRmdir,
    FrRmdirAnswered,
};

}  // namespace qz
