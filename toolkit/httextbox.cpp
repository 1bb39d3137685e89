/*
 * A labelled input field: a buffer of up to maxLen bytes holds the value. SetPos measures the
 * label in labelRect and starts the value area valueRect where the label ends. GetValue runs the
 * key loop: typing appends, Back removes a whole character, Enter runs the check, and select boxes
 * or step and space keys open the menu through htMenu's pending hot key or step and RunMenu.
 * BindValue converts the buffer into the bound variable chosen by varKind (1 long, 2 int, 3 char
 * array, 4 double). Label boxes have no buffer and are skipped when drawing and taking input.
 */
#include "httextbox.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "numtext.h"
#include "gbktext.h"
#include "msgbox.h"

// The field book's printf-like formatter: the text in a shared buffer, valid
// until its next call.
char* FormatString(const char* format, ...);

namespace {

void ClearPending() {
    SetMenuIndex(0);
    SetMenuChangeValue(0, 0);
}

}  // namespace

htTextBox::htTextBox(int max, const char* initial, const char* text, TextBoxCheckFun checkFun,
                     TextBoxMenuFun menuFun, TextBoxType boxType)
    : varKind(0),
      var(0),
      buffer(0),
      ownsMenu(0),
      label(text),
      menu(0),
      check(checkFun),
      menuFunc(menuFun),
      page(0),
      maxLen((uint8)(max < 0     ? 0
                     : max > 255 ? 255
                                 : max)),
      type((uint8)boxType),
      row(1),
      col(1),
      lines(0),
      width(0),
      value(0) {
    // maxLen + 2 bytes hold a full value plus the blank cell and terminator that GetValue writes
    // at len and len + 1.
    buffer = (char*)_malloc(maxLen + 2);
    if (buffer) {
        buffer[0] = '\0';
        buffer[maxLen] = '\0';
    }
    value = buffer;
    SetValue(initial);
    // An estimate before placement; SetPos recomputes lines from the measured label.
    lines = (uint8)GetLine();
}

htTextBox::htTextBox(const char* text)
    : varKind(0),
      var(0),
      buffer(0),
      ownsMenu(0),
      label(text),
      menu(0),
      check(0),
      menuFunc(0),
      page(0),
      maxLen(0),
      type(TextBoxLabel),
      row(1),
      col(1),
      lines(0),
      width(0),
      value(0) {
    lines = (uint8)GetLine();
}

htTextBox::~htTextBox() {
    if (buffer) _free(buffer);
    // The menu is deleted only when BindMenu(title, ...) created it.
    if (ownsMenu) delete menu;
}

// Numeric variables make the box a number box; a char array keeps its type.
htTextBox* htTextBox::BindVar(long& v) {
    varKind = 1;
    var = &v;
    type = TextBoxNumber;
    return this;
}

htTextBox* htTextBox::BindVar(int& v) {
    varKind = 2;
    var = &v;
    type = TextBoxNumber;
    return this;
}

htTextBox* htTextBox::BindVar(char* v) {
    varKind = 3;
    // BindValue writes up to maxLen bytes plus a terminator here, so the array needs maxLen + 1
    // bytes.
    var = v;
    return this;
}

htTextBox* htTextBox::BindVar(double& v) {
    varKind = 4;
    var = &v;
    type = TextBoxNumber;
    return this;
}

htTextBox* htTextBox::BindCheckFun(TextBoxCheckFun fun) {
    check = fun;
    return this;
}

htTextBox* htTextBox::BindType(TextBoxType t) {
    type = (uint8)t;
    return this;
}

htTextBox* htTextBox::BindMenu(htMenu* m) {
    // A menu already set is kept, and the menu given here is not owned.
    if (!menu) menu = m;
    return this;
}

htTextBox* htTextBox::BindMenu(const char* title, int count, ...) {
    if (menu) return this;
    // Texts are not copied, so they must outlive the box.
    menu = new htMenu(10, false);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) menu->AddItem(va_arg(args, const char*));
    va_end(args);
    menu->SetTitle(title);
    ownsMenu = 1;
    return this;
}

htTextBox* htTextBox::BindMenu(TextBoxMenuFun fun) {
    menuFunc = fun;
    return this;
}

htTextBox* htTextBox::SetValue(const char* text) {
    if (!buffer) return this;
    // At most maxLen bytes are kept, never ending in half a two-byte character; null gives an
    // empty value. memmove allows text that overlaps the buffer.
    int n = text ? GbkFitLength(text, maxLen) : 0;
    if (n > 0) memmove(buffer, text, n);
    buffer[n] = '\0';
    buffer[maxLen] = '\0';
    return this;
}

