// The network side of plm-server: one listening socket and many clients,
// served by a single poll loop that also ticks the traffic once a second.
// A client that breaks the protocol is dropped alone. So is a peer that
// stalls: one that has not finished its Hello, or has sent part of a
// frame, and then sends nothing for the stall timeout or less than the
// minimum rate beyond it (the stall rule of plmwire::frameDeadline), and
// one whose replies wait and that takes none of them by the same rule.
// When maxClients peers are connected, a new one takes the place of the
// peer that has been quiet longest among those that have not finished
// their Hello or sit on half a frame; only when there is none is it
// refused. Each peer that goes is logged once. SIGINT and SIGTERM end
// run() cleanly. Logs go to standard error.
#pragma once

#include "Session.h"
#include "Traffic.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ServerOptions {
    std::string listen = "127.0.0.1";
    std::uint16_t port = 5460; // 0: any free port
    std::size_t maxClients = 1000;
    std::chrono::milliseconds stallTimeout{5000};
};

class Server {
public:
    Server(Traffic &traffic, ServerOptions options);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Binds and listens; false with the reason in error.
    bool start(std::string &error);
    // The address and the port actually bound, as "ADDRESS:PORT".
    std::string endpoint() const;
    // Serves until SIGINT or SIGTERM (installed here); returns the exit code.
    int run();

private:
    struct Client;
    using Clock = std::chrono::steady_clock;
    void accept();
    // The index of the peer that gives way to a new one when the server is
    // full, or clients_.size() when every peer speaks.
    std::size_t yielding() const;
    void drop(std::size_t index, const std::string &why);
    // Each of these is empty when the client stays, otherwise why it goes.
    std::string readFrom(Client &client, Clock::time_point now);
    std::string writeTo(Client &client, Clock::time_point now);
    std::string stalled(const Client &client, Clock::time_point now) const;
    Clock::time_point deadline(const Client &client) const;

    Traffic &traffic_;
    ServerOptions options_;
    int listener_ = -1;
    bool acceptPaused_ = false;
    std::string endpoint_;
    std::vector<std::unique_ptr<Client>> clients_;
};
