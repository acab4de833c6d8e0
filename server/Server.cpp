/*
 * Serves the clients from one thread, so the session and traffic data need no locks. run() sleeps
 * in poll() on the stop pipe, the listener and the client sockets until one is ready or the next
 * tick is due. Bytes read go into the client's Session, which queues the replies, and writeTo()
 * sends as much as the socket takes. A non-empty reason from either direction makes run() drop
 * that client. start() must have succeeded before run() is called.
 */
#include "Server.h"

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

constexpr std::size_t MaxClients = 1000;
// Per client, 256 MiB. With replies of 1 MiB each, 256 unsent ones are still allowed and the next
// one exceeds the bound.
constexpr std::size_t MaxUnsentBytes = 256u << 20;
// Each client gets one read of this size per round; poll() reports what is left again, so a busy
// client cannot hold up the others.
constexpr std::size_t ReadChunk = 64 * 1024;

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

} // namespace

// Owns the descriptor: erasing a client from clients_ closes its connection.
struct Server::Client {
    Client(int fd, std::string name, Traffic &traffic) : fd(fd), name(std::move(name)), session(traffic) {}
    ~Client() { ::close(fd); }
    int fd;
    std::string name;
    Session session;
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
    // Takes the first address that can be bound and listened on. If none can, error keeps the last
    // bind or listen failure, or the text above when no socket could even be created.
    for (addrinfo *ai = found; ai; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
            listener_ = fd;
            break;
        }
        error = "cannot listen on " + options_.listen + ":" + port + ": " + std::strerror(errno);
        ::close(fd);
    }
    freeaddrinfo(found);
    if (listener_ < 0)
        return false;
    // Asks the system for the address, since with port 0 it has only now chosen one.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&bound), &len);
    endpoint_ = describe(bound);
    return true;
}

std::string Server::endpoint() const { return endpoint_; }

void Server::accept()
{
    // Empties the queue of waiting connections; the listener is non-blocking, so accept4() fails
    // with EAGAIN once none is left.
    while (true) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = ::accept4(listener_, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the waiting connection stays queued, so
            // stop polling the listener until a client goes.
            if (errno == EMFILE || errno == ENFILE) {
                log("out of file descriptors; accepting again when a client leaves");
                // Without the pause the queued connection would keep the listener readable and
                // poll() would return at once, over and over.
                acceptPaused_ = true;
            }
            return;
        }
        // The connection is accepted first and then closed, which takes it off the queue.
        if (clients_.size() >= MaxClients) {
            log("refusing " + describe(addr) + ": too many clients");
            ::close(fd);
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        clients_.push_back(std::make_unique<Client>(fd, describe(addr), traffic_));
        log("client " + clients_.back()->name + " connected");
    }
}

void Server::drop(std::size_t index, const std::string &why)
{
    // Logged before the erase, which destroys the name. The erase also frees a descriptor, so
    // accepting can resume.
    log("client " + clients_[index]->name + " " + why);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
    acceptPaused_ = false;
}

// Empty when the client stays; otherwise why it goes.
std::string Server::readFrom(Client &client)
{
    char buffer[ReadChunk];
    ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return {};
    if (n == 0)
        return "disconnected";
    if (n < 0)
        return std::string("failed: ") + std::strerror(errno);
    if (!client.session.receive(buffer, static_cast<std::size_t>(n)))
        return "dropped: broke the protocol (" + client.session.error() + ")";
    // Checked after receive(), as that is where replies are added.
    if (client.session.pendingBytes() > MaxUnsentBytes)
        return "dropped: does not read its replies";
    return {};
}

std::string Server::writeTo(Client &client)
{
    // send() may take only part of a piece; consume() moves on by what was taken. When the socket
    // is full the rest stays queued and run() waits for POLLOUT.
    while (client.session.pendingBytes() > 0) {
        std::string_view piece = client.session.front();
        ssize_t n = ::send(client.fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return {};
            return std::string("failed: ") + std::strerror(errno);
        }
        client.session.consume(static_cast<std::size_t>(n));
    }
    return {};
}

int Server::run()
{
    // The pipe must exist before the handlers are installed, because they write to it.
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

    using Clock = std::chrono::steady_clock;
    // The steady clock paces the ticks, so setting the system time neither delays nor bunches
    // them.
    Clock::time_point nextTick = Clock::now() + std::chrono::seconds(1);
    std::vector<pollfd> fds;
    while (true) {
        // Rebuilt each round: entry 0 is the stop pipe, 1 the listener and i + 2 client i. A
        // paused listener keeps its entry so that the indexes hold.
        fds.clear();
        fds.push_back({stopPipe[0], POLLIN, 0});
        fds.push_back({listener_, static_cast<short>(acceptPaused_ ? 0 : POLLIN), 0});
        // POLLOUT is asked for only with output pending; an idle socket is nearly always writable
        // and would keep waking the loop.
        for (const auto &c : clients_)
            fds.push_back({c->fd, static_cast<short>(POLLIN | (c->session.pendingBytes() ? POLLOUT : 0)), 0});
        // An overdue tick gives a negative time, raised to 0 below because poll() takes a negative
        // timeout as forever.
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
        int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0)));
        if (ready < 0 && errno != EINTR) {
            log(std::string("poll failed: ") + std::strerror(errno));
            return 1;
        }
        if (fds[0].revents & POLLIN)
            break;
        if (Clock::now() >= nextTick) {
            traffic_.tick(unixNow());
            // Counts from the due time, so small delays do not add up: due at 10 and run at 10.2,
            // the next is at 11. After a long stall, say until 13.5, the missed ticks are skipped
            // and the next is at 14.5.
            nextTick += std::chrono::seconds(1);
            if (nextTick < Clock::now())
                nextTick = Clock::now() + std::chrono::seconds(1);
        }
        // Clients first (their indexes match fds), then new ones.
        for (std::size_t i = clients_.size(); i-- > 0;) {
            // Going from the last client down, drop(i) shifts only clients already handled, and
            // the lower indexes still match fds.
            short revents = fds[i + 2].revents;
            Client &c = *clients_[i];
            std::string gone;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                gone = readFrom(c);
            // Tries at once instead of waiting for POLLOUT, so a reply usually leaves in the round
            // its request came in.
            if (gone.empty() && c.session.pendingBytes() > 0)
                gone = writeTo(c);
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
