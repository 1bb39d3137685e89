// Forms on the simulated terminal.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "harness.h"
#include "htform.h"
#include "screen_check.h"

namespace {

// Nine one-line boxes "Box1:" .. "Box9:" with the values "1" .. "9": seven
// fit under the title on page 1, two go to page 2.
struct NineBoxes {
    // The label and value buffers sit in the same struct as the form, so the pointers handed to
    // form.Add stay valid for as long as the form exists.
    htForm form;
    char labels[9][16];  // room for any int
    // Twelve bytes hold the "%d" text of any int: "-2147483648" is eleven characters plus the
    // terminating NUL.
    char values[9][12];
    // With empty set, every box starts with an empty value but keeps its label Box1..Box9; the
    // "down on an empty box stays" case depends on this.
    explicit NineBoxes(bool empty = false) {
        for (int i = 0; i < 9; ++i) {
            snprintf(labels[i], sizeof labels[i], "Box%d:", i + 1);
            snprintf(values[i], sizeof values[i], "%d", i + 1);
            form.Add(8, empty ? "" : values[i], labels[i]);
        }
    }
    // Reads form.count and form.boxes directly and puts a comma after every value, so empty boxes
    // show as bare commas: boxes 1 and 2 holding 5 and 6 with the rest empty give "5,6,,,,,,,,".
    std::string Values() const {
        std::string all;
        for (int i = 0; i < form.count; ++i) all += std::string(form.boxes[i]->value) + ",";
        return all;
    }
};

// Each key name is followed by a space, so Repeat("Enter", 2) is "Enter Enter " and another key
// can be appended straight after it, as in Repeat("Enter", 7) + "Up ".
std::string Repeat(const char* key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(key) + " ";
    return s;
}

}  // namespace

TEST(Form, KeysMoveThroughBoxesAndPages) {
    sim::Harness h(sim::Geometry(16, 8));
    struct Case {
        const char* name;
        bool empty;
        std::string script;
        int result;
        const char* values;
    } cases[] = {
        {"all pages done", false, Repeat("Enter", 9), htForm::Done, "1,2,3,4,5,6,7,8,9,"},
        {"up across pages", false, Repeat("Enter", 7) + "Up " + Repeat("Enter", 9), htForm::Done,
         "1,2,3,4,5,6,7,8,9,"},
        {"down on an empty box stays", true, "Down 5 Down Down 6 Enter Fn 4 Enter", htForm::Left,
         "5,6,,,,,,,,"},
        {"-1 confirmed empties every box", false, "Down Back -1 Enter Enter 4 Enter Fn 4 Enter",
         htForm::Left, "4,,,,,,,,,"},
        {"-1 not confirmed keeps the values", false,
         "Back -1 Enter Esc Back Back 7 Enter Fn 4 Enter", htForm::Left, "7,2,3,4,5,6,7,8,9,"},
        {"-2 confirmed leaves", false, "Back -2 Enter Enter", htForm::Left, "-2,2,3,4,5,6,7,8,9,"},
        {"Esc keeps the form", false, "Esc Esc Esc Fn 4 Enter", htForm::Left, "1,2,3,4,5,6,7,8,9,"},
        {"leave from the function menu", false, "Fn 4 Esc Enter Fn 4 Enter", 0,
         "1,2,3,4,5,6,7,8,9,"},
        {"help, then back to input", false, "Fn 3 Enter Fn 1 Fn 4 Enter", 0, "1,2,3,4,5,6,7,8,9,"},
        {"clear from the function menu", false, "Fn 2 Enter 3 Enter Fn 4 Enter", 0, "3,,,,,,,,,"},
    };
    // Each case builds a fresh NineBoxes, so values left by one script never reach the next; only
    // the harness is shared.
    for (const Case& c : cases) {
        NineBoxes nine(c.empty);
        // The script is fed as keys while the lambda runs, and run.result is whatever form.Run
        // returned.
        sim::Run run = h.Play(c.script, [&] { return nine.form.Run("设置"); });
        EXPECT_FALSE(run.exhausted) << c.name;
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(nine.Values(), c.values) << c.name;
        // Nine boxes on an eight-row screen need two pages in every case: seven boxes fit under
        // the title and two carry over.
        EXPECT_EQ(nine.form.pages, 2) << c.name;
    }
}

