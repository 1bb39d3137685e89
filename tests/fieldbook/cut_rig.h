// What the power-cut tests share: a project on a fresh flash, a simulated
// terminal started on it whose keys come from a queue (Enter once the queue
// is used up), and the keys of stations and conditions typed on the
// screens of the field book.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "armiobase.h"
#include "keyscript.h"
#include "levelsection.h"
#include "qzkeys.h"
#include "simos.h"

namespace cut_rig {

const char kProject[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n"
    "<项目 名称=\"P1\" 作业单位=\"一队\" 等级=\"国标二等\" 观测方式=\"往返测\" 观测员=\"甲\" "
    "记录员=\"乙\" 加密数据=\"\" >\n"
    "<标尺 标尺1编号=\"11\" 标尺2编号=\"22\" 标尺1常数=\"4687\" 标尺2常数=\"4787\" "
    "最小分划=\"0.5\" />\n<仪器 类型=\"Ni002\" 编号=\"7\" 检查2C=\"不检查\" 加常数=\"0\" "
    "读数精度=\"0.1mm\" 读数类型=\"输入读数\" />\n</项目>\n";
// Keys of the step now running; once they are used up every key is Enter.
inline std::deque<uint32_t> keys;
inline int idle = 0;  // Enters given since the last scripted key

inline void Keys(const std::string& script) {
    std::vector<uint32_t> raw;
    std::string error;
    if (!keyscript::Parse(script, &raw, &error)) abort();
    keys.assign(raw.begin(), raw.end());
    idle = 0;
}

inline uint32_t NextKey() {
    if (keys.empty()) {
        // A screen that Enter does not end: the script and the screens
        // disagree.
        if (++idle > 100) {
            fprintf(stderr, "power-cut runner: stuck at\n%s",
                    simos::RenderText(simos::Text()).c_str());
            abort();
        }
        return KEY_RAW_ENTER;
    }
    idle = 0;
    uint32_t k = keys.front();
    keys.pop_front();
    return k;
}

// A fresh terminal at `root`: the program's folders and the last project.
inline void Fresh(const std::string& root) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root + "/dataszd");
    std::filesystem::create_directories(root + "/szdbak");
    std::ofstream(root + "/lastprj.xml", std::ios::binary) << kProject;
}

// Starts the simulated terminal on `root` with a frozen clock; its keys come
// from the queue. False (with the reason in *error) when it cannot start.
inline bool Boot(const std::string& root, std::string* error) {
    simos::Config config;
    config.root = root;
    config.clock_frozen = true;
    if (!simos::ParseClock("2026-12-11 09:00:00", &config.clock_start)) return false;
    if (!simos::Start(config, error)) return false;
    pda.SetScreen(160, 160);
    keys.clear();
    idle = 0;
    simos::SetKeyProvider(NextKey);
    return true;
}

// Readings of station n in reading-index order as typed (the auxiliary
// readings with the staff constant of their staff: the staffs leapfrog).
inline void Readings(const LevelSection& s, int n, long* v) {
    long backConst = n % 2 ? s.backStaffConst : s.frontStaffConst;
    long frontConst = n % 2 ? s.frontStaffConst : s.backStaffConst;
    long back = 28000 + 20 * n, front = 19000 + 10 * n;
    const long typed[10] = {3000 + 2 * n, 2600 + 2 * n, back,  back + backConst,   0,
                            2100 + n,     1700 + n,     front, front + frontConst, 0};
    memcpy(v, typed, sizeof typed);
}

// The keys of station n on its screens, from the section menu's "水准观测":
// the temperature before stations 1, 6, 11, 16; at station 3 a restart with
// -1 after three readings; at station 7 an upper wire too high, refused and
// typed again (an error station); then -2 leaves the next station (or the
// next temperature form).
inline std::string StationKeys(const LevelSection& s, int n) {
    long v[10];
    Readings(s, n, v);
    const char* order = n % 2 ? "01275683" : "56720138";
    std::string k;
    if ((n - 1) % 5 == 0) k += "21.5 Enter 21.5 Enter ";
    bool restarted = n != 3;
    for (const char* p = order; *p; ++p) {
        int i = *p - '0';
        if (!restarted && p == order + 3) {
            k += "\"-1\" Enter Enter ";
            restarted = true;
            p = order - 1;
            continue;
        }
        if (n == 7 && i == 0) k += "7000 Enter Enter ";
        k += std::to_string(v[i]) + " Enter ";
    }
    return k + "\"-2\" Enter Enter";
}

