// Menus and text areas on the simulated terminal.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "harness.h"
#include "htmenu.h"
#include "screen_check.h"

namespace {

// A menu of `n` items "It00", "It01", ... (copies).
struct Numbered {
    // Starts with room for four items and keeps copies; adding twenty items grows it, and the
    // twenty-item test checks the capacity afterwards.
    htMenu menu{4, true};
    explicit Numbered(int n, const char* title = "Menu") {
        for (int i = 0; i < n; ++i) {
            // This buffer is reused on every pass, so only copying mode gives each item its own
            // text; in pointer mode every item would point at this one buffer.
            char text[16];  // room for any int
            snprintf(text, sizeof text, "It%02d", i);
            menu.AddItem(text);
        }
        // Passing a null title leaves the menu without a title.
        if (title) menu.SetTitle(title);
    }
};

struct Shot {
    int wait;  // index into run.screens; -1 = the final screen
    Expected screen;
};

// ASSERT_LT returns only from this helper, so an out-of-range wait index stops checking the
// remaining shots of that run.
void ExpectShots(const sim::Run& run, const std::vector<Shot>& shots, const std::string& name) {
    for (const Shot& s : shots) {
        if (s.wait < 0) {
            ExpectScreen(run.final, s.screen, name + " final");
        } else {
            ASSERT_LT((size_t)s.wait, run.screens.size()) << name;
            ExpectScreen(run.screens[s.wait], s.screen, name + " wait " + std::to_string(s.wait));
        }
    }
}

}  // namespace

// Seven items on eight rows fit on one page, and the title takes row 1, so no page footer is
// drawn.
TEST(Menu, OnePageWithTheLastItemHighlightedFirst) {
    sim::Harness h(sim::Geometry(16, 8));
    htMenu menu("测量", 7, "Item1", "Item2", "Item3", "Item4", "Item5", "Item6", "Item7");
    std::string chosen;
    sim::Run run = h.Play("Up Enter", [&] {
        // Initial index 6 is the seventh item, so row 8 is highlighted first; Up moves the
        // highlight to row 7.
        chosen = menu.Run(1, 1, 6, 0, 0, true);
        return 0;
    });
    ExpectShots(run,
                {{0,
                  {{"+测量-+|", "1.Item1|", "2.Item2|", "3.Item3|", "4.Item4|", "5.Item5|",
                    "6.Item6|", "7.Item7|"},
                   {"", "", "", "", "", "", "", "#######"}}},
                 {1,
                  {{"+测量-+|", "1.Item1|", "2.Item2|", "3.Item3|", "4.Item4|", "5.Item5|",
                    "6.Item6|", "7.Item7|"},
                   {"", "", "", "", "", "", "#######"}}},
                 {-1, {{}, {}}}},
                "one page");
    EXPECT_EQ(chosen, "Item6");
    // The last key is the zero-based index of the chosen item: Item6 is index 5.
    EXPECT_EQ(GetLastMenuKey(), 5);
    EXPECT_EQ(menu.selected, 5);
    EXPECT_EQ(menu.pages, 1);
}

