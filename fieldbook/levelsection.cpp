// The section's lifecycle: menu, set-up forms, station loop, observation
// windows, end and abandon. The record files are written in sectionfile.cpp.
#include "levelsection.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "armiobase.h"
#include "htform.h"
#include "htmenu.h"
#include "levelstation.h"
#include "levelsums.h"
#include "leveltime.h"
#include "numtext.h"
#include "msgbox.h"
#include "timefmt.h"
#include "utils.h"

// The state file has a fixed name in the current directory, outside the data and backup folders,
// so there is one such file whatever section is open.
const char LevelSection::SystemTempFile[] = "gb2dBN.tmp";

// The start and end forms fill these only while they run; BoxPair empties them when the form's
// scope ends.
htTextBox* boxstartj = 0;
htTextBox* boxstartw = 0;
htTextBox* boxendj = 0;
htTextBox* boxendw = 0;

namespace {

// Record files are this folder + the 8-character name + ".szd", and backups the backup folder +
// the same name; checkFileName and CreateSection build both paths this way.
const char kDataFolder[] = ".\\dataszd\\";
const char kBackupFolder[] = ".\\szdbak\\";

// Non-zero when the caption begins with the first character of `item`.
int Is(const char* caption, const char* item) {
    // Compares the first two bytes, one GBK character, so "间歇" and "间歇检测" both match "间"; `item`
    // must hold at least two bytes.
    return caption && caption[0] && caption[0] == item[0] && caption[1] == item[1];
}

// Clears the box pointers of a form when it goes out of scope.
struct BoxPair {
    htTextBox** a;
    htTextBox** b;
    BoxPair(htTextBox** x, htTextBox** y) : a(x), b(y) {}
    // Declared after the form, so it is destroyed first and the globals are null before the boxes
    // go.
    ~BoxPair() { *a = *b = 0; }
};

// The latitude and longitude boxes of a point form, remembered for the
// point pickers.
void AddPosition(htForm& form, htTextBox** lat, htTextBox** lon, double& latitude,
                 double& longitude) {
    *lat = form.AddFull(8, "", "纬度", checkAngle, 0, TextBoxNumber);
    (*lat)->BindVar(latitude);
    *lon = form.AddFull(8, "", "经度", checkAngle, 0, TextBoxNumber);
    (*lon)->BindVar(longitude);
}

}  // namespace

void NotAvailable(const char* what) {
    char text[96];
    // `what` goes before the fixed text in a 96-byte buffer.
    qz_snprintf(text, sizeof text, "%s功能在此版本中尚未提供", what);
    MsgBox(text);
}

int ValidSectionName(const char* name) {
    // Counts bytes, not characters: four GBK characters pass the length test.
    if (!name || strlen(name) != 8) return 0;
    // The name becomes part of a path: no folder separators, no characters a
    // file name cannot hold, nothing that would break a record line.
    for (const char* p = name; *p; ++p)
        if ((unsigned char)*p < 0x20 || strchr("\\/:*?\"<>|. ", *p)) return 0;
    return 1;
}

// The tests run in order: length, characters, then the existing file. ".\\dataszd\\" (10 bytes) +
// 8 + ".szd" gives 22 bytes, within the 32-byte path.
const char* checkFileName(const char* name) {
    if (!name || strlen(name) != 8) return "文件名为8个字符";
    if (!ValidSectionName(name)) return "文件名不能含有\\/:*?\"<>|.和空格";
    char path[32];
    qz_snprintf(path, sizeof path, "%s%s.szd", kDataFolder, name);
    if (FileExists(path)) return "文件名已被使用";
    return 0;
}

LevelSection::LevelSection(LevelProject* p) {
    // Clear zeroes the persistent members first. `limit` points into the project, so the project
    // must outlive the section.
    Clear();
    project = p;
    limit = p ? &p->limit : 0;
    station = station2 = 0;
    timeWindows = 0;
}

