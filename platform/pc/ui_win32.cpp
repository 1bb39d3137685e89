#include <windows.h>

#include "pc_internal.h"
#include "pc_ui.h"

namespace pc {

ScreenSize GetScreenSize() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Answer internal::AskSystem(const std::string& text_gbk, const std::string& caption_gbk) {
    int r = MessageBoxA(GetActiveWindow(), text_gbk.c_str(), caption_gbk.c_str(),
                        MB_YESNO | MB_ICONQUESTION);
    return r == IDYES ? Answer::kYes : Answer::kNo;
}

bool StderrIsTerminal() { return GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR; }

// The dialog shows the progress here; the console gets no status line.
void StatusLine(const std::string&) {}

}  // namespace pc
