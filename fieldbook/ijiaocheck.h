// The instrument's i-angle check: two set-ups of eight staff readings (four
// on the near staff A, four on the far staff B), the i angle from the two
// height differences, the grade's verdict, a result file of the day named
// I<yymmdd><counter>.ij with its protected copy. The section's conditions
// form and its "IC" event are not asked for or written in this build.
#pragma once

class LevelSection;
class LevelProject;

// Number of readings of one set-up, and of both.
enum { kIAngleReadings = 8, kIAngleAll = 2 * kIAngleReadings };

// One check's values: the distances and readings entered, and what follows.
struct IAngleCheck {
    double nearDist, farDist;   // m
    long readings[kIAngleAll];  // set-up 1, then set-up 2, in reading units
    double a1, b1, a2, b2;      // means of the four A and four B readings
    double h1, h2;              // height differences in reading units
    double i;                   // arc seconds
};

// Computes means, height differences and the i angle from nearDist, farDist
// and the readings, with the staff's division (mm) and the instrument's
// readings per millimetre. The distances must differ (see IAngleDistances).
void IAngleCompute(IAngleCheck& c, double division, double precisionInv);

// Null when the two distances can serve, else the message to show: equal
// distances (to the centimetre they are written with) leave no baseline.
const char* IAngleDistances(double nearDist, double farDist);

// The verdict line for the grade into buf (at least 40 bytes): grades 1 and 2
// limit |i| to 15", grades 3 and 4 to 20" ("i角%5.2lf检测合格" / "...超限");
// other grades have no limit ("i角计算结果%5.2lf"). Returns buf.
char* IAngleVerdict(int level, double i, char* buf);

// Writes the result file of the check to `name` (replacing it as a whole).
// `stamp` is the check's time as "%Y%m%d%H%M". 1 when written, else 0.
int IAngleWriteFile(const char* name, const IAngleCheck& c, const LevelProject& project,
                    const char* stamp);

// Writes the result file `name` (in the flash root) and its protected copy
// (".jm") so that a cut never leaves the result without its copy: both are
// made beside the backups, the copy renamed into the root first. 1 when both
// are in place; 0 when the result file could not be written, -1 when its
// copy could not (nothing is left in the root either way).
int IAngleSaveFiles(const char* name, const IAngleCheck& c, const LevelProject& project,
                    const char* stamp);
// At start-up: puts in place a result file whose copy a cut left alone in
// the root. Returns how many were.
int IAngleFinishFiles();

// The next free result file name of today into buf (at least 12 bytes):
// "I" + "%y%m%d" + a counter character + ".ij". The counter runs '1' to '9'
// and then 'A' to 'Z', so that every name stays a valid file name on the
// terminal and on a PC. When all 35 names of the day exist, buf is emptied.
// Returns buf.
char* makeifilename(char* buf);

// The whole check from the main menu. -1 declined at the first question,
// 0 cancelled or not saved, 1 result file written.
int ijiaocheck(LevelSection* section);
