// The rules window against a scripted library: what it fetches and when,
// what memo and caption show, and how it hooks the link; the delayed rules
// request end to end against plm-server; its docking state stored in a
// profile and read back.
#include "ClientThread.h"
#include "Aligns.h"
#include "DockingToolbars.h"
#include "Memos.h"
#include "Profiles.h"
#include "RuleView.h"
#include "ScriptedPlm.h"
#include "ServeUntil.h"
#include "ServerProcess.h"
#include "Windows.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <memory>

namespace {

// What the memo returns for the scripted text "allow 25\nallow 110": one list entry for each line.
const QStringList MailRules{"allow 25", "allow 110"};

// A main window stand-in with a docking frame at the right, shown, and the
// rules window it owns, over a scripted link that is connected.
class RuleView : public ::testing::Test {
protected:
    // The script is filled before the client is built on it, and Client is set before the form is
    // created, because the form hooks the link through that global in its constructor. A test
    // therefore starts with a connected link, a docked pane that could show rules, and no course
    // chosen.
    void SetUp() override
    {
        {
            std::lock_guard l(script.m);
            script.state = 1;
            // Indexes matter to the tests: ShowRules(0, 0) is "Office: Mail", ShowRules(0, 1) is
            // "Office: Web", and group 1 has a name too long for the caption.
            script.groups = {{"Office", {{"Mail"}, {"Web"}}}, {std::string(300, 'G'), {{"Long"}}}};
            script.rulesText = "allow 25\nallow 110";
            script.rulesRequest = "RULES 0 1";
        }
        client = std::make_unique<TClient>(ScriptedPlm::table());
        Client = client.get();
        host.resize(600, 400);
        frame = new TDockingFrame(&host, taRight);
        frame->resize(200, 400);
        SetAlign(frame, alRight);
        host.show();
        form = std::make_unique<TFormRule>(&host);
        QCoreApplication::processEvents();
        ASSERT_TRUE(script.settle());
    }
    // The form goes first, while Client still points to a live link, so that its destructor can
    // take its handler off OnRules. Only then is the global cleared and the client destroyed.
    void TearDown() override
    {
        form.reset();
        script.openGate();
        Client = nullptr;
        client.reset();
    }

    // The lock covers just the one assignment and is released on return, so no test holds script.m
    // while it calls into the form or steps the script.
    void setState(int32_t state)
    {
        std::lock_guard l(script.m);
        script.state = state;
    }
    void setRules(const std::string &text)
    {
        std::lock_guard l(script.m);
        script.rulesText = text;
    }
    // Counts the text fetches that reached the scripted library, so a test can tell a fetch that
    // returned the same text from no fetch at all.
    int rulesCalls()
    {
        std::lock_guard l(script.m);
        return script.rulesCalls;
    }
    QStringList memo() const { return form->MemoRules->Lines().ToQStringList(); }
    QString caption() const { return form->windowTitle(); }
    TDockingToolbar &bar() const { return *form->DockingToolbar; }
    // Floating, with the rules window closed.
    void floatClosed()
    {
        // Closing is what turns dsFloating into dsHidden, so the bar has to float first. A failed
        // ASSERT here leaves only this helper; the calling test runs on.
        bar().SetDockingState(dsFloating);
        form->close();
        ASSERT_EQ(bar().DockingState(), dsHidden);
    }

    // Declared before client so that it is destroyed after it; likewise host comes before form.
    ScriptedPlm script;
    std::unique_ptr<TClient> client;
    QWidget host;
    TDockingFrame *frame = nullptr;
    std::unique_ptr<TFormRule> form;
};

} // namespace

