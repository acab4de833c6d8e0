// The chaos run: plm-server and the whole client on a private X display
// with a window manager, driven for a given time by random user input sent
// to whatever lies under a random point of a random visible window of the
// client, while the server is now and then killed, stopped and restarted.
// It never calls into the client: it sees the client's windows through the
// X server, talks to it only through input events, the window manager's
// ping and close requests, and reads its settings files and its standard
// error. It fails on a crash, a sanitizer report, an error that reached the
// application's error handler, a hang (the event loop does not answer a
// ping for several seconds) or a settings file that no longer reads back.
//
//   chaos --seconds N --seed S --bin DIR [--work DIR] [--hang-seconds N]
//         [--suppressions FILE] [--keep]
//
// The run works in a folder pelmaro-chaos-XXXXXX of its own, made in /tmp or
// in the --work folder, and removes it after a passing run unless --keep.
//
// DIR holds pelmaro, plm-server, PLUGINS/ and plm.hlp (the sanitizer build's
// bin folder). Exit code 0: passed; 1: failed; 77: DIR has no client.

#include "ChaosRandom.h"
#include "Display.h"
#include "IniCheck.h"
#include "Processes.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    int Seconds = 60;
    uint64_t Seed = 1;
    std::string Bin;
    std::string Work;
    std::string Suppressions = PLM_CHAOS_SUPPRESSIONS;
    int HangSeconds = 10;
    bool Keep = false;
};

volatile std::sig_atomic_t g_interrupted = 0;

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Texts in a client's log that mean a fault: the sanitizers' reports, an
// error that reached the application's handler, the C library's heap checks.
const char *const FaultMarks[] = {
    "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "AddressSanitizer:DEADLYSIGNAL", "runtime error:",
    "pelmaro: uncaught error", "double free or corruption", "terminate called", "free(): invalid",
};

const char *const OpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><titleLayout>NLMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <menu><file>none</file></menu>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
    <keybind key="A-Tab"><action name="NextWindow"><dialog>no</dialog></action></keybind>
  </keyboard>
  <mouse>
    <dragThreshold>2</dragThreshold>
    <doubleClickTime>400</doubleClickTime>
    <context name="Frame">
      <mousebind button="A-Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Titlebar Top Right Bottom Left TLCorner TRCorner BRCorner BLCorner">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Top"><mousebind button="Left" action="Drag"><action name="Resize"><edge>top</edge></action></mousebind></context>
    <context name="Left"><mousebind button="Left" action="Drag"><action name="Resize"><edge>left</edge></action></mousebind></context>
    <context name="Right"><mousebind button="Left" action="Drag"><action name="Resize"><edge>right</edge></action></mousebind></context>
    <context name="Bottom"><mousebind button="Left" action="Drag"><action name="Resize"><edge>bottom</edge></action></mousebind></context>
    <context name="TLCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="TRCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="BLCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="BRCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
    <context name="Maximize">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// One run: owns every program it starts (they end with it), draws every
// decision from its seeded generator, and keeps the first fault it meets;
// Run() gives 0 when none was met.
class ChaosRun {
public:
    explicit ChaosRun(Options options) : o(std::move(options)), rnd(o.Seed) {}
    ~ChaosRun() { stopAll(); }

    int Run();

private:
    // ---- the programs ----
    void prepareWork();
    void startDisplay();
    void startManager();
    bool startServer();
    void startClient();
    void stopAll();
    bool serverListens();

    // ---- watching ----
    void watchClient();
    void scanClientLog();
    void checkSettings();
    void waitForAnswer();
    void fail(const std::string &why);
    const ShownWindow *mainWindow(const std::vector<ShownWindow> &windows) const;

    // ---- faults ----
    void serverTick(const std::vector<ShownWindow> &windows);
    void serverFault();

    // ---- input ----
    void act(const std::vector<ShownWindow> &windows);
    void answerModal(const ShownWindow &modal);
    void pointIn(const ShownWindow &w, int &x, int &y);
    void note(const std::string &what);
    void endClient();