LevelSection::~LevelSection() {
    delete station;
    delete station2;
    delete timeWindows;
}

// Without a project the section counts as one line.
int LevelSection::TwoLines() const { return project && project->lineType != 1; }

void LevelSection::SectionName(char* buf) const { SectionNameOf(filePath, buf); }

// ---- menu ----

const char* LevelSection::GetMenuItem(int lastKey) {
    htMenu menu(10, false);
    menu.SetTitle("测段观测菜单");
    int timeItems = 0;
    // The items follow the state: SectionNone offers only creation, SectionReady offers start and
    // abandon, an interruption offers only its check and abandon, and observing offers the rest.
    if (state == SectionNone) {
        menu.AddItem("创建新测段");
    } else if (state == SectionReady) {
        menu.AddItem("开始观测");
        menu.AddItem("作废测段");
        timeItems = 1;
    } else if (interim == 1) {
        menu.AddItem("间歇检测");
        menu.AddItem("作废测段");
        timeItems = 1;
    } else {
        menu.AddItem("水准观测");
        // "间歇" needs more than two stations.
        if (stationCount > 2) menu.AddItem("间歇");
        if (stationCount != 0) menu.AddItem("退一站");
        menu.AddItem("随机观测条件");
        if (stationCount != 0) menu.AddItem("测段结束");
        // The short crossing is offered only for lineType 1, the one-line mode.
        if (project && project->lineType == 1) menu.AddItem("短跨河");
        menu.AddItem("上下标志联测");
        menu.AddItem("作废测段");
        timeItems = 1;
    }
    // The time items are added in every state except SectionNone, and only when the limits check
    // the time.
    if (timeItems && limit && limit->isCheckTime) {
        menu.AddItem("查询观测时间");
        menu.AddItem(nightMode == 0 ? "夜间观测" : "白天观测");
    }
    menu.AddItem("返回菜单");
    // The item count changes with the state, so an index remembered from a longer menu could lie
    // past the end; it falls back to the first item.
    if (lastKey < 0 || lastKey >= menu.count) lastKey = 0;
    const char* chosen = menu.Run(1, 1, lastKey, pda.ScreenRows, pda.ScreenCols, false);
    return chosen ? chosen : "";
}

int LevelSection::ShowSectionMenu() {
    // Level 0 means no project was configured; no section work is offered until the dialogue
    // succeeds.
    if (project && project->level == 0) {
        if (MsgBox("必须进行项目设置，是否直接进入项目设置界面？", MsgBoxQuestion) != KeyEnter)
            return 0;
        project->name[0] = 0;
        if (!project->Config()) return 0;
    }
    int lastKey = 0;
    for (;;) {
        const char* c = GetMenuItem(lastKey);
        lastKey = GetLastMenuKey();
        // An empty caption is Esc. GetLastMenuKey keeps the highlighted item for the next round.
        if (!c[0] || Is(c, "返")) return 0;
        if (Is(c, "创"))
            InitSection();
        else if (Is(c, "开"))
            StartSection();
        else if (Is(c, "水"))
            ReadStation();
        else if (Is(c, "间") && strlen(c) == 4)
            Interim();
        else if (Is(c, "间"))
            InterimCheck();
        else if (Is(c, "退"))
            RollBackStation();
        else if (Is(c, "随"))
            RandCondition();
        else if (Is(c, "测"))
            SectionEnd();
        else if (Is(c, "上"))
            UDLeveling();
        else if (Is(c, "作"))
            SectionAbandon();
        else if (Is(c, "短"))
            ShortTraverseRiver();
        else if (Is(c, "夜") || Is(c, "白"))
            ChangeNightMode();
        else if (Is(c, "查") && timeWindows)
            timeWindows->ShowTime("测段观测时间范围");
    }
}

// ---- set-up ----

