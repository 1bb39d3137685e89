// Reading station data back from a section record file.
#include "recordscan.h"

#include <string.h>

#include "codec.h"
#include "recordschema.h"
#include "utils.h"

int FindStationData(int* file, long n, char* data, unsigned size, short* key) {
    // The data are a word of a line: a buffer of a line's size holds them.
    if (!file || !data || size < kSystemBufSize || !key) return 0;
    data[0] = '\0';
    *key = 0;
    short last = 0;
    int found = 0;
    while (readline(SystemBuf, file, '\n', kSystemBufSize) > 0) {
        long number;
        // The data are taken only from an element of station n, so that
        // another station's element leaves what was found before.
        if (ReadStationLine(SystemBuf, &number, 0, 0) && number == n &&
            ReadStationLine(SystemBuf, &number, data, (int)size)) {
            found = 1;
            *key = last;
        }
        RecordLineChain(SystemBuf, &last);
    }
    return found && data[0];
}

int ReadStationText(const char* path, long n, char* text, unsigned size) {
    if (!text || size == 0) return 0;
    int* file = OpenFile(path, "r+", "");
    if (!file) return 0;
    static char data[kSystemBufSize];
    short key = 0;
    int found = FindStationData(file, n, data, sizeof data, &key);
    qz_fclose(file);
    if (!found || !UnEncyptStr(data, n, &key) || strlen(data) >= size) {
        text[0] = '\0';
        return 0;
    }
    memcpy(text, data, strlen(data) + 1);
    return 1;
}
