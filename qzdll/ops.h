// Helpers shared by the two export families.
#pragma once

#include <cstdint>

#include "result.h"

namespace qz {

constexpr int kRecordSize = 332;  // directory record of the text-argument family

// Sends (or, with `fetch`, fetches) the files of the two lists over the
// packet protocol. kBadList, with nothing moved, for a list that does not
// fit the path tables (more than 4095 characters or 16 items).
Result PacketTransfer(const char* pc_list, const char* hc_list, int ask, bool fetch);

// "YYYY-MM-DD" of local time, or " " when the time cannot be converted.
void DateText(char* out, uint32_t time);
// " " for a directory, "%uB" up to 1024 bytes, else "%uKB" rounded up.
void SizeText(char* out, bool directory, uint32_t size);
// Fills `count` 332-byte records from 32-byte listing entries.
void EntriesToRecords(const unsigned char* entries, int count, unsigned char* records);

}  // namespace qz
