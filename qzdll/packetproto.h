// The packet protocol as tables: the packets the PC sends (kind, letter,
// sub-letter, layout of the payload, the answers each one expects) and the
// packets a terminal answers with, and the answer side of an operation -
// checking each answer against what was asked and what was announced -
// without any I/O, so that it can be tried with any bytes.
//
// A packet is 4096 bytes: kind ('C' control, 'D' data), 0, letter,
// sub-letter, then the payload at offset 4; bytes not used are 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "result.h"

namespace qz::packet {

constexpr size_t kSize = 4096;
constexpr size_t kChunkData = 4088;  // data bytes of one chunk
constexpr size_t kEntrySize = 32;    // one directory entry
constexpr size_t kEntriesPerChunk = kChunkData / kEntrySize;
constexpr size_t kTextMax = kSize - 5;  // a text at offset 4 and its NUL
// A listing of more entries than a terminal's flash can hold is a wrong
// answer, so that a terminal that never ends its listing cannot keep the
// PC busy for ever.
constexpr size_t kListEntriesMax = 65535;

// Layout of a packet's payload.
enum class Layout {
    kBare,   // nothing
    kText,   // a NUL-terminated text at offset 4
    kSize,   // a 32-bit size at offset 4
    kChunk,  // 16-bit length at 4, 0 at 6-7, the data at 8
};

// What a terminal's packet says.
enum class Answer {
    kUnknown,
    kName,           // 'C' 'N' x: offset 4 'Y' or 'N'; a file's size at 5-8
    kPutNext,        // 'C' 'P' 'D' or 'C' 'P' 'Y': send the next chunk
    kPutDone,        // 'C' 'P' 'N': the file is complete
    kDeleted,        // 'C' 'D' 'F': offset 4 'Y' success
    kClockSet,       // 'C' 'S' 'T'
    kDirMade,        // 'C' 'M' 'D'
    kDirRemoved,     // 'C' 'R' 'M'
    kChunk,          // 'D' 'G' 'Y': a full chunk of the fetched file
    kLastChunk,      // 'D' 'G' 'N': its last (short or empty) chunk
    kId,             // 'D' 'I' 'N': the serial number at 8-19
    kListChunk,      // 'D' 'L' 'Y': length at 4, entries at 6, entries at 8
    kLastListChunk,  // 'D' 'L' 'N'
    kClock,          // 'D' 'T' 'N': the clock text at 8-26
};

// The packets the PC sends.
enum class Request {
    kAskName,       // 'C' 'N' '0' path: does the file or directory exist?
    kPutHeader,     // 'C' 'P' 'D' size
    kPutChunk,      // 'D' 'P' 'Y' full chunk
    kPutLastChunk,  // 'D' 'P' 'N' last chunk
    kGetStart,      // 'C' 'G' 'D'
    kGetNext,       // 'C' 'G' 'Y'
    kGetDone,       // 'C' 'G' 'N' (no answer)
    kListStart,     // 'C' 'L' 'D'
    kListNext,      // 'C' 'L' 'Y'
    kListDone,      // 'C' 'L' 'N' (no answer)
    kDelete,        // 'C' 'D' 'F' path
    kGetId,         // 'C' 'I' 'D'
    kGetTime,       // 'C' 'G' 'T'
    kSetTime,       // 'C' 'S' 'T' clock text
    kMkdir,         // 'C' 'M' 'D' path
    kRmdir,         // 'C' 'R' 'M' path
};

struct RequestRow {
    Request request;
    char kind, letter, sub;
    Layout layout;
    Answer expects, or_expects;  // kUnknown: none (no answer comes)
};
const RequestRow& Row(Request r);

// What `p` (a whole packet) says, by the terminal's table.
Answer Classify(const uint8_t* p);

// What goes into a request's payload.
struct Payload {
    const void* data = nullptr;  // kText: the text; kChunk: the bytes
    size_t length = 0;           // of data
    uint32_t size = 0;           // kSize
};
// Builds `r` into `out` (kSize bytes, cleared first). False, with nothing
// to send, when a text or chunk does not fit.
bool Build(Request r, const Payload& payload, uint8_t* out);

// Operation types (the operation context's numbering).
enum OpType {
    kOpSend = 0,   // download, PC to terminal
    kOpFetch = 1,  // upload, terminal to PC
    kOpList = 2,
    kOpDelete = 3,
    kOpGetId = 4,
    kOpGetTime = 5,
    kOpSetTime = 6,
    kOpMkdir = 7,
    kOpRmdir = 8,
};

// Packet dialog states. PkAskOverwrite is the question the user is asked
// before a terminal file is replaced.
enum State {
    PkIdle,
    PkSendName,
    PkAskOverwrite,
    PkSendPutHeader,
    PkSendData,
    PkFileDone,
    PkOpenTarget,
    PkWriteChunk,
    PkWriteLastChunk,
    PkSendListStart,
    PkTakeListChunk,
    PkTakeLastListChunk,
    PkSendDelete,
    PkDeleteAnswered,
    PkSendId,
    PkIdAnswered,
    PkSendGetTime,
    PkClockAnswered,
    PkSendSetTime,
    PkSetTimeAnswered,
    PkSendMkdir,
    PkMkdirAnswered,
    PkSendRmdir,
    PkRmdirAnswered
};

// The caller's buffers of the serial number and the clock text, NUL included.
constexpr size_t kIdTextSize = 13;
constexpr size_t kClockTextSize = 20;

// The answer side of one packet operation.
struct Exchange {
    int type = kOpSend;
    int state = PkIdle;
    Result result = Result::kOk;
    int ask_overwrite = 0;
    Request asked = Request::kAskName;  // the last request that expects an answer
    // The file being fetched: its announced size, the bytes taken, and the
    // length of the chunk the last answer brought (at offset 8).
    uint32_t total = 0, done = 0;
    size_t chunk = 0;
    // A listing: the caller's buffer of `capacity` 32-byte entries, the
    // entries stored in it and those the terminal announced so far.
    unsigned char* entries = nullptr;
    size_t capacity = 0, stored = 0, received = 0;
    // The serial number (13 bytes) or the clock text (20 bytes): the buffer
    // and its size, so that no answer is written past its end.
    char* text_out = nullptr;
    size_t text_capacity = 0;
};

// Takes a terminal's packet (`length` bytes) as the answer to x.asked:
// sets state and result as the protocol says. A read that is not a whole
// packet is not examined (false: the operation keeps waiting); an answer
// that the request does not expect, or whose lengths and sizes do not add
// up, ends the operation with kBadAnswer.
bool TakeAnswer(Exchange& x, const uint8_t* p, size_t length);

// True for the name a terminal may list for the parent directory ("..."):
// not an entry of the listing, on any route.
bool IsParentName(const char* name);

// Appends the entries of a list chunk that TakeAnswer accepted, as many as
// the caller's buffer holds, leaving out a parent-directory entry.
void AppendListChunk(Exchange& x, const uint8_t* p);

}  // namespace qz::packet