// The formatter's shared buffer is copied at once by SetValue.
htTextBox* htTextBox::SetNumValue(double v) { return SetValue(FormatString("%lg", v)); }

int htTextBox::BindValue() {
    // Returns 1 in every case; without a buffer or variable nothing is written.
    if (!buffer || !var) return 1;
    switch (varKind) {
        case 1:
            *(long*)var = qz_atol(buffer);
            break;
        case 2:
            *(int*)var = qz_atoi(buffer);
            break;
        case 3: {
            int n = (int)strlen(buffer);
            if (n > maxLen) n = maxLen;
            memcpy(var, buffer, n);
            ((char*)var)[n] = '\0';
            break;
        }
        case 4:
            *(double*)var = qz_atof(buffer);
            break;
        default:
            break;
    }
    return 1;
}

int htTextBox::GetLine() {
    int len = (label ? (int)strlen(label) : 0) + maxLen;
    int cols = pda.ScreenCols > 0 ? pda.ScreenCols : 1;
    // Label bytes plus maxLen over the screen width, rounded up: label 10, maxLen 20, 16 columns
    // give 2 lines.
    return (len + cols - 1) / cols;
}

int htTextBox::SetPos(int atRow, int atCol, int atWidth) {
    // -1 takes the device cursor's position.
    if (atRow == -1) atRow = pda.gety();
    if (atCol == -1) atCol = pda.getx();
    if (atWidth <= 0) atWidth = pda.ScreenCols - atCol + 1;
    row = (uint8)atRow;
    col = (uint8)atCol;
    width = (uint8)atWidth;
    int right = atCol + atWidth - 1;
    lines = (uint8)GetLine();
    labelRect.SetRect(atCol, atRow, atCol, right, lines);
    labelRect.DrawText(label ? label : "", 3);
    int cols = pda.ScreenCols > 0 ? pda.ScreenCols : 1;
    // Uses the screen width, not atWidth. E.g. a 10-byte label from column 1 ends at column 11;
    // with maxLen 20 and 16 columns, (10 + 20 + 15) / 16 = 2 value rows.
    int v = (labelRect.col - 1 + maxLen + cols - 1) / cols;
    lines = (uint8)(v + (labelRect.row - atRow));
    valueRect.SetRect(labelRect.col, labelRect.row, atCol, right, v);
    // DrawLabel later starts from the label's beginning.
    labelRect.ResetPos();
    return 1;
}

int htTextBox::Draw() {
    if (type == TextBoxLabel || !buffer) return 1;
    valueRect.ResetPos();
    // Fill, text in colour 1, then outline.
    valueRect.DrawRange(1, 0);
    valueRect.DrawText(buffer, 1);
    valueRect.DrawRange(0, 0);
    valueRect.ResetPos();
    if (menu || menuFunc) {
        // A small triangle in the last column marks a value with a menu:
        // pointing down, and for a select box also up (the value steps).
        int c = valueRect.firstCol + valueRect.width - 1;
        if (c > pda.ScreenCols - 1) c = pda.ScreenCols - 1;
        int x = c * pda.FontWidth + pda.FontWidth / 3;
        int y = valueRect.top * pda.FontHeight - pda.FontHeight / 3;
        pda.DrawLine(x, y, x + 6, y, 1);
        pda.DrawLine(x, y, x + 3, y + 5, 1);
        pda.DrawLine(x + 3, y + 5, x + 6, y, 1);
        if (type == TextBoxSelect) {
            int u = y - 5;
            pda.DrawLine(x, u, x + 6, u, 1);
            pda.DrawLine(x, u, x + 3, u - 5, 1);
            pda.DrawLine(x + 3, u - 5, x + 6, u, 1);
        }
    }
    return 1;
}

int htTextBox::DrawLabel() {
    if (label && label[0]) {
        labelRect.ResetPos();
        labelRect.DrawText(label, 1);
        labelRect.ResetPos();
    }
    return 1;
}

int htTextBox::Typeable(int key) const {
    // Text boxes take printable ASCII except space; select and label boxes take nothing typed.
    if (type == TextBoxText) return key >= 0x21 && key <= 0x7E;
    if (type == TextBoxNumber)
        return (key >= '0' && key <= '9') || key == '.' || key == '-' || key == '+';
    return 0;
}

