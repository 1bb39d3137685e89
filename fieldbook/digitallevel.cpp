/*
 * Gets one measurement from the digital level over the serial port. RequestLevelMeasurement sets
 * up the port, drops stale input, sends kLevelRequest and gathers bytes until a line feed or the
 * time-out. The line is then handed to ParseLevelAnswer, which splits it at blanks and lets
 * ParseWord check each 15-character word. Values come back in 0.01 mm steps, e.g.
 * "33...6+00014325" gives 14325 × 10 = 143250, or 1432.5 mm. LevelResultText turns the failure
 * codes into the messages shown.
 */
#include "digitallevel.h"

#include <string.h>

const char kLevelRequest[] = "GET/M/WI32/WI33\r\n";

namespace {

const char kLevelSetting[] = "9600,N,8,1";
enum { kWordSize = 15, kLineSize = 80 };

int IsDigit(char c) { return c >= '0' && c <= '9'; }

// One word; *index gets its word index, *value the number in the word's
// unit scaled to 0.01 mm (or 0.00001 m).
int ParseWord(const char* w, int* index, double* value) {
    // Every one of the 15 bytes must be non-null before any fixed position is read, so a short
    // string is refused here.
    for (int i = 0; i < kWordSize; ++i)
        if (!w[i]) return 0;
    if (!IsDigit(w[0]) || !IsDigit(w[1])) return 0;
    for (int i = 2; i < 5; ++i)
        if (w[i] != '.' && !IsDigit(w[i])) return 0;
    int scale;
    // The unit digit picks the factor that brings all units to 0.01 mm: 1 mm × 100, 0.1 mm × 10,
    // 0.01 mm × 1.
    switch (w[5]) {
        case '0':
            scale = 100;
            break;
        case '6':
            scale = 10;
            break;
        case '8':
            scale = 1;
            break;
        default:
            return 0;
    }
    if (w[6] != '+' && w[6] != '-') return 0;
    long digits = 0;
    for (int i = 7; i < kWordSize; ++i) {
        if (!IsDigit(w[i])) return 0;
        digits = digits * 10 + (w[i] - '0');
    }
    *index = (w[0] - '0') * 10 + (w[1] - '0');
    *value = (double)digits * scale * (w[6] == '-' ? -1 : 1);
    return 1;
}

}  // namespace

int ParseLevelAnswer(const char* line, LevelMeasurement* out) {
    if (!line) return 0;
    int haveReading = 0, haveDistance = 0;
    double reading = 0, distance = 0;
    const char* p = line;
    for (;;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        int index;
        double value;
        // Any word that is not exactly 15 characters, or that fails ParseWord, makes the whole
        // line garbled.
        if (end - p != kWordSize || !ParseWord(p, &index, &value)) return 0;
        // Each index is taken once. A repeated word or any other index refuses the line. Distance
        // steps of 0.00001 m are divided by 100000 to give metres.
        if (index == 32 && !haveDistance) {
            haveDistance = 1;
            distance = value / 100000;
        } else if (index == 33 && !haveReading) {
            haveReading = 1;
            reading = value / 100;
        } else {
            return 0;
        }
        p = end;
    }
    if (!haveReading || !haveDistance) return 0;
    out->readingMm = reading;
    out->distanceM = distance;
    return 1;
}

int RequestLevelMeasurement(LevelMeasurement* out, void (*tick)(int)) {
    _ComSet((uint8*)kLevelSetting, 1);
    // An answer that came after an earlier time-out must not pass for the
    // answer to this request.
    uint8 junk[64];
    // Zero-wait reads drain what is waiting. The reads stop at the first empty read, or after 64
    // reads.
    for (int i = 0; i < 64 && _GetComStr(junk, sizeof junk, 0) > 0; ++i) {
    }
    _SendComStr((uint8*)kLevelRequest, (uint32)strlen(kLevelRequest));

    char line[kLineSize];
    int len = 0, ended = 0, overflow = 0, received = 0;
    uint32 start = _GetTickCount();
    // Unsigned subtraction keeps the elapsed time right even when the tick counter wraps.
    while (!ended && _GetTickCount() - start < (uint32)kLevelTimeoutMs) {
        uint8 chunk[32];
        uint32 n = _GetComStr(chunk, sizeof chunk, kLevelSliceMs);
        // The count is clamped so that a reported length larger than the buffer cannot index past
        // chunk.
        if (n > sizeof chunk) n = sizeof chunk;
        for (uint32 i = 0; i < n && !ended; ++i) {
            received = 1;
            char c = (char)chunk[i];
            if (c == '\n') {
                ended = 1;
            } else if (c != '\r') {
                // One byte is kept for the terminator. An over-long line is still read to its line
                // feed, then reported as garbled.
                if (len < kLineSize - 1)
                    line[len++] = c;
                else
                    overflow = 1;
            }
        }
        if (tick) tick((int)(_GetTickCount() - start));
    }
    _CloseCom();
    // Without a line end, any received byte means a partial answer; no byte at all means the level
    // is silent.
    if (!ended) return received ? LevelPartial : LevelSilent;
    line[len] = 0;
    if (overflow) return LevelGarbled;
    LevelMeasurement m;
    // The answer is parsed into a local, so *out stays untouched on failure.
    if (!ParseLevelAnswer(line, &m)) return LevelGarbled;
    *out = m;
    return LevelOk;
}

const char* LevelResultText(int result) {
    switch (result) {
        case LevelSilent:
            return "水准仪没有应答,请检查连接后重新观测";
        case LevelPartial:
            return "水准仪数据不完整,请重新观测";
        case LevelGarbled:
            return "水准仪数据无法识别,请重新观测";
        default:
            // Gives "" for LevelOk and for any unknown code.
            return "";
    }
}
