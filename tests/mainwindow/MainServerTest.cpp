// The whole client against plm-server on a free port: the profile opens, the
// groups arrive as tabs and windows, the statistics come round on the
// refresh timer, and the end saves the profile.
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
#include <gtest/gtest.h>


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
    EXPECT_EQ(form->StatusBar->Panel(3).Text, "Connection is active");
    EXPECT_EQ(form->StatusIcon, 0);
    for (int g = 0; g < 3; ++g)
        EXPECT_NE(form->FindGroupWindow(g), nullptr) << g;
    const QString firstPeriod = form->StatusBar->Panel(2).Text;
    ASSERT_TRUE(waitFor([&] { return form->StatusBar->Panel(2).Text != firstPeriod; }, 4000))
        << "a statistics reply one interval later";
    EXPECT_TRUE(form->TimerRefresh->Running());

    form->close();
    EXPECT_EQ(Client, nullptr);
    TExtIniFile ini(ProfileFileName(7));
    TStringList order;
    ini.ReadSectionValues("taborder", order);
    EXPECT_EQ(order.Count(), 3);
    form.reset();
    FindCourseExit();
    ProfilesExit();
}
