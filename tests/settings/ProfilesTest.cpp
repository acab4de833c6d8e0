// The current profile: home directory and file names, opening and closing
// with their events, the connection getters, and the stored window state,
// lists, tab order and sizes.
#include "DialogRecorder.h"
#include "DockingToolbars.h"
#include "Errors.h"
#include "IniTestFiles.h"
#include "Profiles.h"
#include "StringLists.h"
#include "SystemServices.h"
#include "Threads.h"
#include "Windows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <climits>
#include <optional>
#include <thread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets or unsets an environment variable for the lifetime of the guard.
class EnvGuard {
public:
    // The members are set in the order of their declaration, so the old state is recorded before
    // the body changes the variable. A null value unsets it, while "" leaves it set but empty;
    // FindHomeDir is tested with both.
    EnvGuard(const char *name, const char *value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvGuard()
    {
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so m_had
        // decides whether the variable is put back or removed.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept, not the text: the name must outlive the guard, which the string
    // literals used here do.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// GoogleTest builds a new fixture for each test, so each starts with an empty folder and a closed
// profile. HomeDir is a global that the profile code reads, so it points into that folder during
// the test and is put back by TearDown.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldHome = HomeDir;
        // The separator has to be added here, because ProfileFileName joins the number directly to
        // HomeDir; without it the files would land beside the temporary folder instead of in it.
        HomeDir = dir.path() + u'/';
    }
    void TearDown() override { HomeDir = m_oldHome; }

    // Opens profile 1 after putting these lines into its section "profile".
    void openWith(const QByteArray &profileLines)
    {
        // Tests that loop over cases call this again while profile 1 is still open. The file is
        // replaced first, then OpenProfile closes and reopens the same number, so the getters see
        // the new content.
        putFile(ProfileFileName(1), "[profile]\n" + profileLines);
        profile.OpenProfile(1);
    }
    // Needs an open profile, as Ini is empty otherwise. Call it again after an OpenProfile instead
    // of keeping the reference, since closing lets go of the object behind it.
    TExtIniFile &ini() { return *profile.Ini; }
    // Puts the content into profile 1's file and makes the file read-only
    // for the guard's lifetime; false when it cannot be made read-only here.
    bool readOnlyProfile(const QByteArray &content, std::optional<ReadOnlyPath> &guard)
    {
        // The content must go in before the guard exists: putFile says nothing when it cannot open
        // the file, so a write after the guard would be lost silently.
        putFile(ProfileFileName(1), content);
        // The guard is filled even when the result is false, so its destructor still puts the mode
        // back when the caller skips the test.
        guard.emplace(ProfileFileName(1));
        return guard->active();
    }

    // Declared before the profile and so destroyed after it: the settings file is closed by the
    // time the folder is removed.
    QTemporaryDir dir;
    TProfile profile;

private:
    QString m_oldHome;
};

} // namespace

// ---- Home directory and file names -----------------------------------------------

TEST(HomeDirectory, ComesFromPlmHomeWithOrWithoutItsSeparatorOrIsTheProgramsFolder)
{
    {
        EnvGuard env("PLMHOME", nullptr);
        EXPECT_EQ(FindHomeDir(), QCoreApplication::applicationDirPath() + u'/');
        EXPECT_EQ(ProgramDirectory(), QCoreApplication::applicationDirPath() + u'/');
    }
    {
        // A variable that is set but empty counts as not set.
        EnvGuard env("PLMHOME", "");
        EXPECT_EQ(FindHomeDir(), QCoreApplication::applicationDirPath() + u'/');
    }
    for (const char *home : {"/data", "/data/"}) {
        EnvGuard env("PLMHOME", home);
        EXPECT_EQ(FindHomeDir(), "/data/") << home;
    }
    {
        // The path has 301 characters. The result is the first 255 of them, the slash and 254
        // letters, and no separator is added to a path cut at that length.
        const QByteArray longPath = '/' + QByteArray(300, 'd');
        EnvGuard env("PLMHOME", longPath.constData());
        EXPECT_EQ(FindHomeDir(), QString::fromLatin1(longPath.left(255)));
    }
}

TEST(HomeDirectory, ProfileFileNamesJoinTheNumberDirectly)
{
    // This test does not use the fixture, so it saves and restores the global HomeDir itself.
    const QString old = HomeDir;
    struct Case {
        const char *home;
        int number;
        const char *expected;
    };
    // The number is padded with zeros to eight figures, and a longer one is kept whole: 42 gives
    // 00000042, 123456789 stays as it is. No separator is put in, which is why "/data" runs into
    // the number.
    const Case cases[] = {
        {"/opt/plm/", 7, "/opt/plm/00000007.INI"},
        {"/data", 7, "/data00000007.INI"},
        {"/opt/plm/", 42, "/opt/plm/00000042.INI"},
        {"/opt/plm/", 123456789, "/opt/plm/123456789.INI"},
        {"/opt/plm/", 99999999, "/opt/plm/99999999.INI"},
    };
    for (const Case &c : cases) {
        HomeDir = c.home;
        EXPECT_EQ(ProfileFileName(c.number), c.expected);
    }
    // 250 letters and the 12 characters of "00000001.INI" make 262; the name is cut to 255, which
    // leaves five zeros of the number and no extension.
    HomeDir = QString(250, u'h');
    EXPECT_EQ(ProfileFileName(1), QString(250, u'h') + "00000");
    HomeDir = old;
}

// ---- Opening and closing -------------------------------------------------------

