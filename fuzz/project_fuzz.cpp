// Fuzzes the project-block loader with any file content: "Project.xml" as the
// office might prepare it, read block after block as the template menu and
// the template search do. Every text member must stay terminated within its
// size; a block that was read must hold only values a record can hold again
// (texts without '"', '<', '>' or control characters, finite numbers within
// their fields, a reading order the station knows) and write back and read
// again to the same texts; a block refused for a value leaves the project as
// it was.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "levelproject.h"
#include "fuzz_terminal.h"

namespace {

void CheckTerminated(const char* text, size_t size) {
    if (strnlen(text, size) >= size) abort();
}

void CheckProject(const LevelProject& p) {
    CheckTerminated(p.name, sizeof p.name);
    CheckTerminated(p.unit, sizeof p.unit);
    CheckTerminated(p.levelName, sizeof p.levelName);
    CheckTerminated(p.lineMode, sizeof p.lineMode);
    CheckTerminated(p.observer, sizeof p.observer);
    CheckTerminated(p.recorder, sizeof p.recorder);
    CheckTerminated(p.staff.staff1No, sizeof p.staff.staff1No);
    CheckTerminated(p.staff.staff2No, sizeof p.staff.staff2No);
    CheckTerminated(p.instrument.type, sizeof p.instrument.type);
    CheckTerminated(p.instrument.number, sizeof p.instrument.number);
    CheckTerminated(p.instrument.check2C, sizeof p.instrument.check2C);
    CheckTerminated(p.instrument.readType, sizeof p.instrument.readType);
    CheckTerminated(p.limit.name, sizeof p.limit.name);
    CheckTerminated(p.limit.readOrder, sizeof p.limit.readOrder);
    CheckTerminated(p.limit.conditionRecord, sizeof p.limit.conditionRecord);
    CheckTerminated(p.limit.conditionFlags, sizeof p.limit.conditionFlags);
    CheckTerminated(p.limit.checkTime, sizeof p.limit.checkTime);
    CheckTerminated(p.limit.backReverse, sizeof p.limit.backReverse);
    CheckTerminated(p.limit.distanceMode, sizeof p.limit.distanceMode);
}

// A project as read: every text can stand in a record line again, every
// number is finite and within its field, and the reading order gives readings.
void CheckTaken(const LevelProject& p) {
    const char* texts[] = {p.name,
                           p.unit,
                           p.levelName,
                           p.lineMode,
                           p.observer,
                           p.recorder,
                           p.staff.staff1No,
                           p.staff.staff2No,
                           p.instrument.type,
                           p.instrument.number,
                           p.instrument.check2C,
                           p.instrument.readType,
                           p.limit.name,
                           p.limit.readOrder,
                           p.limit.conditionRecord,
                           p.limit.checkTime,
                           p.limit.backReverse,
                           p.limit.distanceMode};
    for (const char* t : texts)
        if (!RecordTextOk(t)) abort();
    const LevelLimit& l = p.limit;
    const double limits[] = {l.minSightHeight, l.maxSightHeight,   l.minSightLength,
                             l.maxSightLength, l.riverSightLength, l.riverLimit,
                             l.sightDiff,      l.sightDiffSum,     l.threeWireDiff,
                             l.readingDiff,    l.heightDiffDiff,   l.interimLimit,
                             l.max2C,          l.digitalReadCount, l.turnPointDiff};
    for (double v : limits)
        if (!(v >= 0 && v <= 5000)) abort();
    if (!(p.staff.division >= 0.01 && p.staff.division <= 10)) abort();
    if (!(p.instrument.precision >= 0.0001 && p.instrument.precision <= 10)) abort();
    if (!(fabs(p.instrument.addConst) <= 10)) abort();
    if (p.staff.staff1Const < 0 || p.staff.staff1Const > 99999) abort();
    if (ReadOrderPattern(l.readOrder) < 0) abort();
}

// The members a refused block must leave as they were.
bool Same(const LevelProject& a, const LevelProject& b) {
    return strcmp(a.name, b.name) == 0 && strcmp(a.observer, b.observer) == 0 &&
           strcmp(a.staff.staff2No, b.staff.staff2No) == 0 &&
           strcmp(a.instrument.readType, b.instrument.readType) == 0 &&
           a.staff.division == b.staff.division &&
           a.instrument.precision == b.instrument.precision &&
           a.limit.maxSightLength == b.limit.maxSightLength &&
           strcmp(a.limit.readOrder, b.limit.readOrder) == 0 && a.level == b.level;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = fuzz_terminal::Start("qz_fuzz_project_");
    FILE* out = fopen((root + "/Project.xml").c_str(), "wb");
    if (!out) abort();
    fwrite(data, 1, size, out);
    fclose(out);

    int* file = OpenFile("Project.xml", "r", "");
    if (!file) abort();
    static LevelProject p, before;
    p = LevelProject();
    int blocks = 0;
    while (blocks < 64) {
        before = p;
        int read = p.LoadFromFile(file);
        CheckProject(p);
        if (!read && RefusedSetting()[0] && !Same(p, before)) abort();
        if (!read) break;
        ++blocks;
        CheckTaken(p);
        if (!(p.instrument.precision > 0) || !isfinite(p.instrument.precisionInv)) abort();
        // What was read writes back and reads again to the same texts.
        int* copy = OpenFile("copy.xml", "w+", "");
        if (!copy || !p.SaveToFile(copy, 0)) abort();
        qz_fclose(copy);
        copy = OpenFile("copy.xml", "r", "");
        LevelProject q;
        if (!q.LoadFromFile(copy)) abort();
        qz_fclose(copy);
        if (strcmp(p.name, q.name) != 0 || strcmp(p.recorder, q.recorder) != 0 ||
            strcmp(p.staff.staff2No, q.staff.staff2No) != 0 ||
            strcmp(p.instrument.readType, q.instrument.readType) != 0 || p.level != q.level)
            abort();
    }
    qz_fclose(file);
    return 0;
}
