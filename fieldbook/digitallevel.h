// The digital level on the terminal's serial port (qzlib's serial services).
//
// One measurement is one request line and one answer line, 9600 baud, 8 data
// bits, no parity, 1 stop bit, lines ending in CR LF:
//
//   request  "GET/M/WI32/WI33\r\n"   measure, answer words 32 and 33
//   answer   "32...8+02543000 33...6+00014325\r\n"
//
// The answer holds two words separated by blanks, in any order, each of 15
// characters: the word index (2 digits: 32 the horizontal sight distance,
// 33 the staff reading), three information characters ('.' or digits, not
// read), the unit digit, the sign ('+' or '-') and 8 digits. Units: 0 for
// 1 mm, 6 for 0.1 mm, 8 for 0.01 mm (distances in the same steps: 0.001 m,
// 0.0001 m, 0.00001 m). The example is a sight of 25.43000 m and a reading
// of 1432.5 mm. Anything else is not a measurement.
#pragma once

#include "qzlib.h"

enum LevelResult {
    LevelOk = 0,
    LevelSilent = 1,   // nothing came before the time-out
    LevelPartial = 2,  // the answer stopped before its line end
    LevelGarbled = 3,  // a line that is no measurement
};

struct LevelMeasurement {
    double readingMm;  // staff reading, mm
    double distanceM;  // horizontal sight distance, m
};

extern const char kLevelRequest[];
enum { kLevelTimeoutMs = 6000, kLevelSliceMs = 100 };

// Reads one answer line (without its line end). Returns 1 with `out` filled.
int ParseLevelAnswer(const char* line, LevelMeasurement* out);

// Opens the port, drops what is waiting in it, sends the request and reads
// the answer line for at most kLevelTimeoutMs, calling tick with the
// milliseconds gone since the request after every slice of the wait (tick
// may be null). Returns a LevelResult; `out` is written only for LevelOk.
int RequestLevelMeasurement(LevelMeasurement* out, void (*tick)(int));

// The message to show for a result other than LevelOk.
const char* LevelResultText(int result);
