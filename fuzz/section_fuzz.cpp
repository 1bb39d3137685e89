// Fuzzes the section's resume (LoadStatsVar) and station reader (GetStation)
// with hostile state and record files. A real section of three stations is
// recorded once; each input then describes damage to its files:
//   byte 0 = mode
//     bit 0 set: the rest of the input is the whole state file;
//     otherwise: byte 1 = k, then k edits (offset 2 bytes LE, value) of the
//       state file; one byte m, then m edits of the record file; the rest is
//       appended to the record file. With bit 1 set the state file is then
//       made to describe the damaged record file (its length and check value
//       cover the record file without the appended rest), so that the
//       damage reaches the project-block reader and the station reader.
// Whatever the files hold, the resume must leave either no section or an
// open one with terminated texts, station objects and a record file of the
// length it describes; every station of it must read back or be refused.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "armiobase.h"
#include "codec.h"
#include "levelsection.h"
#include "levelstation.h"
#include "qzkeys.h"
#include "simos.h"
#include "../tests/whole_file.h"

namespace {

const char kProject[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n"
    "<项目 名称=\"P1\" 作业单位=\"一队\" 等级=\"国标二等\" 观测方式=\"往返测\" 观测员=\"甲\" "
    "记录员=\"乙\" 加密数据=\"\" >\n"
    "<标尺 标尺1编号=\"11\" 标尺2编号=\"22\" 标尺1常数=\"4687\" 标尺2常数=\"4787\" "
    "最小分划=\"0.5\" />\n<仪器 类型=\"Ni002\" 编号=\"7\" 检查2C=\"不检查\" 加常数=\"0\" "
    "读数精度=\"0.1mm\" 读数类型=\"输入读数\" />\n</项目>\n";

std::string root, baseState, baseRecord;

std::string Host(const char* name) { return root + "/" + name; }

void Put(const std::string& path, const std::string& content) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
}

void Boot() {
    simos::Config config;
    config.root = root;
    config.clock_frozen = true;
    std::string error;
    if (!simos::Start(config, &error)) abort();
    pda.SetScreen(160, 160);
    simos::SetKeyProvider([]() -> uint32_t { return KEY_RAW_ENTER; });
}

void Start() {
    char tmpl[] = "/tmp/qz_fuzz_section_XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    root = tmpl;
    Boot();
    _MkDir("dataszd");
    _MkDir("szdbak");
    Put(Host("lastprj.xml"), kProject);
    LevelProject project;
    if (!project.LoadLastProject()) abort();
    LevelSection s(&project);
    strcpy(s.filePath, "FUZZ0001");
    strcpy(s.startPoint, "BM1");
    strcpy(s.backStaffNo, "11");
    strcpy(s.frontStaffNo, "22");
    strcpy(s.sectionMark, "GO0");
    s.SyncSection();
    if (!s.CreateSection() || !s.BeginObservation()) abort();
    for (int n = 1; n <= 3; ++n) {
        s.station->backBasic = 12000 + n;
        s.station->backAux = 12002 + n;
        s.station->backDistance = 20;
        s.station->frontBasic = 11700;
        s.station->frontAux = 11703;
        s.station->frontDistance = 20.5;
        if (!s.AcceptStation()) abort();
        if (n == 2 && !s.SaveMsg("C1", 0.5, kNoParam, "<数据 标志=\"末站\">1 2</数据>", true))
            abort();
    }
    baseState = ReadWholeFile(Host("gb2dBN.tmp"));
    baseRecord = ReadWholeFile(Host("dataszd/FUZZ0001.szd"));
    if (baseState.size() < 16 || baseRecord.empty()) abort();
}

void Edit(std::string& file, const uint8_t*& p, const uint8_t* end, size_t count) {
    for (size_t i = 0; i < count && end - p >= 3 && !file.empty(); ++i, p += 3)
        file[(p[0] | p[1] << 8) % file.size()] = (char)p[2];
}

void CheckText(const char* text, size_t size) {
    if (strnlen(text, size) >= size) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        Start();
        started = true;
    }
    if (size < 1) return 0;
    std::string state = baseState, record = baseRecord, tail;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    if (data[0] & 1) {
        state.assign((const char*)p, end - p);
    } else {
        Edit(state, p, end, p < end ? *p++ : 0);
        Edit(record, p, end, p < end ? *p++ : 0);
        tail.assign((const char*)p, end - p);
        if (data[0] & 2) {
            // The trailer: length (4 bytes LE), then the check value.
            size_t at = state.size() - 6;
            uint32_t len = (uint32_t)record.size();
            for (int i = 0; i < 4; ++i) state[at + i] = (char)(len >> (8 * i));
            unsigned short crc = Crc16(0xFFFF, record.data(), record.size());
            state[at + 4] = (char)crc;
            state[at + 5] = (char)(crc >> 8);
        }
    }
    for (const char* folder : {"/szdbak", "/dataszd"}) {
        std::error_code ec;
        std::filesystem::remove_all(root + folder, ec);
        std::filesystem::create_directory(root + folder, ec);
    }
    Put(Host("gb2dBN.tmp"), state);
    Put(Host("dataszd/FUZZ0001.szd"), record + tail);

    LevelProject project;
    LevelSection s(&project);
    if (s.LoadStatsVar()) {
        if (s.state != SectionReady && s.state != SectionObserving) abort();
        if (!s.station || !s.station2 || s.stationCount < 0) abort();
        CheckText(s.startPoint, sizeof s.startPoint);
        CheckText(s.filePath, sizeof s.filePath);
        CheckText(s.backupPath, sizeof s.backupPath);
        CheckText(s.sectionMark, sizeof s.sectionMark);
        CheckText(s.info.temperature, sizeof s.info.temperature);
        if (ReadWholeFile(Host("dataszd/FUZZ0001.szd")).size() != s.recordLength) abort();
        int last = s.stationCount < 40 ? s.stationCount + 1 : 40;
        for (int n = 0; n <= last; ++n) s.GetStation(n);
    } else if (s.state != SectionNone || s.station) {
        abort();
    }
    return 0;
}
