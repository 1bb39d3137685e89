// The field book's working object for a section (测段): created once at
// start-up and reused for one section after another. It asks for the
// section's file name, start point, direction and staffs, writes the record
// file (sectionfile.cpp), runs the station loop, offers the section menu,
// closes or abandons the section, and keeps a state file so that an
// unfinished section survives a power cut.
//
// Two-line mode (the project's lineType other than 1): every station of the
// section is observed on a left and a right line. The left line is observed
// with `station`, its back and front staffs named "左后尺"/"左前尺", then the
// right line with `station2` ("右后尺"/"右前尺"), both in the station's own
// reading order; a station is accepted only when both lines were. The left
// line goes into distDiffSum, distanceSum, heightSum and errorStations, the
// right line into the right* members; the temperature is asked every fifth
// station as for one line and kept in both station objects. The station
// element holds the left line's ten readings, then the right line's ten,
// then the time (and the temperature), in one encoded text; GetStation reads
// twenty fields back. The accumulated distance-difference test applies to
// each line's own sum. The summary is written in its two-line form.
//
// Surviving a power cut. Everything the state file ("gb2dBN.tmp") holds is
// one plain record, SectionRecord. An operation works on a copy of it (the
// next state) and collects the elements it appends, and what it finishes
// after them, in a SectionWrites; one commit then writes the state file
// (replaced atomically: a new file renamed over it) with the next state and
// those writes, appends the elements, finishes the operation and only then
// adopts the next state. A failed write changes nothing and is shown.
// The state file carries, after a magic and a version and size of its own,
// the record (the section's name, never a path: every path is made from the
// name), the length and the running check value of the record file it
// describes, the operation in progress with its elements, and a check value
// over all its own bytes; it is written from zeroed buffers. On resume a
// state file that is not whole, whose counts or sums are out of range, or
// that disagrees with the record file, is refused and set aside with nothing
// written; otherwise the operation in progress is finished (the elements
// appended where a cut left them out or torn, the backup or abandon copy
// made, the ".ud" file written), so that an ended or abandoned section never
// comes back open and a crossing never lacks its station. A record file that
// runs on past what the state describes while its first bytes still match
// is cut back: the unconfirmed tail is kept in the backup folder as
// ".\szdbak\NAME.tNN" and the observer is told what to repeat. A new record
// file is first written in full as ".\dataszd\NAME.new" and only renamed to
// its name after the state file that describes it. Staging files that a cut
// left in the data folder are moved beside the backups at start-up.
#pragma once

#include "levelinfo.h"
#include "levelproject.h"
#include "recordschema.h"

class LevelStation;
class LevelTime;
class htTextBox;

enum SectionState { SectionNone = 0, SectionReady = 1, SectionObserving = 2 };

// The persistent part of a section: what the state file holds. filePath and
// backupPath are made from the section's name, never read from the file.
struct SectionRecord {
    double distDiffSum;
    short checkValue;
    double lastHeight;
    double prevHeight;
    int errorStations;
    int rightErrorStations;
    double rightDistDiffSum;
    double rightDistanceSum;
    double rightLastHeight, rightPrevHeight;
    char backStaffNo[21];
    char frontStaffNo[21];
    char startPoint[41];
    char endPoint[41];
    double startLongitude, startLatitude;
    char filePath[24];
    char backupPath[64];
    double endLongitude, endLatitude;
    char sectionMark[4];
    int eventCount;
    int rollbackCount;  // roll-backs ("退一站") of this section
    int riverStation;
    double heightSum;
    double rightHeightSum;
    double distanceSum;
    int interim;
    int state;  // SectionState
    int stationCount;
    int forward;
    int nightMode;
    long backStaffConst;
    long frontStaffConst;
    clsLevelInfo info;
    // Length of the record file that the state describes, and the check
    // value (CRC-16) of those bytes, kept running so that a commit never
    // reads the record file back.
    unsigned long recordLength;
    unsigned short recordCheck;
};

// What one operation writes: the elements it appends to the record file and
// what it finishes after them. The state file holds them until the next
// commit, so that a resume can finish an operation a cut interrupted.
struct SectionWrites {
    enum Op { Append = 0, End = 1, Abandon = 2, MarkTie = 3 };
    // The most an operation appends: an interim check that steps back, three
    // events each holding both lines' stations, every condition asked.
    enum { kElementsMax = 4096, kUdMax = 512 };
    int op;
    // The record file before the elements: its length and check value.
    unsigned long baseLength;
    unsigned short baseCheck;
    char elements[kElementsMax];
    int length;
    int fits;  // 0 when an element did not fit (nothing is written then)
    // Abandon: the copy ".\dataszd\" + name + copyNumber.
    int copyNumber;
    // MarkTie: the ".ud" file ".\dataszd\" + udPrefix + udNumber + ".ud" and
    // its bytes.
    char udPrefix[7];
    int udNumber;
    char ud[kUdMax];
    int udLength;
};

