// Runs the whole client against a plm-server of its own with three groups,
// waits for the statistics and saves a picture of the main window:
// MainScreenshots <windowed.png> [<embedded.png> [<help window.png>]]. Run it under xvfb-run to
// look at the layout. The windowed picture, with the group windows tiled
// and a few seconds of load graph, is the one in the README:
// QT_QPA_PLATFORM=offscreen build/tests/main_screenshots docs/pelmaro.png
#include "Application.h"
#include "ClientThread.h"
#include "Dialogs.h"
#include "ExtIniFiles.h"
#include "GroupView.h"
#include "HelpWindows.h"
#include "Main.h"
#include "Profiles.h"
#include "ServerProfile.h"
#include "SideBars.h"
#include "StringLists.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

namespace {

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
    writeServerProfile(0, "Demo", server);
    TExtIniFile(ProfileFileName(0)).WriteInteger("profile", "sidebarsize", 180);   // the figures at their length
    auto form = std::make_unique<TFormMain>();
    FormMain = form.get();
    form->resize(1360, 720);
    form->show();
    waitFor([&] { return CurrentProfile->Number >= 0; }, 3000);
    if (CurrentProfile->Number < 0)
        CurrentProfile->OpenProfile(0);
    waitFor([&] { return form->GroupsSideBar->Tabs().Count() >= 3; }, 5000);
    form->CommandMessage(cmTile, 0);
    pause(8000);   // a few refreshes: the load graphs get some history
    // flat colours: 256 of them keep the picture as it is and the file small
    form->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
        .save(QString::fromLocal8Bit(argv[1]));
    if (argc > 2) {
        form->CommandMessage(cmGroupMaximized, 0);
        form->GroupsSideBar->SetSelect(1);
        pause(1500);
        form->grab().save(QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 3) {
        THelpWindow help(QStringLiteral(PLM_HELP_FILE));
        help.ShowPanel(30201);
        pause(300);
        help.grab().save(QString::fromLocal8Bit(argv[3]));
    }
    form->close();
    form.reset();
    FreeClient();
    ProfilesExit();
    return 0;
}
