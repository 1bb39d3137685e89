// The packet protocol's answers as the PC library takes them: control
// answers, chunks of a fetched file and list chunks, any bytes a terminal
// may send, in any order. The input is an operation (type, the caller's
// room for entries, the announced size of a fetched file) and then answers,
// each a question byte, a length n and n bytes that begin the packet (the
// rest of its 4096 bytes is 0). Checks: nothing written past the caller's
// room or text buffers, a fetch never takes more than it announced nor
// ends as complete short of it, a listing never counts beyond its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "packetproto.h"

using namespace qz::packet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    Exchange x;
    x.type = data[0] % 9;
    size_t capacity = data[1] % 8;
    std::vector<unsigned char> entries(capacity * kEntrySize);  // exact: ASan sees overruns
    x.entries = entries.empty() ? nullptr : entries.data();
    x.capacity = capacity;
    std::vector<char> text(x.type == kOpGetId ? 13 : 20);
    x.text_out = text.data();
    x.text_capacity = text.size();
    uint32_t announced =
        data[2] | data[3] << 8 | data[4] << 16 | static_cast<uint32_t>(data[5]) << 24;
    x.total = announced;
    uint32_t written = 0;  // bytes of the fetched file taken so far
    std::vector<uint8_t> p(kSize);
    for (size_t at = 6; at + 2 <= size;) {
        x.asked = static_cast<Request>(data[at] % 16);
        size_t n = std::min<size_t>(data[at + 1], size - at - 2);
        std::memset(p.data(), 0, p.size());
        std::memcpy(p.data(), data + at + 2, n);
        at += 2 + n;
        x.state = PkIdle;
        x.result = qz::Result::kOk;
        if (!TakeAnswer(x, p.data(), p.size())) std::abort();  // a whole packet is examined
        switch (x.state) {
            case PkWriteChunk:
            case PkWriteLastChunk:
                if (x.chunk > kChunkData || x.total != announced) std::abort();
                if (written + x.chunk > x.total) std::abort();
                written += static_cast<uint32_t>(x.chunk);
                x.done = written;
                if (x.state == PkWriteLastChunk && written != x.total) std::abort();
                break;
            case PkTakeListChunk:
            case PkTakeLastListChunk:
                AppendListChunk(x, p.data());
                if (x.stored > x.capacity || x.received > kListEntriesMax) std::abort();
                break;
            case PkIdAnswered:
            case PkClockAnswered:
                if (std::memchr(text.data(), 0, text.size()) == nullptr) std::abort();
                break;
            case PkOpenTarget:
                // A new fetch: the size it announced counts from now on.
                announced = x.total;
                written = 0;
                break;
        }
    }
    return 0;
}
