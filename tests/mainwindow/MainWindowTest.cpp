// The main window against a scripted link: the status it shows through a
// connect, errors and the reconnect countdown, the refresh cycle, the group
// list and its tab order, the profile's open and close, and the program's
// close; the resources it carries.
#include "AltButtons.h"
#include "Bitmaps.h"
#include "ClientThread.h"
#include "DataGrids.h"
#include "DialogRecorder.h"
#include "Errors.h"
#include "ExtIniFiles.h"
#include "FindCourse.h"
#include "GraphView.h"
#include "GroupView.h"
#include "HelpWindows.h"
#include "HideBars.h"
#include "Main.h"
#include "MdiAreas.h"
#include "MessageTable.h"
#include "Profiles.h"
#include "Resources.h"
#include "ScriptedPlm.h"
#include "SideBars.h"
#include "StatusBars.h"
#include "StringLists.h"
#include "Timers.h"
#include "Toolbars.h"
#include "Windows.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stand in QString's own
// namespace, which these macros open when Qt is built inside one. With it a failed comparison
// prints the text in quotes instead of a list of characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// One snapshot of the status on show after a link event. The defaulted comparison goes member by
// member, so a whole expected state can stand in one EXPECT_EQ.
struct Shown {
    QString Text;   // status panel 3
    int Icon;
    friend bool operator==(const Shown &, const Shown &) = default;
};

// Stands in the same unnamed namespace as Shown so that GoogleTest finds it; a failure then reads
// like {Connection is active, 0}.
std::ostream &operator<<(std::ostream &os, const Shown &s)
{
    return os << "{" << s.Text.toStdString() << ", " << s.Icon << "}";
}

// Every test gets its own home directory, scripted link, dialog recorder and window. The link
// moves on when the test steps the script, so a test can look at the window between two turns.
class MainWindow : public ::testing::Test {
protected:
    // The order matters: the home and profile 0 must be on disk and the client factory set before
    // the window is shown, because the first show creates the link and loads the plug-ins.
    void SetUp() override
    {
        ProfilesInit();
        FindCourseInit();
        // Ends in a slash because file names are appended to it directly, as in HomeDir +
        // "PLUGINS" further down.
        HomeDir = dir.path() + u'/';
        // Runs before the window exists, so that a derived fixture can add what the first show
        // looks for.
        prepareHome();
        {
            std::lock_guard l(script.m);
            // Three groups with two, one and no courses. Their positions 0, 1 and 2 are the group
            // numbers that the tabs later carry as objects.
            script.groups = {{"Office", {{"Mail"}, {"Web"}}}, {"Lab", {{"Build"}}}, {"Guests", {}}};
            script.periodStart = "01.12.2026 00:00";
            script.periodEnd = "26.12.2026 07:40";
        }
        // Profile 0 reconnects by itself and refreshes every 18 seconds, which the tests meet
        // again as a timer interval of 18000 ms.
        writeProfile(0, true, 18);
        SetClientFactory([] { return std::make_unique<TClient>(ScriptedPlm::table()); });
        form = std::make_unique<TFormMain>();
        form->show();   // the first show: the link, the rules window, the plug-ins
        ASSERT_NE(Client, nullptr);
        ASSERT_TRUE(script.settle());
        dialogs.Boxes.clear();   // no converters in this home: message 42
        // Record what each link event leaves on show, after the window's handler.
        auto after = [this](TNotifyEvent handler) {
            // The window's handler is captured by value, so the wrapper still reaches it after
            // taking its place in the client. The snapshot is taken after the call and holds what
            // the handler left behind.
            return [this, handler](TObject *s) {
                handler(s);
                shown.push_back({panelText(3), form->StatusIcon});
            };
        };
        Client->OnConnecting = after(Client->OnConnecting);
        Client->OnBusy = after(Client->OnBusy);
        Client->OnDone = after(Client->OnDone);
        Client->OnDisconnected = after(Client->OnDisconnected);
    }

    void TearDown() override
    {
        // The gate is opened first because closing the window frees the link, and that waits for
        // the end of a link turn which may be held at the gate.
        script.openGate();
        // Some tests reset or release the window themselves, so there may be nothing left to
        // close.
        if (form)
            form->close();
        form.reset();
        // Also reached when the window's close has freed the link already and Client is null;
        // tests that release the window without closing it leave the link to this call.
        FreeClient();
        SetClientFactory(nullptr);
        FindCourseExit();
        ProfilesExit();
    }

    // Hook for derived fixtures, empty here: the plain home has no plug-ins.
    virtual void prepareHome() {}

    // Writes the profile's file directly, without opening the profile, so the values count from
    // the next OpenProfile of that number. The link is scripted, so no server has to listen at the
    // address.
    void writeProfile(int number, bool reconnect, int updateTime)
    {
        TExtIniFile ini(ProfileFileName(number));
        ini.WriteString("profile", "name", QStringLiteral("Demo %1").arg(number));
        ini.WriteString("profile", "address", "127.0.0.1");
        ini.WriteInteger("profile", "port", 5460);
        ini.WriteBool("profile", "reconnect", reconnect);
        // The time span of the graphs in minutes. Together with the update time it decides how
        // many points the client keeps.
        ini.WriteInteger("profile", "scaletime", 30);
        ini.WriteInteger("profile", "updatetime", updateTime);
    }

    // Panel 0 holds the countdown figure, 1 the icon, 2 the period of the statistics and 3 the
    // status text.
    QString panelText(int i) const { return form->StatusBar->Panel(i).Text; }

    // Opens the profile and lets the connect and the group list through.
    void openAndConnect(int number = 0)
    {
        {
            std::lock_guard l(script.m);
            script.connectResult = 0;
            script.stateAfterConnect = 1;
            // The connect must not bring the group list along; it follows as a turn of its own in
            // groupList(), so tests can look at the window between the two.
            script.groupsAfterConnect = false;
        }
        CurrentProfile->OpenProfile(number);
        // A failed ASSERT in a helper ends only the helper; the calling test runs on with its next
        // line.
        ASSERT_TRUE(script.step());   // the connect
        groupList();
    }
    // Queues one receive turn that carries a group list and lets the link take it. The groups come
    // from script.groups, so a test changes those first to get another list. After it the window
    // has a statistics request waiting, which goes out with the next step.
    void groupList()
    {
        {
            std::lock_guard l(script.m);
            script.state = 1;
            script.turns.push_back({0, 0, PLM_REPLY_GROUPS, {}});
        }
        ASSERT_TRUE(script.step());
    }
    // Puts the link back to unconnected and makes the next connect end with the given code. It
    // asks the client directly, past the profile and the commands, so it also works while a
    // countdown is running.
    void failConnect(int32_t code)
    {
        {
            std::lock_guard l(script.m);
            script.state = 0;
            script.connectResult = code;
            script.stateAfterConnect = 1;
        }
        Client->Connect();
        ASSERT_TRUE(script.step());
    }
    // Gives the group numbers in the order of the tabs, taken from the tabs' objects: {2, 0, 1}
    // means that "Guests" stands first, then "Office", then "Lab".
    std::vector<int> tabGroups() const
    {
        std::vector<int> groups;
        const TStringList &tabs = form->GroupsSideBar->Tabs();
        for (int i = 0; i < tabs.Count(); ++i)
            groups.push_back(int(tabs.Objects(i)));
        return groups;
    }
    // Returns a copy made under the lock, so the caller can go through it while the link adds
    // further entries.
    std::vector<std::string> sends()
    {
        std::lock_guard l(script.m);
        return script.sends;
    }
    int countStat()
    {
        int n = 0;
        // rfind with position 0 can match only at the start, so this counts the entries that begin
        // with STAT; each match adds 1.
        for (const std::string &s : sends())
            n += s.rfind("STAT", 0) == 0;
        return n;
    }