int LevelSection::InitSection() {
    char name[9] = "";
    char start[41];
    // The start point defaults to the end point of the previous section.
    CopyText(start, endPoint, sizeof start);
    {
        htForm form;
        BoxPair boxes(&boxstartj, &boxstartw);
        form.AddFull(8, "", "文件名", checkFileName, 0, TextBoxText)->BindVar(name);
        form.AddFull(40, start, "起测点", CheckRecordText, GetStartPonit, TextBoxText)
            ->BindVar(start);
        // The "w" boxes hold latitude and the "j" boxes longitude: AddPosition takes the latitude
        // box first.
        if (limit && limit->isCheckTime)
            AddPosition(form, &boxstartw, &boxstartj, startLatitude, startLongitude);
        if (form.Run("测段信息输入") != htForm::Done) return 0;
    }
    // Cancelling the form left every member untouched; only an accepted form is copied in.
    CopyText(startPoint, start, sizeof startPoint);
    // Between here and CreateSection, filePath holds only the bare 8-character name; CreateSection
    // turns it into the paths.
    CopyText(filePath, name, sizeof filePath);
    // The station objects and time windows are built after the form, because they use the start
    // coordinates just entered.
    SyncSection();
    if (!SectionStart()) return 0;
    if (!CreateSection()) return 0;
    if (limit && limit->isCheckTime) {
        // When the time check fails here, the head is written and the state stays SectionReady, so
        // the menu then offers "开始观测".
        if (!CheckTime()) return 0;
        timeWindows->ShowTime("观测时间");
    }
    StartSection();
    return 1;
}

int LevelSection::SectionStart() {
    char direction[9];
    char count[7];
    backStaffNo[0] = 0;
    const char* staff1 = project ? project->staff.staff1No : "";
    const char* staff2 = project ? project->staff.staff2No : "";
    {
        htForm form;
        form.AddFull(8, "往测", "观测方向", 0, 0, TextBoxSelect)
            ->BindMenu("选择观测方向", 2, "往测", "返测")
            ->BindVar(direction);
        form.AddFull(6, "第1次", "观测次数", 0, 0, TextBoxSelect)
            ->BindMenu("当前方向观测次数", 6, "第1次", "第2次", "第3次", "第4次", "第5次", "第6次")
            ->BindVar(count);
        form.AddFull(8, "", "后尺号码", 0, 0, TextBoxSelect)
            ->BindMenu("选择后尺号码", 2, staff1, staff2)
            ->BindVar(backStaffNo);
        if (form.Run("测段观测设置") != htForm::Done) return 0;
    }
    // The front staff is the other of the project's two staffs. A back staff equal to staff2No
    // gives staff1No; any other value, even an empty one, gives staff2No.
    CopyText(frontStaffNo, strcmp(backStaffNo, staff2) == 0 ? staff1 : staff2, sizeof frontStaffNo);
    forward = BeginsWith(direction, "往") ? 1 : 0;
    GetStaffConst();
    // In "第3次" the digit follows the two-byte "第", at index 2, so n is 3.
    int n = strlen(count) > 2 ? count[2] - '0' : 1;
    if (n < 1 || n > 6) n = 1;
    // First pass forward gives "GO0", first pass backward "BK0"; a backward third pass gives
    // "RB2". The three bytes and the terminator fit sectionMark[4].
    qz_snprintf(sectionMark, sizeof sectionMark, "%s%c",
                n > 1 ? (forward ? "RG" : "RB") : (forward ? "GO" : "BK"), '0' + n - 1);
    state = SectionReady;
    return 1;
}

int LevelSection::GetStaffConst() {
    if (project)
        SectionStaffConsts(backStaffNo, project->staff.staff2No, project->staff.staff1Const,
                           project->staff.staff2Const, &backStaffConst, &frontStaffConst);
    return 1;
}

int LevelSection::SyncSection() {
    if (project) info.level = project->level;
    info.InitInfoFlag(limit ? limit->conditionFlags : 0);
    // The earlier station objects are deleted, so any observation held in them is lost.
    delete station;
    delete station2;
    station = new LevelStation(project, this);
    station2 = new LevelStation(project, this);
    delete timeWindows;
    timeWindows = 0;
    if (limit && limit->isCheckTime)
        timeWindows = new LevelTime(startLatitude, startLongitude, 0, 0, 0);
    return 1;
}

