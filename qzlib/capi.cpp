// The wrappers under C names, for terminal applications written in C (see
// qzapp.h): each C-named routine forwards to the C++ wrapper of the same
// name. The wrapper named memset already has C linkage; its line yields an
// unused routine under the name QZ_MEMSET.
#include "qzlib.h"

#define SVC(group, index, result, name, params, args)   \
    extern "C" result qz_c##name params __asm__(#name); \
    extern "C" result qz_c##name params { return name args; }
#define SVCX SVC
#include "services.def"