    // Members are destroyed from the last to the first: the window goes before the recorder and
    // the script it uses, and the directory goes last.
    QTemporaryDir dir;
    ScriptedPlm script;
    DialogRecorder dialogs;
    std::unique_ptr<TFormMain> form;
    std::vector<Shown> shown;
};

} // namespace

TEST_F(MainWindow, ASuccessfulConnectShowsConnectingBusyThenActiveAndTheGroupsAskForTheFirstFigures)
{
    EXPECT_EQ(form->StatusIcon, 3);
    EXPECT_TRUE(form->BtnDisconnect->Down());
    EXPECT_FALSE(form->BtnRefresh->isEnabled());
    EXPECT_TRUE(form->ItemRefresh->isEnabled());

    // Opening a profile with an address asks for the connection by itself; the step below lets
    // that one connect through.
    CurrentProfile->OpenProfile(0);
    EXPECT_EQ(form->windowTitle(), "Pelmaro Client (Demo 0)");
    ASSERT_TRUE(script.step());
    // One step raises three events: connecting, busy and done. Each wrapper has added one
    // snapshot, so their order is checked as well as their number.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (Shown{"Connecting to server...", 3}));
    EXPECT_EQ(shown[1].Text, "Connecting to server...");
    // Either of the two busy icons is accepted; which one stands at that moment is left open.
    EXPECT_TRUE(shown[1].Icon == 1 || shown[1].Icon == 2) << shown[1].Icon;
    EXPECT_EQ(shown[2], (Shown{"Connection is active", 0}));
    EXPECT_TRUE(form->BtnConnect->Down());
    EXPECT_FALSE(form->TimerProgress->Running());
    // A connection alone does not enable the button: it waits until the first statistics have come
    // in.
    EXPECT_FALSE(form->BtnRefresh->isEnabled());

    groupList();
    EXPECT_EQ(tabGroups(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(form->GroupsSideBar->Tabs().Strings(1), "Lab");
    EXPECT_EQ(panelText(2), "01.12.2026 00:00 - 26.12.2026 07:40");
    // The panel is made to fit its text with 10 pixels to spare, so the width follows the period
    // that the server reports.
    EXPECT_EQ(form->StatusBar->Panel(2).Width, form->StatusBar->TextWidth(panelText(2)) + 10);
    // the statistics are asked for at once, not one interval later
    ASSERT_TRUE(script.step());
    EXPECT_EQ(countStat(), 1);
    // The timer rests while a request is out. It is the reply that starts it again, so a slow
    // server does not gather requests.
    EXPECT_FALSE(form->TimerRefresh->Running());
    EXPECT_FALSE(form->BtnRefresh->isEnabled());

    {
        std::lock_guard l(script.m);
        script.turns.push_back({0, 0, PLM_REPLY_STATISTICS, {}});
    }
    ASSERT_TRUE(script.step());
    EXPECT_TRUE(form->BtnRefresh->isEnabled());
    EXPECT_TRUE(form->ItemRefresh->isEnabled());
    EXPECT_TRUE(form->TimerRefresh->Running()) << "the refresh cycle goes on from the reply";
    EXPECT_EQ(form->TimerRefresh->Interval(), 18000);
    // The reply restarts the timer but sends nothing itself, so the count stays at one.
    EXPECT_EQ(countStat(), 1);
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(MainWindow, ATimeoutWithReconnectCountsDownFiveToOneThenConnects)
{
    CurrentProfile->OpenProfile(0);
    ASSERT_TRUE(script.step());
    // The step above connected the link, so this is a failure after a good connection; code -2 is
    // the timeout.
    failConnect(-2);
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_EQ(panelText(3), "Operation timeout: Reconnect after 5 sec.");
    EXPECT_EQ(form->StatusIcon, 3);
    ASSERT_TRUE(form->TimerReconnect->Running());
    // The figure 5 stands at once, before any tick. The ticks are called by hand, so the test does
    // not have to wait out the five seconds.
    std::vector<QString> figures{panelText(0)};
    for (int i = 0; i < 4; ++i) {
        form->TimerReconnectOnTimer(form->TimerReconnect.get());
        figures.push_back(panelText(0));
    }
    EXPECT_EQ(figures, (std::vector<QString>{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(panelText(3), "Operation timeout: Reconnect after 5 sec.") << "the disconnect leaves it";
    EXPECT_EQ(Client->LinkState.load(), 0);
    // The fifth tick does not show a 0: it clears the figure, stops the timer and asks for the
    // connection.
    form->TimerReconnectOnTimer(form->TimerReconnect.get());
    EXPECT_EQ(panelText(0), "");
    EXPECT_FALSE(form->TimerReconnect->Running());
    EXPECT_EQ(form->TimerReconnect->Tag, 0);
    // The script has not been stepped, so the request is still open and LinkState shows it before
    // any result.
    EXPECT_EQ(Client->LinkState.load(), 1) << "the connection is requested";
}

// A box takes the place of the countdown in two situations: a timeout when the profile does not
// reconnect, and code -1 whatever the profile says.
TEST_F(MainWindow, ErrorsThatShowTheBoxInsteadOfACountdown)
{
    struct Case {
        int32_t code;
        bool reconnect;
        QString box;
    };
    const Case cases[] = {
        {-2, false, "Operation timeout."},
        {-1, true, "Server not found. Check address and try againg.."},
        {-1, false, "Server not found. Check address and try againg.."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.reconnect);
        // Profile 1 is written anew for each case because the reconnect setting is read from the
        // file when the profile opens.
        writeProfile(1, c.reconnect, 18);
        {
            std::lock_guard l(script.m);
            // Undoes the failing result that the case before left in the script, so that the open
            // below connects.
            script.connectResult = 0;
        }
        CurrentProfile->OpenProfile(1);
        ASSERT_TRUE(script.step());
        // Drops what the open may have put up; from here on only the box of the failure counts.
        dialogs.Boxes.clear();
        QString statusUnderTheBox;
        // Runs while the box stands, and so catches the status beside it. Once failConnect has
        // returned, the panel reads "Disconnected." already.
        dialogs.OnBox = [&](const DialogRecorder::Box &) { statusUnderTheBox = panelText(3); };
        failConnect(c.code);
        // The handler refers to a local of this pass of the loop and must not outlive it.
        dialogs.OnBox = nullptr;
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
        EXPECT_EQ(dialogs.Boxes[0].Text, c.box);
        // the status beside the box names the failure, never "Connection is active"
        EXPECT_EQ(statusUnderTheBox + ".", c.box);
        EXPECT_FALSE(form->TimerReconnect->Running());
        EXPECT_EQ(panelText(3), "Disconnected.");
        EXPECT_EQ(form->StatusIcon, 3);
        EXPECT_TRUE(form->BtnDisconnect->Down());
    }
}

// Code -6 has no text in the message table. The status is built as text, colon, countdown note, so
// with an empty text it starts with the colon.
TEST_F(MainWindow, ACodeWithoutMessageCountsDownWithTheReconnectTextAlone)
{
    CurrentProfile->OpenProfile(0);
    ASSERT_TRUE(script.step());
    failConnect(-6);
    EXPECT_EQ(panelText(3), ": Reconnect after 5 sec.");
}

TEST_F(MainWindow, DisconnectDuringACountdownCancelsItAndTheNextStartsAtFive)
{
    CurrentProfile->OpenProfile(0);
    ASSERT_TRUE(script.step());
    failConnect(-4);
    form->TimerReconnectOnTimer(form->TimerReconnect.get());
    form->TimerReconnectOnTimer(form->TimerReconnect.get());
    // Two ticks from 5 leave 3, a figure that a countdown started afresh cannot show.
    ASSERT_EQ(panelText(0), "3");

    // The link is down already, so the command has only the countdown to end. The new status
    // stands without a step of the script.
    form->CommandMessage(cmDisconnect, 0);
    EXPECT_FALSE(form->TimerReconnect->Running());
    EXPECT_EQ(form->TimerReconnect->Tag, 0);
    EXPECT_EQ(panelText(3), "Connection is not active");

    failConnect(-4);
    // 5 and not 3: the next countdown does not take up the figure at which the cancelled one
    // stopped.
    EXPECT_EQ(panelText(0), "5");
    EXPECT_EQ(panelText(3), "Data receive error: Reconnect after 5 sec.");
}

TEST_F(MainWindow, AnErrorDuringACountdownRestartsItAtFive)
{
    CurrentProfile->OpenProfile(0);
    ASSERT_TRUE(script.step());
    failConnect(-3);
    form->TimerReconnectOnTimer(form->TimerReconnect.get());
    form->TimerReconnectOnTimer(form->TimerReconnect.get());
    // The second failure comes while the figure is 3. Both the figure and the text must follow the
    // newer error, -5 in place of -3.
    failConnect(-5);
    EXPECT_EQ(panelText(0), "5");
    EXPECT_EQ(panelText(3), "Wrong ansver: Reconnect after 5 sec.");
}

TEST_F(MainWindow, RefreshKeepsAtMostOneStatisticsRequestOutstanding)
{
    openAndConnect();
    // Returns the result of the step instead of asserting it, so that a failure ends the test
    // itself and not just this lambda.
    auto reply = [this] {
        {
            std::lock_guard l(script.m);
            script.turns.push_back({0, 0, PLM_REPLY_STATISTICS, {}});
        }
        return script.step();
    };
    ASSERT_TRUE(script.step());   // the first request, at the group list
    ASSERT_EQ(countStat(), 1);
    ASSERT_TRUE(reply());
    ASSERT_TRUE(form->TimerRefresh->Running());
    // The tick is called directly. It queues the request and stops the timer; the request leaves
    // with the next step.
    form->TimerRefreshOnTimer(form->TimerRefresh.get());
    ASSERT_TRUE(script.step());   // the request goes out
    EXPECT_EQ(countStat(), 2);
    EXPECT_FALSE(form->TimerRefresh->Running());
    EXPECT_FALSE(form->BtnRefresh->isEnabled());
    // During a refresh both ways to ask for another are shut, the button and the menu item.
    // Together with the stopped timer this keeps a second request from going out.
    EXPECT_FALSE(form->ItemRefresh->isEnabled());

    ASSERT_TRUE(reply());
    EXPECT_TRUE(form->TimerRefresh->Running());
    EXPECT_TRUE(form->BtnRefresh->isEnabled());
    // Still 2: the reply sets the cycle going again and the next request waits for the next tick.
    EXPECT_EQ(countStat(), 2);

    // Here the link is up, so the disconnect needs a turn of the link before the status says
    // "Disconnected."
    form->CommandMessage(cmDisconnect, 0);
    ASSERT_TRUE(script.step());
    EXPECT_FALSE(form->TimerRefresh->Running());
    EXPECT_EQ(panelText(3), "Disconnected.");
}

TEST_F(MainWindow, TheRefreshIntervalIsNeverBelowOneSecond)
{
    // Seconds turn into milliseconds, with one second as the floor: 18 gives 18000, while 0 and -5
    // both give 1000.
    const std::pair<int, int> cases[] = {{18, 18000}, {1, 1000}, {0, 1000}, {-5, 1000}};
    for (const auto &[seconds, ms] : cases)
        EXPECT_EQ(TFormMain::RefreshInterval(seconds), ms) << seconds;
    // An update time of 0 in the file counts as one second in the point count too: 30 minutes give
    // 1800 refreshes, and with the 2 extra points 1802.
    writeProfile(1, false, 0);
    CurrentProfile->OpenProfile(1);
    EXPECT_EQ(form->TimerRefresh->Interval(), 1000);
    EXPECT_EQ(Client->PointCount, 30 * 60 + 2) << "a point for every refresh of the 30 minutes";
}

TEST_F(MainWindow, TheGroupListKeepsTheUsersTabOrderAndTheStoredOneAfterAnOpen)
{
    openAndConnect();
    ASSERT_EQ(tabGroups(), (std::vector<int>{0, 1, 2}));
    // the user drags "Guests" to the top
    TStringList &tabs = form->GroupsSideBar->Tabs();
    tabs.Clear();
    // The object of each entry is the group number, which stays with the tab when it moves:
    // "Guests" stands first but is still group 2.
    tabs.AddObject("Guests", 2);
    tabs.AddObject("Office", 0);
    tabs.AddObject("Lab", 1);

    groupList();   // again, as after a reconnect: same number of groups
    EXPECT_EQ(tabGroups(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(form->GroupsSideBar->Tabs().Strings(0), "Guests");

    CurrentProfile->OpenProfile(-1);   // stores the order
    EXPECT_TRUE(tabs.Count() == 0);
    openAndConnect();
    EXPECT_EQ(tabGroups(), (std::vector<int>{2, 0, 1})) << "the stored order";
    TStringList stored;
    // Reads through the open profile's own file object. The section is empty because taking over
    // the stored order removes it; closing the profile writes it again.
    CurrentProfile->Ini->ReadSectionValues("taborder", stored);
    EXPECT_EQ(stored.Count(), 0) << "read once";

    {
        std::lock_guard l(script.m);
        // With a fourth group the order {2, 0, 1} no longer covers the list, so it is dropped as a
        // whole and not completed.
        script.groups.push_back({"Spare", {}});
    }
    groupList();
    EXPECT_EQ(tabGroups(), (std::vector<int>{0, 1, 2, 3})) << "another number of groups: the server's order";
}

namespace {

// Counts the show events each object gets, while it exists.
class ShowCounter : public QObject {
public:
    // A filter on the application object sees the events of every object in its thread, including
    // windows that are created later while a list is taken in.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shows[watched];
        // False passes the event on, so counting does not change what the watched window does.
        return false;
    }
    // Keyed by the object's address. Looking up an object that was never shown adds it with 0,
    // which meets "at most once".
    std::map<QObject *, int> shows;
};

} // namespace

// A group list adds one tab after the other, and every addition raises the
// side bar's select; what the select shows is shown once, after the list:
// each group window (and its table) is shown at most once while the list
// is taken in, and only the window of the tab open at the end is activated,
// once.
TEST_F(MainWindow, AGroupListShowsEachWindowOnceAndActivatesOnlyTheOpenTabsWindowAfterTheList)
{
    constexpr int Groups = 40;
    struct Case {
        const char *what;
        bool again;      // a list again while the profile stays open, with this tab open
        int openTab;
        bool windowed;
    };
    // The cases build on each other: the first opens the profile, the other two send a further
    // list to the same session after a change of tab and mode.
    const Case cases[] = {
        {"the first list", false, 0, true},
        {"a list again with tab 7 open", true, 7, true},
        {"a list again in embedded mode with tab 12 open", true, 12, false},
    };
    {
        std::lock_guard l(script.m);
        script.groups.clear();
        for (int g = 0; g < Groups; ++g)
            script.groups.push_back({"Group " + std::to_string(g), {{"a"}, {"b"}}});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.again) {
            // Both changes can activate windows themselves, so they come before the watch and the
            // counter start.
            form->GroupsSideBar->SetSelect(c.openTab);
            form->ApplyGroupWindowMode(c.windowed);
        }
        struct Activation {
            TMdiChild *window;
            // Tells when the activation came: with 40 groups, a figure below 40 means that the
            // list was still being built.
            int tabs;   // the side bar's tabs at the time
        };
        std::vector<Activation> activations;
        const QMetaObject::Connection watch =
            QObject::connect(form->ClientArea, &TMdiArea::childActivated, [&](TMdiChild *w) {
                // The signal also comes with null when no window is active; only real activations
                // are noted.
                if (w)
                    activations.push_back({w, form->GroupsSideBar->Tabs().Count()});
            });
        ShowCounter counter;
        if (c.again)
            groupList();
        else
            openAndConnect();
        // The slot refers to locals of this pass, so the connection ends here, before they go.
        QObject::disconnect(watch);

        ASSERT_EQ(form->GroupsSideBar->Tabs().Count(), Groups);
        EXPECT_EQ(form->GroupsSideBar->Select(), c.openTab);
        for (int g = 0; g < Groups; ++g) {
            TFormGroup *w = form->FindGroupWindow(g);
            ASSERT_NE(w, nullptr) << g;
            // In embedded mode the group windows stay hidden and count 0; in windowed mode the
            // limit allows just the one show after the list.
            EXPECT_LE(counter.shows[w], 1) << g;
            EXPECT_LE(counter.shows[w->DataGridGroup], 1) << g;
            EXPECT_EQ(w->isVisible(), c.windowed) << g;
        }
        // Tab position and group number are different things, so the window is looked up by the
        // number that the open tab carries.
        const int openGroup = int(form->GroupsSideBar->Tabs().Objects(c.openTab));
        ASSERT_EQ(activations.size(), 1u);
        EXPECT_EQ(activations[0].window, form->FindGroupWindow(openGroup));
        EXPECT_EQ(activations[0].tabs, Groups) << "after the list";
        EXPECT_EQ(form->ClientArea->ActiveChild(), form->FindGroupWindow(openGroup));
        if (!c.windowed) {
            // embedded, the open tab's table stands in front
            TFormGroup *front = form->FindGroupWindow(openGroup);
            // The table in front covers the middle of the area. The widget found there may be the
            // table itself or a child of it.
            const QPoint centre = form->ClientArea->rect().center();
            QWidget *at = form->ClientArea->childAt(centre);
            EXPECT_TRUE(at == front->DataGridGroup || front->DataGridGroup->isAncestorOf(at));
        }
    }
}

TEST_F(MainWindow, ClosingAProfileSavesWhatTheNextOpenRestores)
{
    openAndConnect();
    form->ToolbarLeft->SetSize(210);
    // 4 | 16 gives 20, the number looked for in the file and again after the second open.
    form->SearchParams.SearchFlags = 4 | 16;
    form->HideBar->SetExpanded(false);
    form->ApplyGroupWindowMode(false);
    form->resize(640, 430);

    CurrentProfile->OpenProfile(-1);
    EXPECT_EQ(form->windowTitle(), "Pelmaro Client");
    EXPECT_FALSE(form->TimerRefresh->Running());
    EXPECT_EQ(form->GroupsSideBar->Tabs().Count(), 0);
    {
        // Opens the file afresh, so the checks see what is on disk. The defaults differ from the
        // expected values, 0 for the numbers and true for the flags, so a missing key fails.
        TExtIniFile ini(ProfileFileName(0));
        EXPECT_EQ(ini.ReadInteger("profile", "sidebarsize", 0), 210);
        EXPECT_EQ(ini.ReadInteger("profile", "srchflags", 0), 20);
        EXPECT_FALSE(ini.ReadBool("profile", "toolbarvisible", true));
        EXPECT_FALSE(ini.ReadBool("profile", "groupwindowmode", true));
        TStringList order;
        ini.ReadSectionValues("taborder", order);
        EXPECT_EQ(order.Count(), 3);
    }

    // Every setting is moved away from its saved value first; otherwise the checks below would
    // pass even if the open restored nothing.
    form->ToolbarLeft->SetSize(150);
    form->SearchParams.SearchFlags = 0;
    form->HideBar->SetExpanded(true);
    form->ApplyGroupWindowMode(true);
    form->resize(700, 500);
    CurrentProfile->OpenProfile(0);
    EXPECT_EQ(form->ToolbarLeft->Size(), 210);
    EXPECT_EQ(form->SearchParams.SearchFlags, 20u);
    EXPECT_FALSE(form->HideBar->Expanded());
    EXPECT_FALSE(form->GroupsWindowed);
    EXPECT_EQ(form->size(), QSize(640, 430));
}

TEST_F(MainWindow, ProfileClosingDisconnectsAndCancelsACountdown)
{
    CurrentProfile->OpenProfile(0);
    ASSERT_TRUE(script.step());
    failConnect(-2);
    ASSERT_TRUE(form->TimerReconnect->Running());
    // Closing the profile must end the countdown as well, or its last tick would ask for a
    // connection with no profile open.
    CurrentProfile->OpenProfile(-1);
    EXPECT_FALSE(form->TimerReconnect->Running());
    EXPECT_EQ(form->TimerReconnect->Tag, 0);
}

TEST_F(MainWindow, ClosingTheWindowSavesTheProfileBeforeTheLinkIsFreed)
{
    openAndConnect();
    // Starts as false, so the test also fails when the closing handler is not called at all.
    bool linkAtClosing = false;
    // Keeps the handler that does the saving. The wrapper only looks at the link and then passes
    // the call on, so the file is still written.
    TNotifyEvent closing = CurrentProfile->OnClosing;
    CurrentProfile->OnClosing = [&](TObject *s) {
        linkAtClosing = Client != nullptr;
        closing(s);
    };
    script.openGate();
    form->close();
    EXPECT_TRUE(linkAtClosing);
    EXPECT_EQ(Client, nullptr);
    EXPECT_EQ(CurrentProfile->Number, -1);
    // A stored window position shows that the profile was saved to disk during the close, not
    // merely marked as closed.
    TExtIniFile ini(ProfileFileName(0));
    EXPECT_FALSE(ini.ReadString("profile", "mainwin_pos", "").isEmpty());
    form.reset();   // the rules window goes with it and leaves the freed link alone
}

TEST_F(MainWindow, AGroupListHandedOverWhileTheLinkIsFreedReachesNoHandler)
{
    openAndConnect();
    const int before = form->GroupsSideBar->Tabs().Count();
    int turns = 0;
    {
        std::lock_guard l(script.m);
        script.turns.push_back({0, 0, PLM_REPLY_GROUPS, {}});
        // Remembers how many receive turns there have been, so the loop below can tell that a new
        // one has begun.
        turns = script.receiveTurns;
    }
    // The link's turn is under way: it will hand the group list over, and
    // only the wait for its end serves it.
    script.release();
    // Waits for the link to enter the turn, at most 30 seconds. The loop yields without running
    // events, so the group list cannot reach the window before FreeClient.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < end;) {
        {
            std::lock_guard l(script.m);
            if (script.receiveTurns > turns)
                break;
        }
        std::this_thread::yield();
    }
    FreeClient();
    EXPECT_EQ(Client, nullptr);
    EXPECT_EQ(form->GroupsSideBar->Tabs().Count(), before) << "the side bar was not rebuilt";
    // The window goes after its link here, the reverse of a normal close; TearDown then finds no
    // window and passes over it.
    form.reset();
}

TEST_F(MainWindow, FindDrivesTheDialogAndWalksTheTabsItsFlagsSay)
{
    openAndConnect();
    // Without any group window nothing is found: where a search ends shows
    // which tabs it walked.
    struct Case {
        // The flags as the dialog leaves them. The search may go through many tabs, and endTab is
        // the one it has open at its end.
        uint32_t flags;
        int openTab;
        int endTab;
    };
    // Traced for three tabs: backward from 2 goes 2, 1, 0; forward from 0 goes 0, 1, 2; a search
    // in one group stays on tab 1; from the cursor on tab 1 it goes 1, 2 and leaves 0 out.
    const Case cases[] = {
        {sfAllGroups, 2, 0},                            // backward: to the first tab
        {sfAllGroups | sfForward, 0, 2},                // forward: to the last
        {sfForward, 1, 1},                              // this group only
        {sfAllGroups | sfForward | sfFromCursor, 1, 2}, // from the open tab on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        form->SearchParams.SearchFlags = c.flags;
        form->GroupsSideBar->SetSelect(c.openTab == 0 ? 1 : 0);   // not where it starts
        form->GroupsSideBar->SetSelect(c.openTab);
        dialogs.Boxes.clear();
        int modals = 0;
        // Takes the user's place while the dialog is open: it enters a text that no course name
        // contains and presses the search button.
        dialogs.OnModal = [&](QDialog *d) {
            ++modals;
            auto *find = dynamic_cast<TFormFind *>(d);
            ASSERT_NE(find, nullptr);
            find->EditFind->setEditText("Printer");
            find->BtnFind->click();
        };
        form->CommandMessage(cmFind, 0);
        EXPECT_EQ(modals, 1);
        EXPECT_EQ(form->SearchParams.SearchText, "Printer");
        // A search that walks on to other groups must not leave its working flags behind, or the
        // next search would start with other settings.
        EXPECT_EQ(form->SearchParams.SearchFlags, c.flags) << "the search keeps the saved flags";
        EXPECT_EQ(form->GroupsSideBar->Select(), c.endTab);
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Information);
        EXPECT_EQ(dialogs.Boxes[0].Text, "Search string 'Printer' not found.");
    }
}

// Searching all groups forward from the cursor: the cursor counts in the
// group where the search starts; every following group is searched from its
// first row, wherever its own cursor stands.
TEST_F(MainWindow, FromTheCursorHoldsOnlyInTheGroupWhereTheSearchStarts)
{
    {
        std::lock_guard l(script.m);
        ScriptedPlm::Course build{"Build"}, deploy{"Deploy"};
        build.sent = {100, 0};
        deploy.sent = {200, 0};   // sorted by bytes sent: "Build" first
        // Index 1 is "Lab". The courses are exchanged before the profile opens, so the first group
        // list already brings them.
        script.groups[1].courses = {build, deploy};
    }
    openAndConnect();
    TFormGroup *lab = form->FindGroupWindow(1);
    ASSERT_NE(lab, nullptr);
    // the user puts Lab's cursor on "Deploy", below "Build"
    TDataGrid *grid = lab->DataGridGroup;
    const int rh = grid->RowHeight();
    // Half a row below two full row heights: the first is the header, the second is "Build", so
    // the click lands in the middle of "Deploy".
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(20, rh + rh + rh / 2));
    ASSERT_EQ(grid->SelectedPos(), 1);
    ASSERT_EQ(grid->SelectedRow(), 1);
    // and goes back to Office, where the search starts
    form->GroupsSideBar->SetSelect(0);
    form->SearchParams.SearchFlags = sfAllGroups | sfForward | sfFromCursor;
    dialogs.OnModal = [&](QDialog *d) {
        auto *find = dynamic_cast<TFormFind *>(d);
        ASSERT_NE(find, nullptr);
        find->EditFind->setEditText("Build");
        find->BtnFind->click();
    };
    form->CommandMessage(cmFind, 0);
    EXPECT_TRUE(dialogs.Boxes.empty()) << "found";
    EXPECT_EQ(form->GroupsSideBar->Select(), 1);
    // Row 0 lies above the cursor at row 1, so the search can only have reached it by starting
    // "Lab" from its first row.
    EXPECT_EQ(grid->SelectedRow(), 0) << "\"Build\", above Lab's cursor";
    EXPECT_EQ(form->SearchParams.SearchFlags, sfAllGroups | sfForward | sfFromCursor) << "the saved flags stay";
}

TEST_F(MainWindow, SearchAgainOpensNoDialogAndACancelledFindSearchesNothing)
{
    openAndConnect();
    int modals = 0;
    dialogs.OnModal = [&](QDialog *d) {
        ++modals;
        // Closes the dialog as a cancel does. No box may follow, because a search without a hit
        // would have reported itself.
        d->reject();
    };
    form->CommandMessage(cmFind, 0);
    EXPECT_EQ(modals, 1);
    EXPECT_TRUE(dialogs.Boxes.empty());

    form->SearchParams.SearchFlags = sfAllGroups | sfForward;
    form->GroupsSideBar->SetSelect(1);
    form->CommandMessage(cmSearchAgain, 0);
    // The count is still that of the first command: searching again takes the flags from
    // SearchParams without asking.
    EXPECT_EQ(modals, 1);
    EXPECT_EQ(form->GroupsSideBar->Select(), 2) << "from the open tab on, through the rest";
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Search string '' not found.");
}

TEST_F(MainWindow, AProfileThatCannotBeSavedIsReportedAndTheWindowStillCloses)
{
    openAndConnect();
    // Stands for a disk that refuses the profile. The window has to catch the exception, report
    // its text in one box and go on closing, the freeing of the link included.
    CurrentProfile->OnClosing = [](TObject *) { throw EIniFileError("Unable to write settings file"); };
    script.openGate();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Client, nullptr);
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Unable to write settings file");
    // The throwing handler is taken off, so that nothing in TearDown can call it again.
    CurrentProfile->OnClosing = nullptr;
}

TEST_F(MainWindow, FindWithoutGroupsOpensNoDialog)
{
    {
        std::lock_guard l(script.m);
        script.groups.clear();
    }
    int modals = 0;
    dialogs.OnModal = [&](QDialog *) { ++modals; };
    // No profile was opened, so there are no tabs and nothing to search. Both commands return
    // without a dialog and without a "not found" box.
    form->CommandMessage(cmFind, 0);
    form->CommandMessage(cmSearchAgain, 0);
    EXPECT_EQ(modals, 0);
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(MainWindow, CommandsOfTheHelpMenuAskForTheirPanels)
{
    form->CommandMessage(cmProductInfo, 0);
    form->CommandMessage(cmHelpContents, 0);
    form->CommandMessage(cmHelpOnHelp, 0);
    // The contexts stand in the order of the three commands, one entry for each.
    EXPECT_EQ(dialogs.HelpContexts, (std::vector<int>{50000, 0x801C, 0x801D}));
}

TEST_F(MainWindow, F1ShowsTheHelpPanelOfTheControlWithTheFocus)
{
    openAndConnect();
    form->activateWindow();
    // Key presses go by the focus, and that needs an active window, so the test waits for the
    // activation before it sends F1.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->GroupsSideBar->setFocus();
    QTest::keyClick(form->GroupsSideBar, Qt::Key_F1);
    TFormGroup *w = form->FindGroupWindow(1);
    form->ClientArea->SetActiveChild(w);
    w->DataGridGroup->setFocus();
    QTest::keyClick(w->DataGridGroup, Qt::Key_F1);
    // The table moves from its group window into the main window but keeps its own help panel,
    // hence 30202 a second time.
    form->ApplyGroupWindowMode(false);
    w->DataGridGroup->setFocus();
    QTest::keyClick(w->DataGridGroup, Qt::Key_F1);
    EXPECT_EQ(dialogs.HelpContexts, (std::vector<int>{30201, 30202, 30202}));
}

TEST_F(MainWindow, SaveIsEnabledOnlyWithConverters)
{
    // The plain home has no PLUGINS directory, so there is no format to save in; the button and
    // the menu item follow that together.
    EXPECT_FALSE(form->BtnSave->isEnabled());
    EXPECT_FALSE(form->ItemSaveToFile->isEnabled());
}

// The same window in a home with plug-ins: PLUGINS becomes a link to the directory of the built
// converters, made before the first show looks for it.
class MainWindowWithConverters : public MainWindow {
protected:
    void prepareHome() override
    {
        ASSERT_TRUE(QFile::link(QStringLiteral(PLM_PLUGIN_DIR), HomeDir + QStringLiteral("PLUGINS")));
    }
    // Saves through the CSV converter into the file and gives its lines.
    QStringList saveAsCsv(const QString &name)
    {
        const QString file = dir.filePath(name);
        dialogs.OnSaveDialog = [&](const TSaveDialogRequest &r) {
            const QStringList parts = r.Filter.split('|');
            TSaveDialogAnswer a;
            a.Confirmed = true;
            a.FileName = file;
            // The filter is a row of pairs, description then pattern, so the patterns stand at odd
            // places. FilterIndex counts the pairs from 1: place 1 gives 1, place 3 gives 2.
            for (int i = 1; i < parts.size(); i += 2)
                if (parts[i] == "*.csv")
                    a.FilterIndex = i / 2 + 1;
            return a;
        };
        form->CommandMessage(cmSave, 0);
        QFile f(file);
        // No file gives an empty list, which the caller's own check turns into a failure.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
};

TEST_F(MainWindowWithConverters, SaveWritesEveryGroupTableInTabOrderInBothModes)
{
    EXPECT_TRUE(form->BtnSave->isEnabled());
    EXPECT_TRUE(form->ItemSaveToFile->isEnabled());
    openAndConnect();
    TStringList &tabs = form->GroupsSideBar->Tabs();
    tabs.Clear();   // the user put "Lab" first
    tabs.AddObject("Lab", 1);
    tabs.AddObject("Office", 0);
    tabs.AddObject("Guests", 2);

    // Both modes run in the same session. The order and the contents of the file must not depend
    // on where the tables are shown.
    for (const bool windowed : {true, false}) {
        SCOPED_TRACE(windowed);
        form->ApplyGroupWindowMode(windowed);
        EXPECT_EQ(form->GroupsWindowed, windowed);
        const QStringList lines = saveAsCsv(windowed ? "windowed.csv" : "embedded.csv");
        ASSERT_FALSE(lines.isEmpty());
        QStringList titles;
        std::vector<QStringList> courses;   // the course names under each title
        for (const QString &l : lines) {
            // A group's name opens a new list; the lines after it belong to that group, without
            // the header line that starts with "Course,". Only the first field is kept, up to the
            // comma.
            if (l == "Lab" || l == "Office" || l == "Guests") {
                titles << l;
                courses.emplace_back();
            } else if (!courses.empty() && !l.startsWith("Course,")) {
                courses.back() << l.section(u',', 0, 0);
            }
        }
        EXPECT_EQ(titles, (QStringList{"Lab", "Office", "Guests"}));
        EXPECT_TRUE(lines.filter(QRegularExpression("^Build,")).size() == 1);
        EXPECT_TRUE(lines.filter(QRegularExpression("^Web,")).size() == 1);
        // each table under its own group's name
        ASSERT_EQ(courses.size(), 3u);
        EXPECT_EQ(courses[0], QStringList{"Build"});
        // Sorted because the order of the rows in "Office" is not what is tested here, only that
        // both courses are there.
        courses[1].sort();
        EXPECT_EQ(courses[1], (QStringList{"Mail", "Web"}));
        // A group without courses still gets its title, with no rows under it.
        EXPECT_EQ(courses[2], QStringList{});
    }
    EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(MainWindowWithConverters, SaveCancelledWritesNothing)
{
    openAndConnect();
    // A default answer is one without confirmation, as when the user cancels the dialog.
    dialogs.OnSaveDialog = [](const TSaveDialogRequest &) { return TSaveDialogAnswer{}; };
    form->CommandMessage(cmSave, 0);
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_EQ(QDir(dir.path()).entryList({"*.csv"}).size(), 0);
}

TEST_F(MainWindow, EveryGroupHasAWindowJoinedToItsTabByTheGroupNumber)
{
    openAndConnect();
    for (int g = 0; g < 3; ++g) {
        TFormGroup *w = form->FindGroupWindow(g);
        ASSERT_NE(w, nullptr) << g;
        EXPECT_EQ(w->Tag, g);
        EXPECT_TRUE(w->isVisible());
    }
    // Numbers past the last group give null, so callers can ask for a group that no longer exists.
    EXPECT_EQ(form->FindGroupWindow(3), nullptr);
    form->GroupsSideBar->SetSelect(0);
    EXPECT_EQ(form->ClientArea->ActiveChild(), form->FindGroupWindow(0));

    // Maximizing switches the mode for all groups at once: the tables move into the main window
    // and the group windows are hidden but kept.
    form->CommandMessage(cmMaximizeAll, 0);
    EXPECT_FALSE(form->GroupsWindowed) << "a maximized group window embeds the tables";
    for (int g = 0; g < 3; ++g)
        EXPECT_FALSE(form->FindGroupWindow(g)->isVisible());
    form->CommandMessage(cmGroupRestored, 0);
    EXPECT_TRUE(form->GroupsWindowed);

    groupList();   // again: the windows are made anew
    // Three and not six: the windows of the list before are gone when the new ones stand.
    EXPECT_EQ(form->ClientArea->ChildCount(), 3);
    CurrentProfile->OpenProfile(-1);
    EXPECT_EQ(form->ClientArea->ChildCount(), 0);
}

// Maximizing a group window embeds every table in the main window; the
// profile then closes in embedded mode. The stored placements must stay the
// windowed ones, or the next windowed session comes back maximized.
TEST_F(MainWindow, ClosingInEmbeddedModeKeepsEveryWindowsStoredPlacement)
{
    // Reads a group's placement and state from the file, joined by a space. "(none)" marks a
    // missing key, so it cannot pass for a stored value.
    const auto stored = [](int g) -> QString {
        TExtIniFile ini(ProfileFileName(0));
        const QString section = QStringLiteral("$group%1").arg(g);
        return ini.ReadString(section, "win_pos", "(none)") + u' ' + ini.ReadString(section, "win_state", "(none)");
    };
    // A windowed session stores where the windows stand.
    openAndConnect();
    ASSERT_TRUE(form->GroupsWindowed);
    CurrentProfile->OpenProfile(-1);
    std::vector<QString> windowed;
    for (int g = 0; g < 3; ++g) {
        windowed.push_back(stored(g));
        // The 0 at the end is the state of a normal window, neither minimized nor maximized.
        EXPECT_TRUE(windowed.back().endsWith(" 0")) << windowed.back().toStdString();
    }

    openAndConnect();
    // a double click on the title bar of the window in front
    TFormGroup *front = qobject_cast<TFormGroup *>(form->ClientArea->ChildrenInStackingOrder().back());
    ASSERT_NE(front, nullptr);
    // The title bar lies in the frame's top margin: the point is the middle of the width at half
    // the margin's height, in main window coordinates.
    const QPoint title = front->mapTo(form.get(), QPoint(front->width() / 2, front->contentsMargins().top() / 2));
    // Makes sure that the point belongs to the frame itself and that no other child lies over it;
    // otherwise the double click would go elsewhere.
    ASSERT_EQ(form->childAt(title), front);
    QTest::mouseMove(form->windowHandle(), title);
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, title);
    ASSERT_FALSE(form->GroupsWindowed) << "maximized: every table embedded";
    CurrentProfile->OpenProfile(-1);
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(stored(g), windowed[size_t(g)]) << g;

    // The next session opens embedded; back in windowed mode every window
    // stands where it stood, none maximized.
    openAndConnect();
    ASSERT_FALSE(form->GroupsWindowed);
    form->CommandMessage(cmGroupRestored, 0);
    for (int g = 0; g < 3; ++g) {
        TFormGroup *w = form->FindGroupWindow(g);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible()) << g;
        EXPECT_EQ(FormWindowState(w), wsNormal) << g;
        const TRect r = WindowBounds(w);
        // Builds the text in the order of the file: left, bottom, right, top, then the state. Any
        // other order would not match what the first session stored.
        EXPECT_EQ(QStringLiteral("%1,%2,%3,%4 0").arg(r.Left).arg(r.Bottom).arg(r.Right).arg(r.Top),
                  windowed[size_t(g)])
            << g;
    }
}

// How many colours the rectangle (top-left coordinates) of the picture shows.
int coloursIn(const QImage &img, const QRect &r)
{
    // A set keeps each colour once, so a result of 1 means an evenly filled area and more than 1
    // means that something is drawn there.
    std::set<QRgb> seen;
    // The right and bottom edges of a QRect are its last pixels, so both loops include them. The
    // rectangle has to lie inside the picture.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

// The link goes while the group windows show their courses, by the user's
// Disconnect or by a receive error that starts the reconnect countdown; the
// library keeps its tables or has none left. Every table then shows the
// last names or no rows, never rows without names; this program shows no
// rows, and the side bar's page no figures.
TEST_F(MainWindow, ALostLinkLeavesNoRowsWithoutNames)
{
    struct Case {
        const char *what;
        bool byDisconnect;
        bool tablesKept;
    };
    const Case cases[] = {
        {"Disconnect, tables kept", true, true},
        {"Disconnect, tables gone", true, false},
        {"receive error, tables kept", false, true},
        {"receive error, tables gone", false, false},
    };
    // A copy taken before the first case, because the cases with the tables gone empty
    // script.groups. The lambda holds the lock just for the copying.
    const auto groups = [this] {
        std::lock_guard l(script.m);
        return script.groups;
    }();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard l(script.m);
            script.groups = groups;
        }
        openAndConnect();
        form->GroupsSideBar->SetSelect(0);
        TFormGroup *office = form->FindGroupWindow(0);
        ASSERT_NE(office, nullptr);
        QApplication::processEvents();
        TDataGrid &grid = *office->DataGridGroup;
        const int rh = grid.RowHeight();
        // Leaves out the header row and two pixels at each edge, so that lines and borders do not
        // count as colours.
        const QRect rowsArea(2, rh + 2, grid.width() - 4, grid.height() - rh - 4);
        ASSERT_GT(coloursIn(grid.grab().toImage(), rowsArea), 1) << "the rows are painted";
        // inside the page's edges: where its figures and its graph stand
        const QRect page =
            ToQtRect(form->GroupsSideBar->PageRect(), form->GroupsSideBar->height()).adjusted(3, 3, -3, -3);
        ASSERT_GT(coloursIn(form->GroupsSideBar->grab().toImage(), page), 1) << "the page shows its figures";
        // Copied while the page still shows its figures; the place is clicked again after the page
        // has been emptied.
        const TRect graphArea = form->LoadGraphRect;
        // a graph is open when the link goes
        const QPoint loadCell = grid.mapTo(form.get(), QPoint(grid.Column(0)->Width() * 5 + 10, rh + rh / 2));
        // The point assumes columns of equal width; this check proves that it really falls into
        // column 5.
        ASSERT_EQ(grid.ColumnAt(grid.mapFrom(form.get(), loadCell).x()), 5);
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, loadCell);
        ASSERT_NE(FormGraph, nullptr);

        // The tables go before the link does, so the window already finds none when it handles the
        // loss.
        if (!c.tablesKept) {
            std::lock_guard l(script.m);
            script.groups.clear();
        }
        if (c.byDisconnect) {
            const QPoint button = form->BtnDisconnect->mapTo(form.get(), form->BtnDisconnect->rect().center());
            QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, button);
        } else {
            {
                std::lock_guard l(script.m);
                // The second value is the result of the turn: -4 makes it a receive error instead
                // of a reply.
                script.turns.push_back({0, -4, PLM_REPLY_NONE, {}});
            }
            ASSERT_TRUE(script.step());
            ASSERT_TRUE(form->TimerReconnect->Running()) << "a countdown, no box";
        }
        ASSERT_EQ(panelText(3), c.byDisconnect ? "Disconnected." : "Data receive error: Reconnect after 5 sec.");
        QApplication::processEvents();

        for (int g = 0; g < 3; ++g) {
            SCOPED_TRACE(g);
            TFormGroup *w = form->FindGroupWindow(g);
            ASSERT_NE(w, nullptr) << "the windows stay";
            TDataGrid &t = *w->DataGridGroup;
            // Asks for every row as painting would, so rows without names show up by number. With
            // an empty table the loop does nothing, and the count below decides.
            for (int row = 0; row < t.Count(); ++row) {
                TDGLine line;
                line.SetFieldCount(t.ColumnCount());
                t.OnGetFields(&t, row, &line);
                EXPECT_FALSE(line.GetField(0).isEmpty()) << "row " << row << " has a name";
            }
            EXPECT_EQ(t.Count(), 0) << "no rows";
        }
        EXPECT_EQ(coloursIn(grid.grab().toImage(), rowsArea), 1) << "no row painted";
        EXPECT_EQ(coloursIn(form->GroupsSideBar->grab().toImage(), page), 1) << "a blank page";
        EXPECT_EQ(FormGraph, nullptr) << "the open graph closed";
        // neither the emptied table nor the page opens a graph
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, loadCell);
        // The middle of the graph that was there before. These rectangles count y from the bottom,
        // so the point is turned round with the side bar's height.
        const QPoint inGraph = form->GroupsSideBar->mapTo(
            form.get(), ToQtPoint(TPoint{(graphArea.Left + graphArea.Right) / 2, (graphArea.Bottom + graphArea.Top) / 2},
                                  form->GroupsSideBar->height()));
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, inGraph);
        EXPECT_EQ(FormGraph, nullptr);

        // the next group list brings the rows back
        {
            std::lock_guard l(script.m);
            script.groups = groups;
        }
        groupList();
        ASSERT_NE(form->FindGroupWindow(0), nullptr);
        EXPECT_EQ(form->FindGroupWindow(0)->DataGridGroup->Count(), 2);
        // Closing the profile also ends the countdown of the error cases, so the next case starts
        // from a closed profile.
        CurrentProfile->OpenProfile(-1);
        dialogs.Boxes.clear();
    }
}

