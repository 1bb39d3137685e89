/*
 * Drives each packet operation with the terminal as a message-driven state machine inside the
 * shared operation dialog. Run takes the operation lock, opens the USB link, fills g_Op and a
 * PacketProtocol, and hands that protocol to RunOperation. For each item the dialog calls Next,
 * which picks the item's first state and arms the step timer. Step sends the request for the
 * current state. LinkData passes the terminal's 4096-byte answer to TakeAnswer, which sets the
 * next state, and then posts WM_OP_STEP again. packet_ serves both directions, so every use of a
 * received packet comes before the next Send rebuilds it.
 */
#include "packet.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "opcontext.h"
#include "packetproto.h"
#include "pc_debug.h"
#include "pc_ui.h"
#include "texts.h"
#include "transport.h"

namespace qz {

namespace {

using namespace packet;

// Formats up to four integers into a 128-byte buffer for the debug output; snprintf cuts any
// longer text.
void Debugf(const char* fmt, int a, int b = 0, int c = 0, int d = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    pc::DebugOutput(buf);
}

class PacketProtocol : public Protocol {
  public:
    Exchange x;
    // Only the caller's pointer is kept; it stays valid because Run returns only after the dialog
    // has ended.
    const char* arg = "";  // delete, set clock, directories: the caller's text

    const char* tag() const override { return "HC"; }
    Result& outcome() override { return x.result; }

    void Ended() override {
        // A file left open by a failed step: the one being sent is closed,
        // the one being fetched never takes the place of the PC file.
        g_Op.source.Close();
        g_Op.target.Abort();
    }

    void Next(pc::Hwnd h) override {
        OpContext& op = g_Op;
        if (op.item_index >= op.item_count) {
            op.item_index = 0;
            pc::SendMessage(h, WM_OP_FINISH, 0, 0);
            return;
        }
        // Indexed by op.type in OpType order. Send, fetch and list all begin by asking for the
        // name; each of the other types begins with its single request.
        static const int kFirstState[] = {PkSendName,    PkSendName,  PkSendName,
                                          PkSendDelete,  PkSendId,    PkSendGetTime,
                                          PkSendSetTime, PkSendMkdir, PkSendRmdir};
        // Only send, fetch and list (types 0 to 2) have a path pair to show.
        if (op.type <= kOpList)
            op.face.ShowNames(op.pc_paths[op.item_index], op.hc_paths[op.item_index], true);
        if (op.type == kOpDelete) op.face.ShowDeleteText(arg);
        x.state = kFirstState[op.type];
        pc::SetTimer(h, kTimerStep, kTimerStepMs);
    }

    void Step(pc::Hwnd h) override;

    void LinkData(pc::Hwnd h, intptr_t length) override {
        Debugf("\nREAD LENGTH:%d", static_cast<int>(length));
        // Not a whole packet (the reader's empty read after its time-out, a
        // short transfer, or a serial notice): nothing to examine. The
        // watchdog keeps running, so a terminal that does not answer
        // properly ends the operation with no answer, not a false success.
        if (length != static_cast<intptr_t>(kSize)) return;
        // A whole packet stops the watchdog. It is copied into packet_ because Step later writes a
        // fetched chunk or appends list entries from it.
        pc::KillTimer(h, kTimerWatchdog);
        CopyReceived(packet_, sizeof packet_);
        TakeAnswer(x, packet_, kSize);
        if (x.result == Result::kBadAnswer) pc::DebugOutput("\nunexpected answer");
        // The step runs at once, whatever TakeAnswer set. A wrong answer or a missing file leaves
        // the state at PkIdle, and Step turns PkIdle into WM_OP_FINISH.
        pc::SendMessage(h, WM_OP_STEP, 0, 0);
    }

  private:
    // Sends `r`; the watchdog runs while an answer is awaited. False (the
    // operation ended) when the payload does not fit.
    bool Send(pc::Hwnd h, Request r, const Payload& payload = {}) {
        // A text over kTextMax or a chunk over kChunkData ends the operation as kBadList before
        // anything is written.
        if (!Build(r, payload, packet_)) {
            EndOperation(h, *this, Result::kBadList);
            return false;
        }
        // Requests whose row expects no answer (kGetDone, kListDone) are written without arming a
        // read or the watchdog. x.asked therefore keeps the last request that does expect one.
        bool answered = Row(r).expects != Answer::kUnknown;
        if (answered) x.asked = r;
        if (UsbWrite(packet_, static_cast<int>(kSize)) == 0 && answered) EnableRead();
        // Armed for every request that expects an answer, whatever UsbWrite returned.
        if (answered) pc::SetTimer(h, kTimerWatchdog, kTimerWatchdogMs);
        return true;
    }
    // Passing kTextMax + 1 as the length lets Build's strnlen see one character past the limit and
    // refuse the text.
    bool SendText(pc::Hwnd h, Request r, const char* t) { return Send(h, r, {t, kTextMax + 1, 0}); }
    void ShowProgress() { g_Op.face.ShowProgress(x.done, ProgressPercent(x.done, x.total)); }
    void NextItem(pc::Hwnd h) {
        ++g_Op.item_index;
        pc::SendMessage(h, WM_OP_NEXT, 0, 0);
    }

