#include "Server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Requests are small: a read of this size holds hundreds of them, and
// what a client sends ahead is bounded by it (Session).
constexpr std::size_t ReadChunk = 16 * 1024;
constexpr int AcceptsPerTurn = 64;

// At file scope because a signal handler gets no pointer to the server.
int stopPipe[2] = {-1, -1};

// Does nothing but write(), which is allowed in a signal handler, and restores errno for the code
// it interrupted. If the pipe is full the byte is lost, but then the pipe is readable anyway.
extern "C" void onStopSignal(int)
{
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

void log(const std::string &line) { std::cerr << "plm-server: " << line << std::endl; }

std::string describe(const sockaddr_storage &addr)
{
    char host[NI_MAXHOST], port[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&addr), sizeof addr, host, sizeof host, port,
                    sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return addr.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

std::int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

long long millisecondsOf(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

} // namespace

// One peer with the times its stall rule is counted from.
struct Server::Client {
    Client(int fd, std::string name, Traffic &traffic, Clock::time_point now)
        : fd(fd), name(std::move(name)), session(traffic), lastIn(now), frameStart(now), outputDone(now)
    {
    }
    ~Client() { ::close(fd); }
    int fd;
    std::string name;
    Session session;
    Clock::time_point lastIn;     // the last byte from the peer, or its connect
    Clock::time_point frameStart; // the first byte of the frame under way; before Hello, the connect
    Clock::time_point outputDone; // the output last ran empty: the peer's turn began
    Clock::time_point outputSince; // replies began to wait
    Clock::time_point lastOut;    // the peer last took a byte of them
    std::size_t taken = 0;        // bytes of them taken since outputSince

    // The read side's clocks count from the peer's turn: time its replies
    // spent on the way to it is not its stall.
    Clock::time_point quietSince() const { return std::max(lastIn, outputDone); }
    // Replies began to wait, unless they already did.
    void outputStarted(std::size_t pendingBefore, Clock::time_point now)
    {
        if (pendingBefore == 0 && session.pendingBytes() > 0) {
            outputSince = lastOut = now;
            taken = 0;
        }
    }
};

Server::Server(Traffic &traffic, ServerOptions options) : traffic_(traffic), options_(std::move(options)) {}

Server::~Server()
{
    clients_.clear();
    if (listener_ >= 0)
        ::close(listener_);
}

bool Server::start(std::string &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    std::string port = std::to_string(options_.port);
    if (int rc = getaddrinfo(options_.listen.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = "cannot resolve " + options_.listen + ": " + gai_strerror(rc);
        return false;
    }
    error = "no address to listen on";
    for (addrinfo *ai = found; ai; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            listener_ = fd;
            break;
        }
        error = "cannot listen on " + options_.listen + ":" + port + ": " + std::strerror(errno);
        ::close(fd);
    }
    freeaddrinfo(found);
    if (listener_ < 0)
        return false;
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&bound), &len);
    endpoint_ = describe(bound);
    return true;
}

std::string Server::endpoint() const { return endpoint_; }

void Server::accept()
{
    // A flood of connections waits its turn beside the clients served.
    for (int turn = 0; turn < AcceptsPerTurn; ++turn) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = ::accept4(listener_, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the waiting connection stays queued, so
            // stop polling the listener until a client goes.
            if (errno == EMFILE || errno == ENFILE) {
                log("out of file descriptors; accepting again when a client leaves");
                acceptPaused_ = true;
            }
            return;
        }
        const Clock::time_point now = Clock::now();
        if (clients_.size() >= options_.maxClients) {
            std::size_t victim = yielding();
            if (victim == clients_.size()) {
                log("refusing " + describe(addr) + ": too many clients");
                ::close(fd);
                continue;
            }
            drop(victim, "dropped: made room for a new client (quiet for "
                             + std::to_string(millisecondsOf(now - clients_[victim]->quietSince())) + " ms)");
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        clients_.push_back(std::make_unique<Client>(fd, describe(addr), traffic_, now));
        log("client " + clients_.back()->name + " connected");
    }
}

std::size_t Server::yielding() const
{
    std::size_t victim = clients_.size();
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        const Session &s = clients_[i]->session;
        if (s.pendingBytes() > 0 || (s.greeted() && s.partialBytes() == 0))
            continue; // being served, or a client between requests
        if (victim == clients_.size() || clients_[i]->quietSince() < clients_[victim]->quietSince())
            victim = i;
    }
    return victim;
}

void Server::drop(std::size_t index, const std::string &why)
{
    // Logged before the erase, which destroys the name. The erase also frees a descriptor, so
    // accepting can resume.
    log("client " + clients_[index]->name + " " + why);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
    acceptPaused_ = false;
}