TEST_F(MainWindow, TheLoadGraphFillsThePageBelowTheFiguresAndOpensTheGroupGraph)
{
    openAndConnect();
    form->GroupsSideBar->SetSelect(1);
    form->GroupsSideBar->grab();   // paints the open page
    const TRect page = form->GroupsSideBar->PageRect();
    // Five lines of figures, each as high as the font less 1 plus a gap of 4: a font height of 16
    // gives 19 a line and 95 in all.
    const int lines = 5 * (form->GroupsSideBar->FontHeight() - 1 + 4);
    const int y = page.Top - lines;
    // The graph takes the room that is left less 10 pixels, but is never higher than the page is
    // wide. With y at 200, the bottom at 0 and a width of 150, min(190, 150) gives 150, so it
    // reaches from 51 to 199.
    const int hg = std::min(y - page.Bottom - 10, page.Right - page.Left);
    EXPECT_EQ(form->LoadGraphRect, (TRect{page.Left + 7, y - hg + 1, page.Right - 7, y - 1}));

    const TRect g = form->LoadGraphRect;
    form->GroupsSideBarOnMouseDown(form->GroupsSideBar, 1, {}, (g.Left + g.Right) / 2, (g.Bottom + g.Top) / 2);
    EXPECT_EQ(FormGraph, nullptr) << "the primary button";
    form->GroupsSideBarOnMouseDown(form->GroupsSideBar, 0, {}, g.Left - 3, g.Bottom);
    EXPECT_EQ(FormGraph, nullptr) << "beside the graph";
    // The corner itself counts as inside the graph, while three pixels to the left of it do not.
    form->GroupsSideBarOnMouseDown(form->GroupsSideBar, 0, {}, g.Left, g.Bottom);
    ASSERT_NE(FormGraph, nullptr);
    EXPECT_EQ(FormGraph->GraphGroup, 1);
    // -1 in place of a course means the graph of the whole group.
    EXPECT_EQ(FormGraph->GraphCourse, -1);
    FormGraph->close();
}

