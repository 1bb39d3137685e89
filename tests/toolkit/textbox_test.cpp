// Text boxes on the simulated terminal.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "harness.h"
#include "httextbox.h"
#include "screen_check.h"

namespace {

// A check callback returns a message to refuse the text, or nullptr to accept it; atoi("150") is
// 150, which is over 100, so "150" is refused.
const char* NotAbove100(const char* text) { return atoi(text) > 100 ? "不能大于100" : nullptr; }

}  // namespace

TEST(TextBox, KeysOfATypedValue) {
    // The rows in these tests are 16 characters wide, e.g. "Kind:B-two -----".
    sim::Harness h(sim::Geometry(16, 8));
    struct Case {
        const char* name;
        TextBoxType type;
        int maxLen;
        const char* initial;
        int inForm;
        const char* script;
        int result;
        const char* value;
        // Each key the box waits for makes one screen, refused keys included: "1a2b345" Enter is 8
        // keys and so 8 waits, with only "123" kept because maxLen is 3.
        int waits;  // key waits (the keys the box took)
    } cases[] = {
        {"number box keeps maxLen digits", TextBoxNumber, 3, "", 0, "\"1a2b345\" Enter", KeyEnter,
         "123", 8},
        {"letters are not numbers", TextBoxNumber, 5, "", 0, "\"x.-+\" 9 Enter", KeyEnter, ".-+9",
         6},
        {"Enter on empty waits", TextBoxNumber, 3, "", 0, "Enter Enter 7 Enter", KeyEnter, "7", 4},
        {"Esc with text typed", TextBoxNumber, 3, "", 0, "12 Esc", KeyEsc, "12", 3},
        {"delete keys", TextBoxText, 8, "abc", 0, "Back Del \"z\" Enter", KeyEnter, "az", 4},
        {"a two-byte character is deleted whole", TextBoxText, 8, "测a", 0, "Back Back Enter Esc",
         KeyEsc, "", 4},
        {"-1 in a form", TextBoxNumber, 4, "", 1, "-1 Enter", htTextBox::ClearAll, "-1", 3},
        {"-2 in a form", TextBoxNumber, 4, "", 1, "-2 Enter", htTextBox::LeaveForm, "-2", 3},
        {"-1 outside a form is a value", TextBoxNumber, 4, "", 0, "-1 Enter", KeyEnter, "-1", 3},
        {"keys handed to the form", TextBoxNumber, 4, "", 1, "5 Down", KeyDown, "5", 2},
        {"function key in a form", TextBoxNumber, 4, "", 1, "Fn", KeyFunction, "", 1},
        {"up outside a form does nothing", TextBoxNumber, 4, "", 0, "Up 5 Enter", KeyEnter, "5", 3},
    };
    for (const Case& c : cases) {
        // A fresh box for each case, so no value is carried over from the case before.
        htTextBox box(c.maxLen, c.initial, "Val:", nullptr, nullptr, c.type);
        // Play feeds the script's keys to the lambda and records one screen for each key wait;
        // result is what the lambda returned.
        sim::Run run = h.Play(c.script, [&] {
            pda.ClrScr();
            return box.Run(2, 1, 0, c.inForm, false, true);
        });
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_STREQ(box.value, c.value) << c.name;
        EXPECT_EQ(run.screens.size(), (size_t)c.waits) << c.name;
    }
}

