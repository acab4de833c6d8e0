// The read operations of the link against a scripted library: names, course
// records, rules, the period and the graph calls.
#include "ClientThread.h"
#include "ScriptedPlm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Checks the client's read calls against known data, without making a connection: SetUp puts the
// script in state 1 and fills in two groups before the client is built on the script's function
// table. The tests call the client from the test's own thread and compare either what it returns
// or what the script recorded about the call, such as rulesCalls or lastRect. The script's fields
// are read and written under script.m, because the client's link thread uses the same script.
class LinkRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard l(script.m);
        script.state = 1;
        // A course is its name, sent and received counters, then send and receive speed. A counter
        // gives Low before High, so Mail's {10, 1} is read back as Sent.Low 10 and Sent.High 1.
        // The second group's names are 300 characters long, to go beyond the cut at 255.
        script.groups = {
            {"Office", {{"Mail", {10, 1}, {20, 2}, 300, -1}, {"Web", {7, 0}, {8, 0}, 0, 5}}},
            {std::string(300, 'G'), {{u8s(300), {1, 0}, {2, 0}, 3, 4}}},
        };
        client = std::make_unique<TClient>(ScriptedPlm::table());
    }
    void TearDown() override
    {
        // Opening the gate first lets the link thread run on, so that freeing the client does not
        // wait for a turn the script is still holding.
        script.openGate();
        client.reset();
    }
    // n characters "ä", two bytes each in UTF-8
    static std::string u8s(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "\xC3\xA4";
        return s;
    }
    void setState(int32_t state)
    {
        std::lock_guard l(script.m);
        script.state = state;
    }

    // Declared before the client and so destroyed after it: the client calls into the script for
    // as long as it exists.
    ScriptedPlm script;
    std::unique_ptr<TClient> client;
};

bool isZero(const Counter64 &c) { return c.Low == 0 && c.High == 0; }

} // namespace

TEST_F(LinkRead, CoursesAndGroupsAsTheLibraryReportsThem)
{
    EXPECT_EQ(client->GroupCount(), 2);
    EXPECT_EQ(client->GroupName(0), "Office");
    EXPECT_EQ(client->CourseCount(0), 2);
    EXPECT_EQ(client->CourseName(0, 1), "Web");
    EXPECT_EQ(client->CourseSent(0, 0).Low, 10u);
    EXPECT_EQ(client->CourseSent(0, 0).High, 1u);
    EXPECT_EQ(client->CourseReceived(0, 0).Low, 20u);
    EXPECT_EQ(client->CourseReceived(0, 0).High, 2u);
    EXPECT_EQ(client->CourseSendSpeed(0, 0), 300);
    EXPECT_EQ(client->CourseReceiveSpeed(0, 0), -1);

    TCourseRecord rec;
    client->GetCourse(0, 1, rec);
    EXPECT_EQ(rec.Name, "Web");
    EXPECT_EQ(rec.Sent.Low, 7u);
    EXPECT_EQ(rec.Received.Low, 8u);
    EXPECT_EQ(rec.SendSpeed, 0);
    EXPECT_EQ(rec.ReceiveSpeed, 5);

    // These figures do not come from the groups in SetUp, which has only indexes 0 and 1: the
    // script answers indexes 3 and 4 too. Each expected value carries its index, as 1001 does for
    // group 1, so a wrong index passed on would show.
    EXPECT_EQ(client->GroupSpeed(1), 1001);
    EXPECT_EQ(client->GroupSent(3).Low, 3u);
    EXPECT_EQ(client->GroupSent(3).High, 1u);
    EXPECT_EQ(client->GroupReceived(4).High, 2u);
    EXPECT_EQ(client->GroupPeak(2), 5002);
    EXPECT_EQ(client->GraphPhase(), 77);
    EXPECT_EQ(client->ConnectionState(), 1);
}

TEST_F(LinkRead, AMissingCourseIsAnAllZeroRecord)
{
    struct Case { int32_t group, course; };
    // One past the last of group 0's two courses, a negative course, and a group that does not
    // exist.
    const Case cases[] = {{0, 2}, {0, -1}, {5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.course);
        // Filled with other values beforehand, so a GetCourse that left the record untouched would
        // fail the checks below.
        TCourseRecord rec{"stale", {1, 2}, {3, 4}, 5, 6};
        client->GetCourse(c.group, c.course, rec);
        EXPECT_TRUE(rec.Name.isEmpty());
        EXPECT_TRUE(isZero(rec.Sent));
        EXPECT_TRUE(isZero(rec.Received));
        EXPECT_EQ(rec.SendSpeed, 0);
        EXPECT_EQ(rec.ReceiveSpeed, 0);
        EXPECT_TRUE(client->CourseName(c.group, c.course).isEmpty());
        EXPECT_TRUE(isZero(client->CourseSent(c.group, c.course)));
        EXPECT_TRUE(isZero(client->CourseReceived(c.group, c.course)));
        EXPECT_EQ(client->CourseSendSpeed(c.group, c.course), 0);
        EXPECT_EQ(client->CourseReceiveSpeed(c.group, c.course), 0);
    }
}

