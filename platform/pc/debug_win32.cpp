/*
 * Passes each GBK text unchanged to the Win32 debugger output.
 */
#include <windows.h>

#include "pc_debug.h"
#include "pc_internal.h"

namespace pc {

void internal::SystemDebugString(const char* gbk) { OutputDebugStringA(gbk); }

}  // namespace pc
