#include "levelproject.h"

#include <stdio.h>

#include "numtext.h"
#include "armiobase.h"
#include "htform.h"
#include "htmenu.h"
#include "htxml.h"
#include "msgbox.h"
#include <string.h>

namespace {

// The first line of a block holds six texts and a protection value; it is
// read whole so that no attribute of a long but valid line is lost.
enum { kReadMax = 1024 };

const char kProjectFile[] = "Project.xml";
const char kLastProjectFile[] = "lastprj.xml";

int FormRun(htForm& form, const char* title) {
    return form.Run(title, 1, 1, pda.ScreenRows, pda.ScreenCols, false) != htForm::Left;
}

// Skips the first line of a file (its XML declaration).
int SkipLine(int* file) { return readline(SystemBuf, file, '\n', kSystemBufSize); }

const char* SkipBlanks(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

// Non-zero when the line begins with the record `e` after blanks: "<" and its
// tag, or with `closing` "</" and its tag.
int LineBegins(const char* line, const SettingElement& e, int closing = 0) {
    line = SkipBlanks(line);
    if (*line++ != '<' || (closing && *line++ != '/')) return 0;
    return strncmp(line, e.tag, strlen(e.tag)) == 0;
}

// Reads the rest of a block up to and with its "</项目>" line. A record of
// the block that its grade does not read (a limit record under another
// grade) and blank lines are passed over; any other line (the next block, the
// elements of a section file after a block without its closing line) is left
// for the next read, so that a block that holds more or less than its grade
// expects does not put the reader out of step.
void SkipToBlockEnd(int* file) {
    // The rest of the last record's line.
    readline(SystemBuf, file, '\n', kSystemBufSize);
    for (;;) {
        uint32 start = _Lseek(file, 0, 1);
        if (readline(SystemBuf, file, '\n', kSystemBufSize) < 0) return;
        if (LineBegins(SystemBuf, kProjectRecord, 1)) return;
        int passed = LineBegins(SystemBuf, kLimitRecord) || LineBegins(SystemBuf, kStaffRecord) ||
                     LineBegins(SystemBuf, kInstrumentRecord) || !*SkipBlanks(SystemBuf);
        if (!passed) {
            _Lseek(file, start, 0);
            return;
        }
    }
}

// Reads the next template of "Project.xml" into `project`: the next block,
// found by its "<项目" line, that reads whole. Returns 1, or 0 at the end.
// A block refused for a value it holds is passed over; when its name is
// `wanted` (may be null), the refusal is copied into why (kRefusedSize
// bytes).
int ReadNextTemplate(int* file, LevelProject& project, const char* wanted = 0, char* why = 0) {
    htXml& x = SettingsRecord();
    for (;;) {
        uint32 start = _Lseek(file, 0, 1);
        if (readline(SystemBuf, file, '\n', kSystemBufSize) < 0) return 0;
        if (!LineBegins(SystemBuf, kProjectRecord)) continue;
        char name[sizeof project.name];
        x.ParseLine(SystemBuf);
        x.GetStringValue(name, AttrName(kProjectRecord, kProjectName), "");
        _Lseek(file, start, 0);
        int read = project.LoadFromFile(file);
        if (!read && wanted && why && RefusedSetting()[0] && strcmp(name, wanted) == 0)
            CopyText(why, RefusedSetting(), kRefusedSize);
        // The search goes on right after this block's first line, whatever a
        // damaged block made the reader take: every "<项目" line gets a read
        // of its own.
        _Lseek(file, start, 0);
        SkipLine(file);
        if (read) return 1;
    }
}

int WriteLastProject(int* file, void* project) {
    return qz_fprintf(file, "%s\n", kRecordDeclaration) &&
           ((LevelProject*)project)->SaveToFile(file, 0);
}

}  // namespace

LevelProject::LevelProject() {
    name[0] = unit[0] = levelName[0] = lineMode[0] = observer[0] = recorder[0] = 0;
    level = 0;
    lineType = 0;
}

int LevelProject::LoadFromFile(int* file) {
    htXml& x = SettingsRecord();
    // The project as it was, put back when the block is refused for a value
    // it holds: nothing of such a block is used.
    static LevelProject before;
    ClearRefusedSetting();
    if (readline(SystemBuf, file, '\n', kReadMax) <= 0) return 0;
    x.ParseLine(SystemBuf);
    before = *this;
    char* const texts[kProjectAttrCount] = {name, unit, levelName, lineMode, observer, recorder};
    const int sizes[kProjectAttrCount] = {sizeof name,     sizeof unit,     sizeof levelName,
                                          sizeof lineMode, sizeof observer, sizeof recorder};
    for (int a = 0; a < kProjectAttrCount; ++a)
        if (!TakeSetting(x, kProjectRecord, a, texts[a], sizes[a], 0)) return Refused(before);
    // A missing staff or instrument record ends the read with the texts
    // taken; a refused one leaves the project as it was.
    if (!staff.LoadFromFile(file)) return RefusedSetting()[0] ? Refused(before) : 0;
    if (!instrument.LoadFromFile(file)) return RefusedSetting()[0] ? Refused(before) : 0;
    level = (uint8)GetLevel(levelName);
    lineType = GetLineType(lineMode);
    // A block of the project grade without its limit record: the record's
    // defaults, never the zero limits of an empty object.
    if (level == LevelProjectLimits && !limit.LoadFromFile(file)) {
        if (RefusedSetting()[0]) return Refused(before);
        limit.SetRecordDefaults();
    }
    limit.SetLevel((enumLevel)level, staff.division, instrument.readTypeCode);
    SkipToBlockEnd(file);
    return 1;
}

int LevelProject::Refused(const LevelProject& before) {
    // Keeps the refusal: the assignment does not touch it.
    *this = before;
    return 0;
}

int LevelProject::SaveToFile(int* file, short* key) {
    const char* values[kProjectAttrCount] = {name, unit, levelName, lineMode, observer, recorder};
    if (!WriteSettingRecord(file, kProjectRecord, values, key)) return 0;
    if (!staff.SaveToFile(file, key)) return 0;
    if (!instrument.SaveToFile(file, key)) return 0;
    if (level == LevelProjectLimits && !limit.SaveToFile(file, key)) return 0;
    return qz_fprintf(file, "</%s>\n", kProjectRecord.tag);
}

void LevelProject::ResultHeader(const char** values) const {
    const char* const header[6] = {instrument.type, instrument.number, observer,
                                   recorder,        staff.staff1No,    staff.staff2No};
    for (int k = 0; k < 6; ++k) values[k] = header[k];
}

int LevelProject::SaveLastProject() {
    return ReplaceFile(kLastProjectFile, WriteLastProject, this);
}

int LevelProject::LoadLastProject() {
    int* file = OpenFile(kLastProjectFile, "r+", 0);
    if (!file) return 0;
    int ok = 0;
    if (readline(SystemBuf, file, '\n', 100) > 0) ok = LoadFromFile(file);
    qz_fclose(file);
    return ok;
}

int LevelProject::LoadProject(const char* wanted) {
    char copy[sizeof name];
    CopyText(copy, wanted, sizeof copy);
    char why[kRefusedSize] = "";
    ClearRefusedSetting();
    int* file = OpenFile(kProjectFile, "r+", 0);
    if (!file) return 0;
    SkipLine(file);
    // Searched to the end of the file; only a block read whole can be the one
    // searched.
    while (ReadNextTemplate(file, *this, copy, why)) {
        if (strcmp(copy, name) == 0) {
            qz_fclose(file);
            ClearRefusedSetting();
            return 1;
        }
    }
    qz_fclose(file);
    // What refused the template searched, not any other.
    ClearRefusedSetting();
    if (why[0]) RefuseSetting(why, "", 0);
    return 0;
}

const char* GetProject() {
    int* file = OpenFile(kProjectFile, "r+", 0);
    if (!file) return 0;
    htMenu menu(10, true);
    menu.SetTitle("选择项目模板");
    LevelProject scratch;
    SkipLine(file);
    while (ReadNextTemplate(file, scratch)) menu.AddItem(scratch.name);
    qz_fclose(file);
    if (menu.count == 0) return 0;
    // The menu owns its item texts and a hot key or an arrow step of the name
    // box is answered with the item itself: keep a copy that outlives the
    // menu.
    static char chosenName[sizeof scratch.name];
    CopyText(chosenName, menu.Run(0, 0), sizeof chosenName);
    return chosenName;
}

int LevelProject::GetPrjName() {
    htForm form;
    form.AddFull(40, name, "项目名称", CheckRecordText, GetProject, TextBoxText)->BindVar(name);
    form.Add("按空格键可以选择预制的项目模板，项目模板可以在内业定制完整后上传");
    return FormRun(form, "输入项目名称 ");
}

int LevelProject::GetPrjInfo() {
    CopyText(levelName, "国标二等", sizeof levelName);
    CopyText(lineMode, "往返测", sizeof lineMode);
    htForm form;
    form.AddFull(40, unit, "测量单位", CheckRecordText, 0, TextBoxText)->BindVar(unit);
    return FormRun(form, "输入项目信息");
}

int LevelProject::ConfigGroup() {
    htForm form;
    form.AddFull(8, observer, "观测员", CheckRecordText, 0, TextBoxText)->BindVar(observer);
    form.AddFull(8, recorder, "记录员", CheckRecordText, 0, TextBoxText)->BindVar(recorder);
    return FormRun(form, "输入项目信息");
}

int SaveOrWarn(LevelProject& project) {
    if (project.SaveLastProject()) return 1;
    MsgBox("项目文件保存失败！");
    return 0;
}

int LevelProject::Config() {
    if (!GetPrjName()) return 0;
    // The search loads every template it reads: keep what was typed.
    char typed[sizeof name];
    CopyText(typed, name, sizeof typed);
    if (LoadProject(typed)) {
        // Kept as the last project too, so that it is the project after a
        // restart.
        SaveOrWarn(*this);
        MsgBox("找到预定义同名项目，自动读入项目");
        return 1;
    }
    if (RefusedSetting()[0]) {
        // A template of that name with a value the field book cannot take:
        // not used, and not replaced by the forms under its name.
        MsgBox(FormatString("项目模板%s不能使用:%s的值无效", typed, RefusedSetting()));
        return 0;
    }
    LoadLastProject();
    CopyText(name, typed, sizeof name);
    if (!GetPrjInfo()) return 0;
    if (!ConfigGroup()) return 0;
    level = (uint8)GetLevel(levelName);
    lineType = GetLineType(lineMode);
    if (!instrument.Config()) return 0;
    if (!staff.Config(*this)) return 0;
    if (level == LevelProjectLimits) limit.Config(*this);
    limit.SetLevel((enumLevel)level, staff.division, instrument.readTypeCode);
    SaveOrWarn(*this);
    MsgBox("项目设置完成，请选择测段观测进入测段观测菜单");
    return 1;
}

void LevelProject::View() {
    char text[256];
    qz_snprintf(text, sizeof text,
                "项目名称:%s\n测量单位:%s\n限差等级:%s\n模式:%s\n观测员:%s\n记录员:%s\n", name,
                unit, levelName, lineMode, observer, recorder);
    MsgBox(text, MsgBoxInfo, "项目信息", 0, 0, 0, 0);
}
