/*
 * Implements the terminal's screen, keyboard and device-information object on qzlib's services,
 * with one global instance, pda. Text calls turn 1-based column and row into pixels through the
 * font size set by SetScreen, and keep a cursor that PrintStr prints at and MoveTo and ClrScr
 * reset. SaveScreen and LoadScreen keep a stack of up to kSaveDepth whole-screen images. Saves
 * that cannot be kept are counted in lost, so their matching loads are skipped and save/load pairs
 * stay balanced. GetChar filters raw keys through the input mode and maps device keys to KeyCodes.
 */
#include "armiobase.h"

#include <string.h>

#include "qzkeys.h"

ArmIoBase pda;

namespace {

int Length(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

ArmIoBase::ArmIoBase() : savedCount(0), lost(0), ime(ImeNumber), curCol(1), curRow(1) {
    typeText[0] = '\0';
    snText[0] = '\0';
    // With the 8x16 font, 160x160 gives 20 columns and 10 rows.
    SetScreen(160, 160);
}

void ArmIoBase::SetScreen(uint16 width, uint16 height) {
    FontHeight = 16;
    FontWidth = 8;
    ScreenWidth = width;
    ScreenHeight = height;
    ScreenCols = (uint8)(width / FontWidth);
    ScreenRows = (uint8)(height / FontHeight);
}

void ArmIoBase::Print(int col, int row, const char* text, int colour) {
    if (!text) return;
    // For example, column 3, row 2 is drawn at pixel (16, 16). The cursor then moves past the text
    // by its byte count, so a two-byte character advances two columns.
    _Printfxy((col - 1) * FontWidth, (row - 1) * FontHeight, (char*)text, colour);
    curCol = col + Length(text);
    curRow = row;
}

void ArmIoBase::PrintAlign(int row, const char* text, EnumAlignMode mode, int colour) {
    if (!text) return;
    int len = Length(text);
    int col = 1;
    // On 20 columns a 6-byte text centres at (20-6)/2+1 = 8 and right-aligns at 20-6+1 = 15. Text
    // longer than the line would give a column below 1, so it is clamped to 1.
    if (mode == AlignCenter)
        col = (ScreenCols - len) / 2 + 1;
    else if (mode == AlignRight)
        col = ScreenCols - len + 1;
    if (col < 1) col = 1;
    Print(col, row, text, colour);
}

void ArmIoBase::MoveTo(int col, int row) {
    curCol = col;
    curRow = row;
}

void ArmIoBase::PrintStr(int colour, int length, const char* text) {
    if (!text || length <= 0) return;
    // Exactly the bytes asked for (the caller decides where a line ends),
    // at most one line buffer.
    char line[256];
    int n = 0;
    while (n < length && n < (int)sizeof line - 1 && text[n]) ++n;
    memcpy(line, text, (size_t)n);
    line[n] = '\0';
    Print(curCol, curRow, line, colour);
}

void ArmIoBase::DrawRect(int x0, int y0, int x1, int y1, int colour) {
    _GUIRectangle(x0, y0, x1, y1, (uint8)colour);
}

void ArmIoBase::DrawBox(int x0, int y0, int x1, int y1, int colour) {
    _GUIRectangleFill(x0, y0, x1, y1, (uint8)colour);
}

void ArmIoBase::DrawLine(int x0, int y0, int x1, int y1, int colour) {
    _GUILine(x0, y0, x1, y1, (uint8)colour);
}

void ArmIoBase::SaveScreen(int x0, int y0, int x1, int y1) {
    uint8* buff = 0;
    // Once any save is lost, every later save is refused until those losses are consumed. This
    // keeps lost saves always the newest. For example, a ninth save when the depth is 8 is lost;
    // the next LoadScreen only consumes it, and the one after restores the eighth.
    if (savedCount < kSaveDepth && lost == 0) buff = (uint8*)_malloc(SCREEN_BUFF_SIZE);
    if (!buff) {
        ++lost;
        return;
    }
    _SaveScreenToBuff(buff);
    Saved& s = saved[savedCount++];
    s.buff = buff;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
}

// The whole saved image comes back: saves nest and each overlay stays inside
// the area it saved, so restoring the image restores the area.
void ArmIoBase::LoadScreen() {
    // Lost saves are always newer than kept ones, so their loads are consumed first.
    if (lost > 0) {
        --lost;
        return;
    }
    // A load with no save pending does nothing.
    if (savedCount == 0) return;
    Saved& s = saved[--savedCount];
    _RestoreBuffToScreen(s.buff);
    _free(s.buff);
    s.buff = 0;
}

void ArmIoBase::ClrScr() {
    _ClearScreen();
    curCol = curRow = 1;
}

void ArmIoBase::Refresh() {}

int ArmIoBase::GetChar() {
    for (;;) {
        uint32 raw = _GetKeyExt();
        if (raw & KEY_RAW_CHAR) {
            int c = (int)(raw & 0xFF);
            // Raw characters outside printable ASCII are skipped. In number mode only digits, '.',
            // '-', '+' and space pass; lower and upper modes fold letters by 32.
            if (c < 0x20 || c > 0x7E) continue;
            switch (ime) {
                case ImeNumber:
                    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ' ')
                        return c;
                    continue;
                case ImeLower:
                    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
                case ImeUpper:
                    return (c >= 'a' && c <= 'z') ? c - 32 : c;
                default:
                    return c;
            }
        }
        // Raw keys not flagged as characters pass digits, '.' and '-' through whatever the input
        // mode.
        if ((raw >= '0' && raw <= '9') || raw == '.' || raw == '-') return (int)raw;
        switch (raw) {
            case KEY_RAW_ENTER:
                return KeyEnter;
            case KEY_RAW_CANCEL:
                return KeyEsc;
            case KEY_RAW_LEFT:
            case KEY_RAW_PGUP:
                return KeyPrev;
            case KEY_RAW_RIGHT:
            case KEY_RAW_PGDN:
                return KeyNext;
            case KEY_RAW_UP:
                return KeyUp;
            case KEY_RAW_DOWN:
                return KeyDown;
            case KEY_RAW_BACK:
                return KeyBack;
            case KEY_RAW_DEL:
                return KeyDelete;
            case KEY_RAW_TAB:
                return KeyToForm;
            case KEY_RAW_FUNC:
                return KeyFunction;
            case KEY_RAW_SPACE:
                return KeySpace;
            default:
                break;  // not a key the toolkit knows: wait for the next
        }
    }
}

void ArmIoBase::ClearKey() {
    // Reads at most 256 pending keys, so the loop always ends.
    for (int guard = 0; guard < 256 && _ReadKey() != 0; ++guard) {
    }
}

void ArmIoBase::ShowCur(bool on) {
    if (on)
        _ShowCur();
    else
        _HideCur();
}

void ArmIoBase::SetImeMode(int mode) {
    // Values outside ImeNumber..ImePinyin leave the mode unchanged.
    if (mode >= ImeNumber && mode <= ImePinyin) ime = (ImeMode)mode;
}

// Frequency and duration are ignored; _Beep takes no arguments.
void ArmIoBase::Beep(int, int) { _Beep(); }

unsigned ArmIoBase::GetHaltCount() { return _GetTickCount(); }

const char* ArmIoBase::GetType() {
    char when[32];
    // The second text the call fills is not kept; only typeText is returned, and it is rewritten
    // on each call.
    _GetSysVer(typeText, when);
    return typeText;
}

const char* ArmIoBase::GetSn() {
    _GetMachineSn(snText);
    return snText;
}
