/* A terminal application of two modules: a greeting and the terminal's date,
 * a key, the end. With DEMO/project.prg holding "main util" followed by a
 * byte 0xFF,
 *   armbuild DEMO/main.c ROOT/Include ROOT/Lib
 * builds main.c and util.c as one project into DEMO/main.hex. */
#include "qzapp.h"

void date_line(char* out);

int htmain(void) {
    char line[32];
    _ClearScreen();
    _Printfxy(0, 0, "hello, terminal", 0);
    date_line(line);
    _Printfxy(0, 16, line, 0);
    _GetKeyExt();
    return 0;
}