    Options o;
    ChaosRandom rnd;
    XDisplay x;

    std::string work, home, displayName;
    bool privateNetwork = false;
    uid_t clientUid = uid_t(-1);
    gid_t clientGid = gid_t(-1);
    int port = 5460;

    pid_t xvfb = 0, wm = 0, server = 0, client = 0;
    enum class ServerState { Running, Stopped, Down } serverState = ServerState::Down;
    long long serverDueAt = 0;   // when a stopped server continues or a dead one starts again
    long long nextFaultAt = 0;
    long long lastFaultAt = 0;

    const long long runStartedAt = NowMs();
    std::string clientLog;
    std::streamoff logOffset = 0;
    long long clientStartedAt = 0;
    long long lastWindowAt = 0;

    unsigned long pingStamp = 0;
    long long longestWait = 0;       // the longest the event loop took to answer
    std::string longestWaitAfter;    // the last action or event before it

    Window modalSeen = 0;
    long long modalDueAt = 0;

    // A window other than the main one that became active: the user may
    // stop and look at it for a while.
    Window secondarySeen = 0;
    long long lookUntil = 0;

    long long nextSettingsCheck = 0;

    int serverStarts = 0;
    int actions = 0, kills = 0, stops = 0, restarts = 0, clientStarts = 0, answers = 0, settingsChecks = 0;
    std::deque<std::string> recent;
    std::ofstream actionLog;
    std::string failure;
};

void ChaosRun::note(const std::string &what)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8.3f ", double(NowMs() - runStartedAt) / 1000.0);
    const std::string line = std::to_string(actions) + " " + stamp + what;
    recent.push_back(line);
    if (recent.size() > 40)
        recent.pop_front();
    if (actionLog)
        actionLog << line << '\n';
}

void ChaosRun::fail(const std::string &why)
{
    if (failure.empty())
        failure = why;
}

// ---- The programs ------------------------------------------------------------------

void ChaosRun::prepareWork()
{
    // A folder of its own, made here, inside --work when given: that is the
    // only folder a passing run removes again.
    std::string pattern = (o.Work.empty() ? std::string("/tmp") : o.Work) + "/pelmaro-chaos-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a work folder in " + pattern.substr(0, pattern.rfind('/')));
    work = pattern;
    home = work + "/home";
    mkdir(home.c_str(), 0755);
    const std::string user = work + "/user";
    mkdir(user.c_str(), 0700);
    actionLog.open(work + "/actions.log");

    // The client runs as an unprivileged user when the driver is root: a
    // random walk through the save dialog must not write where it pleases.
    if (geteuid() == 0) {
        if (const passwd *p = getpwnam("nobody")) {
            std::vector<std::string> needs = {o.Bin + "/pelmaro", o.Bin + "/PLUGINS", o.Bin + "/plm.hlp"};
            if (!o.Suppressions.empty())
                needs.push_back(o.Suppressions);
            if (UserCanReach(p->pw_uid, p->pw_gid, needs)) {
                clientUid = p->pw_uid;
                clientGid = p->pw_gid;
            } else {
                std::printf("chaos: the user nobody cannot reach %s: the client runs as root\n", o.Bin.c_str());
            }
        }
    }

    symlink((o.Bin + "/PLUGINS").c_str(), (home + "/PLUGINS").c_str());
    symlink((o.Bin + "/plm.hlp").c_str(), (home + "/plm.hlp").c_str());
    auto profile = [&](const char *file, const char *name, int reconnect, bool isDefault) {
        std::ostringstream s;
        s << "[profile]\nname=" << name << "\naddress=127.0.0.1\nport=" << port << "\nreconnect=" << reconnect
          << "\nscaletime=10\nupdatetime=2\n";
        if (isDefault)
            s << "default=1\n";
        writeFile(home + "/" + file, s.str());
    };
    // The default profile reports a lost link in a box; the other one
    // reconnects after it.
    profile("00000000.INI", "Boxes", 0, true);
    profile("00000001.INI", "Reconnect", 1, false);
    if (clientUid != uid_t(-1))
        for (const std::string &p : {work, home, user, home + "/00000000.INI", home + "/00000001.INI"})
            if (chown(p.c_str(), clientUid, clientGid) != 0)
                throw std::runtime_error("cannot hand " + p + " to the client's user");
}