TEST_F(MainWindow, BusyStripesMoveOnlyWhileTheWindowIsShownAndTheIconSitsInItsPanel)
{
    form->StatusBar->grab();   // lays out the drawn panels
    const TRect p = form->ProgressRect;
    const int h = p.Top - p.Bottom;
    ASSERT_GT(h, 0);
    EXPECT_EQ(form->IconRect.Right - form->IconRect.Left, 15);
    EXPECT_EQ(form->IconRect.Top - form->IconRect.Bottom, 12);
    const TRect icon = form->StatusBar->PanelRect(1);
    // Centred between the panel's one-pixel edges: from 100 to 130 the inner space is 101 to 129,
    // and (101 + 129 - 15) / 2 gives 107.
    EXPECT_EQ(form->IconRect.Left, (icon.Left + 1 + icon.Right - 1 - 15) / 2);

    form->ClientBusy(Client);
    EXPECT_TRUE(form->TimerProgress->Running());
    // With a height of 14 the phase reaches 27 after 27 ticks, and the 28th takes it back to 0.
    for (int i = 0; i < 2 * h - 1; ++i)
        form->TimerProgressOnTimer(form->TimerProgress.get());
    EXPECT_EQ(form->ProgressPhase, 2 * h - 1);
    form->TimerProgressOnTimer(form->TimerProgress.get());
    EXPECT_EQ(form->ProgressPhase, 0) << "the pattern repeats every 2h ticks";
    const QImage shot = form->StatusBar->grab().toImage();
    // Counts pixels in the stripes' colour along the middle of the panel. Panel coordinates run
    // upwards, so the picture's row is its height less 1 less the middle.
    int stripe = 0;
    for (int x = p.Left; x <= p.Right; ++x)
        stripe += shot.pixelColor(x, shot.height() - 1 - (p.Bottom + p.Top) / 2) == QColor(0x66, 0x66, 0xFF);
    EXPECT_GT(stripe, 0);

    form->hide();
    form->TimerProgressOnTimer(form->TimerProgress.get());
    EXPECT_EQ(form->ProgressPhase, 0) << "hidden: not drawn";
    // The timer runs on while the window is hidden, so the stripes move again as soon as it is
    // shown, without a new busy event.
    EXPECT_TRUE(form->TimerProgress->Running());
    form->show();

    form->ClientDone(Client);
    EXPECT_FALSE(form->TimerProgress->Running());
    const QImage after = form->StatusBar->grab().toImage();
    for (int x = p.Left; x <= p.Right; ++x)
        ASSERT_NE(after.pixelColor(x, after.height() - 1 - (p.Bottom + p.Top) / 2), QColor(0x66, 0x66, 0xFF)) << x;
}

