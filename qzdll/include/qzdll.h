// Exports of the PC communication library (libqzdll.so / qzdll.dll).
//
// Every export has an unmangled name and the standard calling convention of
// the platform. Results: the raw port functions return what is documented
// with each; the operations return 0 on success or a negative code.
#pragma once

#include <stdint.h>

#include "pc_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Port and baud rate for callers to keep; the library never reads them.
// Initially port 1 and baud 115200.
struct QzPortConfig {
    int32_t port;
    int32_t baud;
};
QZ_EXPORT extern struct QzPortConfig g_PortConfig;

// Opens the link to the terminal: the USB link when a packet-protocol or
// framed-protocol terminal is on the USB bus (result 0), else serial COM
// port `port` - or the port of a terminal found through its serial driver -
// at 9600 baud 8N1 whatever `baud` says (result: the port number). A port
// number outside 1-1024 (such as 0) opens the port set last, and the result
// is then that port's number: 0 always means the USB link. -1 when nothing
// could be opened.
QZ_EXPORT int QZ_STDCALL OpenPort(int port, int baud);
// Closes what OpenPort opened; returns the link mode (0 USB, > 0 the serial
// port number, -1 never opened).
QZ_EXPORT int QZ_STDCALL ClosePort(void);
// Copies received bytes into `buffer`, which must hold 4097 bytes. Serial:
// the bytes waiting (at most 4096), NUL-terminated. USB: the bytes of the
// latest read (not consumed: they come back until the next read). Returns
// the count, 0 or less when there is nothing.
QZ_EXPORT int QZ_STDCALL ReadPort(char* buffer);
// Writes `length` bytes. Serial: returns the bytes written at once (0 when
// the write is still pending or failed). USB: 0 when sent, else an error code.
QZ_EXPORT int QZ_STDCALL WritePort(const void* data, int length);
// COM port number of a packet-protocol terminal attached through its serial
// driver, else `defaultPort`.
QZ_EXPORT int QZ_STDCALL SearchCom(int defaultPort);

// ---- Operations with port and baud as decimal texts ----
//
// Each detects the terminal first. A packet-protocol terminal (USB product
// 4A49) that answers with its serial number is served by this library;
// otherwise the call goes to the legacy library of older terminals
// ("VERUZA.dll" on Windows, libVERUZA.so here), loaded from the calling
// program's folder: its result is returned, -7 when it or the function is
// missing. The directory exports and SendFileToHcEx use the framed protocol
// (the USB link to a framed terminal, else serial port `port`) instead.
// Results of this library's own routes: 0 success, 2 the link or port
// cannot be opened, 3 no (valid) answer, 5 any other failure (a list of more
// than 4095 characters or 16 items is refused with nothing moved). Answers
// are due within 5 s of each question; a fetched PC file is replaced only
// when exactly the bytes the terminal announced have arrived, and stays as
// it was when the fetch fails.
//
// Lists are ';'-separated, at most 4095 characters and 16 items, upper-cased.
// PC paths: see pc_path.h (on Linux a path is absolute when it starts with
// '/', and upper-cased names are found without regard to case).

// Sends the files of `pcList` and (when not NULL) `pcList2` to "/FLASH/".
QZ_EXPORT int QZ_STDCALL SendFileToHc(const char* port, const char* baud, const char* pcList,
                                      const char* pcList2, const char* mode);
// Fetches the terminal files of `hcList` to `pcList` (or the current folder).
QZ_EXPORT int QZ_STDCALL SendFileToPc(const char* port, const char* baud, const char* hcList,
                                      const char* pcList, const char* mode);
// Sends `pcList` to `hcList` (terminal names derived when empty); `mode` unused.
QZ_EXPORT int QZ_STDCALL SendFileToHcEx(const char* port, const char* baud, const char* pcList,
                                        const char* hcList, const char* mode);
// 10 characters "YYYY-MM-DD" into `date`, 8 "hh:mm:ss" into `time`, no NULs.
QZ_EXPORT int QZ_STDCALL GetDateTime(const char* port, const char* baud, char* date, char* time);
QZ_EXPORT int QZ_STDCALL SetDateTime(const char* port, const char* baud, const char* date,
                                     const char* time);