TEST_F(ProfileTest, ReopeningTheOpenProfileClosesItFirst)
{
    // Both handlers write into one log, so the order of the events across a reopen is checked and
    // not just their number.
    std::vector<QString> log;
    profile.OnClosing = [&](TObject *sender) {
        EXPECT_EQ(sender, &profile);
        ASSERT_TRUE(profile.Ini);   // still open: the handler saves into it
        profile.Ini->WriteString("profile", "saved", "yes");
        log.push_back(QStringLiteral("closing %1").arg(profile.Number));
    };
    profile.OnOpened = [&](TObject *sender) {
        EXPECT_EQ(sender, &profile);
        ASSERT_TRUE(profile.Ini);
        log.push_back(QStringLiteral("opened %1 saved=%2").arg(profile.Number).arg(profile.Ini->ReadString("profile", "saved", "no")));
    };
    // With nothing open, closing raises no event.
    profile.OpenProfile(-1);
    EXPECT_TRUE(log.empty());
    profile.OpenProfile(3);
    profile.OpenProfile(3);
    profile.OpenProfile(-1);
    // The first open finds no "saved" key. Opening 3 again runs OnClosing, which writes it, before
    // the file is opened anew, so the second OnOpened reads "yes". Number is still 3 while
    // OnClosing runs for the last time and becomes -1 afterwards.
    EXPECT_EQ(log, (std::vector<QString>{"opened 3 saved=no", "closing 3", "opened 3 saved=yes", "closing 3"}));
    EXPECT_EQ(profile.Number, -1);
    EXPECT_FALSE(profile.Ini);
    EXPECT_TRUE(QFile::exists(ProfileFileName(3)));
}

TEST_F(ProfileTest, OpeningWorksWithoutEvents)
{
    profile.OpenProfile(5);
    EXPECT_EQ(profile.Number, 5);
    EXPECT_EQ(profile.ProfilePath(), ProfileFileName(5));
    profile.OpenProfile(6);
    EXPECT_EQ(profile.Number, 6);
    ASSERT_TRUE(profile.Ini);
    EXPECT_EQ(profile.Ini->FileName(), ProfileFileName(6));
}

TEST_F(ProfileTest, FailedOpenLeavesNoFileOpenAndKeepsTheNumber)
{
    int closings = 0, openings = 0;
    profile.OnClosing = [&](TObject *) { ++closings; };
    profile.OnOpened = [&](TObject *) { ++openings; };
    profile.OpenProfile(1);
    // The folder "missing" does not exist, so no file can be created in it and the open fails.
    HomeDir = dir.filePath("missing/");
    try {
        profile.OpenProfile(2);
        // FAIL returns from the test body after recording the failure, so the catch below handles
        // just the error of OpenProfile.
        FAIL();
    } catch (const EIniFileError &e) {
        EXPECT_EQ(e.Message(), "Cannot open ini-file.");
    }
    // Profile 1 was opened and closed with its events. The attempt at 2 fails after that closing
    // and before OnOpened, so both counts stay at 1, Ini is empty and Number already says 2.
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(openings, 1);
    EXPECT_FALSE(profile.Ini);
    EXPECT_EQ(profile.Number, 2);
}

TEST_F(ProfileTest, ErrorInOnClosingKeepsTheProfileOpen)
{
    profile.OpenProfile(1);
    // The handler runs before anything is given up, so its error abandons the switch: profile 1
    // stays open and 2 is not tried. The handler is still set when the fixture is destroyed, which
    // works because the destructor does not call it.
    profile.OnClosing = [](TObject *) { throw EIniFileError("Write Error."); };
    EXPECT_THROW(profile.OpenProfile(2), EIniFileError);
    EXPECT_EQ(profile.Number, 1);
    EXPECT_TRUE(profile.Ini);
}

TEST_F(ProfileTest, DestroyingClosesWithoutOnClosing)
{
    bool closed = false;
    {
        // The inner scope destroys a profile that is still open. A handler may refer to objects
        // that are gone by then, so destruction must not run it.
        TProfile p;
        p.OnClosing = [&](TObject *) { closed = true; };
        p.OpenProfile(1);
    }
    EXPECT_FALSE(closed);
}

TEST(CurrentProfileUnit, StartCreatesTheProfileAndFixesTheHomeDirectory)
{
    const QString old = HomeDir;
    // The variable has to be set before ProfilesInit, which takes HomeDir from it.
    EnvGuard env("PLMHOME", "/srv/plm/");
    ProfilesInit();
    ASSERT_NE(CurrentProfile, nullptr);
    EXPECT_EQ(CurrentProfile->Number, -1);
    EXPECT_FALSE(CurrentProfile->Ini);
    EXPECT_EQ(HomeDir, "/srv/plm/");
    ProfilesExit();
    EXPECT_EQ(CurrentProfile, nullptr);
    HomeDir = old;
}

// ---- Connection settings ----------------------------------------------------------

TEST_F(ProfileTest, GettersReadTheStoredValues)
{
    // The quotes around the address keep its outer blanks and are not part of the value. The scale
    // time is stored in minutes and given in seconds: 30 becomes 1800. With a refresh every 18
    // seconds that is 1800 / 18 = 100 steps, plus 2, so 102 points.
    openWith("name=Office\naddress=\" gw.example \"\nport=5460\nreconnect=1\nscaletime=30\nupdatetime=18\n");
    EXPECT_EQ(profile.GetName(), "Office");
    EXPECT_EQ(profile.GetAddress(), " gw.example ");
    EXPECT_EQ(profile.GetPort(), 5460);
    EXPECT_TRUE(profile.GetReconnect());
    EXPECT_EQ(profile.GetScaleTime(), 1800);
    EXPECT_EQ(profile.GetUpdateTime(), 18);
    EXPECT_EQ(profile.GetPointCount(), 102);
    // Read anew at every call.
    ini().WriteString("profile", "name", "Home");
    EXPECT_EQ(profile.GetName(), "Home");
}