void ChaosRun::startDisplay()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    ChildSpec s;
    s.Argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
              "-noreset"};
    s.KeepFd = fds[1];
    s.Log = work + "/xvfb.log";
    xvfb = StartChild(s);
    close(fds[1]);
    const auto line = ReadLine(fds[0], 30000);
    close(fds[0]);
    if (!line || line->empty())
        throw std::runtime_error("Xvfb did not start (see " + s.Log + ")");
    displayName = ":" + *line;
    const long long end = NowMs() + 10000;
    while (!x.Open(displayName)) {
        if (NowMs() > end)
            throw std::runtime_error("cannot open display " + displayName);
        SleepMs(50);
    }
}

void ChaosRun::startManager()
{
    writeFile(work + "/openbox.xml", OpenboxConfig);
    ChildSpec s;
    s.Argv = {"openbox", "--config-file", work + "/openbox.xml"};
    s.Env = {"DISPLAY=" + displayName, "HOME=" + work};
    s.Log = work + "/openbox.log";
    wm = StartChild(s);
    const long long end = NowMs() + 20000;
    while (!x.ManagerRunning()) {
        if (NowMs() > end || ChildEnded(wm))
            throw std::runtime_error("openbox did not start (see " + s.Log + ")");
        SleepMs(50);
    }
}

bool ChaosRun::serverListens()
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

bool ChaosRun::startServer()
{
    ChildSpec s;
    // At first enough courses to fill the group windows with rows; a
    // server that starts again may serve other groups: the client meets a
    // group list of another length after a reconnect.
    int groups = 5, courses = 40;
    if (serverStarts++ > 0 && rnd.chance(0.4)) {
        groups = rnd.between(1, 7);
        courses = rnd.between(1, 60);
    }
    s.Argv = {o.Bin + "/plm-server", "--port", std::to_string(port), "--seed", std::to_string(o.Seed),
              "--groups", std::to_string(groups), "--courses", std::to_string(courses)};
    s.Log = work + "/server.log";
    s.Env = {"ASAN_OPTIONS=detect_leaks=0"};
    server = StartChild(s);
    const long long end = NowMs() + 20000;
    while (NowMs() < end) {
        if (auto e = ChildEnded(server)) {
            server = 0;
            serverState = ServerState::Down;
            return false;
        }
        // the driver's probe connection is seen by the server as a client
        // that came and went
        if (serverListens()) {
            serverState = ServerState::Running;
            note("server up: " + std::to_string(groups) + " groups of " + std::to_string(courses) + " courses");
            return true;
        }
        SleepMs(50);
    }
    StopChild(server, 1000);
    server = 0;
    serverState = ServerState::Down;
    return false;
}

void ChaosRun::startClient()
{
    ++clientStarts;
    clientLog = work + "/client-" + std::to_string(clientStarts) + ".log";
    logOffset = 0;
    ChildSpec s;
    s.Argv = {o.Bin + "/pelmaro"};
    s.Dir = work + "/user";
    s.Log = clientLog;
    s.Uid = clientUid;
    s.Gid = clientGid;
    std::string lsan = "LSAN_OPTIONS=print_suppressions=0";
    if (!o.Suppressions.empty())
        lsan += ":suppressions=" + o.Suppressions;
    s.Env = {"DISPLAY=" + displayName,
             "PLMHOME=" + home + "/",
             "QT_QPA_PLATFORM=xcb",
             "HOME=" + work + "/user",
             "XDG_RUNTIME_DIR=" + work + "/user",
             "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=0",
             lsan,
             "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"};
    client = StartChild(s);
    clientStartedAt = NowMs();
    lastWindowAt = clientStartedAt;
    modalSeen = 0;
    note("client started, process " + std::to_string(client) + " (" + clientLog + ")");
}

