// The whole client against plm-server at scale: how long the window thread's
// event loop is blocked by each statistics reply (100 x 1,000 and
// 300 x 1,000 courses, update time 2 s), and the start-up to the first
// figures at 100 x 1,000. Each figure is printed beside its goal and beside a
// floor measured in the same run against the same server, with both ratios:
// - block per reply: the floor is the library alone reading the bytes sent
//   of every course once and sorting each group's courses by them, what a
//   re-sort of every table cannot do without;
// - start-up: the floor is the library alone connecting, taking the group
//   list and the first statistics reply.
// The event loop is watched by a 1 ms probe timer; its longest gap between
// the start of one reply's handler and the next is that reply's block. The
// start-up runs from the creation of the main window until the first reply
// has been handled and a group table painted since it arrived. A fresh home
// folder holds one default profile (update time 2 s, scale time 30 minutes)
// and the plug-ins; the window is 1280 x 860 on Qt's offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
//
//   statistics_bench [REPLIES]    (default 10 replies per scale)
#include "Application.h"
#include "ClientThread.h"
#include "DataGrids.h"
#include "ExtIniFiles.h"
#include "Main.h"
#include "Profiles.h"
#include "Replies.h"
#include "ServerProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

constexpr int UpdateSeconds = 2;
constexpr int ScaleMinutes = 30;
constexpr int PointCount = ScaleMinutes * 60 / UpdateSeconds + 2;

void writeProfile(const ServerProcess &server)
{
    TExtIniFile ini(ProfileFileName(0));
    ini.WriteString("profile", "name", "Bench");
    ini.WriteString("profile", "address", QString::fromStdString(server.address()));
    ini.WriteInteger("profile", "port", server.port());
    ini.WriteInteger("profile", "scaletime", ScaleMinutes);
    ini.WriteInteger("profile", "updatetime", UpdateSeconds);
    ini.WriteBool("profile", "default", true);
}

bool serveUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    // the probe's timer wakes the wait every millisecond
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Watches the window thread: a 1 ms timer whose longest gap is recorded per
// period; a period begins with each statistics reply. It also notes when the
// first reply has been handled and a group table painted since it arrived:
// the first figures are on the screen.
class Probe : public QObject {
public:
    Probe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_last = Clock::now();
        m_timer.start();
        qApp->installEventFilter(this);
    }
    ~Probe() override { qApp->removeEventFilter(this); }

    void replyBegins()
    {
        const auto now = Clock::now();
        closePeriod(now);
        m_periodOpen = true;
        m_longest = 0;
        if (replies++ == 0)
            m_firstReply = now;
    }
    void replyEnded()
    {
        if (replies == 1)
            m_firstHandled = true;
    }
    void finish() { closePeriod(Clock::now()); }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && replies > 0 && !m_tablePainted && dynamic_cast<TDataGrid *>(watched))
            m_tablePainted = true;
        return false;
    }

    int replies = 0;
    std::vector<double> blocks;   // per reply, ms
    std::optional<Clock::time_point> firstFigures;

private:
    void tick()
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, msSince(m_last, now));
        m_last = now;
        if (m_firstHandled && m_tablePainted && !firstFigures)
            firstFigures = now;
    }
    void closePeriod(Clock::time_point now)
    {
        if (!m_periodOpen)
            return;
        m_longest = std::max(m_longest, msSince(m_last, now));
        blocks.push_back(m_longest);
    }

    QTimer m_timer;
    Clock::time_point m_last;
    Clock::time_point m_firstReply;
    double m_longest = 0;
    bool m_periodOpen = false;
    bool m_firstHandled = false;
    bool m_tablePainted = false;
};

struct ClientRun {
    bool ok = false;
    double startupMs = 0;
    std::vector<double> blocks;
};

// Starts the main window with the default profile of the server, takes
// `replies` statistics replies after the first and closes it.
ClientRun runClient(const ServerProcess &server, int replies)
{
    ClientRun run;
    QTemporaryDir home;
    HomeDir = home.path() + u'/';
    QFile::link(QStringLiteral(PLM_PLUGIN_DIR), HomeDir + QStringLiteral("PLUGINS"));
    writeProfile(server);

    const auto start = Clock::now();
    auto form = std::make_unique<TFormMain>();
    FormMain = form.get();
    form->resize(1280, 860);
    form->show();
    Probe probe;
    if (Client) {
        TNotifyEvent handler = Client->OnStatistics;
        Client->OnStatistics = [&probe, handler](TObject *Sender) {
            probe.replyBegins();
            if (handler)
                handler(Sender);
            probe.replyEnded();
        };
    }
    // The profile opens at the first idle turn of an active window; a
    // platform without activation gets it opened here.
    serveUntil([] { return CurrentProfile->Number >= 0; }, 1000);
    if (CurrentProfile->Number < 0)
        CurrentProfile->OpenProfile(0);

    const int perReply = UpdateSeconds * 1000 + 30000;   // only catches a stalled link
    run.ok = serveUntil([&] { return probe.firstFigures.has_value(); }, perReply) &&
             serveUntil([&] { return probe.replies > replies + 1; }, perReply * (replies + 1));
    probe.finish();
    if (probe.firstFigures)
        run.startupMs = msSince(start, *probe.firstFigures);
    // reply 0 belongs to the start-up; the last period is cut short
    if (probe.blocks.size() > 2)
        run.blocks.assign(probe.blocks.begin() + 1, probe.blocks.end() - 1);
    form->close();
    form.reset();
    FreeClient();
    return run;
}

