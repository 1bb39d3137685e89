/*
 * Turns ';'-separated PC and terminal file lists into pairs of full paths for one transfer.
 * SplitList upper-cases a list and cuts it into at most 16 items. PcPaths and HcPaths then
 * complete each item: the first against the current directory or "/FLASH/", each later one against
 * the folder of the completed item before it, so item order matters. SendTable pairs each PC path
 * with the terminal path at the same index, or with its name under "/FLASH/"; FetchTable does the
 * reverse, making PC paths that are missing.
 */
#include "paths.h"

#include <cstring>

#include "opcontext.h"
#include "pc_debug.h"
#include "pc_path.h"
#include "pc_text.h"

namespace qz {

namespace {

constexpr char kFlash[] = "/FLASH/";

// Everything up to and including the last `sep`, or "".
std::string DirPart(const std::string& path, char sep) {
    // LastGbkChar skips separator bytes that are the second byte of a GBK character. For example,
    // "/FLASH/D/A.TXT" with '/' gives "/FLASH/D/".
    size_t p = pc::LastGbkChar(path, sep);
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// With no separator the whole path is the name.
std::string NamePart(const std::string& path, char sep) {
    size_t p = pc::LastGbkChar(path, sep);
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The current directory with one separator after it, upper-cased.
std::string CurrentDir() {
    std::string dir = pc::CurrentDirectory();
    // The separator is added only when it is missing, so an empty result becomes the separator
    // alone.
    if (dir.empty() || dir.back() != pc::PathSeparator()) dir += pc::PathSeparator();
    return pc::UpperGbk(dir);
}

// Completes PC items: absolute ones stay, item 0 joins the current
// directory, later items the folder of the item before.
std::vector<std::string> PcPaths(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (size_t i = 0; i < items.size(); ++i) {
        // Later items use out[i - 1], which is already completed, so relative items chain from
        // folder to folder.
        if (pc::IsAbsolutePath(items[i]))
            out.push_back(items[i]);
        else if (i == 0)
            out.push_back(CurrentDir() + items[i]);
        else
            out.push_back(DirPart(out[i - 1], pc::PathSeparator()) + items[i]);
    }
    return out;
}

std::vector<std::string> HcPaths(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (size_t i = 0; i < items.size(); ++i) {
        // Matching the upper-case "/FLASH/" works because SplitList has already upper-cased the
        // items. "SUB/A.TXT;B.TXT" gives "/FLASH/SUB/A.TXT" and "/FLASH/SUB/B.TXT".
        if (items[i].find(kFlash) != std::string::npos)
            out.push_back(items[i]);
        else if (i == 0)
            out.push_back(kFlash + items[i]);
        else
            out.push_back(DirPart(out[i - 1], '/') + items[i]);
    }
    return out;
}

}  // namespace

bool SplitList(const char* list, std::vector<std::string>* items) {
    items->clear();
    if (list == nullptr) return true;
    // strnlen stops at 4096, so an overlong or unterminated list is measured only that far.
    size_t n = strnlen(list, kListMax + 1);
    if (n > kListMax) {
        pc::DebugOutput("\nlist longer than 4095 characters refused");
        return false;
    }
    std::string text = pc::UpperGbk(std::string(list, n));
    size_t pos = 0;
    // "A;B" splits at 1, then reaches the end at 3, giving "A" and "B". "A;;B" gives an empty
    // middle item.
    while (pos < text.size()) {
        size_t semi = text.find(';', pos);
        if (semi == std::string::npos) semi = text.size();
        items->push_back(text.substr(pos, semi - pos));
        pos = semi + 1;
    }
    if (items->size() > static_cast<size_t>(kPathItems)) {
        pc::DebugOutput("\nlist of more than 16 items refused");
        items->clear();
        return false;
    }
    return true;
}

bool SendTable(const char* pc_list, const char* hc_list, std::vector<PathPair>* out) {
    out->clear();
    std::vector<std::string> pcs, hcs;
    // A NULL list gives no items and is not a failure.
    if (!SplitList(pc_list, &pcs) || !SplitList(hc_list, &hcs)) return false;
    std::vector<std::string> pc_paths = PcPaths(pcs), hc_paths = HcPaths(hcs);
    for (size_t i = 0; i < pc_paths.size(); ++i) {
        // Terminal items beyond the PC count are ignored. With PC "A.TXT;B.TXT" and terminal
        // "X.TXT", the second pair gets "/FLASH/B.TXT".
        std::string hc =
            i < hc_paths.size() ? hc_paths[i] : kFlash + NamePart(pc_paths[i], pc::PathSeparator());
        out->push_back({pc_paths[i], hc});
    }
    return true;
}

bool FetchTable(const char* hc_list, const char* pc_list, std::vector<PathPair>* out) {
    out->clear();
    std::vector<std::string> pcs, hcs;
    if (!SplitList(hc_list, &hcs) || !SplitList(pc_list, &pcs)) return false;
    std::vector<std::string> hc_paths = HcPaths(hcs), pc_paths = PcPaths(pcs);
    for (size_t i = 0; i < hc_paths.size(); ++i) {
        // The made path is pushed into pc_paths, so the next missing item joins its folder. PC
        // items beyond the terminal count are ignored.
        if (i >= pc_paths.size()) {
            std::string dir = i == 0 ? CurrentDir() : DirPart(pc_paths[i - 1], pc::PathSeparator());
            pc_paths.push_back(dir + NamePart(hc_paths[i], '/'));
        }
        out->push_back({pc_paths[i], hc_paths[i]});
    }
    return true;
}

}  // namespace qz
