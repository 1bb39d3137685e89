// The current leveling project: names, grade, observation mode, observer and
// recorder, with its limits, staffs and instrument; the project block that
// "lastprj.xml", the templates of "Project.xml" and the section record files
// hold; and the configuration dialogue.
//
// The project block:
//   <项目 名称="..." 作业单位="..." 等级="..." 观测方式="..." 观测员="..." 记录员="..."
//   加密数据="..." > <标尺 ... />            (LevelStaff) <仪器 ... />            (LevelInstrument)
//   <限差 ... />            (LevelLimit, only for grade 7)
//   </项目>
#pragma once

#include "levellimit.h"
#include "levelstaff.h"

class LevelProject {
  public:
    // Members built empty: texts "", level and lineType 0.
    LevelProject();

    // Reads one project block. Missing attributes read as "". Returns 0 when
    // nothing could be read or the staff or instrument record is missing
    // (the texts of the first line are taken by then), else 1; level,
    // lineType and the limits then agree with the texts read. A block of the
    // project grade (7) without its limit record takes the record's defaults
    // (LevelLimit::SetRecordDefaults). The block is read up to and with its
    // "</项目>" line, passing over records its grade does not read; the first
    // line of a next block is left for the next read.
    // A block with a value that cannot be taken (a text of the first line
    // that cannot stand in a record, or a record refused by its own loader)
    // is refused: 0, the project exactly as before, RefusedSetting names the
    // value.
    int LoadFromFile(int* file);
    // Writes one project block; `key` (may be null) chains every protection
    // value. Returns 1 when written, 0 when a write failed.
    int SaveToFile(int* file, short* key);
    // The six header values of a result file (recordschema.h: the
    // instrument's type and number, the observer, the recorder, the two
    // staffs, in this order) into values[0..5].
    void ResultHeader(const char** values) const;
    // Rewrites "lastprj.xml" through ReplaceFile: when anything fails the old
    // file stays whole. Returns 1 when written, 0 when it could not be.
    int SaveLastProject();
    // Fills the project from "lastprj.xml". Returns 1 when a whole block was
    // read; 0 when the file is missing, begins with an empty line or its
    // block is cut short (the values read so far stay).
    int LoadLastProject();
    // Searches "Project.xml" for the template named `name` (may be this
    // project's own name). Blocks that cannot be read are passed over: the
    // search goes on at the next "<项目" line. Returns 1 with it loaded; 0
    // when there is none (the project then holds the last template read, if
    // any). When the template of that name was refused for a value it
    // holds, RefusedSetting names the value (else it is "").
    int LoadProject(const char* name);

    // Form for the project name, with the template menu on the space key.
    // Returns 1 when accepted, 0 when cancelled.
    int GetPrjName();
    // Sets the grade "国标二等" and mode "往返测", then the form for the
    // survey unit. Returns 1 when accepted, 0 when cancelled.
    int GetPrjInfo();
    // Form for observer and recorder. Returns 1 when accepted, 0 when
    // cancelled.
    int ConfigGroup();
    // The whole dialogue: name, then either a template of that name or the
    // forms for unit, group, instrument and staff; the project is written to
    // "lastprj.xml". Returns 1 when configured, 0 when cancelled or when the
    // template of the name typed holds a value that cannot be taken (the
    // observer is told which).
    int Config();
    // Paged message box "项目信息".
    void View();

    char name[41];  // the first member: a pointer to the project is its name
    char unit[41];
    char levelName[20];
    char lineMode[20];
    char observer[20];
    char recorder[20];
    uint8 level;     // enumLevel of levelName, 0 while nothing is configured
    uint8 lineType;  // GetLineType of lineMode
    LevelLimit limit;
    LevelStaff staff;
    LevelInstrument instrument;

  private:
    // Puts the project back as it was before a refused block; returns 0.
    int Refused(const LevelProject& before);
};

// SaveLastProject, telling the observer in a message box when "lastprj.xml"
// could not be written (the project would not survive a restart). Returns
// what SaveLastProject returned.
int SaveOrWarn(LevelProject& project);

// Menu "选择项目模板" of the template names in "Project.xml" (the blocks
// that read). Returns the chosen name (valid until the next call), "" after
// Esc, null when there is no template.
const char* GetProject();
