/*
 * Runs a server program as a child process and learns its port from what it prints. The
 * constructor sends the child's standard output to a temporary file and polls that file until the
 * marker and a complete port number are there, the child has ended or 10 seconds are over. After
 * any failure m_port stays 0, which is what running() reports. The destructor stops and reaps a
 * child that has not been reaped yet.
 */
#include "ServerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

ServerProcess::ServerProcess(const std::string &program, const std::vector<std::string> &args)
{
    // The server writes into a file, not a pipe: it never blocks on output
    // that nobody reads.
    char path[] = "/tmp/plm-server-XXXXXX";
    const int out = mkstemp(path);
    if (out < 0)
        return;
    // Only the name goes; the file lives until the last descriptor on it is closed, so nothing is
    // left behind in /tmp.
    unlink(path);
    std::vector<std::string> argv{program, "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> cargv;
    // The pointers lead into the strings of argv, which must stay unchanged until the spawn.
    for (std::string &a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_pid = -1;
        close(out);
        return;
    }
    m_stdout = out;

    const std::string marker = "listening on 127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        char buf[256];
        // The child's standard output shares its file offset with this descriptor. pread leaves
        // the offset alone, where read would move the place the child writes at.
        const ssize_t n = pread(m_stdout, buf, sizeof buf, off_t(m_output.size()));
        if (n <= 0) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                // The child is reaped now and its number may be given to another process, so the
                // destructor must not signal it.
                m_pid = -1;   // the server ended
                break;
            }
            usleep(10000);
            continue;
        }
        m_output.append(buf, std::size_t(n));
        const std::size_t at = m_output.find(marker);
        if (at == std::string::npos)
            continue;
        const std::size_t digits = at + marker.size();
        // A read can end inside the number: after "40" the loop goes on, and only "40123" followed
        // by a non-digit gives port 40123.
        const std::size_t end = m_output.find_first_not_of("0123456789", digits);
        if (end == std::string::npos)
            continue;   // the rest of the line is still on its way
        m_port = std::atoi(m_output.substr(digits, end - digits).c_str());
        break;
    }
}

ServerProcess::~ServerProcess()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_stdout >= 0)
        close(m_stdout);
}
