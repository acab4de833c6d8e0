// slow_link GROUPS COURSES BYTES_PER_SECOND: how libplm meets a slow
// network. plm-server with GROUPS x COURSES courses behind a throttling
// proxy at the given rate (server to client); prints how long the group
// list and one statistics reply took to arrive, with their sizes and the
// result codes. Run by hand (a 24 MB reply at 1 MB/s takes some 45 s).
#include "Plm.h"
#include "Replies.h"
#include "ServerProcess.h"
#include "ThrottlingProxy.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: slow_link GROUPS COURSES BYTES_PER_SECOND\n");
        return 2;
    }
    const long groups = std::atol(argv[1]), courses = std::atol(argv[2]);
    const long long rate = std::atoll(argv[3]);
    ServerProcess server({"--groups", argv[1], "--courses", argv[2]});
    ThrottlingProxy proxy(server.address(), server.port(), rate);
    if (!server.running() || !proxy.running() || rate <= 0) {
        std::fprintf(stderr, "slow_link: no server or proxy\n");
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const int wait = 600000; // the library's own timeouts decide, not this
    PlmHandle h = PlmCreate();
    auto begin = Clock::now();
    int32_t connect = PlmConnect(h, "127.0.0.1", proxy.port(), 62);
    int32_t list = connect == 0 ? waitForReply(h, PLM_REPLY_GROUPS, wait) : connect;
    const double listSeconds = seconds(Clock::now() - begin);
    const long long listBytes = proxy.forwarded();
    std::printf("group list of %ld x %ld courses: %lld bytes in %.1f s, result %d\n", groups, courses,
                listBytes, listSeconds, list);
    begin = Clock::now();
    int32_t stats = list == 0 ? (PlmSend(h, "STAT"), waitForReply(h, PLM_REPLY_STATISTICS, wait)) : list;
    std::printf("statistics: %lld bytes in %.1f s at %lld bytes/s, result %d\n", proxy.forwarded() - listBytes,
                seconds(Clock::now() - begin), rate, stats);
    PlmDestroy(h);
    return stats == 0 ? 0 : 1;
}
