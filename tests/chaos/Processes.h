#pragma once
// The programs a chaos run starts (X server, window manager, plm-server, the
// client): started as children that die with the driver, watched without
// blocking, and signalled by their process id only.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildSpec {
    std::vector<std::string> Argv;
    std::vector<std::string> Env;   // "NAME=value", added to the driver's environment
    std::string Dir;                // working folder; empty: the driver's
    std::string Log;                // standard output and error go here (appended); empty: /dev/null
    int OutPipe = -1;               // when >= 0: standard output goes to this descriptor instead
    int KeepFd = -1;                // one more descriptor the child keeps open
    uid_t Uid = uid_t(-1);          // when set: the child runs as this user (and its group)
    gid_t Gid = gid_t(-1);
};

// Starts the child; throws std::runtime_error when it cannot.
pid_t StartChild(const ChildSpec &spec);

// How a child ended.
struct ChildEnd {
    bool Signalled = false;
    int Code = 0;   // the exit code, or the signal
    std::string Text() const;
};

// The end of the child, when it has ended (reaped); nothing while it runs.
std::optional<ChildEnd> ChildEnded(pid_t pid);

// Sends sig to the child; ignores a child that is already gone.
void SignalChild(pid_t pid, int sig);

// Ends the child: SIGTERM, then SIGKILL after graceMs; reaps it.
std::optional<ChildEnd> StopChild(pid_t pid, int graceMs);

// Reads one line from fd within timeoutMs; nothing on a timeout or end of file.
std::optional<std::string> ReadLine(int fd, int timeoutMs);

// True when user uid (group gid) may read every one of paths, and enter or
// run those that are folders or programs.
bool UserCanReach(uid_t uid, gid_t gid, const std::vector<std::string> &paths);

// Milliseconds on a steady clock.
long long NowMs();
void SleepMs(int ms);

// A private network namespace with its loopback up, for the driver and
// everything it starts; false where the system does not allow it.
bool EnterPrivateNetwork();
