// The frame receiver of the PC library, fed what a terminal (or anything on
// the line) may send. The first byte chooses the output room (1 to 4096
// bytes), the rest is the byte stream; every frame reported must fit the
// room, and every result is a length or one of the receiver's codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t room = 1 + (static_cast<size_t>(data[0]) * 16 + data[1]) % qz::kFrameOutSize;
    std::vector<uint8_t> out(room);  // exact size: ASan sees any overrun
    qz::FrameReceiver r(out.data(), out.size());
    for (size_t i = 2; i < size; ++i) {
        int n = r.Feed(data[i]);
        if (n >= 0 && static_cast<size_t>(n) + 1 > room) std::abort();
        if (n < qz::kFrameMore) std::abort();
    }
    return 0;
}
