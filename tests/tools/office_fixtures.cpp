// Writes the files the office tool is tested on, made by the field book
// itself on the simulated terminal:  office_fixtures DIR
//
// DIR/dataszd/ then holds
//   FWD12001.szd  forward run BM1 -> BM2, complete: a station with a point
//                 name, events of every mark, an interruption, night mode
//                 and back and a roll-back made by the section's own
//                 operations
//   BAK21001.szd  its return run BM2 -> BM1, inside the second-order limit
//   FWD23001.szd  forward run BM2 -> BM3, complete
//   BAK32001.szd  its return run BM3 -> BM2, outside the limit
//   OPEN0001.szd  a section still being observed (three stations)
//   DROP00010     the abandon copy of a section given up after two stations
//   TWOL0001.szd  a two-line section of two stations
//   BM100001.ud   an upper/lower-mark result
// and DIR/I2612111.ij with its protected copy I2612111.jm.
//
// A made-up network of a third-order project, every section of two
// stations of 40 m (0.08 km) observed forward and back (the return runs
// 0.1 mm longer or shorter), each station +-2.025 mm:
//   NETAB001/NETBA001  A -> B  +4.05 mm, and NETAB002 A -> B observed again
//                      (RG1, +4.15 mm) after NETAB001
//   NETBC001/NETCB001  B -> C  +4.05 mm
//   NETCA001/NETAC001  C -> A  -4.05 mm: the loop A B C closes with +4.05 mm
//   NETCD001/NETDC001  C -> D  +4.05 mm
//   NETED001/NETDE001  E -> D  +4.05 mm: a second line meeting the first at D
//   NETFG001/NETGF001  F -> G  +4.05 mm: apart from the rest (a gap)
// and a pair of a project with limits of its own (grade 自定义):
//   OWN12001/OWN21001  BM1 -> BM2, the limit set named "四等水准";
//   ODD12001/ODD21001  BM1 -> BM2, the limit set named "本单位".
#include <stdio.h>
#include <string.h>

#include <string>

#include "harness.h"
#include "ijiaocheck.h"
#include "levelproject.h"
#include "levelsection.h"
#include "levelstation.h"
#include "utils.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n";

// A project block of `grade`; a limit record named `limits` when given.
std::string Block(const char* mode, const char* grade, const char* limits) {
    return std::string("<项目 名称=\"P1\" 作业单位=\"一队\" 等级=\"") + grade + "\" 观测方式=\"" +
           mode +
           "\" 观测员=\"甲\" 记录员=\"乙\" 加密数据=\"\" >\n"
           "<标尺 标尺1编号=\"11\" 标尺2编号=\"22\" 标尺1常数=\"4687\" 标尺2常数=\"4787\" "
           "最小分划=\"0.5\" />\n<仪器 类型=\"Ni002\" 编号=\"7\" 检查2C=\"不检查\" 加常数=\"0\" "
           "读数精度=\"0.1mm\" 读数类型=\"输入读数\" />\n" +
           (limits ? std::string("<限差 名称=\"") + limits + "\" />\n" : std::string()) +
           "</项目>\n";
}

int failures = 0;

void Expect(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "office_fixtures: %s failed\n", what);
        ++failures;
    }
}

// Readings of one station: with `back` the height difference is
// +0.002025 m, otherwise the staffs stand the other way round (-0.002025 m);
// `offset` reading units more on the front staff take 0.000050 m each off.
void Set(LevelStation* st, long base, bool back, long offset = 0) {
    long high = base, low = base - 40;
    st->backBasic = back ? high : low;
    st->backAux = back ? high + 3 : low + 2;
    st->frontBasic = (back ? low : high) + offset;
    st->frontAux = (back ? low + 2 : high + 3) + offset;
    st->backUpper = st->backBasic + 200;
    st->backLower = st->backBasic - 200;
    st->frontUpper = st->frontBasic + 210;
    st->frontLower = st->frontBasic - 190;
    st->backDistance = 20.0;
    st->frontDistance = 20.0;
    st->staffTemperature = 21.5;
    st->stationError = 0;
    st->extraAttrs[0] = 0;
}

class Maker {
  public:
    explicit Maker(const std::string& root) {
        sim::Options o;
        o.root = root;
        h.reset(new sim::Harness(o));
        Do([] { return _MkDir("dataszd") + _MkDir("szdbak"); });
    }

    int Do(const std::function<int()>& fn) { return h->Play("", fn).result; }

    void Put(const std::string& name, const std::string& content) {
        FILE* f = fopen((h->Root() + "/" + name).c_str(), "wb");
        if (!f) return;
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }

    // Loads a project of `mode` and `grade` and opens section `name` from `start`.
    void Open(const char* mode, const char* name, const char* start, const char* mark,
              const char* grade = "国标二等", const char* limits = nullptr) {
        Put("lastprj.xml", kDecl + Block(mode, grade, limits));
        project.reset(new LevelProject);
        Expect(Do([this] { return project->LoadLastProject(); }), "project");
        project->limit.isCheckTime = 0;
        strcpy(project->limit.conditionFlags, "111111111");
        strcpy(project->limit.conditionRecord, "全部记录");
        section.reset(new LevelSection(project.get()));
        LevelSection& s = *section;
        strcpy(s.filePath, name);
        strcpy(s.startPoint, start);
        strcpy(s.backStaffNo, "11");
        strcpy(s.frontStaffNo, "22");
        strcpy(s.sectionMark, mark);
        s.forward = mark[0] == 'G' || mark[1] == 'G';
        Do([&s] { return s.SyncSection(); });
        strcpy(s.info.image, "0清晰、稳定");
        strcpy(s.info.temperature, "+12.5");
        strcpy(s.info.weather, "0晴");
        strcpy(s.info.cloud, "1云量0级");
        strcpy(s.info.sunDirection, "*无太阳");
        strcpy(s.info.windSpeed, "*无风");
        strcpy(s.info.windDirection, "*无风");
        strcpy(s.info.road, "2土路");
        strcpy(s.info.soil, "2实土");
        Expect(Do([&s] { return s.CreateSection(); }), "head");
        Expect(Do([&s] { return s.BeginObservation(); }), "start event");
    }

    void Station(bool back, long offset = 0, const char* point = nullptr) {
        LevelSection& s = *section;
        long base = 12000 + 37 * s.stationCount;
        Set(s.station, base, back, offset);
        Set(s.station2, base + 11, back, offset + 2);
        if (point) snprintf(s.station->extraAttrs, 64, " 点名=\"%s\"", point);
        Expect(Do([&s] { return s.AcceptStation(); }), "station");
    }

    void Event(const char* mark, double p1, double p2, const char* content) {
        LevelSection& s = *section;
        Expect(Do([&] { return s.SaveMsg(mark, p1, p2, content, true); }), mark);
    }

    // A content of the station object's record text, as the special
    // operations write it.
    std::string Data(const char* flag, LevelStation* st) {
        return std::string("<数据 标志=\"") + flag + "\">" + st->SaveToStr() + "</数据>";
    }

    // A content of both station objects (river crossing, mark tie).
    std::string Both(const char* flag) {
        std::string first = section->station->SaveToStr();
        return std::string("<数据 标志=\"") + flag + "\">" + first + " " +
               section->station2->SaveToStr() + "</数据>";
    }

    // Runs a special operation of the section menu: confirmed, the
    // conditions form accepted with a temperature typed in, the message (if
    // it shows one) acknowledged. 1 when it returned 1.
    int Special(const std::function<int()>& operation, bool message = true) {
        std::string keys = "Enter Enter \"+12.5\" Enter";
        for (int k = 0; k < (message ? 9 : 8); ++k) keys += " Enter";
        sim::Run run = h->Play(keys, operation);
        return run.result == 1 && !run.exhausted;
    }

    // The last station taken back with the section's roll-back.
    void RollBack() {
        LevelSection& s = *section;
        int before = s.stationCount;
        Expect(Special([&s] { return s.RollBackStation(); }) && s.stationCount == before - 1,
               "roll-back");
    }

    // The line interrupted ("ST"); the check on resumption is written below
    // as its events, and the interruption then cleared.
    void Interrupt() {
        LevelSection& s = *section;
        Expect(Special([&s] { return s.Interim(); }) && s.interim == 1, "interruption");
    }

    void Finish(const char* end) {
        LevelSection& s = *section;
        strcpy(s.endPoint, end);
        Expect(Do([&s] { return s.FinishSection(); }), "end");
    }