TEST_F(MainWindow, FirstIdleOpensTheDefaultProfileOnlyOnceTheWindowIsActive)
{
    {
        TExtIniFile ini(ProfileFileName(0));
        ini.WriteBool("profile", "default", true);
    }
    form->hide();
    // Called by hand in place of the message loop. A call that comes too early must not use up the
    // one chance to open the default profile.
    form->FirstIdle(form.get());
    EXPECT_EQ(CurrentProfile->Number, -1) << "not while hidden";
    form->show();
    {
        QWidget other;   // another window has the focus
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        // The window is in view here, so the missing focus is the only thing left that can hold
        // the profile back.
        ASSERT_TRUE(form->isVisible());
        form->FirstIdle(form.get());
        EXPECT_EQ(CurrentProfile->Number, -1) << "not while the window has no focus";
    }
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->FirstIdle(form.get());
    EXPECT_EQ(CurrentProfile->Number, 0);
    ASSERT_TRUE(script.step());
    EXPECT_EQ(panelText(3), "Connection is active");
}

TEST_F(MainWindow, NoProfileChosenAtStartEndsTheProgramWithoutTheCloseHandler)
{
    int modals = 0, ends = 0;
    dialogs.OnModal = [&](QDialog *d) {
        ++modals;
        d->reject();   // the profile list closed without a choice
    };
    form->OnEndWithoutClose = [&](TObject *) { ++ends; };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // From here on the window deletes itself, so the unique_ptr has to let go of it or it would be
    // deleted twice. The QPointer turns null when that happens.
    QPointer<TFormMain> window = form.release();
    window->FirstIdle(window);
    EXPECT_EQ(modals, 1);
    EXPECT_EQ(ends, 1);
    // No message loop runs in the test, so the posted deletion has to be carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_NE(Client, nullptr) << "freed after the message loop";
}