int LevelSection::CreateSection() {
    char name[9];
    // The name is copied out before filePath is overwritten with the full path.
    CopyText(name, filePath, sizeof name);
    qz_snprintf(backupPath, sizeof backupPath, "%s%s.szd", kBackupFolder, name);
    qz_snprintf(filePath, sizeof filePath, "%s%s.szd", kDataFolder, name);
    distDiffSum = rightDistDiffSum = heightSum = rightHeightSum = 0;
    distanceSum = rightDistanceSum = 0;
    lastHeight = prevHeight = rightLastHeight = rightPrevHeight = 0;
    eventCount = errorStations = rightErrorStations = rollbackCount = stationCount = 0;
    interim = nightMode = 0;
    riverStation = -2;
    state = SectionReady;
    // When the head cannot be written the section goes back to SectionNone, and the menu offers
    // creation again.
    if (!SaveHead()) {
        state = SectionNone;
        return 0;
    }
    return 1;
}

int LevelSection::StartSection() {
    if (!CheckTime() || !info.GetInfo()) return 0;
    if (!BeginObservation()) return 0;
    MsgBox("已记录测段开始事件，请选择测站观测进入观测界面");
    return 1;
}

int LevelSection::BeginObservation() {
    // The state is set before the start event is written.
    state = SectionObserving;
    return SaveMsg(sectionMark, kNoParam, kNoParam, 0, true);
}

// ---- observation windows ----

int LevelSection::CheckTime() {
    // Night mode and limits without a time check skip the test.
    if (!limit || !limit->isCheckTime || nightMode == 1) return 1;
    char now[20];
    int day = 0, hour = 0, minute = 0, second = 0;
    qz_sscanf(sz_getformattime("%d %H %M %S", now), "%d %d %d %d", &day, &hour, &minute, &second);
    // The windows are rebuilt when the day of the month changes, because they belong to one day.
    if (!timeWindows || timeWindows->day != day) {
        delete timeWindows;
        timeWindows = new LevelTime(startLatitude, startLongitude, 0, 0, 0);
    }
    // Both bounds are strict. At 9:05, minutes is 545, which passes only when amStart < 545 <
    // amEnd, or when it falls inside the afternoon window.
    int minutes = hour * 60 + minute;
    if ((timeWindows->amStart < minutes && minutes < timeWindows->amEnd) ||
        (timeWindows->pmStart < minutes && minutes < timeWindows->pmEnd))
        return 1;
    timeWindows->ShowTime("不在观测时间");
    return 0;
}

// ---- station loop ----

int LevelSection::AskTemperature() {
    for (;;) {
        double first = 0, second = 0;
        htForm form;
        form.AddFull(5, "", "温度第一次", 0, 0, TextBoxNumber)->BindVar(first);
        form.AddFull(5, "", "温度第二次", 0, 0, TextBoxNumber)->BindVar(second);
        if (form.Run("输入标尺温度") != htForm::Done) return 0;
        // The two readings must agree within a zero limit; a mismatch asks again, and Esc leaves
        // with 0.
        if (!WithinLimit(first - second, 0)) {
            MsgBox("两次输入温度值不等,请重新输入");
            continue;
        }
        // The first reading is kept in both station objects, so the right line carries the same
        // temperature.
        station->staffTemperature = first;
        station2->staffTemperature = first;
        return 1;
    }
}

