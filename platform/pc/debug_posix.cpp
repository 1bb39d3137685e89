/*
 * POSIX systems have no debugger output, so each text is dropped here.
 */
#include "pc_debug.h"
#include "pc_internal.h"

namespace pc {

void internal::SystemDebugString(const char*) {}

}  // namespace pc
