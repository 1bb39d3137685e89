/*
 * Sends each debugger text to the system's debug output, to the test sink if one is set, and then,
 * as UTF-8, to standard error or an appended log file chosen once from QZ_DEBUG. One mutex guards
 * the sink, target and log file, so texts from several threads are written whole and in turn.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pc_debug.h"
#include "pc_internal.h"

namespace pc {

namespace {

std::mutex g_mu;
std::function<void(const std::string&)> g_sink;

enum class Target { kUnknown, kOff, kStderr, kFile };
Target g_target = Target::kUnknown;
std::FILE* g_file = nullptr;

void ChooseTarget() {
    const char* v = std::getenv("QZ_DEBUG");
    if (v == nullptr || *v == '\0' || std::strcmp(v, "0") == 0) {
        g_target = Target::kOff;
    } else if (std::strcmp(v, "1") == 0 || std::strcmp(v, "stderr") == 0) {
        g_target = Target::kStderr;
    } else {
        // A log file that cannot be opened falls back to standard error instead of silencing the
        // output.
        g_file = std::fopen(v, "a");
        g_target = g_file ? Target::kFile : Target::kStderr;
    }
}

}  // namespace

void DebugOutput(const char* gbk) {
    std::string text(gbk ? gbk : "");
    std::lock_guard<std::mutex> g(g_mu);
    internal::SystemDebugString(text.c_str());
    // The sink runs under the lock, so it must not call DebugOutput or SetDebugSink itself.
    if (g_sink) g_sink(text);
    if (g_target == Target::kUnknown) ChooseTarget();
    if (g_target == Target::kOff) return;
    std::string utf8 = GbkToUtf8(text);
    std::FILE* f = g_target == Target::kFile ? g_file : stderr;
    std::fwrite(utf8.data(), 1, utf8.size(), f);
    std::fflush(f);
}

void SetDebugSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> g(g_mu);
    g_sink = std::move(sink);
}

}  // namespace pc
