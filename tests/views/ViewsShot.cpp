// Pictures of a group window and of a graph pop-up with figures from a real
// plm-server, for a look by eye:
//   views_shot [GROUP.png [GRAPH.png]]   (default /tmp/group-window.png, /tmp/graph.png)
#include "Application.h"
#include "ClientThread.h"
#include "GraphView.h"
#include "GroupView.h"
#include "Profiles.h"
#include "ServerProcess.h"
#include "Threads.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

bool serveUntil(const std::function<bool()> &pred, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0. Between tests the loop keeps serving this thread, because the callbacks that
    // change the condition would otherwise get no chance to run.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        CheckSynchronize(5);
        QCoreApplication::processEvents();
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    const QString groupOut = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/group-window.png");
    const QString graphOut = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/graph.png");

    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("views.conf"));
    {
        // The inner scope destroys the QFile, which flushes and closes it before the server is
        // started on it.
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write("group \"Office\"\n"
                "course \"mail\" 2000000\ncourse \"backup\" 6000000\ncourse \"web\" 3000000\n"
                "course \"printer\" 40000\ncourse \"sensor\" -1\ncourse \"idle\" 0\n"
                "group \"Lab\"\ncourse \"bench\" 500000\n");
    }
    ServerProcess server({"--config", config.toStdString(), "--seed", "7"});
    if (!server.running()) {
        std::fprintf(stderr, "plm-server did not start\n");
        return 1;
    }
    ProfilesInit();
    // Set before the profile is opened, with the trailing slash, so that HomeDir already names the
    // temporary directory.
    HomeDir = home.path() + u'/';
    CurrentProfile->OpenProfile(1);

    auto client = std::make_unique<TClient>();
    Client = client.get();
    client->SetServerAddress(QStringLiteral("127.0.0.1"));
    client->ServerPort = server.port();
    client->ScaleSeconds = 30;
    client->PointCount = 32;
    int replies = 0;
    bool groups = false;
    // Both handlers are in place before Connect, so an early group list is not missed.
    client->OnGroups = [&](TObject *) { groups = true; };
    client->OnStatistics = [&](TObject *) { ++replies; };
    client->Connect();
    if (!serveUntil([&] { return groups; }, 10000)) {
        std::fprintf(stderr, "no group list\n");
        return 1;
    }
    // Twelve samples at least 900 ms apart cover some 11 of the 30 seconds on the graph's scale. A
    // reply that takes longer than 5 seconds is skipped and the loop goes on.
    for (int i = 0; i < 12; ++i) {
        const int before = replies;
        client->RequestStatistics();
        serveUntil([&] { return replies > before; }, 5000);
        QTest::qWait(900);
    }

    TMdiArea area;
    area.resize(640, 420);
    area.show();
    auto *form = new TFormGroup();   // frees itself when it closes
    // The group number has to be set before SetWindowed, whose set-up reads the title, the course
    // count and the profile section by it.
    form->Tag = 0;
    area.AddChild(form);
    form->SetWindowed(true);
    form->move(10, 10);
    form->DataGridGroup->SelectRow(form->DataGridGroup->Count() - 1);
    form->RefreshData();
    QTest::qWait(200);
    area.grab().toImage().save(groupOut);

    ShowGraph(100, 400, 0, form->DataGridGroup->SelectedRow());
    QTest::qWait(200);
    // The pop-up closes itself when it loses the focus, so it may be gone after the wait.
    if (FormGraph)
        FormGraph->grab().toImage().save(graphOut);
    ShowGraph(100, 400, 0, -1);
    QTest::qWait(200);
    if (FormGraph) {
        QString groupGraph = graphOut;
        // /tmp/graph.png gives /tmp/graph-group.png.
        groupGraph.replace(QStringLiteral(".png"), QStringLiteral("-group.png"));
        FormGraph->grab().toImage().save(groupGraph);
        FormGraph->close();
    }
    form->close();
    // Closing writes the form's settings and schedules its deletion; the wait lets that deletion
    // happen while the link and the profile still exist.
    QTest::qWait(50);
    client->Disconnect();
    Client = nullptr;
    client.reset();
    CurrentProfile->OpenProfile(-1);
    ProfilesExit();
    return 0;
}
