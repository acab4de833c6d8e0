// The main window as a user meets it, against plm-server: input goes to
// the window as the window system delivers it (the widget under the
// pointer gets it), and what the user reads is taken from the window's
// backing store, that is the pixels the real sequence of repaints left.
#include "AltButtons.h"
#include "ClientSession.h"
#include "ClientThread.h"
#include "Counters64.h"
#include "DataGridFiles.h"
#include "DataGrids.h"
#include "DialogRecorder.h"
#include "DockingToolbars.h"
#include "ExtIniFiles.h"
#include "FindCourse.h"
#include "Geometry.h"
#include "GroupView.h"
#include "IniTestFiles.h"
#include "Main.h"
#include "MdiAreas.h"
#include "PointerInput.h"
#include "Memos.h"
#include "Profiles.h"
#include "RuleView.h"
#include "ScreenPixels.h"
#include "ServerProfile.h"
#include "SideBars.h"
#include "StatusBars.h"
#include "Timers.h"
#include "Toolbars.h"
#include "Windows.h"

#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// The custom widgets give their parts as TRect; the conversion to Qt coordinates needs the height
// of the widget the rectangle belongs to.
QRect qtRect(const QWidget *w, const TRect &r)
{
    return ToQtRect(r, w->height());
}

class UserSession : public ClientSession {
protected:
    void SetUp() override
    {
        ClientSession::SetUp();
        ASSERT_TRUE(QFile::link(QStringLiteral(PLM_PLUGIN_DIR), HomeDir + QStringLiteral("PLUGINS")));
    }

    // Starts the client as the program does: the default profile opens at
    // the first idle moment, the groups and the first figures arrive.
    void openClient(int groups = 3)
    {
        showClient(QSize(900, 600));
        replies = 0;
        const TNotifyEvent statistics = Client->OnStatistics;
        Client->OnStatistics = [this, statistics](TObject *s) {
            statistics(s);
            ++replies;
        };
        waitForTheProfile();
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] { return form->GroupsSideBar->Tabs().Count() == groups; })) << "the group list";
        ASSERT_TRUE(waitFor([&] {
            const TFormGroup *first = form->FindGroupWindow(0);
            return first && first->DataGridGroup->isVisible();
        })) << "the first table shown, in its window or embedded";
        ASSERT_TRUE(waitFor([&] { return replies > 0; })) << "the first statistics";
        settle();
    }

    // Serves what is pending: deferred repaints and layouts.
    static void settle() { waitFor([] { return false; }, 50); }

    // Input sent to the QWindow goes through Qt's own search for the widget under the pointer;
    // sent to a widget directly, it would arrive even if something covered that widget.
    QWindow *window() const { return form->windowHandle(); }
    QPoint inWindow(QWidget *w, QPoint p) const { return w->mapTo(form.get(), p); }

    // A primary-button drag in the main window from one point to another.
    void drag(QPoint from, QPoint to)
    {
        DragInWindow(window(), from, to);
        settle();
    }
    void click(QPoint at)
    {
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        settle();
    }
    // Opens a menu of the menu bar with a click and clicks one of its items
    // (captions as the menus show them, "&" before the underlined letter).
    void chooseFromMenu(const QString &menuCaption, const QString &itemCaption)
    {
        QMenuBar *bar = form->menuBar();
        QAction *menuAction = nullptr;
        for (QAction *a : bar->actions())
            if (a->text() == menuCaption)
                menuAction = a;
        ASSERT_NE(menuAction, nullptr) << menuCaption.toStdString();
        click(inWindow(bar, bar->actionGeometry(menuAction).center()));
        QMenu *menu = menuAction->menu();
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
        QAction *item = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == itemCaption)
                item = a;
        ASSERT_NE(item, nullptr) << itemCaption.toStdString();
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
        settle();
        ASSERT_FALSE(menu->isVisible());
    }
    // A double click on the title bar of a group window, brought to the
    // front first.
    void doubleClickTitle(TFormGroup *w)
    {
        form->ClientArea->SetActiveChild(w);
        const int titleBar = w->widget()->mapTo(w, QPoint(0, 0)).y();
        ASSERT_GT(titleBar, 0);
        const QPoint title = inWindow(w, QPoint(w->width() / 2, titleBar / 2));
        ASSERT_EQ(form->childAt(title), w);
        QTest::mouseDClick(window(), Qt::LeftButton, {}, title);
        settle();
    }
    // The group whose table the user sees in the middle of the client area,
    // -1 when no table is there.
    int groupInFront() const
    {
        TMdiArea *area = form->ClientArea;
        QWidget *at = area->childAt(area->rect().center());
        for (TMdiChild *c : area->Children())
            if (auto *g = qobject_cast<TFormGroup *>(c))
                if (at && (at == g->DataGridGroup || g->DataGridGroup->isAncestorOf(at)))
                    return g->Tag;
        return -1;
    }
    // The group the side bar's open tab names.
    int openTabGroup() const
    {
        const TSideBar *bar = form->GroupsSideBar;
        return int(bar->Tabs().Objects(bar->Select()));
    }
    int activeGroup() const
    {
        const auto *g = qobject_cast<TFormGroup *>(form->ClientArea->ActiveChild());
        return g ? g->Tag : -1;
    }
    // A point inside the header of side bar tab i, in the main window.
    QPoint sideBarHeader(int i) const
    {
        TSideBar *bar = form->GroupsSideBar;
        for (int y = bar->height() - 1; y >= 0; --y)
            if (bar->TabAt(bar->width() / 2, y) == i)
                return inWindow(bar, QPoint(bar->width() / 2, bar->height() - 1 - (y - 3)));
        return {};
    }

    int replies = 0;   // statistics replies since the client started
};

} // namespace

