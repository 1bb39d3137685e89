/*
 * Holds up to kMaxBoxes text boxes in the order they were added, lays them out below a measured
 * title and splits them into pages (CalPos), then runs each page's boxes in turn through ShowPage.
 * ShowPage turns box keys and menu answers into a page result, and Run uses that result to move
 * between pages. Run must set rows, width, col and firstRow before CalPos and ShowPage read them,
 * and CalPos must give each box its page before any page is drawn. Values reach bound variables
 * only through BindValue, once the last page is done. Boxes the form creates are also kept in
 * ownedBoxes so the destructor can delete them.
 */
#include "htform.h"

#include <string.h>

#include "msgbox.h"

htForm::htForm()
    : rows(0), width(0), firstRow(1), col(1), pages(0), count(0), ownedCount(0), title("") {
    // Only the first count (or ownedCount) entries are ever read; the rest stay null.
    for (int i = 0; i < kMaxBoxes; ++i) boxes[i] = ownedBoxes[i] = 0;
}

htForm::~htForm() {
    // Only boxes created by AddFull or Add(label) are listed here.
    for (int i = 0; i < ownedCount; ++i) delete ownedBoxes[i];
}

htTextBox* htForm::Add(htTextBox* box) {
    if (!box || count >= kMaxBoxes) return 0;
    boxes[count++] = box;
    return box;
}

htTextBox* htForm::AddFull(int maxLen, const char* initial, const char* label,
                           TextBoxCheckFun check, TextBoxMenuFun menuFunc, TextBoxType type) {
    // The test comes before new, so a full form allocates nothing; after it, Add(box) cannot fail,
    // so the new box is both owned and listed.
    if (count >= kMaxBoxes) return 0;
    htTextBox* box = new htTextBox(maxLen, initial, label, check, menuFunc, type);
    ownedBoxes[ownedCount++] = box;
    return Add(box);
}

htTextBox* htForm::Add(int maxLen, const char* initial, const char* label) {
    return AddFull(maxLen, initial, label, 0, 0, TextBoxText);
}

htTextBox* htForm::Add(const char* label) {
    if (count >= kMaxBoxes) return 0;
    htTextBox* box = new htTextBox(label);
    ownedBoxes[ownedCount++] = box;
    return Add(box);
}

// Any index outside 0..count-1, including a negative one, gives null.
htTextBox* htForm::GetTextBox(int i) { return i < 0 || i >= count ? 0 : boxes[i]; }

int htForm::BindValue() {
    // Boxes without a bound variable or a buffer do nothing in their BindValue.
    for (int i = 0; i < count; ++i) boxes[i]->BindValue();
    return 1;
}

int htForm::ClearValue() {
    // SetValue(0) empties each value buffer; label boxes have no buffer and are left as they are.
    for (int i = 0; i < count; ++i) boxes[i]->SetValue(0);
    return 1;
}

int htForm::Run(const char* text, int row, int atCol, int nRows, int nWidth, bool saveScreen) {
    if (atCol <= 0) atCol = 1;
    if (row <= 0) row = 1;
    // Zero or negative sizes take the rest of the screen, e.g. ScreenRows 10 and row 3 give 8
    // rows.
    if (nRows <= 0) nRows = pda.ScreenRows - row + 1;
    if (nWidth <= 0) nWidth = pda.ScreenCols - atCol + 1;
    col = (uint8)atCol;
    rows = (uint8)nRows;
    width = (uint8)nWidth;
    if (text) title = text;
    // The title and geometry are stored even when there is nothing to run.
    if (count == 0) return NoBoxes;

    int right = col + width - 1;
    frame.SetRect(col, row, col, right, rows);
    if (saveScreen) frame.SaveScreen(3);
    titleRect.SetRect(col, row, col, right, rows);
    // Colour 3 only measures: the cursor advances as if the title were drawn, so titleRect.row is
    // the last row the title reaches.
    titleRect.DrawText(title, 3);
    // E.g. title "A\n" at row 1: DrawText ends on row 2 at leftCol with nothing left, so titleRows
    // is 2, then 1 after the test below.
    int titleRows = titleRect.row - row + 1;
    if (titleRect.row > row && titleRect.col == titleRect.leftCol && *titleRect.rest == '\0')
        --titleRows;  // a title ending in a line break
    // The title rectangle shrinks to the title's own rows, so DrawForm fills only that band.
    titleRect.SetRect(col, row, col, right, titleRows);
    firstRow = (uint8)(row + titleRows);

    pda.ClearKey();
    CalPos();
    int page = 1;
    // PageClear restarts at page 1 with empty values, PageBack never goes below page 1, and any
    // other result moves forward; passing the last page leaves the loop and binds.
    while (page <= pages) {
        int r = ShowPage(page);
        if (r == PageLeave) {
            // Leaving restores the screen but binds no value.
            if (saveScreen) frame.LoadScreen();
            return Left;
        }
        if (r == PageClear) {
            ClearValue();
            page = 1;
        } else if (r == PageBack) {
            if (page > 1) --page;
        } else {
            ++page;
        }
    }
    BindValue();
    if (saveScreen) frame.LoadScreen();
    return Done;
}

