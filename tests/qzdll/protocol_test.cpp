// What the library makes of results and answers, without a terminal: the
// export families' numbers for every result, and the packet protocol's
// checks of a terminal's answers against what was asked and announced.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "packetproto.h"
#include "result.h"

namespace qz {
inline void PrintTo(Result r, std::ostream* os) { *os << ResultName(r); }
}  // namespace qz

namespace {

using qz::Result;
using namespace qz::packet;

TEST(ResultCodes, EachFamilyNumbersEveryResult) {
    struct Row {
        Result result;
        int numeric, text;
    } rows[] = {
        {Result::kOk, 0, 0},
        {Result::kPending, -1, 3},
        {Result::kNoAnswer, -1, 3},
        {Result::kBadAnswer, -1, 3},
        {Result::kBadCheck, -1, 3},
        {Result::kBadEnd, -1, 3},
        {Result::kTooLong, -1, 3},
        {Result::kNoDialog, -1, 3},
        {Result::kLinkNotOpened, -2, 5},
        {Result::kPortNotOpened, -2, 2},
        {Result::kNoSuchFile, -3, 5},
        {Result::kPcFileFailed, -5, 5},
        {Result::kBadList, -5, 5},
        {Result::kDeclined, -6, 5},
        {Result::kDeleteRefused, -8, 5},
        {Result::kSetTimeRefused, -9, 5},
        {Result::kMkdirRefused, -10, 5},
        {Result::kRmdirRefused, -11, 5},
        {Result::kBlockRefused, -2, 5},
        {Result::kEndNotAnswered, -2, 5},
        {Result::kLegacyMissing, -2, -7},
        {Result::kLegacyFailed, -2, 5},
    };
    ASSERT_EQ(qz::kResultCount, static_cast<int>(sizeof rows / sizeof rows[0]));
    for (const Row& r : rows) {
        EXPECT_EQ(r.numeric, qz::NumericCode(r.result)) << qz::ResultName(r.result);
        EXPECT_EQ(r.text, qz::TextCode(r.result)) << qz::ResultName(r.result);
    }
    // The legacy library's own numbers.
    EXPECT_EQ(Result::kOk, qz::FromLegacy(0));
    EXPECT_EQ(Result::kNoAnswer, qz::FromLegacy(-1));
    EXPECT_EQ(Result::kLegacyMissing, qz::FromLegacy(-7));
    EXPECT_EQ(Result::kLegacyFailed, qz::FromLegacy(-3));
}

std::vector<uint8_t> Packet(char kind, char letter, char sub) {
    std::vector<uint8_t> p(kSize, 0);
    p[0] = static_cast<uint8_t>(kind);
    p[2] = static_cast<uint8_t>(letter);
    p[3] = static_cast<uint8_t>(sub);
    return p;
}

// A packet with a 16-bit length at 4 (and a count at 6).
std::vector<uint8_t> WithLengths(std::vector<uint8_t> p, unsigned length, unsigned count = 0) {
    p[4] = static_cast<uint8_t>(length);
    p[5] = static_cast<uint8_t>(length >> 8);
    p[6] = static_cast<uint8_t>(count);
    p[7] = static_cast<uint8_t>(count >> 8);
    return p;
}

// Every answer is taken as the answer to the question asked: one that the
// question does not expect, or whose lengths do not add up to what was
// announced, ends the operation as a wrong answer rather than a success.
TEST(PacketAnswers, OnlyWhatTheQuestionExpectsAndWhatAddsUp) {
    struct Case {
        const char* name;
        int type;
        Request asked;
        uint32_t total, done;  // a fetch's announced size and the bytes taken
        std::vector<uint8_t> answer;
        int state;
        Result result;
    } cases[] = {
        {"file complete before any chunk", kOpSend, Request::kPutHeader, 0, 0,
         Packet('C', 'P', 'N'), PkIdle, Result::kBadAnswer},
        {"next chunk after the last", kOpSend, Request::kPutLastChunk, 0, 0, Packet('C', 'P', 'Y'),
         PkIdle, Result::kBadAnswer},
        {"chunk asked for", kOpSend, Request::kPutChunk, 0, 0, Packet('C', 'P', 'Y'), PkSendData,
         Result::kOk},
        {"a delete answer to a clock request", kOpGetTime, Request::kGetTime, 0, 0,
         Packet('C', 'D', 'F'), PkIdle, Result::kBadAnswer},
        {"unknown packet", kOpGetId, Request::kGetId, 0, 0, Packet('C', 'X', 'X'), PkIdle,
         Result::kBadAnswer},
        {"last chunk of exactly the rest", kOpFetch, Request::kGetNext, 5000, 4088,
         WithLengths(Packet('D', 'G', 'N'), 912), PkWriteLastChunk, Result::kOk},
        {"last chunk short of the size", kOpFetch, Request::kGetNext, 5000, 4088,
         WithLengths(Packet('D', 'G', 'N'), 911), PkIdle, Result::kBadAnswer},
        {"full chunk beyond the size", kOpFetch, Request::kGetStart, 50, 0,
         WithLengths(Packet('D', 'G', 'Y'), 4088), PkIdle, Result::kBadAnswer},
        {"full chunk that is not full", kOpFetch, Request::kGetStart, 9000, 0,
         WithLengths(Packet('D', 'G', 'Y'), 100), PkIdle, Result::kBadAnswer},
        {"chunk length 65535", kOpFetch, Request::kGetStart, 100000, 0,
         WithLengths(Packet('D', 'G', 'N'), 65535), PkIdle, Result::kBadAnswer},
        {"empty last chunk of a file of whole chunks", kOpFetch, Request::kGetNext, 8176, 8176,
         Packet('D', 'G', 'N'), PkWriteLastChunk, Result::kOk},
        {"list chunk of 2 entries", kOpList, Request::kListStart, 0, 0,
         WithLengths(Packet('D', 'L', 'N'), 64, 2), PkTakeLastListChunk, Result::kOk},
        {"list chunk claiming more entries than bytes", kOpList, Request::kListStart, 0, 0,
         WithLengths(Packet('D', 'L', 'Y'), 64, 3), PkIdle, Result::kBadAnswer},
        {"list chunk of 65535 entries", kOpList, Request::kListNext, 0, 0,
         WithLengths(Packet('D', 'L', 'Y'), 0xFFFF, 0xFFFF), PkIdle, Result::kBadAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange x;
        x.type = c.type;
        x.asked = c.asked;
        x.total = c.total;
        x.done = c.done;
        ASSERT_TRUE(TakeAnswer(x, c.answer.data(), c.answer.size()));
        EXPECT_EQ(c.state, x.state);
        EXPECT_EQ(c.result, x.result);
    }
    // A read that is not a whole packet is not examined.
    Exchange x;
    x.asked = Request::kGetId;
    std::vector<uint8_t> p = Packet('D', 'I', 'N');
    EXPECT_FALSE(TakeAnswer(x, p.data(), 100));
    EXPECT_EQ(Result::kOk, x.result);
}

// A text answer goes into the caller's buffer only when it fits: a clock
// text (19 bytes) never lands in a buffer sized for the serial number, even
// when the exchange's request and buffer disagree.
TEST(PacketAnswers, TextAnswersStayWithinTheCallersBuffer) {
    char room[kIdTextSize + 1];
    std::memset(room, 0xEE, sizeof room);
    Exchange x;
    x.type = kOpGetId;
    x.text_out = room;
    x.text_capacity = kIdTextSize;
    x.asked = Request::kGetTime;
    std::vector<uint8_t> p = Packet('D', 'T', 'N');
    std::memcpy(&p[8], "2026-12-13 18:00:00", 19);
    ASSERT_TRUE(TakeAnswer(x, p.data(), p.size()));
    EXPECT_EQ(Result::kBadAnswer, x.result);
    EXPECT_EQ(static_cast<char>(0xEE), room[0]);
    EXPECT_EQ(static_cast<char>(0xEE), room[kIdTextSize]);
    // The serial number fits.
    x = Exchange();
    x.type = kOpGetId;
    x.text_out = room;
    x.text_capacity = kIdTextSize;
    x.asked = Request::kGetId;
    p = Packet('D', 'I', 'N');
    std::memcpy(&p[8], "QZ0123456789", 12);
    ASSERT_TRUE(TakeAnswer(x, p.data(), p.size()));
    EXPECT_EQ(Result::kOk, x.result);
    EXPECT_STREQ("QZ0123456789", room);
}

// A listing stores what the caller has room for, and never the parent
// directory's "..." entry, whichever chunk it comes in.
TEST(PacketAnswers, ListEntriesFillTheRoomWithoutTheParent) {
    unsigned char room[3 * kEntrySize];
    std::memset(room, 0xEE, sizeof room);
    Exchange x;
    x.type = kOpList;
    x.entries = room;
    x.capacity = 2;
    const char* names[] = {"...", "A.DBF", "B.DBF", "C.DBF"};
    std::vector<uint8_t> p = WithLengths(Packet('D', 'L', 'N'), 4 * kEntrySize, 4);
    for (int i = 0; i < 4; ++i)
        std::strcpy(reinterpret_cast<char*>(&p[8 + i * kEntrySize]), names[i]);
    x.asked = Request::kListStart;
    ASSERT_TRUE(TakeAnswer(x, p.data(), p.size()));
    AppendListChunk(x, p.data());
    EXPECT_EQ(2u, x.stored);
    EXPECT_EQ(4u, x.received);
    EXPECT_STREQ("A.DBF", reinterpret_cast<char*>(room));
    EXPECT_STREQ("B.DBF", reinterpret_cast<char*>(room + kEntrySize));
    EXPECT_EQ(0xEE, room[2 * kEntrySize]);
}

// Requests are built by the table: letters, and payloads that fit.
TEST(PacketRequests, BuiltByTheTable) {
    uint8_t p[kSize];
    ASSERT_TRUE(Build(Request::kPutHeader, {nullptr, 0, 0x01020304}, p));
    EXPECT_EQ(0, std::memcmp(p, "C\0PD\x04\x03\x02\x01", 8));
    std::string text(kTextMax, 'x');
    EXPECT_TRUE(Build(Request::kMkdir, {text.c_str(), text.size() + 1, 0}, p));
    text += 'x';
    EXPECT_FALSE(Build(Request::kMkdir, {text.c_str(), text.size() + 1, 0}, p));
    std::vector<uint8_t> chunk(kChunkData + 1);
    EXPECT_FALSE(Build(Request::kPutChunk, {chunk.data(), chunk.size(), 0}, p));
    ASSERT_TRUE(Build(Request::kPutLastChunk, {chunk.data(), 10, 0}, p));
    EXPECT_EQ(0, std::memcmp(p, "D\0PN\x0A\0\0\0", 8));
}

}  // namespace
