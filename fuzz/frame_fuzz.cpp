// The frame receiver of the PC library, fed what a terminal (or anything on
// the line) may send. The first byte chooses the output room (1 to 4096
// bytes), the rest is the byte stream; every frame reported must fit the
// room, and every result is one the receiver may give.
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
        qz::Result res = r.Feed(data[i]);
        if (res == qz::Result::kOk && r.length() + 1 > room) std::abort();
        if (res != qz::Result::kOk && res != qz::Result::kPending && res != qz::Result::kBadEnd &&
            res != qz::Result::kBadCheck && res != qz::Result::kTooLong)
            std::abort();
    }
    return 0;
}
