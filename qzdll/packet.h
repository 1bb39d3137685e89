// The packet protocol: 4096-byte packets exchanged with a DEVICE_U2C
// terminal over the USB link, each operation driven by the operation
// dialog (packetproto.h holds the packets and the checks of the answers).
//
// Every operation opens the USB link, runs its dialog and closes the link.
// Operations never overlap: a second caller waits for the first.
#pragma once

#include <string>
#include <vector>

#include "face.h"
#include "result.h"

namespace qz {

// One file of a transfer: the PC path and the terminal path.
struct PathPair {
    std::string pc;
    std::string hc;
};

// Sends each PC file to its terminal path (at most 16 items; later items are
// ignored). With `ask_overwrite` 1 an existing terminal file is replaced only
// after the user says yes.
Result PacketSendFiles(const std::vector<PathPair>& items, int ask_overwrite);
// Fetches each terminal file to its PC path. A PC file is replaced only when
// exactly the bytes the terminal announced have arrived; until then, and
// when the fetch fails, it stays as it was.
Result PacketFetchFiles(const std::vector<PathPair>& items, int ask_overwrite);
// Lists terminal directory `dir` into `entries` (32 bytes each, room for
// `capacity` entries; entries beyond it are dropped, and a "..." entry is
// never stored). *count gets the number of entries stored.
Result PacketList(const char* dir, void* entries, int capacity, int* count);
Result PacketDelete(const char* path);
// `buffer` receives the 12-character serial number and a NUL (13 bytes).
Result PacketGetId(char* buffer);
// `buffer` receives "YYYY-MM-DD HH:MM:SS" and a NUL (20 bytes).
Result PacketGetTime(char* buffer);
Result PacketSetTime(const char* text);
Result PacketMkdir(const char* path);
Result PacketRmdir(const char* path);

// The face of the last operation (either protocol) as it stood when its
// dialog ended.
ProgressFace LastFace();

}  // namespace qz
