// The whole client against plm-server on a free port: the profile opens, the
// groups arrive as tabs and windows, the statistics come round on the
// refresh timer, and the end saves the profile.
#include "AltButtons.h"
#include "ClientThread.h"
#include "DialogRecorder.h"
#include "ExtIniFiles.h"
#include "FindCourse.h"
#include "GroupView.h"
#include "Main.h"
#include "Profiles.h"
#include "ServerProfile.h"
#include "SideBars.h"
#include "StatusBars.h"
#include "StringLists.h"
#include "Timers.h"

#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>


// Follows one session from the stored profile to the saved one. The waits come in the order in
// which the client gets there: profile, group tabs, link state, then a second statistics reply.
TEST(MainWindowServer, ConnectsShowsTheGroupsRefreshesAndSavesAtTheEnd)
{
    ServerProcess server({"--groups", "3", "--courses", "5"});
    ASSERT_TRUE(server.running());
    QTemporaryDir dir;
    ProfilesInit();
    FindCourseInit();
    HomeDir = dir.path() + u'/';
    writeServerProfile(7, "Local", server);
    DialogRecorder dialogs;   // message 42: no converters here
    auto form = std::make_unique<TFormMain>();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(waitFor([] { return CurrentProfile->Number == 7; })) << "the default profile at the first idle moment";
    EXPECT_EQ(form->windowTitle(), "Pelmaro Client (Local)");
    ASSERT_TRUE(waitFor([&] { return form->GroupsSideBar->Tabs().Count() == 3; }));
    // The done event follows the group list in a hand-off of its own.
    EXPECT_TRUE(waitFor([&] {
        return form->StatusBar->Panel(3).Text == "Connection is active" && form->StatusIcon == 0;
    })) << form->StatusBar->Panel(3).Text.toStdString() << ", icon " << form->StatusIcon;
    for (int g = 0; g < 3; ++g)
        EXPECT_NE(form->FindGroupWindow(g), nullptr) << g;
    // The period text stands in for a reply counter: once it differs from this copy, a later reply
    // has been shown.
    const QString firstPeriod = form->StatusBar->Panel(2).Text;
    ASSERT_TRUE(waitFor([&] { return form->StatusBar->Panel(2).Text != firstPeriod; }, 4000))
        << "a statistics reply one interval later";
    EXPECT_TRUE(form->TimerRefresh->Running());

    form->close();
    // Closing the window has to end the link by itself, before the form is destroyed.
    EXPECT_EQ(Client, nullptr);
    // The file is read only after the close, since the tab order is expected to be written there,
    // one entry for each of the three groups.
    TExtIniFile ini(ProfileFileName(7));
    TStringList order;
    ini.ReadSectionValues("taborder", order);
    EXPECT_EQ(order.Count(), 3);
    form.reset();
    FindCourseExit();
    ProfilesExit();
}

// A listener that takes the connection and never answers: the connect is
// still under way when the user presses Disconnect.
TEST(MainWindowServer, DisconnectDuringAConnectLeavesTheLinkShownAsDisconnected)
{
    // Nothing calls accept: the system completes the TCP handshake from the listen backlog, so the
    // client gets its connection and then waits for an answer in vain.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the zeroed address is 0, so bind picks a free one; getsockname below reads it
    // back for the profile.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), len), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
    QTemporaryDir dir;
    ProfilesInit();
    FindCourseInit();
    HomeDir = dir.path() + u'/';
    {
        TExtIniFile ini(ProfileFileName(3));
        ini.WriteString("profile", "name", "Silent");
        ini.WriteString("profile", "address", "127.0.0.1");
        ini.WriteInteger("profile", "port", ntohs(a.sin_port));
        ini.WriteBool("profile", "default", true);
    }
    DialogRecorder dialogs;
    auto form = std::make_unique<TFormMain>();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(waitFor([] { return CurrentProfile->Number == 3; }));
    // The progress timer runs while a connect is under way, so it marks both the start here and
    // the end after Disconnect.
    ASSERT_TRUE(waitFor([&] { return form->TimerProgress->Running(); }));
    EXPECT_EQ(form->StatusBar->Panel(3).Text, "Connecting to server...");

    // The condition never holds, so this just lets 300 ms pass and the connect get well under way.
    waitFor([] { return false; }, 300);
    form->CommandMessage(cmDisconnect, 0);
    ASSERT_TRUE(waitFor([&] { return !form->TimerProgress->Running(); }, 3000)) << "the connect ends";
    // Leaves time for a late message from the ended connect, which could otherwise overwrite the
    // text after the check.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(form->StatusBar->Panel(3).Text, "Disconnected.");
    EXPECT_EQ(form->StatusIcon, 3);
    EXPECT_TRUE(form->BtnDisconnect->Down());

    form->close();
    form.reset();
    FindCourseExit();
    ProfilesExit();
    // The listener stays open to the end, so the connect cannot have ended because the other side
    // closed it.
    close(fd);
}
