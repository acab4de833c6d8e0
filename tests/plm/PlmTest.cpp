// libplm against the real plm-server on loopback, and against scripted
// peers for the failures a real server does not produce.

#include "FakePeer.h"
#include "Plm.h"
#include "ReadWaitProbe.h"
#include "Replies.h"
#include "ScopedEnv.h"
#include "ServerProcess.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

// High is widened to 64 bits before the shift, otherwise its bits would be lost. High 1 with Low 5
// gives 4294967301.
uint64_t value(PlmCounter64 c) { return (static_cast<uint64_t>(c.High) << 32) | c.Low; }

// Gives each test its own server process and a handle connected to it with a point count of 5, a
// number the graph tests rely on. The group list is not awaited here, so a test that needs groups
// waits for it first. TearDown destroys the handle before the server member goes.
class PlmSession : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs. If no handle was made,
    // PlmDestroy gets 0, which it answers with PLM_E_NOT_FOUND.
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        h = PlmCreate();
        ASSERT_GT(h, 0);
        ASSERT_EQ(PlmConnect(h, server.address().c_str(), server.port(), 5), 0);
    }
    void TearDown() override { PlmDestroy(h); }

    // The comma expression sends first and compares just the result of the wait, so a refused send
    // shows up as a wait that does not give 0. A failure ends this helper but not the calling
    // test, which carries on with its next line.
    void statistics() { ASSERT_EQ((PlmSend(h, "STAT"), waitForReply(h, PLM_REPLY_STATISTICS)), 0); }

    ServerProcess server;
    PlmHandle h = 0;
};

} // namespace

TEST_F(PlmSession, GroupListArrivesWithoutRequestThenStatistics)
{
    EXPECT_EQ(PlmState(h), PLM_STATE_CONNECTED);
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    ASSERT_EQ(PlmGroupCount(h), 3);
    int32_t courses = -1;
    EXPECT_STREQ(PlmGroup(h, 0, &courses), "Office");
    EXPECT_EQ(courses, 4);
    EXPECT_STREQ(PlmGroup(h, 2, &courses), "Café guests");
    EXPECT_EQ(courses, 2);

    statistics();
    PlmCounter64 sent{}, received{};
    int32_t sendSpeed = 0, receiveSpeed = 0;
    EXPECT_STREQ(PlmCourse(h, 0, 2, &sent, &received, &sendSpeed, &receiveSpeed), "backup");
    EXPECT_GT(value(received), 0u);
    EXPECT_GT(receiveSpeed, 0);
    // "sensor" has no data: negative speeds.
    EXPECT_STREQ(PlmCourse(h, 1, 2, &sent, &received, &sendSpeed, &receiveSpeed), "sensor");
    EXPECT_LT(sendSpeed, 0);
    EXPECT_LT(receiveSpeed, 0);

    // Group totals are the sums of the group's courses.
    uint64_t sumSent = 0;
    int64_t sumSpeed = 0;
    // Four is the course count that group 0 reported above. No further STAT goes out between these
    // reads and the totals below, so both sides of the comparison rest on the same reply.
    for (int32_t c = 0; c < 4; ++c) {
        PlmCourse(h, 0, c, &sent, &received, &sendSpeed, &receiveSpeed);
        sumSent += value(sent);
        // A course without data has negative speeds, which must count as 0: speeds of -1 and 500
        // add 500 to the sum, not 499.
        sumSpeed += std::max(sendSpeed, 0) + std::max(receiveSpeed, 0);
    }
    PlmGroupSent(h, 0, &sent);
    EXPECT_EQ(value(sent), sumSent);
    EXPECT_EQ(PlmGroupSpeed(h, 0), sumSpeed);

    char start[PLM_PERIOD_SIZE], end[PLM_PERIOD_SIZE];
    PlmPeriod(h, start, end);
    // Checks the form alone, not the time itself. regex_match has to cover the whole string, so
    // stray characters after the seconds fail too.
    std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(start, stamp)) << start;
    EXPECT_TRUE(std::regex_match(end, stamp)) << end;
}

