// Fuzzes what the field book reads from a digital level on its serial port.
//   byte 0 even: the rest is one answer line for ParseLevelAnswer;
//   byte 0 odd:  the rest is what the level sends before its line end, read
//                by RequestLevelMeasurement from the simulated port.
// ParseLevelAnswer either refuses the line or gives a reading and a distance
// that the line's words can hold and that the same words written again read
// back to. RequestLevelMeasurement gives one of its results, and a
// measurement exactly when the line it received (carriage returns dropped,
// shorter than its buffer) is one.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "digitallevel.h"
#include "fuzz_terminal.h"

namespace {

// A word of the level: index, three information characters, the unit digit
// ('8' for steps of 0.01 mm or 0.00001 m, '6' ten times, '0' a hundred
// times), the sign and eight digits, for `finest` steps of the finest unit.
std::string Word(int index, double finest) {
    long long v = llabs(llround(finest));
    char unit = '8';
    if (v > 99999999LL) unit = '6', v = llabs(llround(finest / 10));
    if (v > 99999999LL) unit = '0', v = llabs(llround(finest / 100));
    char w[32];
    snprintf(w, sizeof w, "%02d...%c%c%08lld", index, unit, finest < 0 ? '-' : '+', v);
    return w;
}

// ParseLevelAnswer of `line`, with the checks of a measurement it gives.
int Parse(const char* line, LevelMeasurement* m) {
    m->readingMm = m->distanceM = -12345;
    int ok = ParseLevelAnswer(line, m);
    if (ok != 0 && ok != 1) abort();
    if (!ok) {
        if (m->readingMm != -12345 || m->distanceM != -12345) abort();  // untouched
        return 0;
    }
    // Eight digits in units of 0.01 mm at the finest, 1 mm at the coarsest.
    if (!isfinite(m->readingMm) || fabs(m->readingMm) > 99999999.0) abort();
    if (!isfinite(m->distanceM) || fabs(m->distanceM) > 99999.999) abort();
    // Written again, each in the finest unit its eight digits hold, the
    // words read back the same.
    char again[64];
    snprintf(again, sizeof again, "%s %s", Word(33, m->readingMm * 100).c_str(),
             Word(32, m->distanceM * 100000).c_str());
    LevelMeasurement back;
    if (!ParseLevelAnswer(again, &back)) abort();
    if (fabs(back.readingMm - m->readingMm) > 1e-6 || fabs(back.distanceM - m->distanceM) > 1e-9)
        abort();
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_terminal::Start("qz_fuzz_level_");
    if (size < 1) return 0;
    std::string text((const char*)data + 1, size - 1);
    LevelMeasurement m;
    if (!(data[0] & 1)) {
        Parse(text.c_str(), &m);
        return 0;
    }

    // One answer of the simulated level: "raw TEXT" sends TEXT and a line
    // end. Its script is line-based with "#" comments, so those bytes are
    // changed; the script takes the text from its first non-blank and drops
    // blanks and carriage returns at its end.
    for (char& c : text)
        if (c == '\n' || c == '#') c = '_';
    std::string error;
    if (!simos::SetLevelScript("raw " + text + "\n", &error)) abort();
    std::string sent = text.substr(std::min(text.find_first_not_of(' '), text.size()));
    while (!sent.empty() && (sent.back() == ' ' || sent.back() == '\r')) sent.pop_back();

    std::string line;
    for (char c : sent)
        if (c != '\r') line += c;
    m.readingMm = m.distanceM = -12345;
    int result = RequestLevelMeasurement(&m, 0);
    if (result != LevelOk && result != LevelGarbled) abort();
    LevelMeasurement expected;
    // The reader keeps 79 bytes of a line; a longer one is no measurement.
    int measured = line.size() <= 79 && Parse(line.c_str(), &expected);
    if ((result == LevelOk) != (measured != 0)) abort();
    if (result == LevelOk &&
        (m.readingMm != expected.readingMm || m.distanceM != expected.distanceM))
        abort();
    if (result != LevelOk && m.readingMm != -12345) abort();
    return 0;
}
