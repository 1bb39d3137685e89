/*
 * Watches one application image in the flash root and runs it headless on the emulator each time a
 * new copy of it appears there. ServeRunRequest polls every 100 ms and compares Version snapshots
 * of the file (inode, modification time to the nanosecond, size), so both a rename into place and
 * a rewrite in place count as new. RunOnce starts simos, reads the key script and loads the image,
 * then runs until the application returns, faults or runs out of keys. It installs a wait hook and
 * a key provider for that run and clears both afterwards. CheckRunRequest tests the same inputs up
 * front.
 */
#include "runimage.h"

#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "emu.h"
#include "flashpath.h"
#include "keyscript.h"
#include "simos.h"

namespace hcsim {
namespace {

// What identifies one download of the file: a new file is renamed into place.
struct Version {
    bool exists = false;
    ino_t inode = 0;
    timespec mtime = {};
    off_t size = 0;
    bool operator==(const Version& o) const {
        return exists == o.exists && inode == o.inode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && size == o.size;
    }
};

Version VersionOf(const std::string& path) {
    Version v;
    struct stat st;
    // Directories and other non-regular entries count as absent: `exists` stays false and every
    // field stays zero.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        v.exists = true;
        v.inode = st.st_ino;
        v.mtime = st.st_mtim;
        v.size = st.st_size;
    }
    return v;
}

bool ReadKeys(const std::string& file, std::vector<uint32_t>* keys, std::string* error) {
    keys->clear();
    // An empty path means no key script: success with no keys.
    if (file.empty()) return true;
    std::ifstream in(file);
    if (!in) {
        *error = "cannot read the key script " + file;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (keyscript::Parse(text.str(), keys, error)) return true;
    *error = "key script: " + *error;
    return false;
}

void PrintScreen(const char* caption) {
    printf("%s\n%s\n", caption, simos::RenderText(simos::Text()).c_str());
    fflush(stdout);
}

void RunOnce(const RunRequest& request, const std::string& host_path) {
    std::string error;
    simos::Config config;
    config.root = request.root;
    // CheckRunRequest rejects any clock this parse would fail on, so the result is not tested
    // here; with an empty clock, clock_start keeps its default.
    if (!request.clock.empty()) simos::ParseClock(request.clock.c_str(), &config.clock_start);
    std::vector<uint32_t> keys;
    // Short-circuit order: simos first, then the keys, then the image, so `error` holds the reason
    // of the first step that failed and later steps are skipped.
    if (!simos::Start(config, &error) || !ReadKeys(request.keys, &keys, &error) ||
        !emu::Load(host_path, &error)) {
        printf("hcsim: cannot run %s: %s\n", request.image.c_str(), error.c_str());
        fflush(stdout);
        return;
    }
    printf("hcsim: running %s\n", request.image.c_str());
    simos::PushKeys(keys);
    // The hooks are captureless lambdas, so the counter is static; it is reset to 0 for each run
    // so the captions number key waits from 1.
    static int wait;
    wait = 0;
    simos::SetWaitHook([] {
        ++wait;
        PrintScreen(("-- key wait " + std::to_string(wait)).c_str());
    });
    // When asked for a key, this requests a stop and returns 0; Run's kStopped outcome below is
    // reported as the key script running out.
    simos::SetKeyProvider([]() -> uint32_t {
        emu::RequestStop("no key left");
        return 0;
    });
    emu::Outcome out = emu::Run();
    switch (out.kind) {
        case emu::Outcome::kReturned:
            PrintScreen("-- the application ended");
            break;
        case emu::Outcome::kStopped:
            printf("hcsim: the key script has no more keys; the application is left\n");
            break;
        case emu::Outcome::kFault:
            printf("hcsim: the application stopped: %s\n", out.message.c_str());
            break;
    }
    fflush(stdout);
    // Both hooks are cleared after the emulator is unloaded, so nothing from this run reaches the
    // next.
    emu::Unload();
    simos::SetWaitHook(nullptr);
    simos::SetKeyProvider(nullptr);
}

}  // namespace

bool CheckRunRequest(const RunRequest& request, std::string* error) {
    std::string host;
    if (!flashpath::Resolve(request.root, request.image.c_str(), &host)) {
        *error = "the image " + request.image + " is not a path inside the flash root";
        return false;
    }
    time_t t;
    if (!request.clock.empty() && !simos::ParseClock(request.clock.c_str(), &t)) {
        *error = "bad clock \"" + request.clock + "\"";
        return false;
    }
    std::vector<uint32_t> keys;
    // The keys go to a discarded vector: this only proves that the script can be read and parsed.
    return ReadKeys(request.keys, &keys, error);
}

void ServeRunRequest(const RunRequest& request, const sigset_t& stop) {
    std::string host;
    // The result is not tested; CheckRunRequest already rejected an image outside the flash root.
    flashpath::Resolve(request.root, request.image.c_str(), &host);
    // The version already present at start counts as seen, so an existing image runs only once it
    // is replaced.
    Version seen = VersionOf(host);
    printf("hcsim: %s runs when it arrives\n", request.image.c_str());
    fflush(stdout);
    const timespec poll = {0, 100 * 1000 * 1000};
    for (;;) {
        // Waits up to 100 ms for one of the signals in `stop`, which returns its number (> 0); a
        // timeout returns -1 and the loop polls again.
        if (sigtimedwait(&stop, nullptr, &poll) > 0) return;
        Version now = VersionOf(host);
        if (now == seen) continue;
        seen = now;
        // A change to "absent" only updates `seen`. RunOnce blocks, so a download made during a
        // run is found once it returns, by comparing against the version taken before the run.
        if (now.exists) RunOnce(request, host);
    }
}

}  // namespace hcsim