// Six items fit between the title and the footer line, so 20 items take ceil(20 / 6) = 4 pages and
// the last page holds two.
TEST(Menu, TwentyItemsOnEightRowsPageThroughFourPages) {
    sim::Harness h(sim::Geometry(16, 8));
    Numbered m(20);
    std::string chosen;
    // Waits 0 to 5 cover the first six lines of page 1; the sixth Down (wait 6) reaches page 2,
    // the two PgDn give waits 7 and 8, Up gives wait 9, and Enter chooses It12.
    sim::Run run = h.Play("Down Down Down Down Down Down PgDn PgDn Up Enter", [&] {
        chosen = m.menu.Run(1, 1, 0, 0, 0, true);
        return 0;
    });
    ASSERT_EQ(run.screens.size(), 10u);
    std::vector<std::string> page1 = {"+Menu+|", "1.It00|", "2.It01|", "3.It02|",
                                      "4.It03|", "5.It04|", "6.It05|", "+<-1/4->"};
    ExpectShots(run,
                {{0, {page1, {"", "######"}}},
                 {5, {page1, {"", "", "", "", "", "", "######"}}},
                 // Down on the last line of page 1: page 2, its first line.
                 {6,
                  {{"+Menu+|", "1.It06|", "2.It07|", "3.It08|", "4.It09|", "5.It10|", "6.It11|",
                    "+<-2/4->"},
                   {"", "######"}}},
                 // The last page holds two items.
                 {8,
                  {{"+Menu+|", "1.It18|", "2.It19|", "|    ||", "|    ||", "|    ||", "|    ||",
                    "+<-4/4->"},
                   {"", "######"}}},
                 // Up on its first line goes back to page 3.
                 {9,
                  {{"+Menu+|", "1.It12|", "2.It13|", "3.It14|", "4.It15|", "5.It16|", "6.It17|",
                    "+<-3/4->"},
                   {"", "######"}}}},
                "twenty items");
    EXPECT_EQ(chosen, "It12");
    EXPECT_EQ(m.menu.count, 20);
    EXPECT_GE(m.menu.capacity, 20);
    EXPECT_EQ(m.menu.pages, 4);
}

TEST(Menu, NumberKeysChooseOnThePageAndBeyondIt) {
    sim::Harness h(sim::Geometry(16, 8));
    struct Case {
        const char* script;
        int initial;
        const char* chosen;
    } cases[] = {
        {"3", 0, "It02"},
        {"PgDn 2", 0, "It07"},
        {"8", 0, "It07"},  // beyond the page's six lines: the item of that number
        {"Enter", 14, "It14"},
        // Paging keeps the initial item's line on full pages; the short last
        // page starts on its first line.
        {"PgUp Enter", 14, "It08"},
        {"PgDn PgUp Enter", 14, "It14"},
        {"Down Down Down Down Enter", 8, "It14"},  // down past the page's end
        {"PgDn Enter", 14, "It18"},
        {"PgDn Down Enter", 14, "It19"},
    };
    for (const Case& c : cases) {
        Numbered m(20);
        std::string chosen;
        h.Play(c.script, [&] {
            chosen = m.menu.Run(1, 1, c.initial, 0, 0, true);
            return 0;
        });
        EXPECT_EQ(chosen, c.chosen) << c.script;
    }
}

// The menu keeps pointers, not copies, so its items and the step values are local arrays that stay
// alive for the whole test.
TEST(Menu, HotKeyAndStepAnswerWithoutDrawing) {
    sim::Harness h(sim::Geometry(16, 8));
    char alpha[] = "Alpha", bravo[] = "Bravo", bravo2[] = "Bx", charlie[] = "Charlie";
    htMenu menu(4, false);
    menu.AddItem(4, alpha, bravo, bravo2, charlie);
    char last[] = "Charlie", first[] = "Alpha", empty[] = "", second[] = "Bravo", none[] = "Zulu";
    struct Case {
        char key;
        char type;
        char* value;
        const char* want;
    } cases[] = {
        {'B', 0, nullptr, "Bravo"},    // the first item that begins with the key
        {'Z', 0, nullptr, ""},         // no item begins with it
        {0, KeyNext, last, "Alpha"},   // after the last comes the first
        {0, KeyPrev, first, "Alpha"},  // before the first stays the first
        {0, KeyNext, empty, "Alpha"},  // an empty value gives the first
        {0, KeyPrev, second, "Alpha"}, {0, KeyNext, second, "Bx"},
        {0, KeyNext, none, ""},  // an unknown value gives ""
    };
    // Set before the cases so the check at the end shows that no hot key or step changed the last
    // chosen key.
    lastFastMenuKey = 7;
    for (const Case& c : cases) {
        // A zero key means the case uses no hot key, and a zero type means it uses no step.
        if (c.key) SetMenuIndex(c.key);
        if (c.type) SetMenuChangeValue(c.type, c.value);
        const char* got = nullptr;
        sim::Run run = h.Play("", [&] {
            got = menu.Run(1, 1);
            return 0;
        });
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, c.want) << (int)c.key << " " << (int)c.type;
        EXPECT_TRUE(run.screens.empty()) << "the menu was shown";
        // Both pending settings are back to 0 after every Run, so each one answers a single Run
        // only.
        EXPECT_EQ(MenuIndex, 0);
        EXPECT_EQ(MenuChangeType, 0);
    }
    EXPECT_EQ(GetLastMenuKey(), 7) << "a hot key or step is not a choice";

    // Nothing pending: the next Run shows the menu again.
    sim::Run run = h.Play("Enter", [&] {
        menu.Run(1, 1);
        return 0;
    });
    // With nothing pending, the menu is drawn and waits on Enter once, numbering its items from 1.
    ASSERT_EQ(run.screens.size(), 1u);
    EXPECT_EQ(run.screens[0].Line(2), "1.Alpha ||");
}

