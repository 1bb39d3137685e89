#include "pcfile.h"

#include <algorithm>

namespace qz {

Result PcSource::Open(const std::string& path) {
    Close();
    file_ = std::fopen(path.c_str(), "rb");
    long long size = -1;  // wider than a 32-bit long, to hold the 4 GB limit
    if (file_ && std::fseek(file_, 0, SEEK_END) == 0) size = std::ftell(file_);
    if (size < 0 || size > 0xFFFFFFFFLL || std::fseek(file_, 0, SEEK_SET) != 0) {
        Close();
        return Result::kPcFileFailed;
    }
    size_ = static_cast<uint32_t>(size);
    done_ = 0;
    return Result::kOk;
}

Result PcSource::Read(void* buffer, size_t capacity, size_t* got) {
    *got = 0;
    if (file_ == nullptr) return Result::kPcFileFailed;
    size_t want = std::min<size_t>(capacity, size_ - done_);
    size_t n = want > 0 ? std::fread(buffer, 1, want, file_) : 0;
    done_ += static_cast<uint32_t>(n);
    *got = n;
    // A file that shrank or cannot be read is not sent short as if complete.
    if (n != want || std::ferror(file_)) return Result::kPcFileFailed;
    return Result::kOk;
}

void PcSource::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace qz
