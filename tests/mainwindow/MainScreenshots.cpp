// Runs the whole client against a plm-server of its own with three groups,
// waits for the statistics and saves a picture of the main window:
// MainScreenshots <windowed.png> [<embedded.png>]. Run it under xvfb-run to
// look at the layout.
#include "Application.h"
#include "ClientThread.h"
#include "Dialogs.h"
#include "ExtIniFiles.h"
#include "Main.h"
#include "Profiles.h"
#include "ServerProcess.h"
#include "SideBars.h"
#include "StringLists.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    ServerProcess server({"--groups", "3", "--courses", "12"});
    if (!server.running()) {
        std::fprintf(stderr, "no server\n");
        return 1;
    }
    QTemporaryDir dir;
    ProfilesInit();
    HomeDir = dir.path() + u'/';
    QFile::link(QStringLiteral(PLM_PLUGIN_DIR), HomeDir + QStringLiteral("PLUGINS"));
    {
        TExtIniFile ini(ProfileFileName(0));
        ini.WriteString("profile", "name", "Demo");
        ini.WriteString("profile", "address", QString::fromStdString(server.address()));
        ini.WriteInteger("profile", "port", server.port());
        ini.WriteInteger("profile", "scaletime", 1);
        ini.WriteInteger("profile", "updatetime", 1);
        ini.WriteBool("profile", "default", true);
    }
    auto form = std::make_unique<TFormMain>();
    FormMain = form.get();
    form->resize(900, 600);
    form->show();
    waitFor([&] { return CurrentProfile->Number >= 0; }, 3000);
    if (CurrentProfile->Number < 0)
        CurrentProfile->OpenProfile(0);
    waitFor([&] { return form->GroupsSideBar->Tabs().Count() >= 3; }, 5000);
    pause(3500);   // a few refreshes
    form->grab().save(QString::fromLocal8Bit(argv[1]));
    if (argc > 2) {
        form->CommandMessage(cmGroupMaximized, 0);
        form->GroupsSideBar->SetSelect(1);
        pause(1500);
        form->grab().save(QString::fromLocal8Bit(argv[2]));
    }
    form->close();
    form.reset();
    FreeClient();
    ProfilesExit();
    return 0;
}