std::string Server::readFrom(Client &client, Clock::time_point now)
{
    char buffer[ReadChunk];
    ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return {};
    if (n == 0)
        return "disconnected";
    if (n < 0)
        return std::string("failed: ") + std::strerror(errno);
    const std::size_t pendingBefore = client.session.pendingBytes();
    const std::size_t partialBefore = client.session.partialBytes();
    client.lastIn = now;
    if (!client.session.receive(buffer, static_cast<std::size_t>(n)))
        return "dropped: broke the protocol (" + client.session.error() + ")";
    // A frame begins with this read unless the read only added to the one
    // under way. Before Hello the wait counts from the connect.
    if (client.session.greeted()
        && (partialBefore == 0 || client.session.partialBytes() != partialBefore + static_cast<std::size_t>(n)))
        client.frameStart = now;
    client.outputStarted(pendingBefore, now);
    return {};
}

std::string Server::writeTo(Client &client, Clock::time_point now)
{
    Session &session = client.session;
    while (session.pendingBytes() > 0) {
        std::string_view piece = session.front();
        ssize_t n = ::send(client.fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return {};
            return std::string("failed: ") + std::strerror(errno);
        }
        session.consume(static_cast<std::size_t>(n));
        client.lastOut = now;
        client.taken += static_cast<std::size_t>(n);
        if (!session.wantsInput() && session.pendingBytes() < Session::OutputBound) {
            const std::size_t pendingBefore = session.pendingBytes();
            if (!session.resume())
                return "dropped: broke the protocol (" + session.error() + ")";
            client.outputStarted(pendingBefore, now);
        }
    }
    client.outputDone = now;
    return {};
}

Server::Clock::time_point Server::deadline(const Client &client) const
{
    const Session &s = client.session;
    if (s.pendingBytes() > 0)
        return plmwire::frameDeadline(options_.stallTimeout, client.outputSince, client.lastOut, client.taken);
    if (!s.greeted() || s.partialBytes() > 0)
        return plmwire::frameDeadline(options_.stallTimeout, std::max(client.frameStart, client.outputDone),
                                      client.quietSince(), s.partialBytes());
    return Clock::time_point::max();
}

std::string Server::stalled(const Client &client, Clock::time_point now) const
{
    if (now <= deadline(client))
        return {};
    const Session &s = client.session;
    if (s.pendingBytes() > 0)
        return "dropped: does not read its replies (" + std::to_string(client.taken) + " bytes taken in "
            + std::to_string(millisecondsOf(now - client.outputSince)) + " ms)";
    const auto since = millisecondsOf(now - std::max(client.frameStart, client.outputDone));
    return std::string("dropped: stalled ") + (s.greeted() ? "in the middle of a frame" : "before its hello")
        + " (" + std::to_string(s.partialBytes()) + " bytes in " + std::to_string(since) + " ms)";
}

int Server::run()
{
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        log(std::string("cannot create a pipe: ") + std::strerror(errno));
        return 1;
    }
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Clock::time_point nextTick = Clock::now() + std::chrono::seconds(1);
    std::vector<pollfd> fds;
    while (true) {
        fds.clear();
        fds.push_back({stopPipe[0], POLLIN, 0});
        fds.push_back({listener_, static_cast<short>(acceptPaused_ ? 0 : POLLIN), 0});
        Clock::time_point wake = nextTick;
        for (const auto &c : clients_) {
            short events = static_cast<short>((c->session.wantsInput() ? POLLIN : 0)
                                              | (c->session.pendingBytes() ? POLLOUT : 0));
            fds.push_back({c->fd, events, 0});
            if (Clock::time_point due = deadline(*c); due < wake)
                wake = due + std::chrono::milliseconds(1);
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
        int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0)));
        if (ready < 0 && errno != EINTR) {
            log(std::string("poll failed: ") + std::strerror(errno));
            return 1;
        }
        if (fds[0].revents & POLLIN)
            break;
        Clock::time_point now = Clock::now();
        if (now >= nextTick) {
            traffic_.tick(unixNow());
            nextTick += std::chrono::seconds(1);
            if (nextTick < now)
                nextTick = now + std::chrono::seconds(1);
        }
        // Clients first (their indexes match fds), then new ones. A client
        // whose input waits is not read: a hang-up or an error shows in
        // the write.
        for (std::size_t i = clients_.size(); i-- > 0;) {
            short revents = fds[i + 2].revents;
            Client &c = *clients_[i];
            std::string gone;
            if (c.session.wantsInput() && (revents & (POLLIN | POLLHUP | POLLERR)))
                gone = readFrom(c, now);
            if (gone.empty() && c.session.pendingBytes() > 0)
                gone = writeTo(c, now);
            if (gone.empty())
                gone = stalled(c, now);
            if (!gone.empty())
                drop(i, gone);
        }
        if (fds[1].revents & POLLIN)
            accept();
    }
    log("stopping");
    clients_.clear();
    ::close(stopPipe[0]);
    ::close(stopPipe[1]);
    return 0;
}
