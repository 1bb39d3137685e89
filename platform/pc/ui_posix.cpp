/*
 * POSIX side of the UI: the screen size is fixed, questions are asked on the controlling terminal,
 * and the status line is redrawn in place on stderr.
 */
#include "pc_internal.h"
#include "pc_ui.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include "pc_debug.h"

namespace pc {

ScreenSize GetScreenSize() { return {1024, 768}; }

Answer internal::AskSystem(const std::string& text_gbk, const std::string& caption_gbk) {
    // Opens /dev/tty so the question reaches the user even when standard input and output are
    // redirected.
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        DebugOutput("\nno terminal to ask, answering No: ");
        DebugOutput(text_gbk.c_str());
        return Answer::kNo;
    }
    std::string q = "\n" + GbkToUtf8(caption_gbk) + "\n" + GbkToUtf8(text_gbk) + " [y/N] ";
    ssize_t w = write(fd, q.data(), q.size());
    (void)w;
    char c = 0, first = 0;
    // Reads to the end of the line and keeps only its first byte: "yes" answers Yes, while an
    // empty line or end of input answers No.
    while (read(fd, &c, 1) == 1 && c != '\n')
        if (first == 0) first = c;
    close(fd);
    return (first == 'y' || first == 'Y') ? Answer::kYes : Answer::kNo;
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void StatusLine(const std::string& utf8) {
    if (!StderrIsTerminal()) return;
    if (utf8.empty()) {
        std::fputs("\n", stderr);
    } else {
        // Carriage return, the text, then clear to the end of the line.
        std::fprintf(stderr, "\r%s\x1b[K", utf8.c_str());
    }
    std::fflush(stderr);
}

}  // namespace pc
