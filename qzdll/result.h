// The outcome of every operation of the library, whatever protocol or route
// served it. The export families turn it into their own numbers, each by
// one table: NumericCode (ToHc, GetList, ... with port and baud as numbers)
// and TextCode (SendFileToHc, GetHcDir, ... with port and baud as texts).
// The numbers are what callers and the console tools rely on.
#pragma once

namespace qz {

enum class Result {
    kOk,
    kPending,         // not done yet (a frame still incomplete)
    kNoAnswer,        // no complete answer in time
    kBadAnswer,       // an answer the operation cannot take: another command,
                      // a size or length that does not add up, more than it asked
    kBadCheck,        // a frame whose check value does not match
    kBadEnd,          // a frame whose end byte is not 0x7F
    kTooLong,         // a frame longer than the receiving buffer
    kNoDialog,        // the operation dialog cannot be made
    kLinkNotOpened,   // the USB link cannot be opened (packet protocol)
    kPortNotOpened,   // neither the USB link nor the serial port opens (framed)
    kNoSuchFile,      // no such terminal file or directory
    kPcFileFailed,    // the PC file cannot be opened, read or written
    kBadList,         // a list or path that does not fit: nothing is moved
    kDeclined,        // the user declined to overwrite
    kDeleteRefused,   // the terminal refused to delete
    kSetTimeRefused,  // ... to set the clock
    kMkdirRefused,    // ... to make the directory
    kRmdirRefused,    // ... to remove the directory
    kBlockRefused,    // framed: a data block not accepted
    kEndNotAnswered,  // framed: end of file or clock not answered as expected
    kLegacyMissing,   // the legacy library or its function is not there
    kLegacyFailed,    // the legacy library reported another failure
};

// Number of values of Result (for tables and tests).
constexpr int kResultCount = static_cast<int>(Result::kLegacyFailed) + 1;

// The family with numeric port arguments: 0 success, -1 no (valid) answer,
// -2 no link or port (or a legacy failure), -3 no such terminal file or
// directory, -5 a PC file or list that cannot be used, -6 overwrite
// declined, -8/-9/-10/-11 delete, set clock, make, remove directory refused.
int NumericCode(Result r);
// The family with text port arguments: 0 success, 2 the link or port cannot
// be opened, 3 no (valid) answer, 5 any other failure (-7 when the legacy
// library is missing).
int TextCode(Result r);
// A legacy library's result as a Result: 0, -1 no answer, -7 missing, other.
Result FromLegacy(int code);

// Short English name of `r` for the debugger output and test messages.
const char* ResultName(Result r);

}  // namespace qz
