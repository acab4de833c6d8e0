// The multi-document area and the group windows at scale, in one run:
//  - Qt's bare QMdiArea and our TMdiArea, each adding, showing and first
//    painting N bare child windows;
//  - the whole client against plm-server --groups N --courses 2: how long a
//    group list of N groups takes from the reply's hand-off to the end of
//    ClientGroups and to the window answering events again (a posted event
//    delivered), and how long closing the client takes with N group
//    windows, on a fresh profile and, in a second session, with nothing
//    changed.
// Each case runs in a child process of its own under a time limit; one that
// runs out of time is printed as "> N s". Each figure stands beside its
// anchor (the figure of 100 windows scaled linearly to the size) and the
// ratio to it, and our area's beside Qt's.
// Usage: windows_bench [SIZES...]          (default 100 1000 10000)
//        windows_bench --case KIND SIZE    (KIND qt, area or client; figures on stdout)
#include "Application.h"
#include "ClientThread.h"
#include "Dialogs.h"
#include "ExtIniFiles.h"
#include "FindCourse.h"
#include "Main.h"
#include "MdiAreas.h"
#include "Profiles.h"
#include "ServerProcess.h"
#include "SideBars.h"
#include "StringLists.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int LimitSeconds = 60;

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void serveUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// ---- The areas alone ----------------------------------------------------------------

// Adds, shows, paints and closes n bare child windows; prints "add",
// "show", "paint" and "close" (closing all and freeing them) in seconds.
// Our area, as the client does, adds and shows them in an update bracket.
template <class AddHidden, class Show, class CloseAll>
void areaCase(QWidget &area, int n, AddHidden addHidden, Show show, CloseAll closeAll,
              const std::function<void(bool)> &bracket = {})
{
    area.resize(800, 600);
    area.show();
    serveUntil([] { return false; }, 50);
    QElapsedTimer t;
    t.start();
    if (bracket)
        bracket(true);
    std::vector<QWidget *> children;
    children.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        children.push_back(addHidden());
    std::printf("add %.6f\n", seconds(t));
    std::fflush(stdout);
    t.restart();
    for (QWidget *c : children)
        show(c);
    if (bracket)
        bracket(false);
    std::printf("show %.6f\n", seconds(t));
    std::fflush(stdout);
    t.restart();
    QCoreApplication::processEvents();
    std::printf("paint %.6f\n", seconds(t));
    std::fflush(stdout);
    t.restart();
    closeAll();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        delete *it;
    std::printf("close %.6f\n", seconds(t));
    std::fflush(stdout);
}

int runAreaCase(bool qt, int n)
{
    if (qt) {
        QMdiArea area;
        areaCase(
            area, n,
            [&] {
                auto *w = new QMdiSubWindow();
                w->setWidget(new QWidget());
                w->hide();
                area.addSubWindow(w);
                return w;
            },
            [](QWidget *w) { w->show(); }, [&] { area.closeAllSubWindows(); });
        std::_Exit(0);   // without taking the area down, which is no part of the figures
    }
    TMdiArea area;
    areaCase(
        area, n,
        [&] {
            auto *w = new TMdiChild();
            w->setWidget(new QWidget());
            w->resize(240, 160);
            w->hide();
            area.AddChild(w);
            return w;
        },
        [](QWidget *w) { w->show(); }, [&] { area.CloseAll(); },
        [&](bool begin) {
            if (begin)
                area.BeginUpdate();
            else
                area.EndUpdate();
        });
    std::_Exit(0);
}

// ---- The whole client ---------------------------------------------------------------

