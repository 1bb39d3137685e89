// The C library's system hooks on the terminal. The terminal OS serves files,
// screen and memory through qzlib's services, so the C library's own stdio
// has no device below it; what it still needs is a little heap (its number
// formatting keeps its big-number buffers there) and an exit. The heap is in
// an image only when something there calls the C library's allocator: the
// field book converts numbers itself (toolkit/numtext) and has none.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

// The C library's heap: a fixed arena in the image's zeroed data. The
// application's own objects come from the OS heap (_malloc), not from here.
static const size_t kCHeapSize = 8192;
alignas(8) static unsigned char cHeap[kCHeapSize];
static size_t cHeapUsed;

extern "C" {

void* _sbrk(ptrdiff_t increment) {
    if (increment < 0 ? static_cast<size_t>(-increment) > cHeapUsed
                      : static_cast<size_t>(increment) > kCHeapSize - cHeapUsed) {
        errno = ENOMEM;
        return reinterpret_cast<void*>(-1);
    }
    void* old = cHeap + cHeapUsed;
    cHeapUsed += increment;
    return old;
}

// No C library stream reaches a device on the terminal.
int _write(int, const void*, size_t) {
    errno = EBADF;
    return -1;
}
int _read(int, void*, size_t) {
    errno = EBADF;
    return -1;
}
int _close(int) {
    errno = EBADF;
    return -1;
}
int _lseek(int, int, int) {
    errno = EBADF;
    return -1;
}
int _fstat(int, struct stat*) {
    errno = EBADF;
    return -1;
}
int _isatty(int) { return 0; }
int _getpid(void) { return 1; }
int _kill(int, int) {
    errno = EINVAL;
    return -1;
}

}  // extern "C"
