// The section fixture of the field-book tests: a project loaded from
// "lastprj.xml", a section T0303A01 created and observing, stations accepted
// with readings set directly, and the helpers that read record lines and
// screens back.
#pragma once

#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codec.h"
#include "harness.h"
#include "levelsection.h"
#include "levelstation.h"
#include "screen_text.h"
#include "../whole_file.h"

namespace section_rig {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n";
const char kRecord[] = "dataszd/T0303A01.szd";

inline std::string Block(const std::string& mode) {
    return "<项目 名称=\"P1\" 作业单位=\"一队\" 等级=\"国标二等\" 观测方式=\"" + mode +
           "\" 观测员=\"甲\" 记录员=\"乙\" 加密数据=\"\" >\n"
           "<标尺 标尺1编号=\"11\" 标尺2编号=\"22\" 标尺1常数=\"4687\" 标尺2常数=\"4787\" "
           "最小分划=\"0.5\" />\n<仪器 类型=\"Ni002\" 编号=\"7\" 检查2C=\"不检查\" 加常数=\"0\" "
           "读数精度=\"0.1mm\" 读数类型=\"输入读数\" />\n</项目>\n";
}

inline std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

// Value of attribute `name` in a line, or "<none>".
inline std::string Attr(const std::string& line, const std::string& name) {
    size_t p = line.find(" " + name + "=\"");
    if (p == std::string::npos) return "<none>";
    p += name.size() + 3;
    return line.substr(p, line.find('"', p) - p);
}

// The plain text of an encoded attribute 加密数据.
inline std::string Decoded(const std::string& line) {
    char out[4096];
    if (base64_decode(Attr(line, "加密数据").c_str(), out, sizeof out, 0) < 0) return "<corrupt>";
    return out;
}

inline bool StartsWith(const std::string& s, const std::string& p) {
    return s.compare(0, p.size(), p) == 0;
}
inline bool EndsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Non-zero when some screen shows `text`, also when a message box wrapped
// it over several rows.
inline bool Shows(const sim::Run& run, const std::string& text) {
    for (const sim::Screen& s : run.screens) {
        std::string all;
        for (int row = 1; row <= s.text.rows; ++row) all += Trim(s.Line(row));
        if (all.find(text) != std::string::npos) return true;
    }
    return false;
}

inline std::string Dump(const sim::Run& run) {
    std::string all;
    for (size_t i = 0; i < run.screens.size(); ++i)
        all += "-- wait " + std::to_string(i) + "\n" + run.screens[i].Render();
    return all;
}

typedef std::vector<std::string> Texts;

class Section : public ::testing::Test {
  protected:
    sim::Harness h;
    LevelProject project;
    std::unique_ptr<LevelSection> section;

    void SetUp() override { Load("往返测"); }

    void Load(const std::string& mode) {
        Put("lastprj.xml", kDecl + Block(mode));
        h.Play("", [this] { return project.LoadLastProject(); });
        ASSERT_EQ(project.level, 2);
        project.limit.isCheckTime = 0;
        strcpy(project.limit.conditionFlags, "110000000");
        h.Play("", [] { return _MkDir("dataszd") + _MkDir("szdbak"); });
        section.reset(new LevelSection(&project));
    }

    void Put(const std::string& name, const std::string& content) {
        WriteWholeFile(h.Root() + "/" + name, content);
    }
    std::string Slurp(const std::string& name) { return ReadWholeFile(h.Root() + "/" + name); }
    bool Exists(const std::string& name) {
        struct stat st;
        return stat((h.Root() + "/" + name).c_str(), &st) == 0;
    }
    std::vector<std::string> Lines(const std::string& name) { return Split(Slurp(name), '\n'); }

    // Runs fn on the terminal, answering message boxes with `keys`.
    sim::Run Do(const std::function<int()>& fn, const std::string& keys = "") {
        return h.Play(keys, fn);
    }

    // A section T0303A01 from BM1, observing.
    void Create(const char* mark = "GO0") {
        LevelSection& s = *section;
        strcpy(s.filePath, "T0303A01");
        strcpy(s.startPoint, "BM1");
        strcpy(s.backStaffNo, "11");
        strcpy(s.frontStaffNo, "22");
        strcpy(s.sectionMark, mark);
        s.forward = 1;
        Do([&s] { return s.SyncSection(); });
        ASSERT_EQ(Do([&s] { return s.CreateSection(); }).result, 1);
        ASSERT_EQ(Do([&s] { return s.BeginObservation(); }).result, 1);
    }

    // Readings of a station around `base`.
    static void Set(LevelStation* st, long base, double backDist, double frontDist) {
        st->backBasic = base;
        st->backAux = base + 3;
        st->backUpper = base + 100;
        st->backLower = base - 100;
        st->backDistance = backDist;
        st->frontBasic = base - 40;
        st->frontAux = base - 38;
        st->frontUpper = base + 60;
        st->frontLower = base - 140;
        st->frontDistance = frontDist;
        st->stationError = 0;
        st->extraAttrs[0] = 0;
    }

    // Accepts stations until the section holds n.
    void Observe(int n) {
        LevelSection& s = *section;
        while (s.stationCount < n) {
            long base = 10000 + 37 * s.stationCount;
            Set(s.station, base, 20.0 + s.stationCount % 3, 20.5);
            Set(s.station2, base + 11, 21.0, 20.0);
            s.station2->frontBasic -= 20 + s.stationCount;
            s.station->staffTemperature = 21.5;
            ASSERT_EQ(Do([&s] { return s.AcceptStation(); }).result, 1);
        }
    }
};

// Keys that type the readings of `order` with Enter after each; v holds them
// in reading-index order.
inline std::string ReadingKeys(const char* order, const long* v) {
    std::string keys;
    for (const char* p = order; *p; ++p) keys += std::to_string(v[*p - '0']) + " Enter ";
    return keys;
}

}  // namespace section_rig
