// The elements of a section record file: per element its tag, its
// attributes in the order they are written, which of them its protected
// text (加密数据) covers and where, and how an absent event parameter is
// written. The field book writes the elements from these tables and the
// office reader reads and checks them from the same tables, so a name or a
// field position has one home.
//
// Names are GBK texts.
#pragma once

// One attribute of an element.
struct RecordAttr {
    const char* name;
    // The field of the element's protected text that covers the attribute
    // (fields separated by the element's separator), -1 when none does.
    int field;
    // 1 when the protected text holds only the first byte of the value (the
    // code character of an observation condition), 0 for the whole value.
    int firstByte;
};

// One element: its tag and its attributes.
struct RecordElement {
    const char* tag;
    const RecordAttr* attrs;
    int count;
    // Separator of the fields of the protected text (0 when the element's
    // protected text is checked otherwise).
    char separator;
};

// ---- the event element "<观测事件 ...>" ----
enum EventAttr {
    kEventMark,
    kEventTime,
    kEventStation,
    // The observation conditions, in their written order; kEventConditions
    // of them from kEventImage on.
    kEventImage,
    kEventTemperature,
    kEventWeather,
    kEventCloud,
    kEventSun,
    kEventWindSpeed,
    kEventWindDirection,
    kEventRoad,
    kEventSoil,
    kEventP1,
    kEventP2,
    kEventData,
    kEventAttrCount,
    kEventConditions = kEventSoil - kEventImage + 1,
};
extern const RecordElement kEventElement;

// The protected text of an event: "mark,time,station,image,weather,p1,p2",
// and with every condition recorded ("全部记录") seven more fields:
// ",temperature,cloud,sun,wind speed,wind direction,road,soil" (the
// temperature whole, the others their first byte). An absent parameter is
// written into it as the no-parameter value, and left out of the
// attributes.
enum { kEventShortFields = 7, kEventFullFields = 14 };

// The value of an event parameter that means "no parameter".
extern const double kNoParam;
// The no-parameter value as the protected text writes it ("%lg").
const char* NoParamText();

// The protected text of an event into buf (size bytes). conditions: the nine
// condition texts in kEventImage.. order (never null; "" when empty).
// Returns buf.
char* EventProtectedText(char* buf, int size, const char* mark, const char* time, int station,
                         const char* const* conditions, double p1, double p2, int full);

// 1 when `value` (an attribute's written text, or the no-parameter text for
// an absent parameter) is what field `field` of a protected text says of
// attribute `attr`. For a first-byte attribute only the first byte counts
// (an empty value is a blank).
int EventFieldMatches(int attr, const char* value, const char* field);

// ---- the station element "<测站 编号="n"...>DATA </测站>" ----
enum StationAttr {
    kStationNumber,
    kStationPoint,
    kStationRemark,
    kStationHeightSum,
    kStationDistanceSum,
    kStationAttrCount
};
extern const RecordElement kStationElement;

// ---- the summary element "<测段小结 ...>" ----
// One line; its protected text "%lf %.5lf %.2lf %d %d %d %d" of the
// distance-difference sum, height, km, error stations, roll-backs, events,
// stations (fields separated by blanks).
enum SummaryAttr {
    kSummaryEndPoint,
    kSummaryEndLongitude,
    kSummaryEndLatitude,
    kSummaryDistDiff,
    kSummaryHeight,
    kSummaryDistance,
    kSummaryErrors,
    kSummaryRollbacks,
    kSummaryEvents,
    kSummaryStations,
    kSummaryData,
    kSummaryAttrCount
};
extern const RecordElement kSummaryElement;
// Two lines: the left line's and the right line's sums, then the counts;
// protected text "%lf %.5lf %.2lf %d %lf %.5lf %.2lf %d %d %d %d %s %lg %lg"
// (the end point and its position at its end).
enum TwoLineSummaryAttr {
    kSummaryLeftDistDiff,
    kSummaryLeftHeight,
    kSummaryLeftDistance,
    kSummaryLeftErrors,
    kSummaryRightDistDiff,
    kSummaryRightHeight,
    kSummaryRightDistance,
    kSummaryRightErrors,
    kSummary2Rollbacks,
    kSummary2Events,
    kSummary2Stations,
    kSummary2Data,
    kTwoLineSummaryAttrCount
};
extern const RecordElement kTwoLineSummaryElement;