// Every box is answered at once (and named on stderr), so that nothing
// waits for a user.
class NoBoxes : public TDialogSeam {
public:
    int MessageBox(TMsgKind, const QString &title, const QString &text) override
    {
        std::fprintf(stderr, "windows_bench: box %s: %s\n", qPrintable(title), qPrintable(text));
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

// One session: the client starts, takes in the group list and, when told,
// is closed. Prints "take-<kind> handler answer" and "close-<kind> seconds".
bool session(int groups, const char *kind, bool closeTimed)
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
    serveUntil([&] { return marker.delivered >= 0; }, 3600 * 1000);
    if (marker.delivered < 0 || form->GroupsSideBar->Tabs().Count() != groups) {
        std::fprintf(stderr, "windows_bench: the group list of %d groups did not arrive\n", groups);
        delete form;
        return false;
    }
    std::printf("take-%s %.6f %.6f\n", kind, double(handlerEnd - start) / 1e9, double(marker.delivered - start) / 1e9);
    std::fflush(stdout);
    if (!closeTimed)
        std::_Exit(0);   // closing that many windows is no part of the figures
    serveUntil([] { return false; }, 1000);   // the first figures, as a user closes it
    QElapsedTimer t;
    t.start();
    form->close();
    std::printf("close-%s %.6f\n", kind, seconds(t));
    std::fflush(stdout);
    delete form;
    FormMain = nullptr;
    FreeClient();
    return true;
}

int runClientCase(int groups)
{
    ExtIniFilesInit();
    ProfilesInit();
    FindCourseInit();
    ServerProcess server({"--groups", std::to_string(groups), "--courses", "2"});
    if (!server.running()) {
        std::fprintf(stderr, "windows_bench: plm-server did not start\n");
        return 1;
    }
    NoBoxes boxes;
    SetDialogSeam(&boxes);
    QTemporaryDir home;
    HomeDir = home.path() + u'/';
    QFile::link(QStringLiteral(PLM_PLUGIN_DIR), HomeDir + QStringLiteral("PLUGINS"));
    writeProfile(server);
    const bool closes = groups <= 1000;
    bool ok = session(groups, "fresh", closes);
    if (ok && closes)
        ok = session(groups, "unchanged", true);
    FindCourseExit();
    ProfilesExit();
    SetDialogSeam(nullptr);
    return ok ? 0 : 1;
}

// ---- The parent: every case in a child, the table --------------------------------

// What a child printed, by key; timedOut when it ran out of time.
struct Figures {
    std::map<std::string, std::vector<double>> values;
    bool timedOut = false;
    std::optional<double> get(const std::string &key, size_t i = 0) const
    {
        const auto it = values.find(key);
        if (it == values.end() || it->second.size() <= i)
            return std::nullopt;
        return it->second[i];
    }
};

Figures runChild(const char *self, const std::string &kind, int size, int limit)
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
        const std::string n = std::to_string(size);
        ::execl(self, self, "--case", kind.c_str(), n.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
    std::string text;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            f.timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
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
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        double v;
        while (words >> v)
            f.values[key].push_back(v);
    }
    return f;
}

std::string figure(const std::optional<double> &v, bool timedOut, int limit)
{
    char buf[64];
    if (v)
        std::snprintf(buf, sizeof buf, "%9.3f s", *v);
    else if (timedOut)
        std::snprintf(buf, sizeof buf, "%11s", ("> " + std::to_string(limit) + " s").c_str());
    else
        std::snprintf(buf, sizeof buf, "%11s", "failed");
    return buf;
}

// "   anchor 10 x 100 =   0.150 s, ratio   0.80"
std::string beside(const std::optional<double> &v, const std::optional<double> &of100, int size)
{
    const int scale = size / 100;
    if (!of100 || scale <= 1)
        return {};
    char buf[128];
    const double anchor = *of100 * scale;
    if (v)
        std::snprintf(buf, sizeof buf, "   anchor %3d x 100 = %8.3f s, ratio %6.2f", scale, anchor, *v / anchor);
    else
        std::snprintf(buf, sizeof buf, "   anchor %3d x 100 = %8.3f s, ratio  > %4.1f", scale, anchor,
                      LimitSeconds / anchor);
    return buf;
}