// Fills 332-byte records of terminal folder "/FLASH" + `dir`: name (256),
// date text (20), second date text (20), size text (20), type 'F' or 'D',
// size, time, second time (32-bit each). Returns the number of records (0
// for an empty folder; a "..." entry, which some terminals list for the
// parent folder, is neither stored nor counted), or on this library's route
// a negative code of the numeric family.
QZ_EXPORT int QZ_STDCALL GetHcDir(const char* port, const char* baud, const char* dir,
                                  char* records);
QZ_EXPORT int QZ_STDCALL DelHcFile(const char* port, const char* baud, const char* path);
QZ_EXPORT int QZ_STDCALL DelHcDir(const char* port, const char* baud, const char* list);
QZ_EXPORT int QZ_STDCALL CreateHcDir(const char* port, const char* baud, const char* list);
// The 12-character serial number and a NUL.
QZ_EXPORT int QZ_STDCALL GetHcNum(const char* port, const char* baud, char* number);
// 0 when a packet-protocol terminal answers with a serial number; 3 when
// there is none or it does not answer, 5 otherwise.
QZ_EXPORT int QZ_STDCALL TestDll(void);

// ---- Operations with port and baud as numbers ----
//
// A framed-protocol terminal (USB products 4A48, 0666, 0668) is served by
// the framed protocol or the legacy library, anything else by the packet
// protocol. Results, the same on every route: 0 success (a listing: the
// number of entries, a "..." parent entry not counted), -1 no (valid)
// answer, -2 no link or port, or a failure of the legacy library, -3 no
// such terminal file or folder, -5 a PC file that cannot be opened or a
// list that does not fit, -6 overwrite declined, -8/-9/-10/-11 delete, set
// clock, make, remove directory refused.

QZ_EXPORT int QZ_STDCALL ToHc(int port, int baud, const char* pcList, const char* hcList,
                              int askOverwrite);
QZ_EXPORT int QZ_STDCALL ToPc(int port, int baud, const char* pcList, const char* hcList,
                              int askOverwrite);
// 32-byte entries (name 0-22, type 23, size 24-27, time 28-31); room for
// 1600 entries.
QZ_EXPORT int QZ_STDCALL GetList(int port, int baud, const char* dir, void* entries);
QZ_EXPORT int QZ_STDCALL DelFile(int port, int baud, const char* path);
// 13 bytes: the serial number and a NUL.
QZ_EXPORT int QZ_STDCALL GetId(int port, int baud, char* buffer);
// 20 bytes: "YYYY-MM-DD hh:mm:ss" and a NUL.
QZ_EXPORT int QZ_STDCALL GetTime(int port, int baud, char* buffer);
QZ_EXPORT int QZ_STDCALL SetTime(int port, int baud, const char* text);
QZ_EXPORT int QZ_STDCALL MkDir(int port, int baud, const char* list);
QZ_EXPORT int QZ_STDCALL RmDir(int port, int baud, const char* list);

QZ_EXPORT int QZ_STDCALL SendFileToHHU(const char* pcList, const char* hcList);
QZ_EXPORT int QZ_STDCALL GetFileFromHHU(const char* pcList, const char* hcList);
// Writes the names of "/FLASH/" (at most 256), each followed by a space, into
// PC file `pcFile`; returns their number.
QZ_EXPORT int QZ_STDCALL GetHHUFileList(const char* pcFile);
// "DD/MM/YYYY hh:mm:ss" (20 bytes with the NUL).
QZ_EXPORT int QZ_STDCALL SetHHURTC(const char* text);
QZ_EXPORT int QZ_STDCALL GetHHURTC(char* buffer);
QZ_EXPORT int QZ_STDCALL DeleteFileInHHU(const char* path);
QZ_EXPORT int QZ_STDCALL GetHHUSINo(char* buffer);

#ifdef __cplusplus
}
#endif
