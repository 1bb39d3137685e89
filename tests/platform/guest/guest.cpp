// A test application for the emulated terminal, built for the ARM7 with
// qzlib's real wrappers. The first key chooses what it does; it returns 0
// when every check it makes holds, else the number of the first that fails.
#include <string.h>

#include "flash.h"
#include "qzlib.h"
#include "qzlibex.h"
#include "svcseam.h"

namespace {

int Strings() {
    char buf[32];
    _strcpy(buf, "level");
    if (_strlen(buf) != 5) return 1;
    _strcat(buf, "-book");
    if (_strcmp(buf, "level-book") != 0) return 2;
    char* dash = _strchr(buf, '-');
    if (dash != buf + 5) return 3;  // a pointer into the caller's memory comes back as it went
    char* end = 0;
    if (_strtoul("1234xyz", &end, 10) != 1234 || end == 0 || *end != 'x') return 4;
    char* block = (char*)_malloc(100);
    if (!block || (unsigned)block < 0x82000000u) return 5;
    memset(block, 'a', 99);
    block[99] = 0;
    if (_strlen(block) != 99) return 6;
    char* bigger = (char*)_realloc(block, 200);
    if (!bigger || _strlen(bigger) != 99) return 7;
    _free(bigger);
    if (_malloc(0xFFFFFFFCu) != 0 || _malloc(0x400001) != 0) return 10;  // more than the heap
    if (_strncmp("abcX", "abcY", 3) != 0 || _memcmp("ab", "ac", 2) >= 0) return 8;
    _memcpy(buf, "copied", 7);
    if (_strstr(buf, "pie") != buf + 2) return 9;
    return 0;
}

int Files() {
    _MkDir("dir");
    int8 h = _Fopen((char*)"dir\\a.txt", (char*)"W");
    if (h < 0) return 1;
    if (_Fwrite((void*)"hello, terminal", 15, h) != 15) return 2;
    _Fclose(h);
    if (_Rename("dir\\a.txt", "dir\\b.txt") != 0) return 3;
    h = _Fopen((char*)"dir\\b.txt", (char*)"R");
    if (h < 0) return 4;
    if (_Filelenth(h) != 15) return 5;
    _Lseek(h, 7, 0);
    char buf[16] = {0};
    if (_Fread(buf, 8, h) != 8 || _strcmp(buf, "terminal") != 0) return 6;
    _Fclose(h);
    if (_Fopen((char*)"dir\\b.txt", (char*)"") != 0) return 7;  // exists: access says 0
    _stat st;
    if (_GetFileAtt("dir\\b.txt", &st) != 0 || st.yst_size != 15) return 8;
    _dir* d = _OpenDir("dir");
    if (!d) return 9;
    _dirent* e = _ReadDir(d);
    if (!e || _strcmp(e->d_name, "b.txt") != 0) return 10;
    if (_ReadDir(d) != 0) return 11;
    if (_CloseDir(d) != 0) return 12;
    return 0;
}

int Screen() {
    _ClearScreen();
    _Printfxy(0, 0, (char*)"水准测量", 1);
    _Printfxy(0, 16, (char*)"ARM7", 0);  // inverse
    _GUIRectangle(0, 40, 80, 60, 1);
    static uint8 saved[SCREEN_BUFF_SIZE];
    _SaveScreenToBuff(saved);
    _ClearScreen();
    _RestoreBuffToScreen(saved);
    char date[16], time[16];
    _GetDate(date, '-');
    _GetTime(time, ':');
    _Printfxy(0, 64, date, 1);
    _Printfxy(0, 80, time, 1);
    _MessageBoxEx((char*)"title", (char*)"system box", 0);
    _SetFrontSize(12);
    if (frontsize != 12 || _GetFronSize() != 12) return 1;
    return 0;
}

int Keys() {
    // Echoes every key until Enter, one character per column.
    char line[2] = {0, 0};
    for (int x = 0; x < 20 * 8; x += 8) {
        uint32 key = _GetKeyExt();
        if (key == 'E') return 0;
        line[0] = (char)key;
        _Printfxy(x, 0, line, 1);
    }
    return 1;
}

int Registers() {
    _SetIoDir(7, 1);
    _SetIo(7, 1);
    MACHINE_INFO info;
    QZ_MEMSET(&info, 0, sizeof info);
    _strcpy(info.MachineNumber, "ARM-0001");
    if (!StoreMachineINFO(&info)) return 1;
    MACHINE_INFO back;
    if (!LoadMachineINFO(&back) || _strcmp(back.MachineNumber, "ARM-0001") != 0) return 2;
    _DisableArmIrqInt();
    _EnableArmIrqInt();
    return 0;
}

// The sizes of the records as the ARM7 lays them out.
int Layout() {
    uint32 sizes[] = {sizeof(WINDOWS),          sizeof(_GuiStrStru),   sizeof(_GuiMenuStru),
                      sizeof(_GuiLisStru),      sizeof(_GuiLisStruEx), sizeof(_DBListStr),
                      sizeof(_GuiInputBoxStru), sizeof(_ProGressBar),  sizeof(_PicStru),
                      sizeof(t9PY_index)};
    int8 h = _Fopen((char*)"layout.bin", (char*)"W");
    if (h < 0) return 1;
    _Fwrite(sizes, sizeof sizes, h);
    _Fclose(h);
    return 0;
}

// A menu record with a window and texts: the OS sees them all and its
// choice comes back in the record.
int Menu() {
    uint8 title[] = "win";
    WINDOWS win = {1, 2, 3, 4, title, 0};
    _GuiMenuStru menu;
    QZ_MEMSET(&menu, 0, sizeof menu);
    menu.win = &win;
    menu.left = 5;
    menu.top = 6;
    menu.title = (char*)"menu";
    menu.no = 3;
    menu.str[0] = (char*)"one";
    menu.str[1] = (char*)"two";
    menu.str[2] = (char*)"three";
    menu.Function[0] = (void (*)())0x81064000u;
    uint8 chosen = _Menu(&menu);
    if (chosen != 2) return 1;
    if (menu.no != 2 || win.hight != 40) return 2;  // written back by the OS
    if (menu.str[1][0] != 't' || menu.Function[0] != (void (*)())0x81064000u) return 3;
    return 0;
}

// A list of texts behind a char** field: the OS sees every entry, and the
// entries it changes come back, its own texts copied where the guest can
// read them.
int TextList() {
    char* items[5] = {(char*)"one", (char*)"two", (char*)"three", 0, (char*)0x12345678u};
    _DBListStr list;
    QZ_MEMSET(&list, 0, sizeof list);
    list.MaxNum = 3;
    list.title = (char*)"t";
    list.str = items;
    list.Contect = (char*)"c";
    if (_DBList(&list, (char*)"p", 1) != 3) return 1;
    if ((uint32)items[1] < 0x83000000u || _strcmp(items[1], "os text") != 0) return 2;
    if (items[2] != items[0] || _strcmp(items[0], "one") != 0) return 3;
    if (items[3] != 0 || items[4] != (char*)0x12345678u) return 4;  // untouched
    if (list.str != items || _strcmp(list.Contect, "found") != 0) return 5;
    return 0;
}

// The pinyin lookup hands out a list of the OS's own records.
int Pinyin() {
    const t9PY_index* list = 0;
    char n = _T9PY_Get_Match_PY_MB((char*)"94", &list);
    if (n != 2 || (uint32)list < 0x83000000u) return 1;
    if (_strcmp(list[0].PY, "xi") != 0 || _strcmp(list[1].PY, "yi") != 0) return 2;
    if (_strcmp(list[1].PY_mb, "yi-mb") != 0 || _strcmp(list[0].t9PY_T9, "94") != 0) return 3;
    return 0;
}

typedef void (*Wild)();

}  // namespace

