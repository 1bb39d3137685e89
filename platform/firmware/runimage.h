// hcsim's run request: an application sent to the terminal (with hcdown) is
// started on the emulated terminal CPU when it arrives in the flash root.
#pragma once

#include <signal.h>

#include <string>

namespace hcsim {

struct RunRequest {
    std::string image;  // terminal path of the application, e.g. /FLASH/APP.HEX
    std::string keys;   // key script answering its key waits; empty: none
    std::string root;   // the flash root hcsim serves
    std::string clock;  // "YYYY-MM-DD HH:MM:SS", empty: the host's local time
};

// Checks the request before anything starts; false with a reason.
bool CheckRunRequest(const RunRequest& request, std::string* error);

// Waits until the image arrives in the flash root (or is replaced by a new
// download), runs it headless on the emulated terminal printing its screen
// at every key wait and when it ends, and waits for the next download, until
// one of `stop` arrives. The link keeps being served on its own threads.
void ServeRunRequest(const RunRequest& request, const sigset_t& stop);

}  // namespace hcsim
