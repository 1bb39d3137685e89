// Costs of the packet protocol against the simulated terminal, in real time.
//
// 1. Fixed costs, measured on the unpaced bus: an operation with no file
//    (the dialog, its 100 ms start timer, opening and closing the link), and
//    each file of an operation (its 500 ms first-step timer and the round
//    trips of name, header and last chunk), from an operation of 8 empty
//    files.
// 2. Throughput of a file, on the unpaced bus and on a bus paced to the
//    bulk bandwidth of full-speed USB (QZ_USB_PACE, simbus.h): the
//    protocol's time with its fixed costs taken off, next to a raw transfer
//    of the same packets at the same pace (one 4096-byte packet each way per
//    4088-byte chunk) and to the bus's own limit for the file's bytes.
//
//   link_bench [MiB] [pace]   (defaults: 2 MiB, 1200000 bytes per second)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hcsim.h"
#include "packet.h"
#include "pc_usb.h"
#include "simbus.h"

namespace {

constexpr size_t kChunk = 4088;
constexpr size_t kPacket = 4096;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The shortest of `runs` timings of `f`, the one least disturbed by the
// rest of the machine; 0 when `f` fails.
double Fastest(int runs, const std::function<bool()>& f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        if (!f()) return 0;
        best = std::min(best, Seconds(t0));
    }
    return best;
}

void SetPace(double rate) {
    if (rate > 0)
        setenv("QZ_USB_PACE", std::to_string(rate).c_str(), 1);
    else
        unsetenv("QZ_USB_PACE");
}

struct Bench {
    std::string dir;
    hcsim::HcSim* sim;

    bool Send(const std::vector<qz::PathPair>& items) {
        qz::Result r = qz::PacketSendFiles(items, 0);
        if (r != qz::Result::kOk)
            std::fprintf(stderr, "link_bench: send failed: %s\n", qz::ResultName(r));
        return r == qz::Result::kOk;
    }

    std::vector<qz::PathPair> EmptyFiles(int n) {
        std::vector<qz::PathPair> items;
        for (int i = 0; i < n; ++i) {
            std::string name = "E" + std::to_string(i) + ".BIN";
            std::ofstream(dir + "/" + name, std::ios::binary);
            items.push_back({dir + "/" + name, "/FLASH/" + name});
        }
        return items;
    }

    // `count` round trips of one 4096-byte packet each way, as the protocol
    // moves its chunks, straight on a handle of the bus.
    bool RawPingPong(size_t count) {
        std::unique_ptr<pc::UsbHandle> link = pc::UsbHandle::Open(sim->interface_path());
        if (!link) {
            std::fprintf(stderr, "link_bench: cannot open %s\n", sim->interface_path().c_str());
            return false;
        }
        std::vector<unsigned char> ping(kPacket, 0), pong(kPacket);
        ping[0] = 'C';
        ping[2] = 'I';
        ping[3] = 'D';
        for (size_t i = 0; i < count; ++i) {
            if (link->Write(ping.data(), ping.size(), 6000) != 0 ||
                link->Read(pong.data(), pong.size(), 4500).length != static_cast<int>(kPacket)) {
                std::fprintf(stderr, "link_bench: ping-pong failed at %zu\n", i);
                return false;
            }
        }
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    size_t mib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 2;
    if (mib == 0) mib = 2;
    double pace = argc > 2 ? std::atof(argv[2]) : 1200000;
    if (pace <= 0) pace = 1200000;
    char tmpl[] = "/tmp/qzbench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        std::perror("link_bench: mkdtemp");
        return 1;
    }
    std::string dir = tmpl;
    setenv("QZ_USB_BUS", (dir + "/bus").c_str(), 1);
    SetPace(0);

    hcsim::Options o;
    o.root = dir + "/flash";
    hcsim::HcSim sim(o);
    std::string error;
    int status = 1;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "link_bench: %s\n", error.c_str());
    } else {
        Bench b{dir, &sim};
        const size_t size = mib << 20;
        const size_t chunks = size / kChunk + 1;  // the last one is shorter or empty
        std::string big = dir + "/big.bin";
        {
            std::vector<char> data(size);
            for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 131 + (i >> 12));
            std::ofstream(big, std::ios::binary).write(data.data(), data.size());
        }
        std::vector<qz::PathPair> none, one = b.EmptyFiles(1), eight = b.EmptyFiles(8);
        std::vector<qz::PathPair> file = {{big, "/FLASH/BIG.BIN"}};

        // 1. Fixed costs.
        double op0 = Fastest(3, [&] { return b.Send(none); });
        double op1 = Fastest(3, [&] { return b.Send(one); });
        double op8 = Fastest(1, [&] { return b.Send(eight); });
        double per_op = op0;
        double per_file = (op8 - op0) / 8;
        double rt = Fastest(3, [&] { return b.RawPingPong(100); }) / 100;
        std::printf("fixed costs (unpaced bus, real time)\n");
        std::printf("  per operation: %7.1f ms  (an operation of no file; timer 3: 100 ms)\n",
                    per_op * 1e3);
        std::printf(
            "  per file:      %7.1f ms  (from an operation of 8 empty files; timer 1: 500 ms,"
            " 3 round trips of %.3f ms)\n",
            per_file * 1e3, rt * 1e3);

        // 2. Throughput, unpaced and paced.
        std::printf("\nfile of %zu MiB = %zu chunk packets of at most %zu bytes\n", mib, chunks,
                    kChunk);
        for (double rate : {0.0, pace}) {
            SetPace(rate);
            // An operation of one empty file holds every fixed cost of a
            // one-file operation; paced, its round trips take longer.
            double fixed = rate > 0 ? Fastest(1, [&] { return b.Send(one); }) : op1;
            double proto = Fastest(1, [&] { return b.Send(file); });
            double raw = Fastest(1, [&] { return b.RawPingPong(chunks); });
            if (proto == 0 || raw == 0 || fixed == 0) break;
            double steady = proto - fixed;
            double mb = static_cast<double>(size) / 1e6;
            if (rate > 0)
                std::printf("\nbus paced to %.2f MB/s\n", rate / 1e6);
            else
                std::printf("\nbus unpaced\n");
            std::printf(
                "  protocol     %8.3f s, %8.3f s without its fixed %.0f ms: %8.3f MB/s of"
                " file data\n",
                proto, steady, fixed * 1e3, mb / steady);
            std::printf(
                "  raw packets  %8.3f s, the same packets, one each way per chunk: %8.3f"
                " MB/s\n",
                raw, mb / raw);
            std::printf("  protocol vs raw packets: %.0f%%\n", raw / steady * 100);
            if (rate > 0) {
                double packets_limit = static_cast<double>(2 * chunks * kPacket) / rate;
                double bytes_limit = static_cast<double>(size) / rate;
                std::printf(
                    "  bus limit    %8.3f s for those packets, %.3f s for the file's bytes"
                    " alone\n",
                    packets_limit, bytes_limit);
                std::printf(
                    "  protocol vs the packets' limit: %.0f%%; vs the file's bytes: %.0f%%"
                    " (at best %.0f%%: a chunk of %zu bytes costs %zu each way)\n",
                    packets_limit / steady * 100, bytes_limit / steady * 100,
                    bytes_limit / packets_limit * 100, kChunk, kPacket);
            }
        }
        SetPace(0);
        status = 0;
    }
    sim.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}