TEST(Menu, EscReturnsEmptyAndRestoresTheScreen) {
    sim::Harness h(sim::Geometry(16, 8));
    Numbered m(3);
    std::string chosen = "x";
    sim::Run run = h.Play("Down Esc", [&] {
        // Text on row 8 lets the final screen show that the menu puts back only what it covered.
        pda.Print(1, 8, "under the menu", 1);
        chosen = m.menu.Run(1, 1);
        return 0;
    });
    // Esc gives an empty string rather than nullptr, and the last key and the selection both
    // become -1.
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(GetLastMenuKey(), -1);
    EXPECT_EQ(m.menu.selected, -1);
    ExpectScreen(run.final, {{"", "", "", "", "", "", "", "under the menu"}, {}}, "after Esc");
}

TEST(Menu, OpensAboveItsRowNearTheBottom) {
    sim::Harness h(sim::Geometry(16, 8));
    Numbered m(3, "Pick");
    sim::Run run = h.Play("Enter", [&] {
        // The existing comment counts title plus three items as four lines, so the framed menu is
        // drawn on rows 1 to 6, with its first item on row 3.
        m.menu.Run(7, 3);  // four lines from row 7 would pass row 8
        return 0;
    });
    ASSERT_EQ(run.screens.size(), 1u);
    ExpectScreen(run.screens[0],
                 {{"  ------", " |+Pick+|", " |1.It00|", " |2.It01|", " |3.It02|", "  ------"},
                  {"", "", "  ######"}},
                 "above");
}

// The empty menu and initial index 3 on a three-item menu (valid 0 to 2) both give nullptr without
// drawing, unlike Esc, which gives "".
TEST(Menu, NoItemsOrInitialBeyondTheItemsShowNothing) {
    sim::Harness h(sim::Geometry(16, 8));
    htMenu empty(2, true);
    Numbered m(3);
    const char* a = "x";
    const char* b = "x";
    sim::Run run = h.Play("", [&] {
        a = empty.Run(1, 1);
        b = m.menu.Run(1, 1, 3, 0, 0, true);
        return 0;
    });
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(run.screens.empty());
}

TEST(Menu, LongItemIsShownCutAndReturnedWhole) {
    sim::Harness h(sim::Geometry(20, 8));
    // 60 'x' plus "END" makes 63 bytes, more than the 49 the menu shows.
    std::string longText(60, 'x');
    longText += "END";
    htMenu menu(1, true);
    menu.AddItem(longText.c_str());
    menu.AddItem("short");
    EXPECT_EQ(menu.maxLen, 51) << "49 bytes shown plus the number";
    std::string chosen;
    h.Play("Enter", [&] {
        chosen = menu.Run(1, 1);
        return 0;
    });
    EXPECT_EQ(chosen, longText);
    // The chosen text is also left in the global RetrunMenuItem.
    EXPECT_STREQ(RetrunMenuItem, longText.c_str());
}