void htForm::CalPos() {
    int r = firstRow, p = 1;
    // rows is the last screen row a box may use: a box fits when r + lines - 1 <= rows. E.g.
    // firstRow 2 and rows 8: a 3-line box at r = 7 would need rows 7 to 9, so it starts page 2 at
    // row 2.
    for (int i = 0; i < count; ++i) {
        htTextBox* box = boxes[i];
        // A box that does not fit starts a new page, unless the page is still
        // empty (it would not fit on the next one either).
        if (box->lines + r > rows + 1 && r > firstRow) {
            r = firstRow;
            ++p;
        }
        // SetPos recomputes box->lines from the measured label, so r advances by the height the
        // box was actually laid out with.
        box->SetPos(r, col, width);
        box->page = (uint8)p;
        r += box->lines;
    }
    // At least 1, because p starts at 1.
    pages = (uint8)p;
}

void htForm::DrawForm() {
    // Clears the frame below its first text row, outlines it, fills the title band with colour 1
    // and writes the title on it in colour 0.
    pda.DrawBox(frame.x0, frame.y0 + pda.FontHeight, frame.x1, frame.y1, 0);
    frame.DrawRect(1, 0);
    titleRect.DrawSolidRect(1, 0);
    if ((int)strlen(title) < titleRect.width) {
        titleRect.DrawSingleText(title, 0, AlignCenter);
    } else {
        // ResetPos before and after wrapping keeps the title cursor at its start for the next
        // redraw.
        titleRect.ResetPos();
        titleRect.DrawText(title, 0);
        titleRect.ResetPos();
    }
}

void htForm::DrawPage(int page) {
    for (int i = 0; i < count; ++i)
        if (boxes[i]->page == page) boxes[i]->DrawLabel();
    for (int i = 0; i < count; ++i)
        if (boxes[i]->page == page) boxes[i]->Draw();
    frame.DrawRect(1, 0);
}

void htForm::Redraw(int index, int page) {
    // An index out of range or on another page is ignored, so ShowPage can pass i - 1 and i + 1
    // without checks.
    if (index >= 0 && index < count && boxes[index]->page == page) boxes[index]->Draw();
}

int htForm::ShowPage(int page) {
    DrawForm();
    DrawPage(page);
    bool setIme = true;
    int i = 0;
    while (i < count && boxes[i]->page != page) ++i;
    while (i < count) {
        htTextBox* box = boxes[i];
        // Values are stored only when the whole form is done: leaving the
        // form must not have changed any bound variable.
        int r = box->Run(box->row, col, width, 1, false, setIme);
        Redraw(i - 1, page);
        Redraw(i + 1, page);
        Redraw(i, page);
        if (r == KeyFunction) {
            r = ShowMenu((TextBoxType)box->type);
            setIme = r != MenuInputMode;
        }
        bool next = false;
        switch (r) {
            case KeyUp: {
                int j = i - 1;
                while (j >= 0 && boxes[j]->type == TextBoxLabel) --j;
                if (j >= 0) {
                    if (boxes[j]->page < page && page != 1) return PageBack;
                    i = j;
                }
                break;
            }
            case KeyDown:
                // A check message keeps the cursor on this box without showing the message; Enter
                // below needs no check, because GetValue returns Enter only for a non-empty value
                // that passed it.
                if (!box->Check()) next = true;
                break;
            case KeyEnter:
                next = true;
                break;
            case MenuClear:  // or ClearAll from the box
                // Only Enter in the message box confirms; any other answer stays on the box.
                if (MsgBox("是否重新输入所有信息？", MsgBoxOkCancel) == KeyEnter) return PageClear;
                break;
            case MenuLeave:  // or LeaveForm from the box
                if (MsgBox("是否退出信息输入返回菜单？", MsgBoxOkCancel) == KeyEnter)
                    return PageLeave;
                break;
            default:
                break;  // the same box again: Esc does not leave a form
        }
        if (next) {
            // Stepping past the page's last box ends the loop with PageDone.
            ++i;
            while (i < count && boxes[i]->page != page) ++i;
        }
    }
    return PageDone;
}

int htForm::ShowMenu(TextBoxType type) {
    // The items are literals, so they are not copied.
    htMenu menu(8, false);
    menu.SetTitle("功能菜单");
    menu.AddItem(4, "返回输入", "清空当前输入", "帮助信息", "退出输出");
    if (type == TextBoxText) menu.AddItem(4, "123", "abc", "ABC", "拼音");
    menu.Run(3, 3);
    // The menu's text is ignored; the index chosen decides the result.
    int choice = GetLastMenuKey();
    switch (choice) {
        case 0:
            return MenuGoOn;
        case 1:
            return MenuClear;
        case 2:
            MsgBox("输入-2返回菜单,-1清空输入信息,功能键显示菜单");
            return MenuGoOn;
        case 3:
            return MenuLeave;
        default:
            // Indexes 4 to 7 exist only for text boxes and set input mode choice - 4, e.g. index 6
            // sets mode 2.
            pda.SetImeMode((uint8)(choice - 4));
            return MenuInputMode;
    }
}

int htForm::GetPageNullBox(int page) {
    for (int i = 0; i < count; ++i) {
        htTextBox* box = boxes[i];
        // A label has no value buffer, so only input boxes with an empty buffer count.
        if (box->page == page && box->type != TextBoxLabel && box->value && !box->value[0])
            return i;
    }
    return -1;
}