TEST_F(UserSession, TheSideBarPageAfterNewFiguresLooksAsIfFreshlyPainted)
{
    openClient();
    TSideBar *bar = form->GroupsSideBar;
    ASSERT_EQ(bar->Select(), 0);
    // The tab carries its group number as its object, so the test does not rely on tab 0 being
    // group 0.
    const int group = int(bar->Tabs().Objects(0));
    // The figures of the open page after each reply.
    std::vector<QString> figures;
    const TNotifyEvent statistics = Client->OnStatistics;
    Client->OnStatistics = [&, statistics](TObject *s) {
        statistics(s);
        // The figures are kept as formatted text: a change that rounding hides would not alter the
        // page and must not count.
        figures.push_back(FormatSpeed(Client->GroupSpeed(group)) + " " + FormatBytes(Client->GroupSent(group)) +
                          " " + FormatBytes(Client->GroupReceived(group)));
    };
    // Only the last two replies are compared, so at this moment the page has just had to replace
    // one text by another. Equal figures would prove nothing about repainting.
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
    // The rectangle is one pixel smaller on each side, which keeps the panel's border out of the
    // comparison.
    const QRect panel = qtRect(status, InflateRect(status->PanelRect(0), -1, -1));
    int ticks = 0;
    QImage shown, five;
    const TNotifyEvent tick = form->TimerReconnect->OnTimer;
    form->TimerReconnect->OnTimer = [&, tick](TObject *s) {
        // Both pictures are taken at the first tick but before the original handler runs, since
        // that handler moves the countdown on.
        if (ticks++ == 0) {
            shown = onScreen(status, panel);
            five = freshlyPainted(status, panel);   // the figure 5, painted afresh
        }
        tick(s);
    };
    // SIGKILL gives the server no chance to end the link in an orderly way, so the client meets a
    // receive error.
    server.stop(SIGKILL);
    ASSERT_TRUE(waitFor([&] { return ticks > 0; }, 10000)) << "a countdown";
    EXPECT_EQ(status->Panel(3).Text, "Data receive error: Reconnect after 5 sec.");
    // Counts the pixels that differ from the grey background, with the alpha byte masked out. Two
    // blank panels would be equal too, so the comparison below means something only if this is
    // above 0.
    int inked = 0;
    for (int y = 0; y < five.height(); ++y)
        for (int x = 0; x < five.width(); ++x)
            inked += (five.pixel(x, y) & 0xFFFFFF) != 0xCCCCCC;
    EXPECT_GT(inked, 0) << "the reference shows a figure";
    EXPECT_EQ(shown, five) << "the user saw 5 during the first second";
}

