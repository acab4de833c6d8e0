/*
 * Runs a small TCP server on loopback whose answers are written by the test. One thread polls the
 * listener, records an accepted socket and runs the script on it, so the next connection waits
 * until the script returns. The sockets stay open after the script, until the destructor has
 * stopped and joined that thread.
 */
#include "FakePeer.h"

#include "Wire.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binding to port 0 lets the system choose a free port, which getsockname then reads back.
int listenLoopback(std::uint16_t &port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(fd, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

FakePeer::FakePeer(Script script)
{
    listener_ = listenLoopback(port_);
    thread_ = std::thread([this, script] {
        while (true) {
            // The 100 ms limit lets the loop notice stopping_ when nobody connects.
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 100) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return;
            if (stopping_)
                return;
            if (!(p.revents & POLLIN))
                continue;
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            {
                std::lock_guard lock(mutex_);
                accepted_.push_back(fd);
            }
            script(fd);
        }
    });
}

FakePeer::~FakePeer()
{
    stopping_ = true;
    // The join comes before the closes, so the thread can no longer poll the listener or add to
    // accepted_.
    thread_.join();
    ::close(listener_);
    for (int fd : accepted_)
        ::close(fd);
}

void FakePeer::sendAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of
        // SIGPIPE.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

void FakePeer::readHello(int fd)
{
    char header[plmwire::HeaderSize];
    std::size_t got = 0;
    while (got < sizeof header) {
        ssize_t n = ::recv(fd, header + got, sizeof header - got, 0);
        if (n <= 0)
            return;
        got += static_cast<std::size_t>(n);
    }
}

std::string FakePeer::welcome() { return plmwire::encodeFrame(plmwire::FrameType::Welcome, {}); }

std::string FakePeer::groupsFrame()
{
    plmwire::GroupList list;
    list.groupNames = {"G"};
    list.courseNames = {"a", "b"};
    // Group i owns the courses from firstCourse[i] up to, but not including, firstCourse[i + 1];
    // {0, 2} gives "G" both courses.
    list.firstCourse = {0, 2};
    list.periodStart = list.periodEnd = 1700000000;
    return plmwire::encodeFrame(plmwire::FrameType::Groups, plmwire::encodeGroups(list));
}

std::uint16_t closedPort()
{
    std::uint16_t port = 0;
    int fd = listenLoopback(port);
    ::close(fd);
    return port;
}