TEST(TextBox, BoundVariablesChangeOnlyWhenAccepted) {
    sim::Harness h(sim::Geometry(16, 8));
    int i = 5;
    long l = 6;
    double d = 0;
    char text[5] = "old";
    htTextBox bi(4, "", "i"), bl(9, "", "l"), bd(9, "", "d"), bt(4, "", "t");
    bi.BindVar(i);
    bl.BindVar(l);
    bd.BindVar(d);
    bt.BindVar(text);
    // BindVar sets the type from the bound variable: an int makes a number box, a char array makes
    // a text box.
    EXPECT_EQ(bi.type, TextBoxNumber);
    EXPECT_EQ(bt.type, TextBoxText);

    // The box keeps its typed value between runs, so the next Run, with Enter alone, accepts the
    // "42" left from this run.
    h.Play("42 Esc", [&] { return bi.Run(1, 1, 0, 0, true, true); });
    EXPECT_EQ(i, 5) << "Esc binds nothing";
    h.Play("Enter", [&] { return bi.Run(1, 1, 0, 0, true, true); });
    EXPECT_EQ(i, 42);
    h.Play("1234567 Enter", [&] { return bl.Run(1, 1, 0, 0, true, true); });
    EXPECT_EQ(l, 1234567);
    h.Play("-2.5 Enter", [&] { return bd.Run(1, 1, 0, 0, true, true); });
    EXPECT_EQ(d, -2.5);
    // maxLen 4 takes "abcd", which fits text[5] with its terminator.
    h.Play("\"abcdef\" Enter", [&] { return bt.Run(1, 1, 0, 0, true, true); });
    EXPECT_STREQ(text, "abcd") << "a char array gets at most maxLen bytes";

    // SetNumValue writes the double as text, with no trailing zeros in this case.
    bd.SetNumValue(3.25);
    EXPECT_STREQ(bd.value, "3.25");
    // "xy测" is two one-byte characters and one two-byte character, 4 bytes within maxLen 4; "xyz测"
    // would need 5, so the whole two-byte character is dropped.
    bt.SetValue("xy测");
    EXPECT_STREQ(bt.value, "xy测");
    bt.SetValue("xyz测");
    EXPECT_STREQ(bt.value, "xyz") << "a two-byte character is not cut in half";
    bt.SetValue(nullptr);
    EXPECT_STREQ(bt.value, "");
    // A box built from a label alone has no value buffer; SetValue on it changes nothing, and
    // Check accepts it.
    htTextBox label("Only a label");
    EXPECT_EQ(label.value, nullptr);
    label.SetValue("x");
    EXPECT_EQ(label.Check(), nullptr);
    // bt is empty after SetValue(nullptr), so Check returns its required-field message.
    EXPECT_STREQ(bt.Check(), "必须填写信息");
}

TEST(TextBox, SelectBoxByHotKeyStepAndMenu) {
    sim::Harness h(sim::Geometry(16, 8));
    htTextBox box(8, "", "Kind:", nullptr, nullptr, TextBoxSelect);
    // The count 2 gives the number of items that follow.
    box.BindMenu("Kinds", 2, "A-one", "B-two");
    box.BindMenu("Other", 1, "C-three");  // a menu is bound already: kept
    // The keys in order: "B" picks B-two by its hot key, Right steps past the last item to A-one,
    // Space opens the menu, Down moves to item 2, Enter picks it, and Enter leaves: 6 waits.
    sim::Run run = h.Play("\"B\" Right Space Down Enter Enter", [&] {
        pda.ClrScr();
        box.SetPos(2, 1, 0);
        box.DrawLabel();
        // Upper-case mode makes the typed "B" arrive as the item's hot key letter.
        pda.SetImeMode(ImeUpper);  // letters reach a select box as typed
        return box.Run(2, 1, 0, 0, false, false);
    });
    EXPECT_EQ(run.result, KeyEnter);
    EXPECT_STREQ(box.value, "B-two");
    ASSERT_EQ(run.screens.size(), 6u);
    // 'B' chose the second item without showing the menu.
    ExpectScreen(run.screens[1], {{"", "Kind:B-two -----"}, {}}, "after B");
    // The step after the last item gives the first.
    EXPECT_EQ(run.screens[2].Line(2), "Kind:A-one -----");
    // Space opened the menu under the value.
    ExpectScreen(run.screens[3],
                 {{"", "Kind:A-one -----", "    |+Kinds+|", "    |1.A-one|", "    |2.B-two|",
                   "     -------"},
                  {"", "", "", "     #######"}},
                 "menu under the value");
}

TEST(TextBox, SelectBoxWithoutMenuReturnsZero) {
    sim::Harness h(sim::Geometry(16, 8));
    // Run alone, every key answers at once: Enter, a hot key, an arrow and the
    // function key (no input-mode menu for a select box).
    for (const char* script : {"Enter", "7", "Down", "Fn"}) {
        htTextBox box(8, "", "Kind:", nullptr, nullptr, TextBoxSelect);
        sim::Run run = h.Play(script, [&] { return box.GetValue(0); });
        EXPECT_EQ(run.result, 0) << script;
        EXPECT_EQ(run.screens.size(), 1u) << script;
        // Not exhausted: the box returned on the script's one key without asking for another.
        EXPECT_FALSE(run.exhausted) << script;
        EXPECT_EQ(MenuIndex, 0) << script;
    }
}

