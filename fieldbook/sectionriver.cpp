// Special operations of the section menu that observe or record outside the
// station loop: the short river crossing, the upper/lower mark tie, day and
// night mode and the random record of the observation conditions.
#include <math.h>
#include <string.h>

#include "armiobase.h"
#include "htform.h"
#include "levelsection.h"
#include "levelstation.h"
#include "msgbox.h"
#include "numtext.h"
#include "sectionverdicts.h"
#include "utils.h"

namespace {

// Reading orders of the mark tie: by hand both wires, the basic readings,
// then the auxiliary readings; with a digital level the two readings of
// each staff.
int kManualMarkOrder[] = {0, 1, 2, 7, 5, 6, 8, 3};
int kDigitalMarkOrder[] = {2, 7, 8, 3};

// The limits' sight length for the life of a river crossing: the river
// sight length while it runs, the observer's own limit again on every way
// out.
class RiverSightLength {
  public:
    explicit RiverSightLength(LevelLimit* l) : limit(l), saved(l->maxSightLength) {
        l->maxSightLength = l->riverSightLength;
    }
    ~RiverSightLength() { limit->maxSightLength = saved; }

  private:
    LevelLimit* limit;
    double saved;
};

// The two observations' record texts (before any averaging) in one element.
void TwoStations(char* buf, int size, const char* flag, LevelStation* a, LevelStation* b) {
    char first[LevelStation::kDataTextSize];
    CopyText(first, a->SaveToStr(), sizeof first);
    FormatContent(buf, size, "", flag, first, b->SaveToStr());
}

}  // namespace

int LevelSection::ShortTraverseRiver() {
    if (!limit || !station || !station2 || TwoLines()) return 0;
    if (!CheckTime() || !station->CheckOrder()) return 0;
    if (MsgBox("确认开始短跨河？短跨河功能可以按照规范，在特殊情况下延长观测视距范围，"
               "一二等为100m，三四等为200m",
               MsgBoxOkCancel, "短跨河确认", 0, 0, 0, 0) == KeyEsc)
        return 0;
    if (!info.GetInfo()) return 0;
    // The crossing is the station due for the staff temperature when it
    // stands where the loop would ask for one: the temperature it stores is
    // then the one typed for it.
    if (TemperatureStation(stationCount + 1) && !AskTemperature()) return 0;
    RiverSightLength sight(limit);

    char line[32];
    qz_snprintf(line, sizeof line, "测站:%d", stationCount + 1);
    pda.ClrScr();
    pda.PrintAlign(pda.ScreenRows - 1, "短跨河第一次", AlignCenter, 1);
    pda.Print(1, pda.ScreenRows, line, 1);
    if (!station->ReadStation(stationCount, 0, 0, 0, 0)) return 0;
    pda.PrintAlign(pda.ScreenRows - 1, "短跨河第二次", AlignCenter, 1);
    pda.Print(1, pda.ScreenRows, line, 1);
    if (!station2->ReadStation(stationCount, 0, 0, 0, 0)) return 0;

    LevelStation& a = *station;
    LevelStation& b = *station2;
    if (!RiverHeightsAgree(a.GetHeight(), b.GetHeight(), limit->riverLimit)) {
        MsgBox("短跨河测量高差之差超限,短跨河失败");
        return 0;
    }
    static char content[2 * LevelStation::kDataTextSize + 48];
    TwoStations(content, sizeof content, "短跨河", station, station2);

    a.backBasic = RiverMeanReading(a.backBasic, b.backBasic);
    a.backAux = RiverMeanReading(a.backAux, b.backAux);
    a.frontBasic = RiverMeanReading(a.frontBasic, b.frontBasic);
    a.frontAux = RiverMeanReading(a.frontAux, b.frontAux);
    if (a.IsManual() && !limit->isDirectDistance) {
        a.backUpper = RiverMeanReading(a.backUpper, b.backUpper);
        a.backLower = RiverMeanReading(a.backLower, b.backLower);
        a.frontUpper = RiverMeanReading(a.frontUpper, b.frontUpper);
        a.frontLower = RiverMeanReading(a.frontLower, b.frontLower);
        a.frontDistance = a.WireDistance(a.frontUpper, a.frontLower);
        a.backDistance = a.WireDistance(a.backUpper, a.backLower);
    } else {
        // The mean as the record keeps it, which the sums then add.
        a.frontDistance = RiverMeanDistance(a.frontDistance, b.frontDistance);
        a.backDistance = RiverMeanDistance(a.backDistance, b.backDistance);
    }
    if (!CheckDistSubSum()) return 0;

    // The "TR" event and the averaged station in one commit: a crossing never
    // stands without its station, nor twice.
    a.stationError = a.stationError || b.stationError;
    a.extraAttrs[0] = 0;
    SectionRecord next = *this;
    SectionWrites& w = NewWrites(SectionWrites::Append);
    AddEvent(next, w, "TR", a.GetHeight(), kNoParam, content, true, stationCount);
    next.stationCount += 1;
    next.riverStation = next.stationCount;
    AddToSums(next, 1);
    AddStation(next, w, "");
    if (!Commit(next, w)) return 0;
    MsgBox("短跨河成功!");
    return 1;
}