TEST_F(UserSession, ADragOnTheSideBarsEdgeSizesItAndTheProfileKeepsTheSize)
{
    openClient();
    TToolbar *bar = form->ToolbarLeft;
    ASSERT_EQ(bar->Size(), 150);
    // A function, not a fixed point, because the edge moves with each drag. At a width of 150 it
    // lies at x = 149 of the bar.
    auto edge = [&] { return inWindow(bar, QPoint(bar->width() - 1, bar->height() / 2)); };
    EXPECT_EQ(form->childAt(edge()), bar) << "the side bar leaves the edge to its tool bar";

    // 150 + 90 gives 240. The list inside is narrower by the grip, which stays free for the next
    // drag.
    drag(edge(), edge() + QPoint(90, 0));
    EXPECT_EQ(bar->Size(), 240);
    EXPECT_EQ(form->GroupsSideBar->width(), 240 - TToolbar::GripSize);
    EXPECT_EQ(form->ClientArea->mapTo(form.get(), QPoint(0, 0)).x(), edge().x() + 1) << "the client area follows";
    // 240 - 200 would be 40, which the lower bound lifts to 150; the next drag then starts from
    // there and gives 210.
    drag(edge(), edge() - QPoint(200, 0));
    EXPECT_EQ(bar->Size(), 150) << "never narrower than 150";
    drag(edge(), edge() + QPoint(60, 0));
    ASSERT_EQ(bar->Size(), 210);

    // The size is looked up in the file between the two sessions, so a failure shows whether
    // saving or loading went wrong.
    closeClient();
    {
        TExtIniFile ini(ProfileFileName(0));
        EXPECT_EQ(ini.ReadInteger("profile", "sidebarsize", 0), 210);
    }
    openClient();
    EXPECT_EQ(form->ToolbarLeft->Size(), 210) << "the next start";
}

namespace {

// The rules plm-server's own configuration holds, by course.
QString builtInRules(const QString &course)
{
    // Only "backup" has rules of its own; the other courses get those of their group. The texts
    // have to match the server's built-in configuration word for word.
    if (course == "backup")
        return "Nightly backup, no limit.\nPlease keep the window 1:00 to 5:00.";
    return "Working hours 8:00 to 18:00.\nMail and web only.";   // the group's
}

} // namespace

TEST_F(UserSession, ADragOnTheRulesPanesInnerEdgeOpensItWithTheChosenCoursesRulesAndNarrowsIt)
{
    openClient();
    TDockingFrame *frame = form->DockingFrameRight;
    // The frame starts closed, with nothing but its grip of 5 to take hold of.
    ASSERT_EQ(frame->Size(), 5);
    TMemo *memo = FormRule->MemoRules;

    // the user picks the second course of "Office"
    TDataGrid *grid = form->FindGroupWindow(0)->DataGridGroup;
    const int rh = grid->RowHeight();
    // One pixel, the heading row, the first row and half of the second: with rows 16 high that is
    // y = 1 + 16 + 16 + 8 = 41.
    click(inWindow(grid, QPoint(20, 1 + rh + rh + rh / 2)));
    ASSERT_EQ(grid->SelectedPos(), 1);
    // The position in the table and the course number are different things, so the name is looked
    // up by SelectedRow and not by the 1 clicked on.
    const QString course = Client->CourseName(0, grid->SelectedRow());
    EXPECT_TRUE(memo->toPlainText().isEmpty()) << "nothing to see in a closed pane";
    // The choice is remembered although the pane is closed; opening it below must bring these
    // rules without another click.
    EXPECT_TRUE(FormRule->Pending);

    auto edge = [&] { return inWindow(frame, QPoint(0, frame->height() / 2)); };
    EXPECT_EQ(form->childAt(edge()), frame) << "the rules tool bar leaves the inner edge to its frame";
    // The frame is at the right, so its inner edge is x = 0 and a drag to the left widens it: 5 +
    // 220 = 225.
    drag(edge(), edge() - QPoint(220, 0));
    EXPECT_EQ(frame->Size(), 225);
    ASSERT_TRUE(waitFor([&] { return memo->toPlainText() == builtInRules(course); }))
        << course.toStdString() << ": " << memo->toPlainText().toStdString();
    EXPECT_TRUE(memo->isVisible());
    EXPECT_GT(memo->width(), 150);
    EXPECT_EQ(FormRule->windowTitle(), "Office: " + course);

    closeClient();
    openClient();
    // The old frame died with the old form. The edge function refers to this variable, so it
    // follows the new one.
    frame = form->DockingFrameRight;
    EXPECT_EQ(frame->Size(), 225) << "the profile keeps the open pane";
    // 225 - 300 would be negative; the width stops at the grip, without which the pane could not
    // be dragged open again.
    drag(edge(), edge() + QPoint(300, 0));
    EXPECT_EQ(frame->Size(), TToolbar::GripSize) << "narrowed to its grip, the edge stays";
    EXPECT_FALSE(FormRule->RulesVisible());
    EXPECT_EQ(form->childAt(edge()), frame);
}

