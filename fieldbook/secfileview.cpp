#include "secfileview.h"

#include <stdio.h>

#include "numtext.h"
#include "armiobase.h"
#include "htmenu.h"
#include "levellimit.h"
#include "msgbox.h"
#include <string.h>
#include "recordscan.h"
#include "utils.h"

namespace {

const char kDataFolder[] = "dataszd";
// One message box takes this much of the file; it pages it itself.
enum { kPartSize = 640, kPathSize = 300 };

// Non-zero for a name ending in ".szd" (any case).
int IsRecordFile(const char* name) {
    size_t n = strlen(name);
    if (n < 5) return 0;
    const char* ext = name + n - 4;
    return ext[0] == '.' && (ext[1] | 0x20) == 's' && (ext[2] | 0x20) == 'z' &&
           (ext[3] | 0x20) == 'd';
}

// The readings of one line of a station, from ten tokens.
void AddReadings(char* out, int size, const char* side, char* const* t) {
    long v[8];
    double backDist = 0, frontDist = 0;
    const int longs[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i) qz_sscanf(t[longs[i]], "%ld", &v[i]);
    qz_sscanf(t[4], "%lf", &backDist);
    qz_sscanf(t[9], "%lf", &frontDist);
    size_t used = strlen(out);
    qz_snprintf(
        out + used, size - used,
        "%s后 基%ld 辅%ld\n  上%ld 下%ld 距%.2lf\n%s前 基%ld 辅%ld\n  上%ld 下%ld 距%.2lf\n", side,
        v[0], v[1], v[2], v[3], backDist, side, v[4], v[5], v[6], v[7], frontDist);
}

// A station element as the observer reads it: number, time, temperature,
// point name and the readings of each line, decoded with `key`, the chain
// value of the line before it.
void ShowStation(const char* line, short key, char* out, int size) {
    static char word[kSystemBufSize];
    long n = 0;
    if (qz_sscanf(line, "<测站 编号=\"%ld%*[^>]>%s ", &n, word) != 2) {
        CopyText(out, line, size);
        return;
    }
    if (!UnEncyptStr(word, n, &key)) {
        qz_snprintf(out, size, "第%ld站 数据无法解码\n", n);
        return;
    }
    char* t[24];
    int count = 0;
    for (char* p = strtok(word, " "); p && count < 24; p = strtok(0, " ")) t[count++] = p;
    int lines = count >= 21 ? 2 : 1;
    if (count < 10 * lines + 1) {
        qz_snprintf(out, size, "第%ld站 数据不全\n", n);
        return;
    }
    const char* time = t[10 * lines];
    qz_snprintf(out, size, "第%ld站 %.2s:%.2s:%.2s", n, time, time + 2, time + 4);
    size_t used = strlen(out);
    if (count > 10 * lines + 1) qz_snprintf(out + used, size - used, " 温度%s", t[10 * lines + 1]);
    const char* name = strstr(line, " 点名=\"");
    used = strlen(out);
    if (name && name < strchr(line, '>')) {
        name += strlen(" 点名=\"");
        int len = (int)strcspn(name, "\"");
        qz_snprintf(out + used, size - used, " 点名%.*s", len, name);
    }
    used = strlen(out);
    qz_snprintf(out + used, size - used, "\n");
    if (lines == 1) {
        AddReadings(out, size, "", t);
    } else {
        AddReadings(out, size, "左", t);
        AddReadings(out, size, "右", t + 10);
    }
}

// The readable form of one record-file line into out ("" for lines that
// carry only encoded data or close an element).
void Readable(const char* line, short key, char* out, int size) {
    out[0] = 0;
    if (line[0] != '<' || line[1] == '?' || line[1] == '/') return;
    if (strncmp(line, "<测站", strlen("<测站")) == 0) {
        ShowStation(line, key, out, size);
        return;
    }
    // Tagged lines without their check text.
    CopyText(out, line, size);
    char* data = strstr(out, " 加密数据=\"");
    if (data) {
        char* end = strchr(data + strlen(" 加密数据=\""), '"');
        if (end)
            memmove(data, end + 1, strlen(end + 1) + 1);
        else
            *data = 0;
    }
    size_t used = strlen(out);
    if (used + 1 < (size_t)size) {
        out[used] = '\n';
        out[used + 1] = 0;
    }
}

void ShowFile(const char* fileName) {
    char path[kPathSize];
    qz_snprintf(path, sizeof path, "%s\\%s", kDataFolder, fileName);
    int* file = OpenFile(path, "r", 0);
    if (!file) {
        MsgBox("打开测段文件失败！");
        return;
    }
    static char page[kPartSize];
    static char shown[kPartSize / 2];
    page[0] = 0;
    short chain = 0;
    int left = 0;
    while (!left && readline(SystemBuf, file, '\n', kSystemBufSize) >= 0) {
        short before = chain;
        RecordLineChain(SystemBuf, &chain);
        Readable(SystemBuf, before, shown, sizeof shown);
        if (!shown[0]) continue;
        if (strlen(page) + strlen(shown) >= sizeof page) {
            left = MsgBox(page, MsgBoxInfo, fileName, 0, 0, 0, 0) == KeyEsc;
            page[0] = 0;
        }
        strcat(page, shown);
    }
    if (!left && page[0]) MsgBox(page, MsgBoxInfo, fileName, 0, 0, 0, 0);
    qz_fclose(file);
}

}  // namespace

int ReadTextPart(int* file, char* buf, int size) {
    if (!file || !buf || size < 3) return 0;
    int n = 0;
    while (n < size - 2) {
        int c = fgetc(file);
        if (c < 0) break;
        buf[n++] = (char)c;
        if (c == '\n') {
            if (n > size / 2) break;  // enough text, and a whole line
        } else if (GbkIsLead((unsigned char)c)) {
            // A two-byte character stays whole.
            int c2 = fgetc(file);
            if (c2 < 0) break;
            buf[n++] = (char)c2;
        }
    }
    buf[n] = 0;
    return n;
}

int SecFileView() {
    htMenu menu(10, true);
    menu.SetTitle("选择测段文件");
    _dir* dir = _OpenDir(kDataFolder);
    if (dir) {
        _dirent* entry;
        while ((entry = _ReadDir(dir)) != 0)
            if (IsRecordFile(entry->d_name)) menu.AddItem(entry->d_name);
        _CloseDir(dir);
    }
    if (menu.count == 0) {
        MsgBox("没有测段文件");
        return 0;
    }
    int last = 0;
    for (;;) {
        const char* chosen = menu.Run(1, 1, last, pda.ScreenRows, pda.ScreenCols, false);
        if (!chosen || !chosen[0]) return 1;
        last = GetLastMenuKey();
        char name[256];
        CopyText(name, chosen, sizeof name);
        ShowFile(name);
    }
}