TEST_F(LinkRead, NamesAreCutAt255Characters)
{
    EXPECT_EQ(client->GroupName(1), QString(255, u'G'));
    // The cut counts characters, not bytes: the 300 characters are 600 bytes in UTF-8, and the 255
    // kept are 510 of them. A cut at 255 bytes would leave 127 characters and half of another.
    EXPECT_EQ(client->CourseName(1, 0), QString(255, QChar(0xE4)));
    TCourseRecord rec;
    client->GetCourse(1, 0, rec);
    EXPECT_EQ(rec.Name, QString(255, QChar(0xE4)));
    EXPECT_TRUE(client->GroupName(9).isEmpty()) << "a nil name is empty";
}

// GetRules has three outcomes. In state 0 it returns false without calling the library and leaves
// the lines and RetryArmed alone. With no text but a request left by the library, it keeps that
// request, arms it and returns false. Otherwise it replaces the lines, even with none, disarms and
// returns true.
TEST_F(LinkRead, GetRules)
{
    struct Case {
        const char *name;
        int32_t state;
        bool armedBefore;
        std::string text;
        std::string request;   // what the library leaves with an empty text
        bool result;
        QStringList lines;   // afterwards
        bool armedAfter;
        int libraryCalls;
    };
    const QStringList old{"old"};
    const Case cases[] = {
        {"not connected: armed stays armed", 0, true, "x", "RULES 1 4", false, old, true, 0},
        {"not connected: unarmed stays unarmed", 0, false, "x", "RULES 1 4", false, old, false, 0},
        {"no text yet: arms the request", 1, false, "", "RULES 1 4", false, old, true, 1},
        {"a text replaces the lines", 1, true, "allow 10.0.0.0/8\r\ndeny all\nlog\r", "", true,
         {"allow 10.0.0.0/8", "deny all", "log"}, false, 1},
        {"one line", 21, false, "pass", "", true, {"pass"}, false, 1},
        {"no rules for the course: empty lines, nothing armed", 1, true, "", "", true, {}, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard l(script.m);
            script.state = c.state;
            script.rulesText = c.text;
            script.rulesRequest = c.request;
            script.rulesCalls = 0;
        }
        client->RetryArmed.store(c.armedBefore);
        // Not zero, so that the restart of the idle count by arming can be seen below.
        client->IdleTurns.store(3);
        TStringList lines;
        lines.Add("old");
        int changes = 0;
        // Set after the first Add, so that only changes made by GetRules are counted. Replacing
        // the lines must raise one change, however many lines there are.
        lines.OnChange = [&](TObject *) { ++changes; };
        EXPECT_EQ(client->GetRules(1, 4, lines), c.result);
        EXPECT_EQ(lines.ToQStringList(), c.lines);
        EXPECT_EQ(changes, c.result ? 1 : 0);
        EXPECT_EQ(client->RetryArmed.load(), c.armedAfter);
        std::lock_guard l(script.m);
        EXPECT_EQ(script.rulesCalls, c.libraryCalls);
        if (c.state != 0 && !c.result) {
            EXPECT_EQ(client->IdleTurns.load(), 0);
            EXPECT_STREQ(client->PendingRequest.get(), "RULES 1 4");
        }
    }
}

TEST_F(LinkRead, EachPeriodTextIsItsOwnCallAndHolds27Characters)
{
    {
        std::lock_guard l(script.m);
        script.periodStart = "2026-12-26 06:00:00 +01:00x";   // 27 characters
        script.periodEnd = "2026-12-26 07:30:00";
    }
    // Guards the test itself: with a shorter text the limit of 27 would no longer be reached.
    ASSERT_EQ(std::string("2026-12-26 06:00:00 +01:00x").size(), 27u);
    EXPECT_EQ(client->PeriodStart(), "2026-12-26 06:00:00 +01:00x");
    EXPECT_EQ(client->PeriodEnd(), "2026-12-26 07:30:00");
    std::lock_guard l(script.m);
    EXPECT_EQ(script.periodCalls, 2);
}

TEST_F(LinkRead, GraphCallsPassRectangleScaleAndPointsThrough)
{
    client->ScaleSeconds = 3600;
    const TRect rect{10, 20, 110, 80};
    TPoint points[4];
    // The client gets the address of the second element, so points[0] stays outside the buffer and
    // must still be zero afterwards. The result is the number of points written.
    EXPECT_EQ(client->GraphSetup(rect, &points[1]), 2);
    {
        std::lock_guard l(script.m);
        EXPECT_EQ(script.lastScale, 3600);
        EXPECT_EQ(script.lastRect.Left, 10);
        // The rectangle's second number arrives as the library's Bottom and its fourth as Top.
        EXPECT_EQ(script.lastRect.Bottom, 20);
        EXPECT_EQ(script.lastRect.Right, 110);
        EXPECT_EQ(script.lastRect.Top, 80);
    }
    EXPECT_EQ(points[0], (TPoint{0, 0}));
    EXPECT_EQ(points[1], (TPoint{10, 20}));
    EXPECT_EQ(points[2], (TPoint{110, 80}));
    // The script writes the arguments back as points: 3, -1 and 1 return in the order given,
    // followed by the rectangle's 80, which shows that none was swapped or changed.
    EXPECT_EQ(client->CourseGraph(3, -1, 1, rect, &points[1]), 2);
    EXPECT_EQ(points[1], (TPoint{3, -1}));
    EXPECT_EQ(points[2], (TPoint{1, 80}));
    EXPECT_EQ(client->GroupGraph(4, rect, &points[1]), 1);
    EXPECT_EQ(points[1], (TPoint{4, 110}));
}