TEST_F(UserSession, AFloatingRulesWindowComesBackWhenTheUserPicksACourse)
{
    setProfileKey("ruleview_docking", "0");
    openClient();
    ASSERT_EQ(FormRule->DockingToolbar->DockingState(), dsFloating);
    ASSERT_TRUE(FormRule->isVisible());
    TDataGrid *grid = form->FindGroupWindow(0)->DataGridGroup;
    const int rh = grid->RowHeight();
    // Two different rows, so the second click is a new choice and not a repeat of the first.
    for (int pos : {0, 2}) {
        SCOPED_TRACE(pos);
        FormRule->close();   // the window's close command
        ASSERT_FALSE(FormRule->isVisible());
        // The click goes to the main window, which is brought back to the front after the close.
        form->activateWindow();
        click(inWindow(grid, QPoint(20, 1 + rh * (pos + 1) + rh / 2)));
        ASSERT_EQ(grid->SelectedPos(), pos);
        // The window has to be there right after the click; only its text may wait for the server.
        EXPECT_TRUE(FormRule->isVisible());
        const QString course = Client->CourseName(0, grid->SelectedRow());
        EXPECT_TRUE(waitFor([&] { return FormRule->MemoRules->toPlainText() == builtInRules(course); }))
            << course.toStdString();
    }
}

