// Stand-in for the legacy communication library of older terminals
// ("VERUZA.dll" on Windows; libVERUZA.so here, found beside the calling
// program). It talks to an older terminal over a serial port at 9600 baud
// 8N1 with that terminal's own line protocol (see hcsim's legacyfw.h).
//
// Port and baud are decimal texts (the baud is taken and not used: the line
// always runs at 9600). Results: 0 success, -1 no answer in time (see
// legacyline.h for the times), -2 the port cannot be opened, -3 the
// terminal refused, -4 a PC file cannot be read or written, -5 an answer
// that cannot be right. GetHcDir returns the number of records. A fetched
// file replaces the PC file only when all its announced bytes have come.
#pragma once

#include "pc_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sends the files of `pcList` and, when given, `pcList2` (';'-separated;
// relative items are taken in the current directory) to "/FLASH/" under
// their upper-cased names.
QZ_EXPORT int QZ_STDCALL SendFileToHc(const char* port, const char* baud, const char* pcList,
                                      const char* pcList2, const char* mode);
// Fetches each terminal file (items without "/FLASH/" are taken under it) to
// the PC path of the same position, or to its name in the current directory.
QZ_EXPORT int QZ_STDCALL SendFileToPc(const char* port, const char* baud, const char* hcList,
                                      const char* pcList, const char* mode);
// "YYYY-MM-DD" and "hh:mm:ss".
QZ_EXPORT int QZ_STDCALL SetDateTime(const char* port, const char* baud, const char* date,
                                     const char* time);
// Writes 10 characters of date and 8 of time, no NUL after either.
QZ_EXPORT int QZ_STDCALL GetDateTime(const char* port, const char* baud, char* date, char* time);
// Writes the 12-character serial number and a NUL.
QZ_EXPORT int QZ_STDCALL GetHcNum(const char* port, const char* baud, char* number);
// Fills 332-byte directory records (at most 1024) for the terminal folder
// `dir` ("/FLASH" is put before a folder without it); a "..." entry is not
// one of them.
QZ_EXPORT int QZ_STDCALL GetHcDir(const char* port, const char* baud, const char* dir,
                                  char* records);
QZ_EXPORT int QZ_STDCALL DelHcFile(const char* port, const char* baud, const char* path);

#ifdef __cplusplus
}
#endif
