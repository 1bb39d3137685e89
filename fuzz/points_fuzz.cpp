// Fuzzes the point pickers' point list "point.txt" (GetPoint): any content,
// and a choice made in its menu.
//   byte 0: pages turned (low four bits), byte 1: the item picked on that
//   page ('1' + byte % 10, or Esc when byte % 10 is 9); the rest is the file.
// The picker never reads or writes out of bounds; a name it gives is a whole
// first word (no blank, at most 200 bytes) with which a line of the file
// begins, and the two boxes it fills hold terminated texts within their
// sizes that begin a line of the file after that name.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "armiobase.h"
#include "httextbox.h"
#include "levelsection.h"
#include "qzkeys.h"
#include "fuzz_terminal.h"
#include "../tests/whole_file.h"

namespace {

std::vector<uint32_t> keys;
size_t nextKey = 0;

const std::string& Start() {
    static bool started = false;
    const std::string& root = fuzz_terminal::Start("qz_fuzz_points_");
    if (!started) {
        started = true;
        pda.SetScreen(160, 160);
        // The keys of the input, then Esc for whatever waits after them.
        simos::SetKeyProvider([]() -> uint32_t {
            return nextKey < keys.size() ? keys[nextKey++] : (uint32_t)KEY_RAW_CANCEL;
        });
    }
    return root;
}

void CheckBox(const htTextBox& box) {
    if (strnlen(box.buffer, box.maxLen + 1u) > box.maxLen) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = Start();
    if (size < 2) return 0;
    keys.clear();
    nextKey = 0;
    for (int i = 0; i < (data[0] & 15); ++i) keys.push_back(KEY_RAW_PGDN);
    int pick = data[1] % 10;
    keys.push_back(pick == 9 ? (uint32_t)KEY_RAW_CANCEL : (uint32_t)('1' + pick));
    std::string content((const char*)data + 2, size - 2);
    WriteWholeFile(root + "/point.txt", content);

    // The longitude and latitude boxes of a start point form.
    htTextBox lon(8, "", "经度", 0, 0, TextBoxNumber);
    htTextBox lat(8, "", "纬度", 0, 0, TextBoxNumber);
    const char* name = GetPoint(&lon, &lat);
    CheckBox(lon);
    CheckBox(lat);
    if (!name) {
        if (lon.buffer[0] || lat.buffer[0]) abort();
        return 0;
    }
    size_t n = strnlen(name, 202);
    if (n == 0 || n > 200 || strpbrk(name, " \t\v\f\r\n")) abort();
    // The first line of the file whose name is that name, as the picker
    // reads a line: its first 200 bytes without a carriage return at their
    // end, up to a NUL; the name is what comes before white space, and it
    // can stand in a record line.
    if (!RecordTextOk(name)) abort();
    std::string line;
    bool found = false;
    for (size_t at = 0; !found && at < content.size();) {
        size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        line = content.substr(at, std::min<size_t>(end - at, 200));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = std::string(line.c_str());
        found = line.substr(0, line.find_first_of(" \t\v\f\r\n")) == name;
        at = end + 1;
    }
    if (!found) abort();
    // What the boxes got stands in that line after the name.
    for (const htTextBox* box : {&lon, &lat})
        if (box->buffer[0] && line.find(box->buffer, n) == std::string::npos) abort();
    return 0;
}
