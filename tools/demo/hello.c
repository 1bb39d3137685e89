/* The smallest terminal application in C: a greeting, a key, the end.
 *   armbuild DEMO/hello.c ROOT/Include ROOT/Lib
 * builds DEMO/hello.hex and names it in dowm.ini for hcdown. */
#include "qzapp.h"

int htmain(void) {
    _ClearScreen();
    _Printfxy(0, 0, "hello, terminal", 0);
    _GetKeyExt();
    return 0;
}
