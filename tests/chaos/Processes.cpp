/*
 * Forks and execs child programs, then lets the caller poll, signal and reap them by the pid
 * StartChild returned. No list of children is kept, so the caller holds each pid until ChildEnded
 * or StopChild reports its end. The time limits of StopChild and ReadLine are deadlines on NowMs,
 * which does not jump when the system time is set. EnterPrivateNetwork must come before StartChild
 * for a child to share the new network.
 */
#include "Processes.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string ChildEnd::Text() const
{
    if (Signalled)
        return "killed by signal " + std::to_string(Code) + " (" + strsignal(Code) + ")";
    return "exit code " + std::to_string(Code);
}

// Throws for an empty Argv or a failed fork; a setup step that the child finds failed, or a failed
// exec, shows up later as exit code 127.
pid_t StartChild(const ChildSpec &spec)
{
    if (spec.Argv.empty())
        throw std::runtime_error("no program to start");
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + strerror(errno));
    if (pid > 0)
        return pid;

    setpgid(0, 0);   // its own group: a terminal's Ctrl+C reaches the driver only
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    int out = devnull;
    if (!spec.Log.empty()) {
        out = open(spec.Log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out < 0)
            _exit(127);
    }
    dup2(spec.OutPipe >= 0 ? spec.OutPipe : out, 1);
    dup2(out, 2);
    // Drops descriptors inherited from the driver, up to 1023; OutPipe lives on as descriptor 1.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != spec.KeepFd)
            close(fd);
    // Comes after the log is opened, so a relative Log path counts from the driver's folder, not
    // from Dir.
    if (!spec.Dir.empty() && chdir(spec.Dir.c_str()) != 0)
        _exit(127);
    // Groups go first: after setuid to an ordinary user the process may no longer change them.
    if (spec.Gid != gid_t(-1) && (setgroups(0, nullptr) != 0 || setgid(spec.Gid) != 0))
        _exit(127);
    if (spec.Uid != uid_t(-1) && setuid(spec.Uid) != 0)
        _exit(127);
    // The child dies with the driver, even when the driver is killed. Set
    // after the change of user, which clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the driver died before prctl, the death signal would never come; a changed parent id
    // reveals that.
    if (getppid() != parent)
        _exit(127);
    // putenv keeps the pointer it is given, so each string gets its own copy, which lasts until
    // exec.
    for (const std::string &e : spec.Env)
        putenv(strdup(e.c_str()));
    std::vector<char *> argv;
    for (const std::string &a : spec.Argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    dprintf(2, "chaos: cannot start %s: %s\n", argv[0], strerror(errno));
    _exit(127);
}

namespace {

ChildEnd endOf(int status)
{
    ChildEnd e;
    if (WIFSIGNALED(status)) {
        e.Signalled = true;
        e.Code = WTERMSIG(status);
    } else {
        e.Code = WEXITSTATUS(status);
    }
    return e;
}

} // namespace

std::optional<ChildEnd> ChildEnded(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    int status = 0;
    // The status is handed out once: a later call for the same pid gives nothing, just as for a
    // running child.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid)
        return endOf(status);
    return std::nullopt;
}

void SignalChild(pid_t pid, int sig)
{
    if (pid > 0)
        kill(pid, sig);
}

std::optional<ChildEnd> StopChild(pid_t pid, int graceMs)
{
    if (pid <= 0)
        return std::nullopt;
    // A stopped child would not act on SIGTERM until continued.
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    const long long end = NowMs() + graceMs;
    while (NowMs() < end) {
        if (auto e = ChildEnded(pid))
            return e;
        SleepMs(20);
    }
    kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
        return endOf(status);
    return std::nullopt;
}

std::optional<std::string> ReadLine(int fd, int timeoutMs)
{
    std::string line;
    const long long end = NowMs() + timeoutMs;
    for (;;) {
        // Recomputed for each byte, so timeoutMs limits the whole line; a partial line is dropped
        // on timeout.
        const long long left = end - NowMs();
        if (left <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0)
            continue;
        char c;
        // Reads single bytes so that nothing after the newline is lost to the next call.
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
}

bool UserCanReach(uid_t uid, gid_t gid, const std::vector<std::string> &paths)
{
    // Changing user cannot be undone, so a child does it and answers through its exit code.
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(1);
        for (const std::string &p : paths) {
            struct stat st;
            // folders and programs are entered or run, so they need X too
            const bool enter = stat(p.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (st.st_mode & S_IXUSR));
            // A file of another user with mode 0744 counts as a program through its owner's X bit,
            // then fails here because this user lacks X.
            if (access(p.c_str(), enter ? R_OK | X_OK : R_OK) != 0)
                _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool EnterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first so that setting the two new ones keeps the rest.
    bool up = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    up = up && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    close(s);
    return up;
}
