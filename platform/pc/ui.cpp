/*
 * Sends a yes/no question to the handler installed by SetQuestionHandler, or to the platform
 * prompt when none is installed.
 */
#include <mutex>

#include "pc_internal.h"
#include "pc_ui.h"

namespace pc {

namespace {
std::mutex g_mu;
std::function<Answer(const std::string&, const std::string&)> g_handler;
}  // namespace

void SetQuestionHandler(std::function<Answer(const std::string&, const std::string&)> handler) {
    std::lock_guard<std::mutex> g(g_mu);
    g_handler = std::move(handler);
}

Answer AskYesNo(const std::string& text_gbk, const std::string& caption_gbk) {
    {
        std::lock_guard<std::mutex> g(g_mu);
        // The lock stays held while the handler runs, so questions are answered one at a time.
        if (g_handler) return g_handler(text_gbk, caption_gbk);
    }
    return internal::AskSystem(text_gbk, caption_gbk);
}

}  // namespace pc