TEST_F(PlmSession, IndexesPastTheEndGiveNilAndZeros)
{
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    statistics();
    struct Case {
        int32_t group, course;
    };
    // The groups have 4 courses in group 0 and 2 in group 2, and there are 3 groups, so {0, 4} and
    // {3, 0} are the first indexes past the end. {2, 1000000} lies far beyond the whole course
    // table, where an unchecked offset would read foreign memory.
    for (Case c : {Case{0, 4}, Case{0, -1}, Case{3, 0}, Case{-1, 0}, Case{2, 1000000}}) {
        // The sevens make sure the zeros checked below were written by the call and were not there
        // before.
        PlmCounter64 sent{7, 7}, received{7, 7};
        int32_t sendSpeed = 7, receiveSpeed = 7;
        EXPECT_EQ(PlmCourse(h, c.group, c.course, &sent, &received, &sendSpeed, &receiveSpeed), nullptr)
            << c.group << "/" << c.course;
        // The OR of two values is 0 only when both are 0, so one check covers the pair.
        EXPECT_EQ(value(sent) | value(received), 0u);
        EXPECT_EQ(sendSpeed | receiveSpeed, 0);
    }
    int32_t courses = 7;
    // An unknown group gives an empty string, whereas an unknown course gives a null pointer.
    EXPECT_STREQ(PlmGroup(h, 3, &courses), "");
    EXPECT_EQ(courses, 0);
    EXPECT_EQ(PlmGroupSpeed(h, 3), 0);
}

TEST_F(PlmSession, RulesComeThroughTheDelayedRequest)
{
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    std::vector<char> text(PLM_RULES_TEXT_SIZE, 'x');
    // One byte more than the limit of 64 passed to PlmRules, leaving room for the terminating NUL.
    char request[65];
    std::memset(request, 'x', sizeof request);
    // While the text of a course is not yet known, PlmRules leaves the text empty and writes the
    // request that fetches it. The caller passes that string to PlmSend, waits for the rules reply
    // and calls PlmRules again with the same indexes to get the text.
    PlmRules(h, 0, 2, text.data(), request, 64);
    EXPECT_STREQ(text.data(), "");
    EXPECT_STREQ(request, "RULE 0 2");

    ASSERT_EQ(PlmSend(h, request), 0);
    ASSERT_EQ(waitForReply(h, PLM_REPLY_RULES), 0);
    PlmRules(h, 0, 2, text.data(), request, 64);
    EXPECT_STREQ(text.data(), "Nightly backup, no limit.\nPlease keep the window 1:00 to 5:00.");
    // A course without rules of its own has its group's.
    PlmRules(h, 0, 0, text.data(), request, 64);
    ASSERT_EQ((PlmSend(h, request), waitForReply(h, PLM_REPLY_RULES)), 0);
    PlmRules(h, 0, 0, text.data(), request, 64);
    EXPECT_STREQ(text.data(), "Working hours 8:00 to 18:00.\nMail and web only.");
}

TEST_F(PlmSession, RequestThatDoesNotFitItsLimitIsLeftEmpty)
{
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    char request[16];
    std::memset(request, 'x', sizeof request);
    std::vector<char> text(PLM_RULES_TEXT_SIZE);
    // With a limit of 7 the request is dropped as a whole. A cut "RULE 0 " would be a different,
    // malformed request.
    PlmRules(h, 0, 2, text.data(), request, 7); // "RULE 0 2" has 8 characters
    EXPECT_STREQ(request, "");
    // The second byte keeps its filler, so nothing of the request was written behind the
    // terminator.
    EXPECT_EQ(request[1], 'x');
    // An unknown command, an empty one and a null pointer are refused with a negative result, and
    // the refusal does not disturb the connection, as the state check below confirms.
    EXPECT_LT(PlmSend(h, "STATS"), 0);
    EXPECT_LT(PlmSend(h, ""), 0);
    EXPECT_LT(PlmSend(h, nullptr), 0);
    EXPECT_EQ(PlmState(h), PLM_STATE_CONNECTED);
}

TEST_F(PlmSession, CountersMoveWithTheServersTraffic)
{
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    statistics();
    PlmCounter64 before{}, after{};
    PlmGroupReceived(h, 1, &before);
    // Gives the server's traffic time to move on, because the comparison below is strict and two
    // replies in quick succession could carry equal counters.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    statistics();
    PlmGroupReceived(h, 1, &after);
    EXPECT_GT(value(after), value(before));
}

