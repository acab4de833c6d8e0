// The network side of plm-server: one listening socket and many clients,
// served by a single poll loop that also ticks the traffic once a second.
// A client that breaks the protocol, or lets its unread replies pile up
// beyond a bound, is dropped alone. SIGINT and SIGTERM end run() cleanly.
// Logs go to standard error.
#pragma once

#include "Session.h"
#include "Traffic.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ServerOptions {
    std::string listen = "127.0.0.1";
    std::uint16_t port = 5460; // 0: any free port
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
    void accept();
    void drop(std::size_t index, const std::string &why);
    std::string readFrom(Client &client);
    std::string writeTo(Client &client);

    Traffic &traffic_;
    ServerOptions options_;
    int listener_ = -1;
    bool acceptPaused_ = false;
    std::string endpoint_;
    std::vector<std::unique_ptr<Client>> clients_;
};
