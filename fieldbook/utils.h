// Small utility routines of the field book: files and lines, text
// formatting, rounding, input checks and the grade and line-type texts.
//
// Files are the `int*` handles of qzio.h. Texts are GBK.
#pragma once

#include "codec.h"
#include "leveling.h"
#include "qzio.h"
#include "qzlib.h"
#include "recordschema.h"

// Shared scratch buffer; holds any line of a record file.
enum { kSystemBufSize = 2048 };
extern char SystemBuf[kSystemBufSize];

// ---- files ----

// Opens `path` in a C-style mode: "r"/"rb" reads an existing file; "r+"
// reads and writes an existing file from its start; "w"/"w+"/"wb+" creates
// the file empty (an existing one is replaced); "a"/"a+" reads and writes at
// the end, creating the file when missing. `extra` is ignored (null or "").
// Returns null when the file cannot be opened.
int* OpenFile(const char* path, const char* mode, const char* extra);

// Non-zero when something exists at path.
int FileExists(const char* path);

// Writes a whole new content for the file at `path` and only then puts it in
// the old one's place, in one step: `write` is given the new file (a
// temporary, see qz_fopen's "W") and returns 1 when everything it wrote was
// written. The old file is replaced only when `write` returned 1 and the new
// file was closed and renamed; otherwise it stays exactly as it was, and a
// power cut at any point leaves either the old or the new content. Every
// settings file the field book rewrites goes through here. `context` is
// handed to `write`. Returns 1 when replaced, 0 when the old file stays.
typedef int (*FileWriter)(int* file, void* context);
int ReplaceFile(const char* path, FileWriter write, void* context);

// Reads the next line, up to `endChar` (consumed, not kept), into buf, which
// holds `max` bytes: at most max - 1 bytes are kept and terminated. The rest
// of a longer line is read and dropped, so the next call starts at the next
// line. With endChar '\n' a carriage return before it is dropped too.
// max 0 sets no limit (buf must then hold the longest line).
// Returns the length kept: 0 for an empty line, -1 when the file was already
// at its end (or file/buf is null).
int readline(char* buf, int* file, char endChar, int max);

// Reads lines (see readline, endChar '\n') until one begins with `key`.
// `fromStart` non-zero first goes back to the file's start; 0 searches from
// the current position. Returns 1 with that line in buf, else 0.
int SeekToLine(int* file, const char* key, int fromStart, char* buf, int max);

// ---- texts ----

