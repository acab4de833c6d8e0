// The server's side of the protocol with one client, and the simulated
// traffic behind it.

#include "Session.h"
#include "Traffic.h"
#include "Wire.h"

#include <gtest/gtest.h>

using namespace plmwire;

namespace {

// Everything the session has to send, cut into frames.
std::vector<Frame> output(Session &session)
{
    FrameReader reader(Direction::ToClient);
    while (session.pendingBytes() > 0) {
        // The piece is a view that owns no bytes, so it is copied into the reader before consume()
        // lets the session drop them. Pieces need not end where frames do; the reader puts them
        // together.
        std::string_view piece = session.front();
        reader.append(piece.data(), piece.size());
        session.consume(piece.size());
    }
    std::vector<Frame> frames;
    Frame f;
    while (reader.next(f) == FrameReader::Result::Frame)
        frames.push_back(f);
    return frames;
}

std::string hello() { return encodeFrame(FrameType::Hello, {}); }
std::string request(std::string_view text) { return encodeFrame(FrameType::Request, text); }

class SessionTest : public ::testing::Test {
protected:
    // Declared before the session, because members are built in this order and the session takes
    // the traffic in its constructor. The last argument is the start time that comes back as
    // periodStart.
    Traffic traffic{builtInConfig(), 1, 1700000000};
    Session session{traffic};
};

} // namespace

TEST_F(SessionTest, HelloIsAnsweredByWelcomeAndTheGroupList)
{
    // Delivered in pieces of three bytes.
    std::string bytes = hello() + request("STAT") + request("RULE 0 2");
    // The pieces cut through headers and requests, and the last one may be shorter than three
    // bytes. The session has to collect them and still accept each call, as no frame is wrong.
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        ASSERT_TRUE(session.receive(bytes.data() + i, std::min<std::size_t>(3, bytes.size() - i)));
    std::vector<Frame> frames = output(session);
    // The hello is answered by two frames and each request by one, in the order they were sent.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].type, FrameType::Welcome);
    ASSERT_EQ(frames[1].type, FrameType::Groups);
    GroupList list;
    ASSERT_TRUE(decodeGroups(frames[1].payload, list));
    EXPECT_EQ(list.groupNames[0], "Office");
    EXPECT_EQ(list.periodStart, 1700000000u);
    Statistics stats;
    ASSERT_EQ(frames[2].type, FrameType::Statistics);
    EXPECT_TRUE(decodeStatistics(frames[2].payload, list.firstCourse, stats));
    RulesReply rules;
    ASSERT_EQ(frames[3].type, FrameType::Rules);
    ASSERT_TRUE(decodeRules(frames[3].payload, true, rules));
    EXPECT_EQ(rules.course, 2u);
    EXPECT_EQ(rules.text.substr(0, 14), "Nightly backup");
}