class LevelSection : public SectionRecord {
  public:
    // All members zero (state SectionNone, texts empty); keeps `project`
    // (must outlive the section) and its limits.
    explicit LevelSection(LevelProject* project);
    // Deletes the station and time-window objects.
    ~LevelSection();

    // ---- screens ----
    // The section menu loop; returns 0.
    int ShowSectionMenu();
    // Builds and runs the section menu for the state; returns the caption
    // chosen ("" after Esc).
    const char* GetMenuItem(int lastKey);
    // "创建新测段": form for file name and start point, SectionStart, the head,
    // the observation windows and the start event. 1 when observing, else 0.
    int InitSection();
    // Form "测段观测设置": direction, observation count, back staff. 1 / 0.
    int SectionStart();
    // "开始观测": time check, conditions form, start event. 1 / 0.
    int StartSection();
    // "水准观测": the station loop; returns 0 when the observer leaves it.
    int ReadStation();
    // "测段结束". 1 when the section was closed, else 0.
    int SectionEnd();
    // "作废测段". 1 when the section was abandoned, else 0.
    int SectionAbandon();
    // Observation windows: 1 when the limits do not check the time, in night
    // mode, or when the clock stands strictly inside today's morning or
    // afternoon window at the start point; else shows the windows titled
    // "不在观测时间" and returns 0. The windows are made again on a new day.
    int CheckTime();

    // ---- steps without screens (the screens above end in them) ----
    // backStaffConst and frontStaffConst from the back staff number. 1.
    int GetStaffConst();
    // Conditions flags and level, the station objects (replacing earlier
    // ones) and, with the time check, today's windows. 1.
    int SyncSection();
    // A new section from the set-up fields: paths from the 8-character name
    // in filePath, sums cleared, state SectionReady, head written. 1 when the
    // head and the state file were written, else 0 (the observer was told;
    // the state stays SectionNone).
    int CreateSection();
    // State SectionObserving and the start event. 1 / 0 as SaveMsg.
    int BeginObservation();
    // Adds the observed station (both lines in the two-line mode) to the
    // sums and writes its element. When the element could not be written the
    // sums are put back, so that the section still agrees with its file, and
    // 0 is returned (the observer was told).
    int AcceptStation();
    // The closing writes: "EN" event, summary and closing tag, backup copy,
    // removal of the state file; state SectionNone. 1 when all were written.
    int FinishSection();
    // ---- special operations (sectioninterim.cpp) ----
    // "退一站": removes the last station from the sums after recording it in a
    // "B1 " event; refused with no stations and during an interruption.
    // Counts rollbackCount. 1 when a station was removed.
    int RollBackStation();
    // "间歇": keeps the height differences of the last two stations (of both
    // lines) and records "ST" ("RST" and "LST"); refused within two stations
    // after a short river crossing. 1 when the line is interrupted.
    int Interim();
    // "间歇检测": re-observes the last station, then the second-to-last,
    // records "C1"/"C2", clears the interruption, steps back or leads to the
    // abandoning of the section; the events and the outcome are one commit.
    // 1 when the interruption was cleared.
    int InterimCheck();
    // The interim check of the two-line mode. Both lines are observed again
    // at each attempt (left, then right, as in the station loop) and a test
    // passes only when it passes for both lines: last stations within the
    // limit -> cleared; else second-to-last stations of both lines within
    // the limit -> cleared with a roll-back; else both lines' last two
    // stations together within the limit -> cleared (joint check). "C1"/"C2"
    // carry the left height difference as 参数1 and the right one as 参数2,
    // and both stations in their content. 1 when `interim` is 0.
    int LrInterimCheck();
    // Accumulated distance difference with the observed station: 1 when
    // |back - front + distDiffSum| stays within the limits' sightDiffSum,
    // else "视距累差超出限制" and 0. CheckDistSubSum and LeftCheckDistSubSum
    // test `station` (one line, left line); RightCheckDistSubSum `station2`
    // against rightDistDiffSum.
    int CheckDistSubSum();
    int LeftCheckDistSubSum();
    int RightCheckDistSubSum();
    // No test between the lines' height differences: 1.
    int CheckLRHeight();

