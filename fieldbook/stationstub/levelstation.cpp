// Stand-in for the station object while the station module is not in this
// tree: it keeps the readings, computes the height difference and the record
// text, and tells the observer that observing a station is not available.
#include "levelstation.h"

#include <stdio.h>
#include <string.h>

#include "levelsection.h"

const char* lvlstr[5] = {"上丝", "下丝", "基本分划", "辅助分划", "距离"};
const char* digitalstr[5] = {"", "", "第一次", "第二次", ""};
int DrawFlag = 0;

LevelStation::LevelStation(LevelProject* p, LevelSection* s) {
    memset((void*)this, 0, sizeof *this);
    project = p;
    section = s;
    limit = p ? &p->limit : 0;
    info = s ? &s->info : 0;
    backLabel = "后尺";
    frontLabel = "前尺";
    labels = lvlstr;
    if (p) {
        division = p->staff.division;
        precisionInv = p->instrument.precisionInv;
        readingScale = precisionInv != 0 ? division / precisionInv : 0;
    }
}

int LevelStation::ReadStation(int, int*, int, char*, char*) {
    extraAttrs[0] = 0;
    NotAvailable("测站观测");
    return 0;
}

double LevelStation::GetHeight() {
    int32 d = (int32)(backBasic + backAux - frontBasic - frontAux);
    return (double)d * 0.5 * readingScale / 1000;
}

char* LevelStation::SaveToStr() {
    snprintf(dataText, sizeof dataText, "%ld %ld %ld %ld %.2lf %ld %ld %ld %ld %.2lf", backBasic,
             backAux, backUpper, backLower, backDistance, frontBasic, frontAux, frontUpper,
             frontLower, frontDistance);
    return dataText;
}
