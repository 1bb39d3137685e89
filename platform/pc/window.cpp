/*
 * Keeps one process-wide hook that each platform's PostMessage calls with the target window and
 * message before posting.
 */
#include <mutex>

#include "pc_internal.h"
#include "pc_window.h"

namespace pc {

namespace {
std::mutex g_hook_mu;
std::function<void(Hwnd, unsigned)> g_post_hook;
}  // namespace

void SetPostHook(std::function<void(Hwnd, unsigned)> hook) {
    std::lock_guard<std::mutex> g(g_hook_mu);
    g_post_hook = std::move(hook);
}

void internal::CallPostHook(Hwnd w, unsigned msg) {
    std::function<void(Hwnd, unsigned)> hook;
    {
        std::lock_guard<std::mutex> g(g_hook_mu);
        // The hook is copied under the lock and called outside it, so a hook may itself call
        // SetPostHook.
        hook = g_post_hook;
    }
    if (hook) hook(w, msg);
}

}  // namespace pc
