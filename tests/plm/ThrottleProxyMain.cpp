// throttle_proxy SERVER_PORT BYTES_PER_SECOND: a slow network in front of a
// plm-server on 127.0.0.1, for checks by hand. Prints "listening on
// 127.0.0.1:PORT" with the port to give the client, then once a second on
// standard error the bytes forwarded each way, and runs until it is
// interrupted.
#include "ThrottlingProxy.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;
extern "C" void onSignal(int) { g_stop = 1; }

template <typename T>
bool parse(const char *text, T &value)
{
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
    return ec == std::errc() && *end == '\0';
}

} // namespace

int main(int argc, char **argv)
{
    std::uint16_t port = 0;
    std::int64_t rate = 0;
    if (argc != 3 || !parse(argv[1], port) || !parse(argv[2], rate) || rate <= 0) {
        std::fprintf(stderr, "usage: throttle_proxy SERVER_PORT BYTES_PER_SECOND\n");
        return 2;
    }
    ThrottlingProxy proxy("127.0.0.1", port, rate);
    if (!proxy.running()) {
        std::fprintf(stderr, "throttle_proxy: cannot listen\n");
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", unsigned(proxy.port()));
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    for (int second = 1; !g_stop; ++second) {
        ::sleep(1);
        std::fprintf(stderr, "throttle_proxy: %d s: %lld bytes to the client, %lld to the server\n", second,
                     static_cast<long long>(proxy.forwarded()), static_cast<long long>(proxy.forwardedUp()));
    }
    return 0;
}
