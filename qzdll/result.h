// Results of the library's operations on the terminal: 0 success (a listing:
// the number of entries) or one of the negative codes below. Callers and the
// console tools rely on the numbers, so they never change.
#pragma once

namespace qz {

enum OpResult : int {
    kOk = 0,
    kNoAnswer = -1,         // no (valid) answer within 5 seconds
    kLinkNotOpened = -2,    // the USB link cannot be opened
    kNoSuchFile = -3,       // no such terminal file or directory
    kPcFileFailed = -5,     // the PC file cannot be opened, read or written
    kDeclined = -6,         // the user declined to overwrite
    kDeleteRefused = -8,    // the terminal refused to delete
    kSetTimeRefused = -9,   // the terminal refused the clock
    kMkdirRefused = -10,    // the terminal refused to make the directory
    kRmdirRefused = -11,    // the terminal refused to remove the directory
    kBlockRefused = -13,    // framed protocol: a data block was not accepted
    kEndNotAnswered = -14,  // framed protocol: end of file or clock not answered
};

}  // namespace qz