int LevelSection::ObserveLines(int index) {
    // One line: the station reads with no captions. Two lines: the left line is read, then the
    // right, and a station is accepted only when both were read.
    if (!TwoLines()) return station->ReadStation(index, 0, 0, 0, 0);
    char lb[] = "左后尺", lf[] = "左前尺", rb[] = "右后尺", rf[] = "右前尺";
    if (!station->ReadStation(index, 0, 0, lb, lf)) return 0;
    // The left line's attributes are kept aside while the right line is read.
    char attrs[sizeof station->extraAttrs];
    CopyText(attrs, station->extraAttrs, sizeof attrs);
    if (!station2->ReadStation(index, 0, 0, rb, rf)) return 0;
    // The point name belongs to the station; either line may have set it.
    if (!station->extraAttrs[0])
        CopyText(station->extraAttrs, station2->extraAttrs, sizeof station->extraAttrs);
    else
        CopyText(station->extraAttrs, attrs, sizeof station->extraAttrs);
    return 1;
}

int LevelSection::ReadStation() {
    if (!CheckTime()) return 0;
    if (!station || !station->CheckOrder()) return 0;
    pda.ClrScr();
    for (;;) {
        // A temperature station asks for the temperature before its readings.
        if (TemperatureStation(stationCount + 1) && !AskTemperature()) return 0;
        // Cleared fields: after a roll-back or a smaller sum no character of
        // the longer text shown before stays.
        char line[32];
        qz_snprintf(line, sizeof line, "测站:%d", stationCount + 1);
        PrintField(1, pda.ScreenRows, kSumWidth, line);
        PrintField(1, pda.ScreenRows - 1, kSumWidth,
                   FitNumber(line, sizeof line, kSumWidth, "累差:", distDiffSum, 1));
        // A failed distance check observes the same station number again; nothing is accepted.
        if (!ObserveLines(stationCount)) return 0;
        if (!LeftCheckDistSubSum() || (TwoLines() && !RightCheckDistSubSum())) continue;
        // When the commit fails, stationCount does not move, so the next round shows the same
        // station number.
        AcceptStation();
    }
}

namespace {

// The record's running sums as the core's LevelSums, and back.
LevelSums SumsOf(const SectionRecord& r) {
    LevelSums s = LevelSums();
    // The left line goes into line[0] and the right line into line[1], in the order distance,
    // distance difference, height, error stations.
    LineSums left = {r.distanceSum, r.distDiffSum, r.heightSum, r.errorStations};
    LineSums right = {r.rightDistanceSum, r.rightDistDiffSum, r.rightHeightSum,
                      r.rightErrorStations};
    s.line[0] = left;
    s.line[1] = right;
    return s;
}

void PutSums(SectionRecord& r, const LevelSums& s) {
    r.distanceSum = s.line[0].distance;
    r.distDiffSum = s.line[0].distDiff;
    r.heightSum = s.line[0].height;
    r.errorStations = s.line[0].errorStations;
    r.rightDistanceSum = s.line[1].distance;
    r.rightDistDiffSum = s.line[1].distDiff;
    r.rightHeightSum = s.line[1].height;
    r.rightErrorStations = s.line[1].errorStations;
}

LineValues ValuesOf(LevelStation& st) {
    // The values are back distance, front distance, height difference and station error.
    LineValues v = {st.backDistance, st.frontDistance, st.GetHeight(), st.stationError};
    return v;
}

}  // namespace

void LevelSection::AddToSums(SectionRecord& r, int sign) const {
    // Only `r` changes: with sign -1 the same station values are taken away, which is how a
    // roll-back undoes an accepted station.
    StationValues v = StationValues();
    v.lines = TwoLines() ? 2 : 1;
    v.line[0] = ValuesOf(*station);
    if (v.lines == 2) v.line[1] = ValuesOf(*station2);
    LevelSums sums = SumsOf(r);
    if (sign > 0)
        sums.Add(v);
    else
        sums.Remove(v);
    PutSums(r, sums);
}

