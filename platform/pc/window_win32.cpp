// Modal dialogs on the Win32 dialog manager: an in-memory template, timers
// and posted messages of the system, the common-controls progress bar
// (loaded when the first bar is made).
#include "pc_internal.h"
#include "pc_window.h"

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <mutex>
#include <string>

#undef PostMessage
#undef SendMessage

namespace pc {

namespace {

// The library's own messages (WM_USER and up) travel as WM_APP and up: the
// dialog manager keeps WM_USER to WM_USER + 2 for its DM_ messages, which a
// dialog must not take for its own.
constexpr unsigned kOwnBase = WM_USER;
constexpr unsigned kOwnEnd = WM_APP;
constexpr unsigned kAppEnd = 0xC000;

UINT ToSystem(unsigned msg) {
    return msg >= kOwnBase && msg < kOwnEnd ? msg - kOwnBase + WM_APP : msg;
}

std::mutex g_mu;
std::map<Hwnd, size_t> g_pending;  // own messages posted and not yet delivered

HWND H(Hwnd w) { return reinterpret_cast<HWND>(w); }
Hwnd W(HWND h) { return reinterpret_cast<Hwnd>(h); }

INT_PTR CALLBACK DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) SetWindowLongPtrA(h, DWLP_USER, lp);
    auto* proc = reinterpret_cast<const WndProc*>(GetWindowLongPtrA(h, DWLP_USER));
    if (proc == nullptr) return FALSE;
    switch (msg) {
        case WM_INITDIALOG:
            (*proc)(W(h), kMsgInitDialog, 0, 0);
            return TRUE;
        case WM_TIMER:
            (*proc)(W(h), kMsgTimer, wp, 0);
            return TRUE;
        case WM_PAINT: {
            // The controls draw themselves; the dialog draws nothing.
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            return TRUE;
        }
        case WM_DESTROY:
            (*proc)(W(h), kMsgDestroy, 0, 0);
            SetWindowLongPtrA(h, DWLP_USER, 0);
            {
                std::lock_guard<std::mutex> g(g_mu);
                g_pending.erase(W(h));
            }
            return TRUE;
    }
    if (msg >= WM_APP && msg < kAppEnd) {
        {
            std::lock_guard<std::mutex> g(g_mu);
            auto it = g_pending.find(W(h));
            if (it != g_pending.end() && it->second > 0) --it->second;
        }
        (*proc)(W(h), msg - WM_APP + kOwnBase, wp, lp);
        return TRUE;
    }
    return FALSE;
}

// An empty dialog template: no controls, no menu, class or title; position
// and size 0. The WORD-aligned fields after the header are all zero.
struct EmptyTemplate {
    DLGTEMPLATE head;
    WORD menu, cls, title;
};

// Registers the progress bar's class. The common controls are loaded here,
// with the first bar, not with the library: loading them attaches the
// process to the desktop, and where the desktop is a process that is not
// running yet (wine, between programs) that waits for it to start, seconds,
// before a program that shows no window (a console tool on the legacy
// route) has sent its first byte. Only the system's copy is loaded, never a
// "comctl32.dll" planted beside the program.
bool RegisterProgressClass() {
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    if (n == 0 || n >= sizeof dir) return false;
    HMODULE m = LoadLibraryA((std::string(dir, n) + "\\comctl32.dll").c_str());
    if (m == nullptr) return false;  // kept loaded: the class lives in it
    using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init =
        reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(m, "InitCommonControlsEx")));
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
    return init != nullptr && init(&icc) != FALSE;
}

}  // namespace

intptr_t RunModal(const WndProc& proc, bool captioned) {
    alignas(4) EmptyTemplate t = {};
    t.head.style = WS_POPUP | (captioned ? WS_CAPTION : 0);
    HINSTANCE program = GetModuleHandleA(nullptr);
    INT_PTR r = DialogBoxIndirectParamA(program, &t.head, GetActiveWindow(), DialogProc,
                                        reinterpret_cast<LPARAM>(&proc));
    return static_cast<intptr_t>(r);
}

bool PostMessage(Hwnd w, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    internal::CallPostHook(w, msg);
    if (w == 0 || !IsWindow(H(w))) return false;
    std::lock_guard<std::mutex> g(g_mu);  // counted before the dialog can take it
    if (!PostMessageA(H(w), ToSystem(msg), wparam, lparam)) return false;
    if (msg >= kOwnBase && msg < kOwnEnd) ++g_pending[w];
    return true;
}

size_t PendingMessages(Hwnd w) {
    std::lock_guard<std::mutex> g(g_mu);
    auto it = g_pending.find(w);
    return it == g_pending.end() ? 0 : it->second;
}

void SendMessage(Hwnd w, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    {
        // A sent message is delivered at once: count it so the delivery's
        // decrement leaves the posted ones as they are.
        std::lock_guard<std::mutex> g(g_mu);
        if (msg >= kOwnBase && msg < kOwnEnd && IsWindow(H(w))) ++g_pending[w];
    }
    SendMessageA(H(w), ToSystem(msg), wparam, lparam);
}

void SetTimer(Hwnd w, int id, int64_t ms) {
    ::SetTimer(H(w), static_cast<UINT_PTR>(id), static_cast<UINT>(ms), nullptr);
}

void KillTimer(Hwnd w, int id) { ::KillTimer(H(w), static_cast<UINT_PTR>(id)); }

void EndDialog(Hwnd w, intptr_t value) { ::EndDialog(H(w), value); }

void PlaceWindow(Hwnd w, int x, int y, int width, int height) {
    if (w != 0) MoveWindow(H(w), x, y, width, height, FALSE);
}

void SetWindowTitle(Hwnd w, const std::string& text) {
    if (w != 0) SetWindowTextA(H(w), text.c_str());
}

Hwnd CreateControl(Hwnd w, const char* cls, const std::string& text, int x, int y, int width,
                   int height, uint32_t style) {
    if (w == 0) return 0;
    bool progress = lstrcmpiA(cls, PROGRESS_CLASSA) == 0;
    if (progress) {
        static const bool registered = RegisterProgressClass();
        (void)registered;
    }
    HWND c = CreateWindowExA(0, cls, text.c_str(), style, x, y, width, height, H(w), nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    if (c == nullptr) return 0;
    SendMessageA(c, WM_SETFONT, 0, FALSE);  // font handle 0: the system font
    if (progress) SendMessageA(c, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    return W(c);
}

void SetControlText(Hwnd control, const std::string& text) {
    if (control != 0) SetWindowTextA(H(control), text.c_str());
}

void SetProgressPosition(Hwnd control, int position) {
    if (control != 0) SendMessageA(H(control), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

}  // namespace pc
