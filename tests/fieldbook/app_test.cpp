// The field book's screens on the simulated terminal, driven by key scripts:
// the start, the main and information menus, the project dialogue with and
// without templates, the instrument and staff forms, the section file viewer.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "screen_text.h"
#include "htmain.h"
#include "secfileview.h"
#include "../whole_file.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n";

// A project block with the given name, unit and instrument type.
std::string Block(const std::string& name, const std::string& unit, const std::string& type) {
    // Only name, unit and instrument type vary. Later checks lean on the fixed attributes: the
    // observer 甲, the reading type 输入读数 and the division 0.5 come back after a restart. "0.1mm"
    // and "输入读数" each occur once, so the tests that find and replace them edit the right text.
    return "<项目 名称=\"" + name + "\" 作业单位=\"" + unit +
           "\" 等级=\"国标二等\" 观测方式=\"往返测\" 观测员=\"甲\" 记录员=\"乙\" 加密数据=\"\" >\n"
           "<标尺 标尺1编号=\"11\" 标尺2编号=\"22\" 标尺1常数=\"4687\" 标尺2常数=\"4787\" "
           "最小分划=\"0.5\" />\n<仪器 类型=\"" +
           type +
           "\" 编号=\"7\" 检查2C=\"检查\" 加常数=\"0.4\" 读数精度=\"0.1mm\" 读数类型=\"输入读数\" "
           "/>\n"
           "</项目>\n";
}

// Each TEST_F builds its own App, so every test gets a new harness. The files put under its root
// are what the program under test reads and writes.
class App : public ::testing::Test {
  protected:
    // Play runs the given callable on the simulated terminal under a key script. It returns a
    // sim::Run holding the screens drawn, the callable's result, and the exhausted flag that the
    // tests expect to be false.
    sim::Harness h;

