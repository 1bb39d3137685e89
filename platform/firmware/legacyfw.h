// Firmware of a simulated older terminal, the far end of the legacy
// communication library (libVERUZA.so) on a serial line. Its protocol is a
// line protocol of its own; every request is one line, answered by one line
// "OK ..." or "ERR":
//   PUT <size> <path>   then <size> bytes    -> OK
//   GET <path>                                -> OK <size>, then the bytes
//   DIR <path>                                -> OK <count>, then <count> lines
//                                                "<F|D> <size> <time> <name>"
//   DEL <path>                                -> OK
//   TIME                                      -> OK YYYY-MM-DD HH:MM:SS
//   SETTIME YYYY-MM-DD HH:MM:SS               -> OK
//   NUM                                       -> OK <serial number>
// Paths are terminal paths ("/FLASH/..."); times seconds since 1970 UTC. A
// listing holds the directory's entries; some terminals list the parent
// directory first, as "..." (set_parent_entry).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace hcsim {

class LegacyFirmware {
  public:
    LegacyFirmware(std::string root, std::string serial_number, std::function<time_t()> now,
                   time_t clock_offset);
    // Takes bytes from the PC; returns the answer bytes.
    std::vector<uint8_t> Feed(const uint8_t* data, size_t length);
    void set_parent_entry(bool on);
    // A test's answer to every GET instead of the file (a lying size, bytes
    // that never end a line); empty: the file.
    void set_get_answer(const std::string& bytes);
    int protocol_errors();
    // The requests seen, verbs only ("PUT GET ...").
    std::string verbs();

  private:
    std::string Line(const std::string& line);
    std::string Host(const std::string& path);

    std::mutex mu_;
    std::string root_, serial_;
    std::function<time_t()> now_;
    time_t offset_;
    std::string in_;
    std::string verbs_;
    int errors_ = 0;
    bool parent_entry_ = false;
    std::string get_answer_;
    // A PUT waiting for its bytes.
    std::string put_host_;
    size_t put_left_ = 0;
    std::string put_data_;
    bool putting_ = false;
};

}  // namespace hcsim
