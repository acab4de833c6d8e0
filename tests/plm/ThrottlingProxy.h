// A slow network between the library and its server, for tests and
// by-hand checks: a TCP proxy on a free loopback port in front of a server,
// forwarding what the server sends at a rate that can be changed at any
// time (and stopped), and what the client sends at once. It reads from the
// server only as fast as it forwards (plus a small buffer), so the server
// meets the slow link as it would meet a real one. Each accepted client
// gets its own connection to the server.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ThrottlingProxy {
public:
    static constexpr std::int64_t Unlimited = -1;

    // bytesPerSecond: server to client; Unlimited forwards at once, 0 stops.
    ThrottlingProxy(std::string serverAddress, std::uint16_t serverPort, std::int64_t bytesPerSecond);
    ~ThrottlingProxy();
    ThrottlingProxy(const ThrottlingProxy &) = delete;
    ThrottlingProxy &operator=(const ThrottlingProxy &) = delete;

    bool running() const { return listener_ >= 0; }
    std::uint16_t port() const { return port_; }

    void setRate(std::int64_t bytesPerSecond) { rate_ = bytesPerSecond; }
    // Forwards n more bytes from the server to the clients, counted from
    // this call, then nothing more (the connections stay open). Returns
    // forwarded() as it stands at the call: every byte handed to a client
    // before it is counted there, none of them against n, so the two
    // figures stay exact while a pump is in the middle of a send.
    std::int64_t stopAfter(std::int64_t n);
    // Bytes forwarded from the server to the clients so far, and from the
    // clients to the server. forwarded() waits for a send under way to be
    // counted, so every byte a client has read is in it.
    std::int64_t forwarded() const
    {
        std::lock_guard lock(accounting_);
        return forwarded_;
    }
    std::int64_t forwardedUp() const { return forwardedUp_; }

private:
    void acceptLoop();
    void pump(int client);

    std::string serverAddress_;
    std::uint16_t serverPort_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<std::int64_t> rate_;
    // A send to a client and its count in forwarded_ and budget_ happen
    // under accounting_, and so do stopAfter() and forwarded(): a client
    // cannot see bytes that these do not count yet.
    mutable std::mutex accounting_;
    std::atomic<std::int64_t> budget_{-1}; // -1: no limit
    std::atomic<std::int64_t> forwarded_{0};
    std::atomic<std::int64_t> forwardedUp_{0};
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> pumps_;
};
