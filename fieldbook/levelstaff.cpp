/*
 * Reads, writes, shows and edits a project's staff pair and level instrument as one-line setting
 * records. Each LoadFromFile reads one record up to its '>' and checks the tag. It then takes
 * every attribute into a local copy and assigns that copy to the object only when all attributes
 * succeed. SaveToFile turns the numbers into text and passes the attribute texts to
 * WriteSettingRecord in the same order they are read. The instrument form exposes its 2C and
 * additive-constant boxes through g_cflag and g_jiachangsu, so CheckInstrumentType can refill them
 * while the form runs; Config clears both pointers afterwards.
 */
#include "levelstaff.h"

#include <stdio.h>
#include <stdlib.h>

#include "numtext.h"
#include "armiobase.h"
#include "htform.h"
#include "htxml.h"
#include "levellimit.h"
#include "levelproject.h"
#include "msgbox.h"
#include <string.h>

htTextBox* g_cflag = 0;
htTextBox* g_jiachangsu = 0;

namespace {

// The texts of the views: the members at their sizes, numbers of at most 13
// characters and the labels take at most about 160 bytes.
enum { kReadMax = 1024, kLineSize = 256 };

// Shared by both View methods; each one formats into it just before showing it.
char lineBuf[kLineSize];

int FormRun(htForm& form, const char* title) {
    // Any result other than htForm::Left counts as accepted, so the callers get 1 for accepted and
    // 0 for left.
    return form.Run(title, 1, 1, pda.ScreenRows, pda.ScreenCols, false) != htForm::Left;
}

}  // namespace

// ---- staff ----

LevelStaff::LevelStaff() { memset(this, 0, sizeof *this); }

int LevelStaff::LoadFromFile(int* file) {
    htXml& x = SettingsRecord();
    const SettingElement& e = kStaffRecord;
    // A count of zero or less means no record text was read.
    if (readline(SystemBuf, file, '>', kReadMax) <= 0) return 0;
    x.ParseLine(SystemBuf);
    if (strcmp(x.TagName(), e.tag) != 0) return 0;
    ClearRefusedSetting();
    // Taken only when every value can be (the schema's ranges).
    LevelStaff read;
    // The constants are read as doubles and truncated into the long members below; for example,
    // "4687" becomes 4687.0 and then 4687.
    double const1 = 0, const2 = 0;
    if (!RecordWhole(x, e.tag) ||
        !TakeSetting(x, e, kStaff1Number, read.staff1No, sizeof read.staff1No, 0) ||
        !TakeSetting(x, e, kStaff2Number, read.staff2No, sizeof read.staff2No, 0) ||
        !TakeSetting(x, e, kStaff1Const, 0, 0, &const1) ||
        !TakeSetting(x, e, kStaff2Const, 0, 0, &const2) ||
        !TakeSetting(x, e, kStaffDivision, 0, 0, &read.division))
        return 0;
    read.staff1Const = (long)const1;
    read.staff2Const = (long)const2;
    *this = read;
    return 1;
}

int LevelStaff::SaveToFile(int* file, short* key) {
    char const1[16], const2[16], division[24];
    qz_snprintf(const1, sizeof const1, "%ld", staff1Const);
    qz_snprintf(const2, sizeof const2, "%ld", staff2Const);
    qz_snprintf(division, sizeof division, "%lg", this->division);
    // The order must match the order of the TakeSetting calls in LoadFromFile: numbers first, then
    // the constants, then the division.
    const char* values[kStaffAttrCount] = {staff1No, staff2No, const1, const2, division};
    return WriteSettingRecord(file, kStaffRecord, values, key);
}

void LevelStaff::View() {
    qz_snprintf(lineBuf, sizeof lineBuf,
                "标尺分划:%lgmm\n标尺1编号:%s\n标尺1常数:%ld\n标尺2编号:%s\n标尺2常数:%ld\n",
                division, staff1No, staff1Const, staff2No, staff2Const);
    MsgBox(lineBuf, MsgBoxInfo, "标尺信息", 0, 0, 0, 0);
}

int LevelStaff::Config(LevelProject& project) {
    int manual = ManualReadCode(project.instrument.readTypeCode);
    // Chosen before the form is built, so a cancelled form still keeps it; a manual read type
    // gives 0.5 mm.
    division = manual ? 0.5 : 1.0;
    char const1[24], const2[24];
    qz_snprintf(const1, sizeof const1, "%ld", staff1Const);
    qz_snprintf(const2, sizeof const2, "%ld", staff2Const);
    htForm form;
    // The constant boxes are added only for manual entry and offer GetConst as a picker; for a
    // digital level the constants keep their previous values.
    form.AddFull(6, staff1No, "标尺1编号", CheckRecordText, 0, TextBoxNumber)->BindVar(staff1No);
    if (manual)
        form.AddFull(6, const1, "标尺1常数", 0, GetConst, TextBoxNumber)->BindVar(staff1Const);
    form.AddFull(6, staff2No, "标尺2编号", CheckRecordText, 0, TextBoxNumber)->BindVar(staff2No);
    if (manual)
        form.AddFull(6, const2, "标尺2常数", 0, GetConst, TextBoxNumber)->BindVar(staff2Const);
    return FormRun(form, "输入标尺信息");
}

