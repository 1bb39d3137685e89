// Stepping back a station, interrupting the line and checking it on
// resumption, and the accumulated distance-difference test of the station
// loop. See levelsection.h for what a cut during these leaves behind.
#include <math.h>
#include <string.h>

#include "armiobase.h"
#include "levelsection.h"
#include "levelstation.h"
#include "msgbox.h"
#include "numtext.h"
#include "sectionverdicts.h"
#include "utils.h"

namespace {

// 1 when adding the station keeps the accumulated distance difference in
// the limit.
int DistDiffWithin(const LevelStation* st, double sum, const LevelLimit* limit) {
    return DistDiffSumWithin(sum, st->backDistance, st->frontDistance, limit->sightDiffSum);
}

// Contents of the roll-back and check events: one station, or both lines.
const char* StationContent(char* buf, int size, const char* what, LevelStation* left,
                           LevelStation* right) {
    if (!right)
        qz_snprintf(buf, size, "<数据 标志=\"%s\">%s</数据>", what, left->SaveToStr());
    else
        qz_snprintf(buf, size,
                    "<数据 标志=\"左路线%s\">%s</数据>\n<数据 标志=\"右路线%s\">%s</数据>", what,
                    left->SaveToStr(), what, right->SaveToStr());
    return buf;
}

char content[2 * LevelStation::kDataTextSize + 96];

}  // namespace

// ---- accumulated distance difference ----

int LevelSection::LeftCheckDistSubSum() {
    if (DistDiffWithin(station, distDiffSum, limit)) return 1;
    MsgBox("视距累差超出限制");
    return 0;
}

int LevelSection::RightCheckDistSubSum() {
    if (DistDiffWithin(station2, rightDistDiffSum, limit)) return 1;
    MsgBox("视距累差超出限制");
    return 0;
}

int LevelSection::CheckDistSubSum() { return LeftCheckDistSubSum(); }

int LevelSection::CheckLRHeight() { return 1; }

// ---- stepping back ----

int LevelSection::RollBackStation() {
    if (!CheckTime()) return 0;
    if (stationCount == 0) {
        MsgBox("不能存在可以退站的测站");
        return 0;
    }
    if (interim == 1) {
        MsgBox("间歇状态下不能退站");
        return 0;
    }
    return StepBack(0);
}

int LevelSection::StepBack(int endsInterim) {
    char text[96];
    qz_snprintf(text, sizeof text, "是否执行退一站功能？退一站将会作废%d测站", stationCount);
    if (MsgBox(text, MsgBoxOkCancel) == KeyEsc) return 0;
    if (!GetStation(stationCount)) {
        MsgBox("读取数据文件失败");
        return 0;
    }
    if (!info.GetInfo()) return 0;
    int two = TwoLines();
    StationContent(content, sizeof content, "退站", station, two ? station2 : 0);

    // The station leaves the sums in the same state write that records the
    // event; a failed write puts everything back.
    const Sums saved = KeepSums();
    const int savedInterim = interim;
    SumDistances(*station, -1, &distanceSum, &distDiffSum);
    heightSum -= station->GetHeight();
    if (two) {
        SumDistances(*station2, -1, &rightDistanceSum, &rightDistDiffSum);
        rightHeightSum -= station2->GetHeight();
    }
    stationCount -= 1;
    rollbackCount += 1;
    if (endsInterim) interim = 0;
    if (!WriteEvent("B1 ", kNoParam, kNoParam, content, true, stationCount + 1)) {
        PutBack(saved);
        stationCount += 1;
        rollbackCount -= 1;
        interim = savedInterim;
        return 0;
    }
    MsgBox("退一站成功");
    return 1;
}

// ---- interruption ----

int LevelSection::Interim() {
    if (state != SectionObserving || interim == 1 || stationCount < 2) return 0;
    if (stationCount - riverStation < 2) {
        MsgBox("短跨河处不能间歇");
        return 0;
    }
    if (MsgBox("间歇即将进行，请检查末站和次末站是否符合间歇要求，确认进行间歇", MsgBoxOkCancel) ==
        KeyEsc)
        return 0;
    if (!info.GetInfo()) return 0;
    int two = TwoLines();
    double last[2] = {0, 0}, prev[2] = {0, 0};
    if (!GetStation(stationCount)) {
        MsgBox("读取数据文件失败");
        return 0;
    }
    last[0] = station->GetHeight();
    if (two) last[1] = station2->GetHeight();
    if (!GetStation(stationCount - 1)) {
        MsgBox("读取数据文件失败");
        return 0;
    }
    prev[0] = station->GetHeight();
    if (two) prev[1] = station2->GetHeight();

    const double saved[] = {lastHeight, prevHeight, rightLastHeight, rightPrevHeight};
    lastHeight = last[0];
    prevHeight = prev[0];
    rightLastHeight = last[1];
    rightPrevHeight = prev[1];
    // The interruption takes effect with the last of its events, so a cut
    // or a failed write in between leaves the line as it was.
    int ok = !two || SaveMsg("RST", rightLastHeight, rightPrevHeight, 0, true);
    if (ok) {
        interim = 1;
        ok = SaveMsg(two ? "LST" : "ST", lastHeight, prevHeight, 0, true);
    }
    if (!ok) {
        interim = 0;
        lastHeight = saved[0];
        prevHeight = saved[1];
        rightLastHeight = saved[2];
        rightPrevHeight = saved[3];
        return 0;
    }
    MsgBox("间歇成功");
    return 1;
}

