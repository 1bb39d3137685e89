// The operation dialog of both protocols: a modal dialog from an empty
// template whose timers and private messages step the protocol.
#include <cstring>
#include <mutex>

#include "opcontext.h"
#include "packet.h"
#include "pc_debug.h"
#include "transport.h"

namespace qz {

// The single operation context used by RunOperation. Its dialog field holds the window while the
// dialog exists and is cleared on destroy.
OpContext g_Op;
std::mutex g_OpMutex;

// Rejects an index outside [0, kPathItems) and any path of kPathSize or more characters, because
// the copy needs one more byte for the terminator.
bool SetPathItem(char (*table)[kPathSize], int index, const std::string& path) {
    if (index < 0 || index >= kPathItems || path.size() >= kPathSize) return false;
    std::memcpy(table[index], path.c_str(), path.size() + 1);
    return true;
}

namespace {

// Guards g_last_face, the face as it stood when the last operation ended, which LastFace returns
// as a copy.
std::mutex g_face_mu;
ProgressFace g_last_face;

}  // namespace

// Both timers are killed first, so that a pending step or watchdog cannot fire after the result is
// set. The outcome is stored before EndDialog, so RunOperation returns this result.
void EndOperation(pc::Hwnd h, Protocol& p, Result r) {
    pc::KillTimer(h, kTimerWatchdog);
    pc::KillTimer(h, kTimerStep);
    p.outcome() = r;
    pc::EndDialog(h, 0);
}

Result RunOperation(Protocol& p) {
    OpContext& op = g_Op;
    // Each timer is one-shot, because it is killed as soon as it fires, so the protocol must
    // re-arm it. The first WM_OP_NEXT comes from the kTimerNext set at init.
    auto proc = [&p, &op](pc::Hwnd h, unsigned msg, uintptr_t wparam, intptr_t lparam) {
        switch (msg) {
            case pc::kMsgInitDialog:
                op.dialog = h;
                op.item_index = 0;
                op.face = ProgressFace();
                op.face.Build(op.type, p.tag(), h);
                g_UsbLink.notify_window = h;
                g_Com.notify_window = h;
                pc::SetTimer(h, kTimerNext, kTimerNextMs);
                break;
            case pc::kMsgTimer:
                pc::KillTimer(h, static_cast<int>(wparam));
                if (wparam == kTimerStep) pc::SendMessage(h, WM_OP_STEP, 0, 0);
                // If the watchdog runs out before the protocol finishes, the operation ends with
                // kNoAnswer.
                if (wparam == kTimerWatchdog) EndOperation(h, p, Result::kNoAnswer);
                if (wparam == kTimerNext) pc::SendMessage(h, WM_OP_NEXT, 0, 0);
                break;
            case WM_OP_NEXT:
                p.Next(h);
                break;
            case WM_OP_STEP:
                p.Step(h);
                break;
            case WM_LINK_DATA:
                p.LinkData(h, lparam);
                break;
            case WM_OP_FINISH:
                EndOperation(h, p, p.outcome());
                break;
            // The link notify windows are cleared so that the links stop posting to a window that
            // no longer exists.
            case pc::kMsgDestroy:
                g_UsbLink.notify_window = 0;
                g_Com.notify_window = 0;
                p.Ended();
                op.face.Finish();
                op.dialog = 0;
                break;
        }
    };
    // The dialog ends with 0; -1 says it could not be made (no desktop), so
    // nothing was done and the operation must not report success.
    if (pc::RunModal(proc, ProgressFace::HasFace(op.type)) < 0) {
        pc::DebugOutput("\nthe operation dialog cannot be made");
        p.outcome() = Result::kNoDialog;
    }
    // The face is copied after the modal loop returns, so LastFace sees its final texts.
    std::lock_guard<std::mutex> g(g_face_mu);
    g_last_face = op.face;
    return p.outcome();
}

ProgressFace LastFace() {
    std::lock_guard<std::mutex> g(g_face_mu);
    return g_last_face;
}

}  // namespace qz
