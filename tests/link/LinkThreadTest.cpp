// The link thread against a scripted library: the orders of the events
// around connects and replies, the delayed request, disconnects and the end
// of the link.
#include "ClientThread.h"
#include "EventLog.h"
#include "ScriptedPlm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the link thread one turn at a time and checks which events each turn raises, and in what
// order. A test sets the script's state or queues a turn, calls script.step() to let the link
// thread take it, and compares the events that logEvents collected in the test's thread. What the
// script recorded, such as connects and sends, shows what reached the library. The script's fields
// are shared with the link thread, so they are used under script.m, while events belongs to the
// test's thread alone.
class LinkThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<TClient>(ScriptedPlm::table());
        logEvents(*client, events);
        client->SetServerAddress("127.0.0.1");
        client->ServerPort = 5460;
        client->PointCount = 62;
        ASSERT_TRUE(script.settle());
    }

    void TearDown() override
    {
        script.openGate();
        client.reset();
    }

    void setState(int32_t state)
    {
        std::lock_guard l(script.m);
        script.state = state;
    }
    void queue(ScriptedPlm::Turn turn)
    {
        std::lock_guard l(script.m);
        script.turns.push_back(turn);
    }
    // Arms the delayed request the way the rules pane does: connected, no
    // text yet.
    void armDelayedRequest()
    {
        // Works only while the script's state is not 0, its rules text is empty and it has a
        // request to leave; otherwise GetRules arms nothing. A failed ASSERT here ends this
        // helper, not the test that called it.
        TStringList lines;
        ASSERT_FALSE(client->GetRules(0, 0, lines));
        ASSERT_TRUE(client->RetryArmed.load());
    }
    // Returns a copy made under the lock, so the caller can compare it while the link thread goes
    // on.
    std::vector<std::string> sends()
    {
        std::lock_guard l(script.m);
        return script.sends;
    }

    ScriptedPlm script;
    std::unique_ptr<TClient> client;
    Events events;
};

} // namespace