TEST_F(PlmSession, GraphsFollowTheStatisticsReplies)
{
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    // The order is Left, Bottom, Right, Top, and y grows upwards: a speed of 0 lies at 20 and the
    // peak at 69.
    PlmRect rect{10, 20, 209, 69};
    // Five points for the history plus a guard at either end. The calls get &points[1], so they
    // may fill indexes 1 to 5, while 0 and 6 have to keep their -1.
    std::vector<PlmPoint> points(5 + 2, PlmPoint{-1, -1});
    EXPECT_EQ(PlmGraphSetup(h, &rect, 60, &points[1]), 0);
    // Seven replies go into a history of five, so the two oldest samples must have dropped out.
    for (int i = 0; i < 7; ++i)
        statistics();
    // Five samples kept (the point count given to PlmConnect), all within
    // the minute: the newest on the right edge, none written past point 5.
    EXPECT_EQ(PlmGraphSetup(h, &rect, 60, &points[1]), 5);
    EXPECT_EQ(PlmGroupGraph(h, 0, &rect, &points[1]), 5);
    EXPECT_EQ(points[5].X, rect.Right);
    EXPECT_EQ(points[6].X, -1);
    EXPECT_EQ(points[0].X, -1);
    int32_t peak = PlmGroupPeak(h, 0);
    // The current group speed is itself a sample in the history, so the scale has to reach at
    // least that far.
    EXPECT_GE(peak, PlmGroupSpeed(h, 0));
    for (int i = 1; i <= 5; ++i) {
        EXPECT_GE(points[i].X, rect.Left);
        EXPECT_LE(points[i].X, rect.Right);
        EXPECT_GE(points[i].Y, rect.Bottom);
        EXPECT_LE(points[i].Y, rect.Top);
    }
    // The no-data course lies on the bottom edge.
    ASSERT_EQ(PlmCourseGraph(h, 1, 2, 0, &rect, &points[1]), 5);
    EXPECT_EQ(points[3].Y, rect.Bottom);
}

// A connect starts a new history of its own point count, first empty: no
// course has a point before the session's first statistics reply. The newest
// point of a course is its receive speed in the group's scale.
TEST_F(PlmSession, AReconnectWithAnotherPointCountKeepsThatManyOfItsOwnSamples)
{
    const PlmRect rect{0, 0, 299, 99};
    // Recomputes where the newest point should lie and compares it with the last one drawn. Left
    // and Bottom are 0 in this rectangle, so no offset is needed. Adding half the peak rounds to
    // the nearest pixel: a speed of 512 with a peak of 1024 gives (512 * 99 + 512) / 1024 = 50.
    // The product is taken in 64 bits because a high speed times 99 can exceed 32. The check of n
    // comes first, since points[n - 1] does not exist for an empty curve.
    const auto newestMatchesTheFigures = [&](int32_t group, int32_t course, int32_t n,
                                             const std::vector<PlmPoint> &points) {
        PlmCounter64 sent, received;
        int32_t sendSpeed = 0, receiveSpeed = 0;
        PlmCourse(h, group, course, &sent, &received, &sendSpeed, &receiveSpeed);
        const int64_t peak = PlmGroupPeak(h, group);
        const int64_t y = std::min<int64_t>((std::max(receiveSpeed, 0) * int64_t(rect.Top) + peak / 2) / peak, rect.Top);
        return n > 0 && points[size_t(n) - 1].X == rect.Right && points[size_t(n) - 1].Y == y;
    };
    struct Case {
        int32_t pointCount, replies, kept;
    };
    // The number kept is the smaller of point count and replies. The sizes go up and down between
    // rounds, so a history that held on to its former capacity or samples would give a wrong
    // count.
    const Case cases[] = {{5, 3, 3}, {2, 4, 2}, {8, 6, 6}, {3, 3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "point count " << c.pointCount << ", " << c.replies << " replies");
        // Connects again on a handle that still has its previous session, without a PlmDisconnect
        // in between. The connect itself has to replace the old session.
        ASSERT_EQ(PlmConnect(h, server.address().c_str(), server.port(), c.pointCount), 0);
        ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
        // The extra last element is a guard that has to stay at -1.
        std::vector<PlmPoint> points(size_t(c.pointCount) + 1, PlmPoint{-1, -1});
        EXPECT_EQ(PlmGraphSetup(h, &rect, 60, points.data()), 0);
        for (int32_t g = 0; g < PlmGroupCount(h); ++g) {
            int32_t courses = 0;
            PlmGroup(h, g, &courses);
            // Starts at -1 so that an index before the first course is tried as well.
            for (int32_t course = -1; course < courses; ++course)
                EXPECT_EQ(PlmCourseGraph(h, g, course, 0, &rect, points.data()), 0) << g << "/" << course;
            EXPECT_EQ(PlmGroupGraph(h, g, &rect, points.data()), 0) << g;
        }
        EXPECT_EQ(points[0].X, -1) << "nothing written before the first reply";
        for (int i = 0; i < c.replies; ++i)
            statistics();
        EXPECT_EQ(PlmGraphSetup(h, &rect, 60, points.data()), c.kept);
        EXPECT_EQ(points[size_t(c.pointCount)].X, -1) << "nothing written past the point count";
        // One course from each of the three groups, so the check also covers courses that do not
        // stand at the start of the table.
        for (const auto &[group, course] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 0}}) {
            const int32_t n = PlmCourseGraph(h, group, course, 0, &rect, points.data());
            EXPECT_EQ(n, c.kept) << group << "/" << course;
            EXPECT_TRUE(newestMatchesTheFigures(group, course, n, points)) << group << "/" << course;
        }
        EXPECT_EQ(points[size_t(c.pointCount)].X, -1);
    }
}

