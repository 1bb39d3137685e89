// fieldbook: runs the terminal application on the simulated terminal.
//
// Interactive in a Linux terminal (ncurses), or headless from a key script.
#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "armiobase.h"
#include "emu.h"
#include "flashpath.h"
#include "gbktext.h"
#include "keyscript.h"
#include "qzkeys.h"
#include "simos.h"
#include "usage.h"

namespace {

// Then kOptions, from usage.txt (scripts/run --help prints it too).
const char kUsage[] =
    "usage: fieldbook [options]\n"
    "Runs the field book on a simulated terminal.\n"
    "\n";

// Used when standard input or output is not a terminal and no --keys file is given.
const char kDemoScript[] =
    "# built-in demonstration: past the title screen, the information menu,\n"
    "# back to the main menu, the version screen, and leave\n"
    "Enter 3 Esc 4 Enter 6\n";

// Command-line settings: config goes to simos::Start, and the rest chooses the run mode and what
// is printed at the end.
struct Options {
    simos::Config config;
    std::string keys_file;
    bool screens = false;
    std::string png;
    int scale = 3;
    bool log = false;
    std::string image;
    bool stats = false;
};

// Global because the hook lambdas below capture nothing and read it directly.
Options opts;
// RunApplication checks this so that a fault ends curses before its message is printed.
bool curses_on = false;  // the interactive screen is up

// Exit status 2 marks a usage or start-up error, apart from the 0 of a normal end.
[[noreturn]] void Fail(const std::string& message) {
    fprintf(stderr, "fieldbook: %s\n", message.c_str());
    exit(2);
}

void PrintStats() {
    if (!opts.stats) return;
    const emu::Stats& st = emu::Statistics();
    printf("emulated: %llu instructions, %llu services\n", (unsigned long long)st.instructions,
           (unsigned long long)st.services);
    fflush(stdout);
    // The counts go to stdout and the lowest stack pointer to stderr; stdout is flushed first so
    // the order holds when both reach one terminal.
    fprintf(stderr, "emulated: lowest stack pointer 0x%08x\n", (unsigned)st.lowest_sp);
}

// Called before every exit, including a fault's message. It prints statistics only for an emulated
// image, then writes the PNG of the screen, then prints the log lines.
void Finish() {
    if (!opts.image.empty()) PrintStats();
    if (!opts.png.empty()) {
        std::string error;
        if (!simos::WritePng(opts.png, opts.scale, &error)) Fail(error);
    }
    if (opts.log)
        for (const std::string& line : simos::Log()) printf("log: %s\n", line.c_str());
}

void PrintScreen(const char* caption) {
    printf("%s\n%s", caption, simos::RenderText(simos::Text()).c_str());
    fflush(stdout);
}

void ParseArgs(int argc, char** argv) {
    // Options are taken in order, and a repeated option overrides the earlier one.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the following argument as this option's value, or fails when there is none.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail("option " + a + " needs a value (see --help)");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            fputs(kOptions, stdout);
            exit(0);
        } else if (a == "--root") {
            opts.config.root = value();
        } else if (a == "--clock") {
            std::string v = value();
            if (!simos::ParseClock(v.c_str(), &opts.config.clock_start))
                Fail("bad clock '" + v + "': use \"YYYY-MM-DD HH:MM:SS\"");
        } else if (a == "--frozen-clock") {
            opts.config.clock_frozen = true;
        } else if (a == "--keys") {
            opts.keys_file = value();
        } else if (a == "--screens") {
            opts.screens = true;
        } else if (a == "--png") {
            opts.png = value();
        } else if (a == "--scale") {
            std::string v = value();
            // atoi gives 0 for text that is not a number, which the range check rejects.
            opts.scale = atoi(v.c_str());
            if (opts.scale < 1 || opts.scale > 16) Fail("bad scale '" + v + "': use 1 to 16");
        } else if (a == "--geometry") {
            std::string v = value();
            int c, r;
            char tail;
            // The trailing %c catches extra text: "16x8" converts 2 fields and is accepted, while
            // "16x8px" converts 3 and fails.
            if (sscanf(v.c_str(), "%dx%d%c", &c, &r, &tail) != 2)
                Fail("bad geometry '" + v + "': use COLSxROWS, for example 16x8");
            opts.config.cols = c;
            opts.config.rows = r;
        } else if (a == "--level") {
            opts.config.level_file = value();
        } else if (a == "--com") {
            opts.config.com_device = value();
        } else if (a == "--log") {
            opts.log = true;
        } else if (a == "--image") {
            opts.image = value();
        } else if (a == "--stats") {
            opts.stats = true;
        } else {
            Fail("unknown option '" + a + "' (see --help)");
        }
    }
}

