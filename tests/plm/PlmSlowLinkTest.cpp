// libplm behind a slow network: a throttling proxy between the library and
// plm-server forwards the server's bytes at a rate the test sets. A reply
// that keeps arriving is never cut by the reply timeout; one that stops, or
// that only trickles, still gives the timeout code.

#include "Plm.h"
#include "Replies.h"
#include "ScopedEnv.h"
#include "ServerProcess.h"
#include "ThrottlingProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// plm-server with the given options behind a proxy that forwards at once
// until the test slows it down, and a handle connected through the proxy
// that has its group list.
class SlowLink : public ::testing::Test {
protected:
    void start(std::vector<std::string> options)
    {
        server = std::make_unique<ServerProcess>(std::move(options));
        ASSERT_TRUE(server->running());
        proxy = std::make_unique<ThrottlingProxy>(server->address(), server->port(), ThrottlingProxy::Unlimited);
        ASSERT_TRUE(proxy->running());
        h = PlmCreate();
        ASSERT_EQ(PlmConnect(h, "127.0.0.1", proxy->port(), 5), 0);
        ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS, 30000), 0);
    }
    void TearDown() override
    {
        PlmDestroy(h);
        proxy.reset();
        server.reset();
    }
    // Sends "STAT" and waits up to ms for the reply: its result and how long
    // it took.
    int32_t statistics(int ms, Clock::duration &took)
    {
        const auto begin = Clock::now();
        EXPECT_EQ(PlmSend(h, "STAT"), 0);
        int32_t result = waitForReply(h, PLM_REPLY_STATISTICS, ms);
        took = Clock::now() - begin;
        return result;
    }

    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ThrottlingProxy> proxy;
    PlmHandle h = 0;
};

} // namespace

TEST_F(SlowLink, StatisticsOfAHundredThousandCoursesArriveWholeAt400KBs)
{
    ScopedEnv reply("PLM_REPLY_TIMEOUT_MS", "2000");
    start({"--groups", "100", "--courses", "1000"});
    proxy->setRate(400 * 1024);
    const std::int64_t before = proxy->forwarded();
    Clock::duration took{};
    ASSERT_EQ(statistics(60000, took), 0);
    EXPECT_GT(took, milliseconds(2 * 2000)) << "the transfer took longer than the reply timeout";
    EXPECT_GE(proxy->forwarded() - before, 12 + 20 + 4 * 100 + 24 * 100000) << "the whole frame";
    int32_t sendSpeed = 0, receiveSpeed = 0;
    EXPECT_STREQ(PlmCourse(h, 99, 999, nullptr, nullptr, &sendSpeed, &receiveSpeed), "Course 100.1000");
    EXPECT_GT(receiveSpeed, 0) << "the figures of the last course arrived";
    EXPECT_EQ(PlmState(h), PLM_STATE_CONNECTED);
}

TEST_F(SlowLink, AReplyThatStopsInTheMiddleGivesTheTimeoutCountedFromItsLastByte)
{
    ScopedEnv reply("PLM_REPLY_TIMEOUT_MS", "500");
    start({"--groups", "10", "--courses", "100"}); // statistics of about 24 kB
    const std::int64_t before = proxy->stopAfter(10000);
    Clock::duration took{};
    EXPECT_EQ(statistics(10000, took), PLM_E_TIMEOUT);
    EXPECT_EQ(proxy->forwarded() - before, 10000) << "cut in the middle of the frame";
    EXPECT_LT(took, milliseconds(500 + 2500));
    EXPECT_NE(PlmState(h), PLM_STATE_NONE) << "kept until the caller disconnects";
}

TEST_F(SlowLink, AReplyThatTricklesOneByteASecondGivesTheTimeoutToo)
{
    // A byte a second never leaves the link quiet for the reply timeout; the
    // minimum rate of a frame under way ends it.
    ScopedEnv reply("PLM_REPLY_TIMEOUT_MS", "1500");
    start({});
    const std::int64_t before = proxy->forwarded();
    proxy->setRate(1);
    Clock::duration took{};
    EXPECT_EQ(statistics(15000, took), PLM_E_TIMEOUT);
    EXPECT_GE(proxy->forwarded() - before, 2) << "bytes kept coming";
    EXPECT_LT(took, milliseconds(1500 + 1000 + 2500));
}