void ChaosRun::stopAll()
{
    if (client)
        StopChild(client, 3000);
    if (server)
        StopChild(server, 2000);
    x.Close();   // before its server goes
    if (wm)
        StopChild(wm, 2000);
    if (xvfb)
        StopChild(xvfb, 2000);
    client = server = wm = xvfb = 0;
}

// ---- Watching -------------------------------------------------------------------

void ChaosRun::scanClientLog()
{
    std::ifstream in(clientLog, std::ios::binary);
    if (!in)
        return;
    in.seekg(logOffset);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof())
            break;   // a line still being written: read it whole next time
        logOffset = in.tellg();
        for (const char *mark : FaultMarks)
            if (line.find(mark) != std::string::npos)
                fail("the client reported: " + line);
    }
}

void ChaosRun::watchClient()
{
    scanClientLog();
    if (!client)
        return;
    if (auto e = ChildEnded(client)) {
        client = 0;
        SleepMs(100);
        scanClientLog();
        // the log's last line may lack its line end
        std::ifstream in(clientLog, std::ios::binary);
        in.seekg(logOffset);
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char *mark : FaultMarks)
            if (rest.find(mark) != std::string::npos)
                fail("the client reported: " + rest.substr(0, 300));
        note("client ended: " + e->Text());
        if (e->Signalled || e->Code != 0)
            fail("the client ended: " + e->Text());
    }
}

void ChaosRun::checkSettings()
{
    ++settingsChecks;
    for (const std::string &f : CheckIniFolder(home))
        fail("settings file " + f);
}

const ShownWindow *ChaosRun::mainWindow(const std::vector<ShownWindow> &windows) const
{
    const ShownWindow *best = nullptr;
    for (const ShownWindow &w : windows)
        if (!w.Popup && w.Title.rfind("Pelmaro Client", 0) == 0)
            best = &w;
    return best;
}

// Pings the client's main window and waits until its event loop has
// handled everything sent before: input never runs ahead of the client, and
// a loop that stops answering is a hang.
void ChaosRun::waitForAnswer()
{
    const long long start = NowMs();
    long long lastPing = 0;
    const unsigned long wanted = ++pingStamp;
    while (client && failure.empty() && !g_interrupted) {
        if (x.Poll() >= wanted) {
            const long long waited = NowMs() - start;
            if (waited > longestWait) {
                longestWait = waited;
                longestWaitAfter = recent.empty() ? std::string() : recent.back();
            }
            return;
        }
        const long long now = NowMs();
        if (now - lastPing >= 1000) {
            // again to the window there is now: a window may have gone
            const std::vector<ShownWindow> windows = x.WindowsOf(client);
            if (const ShownWindow *m = mainWindow(windows)) {
                x.Ping(m->Client, wanted);
                lastPing = now;
            } else if (now - start > 1000) {
                return;   // no main window (starting or ending): nothing to ask
            }
        }
        if (now - start > o.HangSeconds * 1000LL) {
            const std::string stacks = work + "/hang-stacks.txt";
            if (system(("gdb --version >/dev/null 2>&1 && gdb -p " + std::to_string(client) +
                        " -batch -ex 'thread apply all bt' >" + stacks + " 2>&1")
                           .c_str()) == 0)
                fail("hang: the client's event loop did not answer for " + std::to_string(o.HangSeconds) +
                     " s (stacks in " + stacks + ")");
            else
                fail("hang: the client's event loop did not answer for " + std::to_string(o.HangSeconds) + " s");
            return;
        }
        watchClient();
        SleepMs(5);
    }
}

// ---- Server faults ---------------------------------------------------------------