// Keys of the conditions form: nine conditions asked, the temperature typed.
inline const std::string kConditions =
    "Enter \"+21.0\" Enter Enter Enter Enter Enter Enter Enter Enter ";

// The keys of station n observed again in an interim check; `off` moves
// the back staff's wires by as many units and its scale readings by ten
// times as many, which changes the height difference by off / 2 mm.
inline std::string AgainKeys(const LevelSection& s, int n, long off) {
    long v[10];
    Readings(s, n, v);
    v[0] += off;
    v[1] += off;
    v[2] += 10 * off;
    v[3] += 10 * off;
    std::string k;
    for (const char* p = n % 2 ? "01275683" : "56720138"; *p; ++p)
        k += std::to_string(v[*p - '0']) + " Enter ";
    return k;
}

// One observation of station n typed by hand in `order` (null: the
// station's own): 60 m sights when `far` (a river crossing), else 20 m;
// `shift` raises both back scale readings (0.05 mm of height difference
// each).
inline std::string ObservationKeys(const LevelSection& s, int n, bool far, long shift,
                                   const char* order = nullptr) {
    long backConst = n % 2 ? s.backStaffConst : s.frontStaffConst;
    long frontConst = n % 2 ? s.frontStaffConst : s.backStaffConst;
    long back = (far ? 20000 : 28000) + shift, front = far ? 13000 : 19000;
    const long v[10] = {far ? 2600 : 3000, far ? 1400 : 2600, back,  back + backConst,   0,
                        far ? 1900 : 2100, far ? 700 : 1700,  front, front + frontConst, 0};
    std::string k;
    if (!order) order = n % 2 ? "01275683" : "56720138";
    for (const char* p = order; *p; ++p) k += std::to_string(v[*p - '0']) + " Enter ";
    return k;
}

// Sets up a forward section `name` from BM1 (staff 11 at the back) and
// writes its head: 1 / 0 as CreateSection.
inline int CreateTestSection(LevelSection& s, const char* name) {
    strcpy(s.filePath, name);
    strcpy(s.startPoint, "BM1");
    strcpy(s.backStaffNo, "11");
    strcpy(s.frontStaffNo, "22");
    strcpy(s.sectionMark, "GO0");
    s.startLatitude = 39.54;
    s.startLongitude = 116.23;
    s.forward = 1;
    s.GetStaffConst();
    s.SyncSection();
    return s.CreateSection();
}

// The keys of an interim check whose last station is `last` off twice (see
// AgainKeys) and whose second-to-last is then `prev` off, once or (`twice`)
// twice.
inline std::string CheckKeys(const LevelSection& s, long last, long prev, bool twice) {
    std::string k = "Enter " + kConditions + AgainKeys(s, s.stationCount, last) + "Enter " +
                    AgainKeys(s, s.stationCount, last) + "Enter " +
                    AgainKeys(s, s.stationCount - 1, prev);
    if (twice) k += "Enter " + AgainKeys(s, s.stationCount - 1, prev);
    return k;
}

// The keys of a river crossing as station n, observed twice 1.2 mm apart.
inline std::string RiverKeys(const LevelSection& s, int n) {
    return "Enter " + kConditions + ObservationKeys(s, n, true, 0) +
           ObservationKeys(s, n, true, 24);
}

// The keys of a mark tie with mark bm7, observed twice 0.5 mm apart in the
// mark order.
inline std::string MarkTieKeys(const LevelSection& s) {
    return "Enter \"bm7\" Enter " + kConditions +
           ObservationKeys(s, s.stationCount + 1, false, 0, "01275683") +
           ObservationKeys(s, s.stationCount + 1, false, 10, "01275683");
}

inline std::string Attr(const std::string& line, const std::string& name) {
    size_t p = line.find(" " + name + "=\"");
    if (p == std::string::npos) return "<none>";
    p += name.size() + 3;
    return line.substr(p, line.find('"', p) - p);
}

}  // namespace cut_rig