    uint8_t packet_[kSize] = {};  // the packet being built or the last received
};

void PacketProtocol::Step(pc::Hwnd h) {
    OpContext& op = g_Op;
    // The state is consumed here, reset to PkIdle before acting. A WM_OP_STEP that arrives without
    // a new answer having set a state therefore falls to the default case and finishes the dialog.
    int state = x.state;
    x.state = PkIdle;
    // The modulo keeps the row inside the 16-entry tables.
    const char* hc = op.hc_paths[op.item_index % kPathItems];
    const char* pcp = op.pc_paths[op.item_index % kPathItems];
    switch (state) {
        case PkSendName:
            SendText(h, Request::kAskName, hc);
            return;
        // Reached only when the terminal answered 'Y' to the name and ask_overwrite is 1. A yes
        // falls through to the header exactly as if no question had been asked.
        case PkAskOverwrite:
            if (pc::AskYesNo(text::kOverwriteQuestion, hc) != pc::Answer::kYes)
                return EndOperation(h, *this, Result::kDeclined);
            [[fallthrough]];
        case PkSendPutHeader:
            if (op.source.Open(pcp) != Result::kOk)
                return EndOperation(h, *this, Result::kPcFileFailed);
            // The header announces the size that the source reports; done restarts at 0 for each
            // file.
            x.total = op.source.size();
            x.done = 0;
            op.face.ShowTotal(x.total);
            Send(h, Request::kPutHeader, {nullptr, 0, x.total});
            return;
        case PkSendData: {
            uint8_t chunk[kChunkData];
            size_t n = 0;
            if (op.source.Read(chunk, sizeof chunk, &n) != Result::kOk)
                return EndOperation(h, *this, Result::kPcFileFailed);
            // A short read marks the end of the file. For a 5000-byte file, the first read fills
            // 4088 bytes and goes as kPutChunk; the second gets 912 and goes as kPutLastChunk. A
            // 4088-byte file ends with an empty last chunk.
            bool full = n == kChunkData;
            if (!full) op.source.Close();
            x.done += static_cast<uint32_t>(n);
            // Progress is shown only when the packet went out; a false Send has already ended the
            // operation.
            if (Send(h, full ? Request::kPutChunk : Request::kPutLastChunk, {chunk, n, 0}))
                ShowProgress();
            return;
        }
        case PkFileDone:
            return NextItem(h);
        case PkOpenTarget:
            // x.total was set by TakeName from the size the terminal announced in its name answer.
            if (!op.target.Create(pcp)) return EndOperation(h, *this, Result::kPcFileFailed);
            op.face.ShowTotal(x.total);
            Send(h, Request::kGetStart);
            return;
        case PkWriteChunk:
        case PkWriteLastChunk: {
            bool last = state == PkWriteLastChunk;
            // The chunk is written from packet_ + 8 before Send rebuilds packet_. On the last
            // chunk the target is also committed, and any failure ends the operation as
            // kPcFileFailed.
            if (!op.target.Write(packet_ + 8, x.chunk) || (last && !op.target.Commit()))
                return EndOperation(h, *this, Result::kPcFileFailed);
            // done grows here rather than in TakeChunk, so the next TakeChunk measures what is
            // left against the bytes already written.
            x.done += static_cast<uint32_t>(x.chunk);
            // kGetDone expects no answer, so after the last chunk no watchdog runs and NextItem
            // starts the next item at once.
            Send(h, last ? Request::kGetDone : Request::kGetNext);
            ShowProgress();
            if (last) NextItem(h);
            return;
        }
        case PkSendListStart:
            Send(h, Request::kListStart);
            return;
        case PkTakeListChunk:
        case PkTakeLastListChunk: {
            bool last = state == PkTakeLastListChunk;
            // The entries are appended from packet_ before Send overwrites it. The debug line
            // shows x.received and the two low bytes of x.chunk.
            AppendListChunk(x, packet_);
            Debugf("\nFileNum :%d  End %d %x %x ", static_cast<int>(x.received), last ? 1 : 0,
                   static_cast<int>(x.chunk & 0xFF), static_cast<int>((x.chunk >> 8) & 0xFF));
            Send(h, last ? Request::kListDone : Request::kListNext);
            // kListDone gets no answer, so the listing finishes here instead of waiting for
            // another step.
            if (last) pc::SendMessage(h, WM_OP_FINISH, 0, 0);
            return;
        }
        case PkSendDelete:
            SendText(h, Request::kDelete, arg);
            return;
        case PkSendId:
            Send(h, Request::kGetId);
            return;
        case PkSendGetTime:
            Send(h, Request::kGetTime);
            return;
        case PkSendSetTime:
            SendText(h, Request::kSetTime, arg);
            return;
        case PkSendMkdir:
            SendText(h, Request::kMkdir, arg);
            return;
        case PkSendRmdir:
            SendText(h, Request::kRmdir, arg);
            return;
        default:  // idle, or an answer has been taken
            pc::SendMessage(h, WM_OP_FINISH, 0, 0);
            return;
    }
}

// Runs one packet operation whose context `fill` sets up.
// `stored` gets the entries a listing stored.
template <typename Fill>
Result Run(int type, Fill fill, size_t* stored = nullptr) {
    // The lock is held through the whole dialog and the closing of the link, so a second caller of
    // either protocol waits here.
    std::lock_guard<std::mutex> one_at_a_time(g_OpMutex);
    // A link that does not open returns before g_Op is touched.
    if (OpenUsbLink() != 0) return Result::kLinkNotOpened;
    PacketProtocol p;
    p.x.type = type;
    OpContext& op = g_Op;
    op.type = type;
    // These are the defaults of a one-item operation with empty paths; fill may override any of
    // them.
    op.item_count = 1;
    op.item_index = 0;
    op.pc_paths[0][0] = '\0';
    op.hc_paths[0][0] = '\0';
    fill(op, p);
    Result r = RunOperation(p);
    CloseUsbLink();
    // stored is read after the dialog has ended, when no answer can still change it.
    if (stored != nullptr) *stored = p.x.stored;
    return r;
}

Result RunTransfer(int type, const std::vector<PathPair>& items, int ask_overwrite) {
    // Check every path before anything goes to the terminal.
    for (size_t i = 0; i < items.size() && i < kPathItems; ++i)
        if (items[i].pc.size() >= kPathSize || items[i].hc.size() > kTextMax)
            return Result::kBadList;
    // Only the first 16 items are checked, stored and sent; any further items are reported on the
    // debug output only.
    if (items.size() > kPathItems) pc::DebugOutput("\nmore than 16 files: the rest are ignored");
    return Run(type, [&](OpContext& op, PacketProtocol& p) {
        p.x.ask_overwrite = ask_overwrite;
        op.item_count = static_cast<int>(std::min<size_t>(items.size(), kPathItems));
        for (int i = 0; i < op.item_count; ++i) {
            // Both tables use the same index, so item i pairs pc_paths[i] with hc_paths[i].
            SetPathItem(op.pc_paths, i, items[i].pc);
            SetPathItem(op.hc_paths, i, items[i].hc);
        }
    });
}

// An operation on one text: a text that does not fit a packet is refused
// before anything is sent.
Result RunText(int type, const char* text) {
    // A null text is sent as an empty one. strnlen stops at kTextMax + 1, so a longer buffer is
    // not read past that point.
    const char* t = text ? text : "";
    if (strnlen(t, kTextMax + 1) > kTextMax) {
        pc::DebugOutput("\ntext too long for a packet refused");
        return Result::kBadList;
    }
    // Step hands p.arg to SendText for delete, set clock, mkdir and rmdir.
    return Run(type, [&](OpContext&, PacketProtocol& p) { p.arg = t; });
}

}  // namespace

Result PacketSendFiles(const std::vector<PathPair>& items, int ask_overwrite) {
    return RunTransfer(kOpSend, items, ask_overwrite);
}

Result PacketFetchFiles(const std::vector<PathPair>& items, int ask_overwrite) {
    return RunTransfer(kOpFetch, items, ask_overwrite);
}

Result PacketList(const char* dir, void* entries, int capacity, int* count) {
    *count = 0;
    if (dir == nullptr || strnlen(dir, kTextMax + 1) > kTextMax) return Result::kBadList;
    size_t stored = 0;
    Result r = Run(
        kOpList,
        [&](OpContext& op, PacketProtocol& p) {
            SetPathItem(op.hc_paths, 0, dir);
            p.x.entries = static_cast<unsigned char*>(entries);
            // A null buffer or a negative capacity gives capacity 0. The listing still runs and is
            // counted in received, but nothing is stored.
            p.x.capacity = entries ? static_cast<size_t>(std::max(capacity, 0)) : 0;
        },
        &stored);
    *count = static_cast<int>(stored);
    return r;
}

Result PacketDelete(const char* path) { return RunText(kOpDelete, path); }
Result PacketSetTime(const char* text) { return RunText(kOpSetTime, text); }
Result PacketMkdir(const char* path) { return RunText(kOpMkdir, path); }
Result PacketRmdir(const char* path) { return RunText(kOpRmdir, path); }

// Capacities 13 and 20 let TakeText refuse an answer that would not fit together with its NUL; the
// buffer must hold that many bytes.
Result PacketGetId(char* buffer) {
    return Run(kOpGetId, [&](OpContext&, PacketProtocol& p) {
        p.x.text_out = buffer;
        p.x.text_capacity = kIdTextSize;
    });
}

Result PacketGetTime(char* buffer) {
    return Run(kOpGetTime, [&](OpContext&, PacketProtocol& p) {
        p.x.text_out = buffer;
        p.x.text_capacity = kClockTextSize;
    });
}

}  // namespace qz