int LevelSection::UDLeveling() {
    if (!station || !station2 || !project) return 0;
    if (!CheckTime()) return 0;
    if (MsgBox("确认开始上下标志联测？", MsgBoxOkCancel, "上下标志确认", 0, 0, 0, 0) == KeyEsc)
        return 0;
    // The mark has no coordinates: the picker fills no boxes.
    boxstartj = boxstartw = boxendj = boxendw = 0;
    char name[41];
    {
        htForm form;
        form.AddFull(40, endPoint, "点名", CheckRecordText, GetStartPonit, TextBoxText)
            ->BindVar(name);
        if (form.Run("输入上下标志点名") != htForm::Done) return 0;
    }
    if (!info.GetInfo()) return 0;

    int manual = ManualReadCode(project->instrument.readTypeCode);
    int* order = manual ? kManualMarkOrder : kDigitalMarkOrder;
    int count = manual ? (int)(sizeof kManualMarkOrder / sizeof kManualMarkOrder[0])
                       : (int)(sizeof kDigitalMarkOrder / sizeof kDigitalMarkOrder[0]);
    char upper[] = "上标志", lower[] = "下标志";
    pda.ClrScr();
    pda.Print(1, pda.ScreenRows - 1, "第一次", 1);
    pda.Print(1, pda.ScreenRows, "上下标志", 1);
    if (!station->ReadStation(stationCount, order, count, upper, lower)) return 0;
    pda.Print(1, pda.ScreenRows - 1, "第二次", 1);
    if (!station2->ReadStation(stationCount, order, count, upper, lower)) return 0;

    double h1 = station->GetHeight(), h2 = station2->GetHeight();
    if (!MarkHeightsAgree(h1, h2)) {
        MsgBox("上下标志两次高差之差超过限差，请重新测量");
        return 0;
    }
    static char content[2 * LevelStation::kDataTextSize + 48];
    TwoStations(content, sizeof content, "上下标志", station, station2);
    // Tested against the accumulated difference, not added to it.
    if (!CheckDistSubSum()) return 0;
    double h = MarkHeight(h1, h2);
    // The "UD" event and the ".ud" file in one commit.
    SectionRecord next = *this;
    SectionWrites& w = NewWrites(SectionWrites::MarkTie);
    AddEvent(next, w, "UD", h, kNoParam, content, true, stationCount);
    if (!CommitMarkTie(next, w, name, h)) return 0;
    MsgBox("上下标志联测成功");
    return 1;
}

int LevelSection::ChangeNightMode() {
    const char* text = FormatString("是否切换到%s观测模式", nightMode == 0 ? "夜间" : "白天");
    if (MsgBox(text, MsgBoxQuestion) != KeyEnter) return 0;
    if (!info.GetInfo()) return 0;
    SectionRecord next = *this;
    next.nightMode = nightMode == 0 ? 1 : 0;
    SectionWrites& w = NewWrites(SectionWrites::Append);
    AddEvent(next, w, next.nightMode == 0 ? "CDS" : "CNS", kNoParam, kNoParam, 0, true,
             stationCount);
    return Commit(next, w);
}

int LevelSection::RandCondition() {
    if (!CheckTime()) return 0;
    if (MsgBox("是否进行随机观测条件记录?", MsgBoxOkCancel) != KeyEnter) return 0;
    if (info.GetInfo()) SaveMsg("CD", kNoParam, kNoParam, 0, true);
    return 0;
}