TEST_F(SessionTest, ProtocolBreachesEndTheSession)
{
    struct Case {
        const char *name;
        std::string bytes;
    };
    const Case cases[] = {
        {"request before hello", request("STAT")},
        {"second hello", hello() + hello()},
        {"unknown request", hello() + request("STATS")},
        {"garbage", std::string("GET / HTTP/1.1\r\n\r\n")},
        {"reply frame from a client", hello() + encodeFrame(FrameType::Welcome, {})},
    };
    // A new session for each case, as a breach is final. Where a valid hello comes first, the call
    // still returns false, since one bad frame in the bytes is enough.
    for (const Case &c : cases) {
        Session s(traffic);
        EXPECT_FALSE(s.receive(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_FALSE(s.error().empty()) << c.name;
        // A lone hello would be right for a new session, so the refusal here comes from the
        // earlier breach.
        EXPECT_FALSE(s.receive(hello().data(), hello().size())) << c.name << ": stays broken";
    }
}

TEST(SessionOutput, RequestsBeyondTheOutputBoundWaitUntilTheRepliesHaveGoneOut)
{
    // Twenty requests for a rules text of 30 kB in one read: the session
    // answers until 64 kB wait, keeps the rest, and answers them in order
    // as the output drains.
    Traffic traffic(parseConfig("group \"A\"\ncourse \"c\" 1000\nrules \"" + std::string(30000, 'r') + "\"\n"), 1, 0);
    Session s(traffic);
    std::string bytes = hello();
    for (int i = 0; i < 20; ++i)
        bytes += request("RULE 0 " + std::to_string(i % 2 ? 5 : 0));
    const std::string half = request("STAT").substr(0, 7);
    ASSERT_TRUE(s.receive(bytes.data(), bytes.size()));
    EXPECT_FALSE(s.wantsInput()) << "the rest waits";
    EXPECT_GE(s.pendingBytes(), Session::OutputBound);
    EXPECT_LT(s.pendingBytes(), Session::OutputBound + 31000) << "one reply beyond the bound at most";
    EXPECT_EQ(s.partialBytes(), 0u);

    FrameReader reader(Direction::ToClient);
    std::vector<Frame> frames;
    int rounds = 0;
    while (s.pendingBytes() > 0) {
        ASSERT_LT(++rounds, 1000);
        std::string_view piece = s.front().substr(0, 4096);
        reader.append(piece.data(), piece.size());
        s.consume(piece.size());
        if (s.pendingBytes() < Session::OutputBound) {
            ASSERT_TRUE(s.resume());
        }
        EXPECT_LT(s.pendingBytes(), Session::OutputBound + 31000);
        for (Frame f; reader.next(f) == FrameReader::Result::Frame;)
            frames.push_back(f);
    }
    EXPECT_TRUE(s.wantsInput());
    ASSERT_EQ(frames.size(), 22u) << "Welcome, the group list and every reply";
    for (int i = 0; i < 20; ++i) {
        RulesReply reply;
        ASSERT_TRUE(decodeRules(frames[2 + i].payload, true, reply));
        EXPECT_EQ(reply.course, i % 2 ? 5u : 0u) << "in the order asked";
        EXPECT_EQ(reply.text.size(), i % 2 ? 0u : 30000u);
    }
    ASSERT_TRUE(s.receive(half.data(), half.size()));
    EXPECT_EQ(s.partialBytes(), half.size()) << "a frame under way";
}

// Two replies must be kept apart: NoRules means that the whole server has no rules, while a Rules
// frame with empty text means that this course has none or does not exist. The same request for
// group 99 therefore gets either type, depending on the configuration.
TEST(SessionRules, ACourseWithoutRulesGetsAnEmptyTextAndOnlyAServerWithoutAnyAnswersNoRules)
{
    const ServerConfig withRules = parseConfig("group \"A\"\n"
                                               "course \"ruled\" 1000\n"
                                               "rules \"Ruled.\"\n"
                                               "course \"bare\" 1000\n");
    ServerConfig withoutRules = withRules;
    withoutRules.dropRules();
    struct Case {
        const char *name;
        // A reference, so the two configurations above have to outlive the table.
        const ServerConfig &config;
        const char *request;
        FrameType type;
        std::string text;
    };
    const Case cases[] = {
        {"a course with rules", withRules, "RULE 0 0", FrameType::Rules, "Ruled."},
        {"a course without rules", withRules, "RULE 0 1", FrameType::Rules, ""},
        {"a course that does not exist", withRules, "RULE 0 2", FrameType::Rules, ""},
        {"a group that does not exist", withRules, "RULE 99 0", FrameType::Rules, ""},
        {"no rules at all", withoutRules, "RULE 0 0", FrameType::NoRules, ""},
        {"no rules at all, a course that does not exist", withoutRules, "RULE 99 0", FrameType::NoRules, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Traffic traffic(c.config, 1, 0);
        Session s(traffic);
        std::string bytes = hello() + request(c.request);
        ASSERT_TRUE(s.receive(bytes.data(), bytes.size()));
        std::vector<Frame> frames = output(s);
        // Welcome, group list and the one answer; the answer is at index 2.
        ASSERT_EQ(frames.size(), 3u);
        ASSERT_EQ(frames[2].type, c.type);
        RulesReply reply;
        ASSERT_TRUE(decodeRules(frames[2].payload, c.type == FrameType::Rules, reply));
        // The reply carries the indexes that were asked for, even for a group or course that does
        // not exist. Building the request again from them must give the same text.
        EXPECT_EQ(rulesRequest(reply.group, reply.course), c.request) << "the course asked";
        EXPECT_EQ(reply.text, c.text);
    }
}

TEST(Traffic, TicksMoveCountersBySpeedsDrawnFromTheSeed)
{
    Traffic a(builtInConfig(), 5, 1000), b(builtInConfig(), 5, 1000), c(builtInConfig(), 6, 1000);
    // A copy, because the counters before the tick are compared with those after it.
    auto before = a.statistics().courses;
    a.tick(1001);
    b.tick(1001);
    c.tick(1001);
    const auto &after = a.statistics().courses;
    // The start of the period stays at 1000 while its end moves to the time of the tick.
    EXPECT_EQ(a.statistics().periodStart, 1000u);
    EXPECT_EQ(a.statistics().periodEnd, 1001u);
    bool differsFromC = false;
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].received, b.statistics().courses[i].received);
        differsFromC |= after[i].received != c.statistics().courses[i].received;
        // A speed of -1 marks a course without data and must be kept out of the sum: cast to an
        // unsigned 64-bit number it would be huge. For the others the one-second step from 1000 to
        // 1001 adds the speed once.
        if (after[i].receiveSpeed >= 0) {
            EXPECT_EQ(after[i].received, before[i].received + static_cast<std::uint64_t>(after[i].receiveSpeed));
            EXPECT_EQ(after[i].sent, before[i].sent + static_cast<std::uint64_t>(after[i].sendSpeed));
        } else {
            // A course without data: -1 in both directions, counters still.
            EXPECT_EQ(after[i].sendSpeed, -1);
            EXPECT_EQ(after[i].received, before[i].received);
        }
    }
    EXPECT_TRUE(differsFromC);
    // "printer" is idle, "sensor" has no data.
    EXPECT_EQ(after[3].receiveSpeed, 0);
    EXPECT_EQ(after[6].receiveSpeed, -1);
}
