// The main window as a user meets it, against plm-server: input goes to
// the window as the window system delivers it (the widget under the
// pointer gets it), and what the user reads is taken from the window's
// backing store, that is the pixels the real sequence of repaints left.
#include "AltButtons.h"
#include "ClientThread.h"
#include "Counters64.h"
#include "DataGrids.h"
#include "DialogRecorder.h"
#include "DockingToolbars.h"
#include "ExtIniFiles.h"
#include "FindCourse.h"
#include "Geometry.h"
#include "GroupView.h"
#include "Main.h"
#include "Memos.h"
#include "Profiles.h"
#include "RuleView.h"
#include "ServerProfile.h"
#include "SideBars.h"
#include "StatusBars.h"
#include "Timers.h"
#include "Toolbars.h"

#include <QMdiArea>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// The pixels of r (Qt coordinates of w) as the window's backing store holds
// them now.
QImage onScreen(QWidget *w, const QRect &r)
{
    QWidget *top = w->window();
    const QPoint p = w->mapTo(top, r.topLeft());
    return top->screen()->grabWindow(top->winId(), p.x(), p.y(), r.width(), r.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// The same area painted afresh.
QImage freshlyPainted(QWidget *w, const QRect &r)
{
    return w->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect qtRect(const QWidget *w, const TRect &r)
{
    return ToQtRect(r, w->height());
}

class UserSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        ProfilesInit();
        FindCourseInit();
        HomeDir = dir.path() + u'/';
        ASSERT_TRUE(QFile::link(QStringLiteral(PLM_PLUGIN_DIR), HomeDir + QStringLiteral("PLUGINS")));
        writeServerProfile(0, "Demo", server);
    }

    void TearDown() override
    {
        closeClient();
        FindCourseExit();
        ProfilesExit();
    }

    // A key of the profile before the client opens it.
    void setProfileKey(const QString &key, const QString &value)
    {
        TExtIniFile ini(ProfileFileName(0));
        ini.WriteString("profile", key, value);
    }

    // Starts the client as the program does: the default profile opens at
    // the first idle moment, the groups and the first figures arrive.
    void openClient()
    {
        form = std::make_unique<TFormMain>();
        FormMain = form.get();
        form->resize(900, 600);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(waitFor([] { return CurrentProfile->Number == 0; })) << "the default profile";
        ASSERT_TRUE(waitFor([&] { return form->GroupsSideBar->Tabs().Count() == 3; })) << "the group list";
        ASSERT_TRUE(waitFor([&] { return form->FindGroupWindow(0) && form->FindGroupWindow(0)->isVisible(); }));
        ASSERT_TRUE(waitFor([&] { return form->StatusBar->Panel(2).Text.size() > 3; }))
            << "the first statistics: the period is known";
        settle();
    }

    // Closes the main window as the user does; the profile is saved.
    void closeClient()
    {
        if (!form)
            return;
        form->close();
        form.reset();
        FormMain = nullptr;
        FreeClient();
    }

    // Serves what is pending: deferred repaints and layouts.
    static void settle() { waitFor([] { return false; }, 50); }

    QWindow *window() const { return form->windowHandle(); }
    QPoint inWindow(QWidget *w, QPoint p) const { return w->mapTo(form.get(), p); }

    // A primary-button drag in the main window from one point to another.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window(), (from + to) / 2);
        QTest::mouseMove(window(), to);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
        settle();
    }
    void click(QPoint at)
    {
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        settle();
    }

    ServerProcess server;
    QTemporaryDir dir;
    DialogRecorder dialogs;
    std::unique_ptr<TFormMain> form;
};

} // namespace

TEST_F(UserSession, TheSideBarPageAfterNewFiguresLooksAsIfFreshlyPainted)
{
    openClient();
    TSideBar *bar = form->GroupsSideBar;
    ASSERT_EQ(bar->Select(), 0);
    const int group = int(bar->Tabs().Objects(0));
    // The figures of the open page after each reply.
    std::vector<QString> figures;
    const TNotifyEvent statistics = Client->OnStatistics;
    Client->OnStatistics = [&, statistics](TObject *s) {
        statistics(s);
        figures.push_back(FormatSpeed(Client->GroupSpeed(group)) + " " + FormatBytes(Client->GroupSent(group)) +
                          " " + FormatBytes(Client->GroupReceived(group)));
    };
    ASSERT_TRUE(waitFor([&] { return figures.size() >= 2 && figures[figures.size() - 2] != figures.back(); }, 15000))
        << "two replies with other figures";
    settle();
    const QRect page = qtRect(bar, bar->PageRect());
    EXPECT_EQ(onScreen(bar, page), freshlyPainted(bar, page));
}

TEST_F(UserSession, TheCountdownAfterALostLinkShowsFiveBeforeItsFirstTick)
{
    setProfileKey("reconnect", "1");
    openClient();
    TStatusBar *status = form->StatusBar;
    const QRect panel = qtRect(status, InflateRect(status->PanelRect(0), -1, -1));
    int ticks = 0;
    QImage shown, five;
    const TNotifyEvent tick = form->TimerReconnect->OnTimer;
    form->TimerReconnect->OnTimer = [&, tick](TObject *s) {
        if (ticks++ == 0) {
            shown = onScreen(status, panel);
            five = freshlyPainted(status, panel);   // the figure 5, painted afresh
        }
        tick(s);
    };
    server.stop(SIGKILL);
    ASSERT_TRUE(waitFor([&] { return ticks > 0; }, 10000)) << "a countdown";
    EXPECT_EQ(status->Panel(3).Text, "Data receive error: Reconnect after 5 sec.");
    int inked = 0;
    for (int y = 0; y < five.height(); ++y)
        for (int x = 0; x < five.width(); ++x)
            inked += (five.pixel(x, y) & 0xFFFFFF) != 0xCCCCCC;
    EXPECT_GT(inked, 0) << "the reference shows a figure";
    EXPECT_EQ(shown, five) << "the user saw 5 during the first second";
}