TEST_F(UserSession, TileOrCascadeBringsWindowedModeBackFromEmbeddedModeAndTheNextStartKeepsIt)
{
    enum Embedding { DoubleClickOnATitleBar, MaximizeCommand, StoredMode };
    struct Case {
        const char *name;
        Embedding embedding;
        TAltSpeedButton *TFormMain::*button;
    };
    const Case cases[] = {
        {"Tile after a double click on a title bar", DoubleClickOnATitleBar, &TFormMain::BtnTile},
        {"Cascade after Maximize", MaximizeCommand, &TFormMain::BtnCascade},
        {"Tile after a start in embedded mode", StoredMode, &TFormMain::BtnTile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setProfileKey("groupwindowmode", c.embedding == StoredMode ? "0" : "1");
        openClient();
        auto groupWindows = [&] {
            std::vector<TFormGroup *> all;
            for (int g = 0; g < 3; ++g)
                all.push_back(form->FindGroupWindow(g));
            return all;
        };
        if (c.embedding == DoubleClickOnATitleBar) {
            TFormGroup *lab = form->FindGroupWindow(1);
            ASSERT_EQ(lab->widget(), lab->DataGridGroup);
            doubleClickTitle(lab);
        } else if (c.embedding == MaximizeCommand) {
            form->CommandMessage(cmMaximizeAll, 0);
            settle();
        }
        ASSERT_FALSE(form->GroupsWindowed) << "embedded";
        for (TFormGroup *w : groupWindows())
            ASSERT_FALSE(w->isVisible());

        TAltSpeedButton *button = form.get()->*c.button;
        const QPoint at = inWindow(button, button->rect().center());
        ASSERT_EQ(form->childAt(at), button);
        click(at);
        EXPECT_TRUE(form->GroupsWindowed);
        for (TFormGroup *w : groupWindows()) {
            SCOPED_TRACE(w->windowTitle().toStdString());
            EXPECT_TRUE(w->isVisible());
            EXPECT_FALSE(w->isMaximized());
            EXPECT_EQ(w->widget(), w->DataGridGroup) << "the table back in its window";
        }

        closeClient();
        {
            TExtIniFile ini(ProfileFileName(0));
            EXPECT_TRUE(ini.ReadBool("profile", "groupwindowmode", false));
        }
        openClient();
        EXPECT_TRUE(form->GroupsWindowed) << "the next start";
        for (TFormGroup *w : groupWindows())
            EXPECT_TRUE(w->isVisible());
        closeClient();
    }
}

// Cascade, from the tool bar button and from Window > Cascade, in windowed
// and in embedded mode: every window shown, none maximized, each one title
// bar lower and further right than the one below it, each large enough to
// show its table, also when the windows were shrunk to their title bars.
TEST_F(UserSession, CascadeLeavesEveryGroupWindowUsableFromWindowedAndFromEmbeddedMode)
{
    enum From { Windowed, ShrunkWindows, Maximized, DoubleClickedTitle };
    struct Case {
        const char *name;
        From from;
        bool byMenu;
    };
    const Case cases[] = {
        {"button, windowed", Windowed, false},
        {"menu, windows shrunk to their title bars", ShrunkWindows, true},
        {"button, embedded after Maximize", Maximized, false},
        {"menu, embedded after a double click on a title bar", DoubleClickedTitle, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openClient();
        if (c.from == ShrunkWindows)
            for (int g = 0; g < 3; ++g)
                SetWindowBounds(form->FindGroupWindow(g), 10 * g, 10 * g, 102, 28);
        if (c.from == Maximized)
            form->CommandMessage(cmMaximizeAll, 0);
        if (c.from == DoubleClickedTitle)
            doubleClickTitle(form->FindGroupWindow(1));
        ASSERT_EQ(form->GroupsWindowed, c.from == Windowed || c.from == ShrunkWindows);

        if (c.byMenu) {
            chooseFromMenu("&Window", "&Cascade");
        } else {
            const QPoint at = inWindow(form->BtnCascade, form->BtnCascade->rect().center());
            ASSERT_EQ(form->childAt(at), form->BtnCascade);
            click(at);
        }
        EXPECT_TRUE(form->GroupsWindowed);
        const QRect client = form->ClientArea->rect();
        const int step = form->ClientArea->TitleBarHeight();
        const std::vector<TMdiChild *> stacked = form->ClientArea->ChildrenInStackingOrder();
        ASSERT_EQ(stacked.size(), 3u);
        for (size_t i = 0; i < stacked.size(); ++i) {
            TMdiChild *w = stacked[i];
            SCOPED_TRACE(w->windowTitle().toStdString());
            EXPECT_TRUE(w->isVisible());
            EXPECT_FALSE(w->isMaximized());
            EXPECT_TRUE(client.contains(w->geometry()));
            EXPECT_GE(w->width(), client.width() / 3);
            EXPECT_GE(w->height(), client.height() / 3);
            EXPECT_EQ(w->geometry().topLeft(), QPoint(int(i) * step, int(i) * step));
            const QPoint title = inWindow(w, QPoint(w->width() / 2, TMdiChild::BorderWidth() + 2));
            EXPECT_EQ(form->childAt(title), w) << "its title shows";
            auto *g = qobject_cast<TFormGroup *>(w);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->widget(), g->DataGridGroup);
            EXPECT_GT(g->DataGridGroup->height(), 4 * g->DataGridGroup->RowHeight()) << "its table shows rows";
        }
        closeClient();
    }
}

// Embedded, the active window is the one whose table the user sees: Next
// and Previous bring the next and the previous group's table to the front
// in the windows' order, a side bar tab brings its own, and Close closes
// the table in front, after which the next one comes to the front; the
// side bar names the group shown throughout.
TEST_F(UserSession, EmbeddedNextPreviousTabAndCloseActOnTheTableInFront)
{
    openClient();
    doubleClickTitle(form->FindGroupWindow(1));
    ASSERT_FALSE(form->GroupsWindowed);
    struct Step {
        const char *what;
        std::function<void()> act;
        int front;
    };
    const Step steps[] = {
        {"maximized", [] {}, 1},
        {"Next", [&] { chooseFromMenu("&Window", "&Next"); }, 2},
        {"Next again, round to the first", [&] { chooseFromMenu("&Window", "&Next"); }, 0},
        {"Previous", [&] { chooseFromMenu("&Window", "&Previous"); }, 2},
        {"Previous again", [&] { chooseFromMenu("&Window", "&Previous"); }, 1},
        {"the tab of Group 1's neighbour", [&] { click(sideBarHeader(0)); }, 0},
        {"Close", [&] { chooseFromMenu("&Window", "Cl&ose"); }, 1},
        {"Close again", [&] { chooseFromMenu("&Window", "Cl&ose"); }, 2},
    };
    std::vector<int> closed;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const int before = groupInFront();
        s.act();
        settle();
        if (std::string(s.what).rfind("Close", 0) == 0) {
            closed.push_back(before);
            EXPECT_EQ(form->FindGroupWindow(before), nullptr) << "the table that was in front is closed";
        }
        EXPECT_EQ(groupInFront(), s.front);
        EXPECT_EQ(activeGroup(), s.front);
        EXPECT_EQ(openTabGroup(), s.front);
        TFormGroup *front = form->FindGroupWindow(s.front);
        ASSERT_NE(front, nullptr);
        EXPECT_FALSE(front->isVisible()) << "embedded";
        const bool byTab = std::string(s.what).find("tab") != std::string::npos;
        EXPECT_EQ(QApplication::focusWidget(), byTab ? static_cast<QWidget *>(form->GroupsSideBar) : front->DataGridGroup)
            << "the keyboard with the table in front, or with the side bar that chose it";
    }
    EXPECT_EQ(closed, (std::vector<int>{0, 1}));
    EXPECT_EQ(form->ClientArea->ChildCount(), 1);
}

