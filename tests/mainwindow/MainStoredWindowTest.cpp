// The whole client against plm-server with the window rectangles a profile
// may hold, however large: the windows fit where they can be seen, the main
// window paints and the process stays small; and the wheel over a group's
// table as the window system delivers it; the help window on the screen.
#include "ClientSession.h"
#include "DataGrids.h"
#include "ExtIniFiles.h"
#include "GroupView.h"
#include "HelpWindows.h"
#include "Main.h"
#include "MdiAreas.h"
#include "Profiles.h"
#include "WheelInput.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The peak resident memory of this process so far, in megabytes.
long peakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

// The most the process may hold; the sanitizers' shadow memory and freed
// blocks about double a build's figure.
#if defined(__SANITIZE_ADDRESS__)
constexpr long MostMegabytes = 400;
#else
constexpr long MostMegabytes = 200;
#endif

class StoredSession : public ClientSession {
protected:
    StoredSession() : ClientSession({"--groups", "2", "--courses", "60"}, "Stored") {}

    // Up to both group windows showing their courses.
    void openClient()
    {
        showClient();
        waitForTheProfile();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] {
            for (int g = 0; g < 2; ++g) {
                const TFormGroup *w = form->FindGroupWindow(g);
                if (!w || !w->DataGridGroup->isVisible() || w->DataGridGroup->Count() == 0)
                    return false;
            }
            return true;
        })) << "both group windows with their courses";
    }
};

} // namespace

TEST_F(StoredSession, StoredRectanglesOfAnySizeFitTheScreenAndTheMainWindowPaints)
{
    const QString cases[] = {
        "-99999999,-99999999,99999999,99999999",
        "0,0,19999,19999",
        "2147483647,2147483647,2147483647,2147483647",
        "-2147483648,-2147483648,2147483647,2147483647",
    };
    // No refresh after the first figures: the window then stands still, so
    // that what it shows can be compared with what it paints.
    setProfileKey("updatetime", "600");
    for (const QString &stored : cases) {
        SCOPED_TRACE(stored.toStdString());
        setKey("profile", "mainwin_pos", stored);
        setKey("$group0", "win_pos", stored);
        setKey("$group1", "win_pos", stored);
        openClient();
        if (HasFatalFailure())
            return;

        const QRect screen = form->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(form->frameGeometry()))
            << "main window at " << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
            << form->frameGeometry().width() << "x" << form->frameGeometry().height();
        for (int g = 0; g < 2; ++g) {
            TFormGroup *w = form->FindGroupWindow(g);
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << "group window " << g;
            // and big enough to be seen and taken by its title
            EXPECT_GE(w->width(), 4 * TMdiChild::TitleHeight()) << "group window " << g;
            EXPECT_GT(w->height(), TMdiChild::TitleHeight()) << "group window " << g;
        }
        // what the window shows is what it paints: a backing store of its size
        EXPECT_TRUE(waitFor([&] { return onScreen(form.get(), form->rect()) == freshlyPainted(form.get(), form->rect()); }))
            << "the main window does not show what it paints";
        closeClient();

        // saved again on the screen, so the next start begins there
        TExtIniFile ini(ProfileFileName(0));
        const TRect saved = ini.ReadRect("profile", "mainwin_pos", TRect{});
        EXPECT_LE(int64_t(saved.Right) - saved.Left + 1, screen.width());
        EXPECT_LE(int64_t(saved.Top) - saved.Bottom + 1, screen.height());
    }
    const long peak = peakResidentMegabytes();
    std::printf("peak resident memory: %ld MB (at most %ld)\n", peak, MostMegabytes);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, MostMegabytes) << "a backing store for the stored size";
}

TEST_F(StoredSession, TheWheelOverAGroupsRowsScrollsItsTableByTheWheelStep)
{
    openClient();
    TFormGroup *w = form->FindGroupWindow(0);
    ASSERT_NE(w, nullptr);
    TDataGrid *grid = w->DataGridGroup;
    ASSERT_FALSE(grid->ScrollBar()->isHidden()) << "60 courses do not fit";
    const QPoint row(20, grid->RowHeight() * 3);   // a course name, in Qt coordinates
    ASSERT_TRUE(waitFor([&] { return form->childAt(grid->mapTo(form.get(), row)) == grid; }))
        << "the table lies under the pointer";
    const int step = QApplication::wheelScrollLines();

    turnWheel(grid, row, notchesDown(2));
    EXPECT_EQ(grid->TopRow(), 2 * step);
    EXPECT_EQ(grid->ScrollBar()->value(), 2 * step);
    turnWheel(grid, row, notchesDown(-1));
    EXPECT_EQ(grid->TopRow(), step);
}

// The help window opens in the middle of the screen; moved partly off the
// screen by the user and closed, it comes back wholly on it; while it is
// open, another panel leaves it where the user put it.
TEST(HelpWindowPlace, OpensInTheMiddleAndComesBackWhollyOnTheScreen)
{
    THelpWindow window(QStringLiteral(PLM_HELP_FILE));
    ASSERT_TRUE(window.ShowPanel(hcContents));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    EXPECT_LE((window.geometry().center() - screen.center()).manhattanLength(), 2) << "in the middle";

    window.move(screen.right() - 100, screen.bottom() - 50);
    ASSERT_TRUE(window.ShowPanel(50000));
    EXPECT_EQ(window.pos(), QPoint(screen.right() - 100, screen.bottom() - 50)) << "open: it stays";
    window.close();
    ASSERT_TRUE(window.ShowPanel(30202));
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    EXPECT_EQ(window.frameGeometry().right(), screen.right());
    EXPECT_EQ(window.frameGeometry().bottom(), screen.bottom());
}
