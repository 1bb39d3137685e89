/*
 * Runs modal dialogs without a window system. Each RunModal registers a Window under a new handle
 * and loops on its own thread. Each pass delivers a queued message, else the earliest due timer,
 * and otherwise sleeps on the window's clock. PostMessage, SetTimer and EndDialog may come from
 * any thread; they change the window under its mutex and wake the loop. The drawing calls do
 * nothing.
 */
#include "pc_window.h"

#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "pc_clock.h"
#include "pc_internal.h"

namespace pc {

namespace {

struct Message {
    unsigned msg;
    uintptr_t wparam;
    intptr_t lparam;
};

struct Timer {
    int64_t period;
    int64_t deadline;
};

struct Window {
    WndProc proc;
    Clock* clock;
    std::mutex mu;
    std::condition_variable cv;
    std::deque<Message> queue;
    std::map<int, Timer> timers;
    bool ended = false;
    intptr_t value = 0;
};

std::mutex g_registry_mu;
std::map<Hwnd, std::shared_ptr<Window>> g_windows;
// Handles start at 0x1000 and only grow, so none is 0.
Hwnd g_next_handle = 0x1000;

std::shared_ptr<Window> Find(Hwnd w) {
    std::lock_guard<std::mutex> g(g_registry_mu);
    auto it = g_windows.find(w);
    // The shared_ptr keeps the window alive for the caller even if RunModal erases it in the
    // meantime.
    return it == g_windows.end() ? nullptr : it->second;
}

}  // namespace

intptr_t RunModal(const WndProc& proc, bool) {
    auto win = std::make_shared<Window>();
    win->proc = proc;
    win->clock = &CurrentClock();
    Hwnd h;
    {
        std::lock_guard<std::mutex> g(g_registry_mu);
        h = g_next_handle++;
        g_windows[h] = win;
    }
    proc(h, kMsgInitDialog, 0, 0);
    std::unique_lock<std::mutex> lock(win->mu);
    while (!win->ended) {
        if (!win->queue.empty()) {
            Message m = win->queue.front();
            win->queue.pop_front();
            // The lock is released while proc runs, so the procedure may post messages, set timers
            // or end the dialog.
            lock.unlock();
            proc(h, m.msg, m.wparam, m.lparam);
            lock.lock();
            continue;
        }
        int64_t now = win->clock->NowMs();
        int64_t next = std::numeric_limits<int64_t>::max();
        int due = 0;
        for (auto& [id, t] : win->timers) {
            // The comparison is strict over an ordered map, so on equal deadlines the lowest id
            // fires first. With no timers, next stays at the maximum and the loop only waits.
            if (t.deadline < next) {
                next = t.deadline;
                due = id;
            }
        }
        if (next <= now) {
            // The next deadline counts from now, not from the old deadline: with period 100, a
            // timer due at 1000 and handled at 1030 next fires at 1130.
            win->timers[due].deadline = now + win->timers[due].period;
            lock.unlock();
            proc(h, kMsgTimer, static_cast<uintptr_t>(due), 0);
            lock.lock();
            continue;
        }
        win->clock->WaitUntil(win->cv, lock, next);
    }
    intptr_t value = win->value;
    win->timers.clear();
    win->queue.clear();
    lock.unlock();
    // kMsgDestroy runs after the queue and timers are cleared. The handle is still registered
    // then, but since ended is set it rejects posts.
    proc(h, kMsgDestroy, 0, 0);
    std::lock_guard<std::mutex> g(g_registry_mu);
    g_windows.erase(h);
    return value;
}

bool PostMessage(Hwnd w, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    internal::CallPostHook(w, msg);
    auto win = Find(w);
    if (!win) return false;
    {
        std::lock_guard<std::mutex> g(win->mu);
        if (win->ended) return false;
        win->queue.push_back({msg, wparam, lparam});
    }
    win->cv.notify_all();
    return true;
}

size_t PendingMessages(Hwnd w) {
    auto win = Find(w);
    if (!win) return 0;
    std::lock_guard<std::mutex> g(win->mu);
    return win->queue.size();
}

void SendMessage(Hwnd w, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    auto win = Find(w);
    // Calls the procedure at once on the caller's thread, without the window's lock.
    if (win) win->proc(w, msg, wparam, lparam);
}

void SetTimer(Hwnd w, int id, int64_t ms) {
    auto win = Find(w);
    if (!win) return;
    {
        std::lock_guard<std::mutex> g(win->mu);
        // Setting an existing id restarts it, with the first deadline one period from now.
        win->timers[id] = {ms, win->clock->NowMs() + ms};
    }
    win->cv.notify_all();
}

void KillTimer(Hwnd w, int id) {
    auto win = Find(w);
    if (!win) return;
    std::lock_guard<std::mutex> g(win->mu);
    win->timers.erase(id);
}

void EndDialog(Hwnd w, intptr_t value) {
    auto win = Find(w);
    if (!win) return;
    {
        std::lock_guard<std::mutex> g(win->mu);
        if (win->ended) return;
        win->ended = true;
        win->value = value;
    }
    win->cv.notify_all();
}

void PlaceWindow(Hwnd, int, int, int, int) {}
void SetWindowTitle(Hwnd, const std::string&) {}
Hwnd CreateControl(Hwnd, const char*, const std::string&, int, int, int, int, uint32_t) {
    return 0;
}
void SetControlText(Hwnd, const std::string&) {}
void SetProgressPosition(Hwnd, int) {}

}  // namespace pc