// Runs the terminal application: the host build's htmain, or the image on
// the emulated CPU. A guest that faults ends the simulator with a message.
void RunApplication() {
    if (opts.image.empty()) {
        htmain();
        return;
    }
    emu::Outcome out = emu::Run();
    // Any outcome other than a fault returns normally.
    if (out.kind == emu::Outcome::kFault) {
        if (curses_on) endwin();
        Finish();
        Fail("the image stopped: " + out.message);
    }
}

std::string ReadScript(const std::string& file) {
    std::stringstream text;
    // "-" reads the script from standard input.
    if (file == "-") {
        text << std::cin.rdbuf();
        return text.str();
    }
    std::ifstream in(file);
    if (!in) Fail("cannot read the key script " + file);
    text << in.rdbuf();
    return text.str();
}

int RunScripted(const std::string& script) {
    std::vector<uint32_t> keys;
    std::string error;
    if (!keyscript::Parse(script, &keys, &error)) Fail("key script: " + error);
    simos::PushKeys(keys);
    // Static so the capture-less hook can count; waits are numbered from 1.
    static int wait = 0;
    simos::SetWaitHook([] {
        ++wait;
        if (opts.screens) PrintScreen(("-- key wait " + std::to_string(wait)).c_str());
        // The emulated cost of each stretch between key waits, apart from
        // the screens so that they stay comparable with the host build's.
        if (opts.stats && !opts.image.empty())
            fprintf(stderr, "emulated at key wait %d: %llu instructions\n", wait,
                    (unsigned long long)emu::Statistics().instructions);
    });
    simos::SetKeyProvider([]() -> uint32_t {
        // With --screens the wait hook already prints each screen, so it is not printed again
        // here.
        if (!opts.screens) PrintScreen("-- waiting for a key; the script has no more");
        Finish();
        // Running out of keys is a normal end, with status 0.
        exit(0);
    });
    RunApplication();
    PrintScreen("-- the application ended");
    Finish();
    return 0;
}

// ---- interactive ----

void Draw() {
    simos::TextScreen t = simos::Text();
    erase();
    std::string border = "+" + std::string(t.cols, '-') + "+";
    mvaddstr(0, 0, border.c_str());
    for (int row = 0; row < t.rows; ++row) {
        move(row + 1, 0);
        addch('|');
        // Cell by cell, so that inverse cells show reversed.
        const std::string& gbk = t.text[row];
        for (int col = 0; col < t.cols;) {
            // A lead byte takes its next cell too, unless it sits in the last column, where it is
            // drawn alone. The first cell's mark decides whether both cells show reversed.
            int len = GbkIsLead((unsigned char)gbk[col]) && col + 1 < t.cols ? 2 : 1;
            bool inv = t.inverse[row][col] == '#';
            if (inv) attron(A_REVERSE);
            addstr(simos::GbkToUtf8(gbk.substr(col, len)).c_str());
            if (inv) attroff(A_REVERSE);
            col += len;
        }
        addch('|');
    }
    mvaddstr(t.rows + 1, 0, border.c_str());
    mvaddstr(t.rows + 3, 0, "Arrows PgUp/PgDn Enter Esc Bksp Del=20 Tab=21 F2=Fn  F10 quit");
    refresh();
}