struct Floor {
    bool ok = false;
    double startupMs = 0;   // connect, group list, first statistics
    double resortMs = 0;    // read and sort every course once (best of five)
};

Floor measureFloor(const ServerProcess &server)
{
    Floor f;
    const auto start = Clock::now();
    const PlmHandle h = PlmCreate();
    f.ok = PlmConnect(h, server.address().c_str(), server.port(), PointCount) == 0 &&
           waitForReply(h, PLM_REPLY_GROUPS, 60000) == 0 && PlmSend(h, "STAT") == 0 &&
           waitForReply(h, PLM_REPLY_STATISTICS, 60000) == 0;
    f.startupMs = msSince(start, Clock::now());
    if (f.ok) {
        const int32_t groups = PlmGroupCount(h);
        std::vector<uint64_t> sent;
        std::vector<int32_t> order;
        double best = 1e300;
        for (int round = 0; round < 5; ++round) {
            const auto t = Clock::now();
            for (int32_t g = 0; g < groups; ++g) {
                int32_t courses = 0;
                PlmGroup(h, g, &courses);
                sent.resize(size_t(courses));
                for (int32_t c = 0; c < courses; ++c) {
                    PlmCounter64 s{}, r{};
                    int32_t ss = 0, rs = 0;
                    PlmCourse(h, g, c, &s, &r, &ss, &rs);
                    sent[size_t(c)] = uint64_t(s.High) << 32 | s.Low;
                }
                order.resize(size_t(courses));
                std::iota(order.rbegin(), order.rend(), 0);
                std::stable_sort(order.begin(), order.end(),
                                 [&](int32_t a, int32_t b) { return sent[size_t(a)] < sent[size_t(b)]; });
            }
            best = std::min(best, msSince(t, Clock::now()));
        }
        f.resortMs = best;
    }
    PlmDisconnect(h);
    PlmDestroy(h);
    return f;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int replies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    ExtIniFilesInit();
    ProfilesInit();

    struct Scale {
        int groups, courses;
        double blockGoalMs;
        bool startup;
    };
    const Scale scales[] = {{100, 1000, 20, true}, {300, 1000, 50, false}};
    bool ok = true;
    for (const Scale &s : scales) {
        ServerProcess server({"--groups", std::to_string(s.groups), "--courses", std::to_string(s.courses)});
        if (!server.running()) {
            std::fprintf(stderr, "%s did not start\n", serverProgram());
            return 1;
        }
        const ClientRun run = runClient(server, replies);
        const Floor floor = measureFloor(server);
        if (!run.ok || !floor.ok || run.blocks.empty()) {
            std::printf("%d x %d: no figures (client %s, floor %s)\n", s.groups, s.courses,
                        run.ok ? "ok" : "failed", floor.ok ? "ok" : "failed");
            ok = false;
            continue;
        }
        const double worst = *std::max_element(run.blocks.begin(), run.blocks.end());
        std::printf("event loop's longest block per statistics reply at %d x %d (%zu replies, update time %d s): "
                    "worst %.1f ms, median %.1f ms; goal %.0f ms, ratio %.2f; floor (read and sort every course "
                    "once) %.1f ms, ratio %.1f\n",
                    s.groups, s.courses, run.blocks.size(), UpdateSeconds, worst, median(run.blocks),
                    s.blockGoalMs, worst / s.blockGoalMs, floor.resortMs, worst / floor.resortMs);
        if (s.startup)
            std::printf("start-up to the first figures at %d x %d: %.0f ms; goal 500 ms, ratio %.2f; floor "
                        "(the library alone: connect, group list, first statistics) %.0f ms, ratio %.1f\n",
                        s.groups, s.courses, run.startupMs, run.startupMs / 500.0, floor.startupMs,
                        run.startupMs / floor.startupMs);
        std::fflush(stdout);
    }
    ProfilesExit();
    return ok ? 0 : 1;
}
