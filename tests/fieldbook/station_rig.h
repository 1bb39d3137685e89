// A project, a section and a station for the station tests: second-order
// limits, manual entry (staff division 0.5 mm, precision 0.1 mm, so 0.05 mm
// per reading unit) or a digital level (1.0 mm, 0.01 mm), time check off.
#pragma once

#include <string.h>

#include <memory>
#include <string>

#include "harness.h"
#include "levelsection.h"
#include "levelstation.h"

struct StationRig {
    enum Kind { kManual, kDigital };
    static const long kBackConst = 60650;
    static const long kFrontConst = 59350;

    LevelProject project;
    LevelSection section;
    std::unique_ptr<LevelStation> station;

    explicit StationRig(Kind kind = kManual, const char* order = "aBFFB", bool direct = false,
                        bool check2C = false)
        : section(&project) {
        bool manual = kind == kManual;
        project.level = LevelSecond;
        strcpy(project.instrument.readType, manual ? "输入读数" : "数字读数");
        project.instrument.readTypeCode = GbkCharCode(project.instrument.readType);
        project.instrument.precision = manual ? 0.1 : 0.01;
        project.instrument.precisionInv = 1 / project.instrument.precision;
        project.instrument.isCheck2C = check2C ? 1 : 0;
        project.staff.division = manual ? 0.5 : 1.0;
        project.limit.SetLevel(LevelSecond, project.staff.division,
                               project.instrument.readTypeCode);
        strcpy(project.limit.checkTime, "否");
        strcpy(project.limit.readOrder, order);
        strcpy(project.limit.distanceMode, direct ? "直读" : "上下丝");
        project.limit.InitFlag();
        section.forward = 1;
        section.backStaffConst = kBackConst;
        section.frontStaffConst = kFrontConst;
        Remake();
    }

    // A new station after the settings changed.
    void Remake() { station.reset(new LevelStation(&project, &section)); }
};

// Every text some screen of the run showed, row by row, in one string.
inline std::string AllText(const sim::Run& run) {
    std::string all;
    for (const sim::Screen& s : run.screens)
        for (int row = 1; row <= s.text.rows; ++row) all += s.Line(row) + "\n";
    for (int row = 1; row <= run.final.text.rows; ++row) all += run.final.Line(row) + "\n";
    return all;
}

// GBK text readable in a failure message.
inline std::string U(const std::string& gbk) { return simos::GbkToUtf8(gbk); }

inline bool Shows(const sim::Run& run, const std::string& text) {
    return AllText(run).find(text) != std::string::npos;
}
