/*
 * Runs the framed protocol's file sending, clock reading and directory making or removing as a
 * question-and-answer dialog driven by the operation window. Each entry point fills g_Op under
 * g_OpMutex, plus the FramedProtocol's own fields for directories or the clock, then Run opens the
 * link, picks the block size and hands the protocol to RunOperation. Next chooses the first state
 * for the current item, and Step sends that state's question through Ask. LinkData assembles the
 * answer with ReceiveFrame, Take judges it and moves state_, and a WM_OP_STEP message makes Step
 * act on answer_.
 */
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
#include "packetproto.h"
#include "paths.h"
#include "pc_debug.h"
#include "pc_path.h"
#include "pc_text.h"
#include "qzdll.h"
#include "transport.h"

namespace qz {

// Bytes per file block. Run sets 120 on the USB link and 512 on a serial port before each
// operation, and Step also caps a block at kFramePayloadMax.
int g_BlockSize = 512;

namespace {

constexpr char kFlash[] = "/FLASH/";
constexpr size_t kClockChars = 16;

// Ask sets it once a question has gone out. LinkData clears it when it takes the answer or finds
// silence, and Ended clears it too, so later notices of bytes are ignored.
std::atomic<bool> g_pending{false};

// The header of command 3 for the current item; false when the PC file
// cannot be examined.
bool BuildHeader(const std::string& pc_path, const std::string& hc_path, uint32_t size,
                 std::vector<uint8_t>* header) {
    // The header starts with 13 fixed bytes: 'F', then the low four bytes of the write time, of
    // the creation time and of the size, each little-endian. The terminal folder with its trailing
    // '/', the shortened name and a NUL follow. Example: "/FLASH/DATA.TXT" gives 13 + 7 + 8 + 1 =
    // 29 bytes.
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

class FramedProtocol : public Protocol {
  public:
    std::vector<std::string> dirs;  // make or remove directories: the paths
    char* clock_out = nullptr;      // read clock: 17 bytes

    const char* tag() const override { return "HU"; }
    Result& outcome() override { return result_; }

    // Closes the source file and clears g_pending, so bytes that arrive after the end are ignored
    // by LinkData.
    void Ended() override {
        g_Op.source.Close();
        g_pending = false;
    }

    void Next(pc::Hwnd h) override {
        OpContext& op = g_Op;
        // Past the last item, the index is reset and the operation ends with kOk; with an
        // item_count of 0 this happens at once.
        if (op.item_index >= op.item_count) {
            op.item_index = 0;
            return EndOperation(h, *this, Result::kOk);
        }
        switch (op.type) {
            case packet::kOpSend:
                state_ = FrSendHeader;
                op.face.ShowNames(op.pc_paths[op.item_index], op.hc_paths[op.item_index], false);
                break;
            case packet::kOpGetTime:
                state_ = FrSendClockRequest;
                break;
            case packet::kOpMkdir:
            case packet::kOpRmdir:
                state_ = op.type == packet::kOpMkdir ? FrSendMkdir : FrSendRmdir;
                break;
        }
        pc::SetTimer(h, kTimerStep, kTimerStepMs);
    }

    void Step(pc::Hwnd h) override;
    void LinkData(pc::Hwnd h, intptr_t length) override;

  private:
    // Sends a frame that the terminal answers. The watchdog runs from now
    // until the whole answer has been taken.
    void Ask(pc::Hwnd h, uint8_t command, const void* payload, size_t length) {
        // Resetting before sending keeps a half-read frame, or serial bytes that came before the
        // question, from being taken as the answer.
        ResetFrameReceiver();
        if (SendFrame(command, payload, length)) {
            g_pending = true;
            // On the USB link the answer comes one read at a time. A read is therefore enabled
            // after each question here, and again in LinkData for each incomplete piece.
            if (g_LinkMode == 0) EnableRead();
        }
        pc::SetTimer(h, kTimerWatchdog, kTimerWatchdogMs);
    }
    // The answer of the current state, as the step takes it.
    Result Take(Result received, const uint8_t* frame, size_t length);
    void NextItem(pc::Hwnd h) {
        ++g_Op.item_index;
        pc::SendMessage(h, WM_OP_NEXT, 0, 0);
    }

    Result result_ = Result::kOk;
    int state_ = FrIdle;
    Result answer_ = Result::kOk;  // what the last answer was, for the step
    uint32_t total_ = 0, done_ = 0;
    uint8_t frame_[kFrameOutSize] = {};
};

void FramedProtocol::Step(pc::Hwnd h) {
    OpContext& op = g_Op;
    switch (state_) {
        case FrSendHeader: {
            pc::DebugOutput("\nExBasePcToHcName\n");
            std::string path = pc::FindPath(op.pc_paths[op.item_index]);
            std::vector<uint8_t> header;
            if (op.source.Open(path) != Result::kOk ||
                !BuildHeader(path, op.hc_paths[op.item_index], op.source.size(), &header)) {
                op.source.Close();
                return EndOperation(h, *this, Result::kPcFileFailed);
            }
            total_ = op.source.size();
            done_ = 0;
            op.face.ShowTotal(total_);
            return Ask(h, kCmdFileHeader, header.data(), header.size());
        }
        // Reached after the header and after each block. answer_ holds Take's verdict on the last
        // answer, and any failure ends the operation.
        case FrAwaitBlockAck: {
            if (answer_ != Result::kOk) return EndOperation(h, *this, answer_);
            op.face.ShowProgress(done_, ProgressPercent(done_, total_));
            uint8_t block[kFramePayloadMax];
            size_t n = 0;
            // Example on the USB link: min(120, 4089) gives 120-byte blocks, so a 300-byte file
            // goes as 120, 120 and 60 bytes, and the next read of 0 bytes sends the end frame. An
            // empty file sends the end frame straight after the header.
            if (op.source.Read(block, std::min<size_t>(g_BlockSize, sizeof block), &n) !=
                Result::kOk)
                return EndOperation(h, *this, Result::kPcFileFailed);
            if (n > 0) {
                done_ += static_cast<uint32_t>(n);
                pc::DebugOutput("\nExSendFile\n");
                return Ask(h, kCmdFileBlock, block, n);
            }
            pc::DebugOutput("\nExSendFile END\n");
            // The state must move before asking, because Take leaves it unchanged for the end
            // answer.
            state_ = FrAwaitEndAck;
            op.source.Close();
            return Ask(h, kCmdFileEnd, nullptr, 0);
        }
        case FrAwaitEndAck:
            if (answer_ != Result::kOk) return EndOperation(h, *this, answer_);
            return NextItem(h);
        case FrSendClockRequest:
            return Ask(h, kCmdReadClock, nullptr, 0);
        // The clock read ends the operation here, with kOk or Take's failure, and never calls
        // NextItem.
        case FrClockAnswered:
            return EndOperation(h, *this, answer_);
        case FrSendMkdir: {
            const std::string& p = dirs[op.item_index];
            return Ask(h, kCmdMkdir, p.data(), p.size());
        }
        case FrSendRmdir: {
            std::string p = dirs[op.item_index] + '\n';
            return Ask(h, kCmdRmdir, p.data(), p.size());
        }
        case FrMkdirAnswered:
        case FrRmdirAnswered:
            if (answer_ != Result::kOk) return EndOperation(h, *this, answer_);
            return NextItem(h);
        default:
            pc::DebugOutput("\n OldType default\n");
            pc::SendMessage(h, WM_OP_FINISH, 0, 0);
    }
}

Result FramedProtocol::Take(Result received, const uint8_t* frame, size_t length) {
    // -1 matches no command, so a bad frame fails every state's check below.
    int command = received == Result::kOk ? frame[0] : -1;
    switch (state_) {
        // The state moves on whatever the answer, so Step in FrAwaitBlockAck ends the operation
        // when the header was refused.
        case FrSendHeader:
            state_ = FrAwaitBlockAck;
            return command == kCmdAccepted ? Result::kOk : Result::kBadAnswer;
        case FrAwaitBlockAck:
            if (command == kCmdAccepted) return Result::kOk;
            g_Op.source.Close();
            return Result::kBlockRefused;
        case FrAwaitEndAck:
            return command == kCmdDone ? Result::kOk : Result::kEndNotAnswered;
        case FrSendClockRequest:
            // A wrong answer ends the read as well, rather than asking again.
            state_ = FrClockAnswered;
            // length is the payload's length, without the command byte, so the 16 characters start
            // at frame + 1.
            if (command != kCmdClockText || length < kClockChars) return Result::kEndNotAnswered;
            if (clock_out != nullptr) {
                std::memcpy(clock_out, frame + 1, kClockChars);
                clock_out[kClockChars] = '\0';
            }
            // This is sent outside Ask, so no watchdog starts, g_pending stays false, and the
            // send's result is not examined.
            SendFrame(kCmdDone, nullptr, 0);  // no answer follows
            return Result::kOk;
        case FrSendMkdir:
            state_ = FrMkdirAnswered;
            return command == kCmdDone ? Result::kOk : Result::kMkdirRefused;
        case FrSendRmdir:
            state_ = FrRmdirAnswered;
            return command == kCmdDone ? Result::kOk : Result::kRmdirRefused;
    }
    return Result::kBadAnswer;
}

void FramedProtocol::LinkData(pc::Hwnd h, intptr_t length) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\nOn_Receive_length:%d,\n", static_cast<int>(length));
    pc::DebugOutput(buf);
    if (!g_pending) {
        // Nothing was asked (a late or second notice of bytes already
        // taken, or bytes between questions): the watchdog keeps running.
        pc::DebugOutput("\nnotice without a question ignored");
        return;
    }
    if (g_LinkMode == 0 && length <= 0) {
        // The reader's read ended without a byte: the terminal is silent.
        g_pending = false;
        return EndOperation(h, *this, Result::kNoAnswer);
    }
    size_t n = 0;
    Result r = ReceiveFrame(frame_, &n);
    if (r == Result::kPending) {
        // The answer goes on in the next USB read or the next bytes on the
        // line. The watchdog is not started again: the whole answer must
        // come within its time, however many bytes arrive meanwhile.
        if (g_LinkMode == 0) EnableRead();
        return;
    }
    // Whether the answer was complete or bad, it is over: the watchdog stops and later notices are
    // ignored.
    pc::KillTimer(h, kTimerWatchdog);
    g_pending = false;
    if (r != Result::kOk) {
        std::snprintf(buf, sizeof buf, "\nbad frame: %s", ResultName(r));
        pc::DebugOutput(buf);
    }
    // Take also runs for bad frames, so the state still advances and the step that follows ends
    // the operation with Take's failure.
    answer_ = Take(r, frame_, n);
    pc::SendMessage(h, WM_OP_STEP, 0, 0);
}

// Opens the link, runs the dialog and closes the link. `p` and g_Op are
// filled (and the lists checked) before.
Result Run(int port, int baud, FramedProtocol& p) {
    // Mode 0 is the USB link, above 0 it is a serial port number, and below 0 opening failed.
    int mode = OpenPort(port, baud);
    if (mode < 0) return Result::kPortNotOpened;
    g_BlockSize = mode == 0 ? 120 : 512;
    g_Op.item_index = 0;
    Result r = RunOperation(p);
    if (mode == 0)
        CloseUsbLink();
    else
        ClosePort();
    return r;
}

// Text that is not a number gives 0, which OpenPort takes as the port set last.
int PortNumber(const char* text) { return std::atoi(text); }

Result RunDirs(const char* port, const char* baud, const char* list, int type) {
    if (port == nullptr || baud == nullptr || list == nullptr) return Result::kBadList;
    size_t n = strnlen(list, kListMax + 1);
    if (n > kListMax) {
        pc::DebugOutput("\nlist longer than 4095 characters refused");
        return Result::kBadList;
    }
    FramedProtocol p;
    std::string text = pc::UpperGbk(std::string(list, n));
    // Example: "a;;/flash/b" is upper-cased to "A;;/FLASH/B". "A" becomes "/FLASH/A", the empty
    // item is passed over, and "/FLASH/B" is kept as it is, because "/FLASH/" anywhere in an item
    // counts.
    for (size_t pos = 0; pos < text.size();) {
        size_t semi = text.find(';', pos);
        if (semi == std::string::npos) semi = text.size();
        std::string item = text.substr(pos, semi - pos);
        pos = semi + 1;
        if (item.empty()) continue;
        std::string path = item.find(kFlash) != std::string::npos ? item : kFlash + item;
        // The removal's path goes with a line feed.
        if (path.size() + 1 > static_cast<size_t>(kFramePayloadMax)) return Result::kBadList;
        p.dirs.push_back(path);
    }
    std::lock_guard<std::mutex> one_at_a_time(g_OpMutex);
    g_Op.type = type;
    g_Op.item_count = static_cast<int>(p.dirs.size());
    return Run(PortNumber(port), PortNumber(baud), p);
}

}  // namespace

// Example: "ABCDEFGHIJKLMNOPQRSTUV.TXT" has a 22-byte stem, which is cut to 20 with ".TXT" kept. A
// 19-byte stem leaves the name unchanged, and a name without '.' is all stem.
std::string ShortenedName(const std::string& name) {
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    std::string stem = name.substr(0, name.size() - ext.size());
    return stem.size() >= 20 ? pc::CutGbk(stem, 20) + ext : name;
}

Result FramedSendFiles(const char* port, const char* baud, const char* pc_list,
                       const char* hc_list) {
    if (port == nullptr || baud == nullptr || hc_list == nullptr) return Result::kBadList;
    std::vector<PathPair> items;
    if (!SendTable(pc_list, hc_list, &items)) return Result::kBadList;
    std::lock_guard<std::mutex> one_at_a_time(g_OpMutex);
    OpContext& op = g_Op;
    op.type = packet::kOpSend;
    // item_count is raised only after both paths of a pair are stored, so a failing pair is not
    // counted.
    op.item_count = 0;
    for (const PathPair& pair : items)
        if (!SetPathItem(op.pc_paths, op.item_count, pair.pc) ||
            !SetPathItem(op.hc_paths, op.item_count++, pair.hc))
            return Result::kBadList;
    FramedProtocol p;
    return Run(PortNumber(port), PortNumber(baud), p);
}

Result FramedGetTime(char* clock16) {
    // Take fills this only on a good clock answer. clock16 gets its 16 characters and no NUL.
    char clock[kClockChars + 1] = {};
    FramedProtocol p;
    p.clock_out = clock;
    Result r;
    {
        std::lock_guard<std::mutex> one_at_a_time(g_OpMutex);
        g_Op.type = packet::kOpGetTime;
        g_Op.item_count = 1;
        r = Run(0, 0, p);
    }
    if (r == Result::kOk && clock16 != nullptr) std::memcpy(clock16, clock, kClockChars);
    return r;
}

Result FramedMkdirs(const char* port, const char* baud, const char* list) {
    return RunDirs(port, baud, list, packet::kOpMkdir);
}

Result FramedRmdirs(const char* port, const char* baud, const char* list) {
    return RunDirs(port, baud, list, packet::kOpRmdir);
}

bool FramedAnswerPending() { return g_pending; }

}  // namespace qz
