// The CPU use of an idle connected link: starts a plm-server of its own on a
// free loopback port, connects, waits for the group list, then lets the link
// poll for the given time without requests and prints the process's CPU
// time as a share of one core. The main thread stands in for the window
// thread and serves the link's hand-offs.
//
//   link_idle_cpu [SECONDS]
#include "ClientThread.h"
#include "ServerProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    ServerProcess server;
    if (!server.running()) {
        std::fprintf(stderr, "%s did not start\n", serverProgram());
        return 1;
    }

    TClient client;
    bool groups = false;
    int errors = 0;
    client.OnGroups = [&](TObject *) { groups = true; };
    client.OnError = [&](TObject *, int32_t code) {
        ++errors;
        std::fprintf(stderr, "link error %d\n", code);
    };
    client.SetServerAddress(QString::fromStdString(server.address()));
    client.ServerPort = server.port();
    client.PointCount = 62;
    client.Connect();

    using Clock = std::chrono::steady_clock;
    const auto connectDeadline = Clock::now() + std::chrono::seconds(10);
    while (!groups && errors == 0 && Clock::now() < connectDeadline)
        CheckSynchronize(50);
    if (!groups) {
        std::fprintf(stderr, "no group list from %s:%u\n", server.address().c_str(), server.port());
        return 1;
    }

    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(seconds));
    // hand-offs wake the wait at once; the timeout only bounds the end
    while (Clock::now() < end)
        CheckSynchronize(200);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    const bool connected = client.ConnectionState() != 0;
    client.Disconnect();

    std::printf("idle connected link: %.2f %% of one core over %.1f s (%.3f s CPU; target at most 2 %%)%s\n",
                100.0 * cpu / wall, wall, cpu, connected && errors == 0 ? "" : " -- link lost meanwhile");
    return connected && errors == 0 ? 0 : 1;
}
