// Message loop of the PC platform layer: modal dialogs run on the caller's
// thread, with one-shot-or-repeating timers, messages posted from any thread
// and synchronous sends, in the manner of a Win32 dialog.
//
// Order of delivery: posted messages first, in posting order; a timer only
// when no posted message waits (as WM_TIMER is generated). A timer repeats
// every `ms` until killed; callers wanting one shot kill it when it fires.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pc {

// Window handle; 0 is no window. Handles are never reused within a process,
// so a message posted to a window that has ended is simply dropped.
using Hwnd = uintptr_t;

constexpr unsigned kMsgDestroy = 0x0002;     // the dialog is ending (last message)
constexpr unsigned kMsgInitDialog = 0x0110;  // the dialog starts (first message)
constexpr unsigned kMsgTimer = 0x0113;       // first parameter: timer id

// Window procedure: (window, message, first parameter, second parameter).
using WndProc = std::function<void(Hwnd, unsigned, uintptr_t, intptr_t)>;

// Runs a modal dialog on the calling thread: delivers kMsgInitDialog, then
// every message until EndDialog, then kMsgDestroy; returns the EndDialog
// value, or -1 when the dialog cannot be made. A `captioned` dialog has a
// title bar (a window that shows progress); the others have neither caption
// nor size. On POSIX systems timers use CurrentClock() as it is when the
// dialog starts and nothing is drawn; on Win32 the dialog is a real one,
// made from an in-memory template, and its timers run on real time.
intptr_t RunModal(const WndProc& proc, bool captioned = false);

// Any thread. False when the window does not exist (any more).
bool PostMessage(Hwnd w, unsigned msg, uintptr_t wparam, intptr_t lparam);
// A test can watch posts: `hook` is called by PostMessage on the posting
// thread, before the message is queued (nullptr removes it).
void SetPostHook(std::function<void(Hwnd w, unsigned msg)> hook);
// Any thread. Number of posted messages waiting for `w` (0 when the window
// does not exist), as the queue status query of Win32 tells.
size_t PendingMessages(Hwnd w);
// The dialog's own thread only: calls the window procedure at once.
void SendMessage(Hwnd w, unsigned msg, uintptr_t wparam, intptr_t lparam);
// Starts or restarts timer `id` of `w` with period `ms`.
void SetTimer(Hwnd w, int id, int64_t ms);
void KillTimer(Hwnd w, int id);
// Ends the modal run of `w` with `value` once the current message returns.
void EndDialog(Hwnd w, intptr_t value);

// The visible face of a dialog, from its own thread (texts in GBK). On POSIX
// systems there is no window to draw: these do nothing and CreateControl
// gives 0.
//
// Moves and sizes `w` (screen pixels) without repainting it.
void PlaceWindow(Hwnd w, int x, int y, int width, int height);
void SetWindowTitle(Hwnd w, const std::string& text);
// Makes a child control of class `cls` ("static", "msctls_progress32") with
// no identifier and the system font; a progress bar gets the range 0-100.
Hwnd CreateControl(Hwnd w, const char* cls, const std::string& text, int x, int y, int width,
                   int height, uint32_t style);
void SetControlText(Hwnd control, const std::string& text);
void SetProgressPosition(Hwnd control, int position);

}  // namespace pc
