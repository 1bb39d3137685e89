/*
 * Builds and updates the progress face model. Build sets the geometry, title and control list for
 * an operation type, creates a platform control for each entry, and turns on the live status line
 * on standard error only when no control got a handle and standard error is a terminal. The Show
 * methods change texts through SetText, which updates both the model and any created control, and
 * then call Render to redraw the status line. Build must run before any Show call, since those
 * methods index controls_ by fixed enum positions.
 */
#include "face.h"

#include <cstdio>

#include "pc_debug.h"
#include "pc_ui.h"

namespace qz {

namespace {
constexpr uint32_t kStaticStyle = 0x50010000;    // child, visible, tab stop
constexpr uint32_t kRightStyle = 0x50010002;     // the same, right-aligned
constexpr uint32_t kProgressStyle = 0x50000000;  // child, visible
constexpr char kInitialVersion[] = "Ver:1.11_130911";
}  // namespace

std::string VersionText(const char* tag) {
    char buf[64];
    // %0.2f prints 1.15 with two decimals, so a tag of "HC" gives "Ver:HC1.15_150112".
    std::snprintf(buf, sizeof buf, "Ver:%s%0.2f_%d", tag, 1.15, 150112);
    return buf;
}

std::string ShortenPath(const std::string& path) {
    // A 40-character path becomes its first 20 characters, "...", and its last 5, which is 28
    // characters in all.
    if (path.size() <= 30) return path;
    return path.substr(0, 20) + "..." + path.substr(path.size() - 5);
}

int ProgressPercent(uint32_t done, uint32_t total) {
    // This also covers a total of 0, so the division below never runs with a zero total. Otherwise
    // 1 of 200 gives 0.5 + 1, shown as 1, and 199 of 200 gives 100.5, shown as 100.
    if (done >= total) return 100;
    return static_cast<int>(static_cast<double>(done) / total * 100 + 1);
}

void ProgressFace::Build(int type, const char* tag, pc::Hwnd window) {
    type_ = type;
    controls_.clear();
    if (!HasFace(type)) return;
    pc::ScreenSize s = pc::GetScreenSize();
    // The window is centred as if it were 420 by 160, while its own width is set to 340.
    x_ = (s.width - 420) / 2;
    y_ = (s.height - 160) / 2;
    width_ = 340;
    height_ = 160;
    if (type == 3) {
        controls_ = {
            {"static", "", 5, 10, 24, 25, kStaticStyle},
            {"static", "", 40, 40, 300, 25, kStaticStyle},
            {"static", kInitialVersion, 10, 105, 310, 25, kRightStyle},
        };
        title_ = "DELETE FILE";
        controls_[kDeleteVersion].text = VersionText(tag);
    } else {
        controls_ = {
            {"static", "PC:", 5, 10, 24, 25, kStaticStyle},
            {"static", "", 30, 10, 300, 25, kStaticStyle},
            {"static", "HC:", 5, 30, 24, 25, kStaticStyle},
            {"static", "", 30, 30, 300, 25, kStaticStyle},
            {"msctls_progress32", "", 5, 55, 320, 20, kProgressStyle},
            {"static", "Total:", 5, 82, 36, 25, kStaticStyle},
            {"static", "", 43, 82, 90, 25, kStaticStyle},
            {"static", "Prog:", 140, 82, 36, 25, kStaticStyle},
            {"static", "", 175, 82, 90, 25, kStaticStyle},
            {"static", "Perc:", 265, 82, 36, 25, kStaticStyle},
            {"static", "", 302, 82, 40, 25, kStaticStyle},
            {"static", kInitialVersion, 10, 105, 310, 25, kRightStyle},
        };
        title_ = type == 0 ? "DownLoad (PC->HC)" : "UpLoad (HC->PC)";
        controls_[kTransferVersion].text = VersionText(tag);
    }
    // The window shows the face where the platform draws it; the version
    // label is made with its first text and then given the tagged one.
    pc::PlaceWindow(window, x_, y_, width_, height_);
    bool drawn = false;
    for (Control& c : controls_) {
        const std::string& first = &c == &controls_.back() ? kInitialVersion : c.text;
        c.handle =
            pc::CreateControl(window, c.cls.c_str(), first, c.x, c.y, c.width, c.height, c.style);
        drawn = drawn || c.handle != 0;
    }
    pc::SetWindowTitle(window, title_);
    pc::SetControlText(controls_.back().handle, controls_.back().text);
    // The face is rendered as a status line only when the platform created no control at all.
    live_ = !drawn && pc::StderrIsTerminal();
}

std::string ProgressFace::Text(int index) const {
    if (index < 0 || index >= static_cast<int>(controls_.size())) return {};
    return controls_[index].text;
}

void ProgressFace::SetText(int index, const std::string& text) {
    if (index < 0 || index >= static_cast<int>(controls_.size())) return;
    controls_[index].text = text;
    if (controls_[index].handle != 0) pc::SetControlText(controls_[index].handle, text);
}

void ProgressFace::ShowNames(const char* pc_path, const char* hc_path, bool shorten) {
    if (type_ != 0 && type_ != 1) return;  // the listing has no face
    SetText(kPcName, shorten ? ShortenPath(pc_path) : pc_path);
    SetText(kHcName, shorten ? ShortenPath(hc_path) : hc_path);
    Render();
}

void ProgressFace::ShowDeleteText(const char* path) {
    if (type_ != 3) return;
    SetText(kDeleteText, std::string("Delete :") + path);
    Render();
}

void ProgressFace::ShowTotal(uint32_t total) {
    if (type_ != 0 && type_ != 1) return;
    SetText(kTotalValue, std::to_string(total) + " B");
    Render();
}

void ProgressFace::ShowProgress(uint32_t done, int percent) {
    if (type_ != 0 && type_ != 1) return;
    SetText(kDoneValue, std::to_string(done) + " B");
    SetText(kPercentValue, std::to_string(percent) + "%");
    // The position is kept in the model so that Render can draw the bar even when no platform
    // progress control exists.
    controls_[kProgressBar].position = percent;
    if (controls_[kProgressBar].handle != 0)
        pc::SetProgressPosition(controls_[kProgressBar].handle, percent);
    Render();
}

void ProgressFace::Render() {
    if (!live_) return;
    if (type_ == 3) {
        // Only the path texts go through GbkToUtf8, because the labels and numbers are ASCII.
        pc::StatusLine(pc::GbkToUtf8(Text(kDeleteText)));
        return;
    }
    int pos = controls_[kProgressBar].position;
    // The bar always has 20 cells, with one '#' for every 5 percent; at 47% it shows 9 '#'
    // followed by 11 '.'.
    std::string bar(static_cast<size_t>(pos / 5), '#');
    bar.resize(20, '.');
    pc::StatusLine(pc::GbkToUtf8(Text(kPcName)) + " -> " + pc::GbkToUtf8(Text(kHcName)) + " [" +
                   bar + "] " + Text(kTotalValue) + " " + Text(kDoneValue) + " " +
                   Text(kPercentValue));
}

void ProgressFace::Finish() {
    // A status line is cleared only if one was being drawn. Clearing live_ afterwards stops any
    // later Show call from drawing.
    if (live_ && built()) pc::StatusLine("");
    live_ = false;
}

}  // namespace qz
