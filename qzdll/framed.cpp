#include "framed.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "frame.h"
#include "opcontext.h"
#include "paths.h"
#include "pc_debug.h"
#include "pc_path.h"
#include "qzdll.h"
#include "transport.h"

namespace qz {

int g_BlockSize = 512;

namespace {

constexpr char kFlash[] = "/FLASH/";
constexpr int kClockChars = 16;

std::atomic<bool> g_pending{false};
std::atomic<int> g_last_end{0};
std::string g_dir_list;  // make or remove directories: the upper-cased list
std::string g_dir_path;  // the current directory path
char g_clock[kClockChars + 1];
uint8_t g_answer[kFrameOutSize];

void CloseFile() {
    if (g_Op.file) std::fclose(g_Op.file);
    g_Op.file = nullptr;
}

void Step(pc::Hwnd h, intptr_t value);

// Sends a frame that the terminal answers; the watchdog runs from now.
void SendExpectingAnswer(pc::Hwnd h, uint8_t command, const void* payload, size_t length) {
    ResetFrameReceiver();
    int sent = SendFrame(command, payload, length);
    size_t frame = length > 0 ? length + 7 : 5;
    if (g_LinkMode == 0 ? sent == 0 : sent == static_cast<int>(frame)) {
        g_pending = true;
        if (g_LinkMode == 0) EnableRead();
    }
    pc::SetTimer(h, kTimerWatchdog, kTimerWatchdogMs);
}

void End(pc::Hwnd h, intptr_t value) {
    pc::KillTimer(h, kTimerWatchdog);
    pc::KillTimer(h, kTimerStep);
    g_pending = false;
    pc::EndDialog(h, value);
}

// The next path of a directory list from the read position (kept in the
// ask-overwrite field); false at the end. Empty items are passed over.
bool NextDirPath() {
    OpContext& op = g_Op;
    while (static_cast<size_t>(op.ask_overwrite) < g_dir_list.size()) {
        size_t pos = static_cast<size_t>(op.ask_overwrite);
        size_t semi = g_dir_list.find(';', pos);
        if (semi == std::string::npos) semi = g_dir_list.size();
        std::string item = g_dir_list.substr(pos, semi - pos);
        op.ask_overwrite = static_cast<int>(std::min(semi + 1, g_dir_list.size()));
        if (item.empty()) continue;
        g_dir_path = item.find(kFlash) != std::string::npos ? item : kFlash + item;
        return true;
    }
    return false;
}

// The header of command 3 for the current item; false when the PC file
// cannot be examined.
bool BuildHeader(const std::string& pc_path, const std::string& hc_path, uint32_t size,
                 std::vector<uint8_t>* header) {
    pc::FileTimes t;
    if (!pc::GetFileTimes(pc_path, &t)) return false;
    header->assign(13, 0);
    (*header)[0] = 'F';
    for (int i = 0; i < 4; ++i) {
        (*header)[1 + i] = static_cast<uint8_t>(t.write >> (8 * i));
        (*header)[5 + i] = static_cast<uint8_t>(t.create >> (8 * i));
        (*header)[9 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    size_t slash = hc_path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : hc_path.substr(0, slash + 1);
    std::string name =
        ShortenedName(slash == std::string::npos ? hc_path : hc_path.substr(slash + 1));
    header->insert(header->end(), dir.begin(), dir.end());
    header->insert(header->end(), name.begin(), name.end());
    header->push_back(0);
    return header->size() <= static_cast<size_t>(kFramePayloadMax);
}

void StepSendHeader(pc::Hwnd h) {
    OpContext& op = g_Op;
    pc::DebugOutput("\nExBasePcToHcName\n");
    CloseFile();
    std::string path = pc::FindPath(op.pc_paths[op.item_index]);
    op.file = std::fopen(path.c_str(), "rb");
    long long size = -1;  // wider than a 32-bit long, to hold the 4 GB limit
    if (op.file && std::fseek(op.file, 0, SEEK_END) == 0) size = std::ftell(op.file);
    std::vector<uint8_t> header;
    if (size < 0 || size > 0xFFFFFFFFLL || std::fseek(op.file, 0, SEEK_SET) != 0 ||
        !BuildHeader(path, op.hc_paths[op.item_index], static_cast<uint32_t>(size), &header)) {
        CloseFile();
        return End(h, kFrPcFile);
    }
    op.total = static_cast<uint32_t>(size);
    op.done = 0;
    op.face.ShowTotal(op.total);
    SendExpectingAnswer(h, kCmdFileHeader, header.data(), header.size());
}

void StepBlock(pc::Hwnd h, intptr_t value) {
    OpContext& op = g_Op;
    if (value < 0) return End(h, value);
    op.face.ShowProgress(op.done, static_cast<int>(value));
    if (op.file == nullptr) return End(h, kFrNoAnswer);  // an answer out of order
    uint8_t block[kFramePayloadMax];
    size_t n =
        std::fread(block, 1, static_cast<size_t>(std::min(g_BlockSize, kFramePayloadMax)), op.file);
    if (n > 0) {
        op.done += static_cast<uint32_t>(n);
        pc::DebugOutput("\nExSendFile\n");
        SendExpectingAnswer(h, kCmdFileBlock, block, n);
    } else {
        pc::DebugOutput("\nExSendFile END\n");
        op.state = FrAwaitEndAck;
        CloseFile();
        SendExpectingAnswer(h, kCmdFileEnd, nullptr, 0);
    }
}

void Step(pc::Hwnd h, intptr_t value) {
    OpContext& op = g_Op;
    switch (op.state) {
        case FrSendHeader:
            return StepSendHeader(h);
        case FrAwaitBlockAck:
            return StepBlock(h, value);
        case FrAwaitEndAck:
            if (value < 0) return End(h, value);
            ++op.item_index;
            pc::SendMessage(h, WM_OP_NEXT, 0, 0);
            return;
        case FrSendClockRequest:
            return SendExpectingAnswer(h, kCmdReadClock, nullptr, 0);
        case FrClockAnswered:
            return End(h, value);
        case FrSendMkdir:
            return SendExpectingAnswer(h, kCmdMkdir, g_dir_path.data(), g_dir_path.size());
        case FrSendRmdir: {
            std::string p = g_dir_path + '\n';
            return SendExpectingAnswer(h, kCmdRmdir, p.data(), p.size());
        }
        case FrMkdirAnswered:
        case FrRmdirAnswered:
            if (value < 0) return End(h, value);
            pc::SendMessage(h, WM_OP_NEXT, 0, 0);
            return;
        default:
            pc::DebugOutput("\n OldType default\n");
            pc::SendMessage(h, WM_OP_FINISH, 0, 0);
    }
}

// Runs the answer handler of the current state; the value for the step.
intptr_t Answer(int n) {
    OpContext& op = g_Op;
    int command = n >= 0 ? g_answer[0] : -1;
    switch (op.state) {
        case FrSendHeader:
            op.state = FrAwaitBlockAck;
            return command == kCmdAccepted ? 0 : kFrNoAnswer;
        case FrAwaitBlockAck:
            if (command == kCmdAccepted) return ProgressPercent(op.done, op.total);
            CloseFile();
            return kFrBlockRefused;
        case FrAwaitEndAck:
            return command == kCmdDone ? 0 : kFrEndRefused;
        case FrSendClockRequest:
            // A wrong answer ends the read as well, rather than asking again.
            op.state = FrClockAnswered;
            if (command != kCmdClockText || n < kClockChars) return kFrEndRefused;
            std::memcpy(g_clock, g_answer + 1, kClockChars);
            g_clock[kClockChars] = '\0';
            SendFrame(kCmdDone, nullptr, 0);  // no answer follows
            return 0;
        case FrSendMkdir:
            op.state = FrMkdirAnswered;
            return command == kCmdDone ? 0 : kFrMkdirRefused;
        case FrSendRmdir:
            op.state = FrRmdirAnswered;
            return command == kCmdDone ? 0 : kFrRmdirRefused;
    }
    return kFrNoAnswer;
}

void OnLinkData(pc::Hwnd h, intptr_t length) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\nOn_Receive_length:%d,\n", static_cast<int>(length));
    pc::DebugOutput(buf);
    if (!g_pending) {
        // Nothing was asked (a late or second notice of bytes already
        // taken): the watchdog keeps running.
        pc::DebugOutput("\nnotice without a question ignored");
        return;
    }
    pc::KillTimer(h, kTimerWatchdog);
    if (g_LinkMode == 0 && length <= 0) {
        // The reader's read ended without a byte: the terminal is silent.
        g_pending = false;
        return End(h, kFrNoAnswer);
    }
    int n = ReceiveFrame(g_answer);
    if (n == kFrameMore) {
        // The answer continues in the next USB read: take that one too.
        EnableRead();
        pc::SetTimer(h, kTimerWatchdog, kTimerWatchdogMs);
        return;
    }
    if (n < 0) {
        std::snprintf(buf, sizeof buf, "\nbad frame %d", n);
        pc::DebugOutput(buf);
    }
    g_pending = false;
    intptr_t value = Answer(n);
    pc::SendMessage(h, WM_OP_STEP, 0, value);
}

void OnNext(pc::Hwnd h) {
    OpContext& op = g_Op;
    if (op.item_index >= op.item_count) {
        op.item_index = 0;
        return End(h, kFrOk);
    }
    switch (op.type) {
        case kOpSend:
            op.state = FrSendHeader;
            op.face.ShowNames(op.pc_paths[op.item_index], op.hc_paths[op.item_index], false);
            break;
        case kOpGetTime:
            op.state = FrSendClockRequest;
            break;
        case kOpMkdir:
        case kOpRmdir:
            op.state = op.type == kOpMkdir ? FrSendMkdir : FrSendRmdir;
            if (!NextDirPath()) return End(h, kFrOk);
            break;
    }
    pc::SetTimer(h, kTimerStep, kTimerStepMs);
}

void FramedDialog(pc::Hwnd h, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    OpContext& op = g_Op;
    switch (msg) {
        case pc::kMsgInitDialog:
            op.dialog = h;
            op.item_index = 0;
            op.face = ProgressFace();
            if (op.type == kOpSend) op.face.Build(op.type, "HU", h);
            g_UsbLink.notify_window = h;
            g_Com.notify_window = h;
            pc::SetTimer(h, kTimerNext, kTimerNextMs);
            break;
        case pc::kMsgTimer:
            pc::KillTimer(h, static_cast<int>(wparam));
            if (wparam == kTimerStep) pc::SendMessage(h, WM_OP_STEP, 0, 0);
            if (wparam == kTimerWatchdog) End(h, kFrNoAnswer);
            if (wparam == kTimerNext) pc::SendMessage(h, WM_OP_NEXT, 0, 0);
            break;
        case WM_OP_NEXT:
            OnNext(h);
            break;
        case WM_OP_STEP:
            Step(h, lparam);
            break;
        case WM_LINK_DATA:
            OnLinkData(h, lparam);
            break;
        case WM_OP_FINISH:
            End(h, kFrOk);
            break;
        case pc::kMsgDestroy:
            CloseFile();
            g_pending = false;
            g_UsbLink.notify_window = 0;
            g_Com.notify_window = 0;
            op.face.Finish();
            op.dialog = 0;
            break;
    }
}

// Opens the link, fills the context, runs the dialog and closes the link.
template <typename Fill>
int Run(int port, int baud, int type, Fill fill) {
    std::lock_guard<std::mutex> one_at_a_time(g_OpMutex);
    int mode = OpenPort(port, baud);
    if (mode < 0) return 2;
    g_BlockSize = mode == 0 ? 120 : 512;
    OpContext& op = g_Op;
    op.type = type;
    op.item_count = 1;
    op.item_index = 0;
    op.ask_overwrite = 0;
    op.state = 0;
    op.file = nullptr;
    intptr_t end =
        fill(op) ? pc::RunModal(FramedDialog, ProgressFace::HasFace(type)) : intptr_t{kFrBadList};
    if (mode == 0)
        CloseUsbLink();
    else
        ClosePort();
    g_last_end = static_cast<int>(end);
    if (end == kFrNoAnswer) return 3;
    return end == 0 ? 0 : 5;
}

int PortNumber(const char* text) { return std::atoi(text); }

int RunDirs(const char* port, const char* baud, const char* list, int type) {
    if (port == nullptr || baud == nullptr || list == nullptr) return 5;
    return Run(PortNumber(port), PortNumber(baud), type, [&](OpContext& op) {
        g_dir_list = UpperGbk(std::string(list, strnlen(list, kListMax)));
        op.item_count = static_cast<int>(g_dir_list.size());
        return true;
    });
}

}  // namespace

std::string ShortenedName(const std::string& name) {
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    std::string stem = name.substr(0, name.size() - ext.size());
    return stem.size() >= 20 ? stem.substr(0, 20) + ext : name;
}

int FramedSendFiles(const char* port, const char* baud, const char* pc_list, const char* hc_list) {
    if (port == nullptr || baud == nullptr || hc_list == nullptr) return 5;
    std::vector<PathPair> items;
    if (!SendTable(pc_list, hc_list, &items)) return 5;
    return Run(PortNumber(port), PortNumber(baud), kOpSend, [&](OpContext& op) {
        op.item_count = 0;
        for (const PathPair& p : items)
            if (!SetPathItem(op.pc_paths, op.item_count, p.pc) ||
                !SetPathItem(op.hc_paths, op.item_count++, p.hc))
                return false;
        return true;
    });
}

int FramedGetTime(char* clock16) {
    int r = Run(0, 0, kOpGetTime, [](OpContext&) {
        g_clock[0] = '\0';
        return true;
    });
    if (r == 0 && clock16 != nullptr) std::memcpy(clock16, g_clock, kClockChars);
    return r;
}

int FramedMkdirs(const char* port, const char* baud, const char* list) {
    return RunDirs(port, baud, list, kOpMkdir);
}

int FramedRmdirs(const char* port, const char* baud, const char* list) {
    return RunDirs(port, baud, list, kOpRmdir);
}

int LastFramedEnd() { return g_last_end; }
bool FramedAnswerPending() { return g_pending; }

}  // namespace qz