    std::unique_ptr<sim::Harness> h;
    std::unique_ptr<LevelProject> project;
    std::unique_ptr<LevelSection> section;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: office_fixtures DIR\n");
        return 2;
    }
    Maker m(argv[1]);

    // Forward BM1 -> BM2 with events of every mark.
    m.Open("往返测", "FWD12001", "BM1", "GO0");
    LevelSection* s = m.section.get();
    m.Station(true);
    m.Event("CD", kNoParam, kNoParam, nullptr);
    m.Station(true, 0, "P7");
    m.Station(true);
    m.Interrupt();
    m.Event("C1", s->station->GetHeight(), kNoParam, m.Data("末站", s->station).c_str());
    m.Event("C2", s->station->GetHeight(), kNoParam, m.Data("次末站", s->station).c_str());
    s->interim = 0;
    Expect(m.Special([s] { return s->ChangeNightMode(); }, false) && s->nightMode == 1, "night");
    Expect(m.Special([s] { return s->ChangeNightMode(); }, false) && s->nightMode == 0, "day");
    m.Station(true, 30);  // a bad station, taken back and observed again
    m.RollBack();
    m.Station(true);
    m.Event("TR", s->station->GetHeight(), kNoParam, m.Both("短跨河").c_str());
    m.Event("UD", 0.00123, kNoParam, m.Both("上下标志").c_str());
    char point[] = "BM100001";
    Expect(m.Do([s, &point] { return s->SaveUdFile(point, 0.00123); }), "mark file");
    m.Event("IC", -0.97, kNoParam, nullptr);
    m.Finish("BM2");

    // Its return run: 0.4 mm from the forward run.
    m.Open("往返测", "BAK21001", "BM2", "BK0");
    for (int k = 0; k < 4; ++k) m.Station(false, 2);
    m.Finish("BM1");

    // Forward BM2 -> BM3 and a return 2.0 mm off (limit 4 sqrt(0.16) = 1.6 mm).
    m.Open("往返测", "FWD23001", "BM2", "GO0");
    for (int k = 0; k < 4; ++k) m.Station(true);
    m.Finish("BM3");
    m.Open("往返测", "BAK32001", "BM3", "BK0");
    for (int k = 0; k < 4; ++k) m.Station(false, 10);
    m.Finish("BM2");

    // Abandoned after two stations; open with three.
    m.Open("往返测", "DROP0001", "BM3", "GO0");
    m.Station(true);
    m.Station(true);
    Expect(m.Do([&m] { return m.section->DiscardSection(); }), "abandon");
    m.Open("往返测", "OPEN0001", "BM3", "GO0");
    for (int k = 0; k < 3; ++k) m.Station(true);

    // Two lines.
    m.Open("左右路线", "TWOL0001", "BM5", "GO0");
    m.Station(true);
    m.Station(true);
    m.Finish("BM6");

    // The network: each section forward, then back.
    struct Net {
        const char *forward, *back, *from, *to, *mark;
        bool up;  // forward heights positive
        long offset;
    } net[] = {{"NETAB001", "NETBA001", "A", "B", "GO0", true, 0},
               {"NETBC001", "NETCB001", "B", "C", "GO0", true, 0},
               {"NETCA001", "NETAC001", "C", "A", "GO0", false, 0},
               {"NETCD001", "NETDC001", "C", "D", "GO0", true, 0},
               {"NETED001", "NETDE001", "E", "D", "GO0", true, 0},
               {"NETFG001", "NETGF001", "F", "G", "GO0", true, 0},
               {"NETAB002", nullptr, "A", "B", "RG1", true, -1}};
    for (const Net& n : net) {
        m.Open("往返测", n.forward, n.from, n.mark, "国标三等");
        m.Station(n.up, n.offset);
        m.Station(n.up, n.offset);
        m.Finish(n.to);
        if (!n.back) continue;
        m.Open("往返测", n.back, n.to, "BK0", "国标三等");
        m.Station(!n.up, 1);
        m.Station(!n.up, 1);
        m.Finish(n.from);
    }
    // Projects with their own limits.
    const char* const own[][3] = {{"OWN12001", "OWN21001", "四等水准"},
                                  {"ODD12001", "ODD21001", "本单位"}};
    for (const auto& o : own) {
        m.Open("往返测", o[0], "BM1", "GO0", "自定义", o[2]);
        m.Station(true);
        m.Station(true);
        m.Finish("BM2");
        m.Open("往返测", o[1], "BM2", "BK0", "自定义", o[2]);
        m.Station(false, 1);
        m.Station(false, 1);
        m.Finish("BM1");
    }

    // An i-angle result with its protected copy.
    IAngleCheck c = {};
    c.nearDist = 10;
    c.farDist = 50;
    const long readings[kIAngleAll] = {12000, 12001, 12002, 12003, 11000, 11001, 11002, 11003,
                                       12100, 12101, 12102, 12103, 11090, 11091, 11092, 11093};
    memcpy(c.readings, readings, sizeof readings);
    IAngleCompute(c, 0.5, 10);
    LevelProject& p = *m.project;
    Expect(m.Do([&] {
        return IAngleWriteFile("I2612111.ij", c, p, "202612110900") && makejmfile("I2612111.ij");
    }),
           "i-angle file");
    return failures ? 1 : 0;
}
