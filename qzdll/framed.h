// The framed protocol's operations with a DEVICE_USB terminal on the USB
// link or a terminal on a serial port (OpenPort chooses), each driven by a
// modal dialog. Results, as the text-argument exports report them:
//   0 success   2 the link or port cannot be opened   3 no answer (-1)
//   5 any other failure
// The dialog's own end values (FramedEnd) are kept for the debugger output
// and the tests: LastFramedEnd().
#pragma once

#include <cstdint>
#include <string>

namespace qz {

// Values with which a framed dialog ends.
enum FramedEnd {
    kFrOk = 0,
    kFrNoAnswer = -1,  // no (right) answer within 5 s; a refused header
    kFrPcFile = -5,    // the PC file is missing or cannot be opened
    kFrMkdirRefused = -10,
    kFrRmdirRefused = -11,
    kFrBlockRefused = -13,  // a data block not answered with command 16
    kFrEndRefused = -14,    // end of file or clock not answered as expected
    kFrBadList = -15,       // a list that does not fit the path tables
};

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
// the packet route). `hc_list` NULL gives 5; an empty one derives names.
int FramedSendFiles(const char* port, const char* baud, const char* pc_list, const char* hc_list);
// Reads the terminal's clock text: its first 16 characters go to `clock16`
// on success.
int FramedGetTime(char* clock16);
// Makes or removes each directory of a ';'-separated list; an item without
// "/FLASH/" is taken under it.
int FramedMkdirs(const char* port, const char* baud, const char* list);
int FramedRmdirs(const char* port, const char* baud, const char* list);

int LastFramedEnd();
// True while a frame has been sent whose answer has not been taken yet.
bool FramedAnswerPending();

// File name sent in a header: a name whose part before the extension has 20
// characters or more is cut to its first 20, the extension kept.
std::string ShortenedName(const std::string& name);

// Framed dialog states.
enum FramedState {
    FrSendHeader = 100,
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