extern "C" int guest_main() {
    switch (_GetKeyExt()) {
        case 's':
            return Strings();
        case 'f':
            return Files();
        case 'd':
            return Screen();
        case 'k':
            return Keys();
        case 'r':
            return Registers();
        case 'l':
            return Layout();
        case 'm':
            return Menu();
        case 'L':
            return TextList();
        case '9':
            return Pinyin();
        case 'i':  // asks for ten access points into room for one at the end of RAM
            return _WifiScan(1, (char*)"net", (Access_Points*)(0x81800000u - 40), 10);
        case 'j':  // jumps into its own data
            ((Wild)(void*)&frontsize)();
            return 0;
        case 'a':  // jumps into RAM past its image
            ((Wild)0x81700000u)();
            return 0;
        case 'p':  // jumps to a trap slot where no service answers
            ((Wild)(0x7FFF0000u + (5 * 64 + 63) * 4))();
            return 0;
        case 'n':  // reads outside its memory
            return (int)*(volatile uint32*)0x90000000u;
        case 'w':  // writes outside its memory
            *(volatile uint32*)0x90000000u = 1;
            return 0;
        case 'u':  // asks for a service the OS does not list
            return (int)(uintptr_t)qz_lookup<5>(63);
        case 't': {  // hands the OS a text that runs to the end of RAM
            volatile char* tail = (volatile char*)0x81800000u - 4;
            for (int i = 0; i < 4; ++i) tail[i] = 'a';
            return (int)_strlen((const char*)tail);
        }
        case 'b':  // copies past the end of RAM
            _memcpy((void*)(0x81800000u - 8), (const void*)0x81064000u, 64);
            return 0;
        case 'c':  // copies a text that does not fit before the end of RAM
            _strcpy((char*)(0x81800000u - 8), "twenty characters...");
            return 0;
        case 'x':  // frees what _malloc never gave
            _free((void*)0x82000010u);
            return 0;
        case 'o':  // never ends
            for (;;) asm volatile("");
        default:
            return 99;
    }
}