void htTextBox::RunMenu() {
    const char* chosen;
    if (menuFunc) {
        // The function gets the default placement one row below the value, so a menu it runs with
        // row 0 opens there.
        SetFastMenuPos(valueRect.top + 1, valueRect.firstCol);
        chosen = menuFunc();
        // A function that did not run a menu must not leave the hot key or
        // step to the next menu of the program.
        ClearPending();
    } else {
        chosen = menu->Run(valueRect.top + 1, valueRect.firstCol);
    }
    // An empty answer (Esc, or no item matched) leaves the value unchanged; a check message is
    // shown, but the chosen value stays.
    if (chosen && chosen[0]) {
        SetValue(chosen);
        const char* message = check ? check(buffer) : 0;
        if (message) MsgBox(message);
    }
    pda.ShowCur(true);
}

int htTextBox::GetValue(int inForm) {
    if (type == TextBoxLabel || !buffer) return KeyEnter;
    pda.ShowCur(true);
    int len = (int)strlen(buffer);
    for (;;) {
        // The cell after the value shows as a blank to type into.
        buffer[len] = ' ';
        buffer[len + 1] = '\0';
        Draw();
        valueRect.DrawTextUnderLine();
        buffer[len] = '\0';

        int key = pda.GetChar();
        // A typed character is appended only while there is room; the key still goes through the
        // tests below.
        if (len < maxLen && Typeable(key)) {
            buffer[len++] = (char)key;
            buffer[len] = '\0';
        }
        if (key == KeyFunction) {
            if (inForm) return KeyFunction;
            if (type == TextBoxText) {
                htMenu ime("输入法", 4, "123", "abc", "ABC", "拼音");
                ime.Run(1, 1);
                pda.SetImeMode((uint8)GetLastMenuKey());
                pda.ShowCur(true);
            }
            // Outside a form the key goes on like any other: a select box
            // without a menu answers 0 to it below.
        }
        // In a form, every key code from KeyUp to KeyToForm goes back to the form unhandled.
        if (inForm && key >= KeyUp && key <= KeyToForm) return key;

        bool request = false;
        // A printable key on a select box becomes a hot key: e.g. '2' picks the first item
        // starting with '2' without showing the list. Prev and Next step from the current value,
        // and Space opens the list itself.
        if (type == TextBoxSelect && key >= 0x21 && key <= 0x7E) {
            SetMenuIndex((char)key);
            request = true;
        } else if (key == KeyPrev || key == KeyNext) {
            SetMenuChangeValue((char)key, buffer);
            request = true;
        } else if (key == KeySpace) {
            request = true;
        }
        if (menu || menuFunc) {
            if (request) {
                RunMenu();
                len = (int)strlen(buffer);
                continue;
            }
        } else {
            // Without a menu, a pending request is dropped, and a select box answers NoMenu to any
            // key reaching here.
            ClearPending();
            if (type == TextBoxSelect) return NoMenu;
        }

        if (type != TextBoxSelect && (key == KeyBack || key == KeyDelete) && len > 0) {
            // Steps back over a whole two-byte character.
            len = GbkLastCharStart(buffer, len);
            buffer[len] = '\0';
        }
        // Enter on an empty value is ignored, so the loop ends only on a checked value, Esc or a
        // form key.
        if (key == KeyEnter && len > 0) {
            buffer[len] = '\0';
            if (inForm && strcmp(buffer, "-2") == 0) return LeaveForm;
            if (inForm && strcmp(buffer, "-1") == 0) return ClearAll;
            const char* message = check ? check(buffer) : 0;
            if (message) {
                MsgBox(message);
                // After a check message the box keeps the value for editing.
                continue;
            }
            return KeyEnter;
        }
        if (key == KeyEsc) return KeyEsc;
    }
}

int htTextBox::SetImeMode() {
    if (type == TextBoxText) pda.SetImeMode(ImeLower);
    if (type == TextBoxNumber) pda.SetImeMode(ImeNumber);
    return 1;
}

int htTextBox::Run(int inForm, bool bind, bool setIme) {
    if (setIme) SetImeMode();
    int r = GetValue(inForm);
    // The variable is written only when Enter ended the input and bind is set.
    if (r == KeyEnter && bind) BindValue();
    return r;
}

int htTextBox::Run(int atRow, int atCol, int atWidth, int inForm, bool bind, bool setIme) {
    SetPos(atRow, atCol, atWidth);
    return Run(inForm, bind, setIme);
}

const char* htTextBox::Check() {
    // With no check function, an empty buffer gets a message and a box without a buffer passes.
    if (check) return check(buffer ? buffer : "");
    if (!buffer) return 0;
    return buffer[0] ? 0 : "必须填写信息";
}
