// The operation context shared by the operation dialogs (one operation runs
// at a time), their private messages and timers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "face.h"
#include "pc_files.h"
#include "pc_window.h"
#include "pcfile.h"

namespace qz {

constexpr unsigned WM_OP_FINISH = 0x0401;  // end the dialog
constexpr unsigned WM_OP_STEP = 0x0402;    // perform the step of the current state
constexpr unsigned WM_OP_NEXT = 0x0403;    // begin the next item

constexpr int kTimerStep = 1;  // fires WM_OP_STEP
constexpr int kTimerWatchdog = 2;
constexpr int kTimerNext = 3;  // fires WM_OP_NEXT
constexpr int64_t kTimerStepMs = 500;
constexpr int64_t kTimerWatchdogMs = 5000;
constexpr int64_t kTimerNextMs = 100;

constexpr int kPathItems = 16;
constexpr int kPathSize = 2048;

struct OpContext {
    int type = 0;  // packet::OpType
    int item_count = 0;
    int item_index = 0;
    char pc_paths[kPathItems][kPathSize] = {};
    char hc_paths[kPathItems][kPathSize] = {};
    PcSource source;     // the PC file being sent
    pc::NewFile target;  // the PC file being fetched
    pc::Hwnd dialog = 0;
    ProgressFace face;
};
extern OpContext g_Op;
// Held for the whole of an operation of either protocol: one at a time.
extern std::mutex g_OpMutex;

// Stores `path` as item `index` of a path table. False (and nothing stored)
// when the index is outside the 16 items or the path does not fit.
bool SetPathItem(char (*table)[kPathSize], int index, const std::string& path);

// One protocol's part of an operation dialog: the dialog (dialog.cpp) runs
// what both protocols share - the face, the notify windows, the timers, the
// end - and hands the rest to these.
class Protocol {
  public:
    virtual ~Protocol() = default;
    // The dialog's tag on its face: "HC" packet, "HU" framed.
    virtual const char* tag() const = 0;
    // WM_OP_NEXT: begin the item g_Op.item_index, or end after the last.
    virtual void Next(pc::Hwnd h) = 0;
    // WM_OP_STEP: the step of the current state.
    virtual void Step(pc::Hwnd h) = 0;
    // WM_LINK_DATA: the transport has something (`length`: the USB read's).
    virtual void LinkData(pc::Hwnd h, intptr_t length) = 0;
    // The dialog is going: close what the protocol has open.
    virtual void Ended() = 0;
    // The operation's outcome so far.
    virtual Result& outcome() = 0;
};

// Runs the operation dialog of type g_Op.type with `p` on the calling
// thread; the outcome (kNoDialog when the dialog cannot be made).
Result RunOperation(Protocol& p);
// Ends the dialog `h` with `r` as the outcome.
void EndOperation(pc::Hwnd h, Protocol& p, Result r);

}  // namespace qz