void ChaosRun::serverFault()
{
    lastFaultAt = NowMs();
    nextFaultAt = lastFaultAt + rnd.between(3000, 12000);
    switch (rnd.weighted({4, 4, 2})) {
    case 0:
        SignalChild(server, SIGKILL);
        StopChild(server, 1000);
        server = 0;
        serverState = ServerState::Down;
        serverDueAt = NowMs() + rnd.between(300, 6000);
        ++kills;
        note("server killed");
        break;
    case 1:
        SignalChild(server, SIGSTOP);
        serverState = ServerState::Stopped;
        serverDueAt = NowMs() + rnd.between(500, 8000);
        ++stops;
        note("server stopped");
        break;
    default:
        StopChild(server, 3000);
        server = 0;
        ++restarts;
        note("server restarted");
        if (!startServer())
            fail("plm-server did not start again");
        break;
    }
}

void ChaosRun::serverTick(const std::vector<ShownWindow> &windows)
{
    const long long now = NowMs();
    if (serverState == ServerState::Stopped && now >= serverDueAt) {
        SignalChild(server, SIGCONT);
        serverState = ServerState::Running;
        note("server continued");
    } else if (serverState == ServerState::Down && now >= serverDueAt) {
        if (!startServer())
            fail("plm-server did not start again");
        else
            note("server started again");
    }
    if (serverState != ServerState::Running)
        return;
    if (server && ChildEnded(server)) {
        server = 0;
        fail("plm-server ended by itself");
        return;
    }
    // Faults come more often while a short-lived window of the client is
    // the active one or a box is open: a link lost while the user looks at
    // a graph or answers a question.
    bool secondary = false;
    const Window active = x.ActiveWindow();
    const ShownWindow *m = mainWindow(windows);
    for (const ShownWindow &w : windows)
        if (w.Client == active && (!m || w.Client != m->Client))
            secondary = true;
    const bool due = now >= nextFaultAt || (secondary && now - lastFaultAt > 1500 && rnd.chance(0.3));
    if (due)
        serverFault();
    if (secondary && active != secondarySeen) {
        secondarySeen = active;
        if (rnd.chance(0.6))
            lookUntil = now + rnd.between(800, 3000);
    } else if (!secondary) {
        secondarySeen = 0;
        lookUntil = 0;
    }
}

// ---- Input ---------------------------------------------------------------------------

void ChaosRun::pointIn(const ShownWindow &w, int &px, int &py)
{
    const int left = std::max(w.X, 0), top = std::max(w.Y, 0);
    const int right = std::min(w.X + w.W, x.ScreenWidth()) - 1;
    const int bottom = std::min(w.Y + w.H, x.ScreenHeight()) - 1;
    px = rnd.between(left, std::max(left, right));
    py = rnd.between(top, std::max(top, bottom));
    // The menu bar and the tool bar of a big window are small targets:
    // aim there now and then.
    if (!w.Popup && w.H > 200 && rnd.chance(0.2))
        py = rnd.between(top, std::min(bottom, top + 90));
}

const std::vector<std::string> &plainKeys()
{
    static const std::vector<std::string> keys = {
        "Tab", "shift+Tab", "Return", "Escape", "space", "Up", "Down", "Left", "Right", "Home", "End", "Prior",
        "Next", "Delete", "BackSpace", "F1", "Insert", "a", "m", "1", "shift+Down", "shift+Up", "ctrl+Home"};
    return keys;
}

const std::vector<std::string> &shortcuts()
{
    static const std::vector<std::string> keys = {
        "ctrl+f", "ctrl+l", "ctrl+s", "ctrl+a", "ctrl+c", "ctrl+z", "ctrl+Tab", "ctrl+F4", "ctrl+F6",
        "alt+c", "alt+g", "alt+w", "alt+h", "alt+a", "alt+d", "alt+e", "alt+l", "alt+n", "alt+o", "alt+p",
        "alt+r", "alt+s", "alt+t", "alt+u", "alt+Tab", "F10", "shift+F10"};
    return keys;
}