TEST(Form, PagesOnTheScreen) {
    sim::Harness h(sim::Geometry(16, 8));
    NineBoxes nine;
    // Seven Enters reach page 2, Up returns to page 1, and nine Enters finish, which is 7 + 1 + 9
    // = 17 keys and one screen for each wait on a key.
    sim::Run run = h.Play(Repeat("Enter", 7) + "Up " + Repeat("Enter", 9),
                          [&] { return nine.form.Run("设置"); });
    // Asserted first so the indexes 7 and 8 used below are in range; screens[7] is the wait after
    // the seventh Enter, when page 2 is showing.
    ASSERT_EQ(run.screens.size(), 17u);
    // Page 1, the first box under the cursor.
    ExpectScreen(run.screens[0],
                 {{"      设置", "Box1:1 ---------", "Box2:2----------", "Box3:3----------",
                   "Box4:4----------", "Box5:5----------", "Box6:6----------", "Box7:7----------"},
                  {"################"}},
                 "page 1");
    // Page 2 starts under the title.
    ExpectScreen(run.screens[7],
                 {{"      设置", "Box8:8 ---------", "Box9:9----------", "|", "|", "|", "|", "|"},
                  {"################"}},
                 "page 2");
    // Up on the first box of page 2: page 1 again, at its first box.
    EXPECT_EQ(run.screens[8].Line(2), "Box1:1 ---------");
    // Box2 has no space after its value, unlike Box1, so after Up the cursor is back on the first
    // box.
    EXPECT_EQ(run.screens[8].Line(3), "Box2:2----------");
}

TEST(Form, ConfirmationAndFunctionMenuScreens) {
    sim::Harness h(sim::Geometry(16, 8));
    NineBoxes nine;
    sim::Run run =
        h.Play("Back -1 Enter Esc Fn Esc Fn 4 Enter", [&] { return nine.form.Run("设置"); });
    // "-1" is typed as two keys, so the ten waits are Back, '-', '1', Enter, Esc, Fn, Esc, Fn,
    // '4', Enter; screens[4] is waiting for the answer to the confirmation and screens[6] shows
    // the open function menu.
    ASSERT_EQ(run.screens.size(), 10u);
    ExpectScreen(run.screens[4],
                 // Two columns in from each side, centred on rows 3 to 6.
                 {{"      设置", "Box1:-1---------", "B 水准记簿程序 |", "B是否重新输入所|",
                   "B有信息？     ||", "B[取消]  [确定]|", "Box6:6----------", "Box7:7----------"},
                  {"################", "", " ##############"}},
                 "-1 asks first");
    ExpectScreen(run.screens[6],
                 // Opened above row 3, so at the top; eight items take two pages.
                 {{"  +--功能菜单--+", "Bo1.返回输入---+", "Bo2.清空当前输入", "Bo3.帮助信息   |",
                   "Bo4.退出输出   |", "Bo5.123        |", "Bo6.abc        |", "Bo+---<-1/2->--+"},
                  {"##", "  ##########"}},
                 "function menu");
    EXPECT_EQ(run.result, 0);
}

// The typed "a" stays lower case, and the "bc" typed after item 7 of the function menu is stored
// as "BC".
TEST(Form, UpperCaseChosenInTheFunctionMenuIsKept) {
    sim::Harness h(sim::Geometry(16, 8));
    htForm form;
    form.Add(8, "", "Name:");
    sim::Run run = h.Play("\"a\" Fn 7 \"bc\" Enter", [&] { return form.Run("F"); });
    EXPECT_EQ(run.result, htForm::Done);
    EXPECT_STREQ(form.GetTextBox(0)->value, "aBC");
}