    // Paths are relative to the harness root. The section viewer test makes dataszd before it puts
    // files in it.
    void Put(const std::string& name, const std::string& content) {
        WriteWholeFile(h.Root() + "/" + name, content);
    }
    std::string Slurp(const std::string& name) { return ReadWholeFile(h.Root() + "/" + name); }
    // False both for a missing path and for a path that is not a directory.
    bool IsDir(const std::string& name) {
        struct stat st;
        return stat((h.Root() + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

// Items(screen) gives a menu's entries in order, and the tests compare them whole against a Texts
// list.
typedef std::vector<std::string> Texts;

// Keys of the whole dialogue after the name: unit, group, instrument (the
// values it starts with), staff (manual entry: four boxes), the closing
// message.
const char kAcceptAll[] =
    "Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter";

}  // namespace

// Enter leaves the start screen, whose tenth row asks for any key. On the menu with no project, 6
// is 退出程序, so exactly two screens are drawn. The start also makes dataszd and szdbak on an empty
// root.
TEST_F(App, FirstStartOnAnEmptyTerminal) {
    sim::Run run = h.Play("Enter 6", [] { return htmain(); });
    ASSERT_EQ(run.screens.size(), 2u) << run.Render();
    EXPECT_TRUE(run.screens[0].Shows("水准测量记簿软件"));
    EXPECT_TRUE(run.screens[0].Shows("国标二等半分划"));
    EXPECT_TRUE(run.screens[0].Shows("版本2.01"));
    EXPECT_EQ(Trim(run.screens[0].Line(10)), "按任意键继续");
    EXPECT_EQ(Items(run.screens[1]),
              (Texts{"项目设置", "测段观测", "信息查看", "版本信息", "查询时间", "退出程序"}));
    EXPECT_TRUE(IsDir("dataszd"));
    EXPECT_TRUE(IsDir("szdbak"));
    EXPECT_FALSE(run.exhausted);
}

// Menu sizes follow the project. With no lastprj.xml the main menu has six items and the
// information menu two, so 6 exits. A second-grade Ni002 project adds i角检测 and four views, which
// moves 退出程序 to 7.
TEST_F(App, InformationMenuFollowsTheGrade) {
    sim::Run run = h.Play("Enter 3 Esc 6", [] { return htmain(); });
    ASSERT_GE(run.screens.size(), 3u) << run.Render();
    EXPECT_EQ(Items(run.screens[2]), (Texts{"测段查看", "返回菜单"}));
    // Esc leaves the information menu; the main menu starts on its item.
    EXPECT_EQ(run.screens[3].Inverse(4).find('#'), run.screens[3].Line(4).find('3'));

    // The second Play starts htmain afresh, so it reads the file put here when it starts.
    Put("lastprj.xml", kDecl + Block("P1", "单位", "Ni002"));
    run = h.Play("Enter 3 Esc 7", [] { return htmain(); });
    ASSERT_GE(run.screens.size(), 3u) << run.Render();
    EXPECT_EQ(Items(run.screens[1]), (Texts{"项目设置", "测段观测", "信息查看", "版本信息",
                                            "查询时间", "i角检测", "退出程序"}));
    EXPECT_EQ(Items(run.screens[2]),
              (Texts{"测段查看", "项目信息", "仪器信息", "标尺信息", "限差信息", "返回菜单"}));
}

// The i角检测 item appears only with a project, hence lastprj.xml. setup is one set of eight
// readings, and the script enters it twice.
TEST_F(App, IAngleCheckFromTheMainMenu) {
    Put("lastprj.xml", kDecl + Block("P1", "单位", "Ni002"));
    const std::string setup =
        "100 Enter 101 Enter 102 Enter 103 Enter 200 Enter 200 Enter 200 "
        "Enter 200 Enter ";
    // 6 picks i角检测, the sixth of seven items, and the closing 7 is the exit of that seven-item
    // menu.
    sim::Run run = h.Play("Enter 6 Esc 6 Enter 10 Enter 50 Enter " + setup + setup + "Enter 7",
                          [] { return htmain(); });
    EXPECT_FALSE(run.exhausted) << run.Render();
    EXPECT_GE(run.FirstShowing("是否进行i角检测？"), 0) << run.Render();
    EXPECT_GE(run.FirstShowing("i角-0.97检测合格"), 0) << run.Render();
    // The accepted check's file holds the angle alone on its line, followed by the seconds mark.
    EXPECT_NE(Slurp("I2612111.ij").find("\n-0.97\"\n"), std::string::npos);
    EXPECT_EQ(Slurp("I2612112.ij"), "");  // declining at the question wrote nothing
}

// InfoView is run directly, not through htmain, so the script starts on the information menu. Keys
// 2 to 5 each open one view and Esc closes it; the last Esc leaves the menu.
TEST_F(App, InformationViewsShowTheLastProject) {
    Put("lastprj.xml", kDecl + Block("P1", "单位", "Ni002"));
    // section keeps a pointer to project, so project must outlive it. The load happens inside Play
    // so that it runs against the files put above.
    LevelProject project;
    LevelSection section(&project);
    sim::Run run = h.Play("2 Esc 3 Esc 4 Esc 5 Esc Esc", [&] {
        project.LoadLastProject();
        InfoView(section);
        return 0;
    });
    EXPECT_FALSE(run.exhausted) << run.Render();
    // FirstShowing gives the index of the first screen holding the text, or -1 if none does. Each
    // value ≥ 0 means that view was drawn; the limit view's line matches the first line in the
    // LevelLimitView test below.
    int views[] = {run.FirstShowing("项目名称:P1"), run.FirstShowing("读数类型:输入读数"),
                   run.FirstShowing("标尺分划:0.5mm"), run.FirstShowing("名称=国标二等")};
    for (int v : views) EXPECT_GE(v, 0) << run.Render();
}

// With no project, picking 2 only shows the message and the exit stays at 6. With a project the
// exit is 7, and the observation menu appears instead of the message.
TEST_F(App, SectionObservationAsksForAProjectFirst) {
    sim::Run run = h.Play("Enter 2 Esc 6", [] { return htmain(); });
    EXPECT_GE(run.FirstShowing("必须进行项目设置"), 0) << run.Render();
    EXPECT_FALSE(run.exhausted);

    Put("lastprj.xml", kDecl + Block("P1", "单位", "Ni002"));
    run = h.Play("Enter 2 Esc 7", [] { return htmain(); });
    EXPECT_EQ(run.FirstShowing("必须进行项目设置"), -1) << run.Render();
    int menu = run.FirstShowing("测段观测菜单");
    ASSERT_GE(menu, 0) << run.Render();
    EXPECT_EQ(Items(run.screens[menu]), (Texts{"创建新测段", "返回菜单"}));
    EXPECT_FALSE(run.exhausted);
}

// A new project named A, from the main menu to the closing message; then a
// restart shows it.
TEST_F(App, NewProjectWithoutTemplatesStartsFromTheLastProject) {
    // The unit form starts from the last project's unit whenever there is one, even when templates
    // exist. Only without a last project does it take 单位Y, template y's unit.
    struct Case {
        const char* what;
        bool lastProject;
        bool templates;
        const char* unit;  // the value the unit form starts with
    } cases[] = {
        {"no Project.xml", true, false, "旧单位"},
        {"templates X and Y and the last project", true, true, "旧单位"},
        {"templates X and Y, no last project", false, true, "单位Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first so that each case sees only what it puts. remove failing on
        // a missing file is ignored.
        remove((h.Root() + "/lastprj.xml").c_str());
        remove((h.Root() + "/Project.xml").c_str());
        if (c.lastProject) Put("lastprj.xml", kDecl + Block("旧项目", "旧单位", "Ni007"));
        if (c.templates)
            Put("Project.xml",
                kDecl + Block("x", "单位X", "Ni002") + Block("y", "单位Y", "Ni002A"));
        // Enter leaves the start screen and the two 1s lead to the name box. The Back presses
        // empty the box before a is typed, and kAcceptAll takes every later form as it starts. 7
        // then exits, because the menu now has seven items.
        sim::Run run = h.Play(
            std::string("Enter 1 1 Back Back Back Back Back Back \"a\" ") + kAcceptAll + " 7",
            [] { return htmain(); });
        EXPECT_FALSE(run.exhausted) << run.Render();
        int unitForm = run.FirstShowing("测量单位");
        ASSERT_GE(unitForm, 0) << run.Render();
        // The value follows the label with no gap, so this shows which unit the form started with.
        EXPECT_TRUE(run.screens[unitForm].Shows(std::string("测量单位") + c.unit)) << run.Render();
        EXPECT_GE(run.FirstShowing("项目设置完成"), 0) << run.Render();
        std::string saved = Slurp("lastprj.xml");
        // Position 0 means the file begins with the declaration, followed by the new project's
        // first attributes in exactly this order.
        EXPECT_EQ(saved.find(std::string(kDecl) + "<项目 名称=\"a\" 作业单位=\"" + c.unit +
                             "\" 等级=\"国标二等\" 观测方式=\"往返测\" "),
                  0u)
            << saved;

        // A restart starts with it.
        LevelProject restarted;
        // A second LevelProject reads the same root, as htmain would after a restart; a return of
        // 1 is a successful load.
        EXPECT_EQ(restarted.LoadLastProject(), 1);
        EXPECT_STREQ(restarted.name, "a");
        EXPECT_STREQ(restarted.unit, c.unit);
        // Observer, reading type and division were never typed. They reach the new project through
        // the accepted forms, from the project the dialogue started with.
        EXPECT_STREQ(restarted.observer, "甲");
        EXPECT_STREQ(restarted.instrument.readType, "输入读数");
        EXPECT_EQ(restarted.staff.division, 0.5);
    }
}

// Config is called directly. The first Enter confirms the name and the second dismisses the
// found-template message; no unit form follows.
TEST_F(App, TypingATemplateNameLoadsItWithoutTheForms) {
    Put("lastprj.xml", kDecl + Block("旧项目", "旧单位", "Ni007"));
    Put("Project.xml", kDecl + Block("x", "单位X", "Ni002") + Block("y", "单位Y", "Ni002A"));
    LevelProject project;
    sim::Run run = h.Play("\"x\" Enter Enter", [&] { return project.Config(); });
    EXPECT_EQ(run.result, 1) << run.Render();
    EXPECT_GE(run.FirstShowing("找到预定义同名项目"), 0) << run.Render();
    EXPECT_EQ(run.FirstShowing("测量单位"), -1);
    EXPECT_STREQ(project.name, "x");
    EXPECT_STREQ(project.unit, "单位X");
    EXPECT_STREQ(project.instrument.type, "Ni002");
    // The grade attribute 国标二等 sets both the level and the name of the limit set.
    EXPECT_EQ(project.level, LevelSecond);
    EXPECT_STREQ(project.limit.name, "国标二等");
    // Kept as the last project, so that it is the project after a restart.
    EXPECT_NE(Slurp("lastprj.xml").find("名称=\"x\" 作业单位=\"单位X\""), std::string::npos);
}

// Space in the name box opens the template menu, which numbers the templates from 1 in file order.
// 2 picks y, and y's unit then lands in the project.
TEST_F(App, TheSpaceKeyOffersTheTemplates) {
    Put("Project.xml", kDecl + Block("x", "单位X", "Ni002") + Block("y", "单位Y", "Ni002A"));
    LevelProject project;
    sim::Run run = h.Play("Space 2 Enter Enter", [&] { return project.Config(); });
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_TRUE(run.screens[1].Shows("选择项目模板")) << run.Render();
    EXPECT_TRUE(run.screens[1].Shows("1.x")) << run.Render();
    EXPECT_TRUE(run.screens[1].Shows("2.y")) << run.Render();
    EXPECT_EQ(run.result, 1) << run.Render();
    EXPECT_STREQ(project.unit, "单位Y");
}

// The arrow keys in the name box step through the templates without showing
// the menu; the chosen name outlives the template menu.
TEST_F(App, ArrowKeysInTheNameBoxStepThroughTheTemplates) {
    Put("Project.xml", kDecl + Block("x", "单位X", "Ni002") + Block("y", "单位Y", "Ni002A"));
    // Each Right moves to the next template's name: one Right gives x, the first template, and two
    // give y. The first Enter takes the name and the second dismisses the found message.
    struct Case {
        const char* keys;
        const char* name;
        const char* unit;
    } cases[] = {
        {"Right Enter Enter", "x", "单位X"},
        {"Right Right Enter Enter", "y", "单位Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        LevelProject project;
        sim::Run run = h.Play(c.keys, [&] { return project.Config(); });
        EXPECT_EQ(run.result, 1) << run.Render();
        EXPECT_GE(run.FirstShowing("找到预定义同名项目"), 0) << run.Render();
        EXPECT_STREQ(project.name, c.name);
        EXPECT_STREQ(project.unit, c.unit);
    }
}

// The group, instrument and staff forms of the configuration menu rewrite
// "lastprj.xml" even when they are left: the instrument form sets its reading
// type and precision before it is shown, and the file keeps up with them.
TEST_F(App, ConfigurationMenuKeepsTheLastProjectFileUpToDate) {
    // The precision and reading type are changed so that the save shows up: after the instrument
    // form, the file holds 0.1mm and 输入读数 again. find must succeed here, since replace at npos
    // throws std::out_of_range.
    std::string block = Block("P1", "单位", "Ni002");
    block.replace(block.find("0.1mm"), 5, "0.01mm");
    block.replace(block.find("输入读数"), strlen("输入读数"), "电子水准");
    Put("lastprj.xml", kDecl + block);
    LevelProject project;
    sim::Run run = h.Play("3 Fn 4 Enter 5", [&] {
        project.LoadLastProject();
        ProjectConfig(project);
        return 0;
    });
    EXPECT_FALSE(run.exhausted) << run.Render();
    std::string saved = Slurp("lastprj.xml");
    EXPECT_NE(saved.find("读数精度=\"0.1mm\" 读数类型=\"输入读数\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("名称=\"P1\""), std::string::npos) << saved;
}

// The menu cases show its order: Ni002A, Ni007, Ni002 as items 1 to 3. A typed name is matched
// with case, so ni002 gets 不检查 and a zero constant. readType and precision are preset to other
// values so the test can show that the form overwrites them.
TEST_F(App, InstrumentTypeFillsThe2CAndConstantBoxes) {
    struct Case {
        const char* what;
        const char* keys;
        const char* type;
        const char* check2C;
        double addConst;
        const char* constText;
    } cases[] = {
        {"Ni002 from the menu", "Space 3 Enter", "Ni002", "检查", 0.40, "0.40"},
        {"Ni002A from the menu", "Space 1 Enter", "Ni002A", "检查", 0.25, "0.25"},
        {"Ni007 from the menu", "Space 2 Enter", "Ni007", "不检查", 0, "0"},
        {"typed in lower case", "\"ni002\" Enter", "ni002", "不检查", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelInstrument in;
        strcpy(in.readType, "拓普康");
        in.precision = 1;
        sim::Run run =
            h.Play(std::string(c.keys) + " 12 Enter Enter Enter", [&] { return in.Config(); });
        ASSERT_GE(run.screens.size(), 2u);
        // This is the index of the screen drawn by the Enter after the type, counting one screen
        // per key. The menu path draws two screens (Space, then the digit), and a typed name draws
        // one per character. So Ni002 from the menu reads screens[3] and ni002 reads screens[6]; a
        // leading 'S' marks the Space cases.
        int afterType = c.keys[0] == 'S' ? 2 : (int)strlen(c.type);
        const sim::Screen& s = run.screens[afterType + 1];
        EXPECT_EQ(Trim(s.Line(4)), std::string("检查2C值") + c.check2C) << run.Render();
        EXPECT_EQ(Trim(s.Line(5)), std::string("视距加常数") + c.constText) << run.Render();
        EXPECT_EQ(run.result, 1) << run.Render();
        EXPECT_STREQ(in.type, c.type);
        EXPECT_STREQ(in.number, "12");
        EXPECT_STREQ(in.check2C, c.check2C);
        // isCheck2C follows whether check2C starts with the first two bytes of 检. That is true for
        // 检查 and false for 不检查.
        EXPECT_EQ(in.isCheck2C, c.check2C[0] == "检"[0] && c.check2C[1] == "检"[1]);
        EXPECT_EQ(in.addConst, c.addConst);
        EXPECT_STREQ(in.readType, "输入读数");
        // 0.1 and its inverse 10 replace the preset precision of 1.
        EXPECT_EQ(in.precision, 0.1);
        EXPECT_DOUBLE_EQ(in.precisionInv, 10);
        EXPECT_EQ(g_cflag, nullptr);
        EXPECT_EQ(g_jiachangsu, nullptr);
    }
}

// readTypeCode is set from the same text as readType. With 输入读数 the form has four boxes and
// division 0.5. With 电子水准 or an empty type it has two boxes and division 1.0, and the preset
// constants 5 and 6 stay.
TEST_F(App, StaffFormDependsOnTheReadingType) {
    struct Case {
        const char* readType;
        const char* keys;
        Texts labels;
        double division;
        long const1, const2;
    } cases[] = {
        {"输入读数",
         "Back 11 Enter Space 5 Enter Back 22 Enter Space 6 Enter",
         {"标尺1编号", "标尺1常数", "标尺2编号", "标尺2常数"},
         0.5,
         4787,
         4687},
        {"电子水准", "Back 11 Enter Back 22 Enter", {"标尺1编号", "标尺2编号"}, 1.0, 5, 6},
        {"", "Back 11 Enter Back 22 Enter", {"标尺1编号", "标尺2编号"}, 1.0, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readType);
        LevelProject project;
        strcpy(project.instrument.readType, c.readType);
        project.instrument.readTypeCode = GbkCharCode(c.readType);
        strcpy(project.staff.staff1No, "1");
        strcpy(project.staff.staff2No, "2");
        project.staff.staff1Const = 5;
        project.staff.staff2Const = 6;
        // Back erases the preset number 1 or 2 before 11 or 22 is typed. Space opens a choice for
        // a constant, and per the expected values, 5 then 6 give 4787 and 4687.
        sim::Run run = h.Play(c.keys, [&] { return project.staff.Config(project); });
        Texts labels;
        // Labels are taken from the form's first screen, rows 2 to 10. Each is cut to nine bytes
        // so that the value after the label is left off.
        for (int row = 2; row <= 10; ++row) {
            std::string line = run.screens[0].Line(row);
            if (line.find("标尺") == 0) labels.push_back(line.substr(0, 9));
        }
        EXPECT_EQ(labels, c.labels) << run.Render();
        EXPECT_EQ(run.result, 1) << run.Render();
        EXPECT_EQ(project.staff.division, c.division);
        EXPECT_STREQ(project.staff.staff1No, "11");
        EXPECT_STREQ(project.staff.staff2No, "22");
        EXPECT_EQ(project.staff.staff1Const, c.const1);
        EXPECT_EQ(project.staff.staff2Const, c.const2);
    }
}

// Built without a project: SetLevel gets the level, the staff division and the reading type's
// code. ViewText returns non-null when the text fits. The text has one attribute=value per line,
// 21 lines in all, with no quote characters.
TEST(LevelLimitView, ShowsOneAttributePerLine) {
    LevelLimit l;
    l.SetLevel(LevelSecond, 0.5, GbkCharCode("输入读数"));
    char text[2048];
    ASSERT_NE(l.ViewText(text, sizeof text), nullptr);
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 21u) << text;
    EXPECT_EQ(lines.front(), "名称=国标二等");
    EXPECT_EQ(lines[1], "最小视线高度=300mm");
    EXPECT_EQ(lines.back(), "视距读取=上下丝");
    EXPECT_EQ(std::string(text).find('"'), std::string::npos);
}

TEST_F(App, SectionFileViewerListsAndPagesTheRecordFiles) {
    // With no dataszd directory the viewer shows its message, takes the Enter and returns 0.
    sim::Run run = h.Play("Enter", [] { return SecFileView(); });
    EXPECT_EQ(run.result, 0);
    EXPECT_GE(run.FirstShowing("没有测段文件"), 0) << run.Render();

    // The station lines give the file a body of sixty lines. notes.txt checks that only the .szd
    // name is listed.
    mkdir((h.Root() + "/dataszd").c_str(), 0777);
    std::string body;
    for (int i = 1; i <= 60; ++i) body += "<测站 序号=\"" + std::to_string(i) + "\" />\n";
    Put("dataszd/AB123456.szd", body);
    Put("dataszd/notes.txt", "x");
    // 1 opens the only file, Esc returns to the list, and the second Esc leaves with 1: three
    // screens in all.
    run = h.Play("1 Esc Esc", [] { return SecFileView(); });
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.screens.size(), 3u) << run.Render();
    EXPECT_EQ(Items(run.screens[0]), (Texts{"AB123456.szd"})) << run.Render();
    // The file's first page under its name; Esc goes back to the list.
    EXPECT_EQ(Trim(run.screens[1].Line(1)), "AB123456.szd") << run.Render();
    EXPECT_EQ(Items(run.screens[2]), (Texts{"AB123456.szd"})) << run.Render();
    EXPECT_FALSE(run.exhausted);
}

// Every writer of "lastprj.xml" driven down every failure of the flash: the
// observer is told, and the old file stays as it was, with no temporary
// left beside it.
TEST_F(App, SettingsWritersTellTheObserverAndKeepTheOldFile) {
    // The first Play saves once with no faults, to count the save's mutating file operations. The
    // close and the rename are the last two, numbered ops-1 and ops, which is how the fault cases
    // below target them.
    const std::string old = kDecl + Block("P1", "单位", "Ni002");
    Put("lastprj.xml", old);
    // Mutating operations of one save: the writes, the close, the rename.
    unsigned long ops = 0;
    h.Play("", [&] {
        LevelProject p;
        p.LoadLastProject();
        simos::ClearFileFaults();
        p.SaveLastProject();
        ops = simos::MutatingFileOps();
        return 0;
    });
    ASSERT_GE(ops, 3u);

    // As the case names read them, the four fields are: whether opens fail; the byte count after
    // which a write fails; the byte count at which the flash fills; and the number of the mutating
    // operation to fail. -1 disables the byte counts and 0 means no operation.
    struct Fault {
        const char* what;
        simos::FileFaults faults;
    } faultCases[] = {
        {"no file handle left", {true, -1, -1, 0}},
        {"the first write fails", {false, 0, -1, 0}},
        {"a write fails after 100 bytes", {false, 100, -1, 0}},
        {"the flash is full", {false, -1, 0, 0}},
        {"the flash fills after 100 bytes", {false, -1, 100, 0}},
        {"the close fails", {false, -1, -1, ops - 1}},
        {"the rename fails", {false, -1, -1, ops}},
    };
    struct Writer {
        const char* what;
        std::string keys;  // with an Enter for the failure message
        bool readsFiles;   // reads "Project.xml" before it writes
        std::function<void(LevelProject&)> run;
    } writers[] = {
        {"group form", "2 Enter Enter Enter 5", false, [](LevelProject& p) { ProjectConfig(p); }},
        {"instrument form", "3 Fn 4 Enter Enter 5", false,
         [](LevelProject& p) { ProjectConfig(p); }},
        {"staff form", "4 Fn 4 Enter Enter 5", false, [](LevelProject& p) { ProjectConfig(p); }},
        {"new project", std::string("Back Back \"a\" ") + kAcceptAll + " Enter", false,
         [](LevelProject& p) { p.Config(); }},
        {"template", "Back Back \"x\" Enter Enter Enter", true,
         [](LevelProject& p) { p.Config(); }},
    };
    Put("Project.xml", kDecl + Block("x", "单位X", "Ni002"));
    for (const Writer& w : writers) {
        for (const Fault& f : faultCases) {
            // A writer that reads Project.xml first would also fail on that open and never reach
            // the save, so open faults are skipped for it.
            if (w.readsFiles && f.faults.opens_fail) continue;
            SCOPED_TRACE(std::string(w.what) + ", " + f.what);
            // Each writer and fault pair starts from the same old file, which a failed save must
            // leave unchanged.
            Put("lastprj.xml", old);
            LevelProject project;
            sim::Run run = h.Play(w.keys, [&] {
                project.LoadLastProject();
                // Faults start only after the load, so only the writer's file operations meet
                // them. They are cleared before control returns to the harness.
                simos::SetFileFaults(f.faults);
                w.run(project);
                simos::ClearFileFaults();
                return 0;
            });
            EXPECT_FALSE(run.exhausted) << run.Render();
            EXPECT_GE(run.FirstShowing("项目文件保存失败"), 0) << run.Render();
            EXPECT_EQ(Slurp("lastprj.xml"), old);
            EXPECT_FALSE(std::ifstream(h.Root() + "/lastprj.xml.tmp").good());
        }
    }
}

// A '"', '<' or '>' typed into a box whose text goes into a record is
// refused with a message, and editing goes on.
// A template or a last project holding a value the field book cannot take
// is not used, and the observer is told which value it is.
TEST_F(App, SettingsWithAValueThatCannotBeTakenAreNotUsed) {
    // The rows of every screen joined, so that a wrapped message is found.
    auto shown = [](const sim::Run& run, const std::string& text) {
        for (const sim::Screen& s : run.screens) {
            std::string all;
            // Rows run from 1 to text.rows. Trimming each row drops its padding, so a message
            // split over rows joins up.
            for (int row = 1; row <= s.text.rows; ++row) all += Trim(s.Line(row));
            if (all.find(text) != std::string::npos) return true;
        }
        return false;
    };
    const std::string last = kDecl + Block("旧项目", "旧单位", "Ni007");
    Put("lastprj.xml", last);
    std::string bad = Block("x", "单位X", "Ni002");
    // A precision of 1e-320mm makes template x unusable, so typing its name must neither load it
    // nor open the forms.
    bad.replace(bad.find("0.1mm"), 5, "1e-320mm");
    Put("Project.xml", kDecl + bad);
    LevelProject project;
    sim::Run run = h.Play("\"x\" Enter Enter", [&] { return project.Config(); });
    // Config returns 0 and the project stays as constructed, with zero precision and an empty
    // unit; lastprj.xml is not rewritten.
    EXPECT_EQ(run.result, 0) << run.Render();
    EXPECT_FALSE(run.exhausted) << run.Render();
    EXPECT_TRUE(shown(run, "项目模板x不能使用:仪器读数精度\"1e-320mm\"的值无效")) << run.Render();
    EXPECT_EQ(run.FirstShowing("测量单位"), -1);  // no forms under the template's name
    EXPECT_EQ(project.instrument.precision, 0);   // nothing of the template
    EXPECT_STREQ(project.unit, "");
    EXPECT_EQ(Slurp("lastprj.xml"), last);

    // At the start a last project with a control character in a name.
    std::string broken = last;
    // A BEL character after 甲 puts a control character into the observer's value.
    broken.replace(broken.find("观测员=\"甲"), strlen("观测员=\"甲"), "观测员=\"甲\x07");
    Put("lastprj.xml", broken);
    // Enter leaves the start screen, the second Enter dismisses the message, and 6 exits. Exiting
    // on 6 of a six-item menu shows the last project was not loaded.
    run = h.Play("Enter Enter 6", [] { return htmain(); });
    EXPECT_FALSE(run.exhausted) << run.Render();
    EXPECT_TRUE(shown(run, "上次的项目不能使用:项目观测员的值无效")) << run.Render();
}

// Each script types a forbidden character, then two Enters take the refusal and dismiss it before
// editing goes on. Back removes one character, so "ni>2" becomes ni2 after Back Back and a retyped
// 2, and a"b becomes ab.
TEST_F(App, BoxesOfRecordTextsRefuseWhatBreaksTheRecord) {
    struct Case {
        const char* what;
        const char* keys;
        std::function<int(LevelProject&)> run;
        std::function<std::string(const LevelProject&)> value;
        const char* expected;
    } cases[] = {
        {"instrument type", "\"ni>2\" Enter Enter Back Back \"2\" Enter 12 Enter Enter Enter",
         [](LevelProject& p) { return p.instrument.Config(); },
         [](const LevelProject& p) { return std::string(p.instrument.type); }, "ni2"},
        {"survey unit", "\"a\\\"b\" Enter Enter Back Back \"b\" Enter",
         [](LevelProject& p) { return p.GetPrjInfo(); },
         [](const LevelProject& p) { return std::string(p.unit); }, "ab"},
        {"observer", "\"x<\" Enter Enter Back Enter \"y\" Enter",
         [](LevelProject& p) { return p.ConfigGroup(); },
         [](const LevelProject& p) { return std::string(p.observer); }, "x"},
        {"project name", "\"p>\" Enter Enter Back Enter",
         [](LevelProject& p) { return p.GetPrjName(); },
         [](const LevelProject& p) { return std::string(p.name); }, "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelProject project;
        // Each case calls a single form on a fresh project. A result of 1 means the form was
        // completed after the refusal.
        sim::Run run = h.Play(c.keys, [&] { return c.run(project); });
        EXPECT_GE(run.FirstShowing("不能输入\"<>等符号"), 0) << run.Render();
        EXPECT_EQ(run.result, 1) << run.Render();
        EXPECT_FALSE(run.exhausted) << run.Render();
        EXPECT_EQ(c.value(project), c.expected);
    }
}