TEST_F(LinkThread, AGroupListRightAfterAConnectFollowsTheConnectEvents)
{
    struct Case { int32_t busy; Events afterConnect; };
    const Case cases[] = {
        {0, {"Groups", "Done"}},
        {1, {"Transmitting", "Busy", "Groups", "Done"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.busy);
        // The second case starts from a library that is connected by the first, and a Connect in
        // that state would raise no events.
        setState(0);
        {
            std::lock_guard l(script.m);
            script.connectResult = 0;
            script.groupsAfterConnect = false;
        }
        client->Connect();
        ASSERT_TRUE(script.step());   // the turn in progress, then the connect
        EXPECT_EQ(events, (Events{"Connecting", "Busy", "Done"}));
        EXPECT_EQ(client->LinkState.load(), 0);
        // A turn is the busy flag, the result, the kind of reply and an optional new state; the
        // empty last value leaves the state as it is.
        queue({c.busy, 0, PLM_REPLY_GROUPS, {}});
        events.clear();
        ASSERT_TRUE(script.step());
        EXPECT_EQ(events, c.afterConnect);
        events.clear();
    }
    std::lock_guard l(script.m);
    EXPECT_EQ(script.connects, (std::vector<std::string>{"127.0.0.1:5460/62", "127.0.0.1:5460/62"}));
}

// The result alone does not decide whether an error is raised. With -1 the library is left in
// state 1, so Error(-1) and Disconnected follow Done and the state ends at 0. With -2 it is
// already in state 0, so nothing follows Done, though LastResult still holds -2.
TEST_F(LinkThread, AFailedConnectIsReportedOnlyWhileTheLibraryKeepsAState)
{
    struct Case { int32_t result; int32_t stateAfter; Events events; };
    const Case cases[] = {
        {-1, 1, {"Connecting", "Busy", "Done", "Error(-1)", "Disconnected"}},
        {-3, 21, {"Connecting", "Busy", "Done", "Error(-3)", "Disconnected"}},
        {-2, 0, {"Connecting", "Busy", "Done"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        {
            std::lock_guard l(script.m);
            script.state = 0;
            script.connectResult = c.result;
            script.stateAfterConnect = c.stateAfter;
        }
        events.clear();
        client->Connect();
        ASSERT_TRUE(script.step());
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(client->LastResult, c.result);
        EXPECT_EQ(client->LinkState.load(), 0);
        EXPECT_EQ(client->ConnectionState(), 0);
    }
}

TEST_F(LinkThread, ConnectWhileConnectedRaisesNothingAndOnlyClearsTheRequest)
{
    setState(1);
    client->Connect();
    // LinkState is 1 from the call until the link thread has dealt with the request, and then 0
    // again.
    EXPECT_EQ(client->LinkState.load(), 1);
    ASSERT_TRUE(script.step());
    EXPECT_EQ(client->LinkState.load(), 0);
    EXPECT_TRUE(events.empty());
    std::lock_guard l(script.m);
    EXPECT_TRUE(script.connects.empty());
}

// A turn is worked through in a fixed order. A busy flag raises Transmitting and Busy first. A
// negative result then raises the error and Disconnected, but only if the library still has a
// state, and the kind of reply is ignored: -5 with a group list gives no Groups. Any other result,
// 5 as well as 0, raises the event of its kind and Done; no reply or an unknown kind such as 99
// raises neither.
TEST_F(LinkThread, EachReplyRaisesItsEventThenDone)
{
    struct Case { ScriptedPlm::Turn turn; int32_t state; Events events; };
    const Case cases[] = {
        {{0, 0, PLM_REPLY_GROUPS, {}}, 1, {"Groups", "Done"}},
        {{0, 5, PLM_REPLY_STATISTICS, {}}, 1, {"Statistics", "Done"}},
        {{1, 0, PLM_REPLY_STATISTICS, {}}, 21, {"Transmitting", "Busy", "Statistics", "Done"}},
        {{0, 0, PLM_REPLY_RULES, {}}, 1, {"Rules", "Done"}},
        {{1, 0, PLM_REPLY_NONE, {}}, 1, {"Transmitting", "Busy"}},
        {{0, 0, 99, {}}, 1, {}},
        {{0, -4, PLM_REPLY_NONE, {}}, 1, {"Error(-4)", "Disconnected"}},
        {{1, -5, PLM_REPLY_GROUPS, {}}, 1, {"Transmitting", "Busy", "Error(-5)", "Disconnected"}},
        {{0, -4, PLM_REPLY_NONE, 0}, 1, {}},   // the library dropped the state itself
        {{0, -4, PLM_REPLY_NONE, {}}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.turn.result << " kind " << c.turn.kind);
        // Set anew for each case, because a reported error leaves the library in state 0.
        setState(c.state);
        queue(c.turn);
        events.clear();
        ASSERT_TRUE(script.step());
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(LinkThread, DelayedRequestGoesWithTheSeventhIdleTurnAfterArming)
{
    // i: an idle turn; r: a reply turn; d: the connection is lost and a
    // connect is asked for (a connect attempt); c: a connect asked for while
    // connected. Each letter is one step of the link thread.
    struct Case { const char *name; const char *steps; int sentAt; };
    // sentAt counts steps from 1, and 0 means never sent. In "iiiriiiiii" the reply at step 4 is
    // not counted, so the seventh idle turn is step 8. In "iiciiiiiii" the step with the connect
    // request counts as idle, so it stays at step 7.
    const Case cases[] = {
        {"idle turns only", "iiiiiiiiii", 7},
        {"a reply in between does not reset the count", "iiiriiiiii", 8},
        {"a connect attempt cancels it", "iidiiiiiiiiii", 0},
        {"a connect request while connected keeps it", "iiciiiiiii", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setState(1);
        {
            std::lock_guard l(script.m);
            script.rulesText.clear();
            script.rulesRequest = "RULES 2 3";
            script.sends.clear();
        }
        armDelayedRequest();
        int sentAt = 0;
        for (int i = 0; c.steps[i]; ++i) {
            // An 'i' needs no case: with nothing queued the turn is idle.
            switch (c.steps[i]) {
            case 'r': queue({0, 0, PLM_REPLY_STATISTICS, {}}); break;
            // The state goes to 0 before the call, since a Connect with a state would only be
            // cleared and not attempted.
            case 'd': setState(0); client->Connect(); break;
            case 'c': client->Connect(); break;
            }
            ASSERT_TRUE(script.step());
            // Keeps the first step at which a send is seen. The loop runs on after it, so that a
            // repeated send would be caught below.
            if (sentAt == 0 && !sends().empty())
                sentAt = i + 1;
        }
        EXPECT_EQ(sentAt, c.sentAt);
        const auto sent = sends();
        EXPECT_LE(sent.size(), 1u) << "sent once, not repeated";
        if (!sent.empty()) {
            // The ten characters include the "@" that the script puts after the text, so the
            // request must end there; what follows the "@" is not compared.
            EXPECT_EQ(sent[0].substr(0, 10), "RULES 2 3@");
        }
        EXPECT_FALSE(client->RetryArmed.load());
    }
}

TEST_F(LinkThread, GetRulesDoesNotLetTheLibraryOverwriteARequestBeingSent)
{
    setState(1);
    {
        std::lock_guard l(script.m);
        script.delayedSendMs = 150;
    }
    armDelayedRequest();
    // Six idle turns bring the count to one short of the send. The seventh is only released, not
    // waited for, because GetRules has to be called while that turn is still sending.
    ASSERT_TRUE(script.step(6));
    script.release();   // the seventh turn sends, slowly
    {
        std::unique_lock l(script.m);
        // Waits for the flag rather than for a fixed time, so that the GetRules below falls within
        // the 150 ms of the send.
        ASSERT_TRUE(script.cv.wait_for(l, std::chrono::seconds(5), [&] { return script.inDelayedSend; }));
    }
    TStringList lines;
    EXPECT_FALSE(client->GetRules(0, 0, lines));
    std::lock_guard l(script.m);
    EXPECT_FALSE(script.rulesWhileSending);
    EXPECT_EQ(script.sends.size(), 1u);
}

// In state 0 Disconnect neither calls the library nor raises an event. With a connection it does
// both before it returns, which is why no step is needed here.
TEST_F(LinkThread, DisconnectActsAndRaisesOnlyWithAConnection)
{
    client->Disconnect();
    EXPECT_TRUE(events.empty());
    {
        std::lock_guard l(script.m);
        EXPECT_EQ(script.disconnects, 0);
    }
    setState(1);
    client->Disconnect();   // raised at once, in the caller
    EXPECT_EQ(events, (Events{"Disconnected"}));
    std::lock_guard l(script.m);
    EXPECT_EQ(script.disconnects, 1);
    EXPECT_EQ(script.state, 0);
}

TEST_F(LinkThread, RequestStatisticsSendsStat)
{
    // Sent by the call itself, without a turn of the link thread.
    client->RequestStatistics();
    EXPECT_EQ(sends(), (std::vector<std::string>{"STAT@0"}));
}

TEST_F(LinkThread, AConnectWorksOnWhatWasGivenBeforeItWasAskedFor)
{
    {
        std::lock_guard l(script.m);
        script.blockConnect = true;
    }
    client->SetServerAddress("first.example");
    client->Connect();
    // Released without waiting for the turn to end, since the script holds this one inside the
    // connect.
    script.release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            std::lock_guard l(script.m);
            if (script.inConnect)
                break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        // Runs the events the link thread hands to this thread. Those raised ahead of the connect
        // would otherwise keep it waiting, and inConnect would never be set. The lock above is let
        // go first, so the script can go on.
        CheckSynchronize(1);
    }
    // the address changes (and the old text is freed) while the connect runs
    client->SetServerAddress("second.example.with.a.longer.name");
    client->SetServerAddress("third");
    client->ServerPort = 1;
    client->PointCount = 2;
    {
        std::lock_guard l(script.m);
        script.blockConnect = false;
        script.cv.notify_all();
    }
    ASSERT_TRUE(script.settle());
    std::lock_guard l(script.m);
    // All three values are those from before Connect; had they been read afterwards, the record
    // could show "third" with port 1 and 2 points.
    EXPECT_EQ(script.connects, (std::vector<std::string>{"first.example:5460/62"}));
}

TEST(LinkEnd, FreeingTheLinkWhileATurnHandsOffAnEventDoesNotBlock)
{
    ScriptedPlm script;
    auto client = std::make_unique<TClient>(ScriptedPlm::table());
    std::vector<std::string> events;
    client->OnStatistics = [&](TObject *) { events.push_back("Statistics"); };
    client->OnDone = [&](TObject *) { events.push_back("Done"); };
    {
        std::lock_guard l(script.m);
        script.state = 1;
        script.turns.push_back({0, 0, PLM_REPLY_STATISTICS, {}});
    }
    script.openGate();
    // the link thread now waits in the hand-off of OnStatistics; nobody serves it
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(events.empty());

    const auto start = std::chrono::steady_clock::now();
    // Freeing has to serve the waiting hand-off itself: this thread is the one that runs the
    // handlers, so merely waiting for the link thread to end would block both. That is why
    // Statistics and Done appear only now.
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(events, (std::vector<std::string>{"Statistics", "Done"}));
    std::lock_guard l(script.m);
    EXPECT_EQ(script.destroys, 1);
    EXPECT_EQ(script.disconnects, 0) << "freeing does not disconnect";
}

TEST(LinkEnd, TheThreadEndsWithLinkStateTwoAndClearsTheGlobal)
{
    ScriptedPlm script;
    // Opened before the client exists, so its thread runs its turns freely and can end when asked.
    script.openGate();
    auto owned = std::make_unique<TClient>(ScriptedPlm::table());
    Client = owned.get();
    Client->TerminateAndWait();
    // Read while the object still exists: TerminateAndWait ends the thread but does not free the
    // link. The global is cleared only by the reset below.
    EXPECT_EQ(Client->LinkState.load(), 2);
    owned.reset();
    EXPECT_EQ(Client, nullptr);
}
