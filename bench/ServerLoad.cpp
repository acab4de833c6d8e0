// plm-server under load: CLIENTS clients of the library, each asking for
// the statistics every INTERVAL_MS (the next request at its slot, or at
// once when the reply came after it), for SECONDS; beside them HELD raw
// peers that each send one byte of a Hello and then nothing, replaced by a
// new one whenever the server drops one; they take their places before
// the clients come. Prints every figure beside its
// floor or anchor and the ratio. Run by hand:
//
//   server_load [SECONDS [CLIENTS [INTERVAL_MS [HELD [STALL_TIMEOUT_MS]]]]]
//
// defaults 30 s, 200 clients, 100 ms, no held peers, the server's own
// stall timeout.
#include "Plm.h"
#include "RawPeers.h"
#include "Replies.h"
#include "ServerProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    std::mutex mutex;
    long long sent = 0;
    long long served = 0;
    long long errors = 0;
    long long connectFailures = 0;
    std::vector<double> latencyMs;
};

void client(std::uint16_t port, Clock::time_point start, Clock::time_point end,
            std::chrono::milliseconds interval, Figures &figures)
{
    PlmHandle h = PlmCreate();
    if (PlmConnect(h, "127.0.0.1", port, 5) != 0 || waitForReply(h, PLM_REPLY_GROUPS, 30000) != 0) {
        std::lock_guard lock(figures.mutex);
        ++figures.connectFailures;
        PlmDestroy(h);
        return;
    }
    long long sent = 0, served = 0, errors = 0;
    std::vector<double> latency;
    for (Clock::time_point slot = start; slot < end; slot += interval) {
        std::this_thread::sleep_until(slot);
        const Clock::time_point asked = Clock::now();
        PlmSend(h, "STAT");
        ++sent;
        int32_t result = waitForReply(h, PLM_REPLY_STATISTICS, 30000);
        if (result != 0) {
            ++errors;
            break;
        }
        ++served;
        latency.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        if (Clock::now() > slot + interval)
            slot = Clock::now() - interval; // late: the next one at once
    }
    PlmDestroy(h);
    std::lock_guard lock(figures.mutex);
    figures.sent += sent;
    figures.served += served;
    figures.errors += errors;
    figures.latencyMs.insert(figures.latencyMs.end(), latency.begin(), latency.end());
}

// Keeps count peers that sent one byte connected until stop (setting
// holding once the first count are in place); counts the ones the server
// dropped.
long long holdPeers(std::uint16_t port, std::size_t count, const std::atomic<bool> &stop,
                    std::atomic<bool> &holding)
{
    std::vector<int> peers;
    long long dropped = 0;
    const char magic = 'P';
    auto open = [&] {
        int fd = rawConnect(port);
        if (fd >= 0 && ::send(fd, &magic, 1, MSG_NOSIGNAL) == 1)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    };
    while (!stop) {
        for (int &fd : peers) {
            if (fd >= 0 && hungUp(fd)) {
                ::close(fd);
                fd = -1;
                ++dropped;
            }
            if (fd < 0 && !stop)
                fd = open();
        }
        while (peers.size() < count && !stop)
            peers.push_back(open());
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int fd : peers)
        if (fd >= 0)
            ::close(fd);
    return dropped;
}

double ratio(double value, double anchor) { return anchor != 0 ? value / anchor : 0; }

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const int clients = argc > 2 ? std::atoi(argv[2]) : 200;
    const int intervalMs = argc > 3 ? std::atoi(argv[3]) : 100;
    const int held = argc > 4 ? std::atoi(argv[4]) : 0;
    const int stallMs = argc > 5 ? std::atoi(argv[5]) : 0;
    if (seconds <= 0 || clients <= 0 || intervalMs <= 0 || held < 0 || stallMs < 0) {
        std::fprintf(stderr, "usage: server_load [SECONDS [CLIENTS [INTERVAL_MS [HELD [STALL_TIMEOUT_MS]]]]]\n");
        return 2;
    }
    std::string why;
    if (!raiseFileLimit(static_cast<std::size_t>(clients + held) + 200, why)) {
        std::fprintf(stderr, "server_load: %s\n", why.c_str());
        return 1;
    }
    std::vector<std::string> options{"--max-clients", std::to_string(std::max(1000, clients + 1))};
    if (stallMs > 0)
        options.insert(options.end(), {"--stall-timeout", std::to_string(stallMs)});
    ServerProcess server(options, "/dev/null");
    if (!server.running()) {
        std::fprintf(stderr, "server_load: no server\n");
        return 1;
    }

    // The held peers take their places first; then the clients connect,
    // and their requests start together a second later.
    std::atomic<bool> stop{false}, holding{held == 0};
    long long heldDropped = 0;
    std::thread holder([&] {
        heldDropped = held ? holdPeers(server.port(), static_cast<std::size_t>(held), stop, holding) : 0;
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Figures figures;
    const auto interval = std::chrono::milliseconds(intervalMs);
    const Clock::time_point start = Clock::now() + std::chrono::seconds(1);
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(client, server.port(), start, end, interval, std::ref(figures));
    for (std::thread &t : threads)
        t.join();
    stop = true;
    holder.join();
    const long peakKb = residentPeakKb(server.pid());

    std::vector<double> &lat = figures.latencyMs;
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) { return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, static_cast<std::size_t>(p * static_cast<double>(lat.size())))]; };
    const double ideal = static_cast<double>(clients) * 1000.0 / intervalMs;
    const double rate = static_cast<double>(figures.served) / seconds;

    std::printf("server_load: %d clients, STAT every %d ms, %d s, %d held peers beside%s\n", clients, intervalMs,
                seconds, held, stallMs ? (", stall timeout " + std::to_string(stallMs) + " ms").c_str() : "");
    std::printf("%-26s %10s %12s %8s\n", "figure", "value", "floor/anchor", "ratio");
    std::printf("%-26s %10lld %12lld %8.3f\n", "requests served", figures.served, figures.sent,
                ratio(static_cast<double>(figures.served), static_cast<double>(figures.sent)));
    std::printf("%-26s %10lld %12d %8s\n", "errors", figures.errors, 0, figures.errors ? "FAIL" : "ok");
    std::printf("%-26s %10lld %12d %8s\n", "clients not connected", figures.connectFailures, 0,
                figures.connectFailures ? "FAIL" : "ok");
    std::printf("%-26s %10.0f %12.0f %8.3f\n", "served per second", rate, ideal, ratio(rate, ideal));
    std::printf("%-26s %10.2f %12d %8.3f\n", "latency p50 (ms)", pct(0.50), intervalMs, ratio(pct(0.50), intervalMs));
    std::printf("%-26s %10.2f %12d %8.3f\n", "latency p99 (ms)", pct(0.99), intervalMs, ratio(pct(0.99), intervalMs));
    std::printf("%-26s %10.2f %12d %8.3f\n", "latency max (ms)", lat.empty() ? 0.0 : lat.back(), intervalMs,
                ratio(lat.empty() ? 0.0 : lat.back(), intervalMs));
    std::printf("%-26s %10.1f %12d %8.3f\n", "server peak resident (MB)", static_cast<double>(peakKb) / 1024, 100,
                ratio(static_cast<double>(peakKb) / 1024, 100));
    if (held)
        std::printf("%-26s %10lld\n", "held peers dropped", heldDropped);
    const bool ok = figures.served == figures.sent && figures.errors == 0 && figures.connectFailures == 0
        && peakKb > 0 && peakKb < 100 * 1024;
    std::printf("server_load: %s\n", ok ? "every request served" : "FAILED");
    return ok ? 0 : 1;
}
