// The point pickers: the names of the point list "point.txt" in a menu, and
// the chosen point's longitude and latitude into the boxes of the form.
#include <string.h>

#include "armiobase.h"
#include "httextbox.h"
#include "levelsection.h"
#include "utils.h"

namespace {

const char kPointList[] = "point.txt";
enum {
    kMaxPoints = 100,
    // Bytes of a point line that are read; the rest of a longer line is
    // dropped.
    kLineMax = 200,
};

// The words of a line are separated by white space, the characters the
// reading of its longitude and latitude ("%s") stops at.
const char kSpace[] = " \t\v\f\r\n";

// Length of the name at the start of a line: up to the first white space.
int NameLength(const char* line) { return (int)strcspn(line, kSpace); }

// The line of the point list whose name is `name` into line (kLineMax + 1
// bytes). 1 when found.
int FindPoint(const char* name, char* line) {
    int* f = OpenFile(kPointList, "r", "");
    if (!f) return 0;
    int n = (int)strlen(name), found = 0;
    // The whole name must match: "BM1" is not the line of "BM10".
    while (!found && readline(line, f, '\n', kLineMax + 1) >= 0)
        found = NameLength(line) == n && strncmp(line, name, n) == 0;
    qz_fclose(f);
    return found;
}

}  // namespace

const char* GetPoint(htTextBox* lonBox, htTextBox* latBox) {
    static char chosen[kLineMax + 1];
    char line[kLineMax + 1];
    int* f = OpenFile(kPointList, "r", "");
    if (!f) return 0;
    htMenu menu(kMaxPoints, true);
    menu.SetTitle("选择点名");
    while (menu.count < kMaxPoints && readline(line, f, '\n', sizeof line) >= 0) {
        line[NameLength(line)] = 0;
        // A name goes into a record line (the start or end point, the mark's
        // name): one that could not stand there is not offered.
        if (line[0] && RecordTextOk(line)) menu.AddItem(line);
    }
    qz_fclose(f);
    const char* name = menu.Run(1, 1, 0, pda.ScreenRows, pda.ScreenCols, true);
    if (!name || !name[0]) return 0;
    CopyText(chosen, name, sizeof chosen);

    if (lonBox && latBox && FindPoint(chosen, line)) {
        char word[3][kLineMax + 1];
        word[1][0] = word[2][0] = 0;
        qz_sscanf(line, "%200s %200s %200s", word[0], word[1], word[2]);
        lonBox->SetValue(word[1])->Draw();
        latBox->SetValue(word[2])->Draw();
    }
    return chosen;
}

const char* GetStartPonit() { return GetPoint(boxstartj, boxstartw); }

const char* GetEndPoint() { return GetPoint(boxendj, boxendw); }
