#include "ijiaocheck.h"
#include "numtext.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "armiobase.h"
#include "htform.h"
#include "levelproject.h"
#include "levelsection.h"
#include "msgbox.h"
#include "qzio.h"
#include "recordschema.h"
#include "timefmt.h"
#include "utils.h"

namespace {

const char kTitle[] = "i角检测";

const char* const kLabels[kIAngleReadings] = {
    "A尺摆I :", "A尺摆II:", "A尺摆II:", "A尺摆I :", "B尺摆I :", "B尺摆II:", "B尺摆II:", "B尺摆I :"};

// Mean of four readings, summed as whole numbers, to a tenth.
double Mean4(const long* r) { return JiouCut((double)(r[0] + r[1] + r[2] + r[3]) * 0.25, 1); }

struct FileContext {
    const IAngleCheck* check;
    const LevelProject* project;
    const char* stamp;
};

int WriteResult(int* f, void* context) {
    const FileContext& x = *(const FileContext*)context;
    const IAngleCheck& c = *x.check;
    const LevelProject& p = *x.project;
    // The field values of the file (recordschema.h); the numbers, from the
    // near distance on, written into numbers.
    enum { kNumber = 20 };
    char numbers[kIAngleFieldCount - kIAngleNear][kNumber];
    const char* v[kIAngleFieldCount];
    for (int k = kIAngleNear; k < kIAngleFieldCount; ++k) v[k] = numbers[k - kIAngleNear];
    auto n = [&numbers](int field) { return numbers[field - kIAngleNear]; };
    p.ResultHeader(v + kIAngleInstrumentType);
    v[kIAngleTime] = x.stamp;
    qz_snprintf(n(kIAngleNear), kNumber, "%.2lf", c.nearDist);
    qz_snprintf(n(kIAngleFar), kNumber, "%.2lf", c.farDist);
    for (int k = 0; k < kIAngleAll; ++k)
        qz_snprintf(n(kIAngleReading1 + k), kNumber, "%06ld", c.readings[k]);
    const double means[4] = {c.a1, c.b1, c.a2, c.b2};
    for (int k = 0; k < 4; ++k) qz_snprintf(n(kIAngleMeanA1 + k), kNumber, "%ld", (long)means[k]);
    double scale = p.staff.division / p.instrument.precisionInv;
    qz_snprintf(n(kIAngleH1), kNumber, "%.2lf", JiouCut((c.a1 - c.b1) * scale, 2));
    qz_snprintf(n(kIAngleH2), kNumber, "%.2lf", JiouCut((c.a2 - c.b2) * scale, 2));
    qz_snprintf(n(kIAngleAngle), kNumber, "%.2lf", c.i);
    char line[160];
    for (int ln = 1; ln <= kIAngleFile.lines; ++ln)
        if (FormatResultLine(line, sizeof line, kIAngleFile, ln, v) < 0 ||
            !qz_fprintf(f, "%s", line))
            return 0;
    return 1;
}

// Form of the distances; loops while they cannot serve. 1 accepted, 0 left.
int DistanceForm(IAngleCheck& c, const char* fileName) {
    char timeLine[40], fileLine[40], date[40];
    qz_snprintf(timeLine, sizeof timeLine, "时间: %s", sz_getformattime("%H%M%S", strTime));
    qz_snprintf(fileLine, sizeof fileLine, "文件:%s", fileName);
    sz_getformattime("%Y年%m月%d日", date);
    htForm form;
    form.Add("方法: IABI");
    form.Add(timeLine);
    form.Add(fileLine);
    form.AddFull(7, "", "近标尺(m)", 0, 0, TextBoxNumber)->BindVar(c.nearDist);
    form.AddFull(7, "", "远标尺(m)", 0, 0, TextBoxNumber)->BindVar(c.farDist);
    for (;;) {
        pda.Print(1, pda.ScreenRows, date, 1);
        if (!form.Run(kTitle, 1, 1, pda.ScreenRows, pda.ScreenCols, false)) return 0;
        const char* refused = IAngleDistances(c.nearDist, c.farDist);
        if (!refused) return 1;
        MsgBox(refused, MsgBoxOk, kTitle, 0, 0, 0, 0);
    }
}

// The eight readings of one set-up into r. 1 when all were taken, 0 when the
// observer left the check (-2 confirmed).
int ReadSetup(long* r) {
    pda.ClrScr();
    htTextBox box(6, "", 0, 0, 0, TextBoxNumber);
    long value = 0;
    box.BindVar(value);
    for (int k = 0; k < kIAngleReadings; ++k) {
        pda.Print(1, k + 1, kLabels[k], 1);
        box.SetPos(k + 1, 9, 0);
        box.Draw();
    }
    int k = 0;
    while (k < kIAngleReadings) {
        int row = k + 1;
        box.SetValue("");
        value = 0;
        int res = box.Run(row, 9, 0, 1, true, true);
        if (res == KeyEnter) {
            r[k] = value;
            pda.Print(9, row, "******", 1);
            box.Draw();
            ++k;
        } else if (res == -1) {
            for (int j = k; j >= 0; --j) pda.Print(9, j + 1, "      ", 1);
            k = 0;
        } else if (res == -2) {
            if (MsgBox(" 是否确定退出i角检测", MsgBoxOkCancel, "退出确认", 0, 0, 0, 0) == KeyEnter)
                return 0;
            box.SetPos(row, 9, 0);
            box.Draw();
        }
    }
    return 1;
}

}  // namespace

