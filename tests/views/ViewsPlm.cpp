/*
 * Answers a TClient's library calls from the fields of a ViewsPlm. The entries are plain static
 * functions without a context argument, so they reach the script through the global g_plm, which
 * the constructor sets before it creates the link and the destructor clears after the link is
 * gone. The graph entries, GroupPeak and Period log their call before they answer, so a test can
 * check which calls a view made and in what order.
 */
#include "ViewsPlm.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Holds one script at a time: a second ViewsPlm would redirect the entries of the first one's link
// to itself.
ViewsPlm *g_plm = nullptr;
constexpr PlmHandle Handle = 7;

ViewsPlm &s() { return *g_plm; }

// Splits the value with the low half first: 0x100000002 becomes {2, 1}.
PlmCounter64 counter(uint64_t v)
{
    return PlmCounter64{uint32_t(v), uint32_t(v >> 32)};
}

// The caller's buffer must have room for all the points. With relativePoints, an offset of {3, 5}
// in a rectangle with Left 10 and Bottom 20 is written as {13, 25}.
int32_t writePoints(const std::vector<PlmPoint> &points, const PlmRect &rect, PlmPoint *out)
{
    for (const PlmPoint &p : points)
        *out++ = s().relativePoints ? PlmPoint{rect.Left + p.X, rect.Bottom + p.Y} : p;
    return int32_t(points.size());
}

int32_t writeCurve(const std::vector<PlmPoint> &points, const PlmRect &rect, PlmPoint *out)
{
    // The points are written in full either way; claimedCount changes just the returned number, so
    // a test can have it disagree with what was written.
    const int32_t n = writePoints(points, rect, out);
    return s().claimedCount ? *s().claimedCount : n;
}

struct Entries {
    static PlmHandle Create() { return Handle; }
    static int32_t Destroy(PlmHandle) { return 0; }
    static int32_t Connect(PlmHandle, const char *, uint16_t, int32_t) { return -1; }
    static int32_t Disconnect(PlmHandle) { return 0; }
    static int32_t State(PlmHandle) { return 0; }
    static int32_t Send(PlmHandle, const char *) { return 0; }
    // The link thread's turns: nothing arrives.
    static int32_t Busy(PlmHandle) { return 0; }
    static int32_t Receive(PlmHandle, int32_t *kind)
    {
        // The pause keeps a thread that polls for replies from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *kind = PLM_REPLY_NONE;
        return 0;
    }
    static int32_t GroupCount(PlmHandle) { return int32_t(s().groups.size()); }
    static const char *Group(PlmHandle, int32_t group, int32_t *count)
    {
        *count = 0;
        if (group < 0 || group >= int32_t(s().groups.size()))
            return nullptr;
        *count = int32_t(s().groups[size_t(group)].courses.size());
        // The pointer leads into the script's own string and is good until the test changes
        // groups.
        return s().groups[size_t(group)].name.c_str();
    }
    static const char *Course(PlmHandle, int32_t group, int32_t course, PlmCounter64 *sent,
                              PlmCounter64 *received, int32_t *sendSpeed, int32_t *receiveSpeed)
    {
        // Counted before the range checks, so reads of courses that do not exist count too.
        ++s().courseReads;
        if (group < 0 || group >= int32_t(s().groups.size()))
            return nullptr;
        const auto &courses = s().groups[size_t(group)].courses;
        if (course < 0 || course >= int32_t(courses.size()))
            return nullptr;
        const ViewsPlm::Course &c = courses[size_t(course)];
        *sent = counter(c.sent);
        *received = counter(c.received);
        *sendSpeed = c.sendSpeed;
        *receiveSpeed = c.receiveSpeed;
        return c.name.c_str();
    }
    static int32_t GroupSpeed(PlmHandle, int32_t) { return s().groupSpeed; }
    static int32_t GraphSetup(PlmHandle, const PlmRect *rect, int32_t, PlmPoint *points)
    {
        s().calls.push_back("GraphSetup");
        return writePoints(s().axis, *rect, points);
    }
    static int32_t CourseGraph(PlmHandle, int32_t group, int32_t course, int32_t kind, const PlmRect *rect,
                               PlmPoint *points)
    {
        s().calls.push_back("CourseGraph(" + std::to_string(group) + "," + std::to_string(course) + "," +
                            std::to_string(kind) + ")");
        // The key leaves out the group, so the groups share their curves. Looking up a curve the
        // test has not set inserts an empty one, which writes nothing and returns 0.
        return writeCurve(s().curves[{course, kind}], *rect, points);
    }
    static int32_t GroupGraph(PlmHandle, int32_t group, const PlmRect *rect, PlmPoint *points)
    {
        s().calls.push_back("GroupGraph(" + std::to_string(group) + ")");
        return writeCurve(s().curves[{-1, 0}], *rect, points);
    }
    static int32_t GraphPhase(PlmHandle)
    {
        s().calls.push_back("GraphPhase");
        return s().phase;
    }
    static int32_t GroupPeak(PlmHandle, int32_t)
    {
        s().calls.push_back("GroupPeak");
        return s().peak;
    }
    static int32_t Period(PlmHandle, char *start, char *end)
    {
        s().calls.push_back("Period");
        start[0] = '\0';
        // strncpy adds no terminator when the text fills the space it is given, hence the explicit
        // one after it.
        std::strncpy(end, s().periodEnd.c_str(), PLM_PERIOD_SIZE - 1);
        end[PLM_PERIOD_SIZE - 1] = '\0';
        return 0;
    }
    static int32_t GroupSent(PlmHandle, int32_t, PlmCounter64 *sent)
    {
        *sent = counter(0);
        return 0;
    }
    static int32_t GroupReceived(PlmHandle, int32_t, PlmCounter64 *received)
    {
        *received = counter(0);
        return 0;
    }
    static int32_t Rules(PlmHandle, int32_t, int32_t, char *text, char *request, int32_t)
    {
        text[0] = '\0';
        request[0] = '\0';
        return 0;
    }
};

const TPlmLibrary &table()
{
    using E = Entries;
    // The initialisers are matched by position and must follow the member order of TPlmLibrary.
    // Being static, the table outlives the links built on it.
    static const TPlmLibrary library{
        &E::Create,     &E::Destroy,    &E::Connect,     &E::Disconnect, &E::State,
        &E::Send,       &E::Receive,    &E::GroupCount,  &E::Group,      &E::Course,
        &E::GroupSpeed, &E::GraphSetup, &E::CourseGraph, &E::Busy,       &E::GroupGraph,
        &E::GraphPhase, &E::GroupPeak,  &E::Period,      &E::GroupSent,  &E::GroupReceived,
        &E::Rules,
    };
    return library;
}

} // namespace

ViewsPlm::ViewsPlm(int32_t pointCount, int32_t scaleSeconds)
{
    g_plm = this;
    client = std::make_unique<TClient>(table());
    client->PointCount = pointCount;
    client->ScaleSeconds = scaleSeconds;
    Client = client.get();
}

ViewsPlm::~ViewsPlm()
{
    // Client goes first so that no view finds a link that is being destroyed; g_plm goes last
    // because entries called during the link's end may still read the script.
    Client = nullptr;
    client.reset();
    g_plm = nullptr;
}
