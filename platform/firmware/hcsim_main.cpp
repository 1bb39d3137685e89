// hcsim: a simulated terminal at the far end of the PC link.
//
//   hcsim [--root DIR] [--clock "YYYY-MM-DD HH:MM:SS"] [--bus DIR]
//         [--product 4A49|4A48|0666|0668] [--instance NAME]
//         [--serial-number TEXT] [--pty]
//         [--serial framed|legacy|echo|silent|noise] [--noise-ms MS]
//         [--serial-rate BYTES_PER_SECOND] [--parent-entry] [--fault LIST]
//         [--frame-fault FAULT] [--run PATH [--keys FILE]]
//
// --root is the flash root served as "/FLASH/" (default "flash"), the same
// folder the field-book simulator records into. --clock sets the terminal's
// clock, which then follows the host clock (default: the host clock). --bus
// is the simulated USB bus folder (default $QZ_USB_BUS or /tmp/qz-usb-UID).
// --pty also serves a pseudo-terminal as a serial terminal speaking the
// framed protocol, the older terminals' line protocol of the legacy library
// (--serial legacy) or echoing (--serial echo), paced to --serial-rate bytes
// per second if given (960 is 9600 baud 8N1); --serial silent takes every
// byte and never answers, --serial noise too, and sends a byte 0x55 (no
// frame, no line) every --noise-ms milliseconds (default 100).
// --parent-entry makes listings begin with the parent directory, "...", as
// some terminals list it. --frame-fault changes the
// framed answers: KIND[:COMMAND][@N], KIND one of silence, wrong-command,
// bad-check, bad-end, refuse, too-long, split, noise; only answers to COMMAND
// (default: every one) after the first N of them. --fault takes a
// comma-separated list of no-answer, wrong-answer, short-read, bad-lengths, slow=MS,
// refuse-delete, refuse-clock, refuse-mkdir, refuse-rmdir, after=N and
// announce=N (a file to be fetched is announced as N bytes).
// --run PATH starts the application PATH (a terminal path such as
// /FLASH/APP.HEX) on the emulated terminal CPU each time a download puts it
// into the flash root, headless, printing its screens; --keys FILE answers
// its key waits (without it the run ends at the first one).
// Runs until interrupted; then reports on standard error how many protocol
// errors it saw, if any, so that a run driven from outside can be judged.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <pthread.h>
#include <signal.h>

#include "hcsim.h"
#include "runimage.h"

namespace {

bool ParseFaults(const std::string& list, hcsim::Faults* f) {
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ',')) {
        if (item == "no-answer")
            f->no_answer = true;
        else if (item == "wrong-answer")
            f->wrong_answer = true;
        else if (item == "short-read")
            f->short_read = true;
        else if (item.rfind("slow=", 0) == 0)
            f->slow_ms = std::atoi(item.c_str() + 5);
        else if (item == "bad-lengths")
            f->bad_lengths = true;
        else if (item == "refuse-delete")
            f->refuse_delete = true;
        else if (item == "refuse-clock")
            f->refuse_set_clock = true;
        else if (item == "refuse-mkdir")
            f->refuse_mkdir = true;
        else if (item == "refuse-rmdir")
            f->refuse_rmdir = true;
        else if (item.rfind("after=", 0) == 0)
            f->after = std::atoi(item.c_str() + 6);
        else if (item.rfind("announce=", 0) == 0)
            f->announce = std::atoll(item.c_str() + 9);
        else
            return false;
    }
    return true;
}