// ---- interim check ----

int LevelSection::InterimCheck() {
    if (state != SectionObserving || interim != 1) return 0;
    if (!CheckTime()) return 0;
    if (MsgBox("间歇检测即将进行，请确认进行间歇检测", MsgBoxOkCancel, "间歇检测确认", 0, 0, 0,
               0) == KeyEsc)
        return 0;
    info.GetInfo();
    if (TwoLines()) return LrInterimCheck();
    return RunInterimCheck();
}

int LevelSection::LrInterimCheck() {
    RunInterimCheck();
    return interim == 0;
}

int LevelSection::ObserveAgain(int index, int attempt, const char* title, double* h) {
    pda.ClrScr();
    char line[16];
    qz_snprintf(line, sizeof line, "第%d次", attempt);
    pda.PrintAlign(pda.ScreenRows - 1, line, AlignCenter, 1);
    pda.PrintAlign(pda.ScreenRows, title, AlignCenter, 1);
    if (!ObserveLines(index)) return 0;
    h[0] = station->GetHeight();
    h[1] = TwoLines() ? station2->GetHeight() : 0;
    return 1;
}

int LevelSection::SaveCheckEvent(const char* mark, const char* what, const double* h) {
    int two = TwoLines();
    StationContent(content, sizeof content, what, station, two ? station2 : 0);
    return SaveMsg(mark, h[0], two ? h[1] : kNoParam, content, true);
}

int LevelSection::RunInterimCheck() {
    if (stationCount < 2) return 0;
    const int lines = TwoLines() ? 2 : 1;
    const double last[2] = {lastHeight, rightLastHeight};
    const double prev[2] = {prevHeight, rightPrevHeight};

    // The last station, twice at most.
    double h[2] = {0, 0};
    int passed = 0;
    for (int a = 0; a < 2 && !passed; ++a) {
        if (!ObserveAgain(stationCount - 1, a + 1, "间歇检测末站", h)) return 0;
        passed = InterimLastAgrees(h, last, lines, limit->interimLimit);
        if (passed)
            MsgBox("间歇检测末站成功");
        else
            MsgBox(a == 0 ? "检测末站高差超限，请重新尝试一次"
                          : "检测末站两次超限，请进行次末站检测");
    }
    if (passed) interim = 0;
    if (!SaveCheckEvent("C1", "末站", h)) {
        interim = 1;
        return 0;
    }
    if (passed) return 1;

    // The second-to-last station, twice at most.
    for (int b = 1; b <= 2; ++b) {
        double h2[2] = {0, 0};
        if (!ObserveAgain(stationCount - 2, b, "间歇检测次末站", h2)) return 0;
        InterimPrevVerdict verdict =
            InterimPrevCheck(h, h2, last, prev, lines, limit->interimLimit);
        if (verdict == InterimPrevAlone) {
            // The last station is not confirmed: it goes, and the line goes on
            // from the second-to-last. The event holds the station observed
            // again, so it is written before the roll-back reads the last one
            // back; the roll-back clears the interruption in its own write,
            // and when the observer declines it the line stays interrupted.
            MsgBox("检测次末站成功，程序自动退一站，请从次末站继续观测");
            if (!SaveCheckEvent("C2", "次末站", h2)) return 0;
            return CheckTime() && StepBack(1);
        }
        if (verdict == InterimPrevJoint) {
            MsgBox("联合检测合格");
            interim = 0;
            if (!SaveCheckEvent("C2", "次末站", h2)) {
                interim = 1;
                return 0;
            }
            return 1;
        }
        if (b == 1) {
            MsgBox("检测次末站超限，请再尝试一次");
            continue;
        }
        MsgBox("检测次末站两次超限,间歇检测失败，程序自动执行测段作废，请重新观测此测段");
        SaveCheckEvent("C2", "次末站", h2);
        // Abandoning keeps a verified copy of everything observed before the
        // record file goes; declined, the line stays interrupted.
        SectionAbandon();
        return 0;
    }
    return 0;
}