    // The abandoning writes: "SA" event, summary, a verified abandon copy,
    // then the record file and the state file removed; state SectionNone.
    // When the copy cannot be made and verified the record file stays and
    // the observer is told. 1 when the record file was removed.
    int DiscardSection();

    // ---- special operations of the section menu (sectionriver.cpp) ----
    // "短跨河": the crossing station observed twice with the river sight
    // length, the two height differences compared with riverLimit, the
    // averaged station recorded after its "TR" event. Before stations 1, 6,
    // 11, ... the staff temperature is asked first, as in the station loop.
    // maxSightLength is always put back. 1 when the station was accepted.
    int ShortTraverseRiver();
    // "上下标志联测": a mark observed twice in the fixed mark order, the
    // "UD" event and the ".ud" file. No sum or station count changes. 1 when
    // recorded.
    int UDLeveling();
    // "夜间观测"/"白天观测": toggles nightMode with its "CNS"/"CDS" event.
    // 1 when the mode changed (and was recorded).
    int ChangeNightMode();
    // "随机观测条件": the conditions form and a "CD" event. Returns 0.
    int RandCondition();

    // ---- record files (sectionfile.cpp) ----
    int SaveHead();
    // One event element; the no-parameter value kNoParam leaves a parameter
    // out. stamp: the conditions' time is set to now first.
    int SaveMsg(const char* mark, double p1, double p2, const char* content, bool stamp = true);
    int SaveStationData(const char* attrs);
    int SaveEnd();
    int SaveSystemVar();
    // Resumes from the state file at start-up; see the comment at the top.
    int LoadStatsVar();
    // Reads station n back into `station` (and `station2` in the two-line
    // mode). 1 when every field was read.
    int GetStation(int n);
    // Copies the record file to backupPath (through a new file, verified,
    // then renamed). 1 when the copy is in place and equal.
    int MakeBakFile();
    // backupPath = the first free ".\dataszd\" + name + n, n = 0, 1, ...
    int MakeBdFileName();
    // The upper/lower-mark result file of pointName (see makeudfilename).
    int SaveUdFile(char* pointName, double height);

    // The 8-character name of the section (from filePath) into buf (9 bytes).
    void SectionName(char* buf) const;
    // 1 in the two-line mode.
    int TwoLines() const;

    // The state file's name (current directory).
    static const char SystemTempFile[];

    LevelProject* project;
    LevelLimit* limit;
    LevelStation* station;
    LevelStation* station2;
    LevelTime* timeWindows;

  private:
    LevelSection(const LevelSection&);
    LevelSection& operator=(const LevelSection&);

