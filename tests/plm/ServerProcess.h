// A plm-server child process on a free loopback port for tests and
// benchmarks: started with --port 0 and the given options, its endpoint
// read from its first line of output; its log (standard error) goes to
// logPath when one is given, else where the caller's goes. Killed when the
// object goes, and when the thread that made it ends (a test that crashes
// leaves no server behind): make it in a thread that outlives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> options = {}, const std::string &logPath = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string &address() const { return address_; }
    std::uint16_t port() const { return port_; }

    // Sends the signal and waits for the end; the exit status as waitpid
    // gives it, -1 when the process was not running.
    int stop(int signal);

private:
    pid_t pid_ = -1;
    std::string address_;
    std::uint16_t port_ = 0;
};

// The path of the plm-server program of this build.
const char *serverProgram();