void IAngleCompute(IAngleCheck& c, double division, double precisionInv) {
    c.a1 = Mean4(c.readings);
    c.b1 = Mean4(c.readings + 4);
    c.a2 = Mean4(c.readings + 8);
    c.b2 = Mean4(c.readings + 12);
    c.h1 = JiouCut(c.a1 - c.b1, 2);
    c.h2 = JiouCut(c.a2 - c.b2, 2);
    double delta = JiouCut((c.h2 - c.h1) * 0.5, 3);
    c.i = JiouCut(delta * 206.265 * division / ((c.farDist - c.nearDist) * precisionInv) -
                      0.0161 * (c.nearDist + c.farDist),
                  2);
}

const char* IAngleDistances(double nearDist, double farDist) {
    // The file keeps both to the centimetre: distances that agree there
    // leave no baseline between the staffs.
    if (fabs(JiouCut(farDist, 2) - JiouCut(nearDist, 2)) < 0.005)
        return "近标尺与远标尺距离相同，无法计算i角，请重新输入";
    return 0;
}

char* IAngleVerdict(int level, double i, char* buf) {
    double limit = 0;
    if (level == 1 || level == 2) limit = 15;
    if (level == 3 || level == 4) limit = 20;
    if (limit > 0)
        qz_snprintf(buf, 40, "i角%5.2lf检测%s", i, fabs(i) < limit ? "合格" : "超限");
    else
        qz_snprintf(buf, 40, "i角计算结果%5.2lf", i);
    return buf;
}

int IAngleWriteFile(const char* name, const IAngleCheck& c, const LevelProject& project,
                    const char* stamp) {
    FileContext x = {&c, &project, stamp};
    return ReplaceFile(name, WriteResult, &x);
}

