// Fuzzes the section's resume (LoadStatsVar), its station reader
// (GetStation) and the operations on a resumed section (a roll-back, the
// end, the abandoning) with hostile state and record files. A real section
// of three stations and a roll-back is recorded once; each input then
// describes damage to its files:
//   byte 0 = mode
//     bit 0 set: the rest of the input is the whole state file;
//     otherwise: byte 1 = k, then k edits (offset 2 bytes LE, value) of the
//       state file; one byte m, then m edits of the record file; the rest is
//       appended to the record file. With bit 1 set the state file is then
//       made to describe the damaged record file (its length and check value
//       cover the record file without the appended rest, no operation in
//       progress), so that the damage reaches the record's checks, the
//       project-block reader and the station reader; with bit 2 set the
//       state file's own check value is made again, so that edits of the
//       state reach its range checks.
//     bits 4-5: what the observer does on a resumed section: nothing, a
//       roll-back, the end, the abandoning.
// Whatever the files hold, the resume must leave either no section or an
// open one with terminated texts, station objects and a record file of the
// length it describes; every station of it must read back or be refused;
// an operation on it must leave the record file the length the state
// describes, or a closed section with its summary (ended: with its backup;
// abandoned: with its copy and no record file).
//
// The flash root lies in /dev/shm where there is one: the files the OS
// keeps are then in memory.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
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

// Keys: those queued, then Enter.
std::deque<uint32_t> queued;
uint32_t NextKey() {
    if (queued.empty()) return KEY_RAW_ENTER;
    uint32_t k = queued.front();
    queued.pop_front();
    return k;
}

// The keys of a roll-back: confirmed, the conditions with a temperature
// typed (an empty one is refused).
void QueueRollBack() {
    queued.clear();
    queued.push_back(KEY_RAW_ENTER);
    queued.push_back(KEY_RAW_ENTER);
    for (const char* c = "+21.0"; *c; ++c) queued.push_back(0x100u | (unsigned char)*c);
    for (int i = 0; i < 8; ++i) queued.push_back(KEY_RAW_ENTER);
}

void Boot() {
    simos::Config config;
    config.root = root;
    config.clock_frozen = true;
    // Inside the observation windows of the section's start point.
    if (!simos::ParseClock("2026-12-11 09:00:00", &config.clock_start)) abort();
    std::string error;
    if (!simos::Start(config, &error)) abort();
    pda.SetScreen(160, 160);
    simos::SetKeyProvider(NextKey);
}

void Start() {
    std::error_code ec;
    std::string tmpl = std::filesystem::is_directory("/dev/shm", ec)
                           ? "/dev/shm/qz_fuzz_section_XXXXXX"
                           : "/tmp/qz_fuzz_section_XXXXXX";
    if (!mkdtemp(&tmpl[0])) abort();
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
    s.startLatitude = 39.54;
    s.startLongitude = 116.23;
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
    // A roll-back of the third station and the third again: a "B1 " whose
    // content the resume takes away from the sums.
    QueueRollBack();
    if (!s.RollBackStation() || !s.AcceptStation()) abort();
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

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// An operation on the resumed section (every question answered with Enter)
// and what it must leave.
void Operate(LevelSection& s, int op) {
    std::string record = Host("dataszd/FUZZ0001.szd");
    int stations = s.stationCount;
    if (op == 1) {
        QueueRollBack();
        s.RollBackStation();
        if (s.stationCount != stations && s.stationCount != stations - 1) abort();
    } else if (op == 2) {
        s.FinishSection();
    } else if (op == 3) {
        s.DiscardSection();
    }
    if (s.state != SectionNone) {
        if (ReadWholeFile(record).size() != s.recordLength) abort();
    } else if (op == 2) {
        std::string closed = ReadWholeFile(record);
        if (!EndsWith(closed, "</测段>")) abort();
        if (ReadWholeFile(Host("szdbak/FUZZ0001.szd")) != closed) abort();
    } else if (op == 3 && std::filesystem::exists(record)) {
        // Kept only when its copy could not be made: closed all the same.
        if (!EndsWith(ReadWholeFile(record), "</测段>")) abort();
    }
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
        size_t record8 = 8 + ((unsigned char)state[6] | (unsigned char)state[7] << 8);
        if ((data[0] & 2) && state.size() >= record8) {
            // The record's last fields: the record file's length (4 bytes
            // LE) and check value; then no operation in progress.
            uint32_t len = (uint32_t)record.size();
            for (int i = 0; i < 4; ++i) state[record8 - 6 + i] = (char)(len >> (8 * i));
            unsigned short crc = Crc16(0xFFFF, record.data(), record.size());
            state[record8 - 2] = (char)crc;
            state[record8 - 1] = (char)(crc >> 8);
            state.resize(record8);
            state.append(33, '\0');
            state.append(2, '\0');
        }
        if ((data[0] & 6) && state.size() >= 2) {
            unsigned short check = Crc16(0xFFFF, state.data(), state.size() - 2);
            state[state.size() - 2] = (char)check;
            state[state.size() - 1] = (char)(check >> 8);
        }
    }
    for (const char* folder : {"/szdbak", "/dataszd"}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(root + folder, ec))
            std::filesystem::remove_all(e.path(), ec);
    }
    std::filesystem::remove(Host("gb2dBN.tmp.tmp"));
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
        int last = s.stationCount < 5 ? s.stationCount + 1 : 5;
        for (int n = 0; n <= last; ++n) s.GetStation(n);
        Operate(s, (data[0] >> 4) & 3);
    } else if (s.state != SectionNone || s.station) {
        abort();
    }
    return 0;
}
