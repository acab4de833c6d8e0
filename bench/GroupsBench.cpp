// The whole client against plm-server --groups N --courses 2: how long a
// group list of N groups takes from the reply's hand-off to the end of
// ClientGroups and to the window answering events again (a posted event
// delivered), and how long closing the client takes with N group windows,
// first on a fresh profile and then, in a second session, with nothing
// changed. Each size runs in a child process of its own under a time limit;
// a size that runs out of time is printed as "> N s". Each figure stands
// beside its anchor: the figure of 100 groups scaled linearly to the size.
// Usage: groups_bench [GROUPS...]   (default 100 1000 10000)
//        groups_bench --case GROUPS  (one size, figures on stdout)
#include "Application.h"
#include "ClientThread.h"
#include "Dialogs.h"
#include "ExtIniFiles.h"
#include "FindCourse.h"
#include "Main.h"
#include "Profiles.h"
#include "ServerProcess.h"
#include "SideBars.h"
#include "StringLists.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every box is answered at once (and named on stderr), so that nothing
// waits for a user.
class NoBoxes : public TDialogSeam {
public:
    int MessageBox(TMsgKind, const QString &title, const QString &text) override
    {
        std::fprintf(stderr, "groups_bench: box %s: %s\n", qPrintable(title), qPrintable(text));
        return mrOk;
    }
};

// Receives the event posted at the end of ClientGroups: the event loop has
// served everything that was posted before it.
class Marker : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        delivered = clock.nsecsElapsed();
        return true;
    }
    QElapsedTimer clock;
    qint64 delivered = -1;
};

bool serveUntil(const std::function<bool()> &done, int seconds)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < seconds * 1000LL)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void writeProfile(const ServerProcess &server)
{
    TExtIniFile ini(ProfileFileName(0));
    ini.WriteString("profile", "name", "Bench");
    ini.WriteString("profile", "address", QString::fromStdString(server.address()));
    ini.WriteInteger("profile", "port", server.port());
    ini.WriteInteger("profile", "scaletime", 1);
    ini.WriteInteger("profile", "updatetime", 1);
    ini.WriteBool("profile", "default", true);
}

// One session: the client starts, takes in the group list and is closed.
// Prints "take N handler answer" and "close N kind seconds".
bool session(int groups, const char *kind, bool printTake, bool closeToo)
{
    auto *form = new TFormMain();
    FormMain = form;
    form->resize(900, 600);
    form->show();
    form->activateWindow();
    Marker marker;
    marker.clock.start();
    qint64 start = -1, handlerEnd = -1;
    const TNotifyEvent groupsHandler = Client->OnGroups;
    Client->OnGroups = [&](TObject *s) {
        start = marker.clock.nsecsElapsed();
        groupsHandler(s);
        handlerEnd = marker.clock.nsecsElapsed();
        QCoreApplication::postEvent(&marker, new QEvent(QEvent::User));
    };
    const bool in = serveUntil([&] { return marker.delivered >= 0; }, 3600);
    if (!in || form->GroupsSideBar->Tabs().Count() != groups) {
        std::fprintf(stderr, "groups_bench: the group list of %d groups did not arrive\n", groups);
        delete form;
        return false;
    }
    if (printTake)
        std::printf("take %d %.6f %.6f\n", groups, double(handlerEnd - start) / 1e9,
                    double(marker.delivered - start) / 1e9);
    std::fflush(stdout);
    // the first figures, so that the windows close as a user closes them
    serveUntil([] { return false; }, 1);
    if (closeToo) {
        QElapsedTimer t;
        t.start();
        form->close();
        std::printf("close %d %s %.6f\n", groups, kind, double(t.nsecsElapsed()) / 1e9);
        std::fflush(stdout);
    } else {
        form->close();
    }
    delete form;
    FormMain = nullptr;
    FreeClient();
    return true;
}

int runCase(int argc, char **argv, int groups)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    ExtIniFilesInit();
    ProfilesInit();
    FindCourseInit();
    ServerProcess server({"--groups", std::to_string(groups), "--courses", "2"});
    if (!server.running()) {
        std::fprintf(stderr, "groups_bench: plm-server did not start\n");
        return 1;
    }
    NoBoxes boxes;
    SetDialogSeam(&boxes);
    QTemporaryDir home;
    HomeDir = home.path() + u'/';
    QFile::link(QStringLiteral(PLM_PLUGIN_DIR), HomeDir + QStringLiteral("PLUGINS"));
    writeProfile(server);
    const bool closes = groups <= 1000;
    bool ok = session(groups, "fresh", true, closes);
    if (ok && closes)
        ok = session(groups, "unchanged", false, true);
    FindCourseExit();
    ProfilesExit();
    SetDialogSeam(nullptr);
    return ok ? 0 : 1;
}

