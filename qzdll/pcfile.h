// The PC files of a transfer, kept out of the protocols' state machines: the
// file being sent (read in blocks, its size known before the first), and the
// file being fetched (written beside its target and put in its place only
// when every announced byte has arrived: pc::NewFile).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc_files.h"
#include "result.h"

namespace qz {

class PcSource {
  public:
    PcSource() = default;
    ~PcSource() { Close(); }
    PcSource(const PcSource&) = delete;
    PcSource& operator=(const PcSource&) = delete;

    // Opens `path` for reading and takes its size: kPcFileFailed when it is
    // missing, cannot be read or holds 4 GiB or more (sizes are 32 bits).
    Result Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    uint32_t size() const { return size_; }
    uint32_t done() const { return done_; }
    // Reads the next block of at most `capacity` bytes into `buffer`; a
    // short block only at the end. kPcFileFailed when the file cannot be
    // read or no longer holds the size taken when it was opened.
    Result Read(void* buffer, size_t capacity, size_t* got);
    void Close();

  private:
    std::FILE* file_ = nullptr;
    uint32_t size_ = 0, done_ = 0;
};

}  // namespace qz
