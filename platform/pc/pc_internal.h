// What the POSIX and Win32 implementations of the platform layer share.
#pragma once

#include <string>
#include <vector>

#include "pc_files.h"
#include "pc_ui.h"
#include "pc_window.h"

namespace pc::internal {

// The system's own debugger output for one GBK text (nothing where the
// system has none).
void SystemDebugString(const char* gbk);

// Puts found entries in name order without regard to case, as the Win32
// file search returns them on NTFS.
void SortFound(std::vector<FoundEntry>& found);

// Calls the test's post hook, if one is set (SetPostHook).
void CallPostHook(Hwnd w, unsigned msg);

// The system's own yes/no question, asked when no test handler answers.
Answer AskSystem(const std::string& text_gbk, const std::string& caption_gbk);

// The serial port's "new bytes" event: more bytes are queued than were last
// seen, or some are queued after a read took the ones seen (an answer of the
// same size as the one before must not go unnoticed). Updates what was seen
// (`seen` queued bytes, `seen_reads` reads that took bytes).
bool NewBytes(int queued, unsigned reads, int* seen, unsigned* seen_reads);

}  // namespace pc::internal