TEST(Form, LeavingBindsNothingAndFinishingBindsAll) {
    sim::Harness h(sim::Geometry(16, 8));
    int a = 1, b = 2;
    htForm form;
    form.Add(4, "", "A:")->BindVar(a);
    form.Add(4, "", "B:")->BindVar(b);
    // Finishing with Done writes each box's value into the variable bound to it.
    sim::Run run = h.Play("10 Enter 20 Enter", [&] { return form.Run("F"); });
    EXPECT_EQ(run.result, htForm::Done);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    // The same form and the same bound variables are run a second time: 30 is accepted in box A,
    // then a confirmed -2 leaves the form, and a must still hold 10.
    run = h.Play("Back Back 30 Enter Back Back -2 Enter Enter", [&] { return form.Run("F"); });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(a, 10) << "a value accepted before leaving is not stored";
}

TEST(Form, NoBoxesReturnsMinusOneWithoutDrawing) {
    sim::Harness h(sim::Geometry(16, 8));
    htForm form;
    sim::Run run = h.Play("", [&] { return form.Run("Empty"); });
    // A form with no boxes returns -1 at once, never waits on a key, and leaves the whole screen
    // blank.
    EXPECT_EQ(run.result, -1);
    EXPECT_TRUE(run.screens.empty());
    ExpectScreen(run.final, {{}, {}}, "nothing drawn");
}

TEST(Form, TwentyBoxesAtMost) {
    sim::Harness h;  // the simulated terminal serves the memory
    htForm form;
    htTextBox mine(4, "", "x");
    // Nineteen boxes made by the form plus the caller's box give the count of 20 checked below;
    // once the form is full, Add refuses a new box, a label and the caller's box alike by
    // returning nullptr.
    for (int i = 0; i < htForm::kMaxBoxes - 1; ++i) ASSERT_NE(form.Add(4, "", "L"), nullptr);
    EXPECT_EQ(form.Add(&mine), &mine);
    EXPECT_EQ(form.Add(4, "", "L"), nullptr);
    EXPECT_EQ(form.Add("label"), nullptr);
    EXPECT_EQ(form.Add(&mine), nullptr);
    EXPECT_EQ(form.count, 20);
    // Only the boxes made by Add(width, value, label) are counted as owned; the caller's box is
    // not.
    EXPECT_EQ(form.ownedCount, 19);
    EXPECT_EQ(form.GetTextBox(19), &mine);
    // Index 20 is one past the last box and -1 is below the first, so both lie out of range and
    // give nullptr.
    EXPECT_EQ(form.GetTextBox(20), nullptr);
    EXPECT_EQ(form.GetTextBox(-1), nullptr);
}

TEST(Form, LabelsAreSkippedAndEmptyBoxesFound) {
    sim::Harness h(sim::Geometry(16, 8));
    htForm form;
    form.Add(4, "1", "A:");
    form.Add("-- label --");
    form.Add(4, "", "B:");
    // Up from B skips the label back to A.
    sim::Run run = h.Play("Enter Up Enter 2 Enter", [&] { return form.Run("F"); });
    EXPECT_EQ(run.result, htForm::Done);
    ASSERT_EQ(run.screens.size(), 5u);
    EXPECT_EQ(run.screens[1].Line(4), "B: -------------");
    EXPECT_EQ(run.screens[2].Line(2), "A:1 ------------");
    // Indexes count labels as well, so box B is index 2. -1 comes back while no box on page 1 is
    // empty; after B is emptied, its index comes back.
    EXPECT_EQ(form.GetPageNullBox(1), -1);
    form.GetTextBox(2)->SetValue("");
    EXPECT_EQ(form.GetPageNullBox(1), 2);
}