int LevelSection::AcceptStation() {
    // The station counts only when its element is on the flash: the next
    // state is adopted by the commit, or nothing changes.
    SectionRecord next = *this;
    next.stationCount += 1;
    AddToSums(next, 1);
    char* attrs = station->extraAttrs;
    // A station with a point name also records the running height and distance sums, taken from
    // `next` so that they include this station.
    if (attrs[0]) {
        size_t used = strlen(attrs);
        const RecordElement& e = kStationElement;
        qz_snprintf(attrs + used, sizeof station->extraAttrs - used, " %s=\"%lf\" %s=\"%lf\" ",
                    AttrName(e, kStationHeightSum), next.heightSum,
                    AttrName(e, kStationDistanceSum), next.distanceSum);
    }
    SectionWrites& w = NewWrites(SectionWrites::Append);
    AddStation(next, w, attrs);
    return Commit(next, w);
}

// ---- end and abandon ----

int LevelSection::SectionEnd() {
    // An odd station count, for example 7, is refused.
    if (stationCount % 2 != 0) {
        MsgBox("必需偶数站才能结束测段");
        return 0;
    }
    if (MsgBox("是否确定结束当前测段", MsgBoxOkCancel) == KeyEsc) return 0;
    char end[41] = "";
    {
        htForm form;
        BoxPair boxes(&boxendj, &boxendw);
        form.AddFull(40, "", "结束点", CheckRecordText, GetEndPoint, TextBoxText)->BindVar(end);
        // The end form swaps the boxes in the same way as the start form.
        if (limit && limit->isCheckTime)
            AddPosition(form, &boxendw, &boxendj, endLatitude, endLongitude);
        if (form.Run("输入结束点信息") != htForm::Done) return 0;
    }
    CopyText(endPoint, end, sizeof endPoint);
    if (!info.GetInfo()) return 0;
    char text[128];
    // distanceSum is in metres, so dividing by 1000 gives kilometres, cut to two decimals. Only
    // the left line's distance is shown, in both modes.
    double km = JiouCut(distanceSum / 1000, 2);
    if (TwoLines())
        qz_snprintf(text, sizeof text, "右路线h=%.4lf\n左路线h=%.4lf\n距离=%.2lfkm", rightHeightSum,
                    heightSum, km);
    else
        qz_snprintf(text, sizeof text, "高差=%.5lfm\n距离=%.2lfkm", heightSum, km);
    MsgBox(text, MsgBoxInfo, "测段小节", 0, 0, 0, 0);
    return FinishSection();
}

int LevelSection::FinishSection() {
    // "EN", the summary and the closing tag in one commit; the backup copy
    // and the removal of the state file finish it (a resume finishes them
    // too, so an ended section never comes back open).
    SectionRecord next = *this;
    SectionWrites& w = NewWrites(SectionWrites::End);
    AddEvent(next, w, "EN", kNoParam, kNoParam, 0, false, stationCount);
    AddSummary(next, w);
    return Commit(next, w);
}

int LevelSection::ConfirmAbandon() {
    char text[200];
    qz_snprintf(text, sizeof text,
                "是否作废当前测段？如果作废，则%s至当前测站的观测数据需要重新观测？", startPoint);
    return MsgBox(text, MsgBoxOkCancel) != KeyEsc;
}

int LevelSection::SectionAbandon() {
    if (!ConfirmAbandon()) return 0;
    return DiscardSection();
}

int LevelSection::DiscardSection() {
    SectionRecord next = *this;
    return AbandonWith(next, NewWrites(SectionWrites::Abandon));
}

int LevelSection::AbandonWith(SectionRecord& next, SectionWrites& w) {
    // "SA" and the summary in one commit with what `w` holds already, which
    // names the abandon copy; the copy, the removal of the record file and
    // then of the state file finish it.
    w.op = SectionWrites::Abandon;
    char name[9];
    SectionName(name);
    w.copyNumber = FreeCopyNumber(name);
    // When no copy number is free, fits becomes 0 and the commit writes nothing.
    if (w.copyNumber < 0) w.fits = 0;
    AddEvent(next, w, "SA", kNoParam, kNoParam, 0, true, stationCount);
    AddSummary(next, w);
    return Commit(next, w);
}