TEST_F(PlmSession, AFinishedSessionLeavesNothingBehind)
{
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    for (int i = 0; i < 3; ++i)
        statistics();
    // Fetches a rules text as well, so that the session has one of everything that the checks
    // after the disconnect expect to be gone.
    std::vector<char> text(PLM_RULES_TEXT_SIZE);
    char request[65];
    PlmRules(h, 0, 2, text.data(), request, 64);
    ASSERT_EQ((PlmSend(h, request), waitForReply(h, PLM_REPLY_RULES)), 0);
    PlmRect rect{0, 0, 99, 49};
    std::vector<PlmPoint> points(5, PlmPoint{-1, -1});
    ASSERT_EQ(PlmGraphSetup(h, &rect, 60, points.data()), 3) << "three samples of the session";

    PlmDisconnect(h);
    // No group, course, total, graph point, period or rules text of the old
    // session; the graph calls write nothing, whatever buffer they get.
    EXPECT_EQ(PlmGroupCount(h), 0);
    int32_t courses = 7;
    EXPECT_STREQ(PlmGroup(h, 0, &courses), "");
    EXPECT_EQ(courses, 0);
    EXPECT_EQ(PlmCourse(h, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(PlmGroupSpeed(h, 0), 0);
    PlmCounter64 sent{7, 7};
    PlmGroupSent(h, 0, &sent);
    EXPECT_EQ(value(sent), 0u);
    // A buffer of a single point is enough here because the calls below must report 0 points and
    // leave it alone.
    PlmPoint guard{-1, -1};
    EXPECT_EQ(PlmGraphSetup(h, &rect, 60, &guard), 0);
    EXPECT_EQ(PlmGroupGraph(h, 0, &rect, &guard), 0);
    EXPECT_EQ(PlmCourseGraph(h, 0, 0, 0, &rect, &guard), 0);
    EXPECT_EQ(guard.X, -1);
    EXPECT_EQ(PlmGraphPhase(h), 0);
    char start[PLM_PERIOD_SIZE] = "x", end[PLM_PERIOD_SIZE] = "x";
    PlmPeriod(h, start, end);
    EXPECT_STREQ(start, "");
    EXPECT_STREQ(end, "");
    // Filled beforehand so that the empty result is known to come from the call. In a live session
    // an unknown text would leave "RULE 0 2" here, but without a group list there is no such
    // course.
    std::strcpy(request, "x");
    PlmRules(h, 0, 2, text.data(), request, 64);
    EXPECT_STREQ(text.data(), "");
    EXPECT_STREQ(request, "") << "no course to ask for";
}

TEST_F(PlmSession, BrokenAfterServerIsKilledUntilDisconnect)
{
    ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
    // SIGKILL cannot be caught, so the server has no chance to end the session in an orderly way
    // and the client just sees its connection go.
    server.stop(SIGKILL);
    EXPECT_EQ(waitForReply(h, PLM_REPLY_STATISTICS), PLM_E_RECEIVE);
    // The state stays set until the caller disconnects, and the error is
    // reported once.
    EXPECT_NE(PlmState(h), PLM_STATE_NONE);
    EXPECT_EQ(waitForReply(h, PLM_REPLY_STATISTICS, 50), 1);
    PlmDisconnect(h);
    EXPECT_EQ(PlmState(h), PLM_STATE_NONE);
}

// What a rules request brings from a server that holds rules for some
// courses only, and from one that holds none: the link stays up in every
// case, and the next statistics request is answered as usual.
TEST(PlmRulesAnswers, EmptyTextForACourseWithoutRulesMinusSevenOnlyFromAServerWithoutAny)
{
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/plm-rules-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string config = std::string(dir) + "/rules.conf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first server reads it. Course 0 has rules of its own; course 1, which the
    // cases ask about, has none, and neither has the group.
    std::ofstream(config) << "group \"Office\"\n"
                             "course \"mail\" 24000\n"
                             "rules \"Mail only.\"\n"
                             "course \"web\" 1000\n";
    struct Case {
        const char *name;
        std::vector<std::string> options;
        const char *request;
        int32_t result;        // of the receive that brings the answer
        const char *text;      // PlmRules' text for course 0/1 afterwards
        const char *requestLeft; // and the request it leaves
    };
    // Whatever was requested, PlmRules is afterwards asked about course 0/1. Its request comes
    // back empty only in the first case, where a successful answer for that very course has
    // arrived. An answer about 0/7 or 5/0 says nothing about 0/1, and an error leaves it unknown,
    // so "RULE 0 1" is still offered.
    const Case cases[] = {
        {"a course without rules", {"--config", config}, "RULE 0 1", 0, "", ""},
        {"a course that does not exist", {"--config", config}, "RULE 0 7", 0, "", "RULE 0 1"},
        {"a group that does not exist", {"--config", config}, "RULE 5 0", 0, "", "RULE 0 1"},
        {"a server without rules", {"--config", config, "--no-rules"}, "RULE 0 1", PLM_E_NO_RULES, "", "RULE 0 1"},
        {"a server without rules, a course that does not exist", {"--config", config, "--no-rules"}, "RULE 0 7",
         PLM_E_NO_RULES, "", "RULE 0 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server(c.options);
        ASSERT_TRUE(server.running());
        PlmHandle h = PlmCreate();
        ASSERT_EQ(PlmConnect(h, server.address().c_str(), server.port(), 5), 0);
        ASSERT_EQ(waitForReply(h, PLM_REPLY_GROUPS), 0);
        ASSERT_EQ(PlmSend(h, c.request), 0);
        EXPECT_EQ(waitForReply(h, PLM_REPLY_RULES), c.result);
        std::vector<char> text(PLM_RULES_TEXT_SIZE, 'x');
        char request[65];
        std::memset(request, 'x', sizeof request);
        PlmRules(h, 0, 1, text.data(), request, 64);
        EXPECT_STREQ(text.data(), c.text);
        EXPECT_STREQ(request, c.requestLeft);
        EXPECT_EQ(PlmState(h), PLM_STATE_CONNECTED);
        // A refused or empty rules answer must not leave the stream out of step, which the next
        // exchange would reveal.
        ASSERT_EQ(PlmSend(h, "STAT"), 0);
        EXPECT_EQ(waitForReply(h, PLM_REPLY_STATISTICS), 0) << "the link stays up";
        PlmDestroy(h);
    }
    ::unlink(config.c_str());
    ::rmdir(dir);
}

// The group list of 100 x 1000 courses with a point count of 1000 (a
// history of some 270 MB) and statistics of that size: a thread reading
// beside them never waits long. Best of three rounds, so that a reader
// descheduled on a loaded machine does not count; a reader that waited for
// the tables to be built took some 180 ms in every round. The reader reads
// before the connect; it yields between reads, so on a loaded machine it
// may read only a few hundred times a round: what counts is that it read
// while the group list and the statistics were handled.
TEST(PlmScale, AReaderNeverWaitsLongBehindABigGroupListOrStatistics)
{
    ServerProcess server({"--groups", "100", "--courses", "1000"});
    ASSERT_TRUE(server.running());
    std::vector<std::chrono::nanoseconds> longest;
    for (int round = 0; round < 3; ++round) {
        PlmHandle h = PlmCreate(); // a connection object of its own: its tables start unused
        {
            // The inner block ends the probe before PlmDestroy, so its reads do not run on into
            // the destruction of the handle.
            ReadWaitProbe reader(h);
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            // Waits until the reader has really started, otherwise the connect and the group list
            // could be over before its first read. The deadline keeps a reader that does not start
            // from hanging the test.
            while (reader.reads() == 0 && Clock::now() < deadline)
                std::this_thread::yield();
            ASSERT_GT(reader.reads(), 0) << "the reader reads before the connect";
            EXPECT_EQ(PlmConnect(h, server.address().c_str(), server.port(), 1000), 0);
            // The counts taken before and after each phase prove that reads took place during it.
            // Without them a reader blocked or idle throughout could still report short waits.
            const long long beforeList = reader.reads();
            EXPECT_EQ(waitForReply(h, PLM_REPLY_GROUPS, 30000), 0);
            const long long beforeStatistics = reader.reads();
            EXPECT_GT(beforeStatistics, beforeList) << "read while the group list was handled";
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ((PlmSend(h, "STAT"), waitForReply(h, PLM_REPLY_STATISTICS, 30000)), 0);
            EXPECT_GT(reader.reads(), beforeStatistics) << "read while the statistics were handled";
            PlmDisconnect(h);
            longest.push_back(reader.longest());
        }
        PlmDestroy(h);
    }
    // The smallest of the three maxima has to stay below 60 ms, so a single undisturbed round is
    // enough. A failed ASSERT in the loop leaves the test, so at this point there are three
    // entries to print.
    EXPECT_LT(*std::min_element(longest.begin(), longest.end()), std::chrono::milliseconds(60))
        << "longest reads of the rounds (ns): " << testing::PrintToString(std::vector<long long>{
               longest[0].count(), longest[1].count(), longest[2].count()});
}

// Connects to a scripted peer; the result of PlmConnect, or of the first
// receive when the connect succeeded.
int32_t linkTo(std::uint16_t port, int32_t *connectResult = nullptr)
{
    PlmHandle h = PlmCreate();
    int32_t result = PlmConnect(h, "127.0.0.1", port, 5);
    if (connectResult)
        *connectResult = result;
    if (result == 0) {
        PlmSend(h, "STAT");
        // The result of the send is ignored because the peer may already have closed the
        // connection. The wait of 3000 ms is ten times the reply timeout set by the failure test,
        // which leaves room for the library's own code to arrive first.
        result = waitForReply(h, PLM_REPLY_STATISTICS, 3000);
    }
    if (result < 0) {
        EXPECT_NE(PlmState(h), PLM_STATE_NONE) << "a failure keeps the state until disconnect";
    }
    PlmDestroy(h);
    return result;
}

TEST(PlmFailures, EachFailureHasItsCode)
{
    // Cuts the reply timeout to 300 ms before the first connect, so that the peers that fall
    // silent still end within the two seconds allowed per case.
    ScopedEnv reply("PLM_REPLY_TIMEOUT_MS", "300");
    struct Case {
        const char *name;
        FakePeer::Script script;
        int32_t connect; // expected from PlmConnect
        int32_t session; // expected from the first receive after STAT
    };
    using P = FakePeer;
    // A script that returns does not close its socket; FakePeer keeps it open until it is
    // destroyed. Silence therefore leads to a timeout, and a script that wants to end the
    // connection has to call shutdown. Where connect is not 0, the session value is not compared.
    const Case cases[] = {
        {"never answers", [](int) {}, PLM_E_TIMEOUT, 0},
        {"closes at once", [](int fd) { ::shutdown(fd, SHUT_RDWR); }, PLM_E_RESET, 0},
        {"garbage instead of welcome", [](int fd) { P::readHello(fd); P::sendAll(fd, "HTTP/1.0 200 OK\r\n\r\n"); },
         PLM_E_WRONG, 0},
        {"garbage after welcome",
         [](int fd) { P::readHello(fd); P::sendAll(fd, P::welcome() + P::groupsFrame() + std::string(40, '\xff')); },
         0, PLM_E_WRONG},
        {"oversized frame",
         [](int fd) {
             std::string frame = plmwire::encodeFrame(plmwire::FrameType::Statistics, "");
             // Four equal bytes read the same in either byte order, here as 0x7f7f7f7f or
             // 2139062143, far more than the peer goes on to send.
             frame[8] = frame[9] = frame[10] = frame[11] = '\x7f';
             P::readHello(fd);
             P::sendAll(fd, P::welcome() + frame);
         },
         0, PLM_E_WRONG},
        {"statistics of the wrong shape",
         [](int fd) {
             // The frame itself is well formed, but it carries figures for one course while the
             // group list before it announced two. It has to be refused by comparison with the
             // list, not by its encoding.
             plmwire::Statistics stats;
             stats.courses.resize(1);
             P::readHello(fd);
             P::sendAll(fd, P::welcome() + P::groupsFrame()
                                + plmwire::encodeFrame(plmwire::FrameType::Statistics,
                                                       plmwire::encodeStatistics(stats, {0, 1})));
         },
         0, PLM_E_WRONG},
        {"stalls in the welcome",
         [](int fd) {
             P::readHello(fd);
             // Half a welcome keeps PlmConnect waiting, so the timeout comes from the connect and
             // no session begins.
             const std::string w = P::welcome();
             P::sendAll(fd, w.substr(0, w.size() / 2));
         },
         PLM_E_TIMEOUT, 0},
        {"stalls in a frame",
         [](int fd) {
             P::readHello(fd);
             // The first group list is complete and the second is cut in half, so the connect
             // succeeds and the timeout falls into the session.
             const std::string g = P::groupsFrame();
             P::sendAll(fd, P::welcome() + g + g.substr(0, g.size() / 2));
         },
         0, PLM_E_TIMEOUT},
        {"no reply to a request", [](int fd) { P::readHello(fd); P::sendAll(fd, P::welcome() + P::groupsFrame()); },
         0, PLM_E_TIMEOUT},
        {"closes in mid-session", [](int fd) {
             // The same shutdown that gives PLM_E_RESET during the connect gives PLM_E_RECEIVE
             // once the session is up.
             P::readHello(fd);
             P::sendAll(fd, P::welcome() + P::groupsFrame());
             ::shutdown(fd, SHUT_RDWR);
         },
         0, PLM_E_RECEIVE},
    };
    for (const Case &c : cases) {
        FakePeer peer(c.script);
        // None of the cases expects 99, so a connect result that was not filled in is noticed.
        int32_t connect = 99;
        auto begin = Clock::now();
        int32_t result = linkTo(peer.port(), &connect);
        EXPECT_EQ(connect, c.connect) << c.name;
        if (c.connect == 0) {
            EXPECT_EQ(result, c.session) << c.name;
        }
        EXPECT_LT(Clock::now() - begin, std::chrono::seconds(2)) << c.name;
    }
}

TEST(PlmFailures, ServerNotFound)
{
    PlmHandle h = PlmCreate();
    EXPECT_EQ(PlmConnect(h, "127.0.0.1", closedPort(), 5), PLM_E_NOT_FOUND);
    EXPECT_NE(PlmState(h), PLM_STATE_NONE);
    PlmDisconnect(h);
    EXPECT_EQ(PlmState(h), PLM_STATE_NONE);
    // The top-level domain .invalid is reserved and does not resolve. A failed name lookup, an
    // empty address and a null one all give the same code as a refused port.
    EXPECT_EQ(PlmConnect(h, "no-such-host.invalid", 5460, 5), PLM_E_NOT_FOUND);
    EXPECT_EQ(PlmConnect(h, "", 5460, 5), PLM_E_NOT_FOUND);
    EXPECT_EQ(PlmConnect(h, nullptr, 5460, 5), PLM_E_NOT_FOUND);
    PlmDestroy(h);
}

TEST(PlmFailures, ConnectTimeoutIsBounded)
{
    // A listener whose queue is full and never accepted: further connects
    // get no answer at all, so the connect itself has to time out.
    std::uint16_t port = 0;
    // The address is bound with port 0, which lets the system pick a free one; getsockname then
    // reads it back.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    port = ntohs(addr.sin_port);
    std::vector<int> queued;
    // Even a backlog of 0 can admit a connection, so several are started to fill the queue. They
    // are non-blocking because the later ones get no answer and would otherwise hold up the test
    // itself.
    for (int i = 0; i < 4; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        queued.push_back(fd);
    }
    // Lets the queued connects reach the listener before the measured one starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    ScopedEnv timeout("PLM_CONNECT_TIMEOUT_MS", "300");
    PlmHandle h = PlmCreate();
    auto begin = Clock::now();
    EXPECT_EQ(PlmConnect(h, "127.0.0.1", port, 5), PLM_E_TIMEOUT);
    auto took = Clock::now() - begin;
    // The lower bound shows that the connect really waited and was not refused at once. It sits a
    // little below the 300 ms to allow for timer differences.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::seconds(2));
    PlmDestroy(h);
    for (int fd : queued)
        ::close(fd);
    ::close(listener);
}

TEST(PlmHandles, UnknownAndStaleHandlesAreAnsweredSafely)
{
    PlmHandle stale = PlmCreate();
    ASSERT_EQ(PlmDestroy(stale), 0);
    PlmHandle fresh = PlmCreate();
    // A number given out again right away would let the holder of the old handle reach the new
    // connection.
    EXPECT_NE(fresh, stale);
    // Zero, a negative number, a handle already destroyed and one that was not given out.
    for (PlmHandle h : {PlmHandle(0), PlmHandle(-1), stale, PlmHandle(0x7fffffff)}) {
        int32_t kind = 0, count = 7;
        EXPECT_EQ(PlmState(h), PLM_STATE_NONE);
        EXPECT_EQ(PlmReceive(h, &kind), 0);
        EXPECT_EQ(kind, PLM_REPLY_NONE);
        EXPECT_LT(PlmSend(h, "STAT"), 0);
        EXPECT_LT(PlmConnect(h, "127.0.0.1", 5460, 5), 0);
        EXPECT_EQ(PlmGroupCount(h), 0);
        EXPECT_STREQ(PlmGroup(h, 0, &count), "");
        EXPECT_EQ(count, 0);
        EXPECT_EQ(PlmCourse(h, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
        PlmRect rect{0, 0, 10, 10};
        PlmPoint point{};
        EXPECT_EQ(PlmGraphSetup(h, &rect, 60, &point), 0);
        // The peak stays positive even for an unknown handle, so it can be used as a divisor.
        EXPECT_GT(PlmGroupPeak(h, 0), 0);
        char start[PLM_PERIOD_SIZE] = "x", end[PLM_PERIOD_SIZE] = "x";
        PlmPeriod(h, start, end);
        EXPECT_STREQ(start, "");
        EXPECT_EQ(PlmDestroy(h), PLM_E_NOT_FOUND);
    }
    // Without a connection a receive waits a little and reports nothing.
    int32_t kind = 0;
    // The short wait keeps a caller that polls in a loop from spinning at full speed.
    auto begin = Clock::now();
    EXPECT_EQ(PlmReceive(fresh, &kind), 0);
    EXPECT_EQ(kind, PLM_REPLY_NONE);
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(1));
    PlmDestroy(fresh);
}

TEST(PlmBuffers, RulesTextNeverPassesItsBuffer)
{
    // The longest text the protocol carries, in two-byte characters: it must
    // arrive whole, NUL-terminated inside PLM_RULES_TEXT_SIZE bytes.
    std::string longest;
    // Adds whole two-byte characters while they fit, so the text ends at the limit, or one byte
    // below it if the limit is odd, and no character is cut.
    while (longest.size() + 2 <= plmwire::MaxRulesBytes)
        longest += "\xc3\xa9";
    plmwire::RulesReply reply{0, 1, true, longest};
    // The script runs on another thread and uses reply by reference. Since reply is declared
    // before peer, it is destroyed after it and outlives the script's use.
    FakePeer peer([&](int fd) {
        FakePeer::readHello(fd);
        FakePeer::sendAll(fd, FakePeer::welcome() + FakePeer::groupsFrame()
                                  + plmwire::encodeFrame(plmwire::FrameType::Rules, plmwire::encodeRules(reply)));
    });
    PlmHandle h = PlmCreate();
    ASSERT_EQ(PlmConnect(h, "127.0.0.1", peer.port(), 5), 0);
    // No request was sent: the peer delivers the rules on its own, and they are stored for group
    // 0, course 1 all the same.
    ASSERT_EQ(waitForReply(h, PLM_REPLY_RULES), 0);
    // The 16 bytes after the official size are a guard and must still hold their filler at the
    // end.
    std::vector<char> text(PLM_RULES_TEXT_SIZE + 16, 'x');
    char request[65];
    PlmRules(h, 0, 1, text.data(), request, 64);
    EXPECT_EQ(std::strlen(text.data()), longest.size());
    EXPECT_EQ(std::string(text.data()), longest);
    EXPECT_EQ(std::string(text.data() + PLM_RULES_TEXT_SIZE, 16), std::string(16, 'x'));
    PlmDestroy(h);
}

TEST(PlmFailures, SendThatCannotBeWrittenShowsSendingThenTimesOut)
{
    // A peer that welcomes and then reads nothing: the socket buffers fill
    // up and a send waits, showing state 21, until the reply timeout.
    ScopedEnv reply("PLM_REPLY_TIMEOUT_MS", "300");
    FakePeer peer([](int fd) {
        FakePeer::readHello(fd);
        FakePeer::sendAll(fd, FakePeer::welcome() + FakePeer::groupsFrame());
    });
    PlmHandle h = PlmCreate();
    ASSERT_EQ(PlmConnect(h, "127.0.0.1", peer.port(), 5), 0);
    // Both flags are shared with the watcher thread and so have to be atomic.
    std::atomic<bool> sawSending{false}, done{false};
    std::thread watcher([&] {
        while (!done) {
            if (PlmState(h) == PLM_STATE_SENDING && PlmBusy(h) != 0)
                sawSending = true;
        }
    });
    int32_t result = 0;
    auto begin = Clock::now();
    // Ends at the first send that fails. The count and the five seconds are only there so that the
    // loop stops even if the buffers do not fill up.
    for (int i = 0; i < 1000000 && result == 0 && Clock::now() - begin < std::chrono::seconds(5); ++i)
        result = PlmSend(h, "STAT");
    // Must be set before the join, since the watcher loops until it sees it.
    done = true;
    watcher.join();
    EXPECT_EQ(result, PLM_E_TIMEOUT);
    EXPECT_TRUE(sawSending);
    // The peer would take a new frame for the rest of the unfinished one, so later sends have to
    // repeat the error instead of writing.
    EXPECT_EQ(PlmSend(h, "STAT"), PLM_E_TIMEOUT) << "nothing more goes out after part of a frame";
    // The failure is reported by the next receive, once.
    int32_t kind = 0;
    EXPECT_EQ(PlmReceive(h, &kind), PLM_E_TIMEOUT);
    EXPECT_EQ(PlmReceive(h, &kind), 0);
    PlmDestroy(h);
}