// Tile lays the windows out inside the client area as it is: with a hundred
// groups they cannot all have a useful size side by side and overlap, and
// the main window keeps its place and size.
TEST_F(UserSession, TileWithAHundredGroupsLeavesTheMainWindowWhereItIs)
{
    ServerProcess big({"--groups", "100", "--courses", "2"});
    ASSERT_TRUE(big.running());
    writeServerProfile(0, "Demo", big);
    openClient(100);
    const QRect frame = form->frameGeometry(), inside = form->geometry();
    const QRect client = form->ClientArea->geometry();
    const QPoint at = inWindow(form->BtnTile, form->BtnTile->rect().center());
    ASSERT_EQ(form->childAt(at), form->BtnTile);
    click(at);
    EXPECT_EQ(form->frameGeometry(), frame);
    EXPECT_EQ(form->geometry(), inside);
    EXPECT_EQ(form->ClientArea->geometry(), client);
    for (TMdiChild *w : form->ClientArea->Children()) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(form->ClientArea->rect().contains(w->geometry()));
        const QPoint title = inWindow(w, QPoint(TMdiChild::BorderWidth() + TMdiChild::TitleHeight() + 6,
                                                TMdiChild::BorderWidth() + 2));
        EXPECT_EQ(form->childAt(title), w) << "its title shows";
    }
    closeClient();
}