TEST_F(RuleView, LayoutAtStart)
{
    EXPECT_EQ(caption(), "Course rules");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(171, 224));
    EXPECT_TRUE(form->isWindow());
    EXPECT_FALSE(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(bar().DockingState(), dsDocked);
    EXPECT_EQ(bar().ToolbarAlign(), taRight);
    EXPECT_EQ(bar().Container(), frame);
    EXPECT_EQ(bar().EnableDocking(), 11);
    EXPECT_EQ(bar().Margin(), 8);
    EXPECT_EQ(bar().Color(), 0x8000001Au);
    EXPECT_TRUE(form->MemoRules->ReadOnly());
    EXPECT_FALSE(form->MemoRules->WordWrap());
    EXPECT_EQ(form->MemoRules->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->MemoRules->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(form->Pending);
    EXPECT_TRUE(client->OnRules);

    // floating in its 171 x 224 client area the memo stands 8 pixels inside
    bar().SetDockingState(dsFloating);
    // 171 - 2 * 8 = 155 wide and 224 - 2 * 8 = 208 high. Right and bottom are the last pixels
    // inside, hence the - 1: the rectangle is 8, 8, 162, 215.
    EXPECT_EQ(WindowBounds(form->MemoRules), (TRect{8, 8, 8 + 155 - 1, 8 + 208 - 1}));

    // the memo keeps its own font when the window's font changes
    const QFont memoFont = form->MemoRules->font();
    QFont big = form->font();
    // Seven points larger than the memo's font, so a memo that inherited the window's font would
    // fail the comparison below.
    big.setPointSize(memoFont.pointSize() + 7);
    form->setFont(big);
    EXPECT_EQ(form->MemoRules->font().pointSize(), memoFont.pointSize());
}

TEST_F(RuleView, ACollapsedPaneFetchesNothingUntilItIsEnlarged)
{
    // Five pixels less the grip is too narrow to count as visible, although the bar is still
    // docked. ShowRules then only remembers the course and sets Pending.
    frame->SetSize(5);
    ASSERT_EQ(bar().width(), 5 - TToolbar::GripSize);
    form->ShowRules(0, 1);
    EXPECT_FALSE(form->RulesVisible());
    EXPECT_EQ(rulesCalls(), 0);
    EXPECT_TRUE(form->Pending);
    EXPECT_EQ(caption(), "Course rules");
    EXPECT_TRUE(memo().isEmpty());

    // Widening the frame is enough: the pane fetches the remembered course (0, 1) within this
    // call, without a second ShowRules.
    frame->SetSize(180);
    EXPECT_TRUE(form->RulesVisible());
    EXPECT_EQ(rulesCalls(), 1);
    EXPECT_FALSE(form->Pending);
    EXPECT_EQ(caption(), "Office: Web");
    EXPECT_EQ(memo(), MailRules);
}

TEST_F(RuleView, SelectingACourseBringsAClosedFloatingWindowBack)
{
    floatClosed();
    EXPECT_FALSE(form->RulesVisible());
    form->ShowRules(0, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(bar().DockingState(), dsFloating);
    EXPECT_FALSE(form->Pending);
    EXPECT_EQ(caption(), "Office: Mail");
    EXPECT_EQ(memo(), MailRules);
}

TEST_F(RuleView, ARulesEventFetchesOnlyForAPendingCourseOnAPaneThatCanBeSeen)
{
    form->ShowRules(0, 0);
    ASSERT_FALSE(form->Pending);
    // A different text in the library makes an unwanted fetch show up in the memo as well as in
    // the call count.
    setRules("changed");
    // nothing pending
    client->OnRules(client.get());
    EXPECT_EQ(rulesCalls(), 1);
    EXPECT_EQ(memo(), MailRules);
    EXPECT_EQ(caption(), "Office: Mail");

    // pending on a pane nobody sees: still nothing
    floatClosed();
    // Set by hand, since ShowRules would bring the closed window back and fetch at once.
    form->Pending = true;
    client->OnRules(client.get());
    // The one call is still that of the first ShowRules.
    EXPECT_EQ(rulesCalls(), 1);
    EXPECT_TRUE(form->Pending);
}

TEST_F(RuleView, WithoutConnectionThePaneEmptiesAndTheCourseShowsOnceItCanAfterReconnecting)
{
    // each way the pane comes to fetch again after the connection is back
    struct Case {
        const char *name;
        bool floating;
        std::function<void()> trigger;
    };
    const Case cases[] = {
        {"the floating window is shown", true, [this] { form->show(); }},
        {"the docked pane is resized", false, [this] { frame->SetSize(frame->Size() + 10); }},
        {"a rules reply arrives", false,
         [this] {
             {
                 std::lock_guard l(script.m);
                 // Queues a rules reply for the next turn; the step after it makes the link
                 // process that turn and raise OnRules.
                 script.turns.push_back({0, 0, PLM_REPLY_RULES, {}});
             }
             ASSERT_TRUE(script.step());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts connected, because the one before ended with setState(1), and first
        // shows "Office: Mail", so that the emptied caption and memo are a visible change.
        bar().SetDockingState(c.floating ? dsFloating : dsDocked);
        form->ShowRules(0, 0);
        ASSERT_EQ(caption(), "Office: Mail");

        setState(0);
        form->ShowRules(0, 1);
        EXPECT_EQ(caption(), "");
        EXPECT_TRUE(memo().isEmpty());
        EXPECT_TRUE(form->Pending);
        // Only a hidden window gets shown by show(); on one that is still open the trigger would
        // do nothing.
        if (c.floating)
            form->close();

        setState(1);
        c.trigger();
        EXPECT_FALSE(form->Pending);
        EXPECT_EQ(caption(), "Office: Web");
        EXPECT_EQ(memo(), MailRules);
    }
}

TEST_F(RuleView, RulesNotKnownYetComeWithTheReplyToTheRequestSentOnTheSeventhIdleTurn)
{
    form->ShowRules(0, 0);
    ASSERT_EQ(memo(), MailRules);
    // While the library returns an empty text for rules it has not received, the course stays
    // pending and the link arms a delayed request.
    setRules("");
    int turn;
    {
        std::lock_guard l(script.m);
        // Baseline for the turn stamp in the recorded request: with 10 turns received so far, the
        // seventh idle turn records "RULES 0 1@17".
        turn = script.receiveTurns;
    }
    form->ShowRules(0, 1);
    // the old text stays under the old caption
    EXPECT_TRUE(form->Pending);
    EXPECT_EQ(memo(), MailRules);
    EXPECT_EQ(caption(), "Office: Mail");
    EXPECT_TRUE(client->RetryArmed.load());

    // Six idle turns must pass without a send; the next single step is the seventh.
    ASSERT_TRUE(script.step(6));
    {
        std::lock_guard l(script.m);
        EXPECT_TRUE(script.sends.empty());
    }
    ASSERT_TRUE(script.step());
    {
        std::lock_guard l(script.m);
        EXPECT_EQ(script.sends, (std::vector<std::string>{"RULES 0 1@" + std::to_string(turn + 7)}));
        // Text and reply are set under one lock, so the text is already there when the reply makes
        // the pending window fetch again.
        script.rulesText = "deny all";
        script.turns.push_back({0, 0, PLM_REPLY_RULES, {}});
    }
    ASSERT_TRUE(script.step());
    EXPECT_FALSE(form->Pending);
    EXPECT_EQ(memo(), QStringList{"deny all"});
    EXPECT_EQ(caption(), "Office: Web");
}

TEST_F(RuleView, ClearRulesEmptiesTheMemoOnly)
{
    form->ShowRules(0, 0);
    form->ClearRules();
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_EQ(caption(), "Office: Mail");
    EXPECT_FALSE(form->Pending);

    // A course still waiting on a collapsed pane must survive ClearRules, or enlarging the pane
    // later would fetch nothing.
    frame->SetSize(5);
    form->ShowRules(0, 1);
    form->ClearRules();
    EXPECT_TRUE(form->Pending);
}

TEST_F(RuleView, TheCaptionIsCutAt255Characters)
{
    // The caption would be 300 times G followed by ": Long"; the cut falls inside the group name,
    // so nothing of the course name is left.
    form->ShowRules(1, 0);
    EXPECT_EQ(caption(), QString(255, 'G'));
}

TEST_F(RuleView, DestroyingTheWindowUnhooksTheLinkOnlyWhileThereIsOne)
{
    ASSERT_TRUE(client->OnRules);
    form.reset();
    EXPECT_FALSE(client->OnRules);

    form = std::make_unique<TFormRule>(&host);
    // Set by hand so that the destructor has a value to reset, which the check on FormRule below
    // relies on.
    FormRule = form.get();
    ASSERT_TRUE(client->OnRules);
    // With no global link the destructor leaves OnRules alone, so the handler is still set after
    // the window is gone.
    Client = nullptr;
    form.reset();   // must not reach the link
    EXPECT_TRUE(client->OnRules);
    EXPECT_EQ(FormRule, nullptr);
    // The leftover handler belongs to a destroyed window and must be dropped before anything can
    // raise it.
    client->OnRules = nullptr;
}

TEST_F(RuleView, ARulesEventWhileTheLinkIsBeingFreedFetchesNothing)
{
    // The main window sets Client to nil before it frees the link, which
    // still hands over the events of its last turns while it waits for its
    // thread to end.
    form->ShowRules(0, 1);
    ASSERT_TRUE(form->RulesVisible());
    form->Pending = true;
    const int calls = rulesCalls();
    Client = nullptr;
    client->OnRules(client.get());
    EXPECT_EQ(rulesCalls(), calls);
    EXPECT_TRUE(form->Pending);
    Client = client.get();
}

// ---- Stored docking state ---------------------------------------------------

namespace {

// The rules window of a main window stand-in with frames at the left, right
// and bottom, and an open profile in a home directory of its own.
class RuleViewProfile : public RuleView {
protected:
    void SetUp() override
    {
        RuleView::SetUp();
        left = new TDockingFrame(&host, taLeft);
        bottom = new TDockingFrame(&host, taBottom);
        left->resize(70, 70);
        bottom->resize(70, 70);
        SetAlign(left, alLeft);
        SetAlign(bottom, alBottom);
        left->show();
        bottom->show();
        oldHome = HomeDir;
        // HomeDir has to point to the temporary directory before ProfileFileName and OpenProfile
        // are used, and is put back in TearDown, as it is shared by the whole test program.
        HomeDir = dir.path() + u'/';
        QFile f(ProfileFileName(1));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[profile]\nname=Test\n");
        f.close();
        profile.OpenProfile(1);
        ASSERT_TRUE(profile.Ini);
    }
    void TearDown() override
    {
        // The profile is left before HomeDir changes back, and the base class takes down window
        // and link last.
        profile.OpenProfile(-1);
        HomeDir = oldHome;
        RuleView::TearDown();
    }

    TDockingFrame *left = nullptr;
    TDockingFrame *bottom = nullptr;
    QTemporaryDir dir;
    QString oldHome;
    TProfile profile;
};

} // namespace

TEST_F(RuleViewProfile, DockedStateSideAndPaneSizeComeBack)
{
    bar().SetToolbarAlign(taBottom);
    bottom->SetSize(90);
    profile.SaveRuleViewState(bar());
    // The defaults passed here differ from the expected values, so a key that was never written
    // fails the check.
    EXPECT_TRUE(profile.Ini->ReadBool("profile", "ruleview_docking", false));
    EXPECT_EQ(profile.Ini->ReadInteger("profile", "ruleview_align", -1), taBottom);

    // State, side and pane size are all changed after saving, so each must come from the profile:
    // size 90 rather than 5, and the bottom frame rather than the left.
    bar().SetDockingState(dsFloating);
    bar().SetToolbarAlign(taLeft);
    bottom->SetSize(5);
    profile.LoadRuleViewState(bar());
    EXPECT_EQ(bar().DockingState(), dsDocked);
    EXPECT_EQ(bar().Container(), bottom);
    EXPECT_EQ(bottom->Size(), 90);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(RuleViewProfile, FloatingAndHiddenComeBackFloatingWhereTheWindowWas)
{
    // The order of the passes matters: the first stores position 120, 110, and the second, saved
    // while hidden at 140, 130, must leave that stored position as it is.
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "hidden" : "floating");
        bar().SetDockingState(dsFloating);
        SetWindowBounds(form.get(), closed ? 140 : 120, closed ? 130 : 110, 171, 224);
        if (closed)
            form->close();
        profile.SaveRuleViewState(bar());
        EXPECT_FALSE(profile.Ini->ReadBool("profile", "ruleview_docking", true));

        bar().SetDockingState(dsDocked);
        // Moved well away, so finding the window at 120, 110 again can only come from loading.
        SetWindowBounds(form.get(), 300, 300, 171, 224);
        profile.LoadRuleViewState(bar());
        EXPECT_EQ(bar().DockingState(), dsFloating);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(bar().Container(), form.get());
        const TRect r = WindowBounds(form.get());
        // a hidden window keeps the position stored before
        EXPECT_EQ(TPoint(r.Left, r.Bottom), TPoint(120, 110));
    }
}

// ---- End to end ---------------------------------------------------------------

TEST(RuleViewServer, TheRulesTextArrivesWithTheReplyToTheDelayedRequestAndACourseWithoutRulesShowsEmpty)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("plm.conf");
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The doubled backslash writes a backslash and an n into the file; the memo later shows
        // the text as two lines.
        f.write("group \"Office\"\n"
                "course \"mail\" 24000\n"
                "rules \"Mail only.\\nNo attachments over 10 MB.\"\n"
                "course \"web\" 1000\n");
    }
    ServerProcess server({"--config", config.toStdString()});
    ASSERT_TRUE(server.running()) << serverProgram() << " did not start";
    TClient link;
    Client = &link;
    link.SetServerAddress("127.0.0.1");
    link.ServerPort = server.port();
    link.PointCount = 62;
    link.ScaleSeconds = 3600;
    bool groups = false;
    int errors = 0;
    // The handlers capture locals by reference and are set before Connect, so no early event is
    // missed.
    link.OnGroups = [&](TObject *) { groups = true; };
    link.OnError = [&](TObject *, int32_t) { ++errors; };
    link.Connect();
    // ShowRules addresses courses by index, so the group list has to be there first.
    ASSERT_TRUE(serveUntil([&] { return groups; }));

    QWidget host;
    host.resize(600, 400);
    auto *frame = new TDockingFrame(&host, taRight);
    frame->resize(200, 400);
    SetAlign(frame, alRight);
    host.show();
    {
        // The inner scope destroys the form while Client still points to the link, which is why
        // OnRules is found empty after it.
        TFormRule form(&host);
        form.ShowRules(0, 0);
        // the library does not know the text yet: the link arms its request
        EXPECT_TRUE(form.Pending);
        EXPECT_TRUE(form.MemoRules->Lines().ToQStringList().isEmpty());
        EXPECT_TRUE(link.RetryArmed.load());
        // No text has been fetched yet, so the starting caption stays, just as an earlier course's
        // caption would.
        EXPECT_EQ(form.windowTitle(), "Course rules");

        EXPECT_TRUE(serveUntil([&] { return !form.Pending; }));
        EXPECT_EQ(form.MemoRules->Lines().ToQStringList(),
                  (QStringList{"Mail only.", "No attachments over 10 MB."}));
        EXPECT_EQ(form.windowTitle(), "Office: mail");

        // "web" has no rules: the pane shows an empty text for it, and the
        // link stays up
        form.ShowRules(0, 1);
        // The memo alone cannot tell "not known yet" from "no rules", as both are empty; Pending
        // going false after the server's reply marks the second.
        EXPECT_TRUE(serveUntil([&] { return !form.Pending; }));
        EXPECT_TRUE(form.MemoRules->Lines().ToQStringList().isEmpty());
        EXPECT_EQ(form.windowTitle(), "Office: web");
        EXPECT_EQ(errors, 0);
        EXPECT_NE(link.ConnectionState(), 0);
        // The text fetched earlier is still known to the link, so Pending is already false on
        // return, with no serveUntil in between.
        form.ShowRules(0, 0);
        EXPECT_FALSE(form.Pending) << "known already";
        EXPECT_EQ(form.MemoRules->Lines().Count(), 2);
    }
    EXPECT_FALSE(link.OnRules);
    link.Disconnect();
    Client = nullptr;
}
