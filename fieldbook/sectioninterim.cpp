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
    if (!right) {
        FormatContent(buf, size, "", what, left->SaveToStr(), 0);
        return buf;
    }
    int n = FormatContent(buf, size, "左路线", what, left->SaveToStr(), 0);
    if (n >= 0 && n + 1 < size) {
        buf[n++] = '\n';
        FormatContent(buf + n, size - n, "右路线", what, right->SaveToStr(), 0);
    }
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
    SectionRecord next = *this;
    return StepBack(next, NewWrites(SectionWrites::Append), 0) > 0;
}

int LevelSection::StepBack(SectionRecord& next, SectionWrites& w, int endsInterim) {
    char text[96];
    qz_snprintf(text, sizeof text, "是否执行退一站功能？退一站将会作废%d测站", stationCount);
    if (MsgBox(text, MsgBoxOkCancel) == KeyEsc) return 0;
    if (!GetStation(stationCount)) {
        MsgBox("读取数据文件失败");
        return 0;
    }
    if (!info.GetInfo()) return 0;
    // The conditions just asked are the event's.
    next.info = info;
    int two = TwoLines();
    StationContent(content, sizeof content, "退站", station, two ? station2 : 0);

    // The station leaves the sums in the same commit that records the event.
    AddToSums(next, -1);
    next.stationCount -= 1;
    next.rollbackCount += 1;
    if (endsInterim) next.interim = 0;
    AddEvent(next, w, "B1 ", kNoParam, kNoParam, content, true, stationCount);
    if (!Commit(next, w)) return -1;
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

    // The interruption and its events ("RST" and "LST" of two lines) in one
    // commit.
    SectionRecord next = *this;
    next.lastHeight = last[0];
    next.prevHeight = prev[0];
    next.rightLastHeight = last[1];
    next.rightPrevHeight = prev[1];
    next.interim = 1;
    SectionWrites& w = NewWrites(SectionWrites::Append);
    if (two) AddEvent(next, w, "RST", last[1], prev[1], 0, true, stationCount);
    AddEvent(next, w, two ? "LST" : "ST", last[0], prev[0], 0, true, stationCount);
    if (!Commit(next, w)) return 0;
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

int LevelSection::AddCheckEvent(SectionRecord& next, SectionWrites& w, const char* mark,
                                const char* what, const double* h) const {
    int two = TwoLines();
    StationContent(content, sizeof content, what, station, two ? station2 : 0);
    return AddEvent(next, w, mark, h[0], two ? h[1] : kNoParam, content, true, stationCount);
}

// The check's events and what it decides (the interruption cleared, the
// roll-back, the abandoning) are one commit, made once the observer has
// decided: a cut before it leaves the line interrupted with nothing of the
// check recorded, and the check is made again from its start; a cut after
// it leaves the check done. Each event is put down, with its time, when its
// station has been observed again. When the observer leaves the check, or
// declines the roll-back or the abandoning, the events observed so far are
// committed by themselves and the line stays interrupted.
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
    SectionRecord next = *this;
    SectionWrites& w = NewWrites(SectionWrites::Append);
    AddCheckEvent(next, w, "C1", "末站", h);
    if (passed) {
        next.interim = 0;
        return Commit(next, w);
    }

    // The second-to-last station, twice at most.
    for (int b = 1; b <= 2; ++b) {
        double h2[2] = {0, 0};
        if (!ObserveAgain(stationCount - 2, b, "间歇检测次末站", h2)) {
            Commit(next, w);
            return 0;
        }
        InterimPrevVerdict verdict =
            InterimPrevCheck(h, h2, last, prev, lines, limit->interimLimit);
        if (verdict == InterimPrevAlone) {
            // The last station is not confirmed: it goes, and the line goes on
            // from the second-to-last. The event holds the station observed
            // again, so it is put down before the roll-back reads the last
            // one back.
            MsgBox("检测次末站成功，程序自动退一站，请从次末站继续观测");
            AddCheckEvent(next, w, "C2", "次末站", h2);
            int stepped = CheckTime() ? StepBack(next, w, 1) : 0;
            if (stepped == 0) Commit(next, w);
            return stepped > 0;
        }
        if (verdict == InterimPrevJoint) {
            MsgBox("联合检测合格");
            next.interim = 0;
            AddCheckEvent(next, w, "C2", "次末站", h2);
            return Commit(next, w);
        }
        if (b == 1) {
            MsgBox("检测次末站超限，请再尝试一次");
            continue;
        }
        MsgBox("检测次末站两次超限,间歇检测失败，程序自动执行测段作废，请重新观测此测段");
        AddCheckEvent(next, w, "C2", "次末站", h2);
        // Abandoning keeps a verified copy of everything observed before the
        // record file goes; declined, the line stays interrupted.
        if (ConfirmAbandon())
            AbandonWith(next, w);
        else
            Commit(next, w);
        return 0;
    }
    return 0;
}
