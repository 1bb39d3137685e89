/* qzlib for terminal applications written in C.
 *
 * Declares every service wrapper of the library (the table services.def,
 * which must lie beside this header with qztypes.h) with C linkage, under the wrapper's own
 * name: a C application calls _Printfxy, _GetKeyExt, _Fopen and so on as a
 * C++ one does. The records that cross the interface are opaque here; pass
 * pointers to them as the terminal OS expects.
 *
 * The application's entry is `int htmain(void)`; the start-up object calls it
 * once and the application ends when it returns. */
#ifndef QZAPP_H
#define QZAPP_H

#include <string.h>

#include "qztypes.h"

typedef struct _Field _Field;
typedef struct _GuiStrStru _GuiStrStru;
typedef struct _GuiMenuStru _GuiMenuStru;
typedef struct _GuiLisStru _GuiLisStru;
typedef struct _GuiLisStruEx _GuiLisStruEx;
typedef struct _DBListStr _DBListStr;
typedef struct _GuiInputBoxStru _GuiInputBoxStru;
typedef struct _ProGressBar _ProGressBar;
typedef struct _PicStru _PicStru;
typedef struct t9PY_index t9PY_index;
typedef struct Access_Points Access_Points;
typedef struct _dirent _dirent;
typedef struct _stat _stat;
typedef struct _dir _dir;

#ifdef __cplusplus
extern "C" {
#endif

/* The wrapper named memset is the C library's memset. */
#define QZ_MEMSET memset
#define SVC(group, index, result, name, params, args) result name params;
#define SVCX SVC
#include "services.def"
#undef QZ_MEMSET

int htmain(void);

#ifdef __cplusplus
}
#endif

#endif