    // ---- transactions (sectionfile.cpp) ----
    // The writes of one operation, emptied (one shared buffer: one operation
    // at a time).
    static SectionWrites& NewWrites(int op);
    // Add one element to `w`, moving next's check value and counts on as
    // the element does. 0 when it does not fit (w.fits then 0).
    int AddEvent(SectionRecord& next, SectionWrites& w, const char* mark, double p1, double p2,
                 const char* content, bool stamp, int number) const;
    int AddStation(SectionRecord& next, SectionWrites& w, const char* attrs) const;
    int AddSummary(SectionRecord& next, SectionWrites& w) const;
    // Writes the state file with `next` and `w`, appends w's elements,
    // finishes the operation and adopts `next` (the end and the abandoning
    // leave no section). 1 when done; 0 when nothing changed (observer
    // told), or, abandoning, when the copy failed and the record file was
    // kept (observer told; no section either).
    int Commit(SectionRecord& next, SectionWrites& w);
    // What a commit does after the state file: appends the elements where
    // the record file ends at w.baseLength, writes the ".ud" file. 1 / 0.
    int ApplyWrites(const SectionWrites& w);
    // The end and the abandoning after the elements: backup or abandon copy,
    // the record file removed when abandoning, then the state file. 1 when
    // everything was done.
    int CloseWrites(const SectionWrites& w);
    // Writes the state file: `r` and the writes in progress (null: none).
    int WriteStateFile(const SectionRecord& r, const SectionWrites* w);
    // Cuts the record file back to `keep` bytes, with keepTail keeping the
    // tail in the backup folder; its first line into `tail` (size bytes)
    // when given.
    int CutRecordTail(unsigned long keep, int keepTail, char* tail, int size);
    // Resume pieces: the state file's image of `total` bytes (in the state
    // buffer) checked and taken; the record file against the state and its
    // writes, the elements of the operation in progress put in place (the
    // first line of an unconfirmed tail into `tail`). 0 when refused.
    int Resume(int total);
    int ResumeRecord(SectionWrites& w, char* tail, int size);
    // The ".ud" file's bytes into w.ud.
    int AddUdFile(SectionWrites& w, const char* pointName, double height) const;
    // The mark tie's commit: the ".ud" name (refused with a message when all
    // are taken: nothing is recorded), its bytes, then Commit.
    int CommitMarkTie(SectionRecord& next, SectionWrites& w, const char* pointName, double height);
    // Resets to no section after a failed resume (state file set aside).
    void ResetToNone();
    // The persistent members zero, state SectionNone.
    void Clear();
    // Adds the observed station (both lines in the two-line mode) to the
    // running sums of `r` (sign 1: distances, heights and error stations),
    // or takes it away (sign -1: a roll-back), by the core's LevelSums.
    void AddToSums(SectionRecord& r, int sign) const;
    // Station loop pieces. ObserveLines observes the station after
    // `index` accepted ones (both lines in the two-line mode).
    int AskTemperature();
    int ObserveLines(int index);
    // The roll-back after its refusals: confirmation, read-back, conditions,
    // "B1 " event added to `next` and `w` (which may hold events already),
    // committed; `endsInterim` clears the interruption in the same commit.
    // 1 when committed; 0 when declined or left before the commit (nothing
    // written, `w` as it was); -1 when the commit failed (observer told).
    int StepBack(SectionRecord& next, SectionWrites& w, int endsInterim);
    // The interim check of one or two lines.
    int RunInterimCheck();
    // Observes station `index` again for the interim check (attempt shown
    // as "第%d次" above `title`); the height differences into h[0] (left or
    // only line) and h[1] (right line). 0 when the observer left.
    int ObserveAgain(int index, int attempt, const char* title, double* h);
    // The "C1"/"C2" event of the stations just observed again, added to
    // `next` and `w`.
    int AddCheckEvent(SectionRecord& next, SectionWrites& w, const char* mark, const char* what,
                      const double* h) const;
    // The question before an abandoning: 1 when the observer confirmed it.
    int ConfirmAbandon();
    // "SA" and the summary added to `next` and `w` (which may hold events
    // already), committed as an abandoning: as DiscardSection.
    int AbandonWith(SectionRecord& next, SectionWrites& w);
};

// The 8-character section name of a record file path (or of the name
// itself) into buf (9 bytes).
void SectionNameOf(const char* path, char* buf);

// The first free abandon-copy number n of the section `name` (the copy
// ".\dataszd\" + name + n), or -1.
int FreeCopyNumber(const char* name);

// kNoParam, the value of an event parameter that means "no parameter", is
// the record schema's (recordschema.h).

// Test of the file-name box: null when accepted, else the message:
// "文件名为8个字符", "文件名已被使用", or "文件名不能含有\/:*?"<>|.和空格".
const char* checkFileName(const char* name);
// 1 when `name` is 8 bytes that can stand in a file name and a record line.
int ValidSectionName(const char* name);

// The first free ".\dataszd\" + first 6 bytes of pointName + "%02d" + ".ud"
// name, k = 1, 2, ... 99, into buf (at least 32 bytes). Returns buf, or null
// when all 99 are taken. The prefix ends on a whole GBK character (5 bytes
// when the sixth would split one), and a single-byte character that cannot
// stand in a file name (\ / : * ? " < > | and control characters) is
// written as '_'.
char* makeudfilename(char* buf, const char* pointName);

// Longitude and latitude boxes of the start and end point forms (null while
// no such form runs); the point pickers fill them.
extern htTextBox* boxstartj;
extern htTextBox* boxstartw;
extern htTextBox* boxendj;
extern htTextBox* boxendw;

// Point pickers over the point list "point.txt" (one point a line: name,
// longitude and latitude separated by white space). GetPoint lists the names
// (the first 100 lines that have one that can stand in a record line)
// titled "选择点名"; after a choice it
// puts the chosen line's second and third words into lonBox and latBox
// (both given) and draws them; a word the line lacks gives an empty box.
// Returns the chosen name (valid until the next pick), or null when there
// is no list or the observer pressed Esc.
const char* GetPoint(htTextBox* lonBox, htTextBox* latBox);
// Menu functions of the start and end point fields.
const char* GetStartPonit();
const char* GetEndPoint();

// Tells the observer that a function is not available in this build.
void NotAvailable(const char* what);