// Formats into a shared 1024-byte buffer, valid until the next call; a longer
// text is cut to 1023 bytes.
char* FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into buf, which must hold the text (like sprintf). Returns buf.
char* FormatStringToBuff(char* buf, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- numbers ----

// JiouCut, the rounding of every recorded figure, is a leveling rule
// (leveling.h).

// The field book's own pseudo-random sequence, 0..32767 (the linear
// congruential generator of the C standard's example, state starting at 1).
// Used where a C library's rand would do, so that the field book built for
// this host and its ARM7 image write the same numbers into the same files.
int FieldRand();

// Test of a latitude or longitude box in the form DDD.MMSSs (degrees, then
// two digits of minutes, two of seconds, and any fraction of a second;
// missing digits count as 0: "32.3" is 32 degrees 30 minutes). Returns null
// when valid, else the message to show:
//   "请输入度.分秒格式的角度"  not a number of that form (empty, letters, ...)
//   "度数不能大于180"         more than 180 degrees
//   "分必须小于60"            minutes of 60 or more
//   "秒必须小于60"            seconds of 60 or more
const char* checkAngle(const char* text);

// Check function of every box whose text is written into a tagged record
// (project, staff and instrument settings; the station and section forms).
// Refuses a text holding a character that would end a value or a record
// when it is read back, '"', '<' or '>', or a control character (a line
// end, a tab), with "不能输入\"<>等符号"; an empty text gets "必须填写信息",
// as a box without a check function does. Returns null when the text can be
// written. (No GBK character has one of these bytes as its second byte.)
const char* CheckRecordText(const char* text);

// ---- values read from settings files ----
//
// Settings records come from files the field book did not necessarily write
// (office templates, a copied "lastprj.xml"). Every value is tested before
// it is taken: a text must be able to stand in a record line, a number must
// be finite and within what its field allows. A refused record leaves its
// object unchanged and notes what was refused.

class htXml;

// The reader of a settings record. The loaders of the project, its staff,
// instrument and limits read one record at a time and are done with it
// before the next is read, so they share this one.
htXml& SettingsRecord();

// 1 when `text` can stand as the value of a tagged record: no '"', '<' or
// '>' and no control character (the empty text can).
int RecordTextOk(const char* text);

// What was refused last: the record's tag, the attribute and (when it can
// be shown) its value in quotes, such as "仪器读数精度\"1e-320mm\""; "" when
// nothing was refused since ClearRefusedSetting. At most kRefusedSize - 1
// bytes.
enum { kRefusedSize = 96 };
const char* RefusedSetting();
void ClearRefusedSetting();
// Notes the refusal of attribute `attr` of the record `tag` whose value text
// is `value` (may be null). Returns 0.
int RefuseSetting(const char* tag, const char* attr, const char* value);

// 1 when the parsed record of `tag` was read whole. A '>' inside a value
// ends the record's read there, leaving that value without its closing
// quote: then the refusal is noted with that attribute and 0 returned.
int RecordWhole(const htXml& x, const char* tag);
// The whole name of the first attribute of `x` whose name begins with
// `attr` (the reader's way of finding one), or attr itself when none does.
const char* SettingName(const htXml& x, const char* attr);
// Takes the text of attribute `attr` (def when absent) into dest (size
// bytes): 1, or 0 with the refusal noted (under the attribute's whole name)
// when it cannot stand in a record.
int TakeSettingText(const htXml& x, const char* tag, const char* attr, const char* def, char* dest,
                    int size);
// Takes the number of the value text of attribute `attr`, converted as far
// as it is a number (a unit after it is passed over; a text that does not
// begin with a number is 0): 1 with it in *dest when it is finite and from
// lo to hi, else 0 with the refusal noted. `whole` takes the whole-number
// part.
int TakeSettingNumber(const char* tag, const char* attr, const char* value, double lo, double hi,
                      int whole, double* dest);

// The name attribute `a` of the record schema's settings record `e` is read
// under in `x`: its read name, or its other read name when only that one is
// there.
const char* SettingReadName(const htXml& x, const SettingElement& e, int a);
// Takes attribute `a` of `e` from `x` as the schema says (its kind, default
// and range): a text into text (size bytes), a number into *number. A scale
// (kSettingScale) of 0, or none, takes the default. 1, or 0 with the
// refusal noted.
int TakeSetting(const htXml& x, const SettingElement& e, int a, char* text, int size,
                double* number);

// Writes the settings record `e` with its value texts (numbers without
// their units) and its protected text, chained by `key` (may be null).
// Returns 1 when written, 0 when the file is null, the record does not fit
// kSettingLineSize bytes or the write failed.
int WriteSettingRecord(int* file, const SettingElement& e, const char* const* values, short* key);
// The buffer WriteSettingRecord formats in (kSettingLineSize bytes), free for
// a settings view between writes.
enum { kSettingLineSize = 1600 };
char* SettingLineBuf();

// Grades (enumLevel, GetLevel) and line types (GetLineType) are leveling
// rules (leveling.h).

// ---- checks of whole files ----

// CRC-16 (CCITT polynomial, start 0xFFFF) of the file's bytes: equal
// contents give equal values, a change of one byte always another. 0 when
// the file cannot be opened.
short CRCCheckFile(const char* path);

// Makes a protected copy of a finished text file (the i-angle result file):
// "name" with its extension replaced by ".jm" (added when there is none),
// holding each line of the file as EncyptStr(line, line number from 1, chain)
// with one chain starting at 0, one per line. Returns 1 when written, else 0.
int makejmfile(const char* name);
