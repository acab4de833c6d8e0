// A connect that waits for a name lookup which never answers: PlmDisconnect
// ends it at once, and so do the link's Disconnect and the freeing of the
// link at the end of the program. The connect timeout is set far beyond
// what the tests allow, so only the cancel can end the connect in time.
#include "ClientThread.h"
#include "EventLog.h"
#include "HeldResolver.h"
#include "Plm.h"
#include "ScopedEnv.h"
#include "ServeUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr const char *HeldName = "traffic.held.test";

class HeldLookup : public ::testing::Test {
protected:
    // True once the library's lookup is being held.
    static bool lookupHeld() { return serveUntil([] { return HeldResolver::Held() > 0; }); }

    ScopedEnv connectTimeout{"PLM_CONNECT_TIMEOUT_MS", "30000"};
    HeldResolver resolver;
};

} // namespace

TEST_F(HeldLookup, PlmDisconnectEndsTheConnectAtOnce)
{
    PlmHandle h = PlmCreate();
    auto connect = std::async(std::launch::async, [h] { return PlmConnect(h, HeldName, 5460, 5); });
    ASSERT_TRUE(lookupHeld());
    EXPECT_NE(PlmState(h), PLM_STATE_NONE) << "linking";
    const auto begin = Clock::now();
    PlmDisconnect(h);
    ASSERT_EQ(connect.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_LT(Clock::now() - begin, milliseconds(1000));
    EXPECT_LT(connect.get(), 0);
    EXPECT_EQ(PlmState(h), PLM_STATE_NONE);
    PlmDestroy(h);
}

TEST_F(HeldLookup, TheLinksDisconnectEndsTheConnectAtOnce)
{
    TClient client;
    Events events;
    logEvents(client, events);
    client.SetServerAddress(HeldName);
    client.ServerPort = 5460;
    client.Connect();
    ASSERT_TRUE(lookupHeld());
    const auto begin = Clock::now();
    client.Disconnect();
    ASSERT_TRUE(serveUntil([&] { return !events.empty() && events.back() == "Done"; }, 5000))
        << testing::PrintToString(events);
    EXPECT_LT(Clock::now() - begin, milliseconds(1000));
    // the error of the cancelled connect is not reported: the link is
    // already disconnected
    EXPECT_EQ(events, (Events{"Connecting", "Busy", "Disconnected", "Done"}));
}

TEST_F(HeldLookup, FreeingTheLinkEndsTheConnectAtOnce)
{
    auto client = std::make_unique<TClient>();
    client->SetServerAddress(HeldName);
    client->ServerPort = 5460;
    client->Connect();
    ASSERT_TRUE(lookupHeld());
    const auto begin = Clock::now();
    client.reset();
    EXPECT_LT(Clock::now() - begin, milliseconds(1000));
}
