/*
 * Starts the server as a child with its standard output on a pipe, then blocks until the first
 * line tells the endpoint. The constructor reports failure through running(): pid_ stays at or
 * returns to -1 unless that line has the expected form. stop() both signals and reaps the child,
 * and the destructor relies on it doing nothing the second time.
 */
#include "ServerProcess.h"

#include <csignal>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

const char *serverProgram() { return PLM_SERVER_PROGRAM; }

ServerProcess::ServerProcess(std::vector<std::string> options, const std::string &logPath)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    const int log = logPath.empty()
        ? -1
        : ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    std::vector<std::string> args{serverProgram(), "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    // The pointers lead into the strings of args, so args must not change or go away before the
    // exec.
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The server dies with this process: a test that crashes leaves no
    // server behind that holds its output open (ctest would wait for it
    // until its timeout) or its port. Only async-signal-safe calls between
    // fork and exec.
    const pid_t parent = ::getpid();
    // A log that cannot be opened counts as a failed fork, so both share the cleanup below.
    const pid_t pid = (logPath.empty() || log >= 0) ? ::fork() : -1;
    if (pid == 0) {
        // If the parent died before prctl took effect, no death signal would come; the changed
        // parent pid reveals that case.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        if (log >= 0)
            ::dup2(log, STDERR_FILENO);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(out[1]);
    if (log >= 0)
        ::close(log);
    if (pid < 0) {
        ::close(out[0]);
        return;
    }
    pid_ = pid;
    std::string line;
    char ch;
    pollfd p{out[0], POLLIN, 0};
    // Reads byte by byte to stop right at the newline. The 10 seconds apply to each byte, not to
    // the line. A server that exits early ends the loop at once through end of file, as the
    // parent's write end is closed by now.
    while (line.size() < 200 && ::poll(&p, 1, 10000) > 0 && ::read(out[0], &ch, 1) == 1 && ch != '\n')
        line.push_back(ch);
    ::close(out[0]);
    constexpr std::string_view Prefix = "listening on ";
    std::size_t colon = line.rfind(':');
    if (line.rfind(Prefix, 0) != 0 || colon == std::string::npos) {
        stop(SIGKILL);
        return;
    }
    address_ = line.substr(Prefix.size(), colon - Prefix.size());
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
}

ServerProcess::~ServerProcess() { stop(SIGKILL); }

int ServerProcess::stop(int signal)
{
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, signal);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the pid may be reused by another process, so it must not be signalled again.
    pid_ = -1;
    return status;
}
