// The grammar of single record-file lines, without any file access: where a
// line carries its chain value, and the readings of a station's record text.
// The field book's station reader (recordscan.h) and the office tools read
// record files through these.
//
// Every tagged line of a record file that carries encoded data ends with
// the chain value after that data at a fixed place (see codec.h):
//   a station element "<测站 编号="n"...>DATA </测站>": the four bytes that
//     start eight bytes before the last blank of the line;
//   other lines that begin with "<": the four bytes that start five bytes
//     before the last double quote;
//   a content line of an event (encoded text alone on its line): the four
//     bytes that start five bytes before the end of the line.
// A closing line such as "</观测事件>" has no double quote and carries the
// chain on unchanged. So the chain value that decodes station n is the one
// taken from the line before its element.
#pragma once

// The station arithmetic that readers of these lines apply.
#include "leveling.h"

// Chain value carried by one record-file line; 1 with it in *value, 0 when
// the line carries none (the value read before stays in force).
int RecordLineChain(const char* line, short* value);

// Reads the ten blank-separated fields of one line from text (numbers as the
// "C" locale writes them, 32-bit like the terminal). Returns 1 with *next at
// the first byte after them, or 0 when a field is missing or not a number.
int ReadStationReadings(const char* text, StationReadings* r, const char** next);