bool ParseFrameFault(const std::string& text, hcsim::FramedFaults* f) {
    static const struct {
        const char* name;
        hcsim::FrameFault fault;
    } kinds[] = {{"silence", hcsim::FrameFault::kSilence},
                 {"wrong-command", hcsim::FrameFault::kWrongCommand},
                 {"bad-check", hcsim::FrameFault::kBadCheck},
                 {"bad-end", hcsim::FrameFault::kBadEnd},
                 {"refuse", hcsim::FrameFault::kRefuse},
                 {"too-long", hcsim::FrameFault::kTooLong},
                 {"split", hcsim::FrameFault::kSplit},
                 {"noise", hcsim::FrameFault::kNoise}};
    size_t end = text.find_first_of(":@");
    std::string kind = text.substr(0, end);
    bool known = false;
    for (const auto& k : kinds)
        if (kind == k.name) {
            f->fault = k.fault;
            known = true;
        }
    size_t colon = text.find(':'), at = text.find('@');
    if (colon != std::string::npos) f->command = std::atoi(text.c_str() + colon + 1);
    if (at != std::string::npos) f->after = std::atoi(text.c_str() + at + 1);
    return known;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: hcsim [--root DIR] [--clock \"YYYY-MM-DD HH:MM:SS\"] [--bus DIR]\n"
                 "             [--product 4A49|4A48|0666|0668] [--instance NAME]\n"
                 "             [--serial-number TEXT] [--pty]\n"
                 "             [--serial framed|legacy|echo|silent|noise] [--noise-ms MS]\n"
                 "             [--serial-rate BYTES_PER_SECOND] [--parent-entry] [--fault LIST]\n"
                 "             [--frame-fault KIND[:COMMAND][@N]] [--run PATH [--keys FILE]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    hcsim::Options o;
    hcsim::Faults faults;
    hcsim::FramedFaults frame_faults;
    bool pty = false;
    hcsim::RunRequest run;
    const char* clock = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--pty") {
            pty = true;
        } else if (a == "--parent-entry") {
            o.parent_entry = true;
        } else if (a == "--noise-ms" && (v = value())) {
            o.noise_ms = std::atoi(v);
            if (o.noise_ms <= 0) return Usage();
        } else if (a == "--root" && (v = value())) {
            o.root = v;
        } else if (a == "--bus" && (v = value())) {
            o.bus = v;
        } else if (a == "--product" && (v = value())) {
            o.product = v;
        } else if (a == "--instance" && (v = value())) {
            o.instance = v;
        } else if (a == "--serial-number" && (v = value())) {
            o.serial_number = v;
        } else if (a == "--run" && (v = value())) {
            run.image = v;
        } else if (a == "--keys" && (v = value())) {
            run.keys = v;
        } else if (a == "--clock" && (v = value())) {
            clock = v;
            if (!hcsim::ParseClock(v, &o.clock_start)) {
                std::fprintf(stderr, "hcsim: bad clock \"%s\"\n", v);
                return 2;
            }
        } else if (a == "--serial" && (v = value())) {
            o.serial = v;
            if (o.serial != "framed" && o.serial != "legacy" && o.serial != "echo" &&
                o.serial != "silent" && o.serial != "noise")
                return Usage();
        } else if (a == "--serial-rate" && (v = value())) {
            o.serial_bytes_per_second = std::atoi(v);
        } else if (a == "--frame-fault" && (v = value())) {
            if (!ParseFrameFault(v, &frame_faults)) return Usage();
        } else if (a == "--fault" && (v = value())) {
            if (!ParseFaults(v, &faults)) return Usage();
        } else {
            return Usage();
        }
    }
    if (!run.image.empty()) {
        run.root = o.root;
        if (clock) run.clock = clock;
        std::string error;
        if (!hcsim::CheckRunRequest(run, &error)) {
            std::fprintf(stderr, "hcsim: %s\n", error.c_str());
            return 2;
        }
    } else if (!run.keys.empty()) {
        return Usage();
    }
    // Interrupts are taken with sigwait; blocked before any thread starts so
    // that every thread inherits the mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    hcsim::HcSim sim(o);
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "hcsim: %s\n", error.c_str());
        return 1;
    }
    sim.firmware()->SetFaults(faults);
    sim.framed()->SetFaults(frame_faults);
    sim.serial_framed()->SetFaults(frame_faults);
    std::printf("hcsim: usb %s\n", sim.interface_path().c_str());
    if (pty) {
        std::string path = sim.StartSerial();
        if (path.empty()) {
            std::fprintf(stderr, "hcsim: cannot open a pseudo-terminal\n");
            return 1;
        }
        std::printf("hcsim: serial %s\n", path.c_str());
    }
    std::fflush(stdout);
    if (!run.image.empty()) {
        hcsim::ServeRunRequest(run, stop_signals);
    } else {
        int sig = 0;
        sigwait(&stop_signals, &sig);
    }
    sim.Stop();
    if (int errors = sim.protocol_errors())
        std::fprintf(stderr, "hcsim: %d protocol errors\n", errors);
    return 0;
}
