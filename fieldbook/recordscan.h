// Reading station data back from a section record file.
//
// Where a line carries its chain value: recordline.h.
#pragma once

#include "recordline.h"

// Scans an open record file from its current position to its end and takes
// the last element of station n: its encoded data (into data, `size` bytes,
// at least kSystemBufSize: the longest line read) and the chain value in
// force before it (into *key). Returns 1 when found, 0 when station n is not
// there or data is smaller. Uses SystemBuf.
int FindStationData(int* file, long n, char* data, unsigned size, short* key);

// Opens the record file ("r+"), finds station n and decodes its text into
// text (`size` bytes). Returns 1, or 0 when the file cannot be opened, the
// station is missing, or its data are corrupt.
int ReadStationText(const char* path, long n, char* text, unsigned size);
