/*
 * Accepts clients on one thread and runs a pump thread for each, which connects to the server and
 * shuttles bytes both ways. Server data queues in down and leaves as tokens, earned with time at
 * rate_, and budget_ permit; client data queues in up and leaves as soon as the server socket
 * takes it. Rate, budget, counters and the stop flag are atomics shared by the pumps, while queues
 * and tokens belong to one pump. Waits are kept short so that changes to them are noticed without
 * a wakeup.
 */
#include "ThrottlingProxy.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t DownBuffer = 64 * 1024; // read ahead from the server at most
constexpr int WakeMs = 50;                    // looks at the rate and the end this often

// Takes a numeric IPv4 address only; a host name fails in inet_pton and gives -1.
int connectTo(const std::string &address, std::uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Lets small pieces leave at once instead of being held back to be merged, which would distort the
// pacing.
void noDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

ThrottlingProxy::ThrottlingProxy(std::string serverAddress, std::uint16_t serverPort,
                                 std::int64_t bytesPerSecond)
    : serverAddress_(std::move(serverAddress)), serverPort_(serverPort), rate_(bytesPerSecond)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is 0, so bind picks a free one and getsockname writes it back into addr.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // Set only once everything above has succeeded, so running() means that port_ is valid.
    listener_ = fd;
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ThrottlingProxy::~ThrottlingProxy()
{
    // The order matters: the acceptor is the one thread that adds to pumps_, so after its join the
    // vector can be walked without the mutex. The listener is closed last because acceptLoop still
    // polls it until then.
    stopping_ = true;
    if (acceptor_.joinable())
        acceptor_.join();
    for (std::thread &t : pumps_)
        t.join();
    if (listener_ >= 0)
        ::close(listener_);
}

void ThrottlingProxy::acceptLoop()
{
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, WakeMs) <= 0 || !(p.revents & POLLIN))
            continue;
        // The client socket must be non-blocking, because the send to it in pump passes no
        // MSG_DONTWAIT; a client that stops reading would otherwise block the pump and the
        // destructor's join.
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            continue;
        std::lock_guard lock(mutex_);
        pumps_.emplace_back([this, client] { pump(client); });
    }
}

void ThrottlingProxy::pump(int client)
{
    // Connecting here rather than in acceptLoop keeps a slow connect from delaying other clients.
    int server = connectTo(serverAddress_, serverPort_);
    if (server < 0) {
        ::close(client);
        return;
    }
    noDelay(client);
    noDelay(server);
    std::string down, up; // server to client, client to server
    bool serverOpen = true;
    double tokens = 0;
    Clock::time_point last = Clock::now();

    while (!stopping_) {
        // How much may go to the client now.
        const std::int64_t rate = rate_;
        const Clock::time_point now = Clock::now();
        // Caps what an idle spell can save up: at 100000 bytes a second, burst is 5000. The floor
        // of 1 lets rates below 20 still gather a whole byte.
        const double burst = std::max(1.0, static_cast<double>(rate) / 20); // 50 ms of the rate
        if (rate == Unlimited)
            tokens = static_cast<double>(DownBuffer);
        else
            tokens = std::min(burst, tokens + static_cast<double>(rate) * std::chrono::duration<double>(now - last).count());
        last = now;
        // Sends go in pieces of half a burst (or what is left), so the
        // proxy does not wake for every few bytes.
        auto allowed = [&] {
            // With burst 5000 and 10000 bytes queued, a piece is 2500: 1800 tokens give 0, 2600
            // tokens give 2600. When only 300 bytes are queued, or the budget is down to 300, the
            // piece shrinks to 300, so the tail is not stuck. A budget of 0 always gives 0.
            std::size_t n = std::min(down.size(), static_cast<std::size_t>(std::max(0.0, std::floor(tokens))));
            std::int64_t budget = budget_;
            if (budget >= 0)
                n = std::min(n, static_cast<std::size_t>(budget));
            std::size_t piece = std::min(down.size(), static_cast<std::size_t>(burst / 2));
            if (budget >= 0)
                piece = std::min(piece, static_cast<std::size_t>(budget));
            return n >= std::max<std::size_t>(piece, 1) ? n : 0;
        };
        if (std::size_t n = allowed(); n > 0) {
            // Counted before they go: a client that has read them finds them
            // counted, and a budget given after they were allowed is not
            // charged with them. What does not go is given back.
            const auto want = static_cast<std::int64_t>(n);
            forwarded_ += want;
            std::int64_t budget = budget_;
            const bool charged = budget >= 0 && budget_.compare_exchange_strong(budget, budget - want);
            ssize_t sent = ::send(client, down.data(), n, MSG_NOSIGNAL);
            const std::int64_t done = sent > 0 ? sent : 0;
            if (done < want) {
                forwarded_ -= want - done;
                // For example, a budget of 1000 charged with 800 stands at 200; if only 500 went
                // out, it is set back to 500.
                std::int64_t left = budget - want;
                if (charged)
                    budget_.compare_exchange_strong(left, budget - done);
            }
            // A full socket buffer or an interrupted call is no failure: the bytes stay in down
            // and the tokens are kept for the next round.
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                break;
            if (sent > 0) {
                down.erase(0, static_cast<std::size_t>(sent));
                tokens -= static_cast<double>(sent);
            }
        }
        if (!serverOpen && down.empty())
            break;

        // Wait for data, room, or the next tokens.
        int waitMs = WakeMs;
        // Sleeps just until the next piece is affordable: at 100000 bytes a second, with 500
        // tokens and 2500 wanted, that is 20 ms. The upper clamp keeps a low rate from hiding a
        // rate change or the stop flag.
        if (!down.empty() && allowed() == 0 && rate > 0 && budget_ != 0) {
            double wanted = std::min(static_cast<double>(down.size()), burst / 2);
            double ms = std::ceil((wanted - tokens) * 1000 / static_cast<double>(rate));
            waitMs = static_cast<int>(std::clamp(ms, 1.0, static_cast<double>(WakeMs)));
        }
        // POLLOUT is requested only when something may be sent, as a writable socket would
        // otherwise end each poll at once and spin the loop. Reading from the server pauses once
        // down holds 32 KB, so its data backs up in TCP and the server feels the slow link.
        pollfd p[2] = {
            {client, static_cast<short>(POLLIN | (allowed() > 0 ? POLLOUT : 0)), 0},
            {server, static_cast<short>((serverOpen && down.size() < DownBuffer / 2 ? POLLIN : 0)
                                        | (!up.empty() ? POLLOUT : 0)), 0},
        };
        if (::poll(p, 2, waitMs) < 0 && errno != EINTR)
            break;
        char chunk[16 * 1024];
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                break; // the client went: so does its server connection
            if (n > 0)
                up.append(chunk, static_cast<std::size_t>(n));
        }
        if ((p[1].revents & POLLOUT) && !up.empty()) {
            ssize_t n = ::send(server, up.data(), up.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                up.erase(0, static_cast<std::size_t>(n));
                forwardedUp_ += n;
            }
        }
        if (serverOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            // Keeps down within DownBuffer. With no room recv is not called and errno is stale,
            // hence the test of room before errno below.
            std::size_t room = std::min(sizeof chunk, DownBuffer - down.size());
            ssize_t n = room ? ::recv(server, chunk, room, MSG_DONTWAIT) : -1;
            if (n > 0)
                down.append(chunk, static_cast<std::size_t>(n));
            else if (n == 0 || (room && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                serverOpen = false; // forward what is left, then close
        }
    }
    ::close(server);
    ::close(client);
}