std::string randomText(ChaosRandom &rnd)
{
    static const std::string chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .:-_/*?";
    std::string t;
    const int n = rnd.between(1, 14);
    for (int i = 0; i < n; ++i)
        t += chars[size_t(rnd.between(0, int(chars.size()) - 1))];
    return t;
}

void ChaosRun::answerModal(const ShownWindow &modal)
{
    ++answers;
    int px = 0, py = 0;
    switch (rnd.weighted({5, 4, 2, 3, 3, 3, 1})) {
    case 0:
        x.Chord("Return");
        note("answer '" + modal.Title + "': Return");
        break;
    case 1:
        x.Chord("Escape");
        note("answer '" + modal.Title + "': Escape");
        break;
    case 2:
        x.Chord("space");
        note("answer '" + modal.Title + "': space");
        break;
    case 3: {
        const int tabs = rnd.between(1, 6);
        for (int i = 0; i < tabs; ++i)
            x.Chord("Tab");
        x.Chord("space");
        note("answer '" + modal.Title + "': " + std::to_string(tabs) + " x Tab, space");
        break;
    }
    case 4: {
        static const std::vector<std::string> letters = {"c", "a", "h", "s", "d", "l", "u", "y", "n", "o"};
        const std::string k = "alt+" + rnd.pick(letters);
        x.Chord(k);
        note("answer '" + modal.Title + "': " + k);
        break;
    }
    case 5:
        // the row of buttons along the bottom
        px = rnd.between(modal.X + 4, modal.X + std::max(modal.W - 4, 5));
        py = rnd.between(modal.Y + std::max(modal.H - 45, 0), modal.Y + std::max(modal.H - 6, 1));
        x.MoveTo(px, py);
        x.Click(1);
        note("answer '" + modal.Title + "': click at " + std::to_string(px) + "," + std::to_string(py));
        break;
    default:
        x.Chord("alt+F4");
        note("answer '" + modal.Title + "': alt+F4");
        break;
    }
}

void ChaosRun::act(const std::vector<ShownWindow> &windows)
{
    // A box or dialog: input goes mostly to it, and after a short random
    // wait it is answered with a random button.
    const ShownWindow *modal = nullptr;
    for (const ShownWindow &w : windows)
        if (w.Modal)
            modal = &w;
    const long long now = NowMs();
    if (modal) {
        if (modal->Client != modalSeen) {
            modalSeen = modal->Client;
            modalDueAt = now + rnd.between(100, 1500);
            note("box or dialog '" + modal->Title + "'");
        }
        if (now >= modalDueAt) {
            answerModal(*modal);
            modalDueAt = now + rnd.between(300, 1500);
            return;
        }
    } else {
        modalSeen = 0;
    }

    const ShownWindow *target = nullptr;
    if (modal && rnd.chance(0.7)) {
        target = modal;
    } else {
        std::vector<int> weights;
        for (const ShownWindow &w : windows)
            weights.push_back(w.Popup ? 3 : 1);
        target = &windows[rnd.weighted(weights)];
    }
    int px, py;
    pointIn(*target, px, py);
    const std::string where = " on '" + target->Title + "' at " + std::to_string(px) + "," + std::to_string(py);
    ++actions;
    switch (rnd.weighted({22, 16, 8, 8, 6, 12, 12, 10, 3, 3, 1})) {
    case 0:
        x.MoveTo(px, py);
        x.Click(1);
        note("click" + where);
        break;
    case 1:
        x.MoveTo(px, py);
        x.Click(3);
        note("right click" + where);
        break;
    case 2:
        x.MoveTo(px, py);
        x.Click(1);
        x.Click(1);
        note("double click" + where);
        break;
    case 3: {
        int qx, qy;
        pointIn(*target, qx, qy);
        if (rnd.chance(0.3)) {   // a short drag, as on an edge or a column border
            qx = px + rnd.between(-40, 40);
            qy = py + rnd.between(-40, 40);
        }
        const int button = rnd.chance(0.85) ? 1 : 3;
        x.MoveTo(px, py);
        x.Button(button, true);
        const int steps = rnd.between(2, 8);
        for (int i = 1; i <= steps; ++i) {
            x.MoveTo(px + (qx - px) * i / steps, py + (qy - py) * i / steps);
            SleepMs(10);
        }
        x.Button(button, false);
        note("drag" + std::string(button == 3 ? " (right)" : "") + where + " to " + std::to_string(qx) + "," +
             std::to_string(qy));
        break;
    }
    case 4: {
        const int button = rnd.chance(0.5) ? 4 : 5;
        const int clicks = rnd.between(1, 4);
        x.MoveTo(px, py);
        for (int i = 0; i < clicks; ++i)
            x.Click(button);
        note(std::string(button == 4 ? "wheel up" : "wheel down") + " x" + std::to_string(clicks) + where);
        break;
    }
    case 5: {
        const std::string k = rnd.pick(plainKeys());
        x.Chord(k);
        note("key " + k);
        break;
    }
    case 6: {
        const std::string k = rnd.pick(shortcuts());
        x.Chord(k);
        note("keys " + k);
        break;
    }
    case 7: {
        const std::string t = randomText(rnd);
        if (rnd.chance(0.5)) {
            x.MoveTo(px, py);
            x.Click(1);
        }
        x.Type(t);
        note("type '" + t + "'" + where);
        break;
    }
    case 8:
        // the profile list, through the Client menu
        x.Chord("alt+c");
        waitForAnswer();
        x.Chord("p");
        note("Client menu, Profiles...");
        break;
    case 9:
        x.Chord("alt+c");
        waitForAnswer();
        x.Chord("c");
        note("Client menu, Connect");
        break;
    default:
        if (rnd.chance(0.3)) {
            x.Chord("alt+F4");
            note("keys alt+F4");
        } else {
            x.Chord("Escape");
            note("key Escape");
        }
        break;
    }
}

// ---- The run ---------------------------------------------------------------------

void ChaosRun::endClient()
{
    // Close the boxes first, then ask the main window to close, as the
    // window manager's close does; the client saves its profile and ends.
    const long long end = NowMs() + 60000;
    long long lastAsk = 0;
    while (client && NowMs() < end && failure.empty()) {
        const std::vector<ShownWindow> windows = x.WindowsOf(client);
        const ShownWindow *modal = nullptr;
        for (const ShownWindow &w : windows)
            if (w.Modal)
                modal = &w;
        if (modal) {
            x.Chord("Escape");
            note("closing: Escape on '" + modal->Title + "'");
        } else if (const ShownWindow *m = mainWindow(windows); m && NowMs() - lastAsk > 5000) {
            x.AskToClose(m->Client);
            lastAsk = NowMs();
            note("closing the main window");
        }
        SleepMs(300);
        watchClient();
    }
    if (client && failure.empty())
        fail("the client did not end within a minute of the close request");
}

int ChaosRun::Run()
{
    if (!exists(o.Bin + "/pelmaro") || !exists(o.Bin + "/plm-server")) {
        std::printf("chaos: no client in %s (build the sanitizer build: cmake --build build --target asan): skipped\n",
                    o.Bin.c_str());
        return 77;
    }
    privateNetwork = EnterPrivateNetwork();
    if (!privateNetwork) {
        // Without a network of its own the run takes a free port.
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        close(s);
    }
    prepareWork();
    std::printf("chaos: seed %llu, %d s, work folder %s%s\n", (unsigned long long)o.Seed, o.Seconds, work.c_str(),
                privateNetwork ? ", private network" : "");
    std::fflush(stdout);
    startDisplay();
    std::printf("chaos: display %s\n", displayName.c_str());
    std::fflush(stdout);
    startManager();
    if (!startServer())
        throw std::runtime_error("plm-server did not start (see " + work + "/server.log)");
    startClient();

    const long long runEnd = NowMs() + o.Seconds * 1000LL;
    nextFaultAt = NowMs() + rnd.between(3000, 12000);
    nextSettingsCheck = NowMs() + 5000;
    while (NowMs() < runEnd && failure.empty() && !g_interrupted) {
        watchClient();
        if (!failure.empty())
            break;
        if (!client) {
            startClient();   // the user closed it: start it again
            continue;
        }
        const std::vector<ShownWindow> windows = x.WindowsOf(client);
        serverTick(windows);
        if (NowMs() >= nextSettingsCheck) {
            checkSettings();
            nextSettingsCheck = NowMs() + 5000;
        }
        if (windows.empty()) {
            if (NowMs() - lastWindowAt > 60000)
                fail("the client shows no window for a minute");
            SleepMs(50);
            continue;
        }
        lastWindowAt = NowMs();
        if (NowMs() < lookUntil && !std::any_of(windows.begin(), windows.end(), [](const ShownWindow &w) {
                return w.Modal;
            })) {
            SleepMs(50);   // the user looks at the window
            continue;
        }
        act(windows);
        waitForAnswer();
        SleepMs(rnd.between(10, 120));
    }
    x.ReleaseAll();
    // A report is written while the client ends: let it finish.
    for (const long long end = NowMs() + 20000; client && !failure.empty() && NowMs() < end;) {
        SleepMs(100);
        watchClient();
    }
    if (serverState == ServerState::Stopped)
        SignalChild(server, SIGCONT);
    if (failure.empty() && !g_interrupted)
        endClient();
    watchClient();
    if (failure.empty())
        checkSettings();

    const std::string result = g_interrupted ? "interrupted" : failure.empty() ? "passed" : "FAILED";
    if (!failure.empty()) {
        std::printf("chaos: %s\nchaos: the last actions (all in %s/actions.log):\n", failure.c_str(), work.c_str());
        for (const std::string &r : recent)
            std::printf("  %s\n", r.c_str());
        std::printf("chaos: the client's log: %s\n", clientLog.c_str());
        std::ifstream in(clientLog);
        int lines = 0;
        for (std::string line; std::getline(in, line) && lines < 400;) {
            bool show = lines > 0;
            for (const char *mark : FaultMarks)
                show = show || line.find(mark) != std::string::npos;
            if (show) {
                std::printf("  | %s\n", line.c_str());
                ++lines;
            }
        }
    }
    std::printf("chaos: the longest answer of the event loop took %lld ms, after: %s\n", longestWait,
                longestWaitAfter.c_str());
    std::printf("chaos: seed %llu, %d s, %d actions, %d server faults (%d kills, %d stops, %d restarts), "
                "%d client starts, %d answers to boxes and dialogs, %d settings checks: %s\n",
                (unsigned long long)o.Seed, o.Seconds, actions, kills + stops + restarts, kills, stops, restarts,
                clientStarts, answers, settingsChecks, result.c_str());
    std::fflush(stdout);
    stopAll();
    if (failure.empty() && !o.Keep && !g_interrupted) {
        std::error_code ignored;
        std::filesystem::remove_all(work, ignored);
    }
    return failure.empty() && !g_interrupted ? 0 : 1;
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--seconds")
            o.Seconds = std::stoi(value());
        else if (a == "--seed")
            o.Seed = std::stoull(value());
        else if (a == "--bin")
            o.Bin = value();
        else if (a == "--work")
            o.Work = value();
        else if (a == "--hang-seconds")
            o.HangSeconds = std::stoi(value());
        else if (a == "--suppressions")
            o.Suppressions = value();
        else if (a == "--keep")
            o.Keep = true;
        else
            throw std::runtime_error("unknown option " + a);
    }
    if (o.Bin.empty())
        throw std::runtime_error("--bin DIR is needed");
    // the client starts in a folder of its own
    if (char *full = realpath(o.Bin.c_str(), nullptr)) {
        o.Bin = full;
        free(full);
    }
    if (!o.Suppressions.empty())
        if (char *full = realpath(o.Suppressions.c_str(), nullptr)) {
            o.Suppressions = full;
            free(full);
        }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    std::signal(SIGTERM, [](int) { g_interrupted = 1; });
    std::signal(SIGPIPE, SIG_IGN);
    try {
        ChaosRun run(parse(argc, argv));
        return run.Run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "chaos: %s\n", e.what());
        return 1;
    }
}
