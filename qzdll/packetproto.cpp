/*
 * Describes the packet protocol as two tables and checks terminal answers against them without
 * doing any I/O. Build turns a Request into a 4096-byte packet from its kRequests row, and
 * Classify matches a received packet against kAnswers. TakeAnswer accepts a packet only if it is
 * one of the answers expected by the row of x.asked. It then lets the matching Take function check
 * the lengths and set x.state and x.result for the dialog's next step. A rejected answer leaves
 * the state at PkIdle and the result at kBadAnswer. AppendListChunk runs after TakeAnswer has
 * accepted a list chunk and uses the entry count that TakeListChunk left in x.chunk.
 */
#include "packetproto.h"

#include <algorithm>
#include <cstring>

namespace qz::packet {

namespace {

// There is one row per Request, in enum order, so Row can index the table by the enum value.
// expects and or_expects are the answers TakeAnswer accepts; kGetStart, for example, may get a
// full chunk or, for a short file, the last one at once.
constexpr RequestRow kRequests[] = {
    {Request::kAskName, 'C', 'N', '0', Layout::kText, Answer::kName, Answer::kUnknown},
    {Request::kPutHeader, 'C', 'P', 'D', Layout::kSize, Answer::kPutNext, Answer::kUnknown},
    {Request::kPutChunk, 'D', 'P', 'Y', Layout::kChunk, Answer::kPutNext, Answer::kUnknown},
    {Request::kPutLastChunk, 'D', 'P', 'N', Layout::kChunk, Answer::kPutDone, Answer::kUnknown},
    {Request::kGetStart, 'C', 'G', 'D', Layout::kBare, Answer::kChunk, Answer::kLastChunk},
    {Request::kGetNext, 'C', 'G', 'Y', Layout::kBare, Answer::kChunk, Answer::kLastChunk},
    {Request::kGetDone, 'C', 'G', 'N', Layout::kBare, Answer::kUnknown, Answer::kUnknown},
    {Request::kListStart, 'C', 'L', 'D', Layout::kBare, Answer::kListChunk, Answer::kLastListChunk},
    {Request::kListNext, 'C', 'L', 'Y', Layout::kBare, Answer::kListChunk, Answer::kLastListChunk},
    {Request::kListDone, 'C', 'L', 'N', Layout::kBare, Answer::kUnknown, Answer::kUnknown},
    {Request::kDelete, 'C', 'D', 'F', Layout::kText, Answer::kDeleted, Answer::kUnknown},
    {Request::kGetId, 'C', 'I', 'D', Layout::kBare, Answer::kId, Answer::kUnknown},
    {Request::kGetTime, 'C', 'G', 'T', Layout::kBare, Answer::kClock, Answer::kUnknown},
    {Request::kSetTime, 'C', 'S', 'T', Layout::kText, Answer::kClockSet, Answer::kUnknown},
    {Request::kMkdir, 'C', 'M', 'D', Layout::kText, Answer::kDirMade, Answer::kUnknown},
    {Request::kRmdir, 'C', 'R', 'M', Layout::kText, Answer::kDirRemoved, Answer::kUnknown},
};

struct AnswerRow {
    Answer answer;
    char kind, letter, sub;  // sub 0: any
};

// Rows are tried in order and the first match wins. A sub of 0 matches any sub-letter, so a name
// answer is 'C' 'N' with anything at offset 3; 'C' 'P' 'D' and 'C' 'P' 'Y' both mean kPutNext.
constexpr AnswerRow kAnswers[] = {
    {Answer::kName, 'C', 'N', 0},
    {Answer::kPutNext, 'C', 'P', 'D'},
    {Answer::kPutNext, 'C', 'P', 'Y'},
    {Answer::kPutDone, 'C', 'P', 'N'},
    {Answer::kDeleted, 'C', 'D', 'F'},
    {Answer::kClockSet, 'C', 'S', 'T'},
    {Answer::kDirMade, 'C', 'M', 'D'},
    {Answer::kDirRemoved, 'C', 'R', 'M'},
    {Answer::kChunk, 'D', 'G', 'Y'},
    {Answer::kLastChunk, 'D', 'G', 'N'},
    {Answer::kId, 'D', 'I', 'N'},
    {Answer::kListChunk, 'D', 'L', 'Y'},
    {Answer::kLastListChunk, 'D', 'L', 'N'},
    {Answer::kClock, 'D', 'T', 'N'},
};

constexpr bool RequestsInOrder() {
    for (size_t i = 0; i < sizeof kRequests / sizeof kRequests[0]; ++i)
        if (static_cast<size_t>(kRequests[i].request) != i) return false;
    return true;
}
static_assert(RequestsInOrder(), "one row per request, in the order of the enum");

uint32_t Le32(const uint8_t* p) {
    // p[3] is widened to uint32_t before the 24-bit shift, which in int would overflow for a byte
    // of 0x80 or more.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
unsigned Le16(const uint8_t* p) { return p[0] | p[1] << 8; }

// The state that takes the answer, and the result it sets; a refusal when
// offset 4 is not 'Y'.
void Answered(Exchange& x, const uint8_t* p, Result refused, int state) {
    x.result = p[4] == 'Y' ? Result::kOk : refused;
    x.state = state;
}

void Wrong(Exchange& x) {
    x.state = PkIdle;
    x.result = Result::kBadAnswer;
}

void TakeName(Exchange& x, const uint8_t* p) {
    // exists holds for any byte other than 'N', while the overwrite question needs exactly 'Y'.
    bool exists = p[4] != 'N';
    switch (x.type) {
        case kOpSend:
            // ask_overwrite must be exactly 1; any other value replaces the terminal file without
            // asking.
            x.state = p[4] == 'Y' && x.ask_overwrite == 1 ? PkAskOverwrite : PkSendPutHeader;
            return;
        case kOpFetch:
            if (!exists) {
                // The state stays PkIdle as Step left it, so the next step finishes the dialog
                // with kNoSuchFile.
                x.result = Result::kNoSuchFile;
                return;
            }
            // The size at offsets 5-8 becomes the total that every chunk is checked against.
            x.total = Le32(p + 5);
            x.done = 0;
            x.state = PkOpenTarget;
            return;
        case kOpList:
            if (!exists)
                x.result = Result::kNoSuchFile;
            else
                x.state = PkSendListStart;
            return;
    }
    // A name answer is wrong for any other operation type.
    Wrong(x);
}

// A chunk of the fetched file: a full chunk that stays within the announced
// size, or the last one, which makes it complete.
void TakeChunk(Exchange& x, const uint8_t* p, bool last) {
    size_t n = Le16(p + 4);
    // left comes from done, which Step raises after writing each chunk. For a 5000-byte file, the
    // first full chunk must carry exactly 4088; then left is 912, and the last chunk must carry
    // exactly 912. A last chunk shorter than left, or a full chunk larger than left, is rejected.
    size_t left = x.total - x.done;
    // (A file of whole chunks ends with an empty last one.)
    bool fits = last ? n == left && n <= kChunkData : n == kChunkData && n <= left;
    // Offsets 6-7 must be 0, as Layout::kChunk lays out the packet.
    if (!fits || p[6] != 0 || p[7] != 0) return Wrong(x);
    x.chunk = n;
    x.state = last ? PkWriteLastChunk : PkWriteChunk;
    // Only a last chunk that completes the file sets kOk.
    if (last) x.result = Result::kOk;
}

// A list chunk whose byte length is its entries', within the chunk and
// within what a listing may hold.
void TakeListChunk(Exchange& x, const uint8_t* p, bool last) {
    size_t bytes = Le16(p + 4), count = Le16(p + 6);
    // The count may be at most 127 (4088 / 32, rounded down), and the byte length must be exactly
    // count times 32; for 3 entries that is 96. received plus count must stay within 65535;
    // AppendListChunk advances received later.
    if (count > kEntriesPerChunk || bytes != count * kEntrySize ||
        x.received + count > kListEntriesMax)
        return Wrong(x);
    x.chunk = count;
    x.state = last ? PkTakeLastListChunk : PkTakeListChunk;
}

void TakeText(Exchange& x, const uint8_t* p, size_t length, int state) {
    // Each answer has a fixed length (12 for the id, 19 for the clock), and the capacities 13 and
    // 20 leave room for the NUL.
    if (x.text_out == nullptr || length >= x.text_capacity) return Wrong(x);
    std::memcpy(x.text_out, p + 8, length);
    x.text_out[length] = '\0';
    x.result = Result::kOk;
    x.state = state;
}

}  // namespace

const RequestRow& Row(Request r) { return kRequests[static_cast<size_t>(r)]; }

Answer Classify(const uint8_t* p) {
    // Byte 1 must be 0 in every answer.
    for (const AnswerRow& a : kAnswers)
        if (p[0] == static_cast<uint8_t>(a.kind) && p[1] == 0 &&
            p[2] == static_cast<uint8_t>(a.letter) &&
            (a.sub == 0 || p[3] == static_cast<uint8_t>(a.sub)))
            return a.answer;
    return Answer::kUnknown;
}

bool Build(Request r, const Payload& payload, uint8_t* out) {
    const RequestRow& row = Row(r);
    // Clearing first leaves byte 1 and every unused byte at 0.
    std::memset(out, 0, kSize);
    out[0] = static_cast<uint8_t>(row.kind);
    out[2] = static_cast<uint8_t>(row.letter);
    out[3] = static_cast<uint8_t>(row.sub);
    switch (row.layout) {
        case Layout::kBare:
            return true;
        case Layout::kText: {
            const char* text = static_cast<const char*>(payload.data);
            // strnlen is bounded by payload.length. With kTextMax at 4091, the text occupies
            // offsets 4-4094 and byte 4095 stays 0 as its NUL.
            size_t n = text ? strnlen(text, payload.length) : 0;
            if (n > kTextMax) return false;
            if (n > 0) std::memcpy(out + 4, text, n);
            return true;
        }
        case Layout::kSize:
            // The size is written little-endian, least significant byte at offset 4.
            for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(payload.size >> (8 * i));
            return true;
        case Layout::kChunk:
            // The 16-bit length goes at offsets 4-5; offsets 6-7 stay 0 from the clearing.
            if (payload.length > kChunkData) return false;
            out[4] = static_cast<uint8_t>(payload.length & 0xFF);
            out[5] = static_cast<uint8_t>(payload.length >> 8);
            if (payload.length > 0) std::memcpy(out + 8, payload.data, payload.length);
            return true;
    }
    // Reached only by a layout value outside the enum.
    return false;
}

bool TakeAnswer(Exchange& x, const uint8_t* p, size_t length) {
    // A short read is not examined, and state and result stay unchanged.
    if (length != kSize) return false;
    Answer a = Classify(p);
    const RequestRow& asked = Row(x.asked);
    // An answer that is valid on its own but not expected for x.asked, such as a clock packet
    // after a name request, is also wrong.
    if (a == Answer::kUnknown || (a != asked.expects && a != asked.or_expects)) {
        Wrong(x);
        return true;
    }
    switch (a) {
        case Answer::kName:
            TakeName(x, p);
            break;
        case Answer::kPutNext:
            x.state = PkSendData;
            break;
        case Answer::kPutDone:
            x.result = Result::kOk;
            x.state = PkFileDone;
            break;
        case Answer::kDeleted:
            Answered(x, p, Result::kDeleteRefused, PkDeleteAnswered);
            break;
        case Answer::kClockSet:
            Answered(x, p, Result::kSetTimeRefused, PkSetTimeAnswered);
            break;
        case Answer::kDirMade:
            Answered(x, p, Result::kMkdirRefused, PkMkdirAnswered);
            break;
        case Answer::kDirRemoved:
            Answered(x, p, Result::kRmdirRefused, PkRmdirAnswered);
            break;
        case Answer::kChunk:
        case Answer::kLastChunk:
            TakeChunk(x, p, a == Answer::kLastChunk);
            break;
        case Answer::kListChunk:
        case Answer::kLastListChunk:
            TakeListChunk(x, p, a == Answer::kLastListChunk);
            break;
        case Answer::kId:
            TakeText(x, p, 12, PkIdAnswered);
            break;
        case Answer::kClock:
            TakeText(x, p, 19, PkClockAnswered);
            break;
        // Never reached with kUnknown, which the check above has already turned away.
        case Answer::kUnknown:
            break;
    }
    return true;
}

// Matches any name whose first three bytes are "...", not only "..." itself.
bool IsParentName(const char* name) { return std::strncmp(name, "...", 3) == 0; }

void AppendListChunk(Exchange& x, const uint8_t* p) {
    // x.chunk holds the entry count that TakeListChunk accepted.
    for (size_t i = 0; i < x.chunk; ++i) {
        const uint8_t* e = p + 8 + i * kEntrySize;
        if (IsParentName(reinterpret_cast<const char*>(e))) continue;
        // Entries past capacity, or all entries when the buffer is null, are dropped without an
        // error.
        if (x.stored < x.capacity && x.entries != nullptr)
            std::memcpy(x.entries + x.stored++ * kEntrySize, e, kEntrySize);
    }
    // received counts every entry the terminal sent, skipped and dropped ones included; this is
    // the total that TakeListChunk limits to 65535.
    x.received += x.chunk;
}

}  // namespace qz::packet
