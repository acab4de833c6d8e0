// A plm-server of its own for one test: started on an ephemeral port of the
// loopback interface, stopped (and reaped) when the object dies.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class ServerProcess {
public:
    // Starts the server program with "--port 0" and the extra arguments and
    // waits (up to 10 s) for its line "listening on 127.0.0.1:PORT".
    explicit ServerProcess(const std::string &program, const std::vector<std::string> &args = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool running() const { return m_port != 0; }
    int port() const { return m_port; }
    // What the server wrote before it was ready (for failure messages).
    const std::string &output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_port = 0;
    std::string m_output;
};