char* makeifilename(char* buf) {
    static const char kCounters[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char name[16];
    char day[40];
    sz_getformattime("%y%m%d", day);
    buf[0] = 0;
    for (const char* n = kCounters; *n; ++n) {
        qz_snprintf(name, sizeof name, "I%.6s%c.ij", day, *n);
        if (!FileExists(name)) {
            memcpy(buf, name, strlen(name) + 1);
            break;
        }
    }
    return buf;
}

int ijiaocheck(LevelSection* section) {
    if (MsgBox("是否进行i角检测？", MsgBoxOkCancel, kTitle, 0, 0, 0, 0) == KeyEsc) return -1;
    LevelProject& project = *section->project;
    char fileName[16];
    if (!makeifilename(fileName)[0]) {
        MsgBox("今日i角检测文件已满35个，请先导出并删除", MsgBoxOk, kTitle, 0, 0, 0, 0);
        return 0;
    }
    IAngleCheck c;
    memset(&c, 0, sizeof c);
    if (!DistanceForm(c, fileName)) return 0;
    // With a section the check's conditions go with it.
    if (section->state != SectionNone && !section->info.GetInfo()) return 0;
    if (!ReadSetup(c.readings)) return 0;
    if (!ReadSetup(c.readings + kIAngleReadings)) return 0;
    IAngleCompute(c, project.staff.division, project.instrument.precisionInv);

    char verdict[40], question[80];
    qz_snprintf(question, sizeof question, "%s\n是否保存i角检测文件?",
                IAngleVerdict(project.level, c.i, verdict));
    if (MsgBox(question, MsgBoxOkCancel, kTitle, 0, 0, 0, 0) != KeyEnter) return 0;

    char stamp[40];
    sz_getformattime("%Y%m%d%H%M", stamp);
    int written = IAngleSaveFiles(fileName, c, project, stamp);
    if (written != 1) {
        MsgBox(written == 0 ? "i角检测文件写入失败" : "i角检测加密文件写入失败", MsgBoxOk, kTitle,
               0, 0, 0, 0);
        return 0;
    }
    // A section just set up records the check as its event (SaveMsg tells
    // the observer when the record cannot be written).
    if (section->state == SectionReady) section->SaveMsg("IC", c.i, kNoParam, 0, true);
    return 1;
}

namespace {

const char kStageFolder[] = ".\\szdbak\\";

// The staging path of a result file or its copy: the same name beside the
// backups.
void StagedName(char* buf, int size, const char* name) {
    qz_snprintf(buf, size, "%s%s", kStageFolder, name);
}

// `name` with its extension replaced by ".jm" (name holds "I......n.ij").
void CopyName(char* buf, int size, const char* name) {
    CopyText(buf, name, size);
    char* dot = strrchr(buf, '.');
    if (dot && dot - buf + 4 < size) strcpy(dot, ".jm");
}

}  // namespace

int IAngleSaveFiles(const char* name, const IAngleCheck& c, const LevelProject& project,
                    const char* stamp) {
    // Both files are made beside the backups and then renamed into the flash
    // root, the protected copy first: the result file is never there
    // without its copy, and a cut between the renames is finished at the
    // next start (IAngleFinishFiles).
    char staged[40], copy[24], stagedCopy[40];
    StagedName(staged, sizeof staged, name);
    CopyName(copy, sizeof copy, name);
    StagedName(stagedCopy, sizeof stagedCopy, copy);
    _MkDir("szdbak");  // an existing folder is no error
    if (!IAngleWriteFile(staged, c, project, stamp)) {
        _Remove(staged);
        return 0;
    }
    if (!makejmfile(staged) || _Rename(stagedCopy, copy) != 0) {
        _Remove(stagedCopy);
        _Remove(staged);
        return -1;
    }
    if (_Rename(staged, name) != 0) {
        _Remove(copy);
        _Remove(staged);
        return 0;
    }
    return 1;
}

int IAngleFinishFiles() {
    // A result beside the backups whose copy is already in the root: the
    // cut fell between the two renames.
    int done = 0;
    _dir* dir = _OpenDir(".\\szdbak");
    if (!dir) return 0;
    char found[8][24];
    int n = 0;
    _dirent* entry;
    while ((entry = _ReadDir(dir)) != 0 && n < 8) {
        size_t len = strlen(entry->d_name);
        if (len == 11 && entry->d_name[0] == 'I' && strcmp(entry->d_name + len - 3, ".ij") == 0)
            CopyText(found[n++], entry->d_name, sizeof found[0]);
    }
    _CloseDir(dir);
    for (int i = 0; i < n; ++i) {
        char staged[40], copy[24];
        StagedName(staged, sizeof staged, found[i]);
        CopyName(copy, sizeof copy, found[i]);
        if (FileExists(copy) && !FileExists(found[i]) && _Rename(staged, found[i]) == 0) ++done;
    }
    return done;
}