struct Figures {
    std::optional<double> handler, answer;
    std::map<std::string, double> close;
    bool timedOut = false;
};

// Runs one size in a child process, at most limit seconds.
Figures runChild(const char *self, int groups, int limit)
{
    Figures f;
    int out[2];
    if (::pipe(out) != 0)
        return f;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);   // with its plm-server: a child out of time goes with it
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const std::string n = std::to_string(groups);
        ::execl(self, self, "--case", n.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
    std::string text;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            f.timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        char buf[512];
        const ssize_t got = ::read(out[0], buf, sizeof buf);
        if (got <= 0)
            break;
        text.append(buf, size_t(got));
    }
    ::close(out[0]);
    if (f.timedOut)
        ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        int n = 0;
        double a = 0, b = 0;
        char kind[32];
        if (std::sscanf(line.c_str(), "take %d %lf %lf", &n, &a, &b) == 3) {
            f.handler = a;
            f.answer = b;
        } else if (std::sscanf(line.c_str(), "close %d %31s %lf", &n, kind, &a) == 3) {
            f.close[kind] = a;
        }
    }
    return f;
}

std::string seconds(const std::optional<double> &v, bool timedOut, int limit)
{
    char buf[64];
    if (v)
        std::snprintf(buf, sizeof buf, "%9.3f s", *v);
    else if (timedOut)
        std::snprintf(buf, sizeof buf, "    > %d s", limit);
    else
        std::snprintf(buf, sizeof buf, "%11s", "failed");
    return buf;
}

// "anchor 10 x 100 groups 0.150 s, ratio 0.80"
std::string beside(const std::optional<double> &v, const std::optional<double> &base, int scale)
{
    if (!base || scale <= 1)
        return {};
    char buf[128];
    const double anchor = *base * scale;
    if (v)
        std::snprintf(buf, sizeof buf, "   anchor %d x 100 = %7.3f s, ratio %6.2f", scale, anchor, *v / anchor);
    else
        std::snprintf(buf, sizeof buf, "   anchor %d x 100 = %7.3f s, ratio      -", scale, anchor);
    return buf;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0)
        return runCase(argc, argv, std::atoi(argv[2]));
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100, 1000, 10000};
    const int limit = 120;
    std::map<int, Figures> all;
    for (int n : sizes)
        all[n] = runChild(argv[0], n, limit);
    const auto of100 = [&](auto pick) -> std::optional<double> {
        const auto it = all.find(100);
        return it == all.end() ? std::nullopt : pick(it->second);
    };
    std::printf("Taking in a group list (plm-server --groups N --courses 2), from the reply's hand-off\n");
    std::printf("  goals: 1000 groups within 10 x 100 groups and 1 s, 10000 groups within 10 s\n");
    for (int n : sizes) {
        const Figures &f = all[n];
        const std::string handler = seconds(f.handler, f.timedOut, limit);
        const std::string answer = seconds(f.answer, f.timedOut, limit);
        std::printf("  %6d groups: end of ClientGroups %s%s\n", n, handler.c_str(),
                    beside(f.handler, of100([](const Figures &x) { return x.handler; }), n / 100).c_str());
        std::printf("  %6d groups: answering again     %s%s\n", n, answer.c_str(),
                    beside(f.answer, of100([](const Figures &x) { return x.answer; }), n / 100).c_str());
    }
    std::printf("Closing the client with N group windows\n");
    std::printf("  goals: 1000 windows within 1 s fresh, 0.3 s unchanged\n");
    for (int n : sizes) {
        if (n > 1000)
            continue;
        const Figures &f = all[n];
        for (const char *kind : {"fresh", "unchanged"}) {
            const auto pick = [kind](const Figures &x) -> std::optional<double> {
                const auto it = x.close.find(kind);
                return it == x.close.end() ? std::nullopt : std::optional<double>(it->second);
            };
            const std::string s = seconds(pick(f), f.timedOut, limit);
            std::printf("  %6d windows, %-9s %s%s\n", n, kind, s.c_str(), beside(pick(f), of100(pick), n / 100).c_str());
        }
    }
    return 0;
}