TEST(HelpFile, HoldsAnAnchorForEveryPanelAndTheHelpWindowShowsIt)
{
    const QString file = QStringLiteral(PLM_HELP_FILE);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    THelpWindow window(file);
    // Every panel must be there twice over: as an anchor in the help file's text and as something
    // the help window can show.
    for (int context : {hcContents, hcHelpOnHelp, 50000, 20000, 20201, 30201, 30202}) {
        SCOPED_TRACE(context);
        EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"%1\">").arg(THelpWindow::AnchorOf(context))));
        EXPECT_TRUE(window.ShowPanel(context));
        EXPECT_TRUE(window.isVisible());
    }
}

TEST(HelpFile, AMissingFileGivesAnErrorBoxAndNoWindow)
{
    // These tests have no fixture, so the recorder is made here, before anything can put up a box.
    DialogRecorder dialogs;
    QTemporaryDir dir;
    // The directory is new and empty, so the file cannot exist. Making the window does not fail
    // over that; the box comes with the first panel asked for.
    THelpWindow window(dir.filePath("plm.hlp"));
    EXPECT_FALSE(window.ShowPanel(50000));
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
}

TEST(MainResources, TextsAndBitmapsByName)
{
    // A number without a text gives an empty string and no error.
    EXPECT_EQ(LoadStr(4), "");
    EXPECT_EQ(FmtLoadStr(3, {QStringLiteral("abc")}), "Search string 'abc' not found.");
    // Names are found whatever their case; three bitmaps besides the repeated one share the size
    // of the status icon and the same background corner.
    for (const char *name : {"BmpNetOff", "BMPNETOFF", "bmpnetstop", "BmpNetSend", "BmpNetRecv"}) {
        const auto b = LoadResBitmap(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->Width(), 15);
        EXPECT_EQ(b->Height(), 12);
        EXPECT_EQ(b->Image().pixelColor(0, 0), QColor(206, 207, 206)) << name;
    }
    // The last letter is missing: a name must match in full, and one that is not found gives null.
    EXPECT_EQ(LoadResBitmap("BmpNetOf"), nullptr);
    EXPECT_EQ(LoadResBitmap("BmpNetOff")->Image(), LoadResBitmap("BMPNETOFF")->Image());
    // Guards against two names leading to the same picture, which the checks of size and corner
    // would not notice.
    EXPECT_NE(LoadResBitmap("BmpNetOff")->Image(), LoadResBitmap("BmpNetStop")->Image());
}