std::optional<double> sum(const Figures &f, std::initializer_list<const char *> keys)
{
    double s = 0;
    for (const char *k : keys) {
        const auto v = f.get(k);
        if (!v)
            return std::nullopt;
        s += *v;
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--case") == 0) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        TApplication app(argc, argv);
        QApplication::setFont(QFont("DejaVu Sans", 9));
        const std::string kind = argv[2];
        const int size = std::atoi(argv[3]);
        if (kind == "client")
            return runClientCase(size);
        return runAreaCase(kind == "qt", size);
    }
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100, 1000, 10000};
    std::map<std::string, std::map<int, Figures>> all;
    for (const char *kind : {"qt", "area", "client"})
        for (int n : sizes)
            all[kind][n] = runChild(argv[0], kind, n, kind == std::string("client") ? 2 * LimitSeconds : LimitSeconds);
    const auto of100 = [&](const std::string &kind, const std::function<std::optional<double>(const Figures &)> &pick)
        -> std::optional<double> {
        const auto it = all[kind].find(100);
        return it == all[kind].end() ? std::nullopt : pick(it->second);
    };

    std::printf("The multi-document area: N bare child windows added, shown and painted; then closed and freed\n");
    for (const char *kind : {"qt", "area"}) {
        const auto total = [](const Figures &f) { return sum(f, {"add", "show", "paint"}); };
        const auto closing = [](const Figures &f) { return f.get("close"); };
        for (int n : sizes) {
            const Figures &f = all[kind][n];
            const Figures &q = all["qt"][n];
            const bool ours = kind == std::string("area");
            const auto besideQt = [&](const std::function<std::optional<double>(const Figures &)> &pick) {
                char buf[64] = "";
                if (ours && pick(f) && pick(q))
                    std::snprintf(buf, sizeof buf, "   beside Qt's: %.4f", *pick(f) / *pick(q));
                else if (ours && pick(f) && q.timedOut)
                    std::snprintf(buf, sizeof buf, "   beside Qt's: < %.4f", *pick(f) / LimitSeconds);
                return std::string(buf);
            };
            const char *name = ours ? "TMdiArea" : "Qt's QMdiArea";
            std::printf("  %-14s %6d: add %s, show %s, in all %s%s%s\n", name, n,
                        figure(f.get("add"), f.timedOut, LimitSeconds).c_str(),
                        figure(f.get("show"), f.timedOut, LimitSeconds).c_str(),
                        figure(total(f), f.timedOut, LimitSeconds).c_str(), beside(total(f), of100(kind, total), n).c_str(),
                        besideQt(total).c_str());
            // a case out of time before its windows were shown never closed them
            const bool closeReached = closing(f) || total(f);
            std::printf("  %-14s %6d: closed and freed %s%s%s\n", name, n,
                        closeReached ? figure(closing(f), f.timedOut, LimitSeconds).c_str() : "not reached",
                        beside(closing(f), of100(kind, closing), n).c_str(), besideQt(closing).c_str());
        }
    }

    std::printf("Taking in a group list (plm-server --groups N --courses 2), from the reply's hand-off\n");
    std::printf("  goals: 1000 groups within 10 x 100 groups and within 1 s, 10000 groups within 10 s\n");
    const int clientLimit = 2 * LimitSeconds;
    for (const char *kind : {"fresh", "unchanged"}) {
        const std::string key = std::string("take-") + kind;
        for (int n : sizes) {
            const Figures &f = all["client"][n];
            if (!f.get(key) && !f.timedOut && std::string(kind) == "unchanged")
                continue;
            const auto handler = [key](const Figures &x) { return x.get(key, 0); };
            const auto answer = [key](const Figures &x) { return x.get(key, 1); };
            const char *profile = std::string(kind) == "fresh" ? "fresh profile" : "every window stored";
            std::printf("  %6d groups, %-19s end of ClientGroups %s%s\n", n, profile,
                        figure(handler(f), f.timedOut, clientLimit).c_str(),
                        beside(handler(f), of100("client", handler), n).c_str());
            std::printf("  %6d groups, %-19s answering again     %s%s\n", n, profile,
                        figure(answer(f), f.timedOut, clientLimit).c_str(),
                        beside(answer(f), of100("client", answer), n).c_str());
        }
    }
    std::printf("Closing the client with N group windows\n");
    std::printf("  goals: 1000 windows within 1 s on a fresh profile, within 0.3 s with nothing changed\n");
    for (int n : sizes) {
        if (n > 1000)
            continue;
        const Figures &f = all["client"][n];
        for (const char *kind : {"fresh", "unchanged"}) {
            const std::string key = std::string("close-") + kind;
            const auto pick = [key](const Figures &x) { return x.get(key); };
            std::printf("  %6d windows, %-9s %s%s\n", n, kind, figure(pick(f), f.timedOut, clientLimit).c_str(),
                        beside(pick(f), of100("client", pick), n).c_str());
        }
    }
    return 0;
}
