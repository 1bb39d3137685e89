// The older terminals' line protocol as the legacy stand-in reads it: any
// bytes in answer to a fetch or a listing, arriving in pieces, with the time
// moving on while it waits. The first byte chooses the request (a file, a
// listing) and the size of the pieces; the rest is what the line brings.
// Checks: every line taken fits its bound, a fetch that succeeds took
// exactly the size announced, listing records stay inside their buffer, and
// every call ends (the clock runs out where the bytes do).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "legacyline.h"

namespace {

class FuzzPort : public legacy::Port {
  public:
    FuzzPort(const uint8_t* data, size_t size, size_t piece)
        : data_(data), size_(size), piece_(piece) {}
    bool Write(const char*, size_t) override { return true; }
    size_t Read(char* buffer, size_t capacity) override {
        now_ += 1;
        size_t n = std::min({capacity, piece_, size_ - at_});
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return n;
    }
    void Discard() override {}
    int64_t NowMs() override { return now_; }
    void Pause() override { now_ += 50; }

  private:
    const uint8_t* data_;
    size_t size_, at_ = 0, piece_;
    int64_t now_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FuzzPort port(data + 1, size - 1, 1 + (data[0] >> 1) % 64);
    legacy::Line line(port);
    std::string rest;
    if (line.Ask("REQUEST\n", &rest) != legacy::kOk) return 0;
    if (rest.size() > legacy::kLineMax) std::abort();
    unsigned long long n = 0;
    if (data[0] & 1) {
        // A fetched file; the sizes the fuzzer may give are kept small.
        if (!legacy::ParseNumber(rest, 1 << 20, &n)) return 0;
        uint64_t taken = 0;
        int r = line.ReadBody(static_cast<uint32_t>(n), [&taken](const char*, size_t k) {
            taken += k;
            return true;
        });
        if (r == legacy::kOk && taken != n) std::abort();
        if (taken > n) std::abort();
        return 0;
    }
    if (!legacy::ParseNumber(rest, legacy::kCountMax, &n)) return 0;
    std::vector<char> record(332);  // exact: ASan sees overruns
    for (unsigned long long i = 0; i < n; ++i) {
        std::string text;
        if (line.ReadLine(&text) != legacy::kOk) return 0;
        if (text.size() > legacy::kLineMax) std::abort();
        legacy::Entry e;
        if (legacy::ParseEntry(text, &e)) legacy::FillRecord(record.data(), e);
    }
    return 0;
}
