// Helpers shared by the two export families.
#pragma once

#include <cstdint>

namespace qz {

// A list that does not fit the path tables (longer than 4095 characters or
// more than 16 items): nothing is moved.
constexpr int kOpBadList = -5;

constexpr int kRecordSize = 332;  // directory record of the text-argument family

// Sends (or, with `fetch`, fetches) the files of the two lists over the
// packet protocol; a packet result.
int PacketTransfer(const char* pc_list, const char* hc_list, int ask, bool fetch);

// Packet result as the text-argument family reports it: -1 gives 3, any
// other failure 5, success 0.
int MapPacketResult(int result);

// "YYYY-MM-DD" of local time, or " " when the time cannot be converted.
void DateText(char* out, uint32_t time);
// " " for a directory, "%uB" up to 1024 bytes, else "%uKB" rounded up.
void SizeText(char* out, bool directory, uint32_t size);
// Fills 332-byte records from `count` 32-byte listing entries, skipping a
// "..." entry (its record is used by the next); returns count - 1.
int EntriesToRecords(const unsigned char* entries, int count, unsigned char* records);

}  // namespace qz