const char* GetConst() {
    // The count 6 must equal the number of item texts that follow.
    htMenu menu("选择标尺常数", 6, "0", "60650", "50650", "30350", "4787", "4687");
    const char* chosen = menu.Run(0, 0);
    // A null choice after Esc becomes "", so callers always get a string.
    return chosen ? chosen : "";
}

// ---- instrument ----

LevelInstrument::LevelInstrument() { memset(this, 0, sizeof *this); }

int LevelInstrument::LoadFromFile(int* file) {
    htXml& x = SettingsRecord();
    const SettingElement& e = kInstrumentRecord;
    if (readline(SystemBuf, file, '>', kReadMax) <= 0) return 0;
    x.ParseLine(SystemBuf);
    if (strcmp(x.TagName(), e.tag) != 0) return 0;
    ClearRefusedSetting();
    // Taken only when every value can be (the schema's ranges).
    LevelInstrument read;
    if (!RecordWhole(x, e.tag) ||
        !TakeSetting(x, e, kInstrumentType, read.type, sizeof read.type, 0) ||
        !TakeSetting(x, e, kInstrumentNumber, read.number, sizeof read.number, 0) ||
        !TakeSetting(x, e, kInstrumentCheck2C, read.check2C, sizeof read.check2C, 0) ||
        !TakeSetting(x, e, kInstrumentAddConst, 0, 0, &read.addConst) ||
        !TakeSetting(x, e, kInstrumentPrecision, 0, 0, &read.precision) ||
        !TakeSetting(x, e, kInstrumentReadType, read.readType, sizeof read.readType, 0))
        return 0;
    // The inverse is computed here, after the precision has passed its range check; for example, a
    // precision of 0.01 mm gives 100.
    read.precisionInv = 1 / read.precision;
    read.readTypeCode = GbkCharCode(read.readType);
    // Only the prefix is tested, so "检查" sets the flag and "不检查" does not.
    read.isCheck2C = BeginsWith(read.check2C, "检");
    *this = read;
    return 1;
}

int LevelInstrument::SaveToFile(int* file, short* key) {
    char add[24], precisionText[24];
    qz_snprintf(add, sizeof add, "%lg", addConst);
    qz_snprintf(precisionText, sizeof precisionText, "%lg", precision);
    const char* values[kInstrumentAttrCount] = {type, number,        check2C,
                                                add,  precisionText, readType};
    return WriteSettingRecord(file, kInstrumentRecord, values, key);
}

void LevelInstrument::View() {
    qz_snprintf(lineBuf, sizeof lineBuf,
                "读数类型:%s\n类型:%s\n编号:%s\n读数精度:%lgmm\n检查2C:%s\n视距加常数:%lgm\n",
                readType, type, number, precision, check2C, addConst);
    MsgBox(lineBuf, MsgBoxInfo, "仪器信息", 0, 0, 0, 0);
}

int LevelInstrument::Config() {
    // These are set before the form runs, which is why they stay when it is cancelled.
    CopyText(readType, "输入读数", sizeof readType);
    readTypeCode = GbkCharCode(readType);
    precision = 0.1;
    precisionInv = 1 / precision;
    htForm form;
    // The bound texts hold one byte more than their boxes.
    form.AddFull((int)sizeof type - 1, type, "类型", CheckInstrumentType, 0, TextBoxText)
        ->BindVar(type)
        ->BindMenu("选择仪器类型", 3, "Ni002A", "Ni007", "Ni002");
    form.AddFull(12, number, "编号", CheckRecordText, 0, TextBoxNumber)->BindVar(number);
    // The box pointers are published before Run, so the type box's check function can update them
    // while the form is up.
    g_cflag = form.AddFull(8, check2C, "检查2C值", 0, 0, TextBoxSelect);
    g_cflag->BindVar(check2C)->BindMenu("是否检查2C值", 2, "检查", "不检查");
    g_jiachangsu = form.AddFull(6, "", "视距加常数", 0, 0, TextBoxNumber);
    g_jiachangsu->BindVar(addConst)->BindMenu("选择加常数", 3, "0", "0.25", "0.40");
    int accepted = FormRun(form, "输入仪器信息");
    // Cleared so that a later call of CheckInstrumentType outside this form stops after the text
    // check.
    g_cflag = 0;
    g_jiachangsu = 0;
    if (!accepted) return 0;
    isCheck2C = BeginsWith(check2C, "检");
    precisionInv = 1 / precision;
    return 1;
}

const char* CheckInstrumentType(const char* text) {
    // The type goes into the instrument record; an empty type is accepted.
    if (text && text[0])
        if (const char* message = CheckRecordText(text)) return message;
    // With no instrument form running, only the text check applies.
    if (!g_cflag) return 0;
    const char* constant = "0";
    const char* check = "检查";
    // For example, "Ni002" gives 检查 and "0.40", while "Ni007" or an empty type gives 不检查 and "0".
    if (text && strcmp(text, "Ni002") == 0)
        constant = "0.40";
    else if (text && strcmp(text, "Ni002A") == 0)
        constant = "0.25";
    else
        check = "不检查";
    // Each box is redrawn right after it is set, so the new value shows while the form is still
    // open.
    g_cflag->SetValue(check);
    g_cflag->Draw();
    if (g_jiachangsu) {
        g_jiachangsu->SetValue(constant);
        g_jiachangsu->Draw();
    }
    return 0;
}