// ---- the section head "<测段 ...>" ----
// Its protected text: "mark start end front back serial model lon lat lon
// lat" (blanks); the end point and the positions are not attributes.
enum HeadAttr {
    kHeadMark,
    kHeadStartPoint,
    kHeadFrontStaff,
    kHeadBackStaff,
    kHeadMethod,
    kHeadCheck,
    kHeadProgram,
    kHeadSerial,
    kHeadModel,
    kHeadStartLongitude,
    kHeadStartLatitude,
    kHeadData,
    kHeadAttrCount
};
extern const RecordElement kHeadElement;

// What the head writes as its method and its program (not protected).
extern const char kHeadMethodValue[];
extern const char kHeadProgramValue[];

// ---- the content element "<数据 标志="flag">record text</数据>" ----
// An event's content (a roll-back, an interim check, a crossing) holds one
// per line observed: the station's record text, or two of them.
enum ContentAttr { kContentFlag, kContentAttrCount };
extern const RecordElement kContentElement;

// The content element flagged side+flag (side: "" for one line, else the
// line's "左路线" or "右路线") holding text, and " more" unless more is
// null, into buf (size bytes). Returns its length, or -1 when it does not
// fit.
int FormatContent(char* buf, int size, const char* side, const char* flag, const char* text,
                  const char* more);

// The first line of every record file, the project file as well (without
// its line end).
extern const char kRecordDeclaration[];

// The name of attribute `attr` of `element`.
inline const char* AttrName(const RecordElement& element, int attr) {
    return element.attrs[attr].name;
}

// 1 when `line` is the start tag of `element`: "<" and its tag, then a
// blank, ">", "/" or the end of the line.
int IsElementLine(const char* line, const RecordElement& element);

// The number of a station element's line (its first attribute) into *n: 1,
// or 0 when the line is no station element or the number is missing. With
// data (size bytes) also the record text, the word after the start tag: 0
// when there is none or it does not fit.
int ReadStationLine(const char* line, long* n, char* data, int size);

// The mark of an event element's line (its first attribute, up to three
// bytes, without its padding blanks) into mark (4 bytes) and, unless station
// is null, its station number (the third): 1, or 0 when the line is no event
// element or they are missing.
int ReadEventLine(const char* line, char* mark, long* station);

// ---- the settings records of a project block ----
// "<项目 ... >" opens the block, "<标尺 ... />", "<仪器 ... />" and, for a
// project of its own limits, "<限差 ... />" follow, "</项目>" closes it. Each
// record ends with its protected text (the data attribute): the values of its
// protected attributes in their order, numbers without their units.

// A scale (a staff's division, an instrument's precision) of 0 means "not
// set": a project never configured writes 0, and such a value is never a
// scale of nothing.
enum SettingKind { kSettingText, kSettingNumber, kSettingWhole, kSettingScale };

// One attribute of a settings record.
struct SettingAttr {
    const char* name;  // as written
    // Read from the first attribute whose name begins with readName (null:
    // the name), else with alsoRead (null: none).
    const char* readName;
    const char* alsoRead;
    const char* unit;  // written after a number; not in the protected text
    const char* def;   // the value text of a missing attribute
    unsigned char kind;
    float lo, hi;  // the values a number may take, in its unit
};

struct SettingElement {
    const char* tag;
    const SettingAttr* attrs;
    int count;  // without the data attribute, which comes last
    // The attributes from this one on are in the protected text.
    int firstProtected;
    // 1: each protected value is followed by a blank; 0: they are separated
    // by blanks.
    int trailingBlank;
    // 1: the record opens a block (ends " >", the block "</tag>").
    int opensBlock;
};

// The name of the data attribute of every settings record.
extern const char kSettingData[];

enum ProjectAttr {
    kProjectName,
    kProjectUnit,
    kProjectGrade,
    kProjectLineMode,
    kProjectObserver,
    kProjectRecorder,
    kProjectAttrCount
};
extern const SettingElement kProjectRecord;

enum StaffAttr {
    kStaff1Number,
    kStaff2Number,
    kStaff1Const,
    kStaff2Const,
    kStaffDivision,  // mm, the smallest division
    kStaffAttrCount
};
extern const SettingElement kStaffRecord;

enum InstrumentAttr {
    kInstrumentType,
    kInstrumentNumber,
    kInstrumentCheck2C,
    kInstrumentAddConst,   // m
    kInstrumentPrecision,  // mm
    kInstrumentReadType,
    kInstrumentAttrCount
};
extern const SettingElement kInstrumentRecord;