TEST_F(UserSession, TheFiguresArriveWithTheGroupsNotOneRefreshIntervalLater)
{
    // With 600 seconds between refreshes, a reply within openClient's wait cannot have come from
    // the refresh timer.
    setProfileKey("updatetime", "600");
    openClient();   // waits for the first statistics, a few seconds at most
    // Exactly one: a second reply this early would mean that the figures had been asked for twice.
    EXPECT_EQ(replies, 1);
    EXPECT_GT(CompareCounter64(Client->GroupSent(0), Counter64{}), 0);
    // The profile holds seconds and the timer milliseconds: 600 becomes 600000.
    EXPECT_EQ(form->TimerRefresh->Interval(), 600000);
    EXPECT_TRUE(form->TimerRefresh->Running()) << "the cycle goes on from the first reply";
    EXPECT_TRUE(form->BtnRefresh->isEnabled());
}

TEST_F(UserSession, AMenuItemsHintShowsInTheStatusBarWhileItIsHighlighted)
{
    setProfileKey("updatetime", "600");   // no refresh changes the panel meanwhile
    openClient();
    TStatusBar *status = form->StatusBar;
    const QRect panel = qtRect(status, InflateRect(status->PanelRect(3), -1, -1));
    ASSERT_TRUE(waitFor([&] { return status->Panel(3).Text == "Connection is active"; }));
    settle();
    // The reference for the panel's own text. It is compared as pixels, since the hint is kept
    // apart from the text and Panel(3).Text would not show it.
    const QImage before = onScreen(status, panel);

    // the user opens "Client" and rests the pointer on "Connect"
    QMenuBar *bar = form->menuBar();
    QAction *clientMenu = bar->actions().at(0);
    ASSERT_EQ(clientMenu->menu()->actions().at(0), form->ItemConnect);
    click(inWindow(bar, bar->actionGeometry(clientMenu).center()));
    QMenu *menu = clientMenu->menu();
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    const QPoint item = menu->actionGeometry(form->ItemConnect).center();
    // Two moves, the first 3 pixels to the left, so that the second is a real movement within the
    // item, as from a user's hand.
    QTest::mouseMove(menu->windowHandle(), item - QPoint(3, 0));
    QTest::mouseMove(menu->windowHandle(), item);
    settle();
    EXPECT_EQ(status->PanelHint(3), "Connect to server");
    const QImage hinted = onScreen(status, panel);
    EXPECT_NE(hinted, before);
    // The hint must also have replaced the old text fully, with no remains of it between the
    // letters.
    EXPECT_EQ(hinted, freshlyPainted(status, panel));

    // the next item has no hint: the panel's own text is back
    QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(form->ItemDisconnect).center());
    settle();
    EXPECT_EQ(onScreen(status, panel), before);

    // The hint is brought back first, so that closing the menu has something to clear.
    QTest::mouseMove(menu->windowHandle(), item);
    settle();
    ASSERT_EQ(onScreen(status, panel), hinted);
    QTest::keyClick(menu, Qt::Key_Escape);
    // The first Escape closes the menu; this one takes the keyboard highlight off the menu bar,
    // which could bring a hint of its own.
    QTest::keyClick(bar, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(onScreen(status, panel), before) << "closing the menu brings the text back";
    // The panel's text was never touched: the hint only covered it.
    EXPECT_EQ(status->Panel(3).Text, "Connection is active");
}

