// File lists and the path tables built from them.
//
// A list is one text of items separated by ';', of at most 4095 characters,
// upper-cased (the second byte of a GBK character is left alone). A ';' at
// the very end adds no empty item. Paths are split at their last separator
// that is a character of its own, never at the second byte of a GBK
// character (乗 is 0x81 0x5C). Terminal paths live under
// "/FLASH/"; PC paths follow the platform's rules (pc_path.h).
#pragma once

#include <string>
#include <vector>

#include "packet.h"

namespace qz {

constexpr int kListMax = 4095;

// The items of `list` (NULL or "" gives none). False, with no items, when the
// list is longer than 4095 characters or has more than 16 items: the path
// tables hold 16 and a cut list would move other files than were named.
bool SplitList(const char* list, std::vector<std::string>* items);

// Path tables for sending: one pair per PC item (at most 16).
bool SendTable(const char* pc_list, const char* hc_list, std::vector<PathPair>* out);
// Path tables for fetching: one pair per terminal item.
bool FetchTable(const char* hc_list, const char* pc_list, std::vector<PathPair>* out);

}  // namespace qz
