// A stand-in for the PC library, loaded by the console tools under the real
// library's name: every call of SendFileToHc / SendFileToPc is appended to
// the file $QZ_STUB_LOG as "EXPORT|port|baud|list|list2|value", and returns
// the code N of $QZ_STUB_FAIL="TEXT=N" when the first list holds TEXT, else 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc_export.h"

namespace {

int Record(const char* name, const char* port, const char* baud, const char* a, const char* b,
           int value) {
    if (const char* log = std::getenv("QZ_STUB_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s|%s|%s|%s|%s|%d\n", name, port ? port : "(null)",
                         baud ? baud : "(null)", a ? a : "(null)", b ? b : "(null)", value);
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

extern "C" QZ_EXPORT int QZ_STDCALL SendFileToHc(char* port, char* baud, char* pcList,
                                                 char* pcList2, int value) {
    return Record("SendFileToHc", port, baud, pcList, pcList2, value);
}

extern "C" QZ_EXPORT int QZ_STDCALL SendFileToPc(char* port, char* baud, char* hcList, char* pcList,
                                                 int value) {
    return Record("SendFileToPc", port, baud, hcList, pcList, value);
}
