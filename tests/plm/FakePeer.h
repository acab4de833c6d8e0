// A scripted peer on a loopback port, to show how libplm meets a server
// that misbehaves: each accepted connection is handed to the script on a
// thread of its own; the socket stays open until the peer is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakePeer {
public:
    using Script = std::function<void(int fd)>;
    explicit FakePeer(Script script);
    ~FakePeer();
    FakePeer(const FakePeer &) = delete;
    FakePeer &operator=(const FakePeer &) = delete;

    std::uint16_t port() const { return port_; }

    // Script pieces.
    static void sendAll(int fd, const std::string &bytes);
    static void readHello(int fd); // reads and drops the client's Hello frame
    static std::string welcome();
    static std::string groupsFrame(); // one group "G" with courses "a" and "b"

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int> accepted_;
};

// A port on which nothing listens (connecting is refused).
std::uint16_t closedPort();