TEST(Menu, CopiedItemsDoNotFollowTheCaller) {
    sim::Harness h;  // the simulated terminal serves the memory
    char text[] = "Old";
    htMenu copies(1, true), pointers(1, false);
    copies.AddItem(text);
    pointers.AddItem(text);
    // Overwrites the caller's buffer after adding: the copying menu keeps "Old", while the pointer
    // menu sees "New".
    strcpy(text, "New");
    EXPECT_STREQ(copies.items[0], "Old");
    EXPECT_STREQ(pointers.items[0], "New");
    EXPECT_EQ(copies.SetMaxItemCount(1), 0) << "cannot shrink below the items";
    EXPECT_EQ(copies.SetMaxItemCount(10), 1);
    EXPECT_EQ(copies.capacity, 10);
    // Growing the capacity keeps the copied item.
    EXPECT_STREQ(copies.items[0], "Old");
}

// DrawText returns the first byte it did not draw, stores the same pointer in rect.rest, and
// leaves row and col where drawing stopped.
TEST(Rect, DrawTextWrapsByBytesAndStopsWhenFull) {
    sim::Harness h(sim::Geometry(16, 8));
    struct Case {
        const char* name;
        int first, left, right, rows;
        const char* text;
        int restAt;    // offset of the first byte not drawn
        int row, col;  // where drawing stopped (a full area: the row below it)
        Expected screen;
    } cases[] = {
        {"five lines in three",
         1,
         1,
         16,
         3,
         "L1\nL2\nL3\nL4\nL5",
         9,
         5,
         3,
         {{"", "L1", "L2", "L3"}, {}}},
        {"ending in a line break", 1, 1, 16, 3, "AB\n", 3, 3, 1, {{"", "AB"}, {}}},
        {"wrap by bytes",
         3,
         1,
         8,
         3,
         "abcdefghijklmn",
         14,
         3,
         9,
         {{"", "  abcdef", "ghijklmn"}, {}}},
        // A two-byte character that would straddle the edge goes whole to the
        // next line.
        {"two-byte character kept whole",
         1,
         1,
         5,
         2,
         "abcd测量x",
         9,
         3,
         6,
         {{"", "abcd", "测量x"}, {}}},
        {"measure only", 1, 1, 4, 2, "abcdefghij", 8, 4, 5, {{}, {}}},
    };
    for (const Case& c : cases) {
        htRect rect(c.first, 2, c.left, c.right, c.rows);
        const char* rest = nullptr;
        sim::Run run = h.Play("", [&] {
            // The harness is shared between cases, so the screen is cleared before each case is
            // drawn.
            pda.ClrScr();
            rest = rect.DrawText(c.text, strcmp(c.name, "measure only") == 0 ? 3 : 1);
            return 0;
        });
        EXPECT_EQ(rest - c.text, c.restAt) << c.name;
        EXPECT_EQ(rect.rest, rest) << c.name;
        EXPECT_EQ(rect.row, c.row) << c.name;
        EXPECT_EQ(rect.col, c.col) << c.name;
        ExpectScreen(run.final, c.screen, c.name);
    }
    htRect rect(1, 1, 1, 16, 1);
    // A null text gives a null rest.
    EXPECT_EQ(rect.DrawText(nullptr, 1), nullptr);
}

TEST(Menu, ClockLineAndDefaultPlacement) {
    sim::Harness h(sim::Geometry(16, 8));  // the harness's clock stands at 09:00
    htMenu menu("Main", 3, "Alpha1", "Bravo2", "Charl3");
    menu.showTime = 1;
    // Run is given 0, 0 for its position below, so this default placement is used; it is reset
    // afterwards so later tests start from 0, 0.
    SetFastMenuPos(2, 4);
    sim::Run run = h.Play("Enter", [&] {
        menu.Run(0, 0, 0, 6, 10, true);
        return 0;
    });
    SetFastMenuPos(0, 0);
    ASSERT_EQ(run.screens.size(), 1u);
    // Rows 2 to 7 from column 4, the items centred in the wider frame, the
    // clock in inverse at the bottom right.
    ExpectScreen(run.screens[0],
                 {{"   ----------", "  |+--Main--+|", "  |+1.Alpha1+|", "  ||2.Bravo2||",
                   "  ||3.Charl3||", "  ||        ||", "  |+----09:00|", "   ----------"},
                  {"", "", "    ########", "", "", "", "        #####"}},
                 "clock");
}
