/*
 * A popup list keeps item pointers (its own copies or the caller's) in a growing array, plus a
 * copied title and maxLen, the widest item line. Run first answers a pending hot key or step from
 * the module-wide variables without drawing anything. Otherwise it sizes and places the menu,
 * splits the items into pages of PageSize, and loops on ShowPage, which draws one page and reads
 * keys until the page turns, Esc is pressed or an item is picked. The chosen index goes into
 * selected and lastFastMenuKey, and a copy of its text into RetrunMenuItem, shared by all menus.
 * While the list is shown, input is switched to number mode; the caller's mode is restored
 * afterwards.
 */
#include "htmenu.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "numtext.h"
#include "gbktext.h"
#include "timefmt.h"

int htFastMenuRow = 0, htFastMenuCol = 0;
int lastFastMenuKey = 0;
// MenuIndex and MenuChangeType are consumed and reset by the next Run of any menu.
uint8 MenuIndex = 0;
uint8 MenuChangeType = 0;
char* MenuChangeValue = 0;
// A heap copy of the text chosen last; each new choice frees the old copy.
char* RetrunMenuItem = 0;

namespace {

// Each item line is formatted in a buffer of this size; the number before
// the text ("1.") leaves 49 bytes for the text itself.
const int kLineSize = 52;
const int kItemShown = kLineSize - 3;
// The item count is a uint8, so 255 is its largest value.
const int kMaxItems = 255;

// Returns null when _malloc fails; callers check for it.
char* CopyOf(const char* text) {
    size_t n = strlen(text);
    char* copy = (char*)_malloc(n + 1);
    if (copy) memcpy(copy, text, n + 1);
    return copy;
}

// Bytes of `text` shown on an item line: at most kItemShown, never ending in
// the first half of a two-byte character.
int ShownLength(const char* text) { return GbkFitLength(text, kItemShown); }

void Free(void* p) {
    if (p) _free(p);
}

// Clamps a value into a uint8 field, e.g. 300 becomes 255 and -3 becomes 0.
int ToByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

int SetFastMenuPos(int row, int col) {
    htFastMenuRow = row;
    htFastMenuCol = col;
    return 1;
}

int GetLastMenuKey() { return lastFastMenuKey; }

void SetMenuIndex(char key) { MenuIndex = (uint8)key; }

void SetMenuChangeValue(char type, char* value) {
    MenuChangeType = (uint8)type;
    MenuChangeValue = value;
}

void htMenu::Init(int cap, bool copy) {
    title = 0;
    items = 0;
    selected = -1;
    row = col = width = rows = 0;
    maxLen = 0;
    count = 0;
    capacity = 0;
    pages = 0;
    showTime = 0;
    copyItems = copy ? 1 : 0;
    // If _malloc fails, capacity stays 0 and the first AddItem tries to grow to 4 slots.
    if (cap > kMaxItems) cap = kMaxItems;
    if (cap > 0) {
        items = (char**)_malloc(sizeof(char*) * cap);
        if (items) capacity = cap;
    }
}

htMenu::htMenu(int cap, bool copy) { Init(cap < 1 ? 1 : cap, copy); }

htMenu::htMenu(const char* text, int n, ...) {
    Init(n, false);
    SetTitle(text);
    va_list args;
    va_start(args, n);
    // Exactly n const char* arguments must follow.
    for (int i = 0; i < n; ++i) AddItem(va_arg(args, const char*));
    va_end(args);
}

htMenu::~htMenu() {
    Free(title);
    // Item texts are freed only when they are the menu's own copies; the caller's pointers are
    // left alone.
    if (copyItems)
        for (int i = 0; i < count; ++i) Free(items[i]);
    Free(items);
}

int htMenu::SetMaxItemCount(int n) {
    // Items are never dropped: e.g. with 3 items, n = 3 returns 0. With no items, any n is
    // accepted after clamping to 1..255.
    if (count > 0 && count >= n) return 0;
    if (n > kMaxItems) n = kMaxItems;
    if (n < 1) n = 1;
    char** grown = (char**)_malloc(sizeof(char*) * n);
    if (!grown) return 0;
    for (int i = 0; i < count; ++i) grown[i] = items[i];
    Free(items);
    items = grown;
    capacity = n;
    return 1;
}

char* htMenu::AddItem(const char* text) {
    if (!text || count >= kMaxItems) return 0;
    // The array doubles when full, e.g. 8 to 16, or 0 to 4, and is capped at 255 by
    // SetMaxItemCount.
    if (count >= capacity && !SetMaxItemCount(capacity > 0 ? capacity * 2 : 4)) return 0;
    char* stored = copyItems ? CopyOf(text) : (char*)text;
    if (!stored) return 0;
    items[count++] = stored;
    // Plus 2 for the "1." prefix; ShownLength is at most 49, so the sum fits in maxLen, which only
    // grows.
    int len = ShownLength(text) + 2;
    if (len > maxLen) maxLen = (uint8)len;
    return stored;
}

int htMenu::AddItem(int n, ...) {
    va_list args;
    va_start(args, n);
    for (int i = 0; i < n; ++i) AddItem(va_arg(args, const char*));
    va_end(args);
    // Returns n even when some texts were not stored.
    return n;
}

int htMenu::SetTitle(const char* text) {
    Free(title);
    title = text ? CopyOf(text) : 0;
    if (title) {
        // A title longer than every item widens the menu to the title's full length, capped at
        // 255.
        int len = ToByte((int)strlen(title));
        if (len > maxLen) maxLen = (uint8)len;
    }
    return 1;
}

const char* htMenu::Run(const char* text, int initial) {
    if (text) SetTitle(text);
    return Run(1, 1, initial, 0, 0, true);
}

const char* htMenu::Run(int r, int c) { return Run(r, c, 0, 0, 0, true); }

// When all items fit below the title, they form one page; otherwise the title and page lines take
// 2 rows, e.g. rows 6 gives 4 items a page.
int htMenu::PageSize() const { return count < rows ? count : rows - 2; }

const char* htMenu::Run(int atRow, int atCol, int initial, int nRows, int nWidth, bool saveScreen) {
    // A pending hot key or step is answered without showing the menu.
    if (MenuIndex != 0) {
        char key = (char)MenuIndex;
        MenuIndex = 0;
        // When no item matches, a pending step is dropped too, and "" comes back.
        for (int i = 0; i < count; ++i)
            if (items[i][0] == key) return items[i];
        MenuChangeType = 0;
        return "";
    }
    if (MenuChangeType != 0) {
        int type = MenuChangeType;
        MenuChangeType = 0;
        if (count == 0) return "";
        if (!MenuChangeValue || !MenuChangeValue[0]) return items[0];
        // E.g. items A, B, C: KeyNext from C gives A (it wraps), KeyPrev from A stays on A. Any
        // other type returns the item itself, and a value not found gives "". These answers are
        // the items' own pointers and do not set lastFastMenuKey.
        for (int i = 0; i < count; ++i) {
            if (strcmp(items[i], MenuChangeValue) != 0) continue;
            if (type == KeyPrev) return items[i > 0 ? i - 1 : 0];
            if (type == KeyNext) return items[i + 1 < count ? i + 1 : 0];
            return items[i];
        }
        return "";
    }

    if (initial < 0) initial = 0;
    if (count == 0 || initial >= count) return 0;

    // By default one line for the title plus one per item, clamped to 255 and then to the screen
    // height.
    rows = (uint8)ToByte(nRows > 0 ? nRows : count + 1);
    width = (uint8)ToByte(nWidth > 0 ? nWidth : maxLen);
    col = (uint8)ToByte(atCol > 0 ? atCol : htFastMenuCol > 0 ? htFastMenuCol : 1);
    row = (uint8)ToByte(atRow > 0 ? atRow : htFastMenuRow > 0 ? htFastMenuRow : 1);
    if (rows > pda.ScreenRows) rows = pda.ScreenRows;
    // Several pages need a title line, an item line and a page line.
    if (count >= rows && rows < 3) rows = 3;
    // CalPos may move row and col so the menu stays on screen.
    CalPos();

    pda.ClearKey();
    frame.SetRect(col, row, col, col + width - 1, rows);
    if (saveScreen) frame.SaveScreen(3);
    // The menu reads number keys; the caller's input mode comes back after it
    // (an input-mode menu sets the chosen mode afterwards).
    const ImeMode ime = pda.GetImeMode();
    pda.SetImeMode(ImeNumber);
    pda.ShowCur(false);

    int size = PageSize();
    // E.g. 10 items at 4 a page: (10 - 1) / 4 + 1 = 3 pages.
    pages = (uint8)(count < rows ? 1 : (count - 1) / size + 1);
    // Starts on the page that holds initial: initial 5 at 4 a page is page 1.
    int page = count < rows ? 0 : initial / size;
    int chosen = -1;
    for (;;) {
        int r = ShowPage(page, initial);
        if (r == PageCancel) break;
        if (r == PageNext) {
            // A turn past either end just redraws the same page.
            if (page + 1 < pages) ++page;
            continue;
        }
        if (r == PagePrev) {
            if (page > 0) --page;
            continue;
        }
        if (r <= 0) {
            chosen = -r;  // ChosenItem(chosen) == r
            break;
        }
    }
    if (saveScreen) frame.LoadScreen();
    pda.SetImeMode(ime);
    // Esc leaves chosen at -1.
    selected = lastFastMenuKey = chosen;
    if (chosen < 0) return "";
    char* copy = CopyOf(items[chosen]);
    Free(RetrunMenuItem);
    RetrunMenuItem = copy;
    // If the copy cannot be allocated, RetrunMenuItem becomes null and the item's own pointer is
    // returned.
    return RetrunMenuItem ? RetrunMenuItem : items[chosen];
}

void htMenu::CalPos() {
    // A menu placed at row 1 is not moved at all.
    if (row == 1) return;
    if (col + width - 1 > pda.ScreenCols) {
        // E.g. ScreenCols 20, col 15, width 10: 24 > 20, so col becomes 20 - maxLen + 1, i.e. 11
        // when maxLen is 10.
        int c = pda.ScreenCols - maxLen + 1;
        col = (uint8)(c < 1 ? 1 : c);
    }
    // E.g. ScreenRows 10, row 8, rows 4: 12 > 10, so the menu moves up to row 8 - 5 = 3, or to row
    // 1 when row <= rows + 1.
    if (row + rows > pda.ScreenRows) row = row <= rows + 1 ? 1 : (uint8)(row - (rows + 1));
}

void htMenu::PrintItem(int index, int line, int colour) {
    char text[kLineSize];
    // The number is the line on the page, not the item index.
    qz_snprintf(text, sizeof text, "%d.%.*s", line + 1, ShownLength(items[index]), items[index]);
    // When the menu is wider than its widest item, items are indented by half the difference.
    int c = col + (maxLen < width ? (width - maxLen) / 2 : 0);
    pda.Print(c, row + 1 + line, text, colour);
}

int htMenu::ShowPage(int page, int initial) {
    int size = PageSize();
    int first = page * size;
    // E.g. 10 items at 4 a page: page 2 starts at item 8 and holds 2.
    int n = page == pages - 1 ? count - first : size;
    frame.DrawSolidRect(0, 1);
    Draw();
    for (int k = 0; k < n; ++k) PrintItem(first + k, k, 1);
    if (pages > 1) {
        char line[24];
        qz_snprintf(line, sizeof line, "<-%d/%d->", page + 1, pages);
        pda.Print(frame.firstCol + (width - 7) / 2 + 1, row + rows - 1, line, 1);
    }
    // The highlighted line keeps the initial item's place on its page: on a
    // full page, turned to or not, it is line initial mod page size, so that
    // paging keeps the line offset. A short last page may not have that
    // line; it highlights the initial item when that stands on it, else its
    // first line (rather than a line counted modulo its own, shorter length,
    // which would land on an arbitrary item).
    int h = n == size                                 ? initial % size
            : initial >= first && initial < first + n ? initial - first
                                                      : 0;
    for (;;) {
        PrintItem(first + h, h, 0);
        Draw();
        ShowTime();
        int key = pda.GetChar();
        switch (key) {
            case KeyDown:
                PrintItem(first + h, h, 1);
                // Down from a page's last line turns to the next page; on the last page it stays.
                if (h < n - 1)
                    ++h;
                else if (page + 1 < pages)
                    return PageNext;
                break;
            case KeyUp:
                PrintItem(first + h, h, 1);
                if (h > 0)
                    --h;
                else if (page > 0)
                    return PagePrev;
                break;
            case KeyPrev:
            case KeyPagePrev:
                return PagePrev;
            case KeyNext:
            case KeyPageNext:
                return PageNext;
            case KeyEsc:
                return PageCancel;
            case KeyEnter:
                return ChosenItem(first + h);
            default:
                // Digits '1' to '9' pick line key - '1' counted from the page's first item, but
                // only while that index is below the item count.
                if (key >= '1' && key <= '9' && first + key - '1' < count)
                    return ChosenItem(first + key - '1');
                break;
        }
    }
}

void htMenu::Draw() {
    if (title) {
        htRect bar(col, row, col, col + width - 1, 1);
        bar.DrawSingleText(title, 1, AlignCenter);
        bar.DrawRect(1, 0);
    }
    // The ring 2 pixels out is cleared, then outlines at 1, 0 and -1 pixels give a thick border.
    frame.DrawRect(0, 2);
    frame.DrawRect(1, 0);
    frame.DrawRect(1, 1);
    frame.DrawRect(1, -1);
}

void htMenu::ShowTime() {
    // The clock is drawn only when showTime is nonzero, as hours:minutes 5 columns from the right
    // of the bottom line.
    if (!showTime) return;
    sz_getformattime("%H:%M", strTime);
    pda.Print(col + width - 5, row + rows - 1, strTime, 0);
}
