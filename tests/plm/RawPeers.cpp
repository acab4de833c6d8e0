/*
 * Small socket and /proc helpers that keep no state between calls. A caller takes a descriptor
 * from rawConnect, owns and closes it, and may hand it to closedByPeer, which consumes input, or
 * to hungUp, which leaves input unread. The other two deal with process limits and memory and need
 * no socket.
 */
#include "RawPeers.h"

#include <chrono>
#include <fstream>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

int rawConnect(std::uint16_t port, int receiveBuffer)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool closedByPeer(int fd, int ms)
{
    using Clock = std::chrono::steady_clock;
    char buffer[4096];
    // Polling in slices of at most 100 ms lets the deadline be checked while the peer is silent. A
    // reset counts as closed too, since recv then returns -1. With ms at 0 the loop never runs and
    // the answer is false.
    for (auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
            return true;
    }
    return false;
}

bool hungUp(int fd)
{
    // POLLRDHUP must be asked for, while POLLHUP and POLLERR are reported regardless. The zero
    // timeout makes this a snapshot.
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

bool raiseFileLimit(std::size_t wanted, std::string &why)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        why = "the limit of open files cannot be read";
        return false;
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) {
        why = "the hard limit of open files is " + std::to_string(limit.rlim_max) + ", this needs "
            + std::to_string(wanted);
        return false;
    }
    // Goes all the way to the hard limit, not just to wanted: soft 1024, hard 4096 and wanted 2000
    // end at 4096.
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        why = "the limit of open files cannot be raised to " + std::to_string(limit.rlim_max);
        return false;
    }
    return true;
}

long residentPeakKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
        // Drops the rest of the line, so the next word read is again a key.
        status.ignore(1 << 16, '\n');
    }
    return -1;
}