TEST(TextBox, CheckMessageIsShownAndEditingGoesOn) {
    sim::Harness h(sim::Geometry(16, 8));
    htTextBox box(3, "", "N:", NotAbove100, nullptr, TextBoxNumber);
    // Enter on "150" is refused and shows the message; the next Enter only dismisses it; three
    // Backs erase "150"; "99" is then accepted.
    sim::Run run = h.Play("150 Enter Enter Back Back Back 99 Enter", [&] {
        pda.ClrScr();
        box.SetPos(1, 1, 0);
        box.DrawLabel();
        return box.Run(1, 1, 0, 0, false, true);
    });
    EXPECT_EQ(run.result, KeyEnter);
    EXPECT_STREQ(box.value, "99");
    ASSERT_GE(run.screens.size(), 5u);
    // screens[4] is the wait before the second Enter (after 1, 5, 0 and the first Enter), when the
    // message is up.
    ExpectScreen(run.screens[4],
                 // The box over rows 3 to 5 with its frame ring above and below.
                 {{"N:150 ----------", "----------------", "  水准记簿程序", "不能大于100----+",
                   "+-按任意键继续-+", "----------------"},
                  {"", "", "################"}},
                 "check message");
    // screens[5], before the first Back, shows the message gone and "150" still in the box.
    EXPECT_EQ(run.screens[5].Line(1), "N:150 ----------");  // message gone
    EXPECT_EQ(run.screens[5].Line(3), "");
}

TEST(TextBox, InputModeMenuOutsideAForm) {
    sim::Harness h(sim::Geometry(16, 8));
    htTextBox box(6, "", "T:");
    // Fn opens the input-mode menu and 3 picks ABC, so the typed "ab" arrives as "AB".
    sim::Run run = h.Play("Fn 3 \"ab\" Enter", [&] {
        pda.ClrScr();
        return box.Run(4, 1, 0, 0, false, true);
    });
    EXPECT_EQ(run.result, KeyEnter);
    EXPECT_STREQ(box.value, "AB") << "ABC chosen in the input-mode menu";
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_EQ(run.screens[1].Line(1), "输入法|");
    EXPECT_EQ(run.screens[1].Line(4), "3.ABC||---------");
    // Esc in that menu leaves the mode as it was.
    pda.SetImeMode(ImeLower);
    // The box keeps "AB"; Esc leaves lower case in place, so "Q" is added as "q".
    run = h.Play("Fn Esc \"Q\" Enter", [&] { return box.Run(4, 1, 0, 0, false, false); });
    EXPECT_STREQ(box.value, "ABq");
}

// With 16 columns and the 5-column label "Name:", 11 columns are left on the first line: maxLen 8
// fits on one line, while maxLen 12 needs a second line starting at column 1.
TEST(TextBox, LabelAndValueLayout) {
    sim::Harness h(sim::Geometry(16, 8));
    struct Case {
        int maxLen;
        int lines, valueFirst, valueLeft, valueRows;
        Expected screen;
    } cases[] = {
        // The value's lines are outlined up to the box's last column.
        {8, 1, 6, 1, 1, {{"", "", "Name:abc--------"}, {}}},
        {12, 2, 6, 1, 2, {{"", "", "Name:abc--------", "+---------------"}, {}}},
    };
    for (const Case& c : cases) {
        htTextBox box(c.maxLen, "abc", "Name:");
        box.SetPos(3, 1, 0);
        EXPECT_EQ(box.lines, c.lines);
        EXPECT_EQ(box.valueRect.firstCol, c.valueFirst);
        EXPECT_EQ(box.valueRect.leftCol, c.valueLeft);
        EXPECT_EQ(box.valueRect.rows, c.valueRows);
        EXPECT_EQ(box.valueRect.top, 3);
        // An empty script runs the lambda with no key waits; run.final is the screen it leaves.
        sim::Run run = h.Play("", [&] {
            pda.ClrScr();
            box.DrawLabel();
            box.Draw();
            return 0;
        });
        ExpectScreen(run.final, c.screen, "maxLen " + std::to_string(c.maxLen));
    }
}
