/* The second module of the demonstration project: the date line. */
#include "qzapp.h"

/* The terminal's date as "YYYY-MM-DD" (out holds at least 11 bytes). */
void date_line(char* out) { _GetDate(out, '-'); }