uint32_t ReadInteractiveKey() {
    for (;;) {
        // The screen is redrawn before each key; a key not mapped below is dropped and another is
        // read.
        Draw();
        int ch = getch();
        switch (ch) {
            case KEY_UP:
                return KEY_RAW_UP;
            case KEY_DOWN:
                return KEY_RAW_DOWN;
            case KEY_LEFT:
                return KEY_RAW_LEFT;
            case KEY_RIGHT:
                return KEY_RAW_RIGHT;
            case KEY_PPAGE:
                return KEY_RAW_PGUP;
            case KEY_NPAGE:
                return KEY_RAW_PGDN;
            case KEY_ENTER:
            case '\n':
            case '\r':
                return KEY_RAW_ENTER;
            // Plain Esc. The short ESCDELAY set in RunInteractive keeps the wait before it counts
            // as Esc brief.
            case 27:
                return KEY_RAW_CANCEL;
            case KEY_BACKSPACE:
            case 127:
            case 8:
                return KEY_RAW_BACK;
            case KEY_DC:
                return KEY_RAW_DEL;
            case '\t':
                return KEY_RAW_TAB;
            case KEY_F(2):
                return KEY_RAW_FUNC;
            case ' ':
                return KEY_RAW_SPACE;
            case KEY_F(10):
            case 17:  // Ctrl-Q
                endwin();
                Finish();
                exit(0);
            default:
                // Printable ASCII other than space, which has its own key above, is passed as a
                // character key.
                if (ch > 0x20 && ch < 0x7F) return KEY_RAW_CHAR | (uint32_t)ch;
                break;  // a key the terminal does not have
        }
    }
}

int RunInteractive() {
    // 25 ms is how long ncurses waits after Esc for the rest of a key sequence.
    setenv("ESCDELAY", "25", 1);
    // The screen is drawn in UTF-8 whatever the environment's locale says.
    // Only the character type is taken from the environment: numbers are
    // read and written as on the terminal, with a decimal point.
    setlocale(LC_CTYPE, "");
    // When the environment's codeset is not UTF-8, C.UTF-8 is asked for instead.
    if (!strstr(nl_langinfo(CODESET), "UTF-8")) setlocale(LC_CTYPE, "C.UTF-8");
    initscr();
    curses_on = true;
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    // Every key the application waits for comes from the keyboard; no script keys are pushed.
    simos::SetKeyProvider(ReadInteractiveKey);
    RunApplication();
    endwin();
    Finish();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Order matters: options come before Start, Start before the screen size and image load, and
    // the mode is chosen last.
    ParseArgs(argc, argv);
    std::string error;
    if (!simos::Start(opts.config, &error)) Fail(error);
    // A 16x8 geometry, for example, gives a 128 x 128 pixel screen.
    pda.SetScreen((uint16)(opts.config.cols * 8), (uint16)(opts.config.rows * 16));
    if (!opts.image.empty()) {
        // The image keeps the terminal's own screen of 20 x 10 cells.
        if (opts.config.cols != 20 || opts.config.rows != 10)
            Fail("--geometry does not apply to an image: it draws on the terminal's 20x10 screen");
        // A terminal path names an application sent to the terminal's flash.
        std::string path = opts.image;
        // Only a path starting /FLASH/, in any case, is mapped into the flash root; other paths
        // are host files loaded as given.
        if (strncasecmp(path.c_str(), "/FLASH/", 7) == 0 &&
            !flashpath::Resolve(simos::Root(), opts.image.c_str(), &path))
            Fail("the image " + opts.image + " is not a path inside the flash root");
        if (!emu::Load(path, &error)) Fail(error);
    }
    // A key file wins over an interactive terminal.
    if (!opts.keys_file.empty()) return RunScripted(ReadScript(opts.keys_file));
    // Interactive mode needs both standard input and standard output on a terminal.
    if (!isatty(0) || !isatty(1)) {
        opts.screens = true;  // show the demonstration screen by screen
        return RunScripted(kDemoScript);
    }
    return RunInteractive();
}