TEST_F(ProfileTest, MissingKeysGiveTheirDefaults)
{
    // The file holds just the section header, so each getter falls back to its default. The update
    // time stays -1, which tells "not stored" apart from a stored period, though the point count
    // treats it as one second: 60 / 1 + 2 = 62.
    openWith("");
    EXPECT_EQ(profile.GetName(), "");
    EXPECT_EQ(profile.GetAddress(), "");
    EXPECT_EQ(profile.GetPort(), 0);
    EXPECT_FALSE(profile.GetReconnect());
    EXPECT_EQ(profile.GetScaleTime(), 60);
    EXPECT_EQ(profile.GetUpdateTime(), -1);
    EXPECT_EQ(profile.GetPointCount(), 62);   // one minute at the refresh of every second
}

TEST_F(ProfileTest, PortIsTakenModulo65536)
{
    // The stored number is reduced to its low 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535.
    // A text that is no number gives the default 0.
    for (const auto &[stored, port] : std::vector<std::pair<const char *, int>>{
             {"65536", 0}, {"70000", 4464}, {"-1", 65535}, {"65535", 65535}, {"x", 0}}) {
        openWith(QByteArray("port=") + stored + "\n");
        EXPECT_EQ(profile.GetPort(), port) << stored;
    }
}

TEST_F(ProfileTest, PointCountFollowsTheRefreshPeriodInUseAndNeverFallsBelowTwo)
{
    struct Case {
        const char *lines;
        int points;
    };
    // The count is the scale time in seconds divided by the refresh period, plus 2. A scale time
    // of 10 with an update time of 60 gives 600 / 60 + 2 = 12; 60 / 61 rounds down to 0 and leaves
    // 2. An update time of 100000 is held at 86400 seconds, so 172800 / 86400 + 2 = 4. A negative
    // scale time is raised to 2 points, and a result too large for int stops at INT_MAX.
    const Case cases[] = {
        {"scaletime=30\nupdatetime=18\n", 102},
        {"scaletime=10\nupdatetime=60\n", 12},
        {"scaletime=2880\nupdatetime=1728\n", 102},
        {"scaletime=10\nupdatetime=6\n", 102},
        {"scaletime=1\nupdatetime=61\n", 2},       // update time longer than the scale time
        // A hand-made update time of 0 or less, or none, refreshes every second.
        {"scaletime=30\nupdatetime=0\n", 1802},
        {"scaletime=30\nupdatetime=-5\n", 1802},
        {"scaletime=30\n", 1802},
        {"updatetime=0\n", 62},
        {"scaletime=2880\nupdatetime=100000\n", 4},   // the refresh waits a day at most
        {"scaletime=-30\nupdatetime=18\n", 2},
        {"scaletime=2147483647\nupdatetime=1\n", INT_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        openWith(c.lines);
        EXPECT_EQ(profile.GetPointCount(), c.points);
    }
}

TEST_F(ProfileTest, WithNoProfileOpenGettersGiveDefaultsAndSettersWriteNothing)
{
    EXPECT_EQ(profile.GetName(), "");
    EXPECT_EQ(profile.GetPort(), 0);
    EXPECT_EQ(profile.GetPointCount(), 62);
    EXPECT_EQ(profile.GetGraphSize(), (TPoint{200, 140}));
    // A setter without an open profile must return quietly, neither failing nor creating a file.
    // The folder listing below includes hidden names, so a leftover working file would be noticed
    // too.
    profile.SetSideBarSize(10);
    QWidget w;
    profile.SaveWindowState(&w, "profile", "mainwin");
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

// ---- Window state ----------------------------------------------------------------------

namespace {

// A top-level window of 300 x 200 at a known place on the screen.
struct TopWindow {
    TopWindow()
    {
        // The font is fixed so that the font test can expect exactly this face and size when a
        // stored font is refused, whatever the default font of the machine is.
        w.setFont(QFont("DejaVu Sans", 9));
        SetWindowBounds(&w, 10, 10, 300, 200);
    }
    QWidget w;
};

} // namespace

// The offscreen screen has no panels: its available area is all of it.
TEST_F(ProfileTest, TopLevelWindowTakesAStoredPositionOnlyWhenItIsPartlyOnTheScreen)
{
    const int sw = ScreenWidth(), sh = ScreenHeight();
    // The right and bottom edges of a TRect belong to it: a screen sw wide ends at sw - 1, and 50
    // to 449 is 400 pixels wide.
    const TRect wholeScreen{0, 0, sw - 1, sh - 1};
    const std::optional<TRect> notTaken;
    struct Case {
        TRect stored;
        std::optional<TRect> taken;   // as it is fitted onto the screen
    };
    // A stored rectangle that is taken keeps its size and is moved until it lies wholly on the
    // screen: -100 to 199 is 300 wide and becomes 0 to 299. A left edge at sw - 1 still counts as
    // on the screen, one at sw does not; a right or bottom edge of 0 counts as off it. The INT32
    // limits check that widths are computed without overflow.
    const Case cases[] = {
        {TRect{50, 60, 449, 359}, TRect{50, 60, 449, 359}},
        // one pixel on the screen: moved onto it
        {TRect{sw - 1, sh - 1, sw + 298, sh + 198}, TRect{sw - 300, sh - 200, sw - 1, sh - 1}},
        {TRect{-100, 20, 199, 219}, TRect{0, 20, 299, 219}},
        // larger than the screen: the whole screen
        {TRect{-99999999, -99999999, 99999999, 99999999}, wholeScreen},
        {TRect{0, 0, 19999, 19999}, wholeScreen},
        {TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, wholeScreen},
        {TRect{5000, 60, 5299, 259}, notTaken},
        {TRect{sw, 60, sw + 299, 259}, notTaken},
        {TRect{50, sh, 349, sh + 199}, notTaken},
        {TRect{-300, 60, 0, 259}, notTaken},
        {TRect{50, -200, 349, 0}, notTaken},
        {TRect{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, notTaken},
        {TRect{0, 0, 0, 0}, notTaken},
    };
    openWith("");
    for (const Case &c : cases) {
        SCOPED_TRACE(RectToStr(c.stored).toStdString());
        TopWindow top;
        // Read back from the window rather than assumed, as this is what a refused position has to
        // leave unchanged.
        const TRect before = WindowBounds(&top.w);
        ini().WriteRect("profile", "mainwin_pos", c.stored);
        profile.LoadWindowState(&top.w, "profile", "mainwin");
        EXPECT_EQ(WindowBounds(&top.w), c.taken.value_or(before));
    }
}

TEST_F(ProfileTest, ChildWindowKeepsItsStoredPlaceWhileItShowsInItsParent)
{
    struct Case {
        TRect stored;
        TRect taken;
    };
    // The parent is 400 by 300. At 5000 the 100 pixel wide child is wholly outside and moves to
    // 400 - 100 = 300; being above the top edge, it also moves down to 0. The 800 by 400 one is
    // cut to 400 by 300: its left edge stays at 100, and its top becomes -100, which keeps the
    // bottom at 199.
    const Case cases[] = {
        {TRect{30, 40, 129, 89}, TRect{30, 40, 129, 89}},
        // partly in the parent: where it was put
        {TRect{-50, 250, 49, 349}, TRect{-50, 250, 49, 349}},
        {TRect{350, -40, 449, 59}, TRect{350, -40, 449, 59}},
        // wholly beyond the right and the bottom edge: moved in
        {TRect{5000, -400, 5099, -301}, TRect{300, 0, 399, 99}},
        // larger than the parent: at most its size
        {TRect{-50, -50, 999, 999}, TRect{0, 0, 399, 299}},
        {TRect{100, -200, 899, 199}, TRect{100, -100, 499, 199}},
        {TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, TRect{0, 0, 399, 299}},
        // one pixel at the far corner, computed without overflow
        {TRect{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, TRect{399, 299, 399, 299}},
    };
    openWith("");
    QWidget parent;
    parent.resize(400, 300);
    QWidget child(&parent);
    for (const Case &c : cases) {
        SCOPED_TRACE(RectToStr(c.stored).toStdString());
        ini().WriteRect("profile", "win_pos", c.stored);
        // The child is reused for all cases, so it is first put at a place that no case expects; a
        // load that did nothing would then show.
        SetWindowBounds(&child, 1, 1, 20, 20);
        profile.LoadWindowState(&child, "profile", "win");
        EXPECT_EQ(WindowBounds(&child), c.taken);
        EXPECT_EQ(WindowParent(&child), &parent);
    }

    // Saved and loaded again it comes back to the same place.
    SetWindowBounds(&child, 30, 40, 100, 50);
    profile.SaveWindowState(&child, "$group3", "win");
    // The stored text is left, top, right, bottom with the last two included: 30 + 100 - 1 = 129
    // and 40 + 50 - 1 = 89.
    EXPECT_EQ(ini().ReadString("$group3", "win_pos", ""), "30,40,129,89");
    SetWindowBounds(&child, 0, 0, 10, 10);
    profile.LoadWindowState(&child, "$group3", "win");
    EXPECT_EQ(WindowBounds(&child), (TRect{30, 40, 129, 89}));
}

TEST_F(ProfileTest, StoredMinimizedStateIsNeverRestored)
{
    struct Case {
        const char *stored;
        int before;
        int after;
    };
    // The stored figures are 0 for normal, 1 for minimized and 2 for maximized. Both 1 and an
    // unknown figure leave the window in the state it had, so a maximized one stays maximized.
    const Case cases[] = {
        {"", wsNormal, wsNormal},          // first open: nothing stored
        {"0", wsMaximized, wsNormal},
        {"2", wsNormal, wsMaximized},
        {"1", wsNormal, wsNormal},
        {"1", wsMaximized, wsMaximized},
        {"7", wsMaximized, wsMaximized},   // no such state: left alone
    };
    openWith("");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        if (*c.stored)
            ini().WriteString("profile", "mainwin_state", c.stored);
        else
            ini().DeleteKey("profile", "mainwin_state");
        // A new window for each case, so that its starting state comes from the case alone.
        TopWindow top;
        SetFormWindowState(&top.w, c.before);
        profile.LoadWindowState(&top.w, "profile", "mainwin");
        EXPECT_EQ(FormWindowState(&top.w), c.after);
    }
}

TEST_F(ProfileTest, WindowClosedMinimizedStoresStateOne)
{
    openWith("");
    TopWindow top;
    SetFormWindowState(&top.w, wsMinimized);
    profile.SaveWindowState(&top.w, "profile", "mainwin");
    // The state is written as it is; it is the load that ignores a 1, so the window does not come
    // back minimized.
    EXPECT_EQ(ini().ReadInteger("profile", "mainwin_state", -1), 1);
}

TEST_F(ProfileTest, HiddenWindowKeepsItsStoredPositionAndWritesTheRest)
{
    openWith("");
    // A recognisable position that the child does not have, so finding it again shows that the
    // save left the key alone.
    ini().WriteString("$group0", "win_pos", "1,2,3,4");
    QWidget parent;
    QWidget child(&parent);
    child.setFont(QFont("DejaVu Sans", 11));
    child.hide();
    profile.SaveWindowState(&child, "$group0", "win");
    EXPECT_EQ(ini().ReadString("$group0", "win_pos", ""), "1,2,3,4");
    EXPECT_EQ(ini().ReadString("$group0", "win_font_name", ""), "DejaVu Sans");
    EXPECT_EQ(ini().ReadInteger("$group0", "win_font_size", 0), 11);
    // A child that is no form has no window state.
    EXPECT_EQ(ini().ReadString("$group0", "win_state", "none"), "none");
}

TEST_F(ProfileTest, StoredFontIsTakenOnlyWhenTheScreenHasIt)
{
    struct Case {
        const char *face;
        const char *size;
        QString expectedFace;
        int expectedSize;
    };
    // The face is matched without regard to case, and the window gets the screen's own spelling. A
    // face the screen lacks makes the load drop the stored size as well: 14 is not taken and the
    // window keeps 9. A size of 0 is refused too.
    const Case cases[] = {
        {"DejaVu Sans", "14", "DejaVu Sans", 14},
        {"dejavu sans mono", "12", "DejaVu Sans Mono", 12},
        {"No Such Face", "14", "DejaVu Sans", 9},
        {"DejaVu Sans", "0", "DejaVu Sans", 9},
        {"DejaVu Sans", "big", "DejaVu Sans", 9},   // no integer: the current size
    };
    openWith("");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face);
        ini().WriteString("profile", "mainwin_font_name", c.face);
        ini().WriteString("profile", "mainwin_font_size", c.size);
        TopWindow top;
        profile.LoadWindowState(&top.w, "profile", "mainwin");
        EXPECT_EQ(WindowFontName(&top.w), c.expectedFace);
        EXPECT_EQ(WindowFontSize(&top.w), c.expectedSize);
    }
}

// ---- Rules tool bar ----------------------------------------------------------------------

namespace {

// Stands in for the rules window's docking tool bar: docked it sits in a
// docking frame of a main window, floating in a window of its own.
class ToolbarStandIn : public DockingToolbarInterface {
public:
    ToolbarStandIn()
    {
        mainWindow.resize(800, 600);
        // The two possible containers start with different bounds, so a test can tell which one
        // received a stored position.
        SetWindowBounds(&frame, 0, 0, 150, 600);
        SetWindowBounds(&floating, 100, 100, 171, 224);
    }
    int DockingState() const override { return state; }
    // The setters log their calls, so the tests can check that the docking state is set before the
    // alignment.
    void SetDockingState(int s) override { state = s; calls.push_back(QStringLiteral("state %1").arg(s)); }
    int ToolbarAlign() const override { return align; }
    void SetToolbarAlign(int a) override { align = a; calls.push_back(QStringLiteral("align %1").arg(a)); }
    // The answer changes with the state: a caller that has to place or save the container must ask
    // after SetDockingState. A hidden tool bar gives the floating window.
    QWidget *Container() const override
    {
        return state == dsDocked ? const_cast<QWidget *>(&frame) : const_cast<QWidget *>(&floating);
    }

    // Declared before the frame and so destroyed after it. The frame then takes itself out of its
    // parent first; in the other order the main window would delete a child that is a member here
    // and not on the heap.
    QWidget mainWindow;
    QWidget frame{&mainWindow};
    QWidget floating;
    int state = dsDocked;
    int align = taRight;
    std::vector<QString> calls;
};

} // namespace

TEST_F(ProfileTest, RulesToolbarDefaultsToDockedOnTheRight)
{
    openWith("");
    ToolbarStandIn tb;
    tb.state = dsFloating;
    tb.align = taLeft;
    profile.LoadRuleViewState(tb);
    EXPECT_EQ(tb.calls, (std::vector<QString>{"state 1", "align 1"}));
}

TEST_F(ProfileTest, RulesToolbarPlacementGoesToItsContainerAfterMoving)
{
    openWith("ruleview_docking=0\nruleview_align=3\nruleview_pos=200,150,399,449\nruleview_state=0\n");
    ToolbarStandIn tb;
    const TRect frameBefore = WindowBounds(&tb.frame);
    profile.LoadRuleViewState(tb);
    // A stored docking of 0 means floating, which is state 2. The position must go to the floating
    // window: had the container been asked for before the state changed, the frame would have been
    // moved instead.
    EXPECT_EQ(tb.calls, (std::vector<QString>{"state 2", "align 3"}));
    EXPECT_EQ(WindowBounds(&tb.floating), (TRect{200, 150, 399, 449}));
    EXPECT_EQ(WindowBounds(&tb.frame), frameBefore);
}

TEST_F(ProfileTest, RulesToolbarSavesItsStateAndItsContainer)
{
    struct Case {
        int state;
        const char *docking;
    };
    // One file serves all three cases. Docked is stored as 1, floating and hidden both as 0, so
    // the difference between those two is lost on purpose of the format: the file has no figure
    // for hidden.
    openWith("");
    for (const Case &c : {Case{dsDocked, "1"}, Case{dsFloating, "0"}, Case{dsHidden, "0"}}) {
        SCOPED_TRACE(c.state);
        ToolbarStandIn tb;
        tb.state = c.state;
        tb.align = taBottom;
        // Removes what the case before has written, so that a key the save leaves out reads as
        // "none" and not as an older value.
        ini().EraseSection("profile");
        profile.SaveRuleViewState(tb);
        EXPECT_EQ(ini().ReadString("profile", "ruleview_docking", ""), c.docking);
        EXPECT_EQ(ini().ReadInteger("profile", "ruleview_align", -1), taBottom);
        // The docking frame is no form: no state; the floating window is one.
        EXPECT_EQ(ini().ReadString("profile", "ruleview_state", "none"), c.state == dsDocked ? "none" : "0");
        EXPECT_EQ(ini().ReadString("profile", "ruleview_font_name", ""), WindowFontName(tb.Container()));
    }
    // Hidden when the profile closed: it floats after the next open.
    ToolbarStandIn next;
    profile.LoadRuleViewState(next);
    EXPECT_EQ(next.state, dsFloating);
}

// ---- Lists, tab order and sizes -------------------------------------------------------------

TEST_F(ProfileTest, SavingAShorterListDeletesTheRest)
{
    // The keys run from 0 to 4, 5 is missing and 6 follows. Saving three lines overwrites 0 to 2,
    // then deletes 3 and 4 and stops at the first missing number, so 6 remains.
    openWith("srchhis0=a\nsrchhis1=b\nsrchhis2=c\nsrchhis3=d\nsrchhis4=e\nsrchhis6=orphan\n");
    TStringList list;
    list.SetText("x\ny\nz");
    profile.SaveStrings(list, "profile", "srchhis");
    TStringList read;
    // LoadStrings replaces the content of the list, so this entry must be gone afterwards.
    read.Add("stale");
    profile.LoadStrings(read, "profile", "srchhis");
    EXPECT_EQ(read.ToQStringList(), QStringList({"x", "y", "z"}));
    EXPECT_EQ(ini().ReadString("profile", "srchhis3", "gone"), "gone");
    EXPECT_EQ(ini().ReadString("profile", "srchhis4", "gone"), "gone");
    EXPECT_EQ(ini().ReadString("profile", "srchhis6", ""), "orphan");   // past the first gap
}

TEST_F(ProfileTest, ListWithAnEmptyTextReadsBackUpToIt)
{
    openWith("");
    TStringList list;
    list.Add("first");
    list.Add("");
    list.Add("third");
    profile.SaveStrings(list, "profile", "srchhis");
    // The default "missing" does not come back, so the key exists with an empty value. Loading
    // stops there, so "third" is in the file but is not read.
    EXPECT_EQ(ini().ReadString("profile", "srchhis1", "missing"), "");
    TStringList read;
    profile.LoadStrings(read, "profile", "srchhis");
    EXPECT_EQ(read.ToQStringList(), QStringList({"first"}));
}

TEST_F(ProfileTest, TabOrderIsUsedOnlyWhenItIsAPermutationAndIsReadOnce)
{
    struct Case {
        const char *section;
        int count;
        std::vector<int> order;
    };
    // An order is used when there are exactly count entries and they hold each number from 0 to
    // count - 1 once. A number out of range, a repeated one, a missing or surplus entry or a text
    // that is no number gives 0, 1, 2 and so on instead. With a count of 2, the entry without a
    // value is skipped and the other two form the order 1, 0.
    const Case cases[] = {
        {"idx000=2\nidx001=0\nidx002=1\n", 3, {2, 0, 1}},
        {"idx000=2\nidx001=0\nidx002=3\n", 3, {0, 1, 2}},
        {"idx000=2\nidx001=0\nidx002=0\n", 3, {0, 1, 2}},
        {"idx000=2\nidx001=-1\nidx002=1\n", 3, {0, 1, 2}},
        {"idx000=2\nidx001=0\n", 3, {0, 1, 2}},
        {"idx000=2\nidx001=0\nidx002=1\nidx003=3\n", 3, {0, 1, 2}},
        {"idx000=2\nidx001=x\nidx002=1\n", 3, {0, 1, 2}},
        {"idx000=2\nidx01=0\nidx002=1\n", 3, {0, 1, 2}},     // a key of another form
        {"idx000=1\nidx001=0\nidx002=\n", 2, {1, 0}},       // an empty value does not count
        {"", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        openWith(QByteArray("name=x\n[taborder]\n") + c.section);
        // Filled with five values that no case expects: the load must replace the content and set
        // the length, down to an empty vector for a count of 0.
        std::vector<int> order{9, 9, 9, 9, 9};
        profile.LoadTabOrder(c.count, order);
        EXPECT_EQ(order, c.order);
        TStringList left;
        ini().ReadSectionValues("taborder", left);
        // The load removes the whole section, also when the order was refused, but must not touch
        // the section "profile" before it.
        EXPECT_EQ(left.Count(), 0);
        EXPECT_EQ(profile.GetName(), "x");
    }
}

TEST_F(ProfileTest, TabOrderEntriesUseThreeFigureKeys)
{
    openWith("");
    profile.SaveTabOrderEntry(0, 4);
    profile.SaveTabOrderEntry(12, 7);
    // Three figures are the least width, not a limit: 1000 is written with all four.
    profile.SaveTabOrderEntry(1000, 1);
    TStringList entries;
    ini().ReadSectionValues("taborder", entries);
    EXPECT_EQ(entries.ToQStringList(), QStringList({"idx000=4", "idx012=7", "idx1000=1"}));
}

TEST_F(ProfileTest, SizesAndModeHaveDefaultsAndRoundTrip)
{
    openWith("");
    EXPECT_EQ(profile.GetGraphSize(), (TPoint{200, 140}));
    EXPECT_EQ(profile.GetSideBarSize(), 150);
    EXPECT_TRUE(profile.GetGroupWindowMode());
    profile.SetGraphSize(TPoint{320, 240});
    profile.SetSideBarSize(210);
    profile.SetGroupWindowMode(false);
    EXPECT_EQ(ini().ReadString("profile", "graphsize_x", ""), "320");
    EXPECT_EQ(ini().ReadString("profile", "graphsize_y", ""), "240");
    // The mode is a bool stored as 0 or 1. The texts are compared here because they are the file
    // format; reading back through the getters alone would not show a change made to both sides.
    EXPECT_EQ(ini().ReadString("profile", "groupwindowmode", ""), "0");
    EXPECT_EQ(profile.GetGraphSize(), (TPoint{320, 240}));
    EXPECT_EQ(profile.GetSideBarSize(), 210);
    EXPECT_FALSE(profile.GetGroupWindowMode());
}

TEST_F(ProfileTest, RefusedWriteStopsTheSaveWithTheWriteError)
{
    openWith("srchhis0=old0\nsrchhis1=old1\n");
    TStringList list;
    list.SetText("new0\nnew1");
    // The file becomes read-only after it was opened, so it is the write that fails and not the
    // open. The guard is local, so it is released before the fixture removes the folder.
    ReadOnlyPath guard(profile.ProfilePath());
    if (!guard.active())
        GTEST_SKIP() << "cannot make a file read-only here";
    try {
        // Outside a ProfileWriteBatch the error reaches the caller.
        profile.SaveStrings(list, "profile", "srchhis");
        FAIL();
    } catch (const EIniFileError &e) {
        EXPECT_EQ(e.Message(), "Write Error.");
    }
    // The first refused write ends the save, and the refused text is not kept in memory either:
    // reading still gives the old values.
    EXPECT_EQ(ini().ReadString("profile", "srchhis0", ""), "old0");
    EXPECT_EQ(ini().ReadString("profile", "srchhis1", ""), "old1");
}

// ---- Hand-made files ------------------------------------------------------------

TEST_F(ProfileTest, HandMadeProfileFilesReadAsMeantAndARewriteKeepsModeOwnerAndGroup)
{
    struct Case {
        const char *what;
        QByteArray content;
        mode_t mode;
        gid_t gid;   // the group the file is given first (root only when not the writer's)
        QString name;
        int points;      // GetPointCount
        int refresh;     // RefreshSeconds(GetUpdateTime())
        QByteArray after;   // once the side bar size 200 is stored
    };
    const QByteArray lines = "name=Office\nscaletime=30\nupdatetime=18\n";
    // The new key goes to the end of its section and the bytes before it stay as they were, blanks
    // and CRLF included; the added line itself ends in a plain line feed. Without a scale time and
    // an update time the count is 60 / 1 + 2 = 62, and with a scale time of 30 alone it is 1800 /
    // 1 + 2 = 1802.
    const Case cases[] = {
        {"a blank after the header", "[profile] \n" + lines, 0644, ::getegid(), "Office", 102, 18,
         "[profile] \n" + lines + "sidebarsize=200\n"},
        {"blanks around the header, CRLF", "  [profile]\t\r\nname=Office\r\n", 0644, ::getegid(), "Office", 62, 1,
         "  [profile]\t\r\nname=Office\r\nsidebarsize=200\n"},
        {"0640, owned by another group", "[profile]\n" + lines, 0640, 65534, "Office", 102, 18,
         "[profile]\n" + lines + "sidebarsize=200\n"},
        {"no updatetime", "[profile]\nname=Office\nscaletime=30\n", 0600, ::getegid(), "Office", 1802, 1,
         "[profile]\nname=Office\nscaletime=30\nsidebarsize=200\n"},
        {"updatetime 0", "[profile]\nname=Office\nscaletime=30\nupdatetime=0\n", 0644, ::getegid(), "Office", 1802,
         1, "[profile]\nname=Office\nscaletime=30\nupdatetime=0\nsidebarsize=200\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.gid != ::getegid() && ::geteuid() != 0)
            continue;   // only root may give a file to another group
        const QByteArray file = QFile::encodeName(ProfileFileName(1));
        putFile(ProfileFileName(1), c.content);
        // putFile empties the existing file but keeps its owner and mode, so both are set anew for
        // each case and do not carry over from the one before.
        ASSERT_EQ(::chown(file.constData(), ::geteuid(), c.gid), 0);
        ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
        profile.OpenProfile(1);
        EXPECT_EQ(profile.GetName(), c.name);
        EXPECT_EQ(profile.GetPointCount(), c.points);
        EXPECT_EQ(RefreshSeconds(profile.GetUpdateTime()), c.refresh);
        {
            // The inner scope ends the batch before the profile is closed, in the order a closing
            // handler would have.
            ProfileWriteBatch closing(&profile);
            profile.SetSideBarSize(200);
        }
        profile.OpenProfile(-1);
        EXPECT_EQ(fileBytes(ProfileFileName(1)), c.after);
        struct stat st {};
        ASSERT_EQ(::stat(file.constData(), &st), 0);
        // The mask drops the file type and keeps the permission bits, including the set-id and
        // sticky ones.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, ::geteuid());
        // A file created anew would normally get the group of the process, so the rewrite has to
        // carry the old group over.
        EXPECT_EQ(st.st_gid, c.gid);
    }
}

// ---- A profile the user may not write -----------------------------------------

TEST_F(ProfileTest, AWriteRefusedInAHandlerIsSaidOnceWhileTheProfileIsOpen)
{
    const QByteArray content = "[profile]\nname=Office\nsrchhis0=old0\n";
    std::optional<ReadOnlyPath> guard;
    if (!readOnlyProfile(content, guard))
        GTEST_SKIP() << "cannot make a file read-only here";
    DialogRecorder dialogs;
    const QString said = "Write Error.\n\n" + ProfileFileName(1);
    TStringList history;
    history.SetText("new0\nnew1");
    // The second round opens the profile again, which allows the message once more: one box after
    // the first round, two after the second, however many handlers run.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(testing::Message() << "open " << open);
        profile.OpenProfile(1);
        for (int handler = 0; handler < 3; ++handler) {
            bool wentOn = false;
            {
                // Inside the batch a refused write does not throw, so the handler runs to its end.
                // The box is counted after the scope, when the batch is over.
                ProfileWriteBatch batch(&profile);
                profile.SetSideBarSize(200 + handler);
                profile.SaveStrings(history, "profile", "srchhis");
                profile.SetGraphSize(TPoint{300, 200});
                wentOn = true;
                EXPECT_EQ(ini().ReadString("profile", "srchhis0", ""), "old0") << "what was refused is not seen";
            }
            EXPECT_TRUE(wentOn);
            // An ASSERT, because back() below needs at least one box.
            ASSERT_EQ(dialogs.Boxes.size(), size_t(open + 1)) << "said once while the profile is open";
            EXPECT_EQ(dialogs.Boxes.back().Kind, TMsgKind::Error);
            EXPECT_EQ(dialogs.Boxes.back().Text, said);
        }
        {
            ProfileWriteBatch nothingToChange(&profile);
            // The list is empty and the name is "srchhis1", so the first key looked for is
            // "srchhis10", which does not exist: there is nothing to delete. The name written next
            // is the one already stored.
            profile.SaveStrings(TStringList(), "profile", "srchhis1");
            ini().WriteString("profile", "name", "Office");
        }
        EXPECT_EQ(dialogs.Boxes.size(), size_t(open + 1));
    }
    EXPECT_EQ(fileBytes(ProfileFileName(1)), content);
}

TEST_F(ProfileTest, TheTabOrderOfAProfileTheUserMayNotWriteIsStillRead)
{
    struct Case {
        const char *what;
        QByteArray content;
        bool inHandler;   // inside a ProfileWriteBatch
        std::vector<int> order;
        size_t boxes;
    };
    // Without a stored order there is no section to remove, so nothing is refused and no box
    // appears, in a handler or not. With one, the order is read and used although its removal is
    // refused, which gives one box.
    const Case cases[] = {
        {"no stored order", "[profile]\nname=x\n", false, {0, 1, 2}, 0},
        {"no stored order, in a handler", "[profile]\nname=x\n", true, {0, 1, 2}, 0},
        {"a stored order, in a handler", "[profile]\nname=x\n[taborder]\nidx000=2\nidx001=0\nidx002=1\n", true,
         {2, 0, 1}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Local to the loop body: the file becomes writable again at the end of a case, so the
        // next one can put its own content there.
        std::optional<ReadOnlyPath> guard;
        if (!readOnlyProfile(c.content, guard))
            GTEST_SKIP() << "cannot make a file read-only here";
        DialogRecorder dialogs;
        profile.OpenProfile(1);
        std::vector<int> order;
        try {
            // The optional lets the batch exist just for the handler cases. It ends with the try
            // block, before the boxes are counted.
            std::optional<ProfileWriteBatch> handler;
            if (c.inHandler)
                handler.emplace(&profile);
            profile.LoadTabOrder(3, order);
        } catch (const EIniFileError &e) {
            ADD_FAILURE() << "raised " << e.Message().toStdString();
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(dialogs.Boxes.size(), c.boxes);
        profile.OpenProfile(-1);
        EXPECT_EQ(fileBytes(ProfileFileName(1)), c.content);
    }
}

namespace {

// A worker thread that hands one call off to the window thread, as the
// link does with its events.
class HandingOff : public TThread {
public:
    // The thread is created suspended. The base is built before m_call, so a thread that ran at
    // once could call a function that does not exist yet.
    explicit HandingOff(std::function<void()> call) : TThread(true), m_call(std::move(call)) {}
    // The wait has to happen in this destructor: the members that Execute uses are destroyed
    // before the destructor of the base runs.
    ~HandingOff() override { TerminateAndWait(); }
    // Atomic because the worker sets it while the window thread polls it.
    std::atomic<bool> returned{false};   // the hand-off is over for the worker

protected:
    void Execute() override
    {
        // Blocks the worker until the window thread has run the call, so returned becomes true
        // after the hand-off and not during it.
        Synchronize(m_call);
        returned = true;
    }

private:
    std::function<void()> m_call;
};

} // namespace

// The group list arrives through a hand-off from the link thread: the box
// that says the refusal must not keep the link waiting while it is up.
TEST_F(ProfileTest, ARefusalInsideALinkHandOffIsSaidWithoutKeepingTheLinkWaiting)
{
    std::optional<ReadOnlyPath> guard;
    // The file has a stored order, because removing it is the write that gets refused.
    if (!readOnlyProfile("[profile]\nname=Office\n[taborder]\nidx000=0\n", guard))
        GTEST_SKIP() << "cannot make a file read-only here";
    DialogRecorder dialogs;
    profile.OpenProfile(1);
    std::vector<int> order;
    bool handlerEnded = false;
    // Declared after the objects its call refers to, so it is destroyed, and its thread waited
    // for, before they are.
    HandingOff link([&] {
        ProfileWriteBatch batch(&profile);
        profile.LoadTabOrder(1, order);
        handlerEnded = true;
    });
    bool linkWentOn = false;
    // Runs in the window thread while the box is up. If the box were shown inside the hand-off,
    // the worker would be waiting for this very thread, returned could not change, and the loop
    // would end at its time limit with linkWentOn false.
    dialogs.OnBox = [&](const DialogRecorder::Box &) {
        // Only a hang is caught: with the box up, the link's hand-off is over.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!link.returned && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        linkWentOn = link.returned;
    };
    // Started after OnBox is set, so that the box cannot appear unwatched.
    link.Resume();
    QElapsedTimer t;
    t.start();
    // The hand-off needs the window thread to process its events, and so does a box put off until
    // the hand-off is over. The time limit ends the test when no box comes.
    while (dialogs.Boxes.empty() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(handlerEnded);
    EXPECT_TRUE(linkWentOn) << "the box was up while the link waited for its hand-off";
    EXPECT_EQ(dialogs.Boxes[0].Text, "Write Error.\n\n" + ProfileFileName(1));
    EXPECT_EQ(order, std::vector<int>{0});
}