enum LimitAttr {
    kLimitName,
    kLimitMinSightHeight,
    kLimitMaxSightHeight,
    kLimitMinSightLength,
    kLimitMaxSightLength,
    kLimitSightDiff,
    kLimitSightDiffSum,
    kLimitThreeWireDiff,
    kLimitReadingDiff,
    kLimitHeightDiffDiff,
    kLimitInterim,
    kLimitMax2C,
    kLimitTurnPointDiff,
    kLimitRiverSightLength,
    kLimitRiver,
    kLimitDigitalReadCount,
    kLimitReadOrder,
    kLimitConditionRecord,
    kLimitCheckTime,
    kLimitBackReverse,
    kLimitDistanceMode,
    kLimitAttrCount
};
extern const SettingElement kLimitRecord;

inline const char* AttrName(const SettingElement& element, int attr) {
    return element.attrs[attr].name;
}

// The protected text of a settings record from its values (numbers without
// their units; never null) into buf (size bytes). Returns its length, or -1
// when it does not fit.
int SettingProtectedText(char* buf, int size, const SettingElement& e, const char* const* values);

// The record line "<tag name="value[unit]" ... data="protection" />\n" (" >\n"
// for a block's opening record) into buf. Returns its length, or -1 when it
// does not fit.
int FormatSettingRecord(char* buf, int size, const SettingElement& e, const char* const* values,
                        const char* protection);

// ---- the result files of a mark tie (".ud") and an i-angle check (".ij") ----
// Files of lines, each line fields one after the other: a field's label,
// then its value, then its unit. A value narrower than its field's width is
// padded with blanks on its left (a reader takes them off again; a field of
// one byte keeps its byte: a blank there is the value).

struct LineField {
    const char* label;      // written before the value ("" none)
    char unit;              // written after it (0 none)
    unsigned char line;     // its line, from 1
    unsigned char width;    // 0: the value as it is
    unsigned char covered;  // 1 when a check value covers it
};

struct LineFile {
    const LineField* fields;  // in their written order
    int count;
    int lines;
    int lastLineEnded;  // 0: the last line has no line end
};

// A mark tie: the point; the instrument, the observers and the staffs; the
// two observations, each its own line as EncyptStr made it (number 1 and 2,
// one chain); the time ("%Y%y%m%d%H%M": the year in four and in two
// digits), the stations of the section so far, the temperature and the code
// characters of the conditions; the mean height difference in metres.
enum MarkField {
    kMarkPoint,
    kMarkInstrumentType,
    kMarkInstrumentNumber,
    kMarkObserver,
    kMarkRecorder,
    kMarkStaff1,
    kMarkStaff2,
    kMarkObservation1,
    kMarkObservation2,
    kMarkTime,
    kMarkStations,
    kMarkTemperature,
    kMarkWeather,
    kMarkCloud,
    kMarkImage,
    kMarkSun,
    kMarkWindDirection,
    kMarkWindSpeed,
    kMarkRoad,
    kMarkSoil,
    kMarkHeight,
    kMarkFieldCount
};
extern const LineFile kMarkFile;

// An i-angle check: the instrument, the observers and the staffs; the time
// ("%Y%m%d%H%M"); the near and the far distance (m); the sixteen readings
// (four of set-up 1's staff A, then its staff B's and set-up 2's staff A's,
// then set-up 2's staff B's) and the means of the four sets of four; the
// two height differences (mm); the i angle (seconds). Every line is covered
// by the file's protected copy (".jm": each line as EncyptStr made it, its
// number the line's, one chain).
enum IAngleField {
    kIAngleInstrumentType,
    kIAngleInstrumentNumber,
    kIAngleObserver,
    kIAngleRecorder,
    kIAngleStaff1,
    kIAngleStaff2,
    kIAngleTime,
    kIAngleNear,
    kIAngleFar,
    kIAngleReading1,
    kIAngleMeanA1 = kIAngleReading1 + 16,
    kIAngleMeanB1,
    kIAngleMeanA2,
    kIAngleMeanB2,
    kIAngleH1,
    kIAngleH2,
    kIAngleAngle,
    kIAngleFieldCount
};
extern const LineFile kIAngleFile;
// Both files begin their fields with the same header (LevelProject::
// ResultHeader fills it).
static_assert(kMarkStaff2 - kMarkInstrumentType == 5 && kIAngleStaff2 - kIAngleInstrumentType == 5,
              "the header of a result file: six fields");

// Line `line` (from 1) of `f` with its line end (none for the last line of a
// file whose last line has none) into buf (size bytes), from the values of
// the fields (indexed by field; only that line's are read, never null).
// Returns its length, or -1 when it does not fit.
int FormatResultLine(char* buf, int size, const LineFile& f, int line, const char* const* values);