// A profile the user may not write (an immutable file when the test runs as
// root), driven through a group list, a tab click, Tile, the close of a
// group window and Exit: every group is shown, one box says that the file
// refused the writes (at the group list when it cannot remove the stored
// tab order, else at the first close), and the file keeps its bytes.
TEST_F(UserSession, AProfileTheUserMayNotWriteStillShowsEveryGroupAndSaysSoOnce)
{
    openClient();
    ASSERT_FALSE(HasFatalFailure());
    closeClient();   // the profile holds a tab order, group sections and window state now
    const QString file = ProfileFileName(0);
    const QByteArray withTabOrder = fileBytes(file);
    ASSERT_TRUE(withTabOrder.contains("[taborder]"));
    QByteArray withoutTabOrder;
    {
        TIniFile ini(file);
        ini.EraseSection("taborder");
        withoutTabOrder = fileBytes(file);
    }
    for (const bool storedOrder : {true, false}) {
        SCOPED_TRACE(storedOrder ? "a stored tab order" : "no stored tab order");
        const QByteArray stored = storedOrder ? withTabOrder : withoutTabOrder;
        putFile(file, stored);
        ReadOnlyPath guard(file);
        if (!guard.active())
            GTEST_SKIP() << "cannot make a file read-only here";
        dialogs.Boxes.clear();
        const size_t saidAtTheGroupList = storedOrder ? 1 : 0;

        openClient();
        ASSERT_FALSE(HasFatalFailure()) << "the client shows the server";
        const TStringList &tabs = form->GroupsSideBar->Tabs();
        ASSERT_EQ(tabs.Count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tabs.Strings(i), Client->GroupName(int(tabs.Objects(i))));
        for (int g = 0; g < 3; ++g) {
            const TFormGroup *w = form->FindGroupWindow(g);
            ASSERT_NE(w, nullptr) << g;
            EXPECT_TRUE(w->isVisible()) << g;
            EXPECT_EQ(w->DataGridGroup->Count(), Client->CourseCount(g)) << g;
        }
        EXPECT_EQ(dialogs.Boxes.size(), saidAtTheGroupList);

        TSideBar *bar = form->GroupsSideBar;
        const QPoint tab = sideBarHeader(2);
        ASSERT_EQ(form->childAt(tab), bar);
        click(tab);
        EXPECT_EQ(bar->Select(), 2);
        EXPECT_EQ(form->ClientArea->ActiveChild(), form->FindGroupWindow(int(bar->Tabs().Objects(2))));

        const QPoint tile = inWindow(form->BtnTile, form->BtnTile->rect().center());
        ASSERT_EQ(form->childAt(tile), form->BtnTile);
        click(tile);
        for (int g = 0; g < 3; ++g)
            EXPECT_TRUE(form->FindGroupWindow(g)->isVisible()) << g;
        EXPECT_EQ(dialogs.Boxes.size(), saidAtTheGroupList);

        const int closing = int(bar->Tabs().Objects(2));
        chooseFromMenu("&Window", "Cl&ose");   // the active group window
        EXPECT_TRUE(waitFor([&] { return form->FindGroupWindow(closing) == nullptr; })) << "closed";
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
        EXPECT_EQ(dialogs.Boxes[0].Text, "Write Error.\n\n" + file);

        chooseFromMenu("&Client", "&Exit");
        EXPECT_TRUE(waitFor([&] { return !form->isVisible(); })) << "the client ended";
        EXPECT_EQ(Client, nullptr);
        form.reset();
        FormMain = nullptr;
        EXPECT_EQ(dialogs.Boxes.size(), 1u) << "closing says nothing more";
        EXPECT_EQ(fileBytes(file), stored);
    }
}

// "PLMHOME" as users write it: the same folder with or without its "/".
TEST_F(UserSession, PlmHomeWithOrWithoutItsSeparatorGivesTheSameProfileAndConverters)
{
    const QByteArray old = qgetenv("PLMHOME");
    const bool had = qEnvironmentVariableIsSet("PLMHOME");
    QStringList first;
    for (const QString &home : {dir.path(), dir.path() + u'/'}) {
        SCOPED_TRACE(home.toStdString());
        qputenv("PLMHOME", QFile::encodeName(home));
        ProfilesExit();
        ProfilesInit();   // the home folder as the program fixes it at start
        EXPECT_EQ(HomeDir, dir.path() + u'/');
        openClient();     // the default profile "Demo" opens, its groups arrive
        if (HasFatalFailure())
            break;
        EXPECT_EQ(form->windowTitle(), "Pelmaro Client (Demo)");
        const QStringList converters = form->Exporter->Converters().ToQStringList();
        EXPECT_EQ(converters.size(), 3);
        EXPECT_TRUE(form->BtnSave->isEnabled());
        if (first.isEmpty())
            first = converters;
        EXPECT_EQ(converters, first);
        EXPECT_TRUE(dialogs.Boxes.empty()) << dialogs.Boxes.front().Text.toStdString();
        closeClient();
    }
    if (had)
        qputenv("PLMHOME", old);
    else
        qunsetenv("PLMHOME");
}
