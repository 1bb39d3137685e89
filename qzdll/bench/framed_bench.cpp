// Throughput of the framed protocol against the simulated terminal.
//
// 1. Serial: the pseudo-terminal paced by hcsim to 9600 baud 8N1 (960 bytes
//    a second each way). A file of KiB (default 64) is sent; the payload
//    rate is printed with its ratio to the line rate, next to the ratio the
//    frame and answer overhead allows (stop-and-wait: a block of 512 bytes
//    costs 512 + 7 bytes out and a 5-byte answer back).
// 2. USB: the same protocol on the simulated bus (blocks of 120 bytes, one
//    answer each) against the packet protocol (4088-byte chunks) on the
//    same bus, with the fixed cost of an operation (its timers) measured by
//    sending an empty file and taken out of the rates.
//
//   framed_bench [KiB for serial] [MiB for USB]   (defaults 64 and 4)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "framed.h"
#include "hcsim.h"
#include "packet.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void WriteData(const std::string& path, size_t size) {
    std::vector<char> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 131 + (i >> 12));
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(size));
}

// Seconds one framed send takes, or a negative value on failure.
double TimeFramed(const std::string& port, const std::string& pc, const std::string& hc) {
    auto t0 = std::chrono::steady_clock::now();
    qz::Result r = qz::FramedSendFiles(port.c_str(), "9600", pc.c_str(), hc.c_str());
    double s = Seconds(t0);
    if (r != qz::Result::kOk)
        std::fprintf(stderr, "framed_bench: framed send failed: %s\n", qz::ResultName(r));
    return r == qz::Result::kOk ? s : -1;
}

double TimePacket(const std::string& pc, const std::string& hc) {
    auto t0 = std::chrono::steady_clock::now();
    qz::Result r = qz::PacketSendFiles({{pc, hc}}, 0);
    double s = Seconds(t0);
    if (r != qz::Result::kOk)
        std::fprintf(stderr, "framed_bench: packet send failed: %s\n", qz::ResultName(r));
    return r == qz::Result::kOk ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
    size_t kib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 64;
    size_t mib = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 4;
    if (kib == 0) kib = 64;
    if (mib == 0) mib = 4;
    char tmpl[] = "/tmp/qzbench.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("QZ_USB_BUS", (dir + "/bus").c_str(), 1);
    std::string empty = dir + "/empty.bin", serial_file = dir + "/serial.bin",
                usb_file = dir + "/usb.bin";
    WriteData(empty, 0);
    WriteData(serial_file, kib << 10);
    WriteData(usb_file, mib << 20);
    int status = 0;

    {
        // Serial, paced; nothing on the bus, so the port is taken.
        hcsim::Options o;
        o.root = dir + "/flash-serial";
        o.bus = dir + "/otherbus";
        o.serial_bytes_per_second = 960;
        hcsim::HcSim sim(o);
        std::string error;
        std::string tty = sim.Start(&error) ? sim.StartSerial() : "";
        if (tty.empty()) {
            std::fprintf(stderr, "framed_bench: no serial terminal: %s\n", error.c_str());
            return 1;
        }
        setenv("QZ_COM40", tty.c_str(), 1);
        double fixed = TimeFramed("40", empty, "/FLASH/E.BIN");
        double total = TimeFramed("40", serial_file, "/FLASH/S.BIN");
        if (fixed < 0 || total < 0) {
            status = 1;
        } else {
            double bytes = static_cast<double>(kib << 10);
            double rate = bytes / (total - fixed);
            double blocks = bytes / 512;
            double expected = bytes / (bytes + blocks * (7 + 5));
            std::printf("serial 9600 8N1 (960 B/s), %zu KiB in 512-byte frames:\n", kib);
            std::printf("  fixed cost of one file (timers, header, end): %.2f s\n", fixed);
            std::printf("  payload rate %.1f B/s = %.3f of the line rate\n", rate, rate / 960);
            std::printf("  ratio allowed by frame and answer overhead: %.3f\n", expected);
        }
        sim.Stop();
    }

    {
        hcsim::Options framed_o;
        framed_o.root = dir + "/flash-usb";
        framed_o.product = "4A48";
        framed_o.instance = "framed";
        hcsim::HcSim framed(framed_o);
        std::string error;
        if (!framed.Start(&error)) {
            std::fprintf(stderr, "framed_bench: %s\n", error.c_str());
            return 1;
        }
        double fixed = TimeFramed("0", empty, "/FLASH/E.BIN");
        double total = TimeFramed("0", usb_file, "/FLASH/U.BIN");
        framed.Stop();

        hcsim::Options packet_o;
        packet_o.root = dir + "/flash-packet";
        hcsim::HcSim packet(packet_o);
        if (!packet.Start(&error)) {
            std::fprintf(stderr, "framed_bench: %s\n", error.c_str());
            return 1;
        }
        double pfixed = TimePacket(empty, "/FLASH/E.BIN");
        double ptotal = TimePacket(usb_file, "/FLASH/U.BIN");
        packet.Stop();
        if (fixed < 0 || total < 0 || pfixed < 0 || ptotal < 0) {
            status = 1;
        } else {
            double bytes = static_cast<double>(mib << 20);
            double fr = bytes / (total - fixed), pr = bytes / (ptotal - pfixed);
            std::printf("simulated USB bus (unpaced), %zu MiB:\n", mib);
            std::printf("  framed: fixed %.2f s, %.0f KiB/s (120-byte blocks)\n", fixed, fr / 1024);
            std::printf("  packet: fixed %.2f s, %.0f KiB/s (4088-byte chunks)\n", pfixed,
                        pr / 1024);
            std::printf("  framed / packet: %.3f\n", fr / pr);
        }
    }
    std::string rm = "rm -rf " + dir;
    if (system(rm.c_str()) != 0) status = 1;
    return status;
}
