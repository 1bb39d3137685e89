// A stand-in for the PC library, loaded by the console tools under the real
// library's name: every call of SendFileToHc / SendFileToPc is appended to
// the file $QZ_STUB_LOG as "EXPORT|port|baud|list|list2|mode", and returns
// the code N of $QZ_STUB_FAIL="TEXT=N" when the first list holds TEXT, else 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc_export.h"

namespace {

const char* Shown(const char* text) { return text ? text : "(null)"; }

int Record(const char* name, const char* port, const char* baud, const char* a, const char* b,
           const char* mode) {
    if (const char* log = std::getenv("QZ_STUB_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s|%s|%s|%s|%s|%s\n", name, Shown(port), Shown(baud), Shown(a),
                         Shown(b), Shown(mode));
            std::fclose(f);
        }
    }
    const char* fail = std::getenv("QZ_STUB_FAIL");
    const char* eq = fail ? std::strchr(fail, '=') : nullptr;
    if (eq && a && std::string(a).find(std::string(fail, eq)) != std::string::npos)
        return std::atoi(eq + 1);
    return 0;
}

}  // namespace

extern "C" QZ_EXPORT int QZ_STDCALL SendFileToHc(const char* port, const char* baud,
                                                 const char* pcList, const char* pcList2,
                                                 const char* mode) {
    return Record("SendFileToHc", port, baud, pcList, pcList2, mode);
}

extern "C" QZ_EXPORT int QZ_STDCALL SendFileToPc(const char* port, const char* baud,
                                                 const char* hcList, const char* pcList,
                                                 const char* mode) {
    return Record("SendFileToPc", port, baud, hcList, pcList, mode);
}
