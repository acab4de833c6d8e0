// The wire codec: round trips, reassembly, and every broken frame refused.

#include "Wire.h"

#include <gtest/gtest.h>

using namespace plmwire;

namespace {

// A small list with groups of unequal size. The entries of firstCourse mark where a group's
// courses begin, with the total at the end: {0, 2, 3} gives courses 0 and 1 to "Office" and course
// 2 to "Café", so there is one entry more than there are groups.
GroupList sampleList()
{
    GroupList list;
    list.periodStart = 1;
    list.periodEnd = 0x1122334455667788ull;
    list.groupNames = {"Office", "Café"};
    list.courseNames = {"mail", "web", "guest wifi"};
    list.firstCourse = {0, 2, 3};
    return list;
}

} // namespace

TEST(Wire, RoundTripsSurviveByteByByteDelivery)
{
    GroupList list = sampleList();
    Statistics stats;
    stats.periodEnd = 42;
    // Three entries, to match the 3 that ends firstCourse. The middle one holds the edges: the
    // largest 64-bit counter, -1 as a speed, and the largest signed 32-bit speed.
    stats.courses = {{1, 2, 3, -1}, {0xFFFFFFFFFFFFFFFFull, 0, -1, 0x7FFFFFFF}, {5, 6, 7, 8}};
    RulesReply rules{1, 0, true, "line 1\nline 2"};
    std::string stream = encodeFrame(FrameType::Welcome, {}) + encodeFrame(FrameType::Groups, encodeGroups(list))
        + encodeFrame(FrameType::Statistics, encodeStatistics(stats, list.firstCourse))
        + encodeFrame(FrameType::Rules, encodeRules(rules));

    FrameReader reader(Direction::ToClient);
    std::vector<Frame> frames;
    Frame frame;
    // One byte per append cuts the stream inside headers and payloads alike. next() must hold a
    // frame back until its last byte is in, and the inner loop takes out whatever became complete.
    for (char ch : stream) {
        reader.append(&ch, 1);
        while (reader.next(frame) == FrameReader::Result::Frame)
            frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_FALSE(reader.hasPartial());

    GroupList gotList;
    ASSERT_TRUE(decodeGroups(frames[1].payload, gotList));
    EXPECT_EQ(gotList.groupNames, list.groupNames);
    EXPECT_EQ(gotList.courseNames, list.courseNames);
    EXPECT_EQ(gotList.firstCourse, list.firstCourse);
    EXPECT_EQ(gotList.periodEnd, list.periodEnd);

    Statistics gotStats;
    ASSERT_TRUE(decodeStatistics(frames[2].payload, list.firstCourse, gotStats));
    ASSERT_EQ(gotStats.courses.size(), 3u);
    EXPECT_EQ(gotStats.courses[1].sent, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(gotStats.courses[1].sendSpeed, -1);
    EXPECT_EQ(gotStats.courses[1].receiveSpeed, 0x7FFFFFFF);

    RulesReply gotRules;
    // The flag says that the payload came in a Rules frame; for a NoRules frame it is false.
    ASSERT_TRUE(decodeRules(frames[3].payload, true, gotRules));
    EXPECT_EQ(gotRules.text, rules.text);
    EXPECT_EQ(gotRules.group, 1u);
}

TEST(Wire, BrokenHeadersStopTheReader)
{
    std::string good = encodeFrame(FrameType::Welcome, {});
    // Changes one byte in a copy of a valid frame, so the rest of the header stays valid and the
    // refusal can be put down to that byte.
    auto with = [&](std::size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    struct Case {
        const char *name;
        Direction direction;
        std::string bytes;
    };
    // The length field starts at offset 8 with its low byte first: 01 00 00 02 is 0x02000001, or
    // 33554433. No payload follows, so the reader has to refuse the frame from its header instead
    // of waiting for more bytes.
    std::string big = encodeFrame(FrameType::Statistics, {});
    big[8] = '\x01';
    big[11] = '\x02'; // 32 MiB + 1
    std::string longRequest = encodeFrame(FrameType::Request, std::string(MaxRequestBytes + 1, 'S'));
    const Case cases[] = {
        {"magic", Direction::ToClient, with(0, 'X')},
        {"version", Direction::ToClient, with(3, 2)},
        {"reserved", Direction::ToClient, with(6, 1)},
        {"unknown type", Direction::ToClient, with(4, 99)},
        {"client frame sent to the client", Direction::ToClient, encodeFrame(FrameType::Hello, {})},
        {"server frame sent to the server", Direction::ToServer, good},
        {"payload on a welcome", Direction::ToClient, encodeFrame(FrameType::Welcome, "x")},
        {"length past the bound", Direction::ToClient, big},
        {"request too long", Direction::ToServer, longRequest},
    };
    for (const Case &c : cases) {
        FrameReader reader(c.direction);
        reader.append(c.bytes.data(), c.bytes.size());
        Frame frame;
        EXPECT_EQ(reader.next(frame), FrameReader::Result::Error) << c.name;
        // A good frame after the broken one must not bring the reader back: the error is final for
        // the stream.
        reader.append(good.data(), good.size());
        EXPECT_EQ(reader.next(frame), FrameReader::Result::Error) << c.name << ": stays broken";
    }
}

TEST(Wire, BrokenPayloadsAreRefused)
{
    GroupList list = sampleList();
    std::string groups = encodeGroups(list);
    std::string withNul = groups;
    withNul[20 + 2] = '\0'; // first byte of "Office"
    std::string hugeCount = groups;
    // The payload now claims far more entries than its bytes can hold, which the decoder must
    // notice without reading past the end.
    hugeCount[16] = hugeCount[17] = hugeCount[18] = '\xff';
    for (const std::string &payload :
         {groups.substr(0, groups.size() - 1), groups + "x", withNul, hugeCount, std::string()}) {
        GroupList out;
        EXPECT_FALSE(decodeGroups(payload, out));
    }

    Statistics stats;
    stats.courses.resize(3);
    std::string s = encodeStatistics(stats, list.firstCourse);
    Statistics out;
    // {0, 3} has the right total of three courses but in one group; {0, 1, 3} has two groups but
    // splits them 1 and 2 instead of 2 and 1. Both are refused, so an equal total is not enough.
    EXPECT_FALSE(decodeStatistics(s, {0, 3}, out)) << "other group count";
    EXPECT_FALSE(decodeStatistics(s, {0, 1, 3}, out)) << "other course counts";
    EXPECT_FALSE(decodeStatistics(s.substr(0, s.size() - 1), list.firstCourse, out));
    EXPECT_TRUE(decodeStatistics(s, list.firstCourse, out));

    RulesReply r{0, 0, true, std::string(MaxRulesBytes, 'a')};
    std::string rules = encodeRules(r);
    RulesReply got;
    EXPECT_TRUE(decodeRules(rules, true, got));
    rules[8] = '\x00'; // length 30720: one byte above the bound
    rules[9] = '\x78';
    EXPECT_FALSE(decodeRules(rules, true, got));
    EXPECT_FALSE(decodeRules(encodeRules({0, 0, false, ""}) + "x", false, got));
}

TEST(Wire, RequestsAreStatOrRuleWithTwoIndexes)
{
    struct Case {
        const char *text;
        bool valid;
        Request::Kind kind;
        uint32_t group, course;
    };
    // The grammar is strict: one blank between the parts, nothing after the last, capitals, and no
    // sign or leading zero. An index may use the full 32 bits, so 4294967295 passes and 4294967296
    // is refused rather than wrapped to 0.
    const Case cases[] = {
        {"STAT", true, Request::Kind::Statistics, 0, 0},
        {"RULE 3 17", true, Request::Kind::Rules, 3, 17},
        {"RULE 0 4294967295", true, Request::Kind::Rules, 0, 4294967295u},
        {"RULE 0 4294967296", false, {}, 0, 0},
        {"RULE 01 2", false, {}, 0, 0},
        {"RULE 1  2", false, {}, 0, 0},
        {"RULE 1 2 ", false, {}, 0, 0},
        {"RULE -1 2", false, {}, 0, 0},
        {"RULE 1", false, {}, 0, 0},
        {"stat", false, {}, 0, 0},
        {"STAT ", false, {}, 0, 0},
        {"", false, {}, 0, 0},
    };
    for (const Case &c : cases) {
        auto r = parseRequest(c.text);
        ASSERT_EQ(r.has_value(), c.valid) << c.text;
        if (r) {
            EXPECT_EQ(r->kind, c.kind);
            EXPECT_EQ(r->group, c.group);
            EXPECT_EQ(r->course, c.course);
        }
    }
    EXPECT_EQ(rulesRequest(3, 17), "RULE 3 17");
}

TEST(Wire, Utf8PrefixNeverSplitsACharacter)
{
    EXPECT_EQ(utf8Prefix("abc", 5), 3u);
    // The second character takes bytes 1 and 2. A limit of 2 would cut it in half, so the prefix
    // ends before it, at 1; a limit of 3 lets it in.
    EXPECT_EQ(utf8Prefix("a\xc3\xa9", 2), 1u);
    EXPECT_EQ(utf8Prefix("a\xc3\xa9", 3), 3u);
    EXPECT_EQ(utf8Prefix("\xe2\x82\xac\xe2\x82\xac", 5), 3u);
}

TEST(Wire, AFrameIsOverdueAfterTheTimeoutWithoutABytePlusASecondPer1024BytesFromItsFirst)
{
    using std::chrono::milliseconds;
    const auto t0 = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    const milliseconds timeout(2000);
    struct Case {
        const char *name;
        milliseconds lastByte; // after the first
        std::size_t bytes;
        milliseconds overdue; // after the first byte
    };
    const Case cases[] = {
        {"nothing after the first byte", milliseconds(0), 1, milliseconds(2000)},
        {"quiet since a late byte", milliseconds(1500), 10, milliseconds(2009)},
        {"a byte a second: the rate ends it", milliseconds(5000), 6, milliseconds(2005)},
        {"1024 bytes a second keeps it going", milliseconds(9000), 10 * 1024, milliseconds(11000)},
        {"fast, then quiet", milliseconds(100), 1 << 20, milliseconds(2100)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frameDeadline(timeout, t0, t0 + c.lastByte, c.bytes) - t0, c.overdue) << c.name;
}
