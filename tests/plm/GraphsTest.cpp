// The graph history: how samples are mapped into a rectangle.

#include "Graphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One group of two courses; course 0 receives `receive`, course 1 sends `send`.
std::vector<plmwire::CourseFigures> figures(int32_t receive, int32_t send)
{
    // Each course has figures in one direction only, so a test can tell the receive curve from the
    // send curve.
    std::vector<plmwire::CourseFigures> f(2);
    f[0].receiveSpeed = receive;
    f[1].sendSpeed = send;
    f[0].sendSpeed = f[1].receiveSpeed = -1; // no data
    return f;
}

// Course boundaries of the groups: the single group holds courses 0 and 1.
const std::vector<uint32_t> Shape{0, 2};

void add(GraphHistory &history, int64_t ms, int32_t receive, int32_t send)
{
    auto f = figures(receive, send);
    // The totals must be made with the same shape that reset() was given.
    history.add(ms, f, groupTotals(f, Shape));
}

} // namespace

TEST(GraphHistory, NewestOnTheRightZeroAtTheBottomPeakAtTheTop)
{
    GraphHistory history;
    history.reset(4, Shape);
    add(history, 0, 0, 0);
    add(history, 1000, 512, 0);
    add(history, 2000, 1024, 0);
    add(history, 3000, 0, 2048); // group total 2048: the peak
    ASSERT_EQ(history.groupPeak(0), 2048);

    // The fields are left, bottom, right, top, and Y grows upwards: zero lies at 20, the peak at
    // 70.
    PlmRect rect{10, 20, 110, 70};
    std::vector<PlmPoint> p(4);
    ASSERT_EQ(history.setup(rect, 3, p.data()), 4);
    std::vector<int32_t> xs{p[0].X, p[1].X, p[2].X, p[3].X};
    // Three seconds span 100 units, so a second is 33.3: 43.3 is rounded to 43 and 76.7 to 77.
    EXPECT_EQ(xs, (std::vector<int32_t>{10, 43, 77, 110}));

    ASSERT_EQ(history.courseGraph(0, 0, 0, rect, p.data()), 4); // receive curve of course 0
    std::vector<int32_t> ys{p[0].Y, p[1].Y, p[2].Y, p[3].Y};
    // Course curves are scaled by the group's peak of 2048, not by their own: 512 gives 20 + 50 *
    // 512 / 2048 = 32.5, rounded to 33, and 1024 gives 45.
    EXPECT_EQ(ys, (std::vector<int32_t>{20, 33, 45, 20}));
    ASSERT_EQ(history.groupGraph(0, rect, p.data()), 4);
    EXPECT_EQ(p[3].Y, 70);
    // A no-data direction is drawn as 0.
    ASSERT_EQ(history.courseGraph(0, 0, 1, rect, p.data()), 4);
    EXPECT_EQ(p[3].Y, 20);
}

TEST(GraphHistory, OlderSamplesAreCutAtTheLeftEdge)
{
    GraphHistory history;
    history.reset(10, Shape);
    add(history, 0, 0, 0);
    add(history, 2000, 1000, 0);
    add(history, 4000, 0, 0);
    add(history, 6000, 0, 0);
    PlmRect rect{0, 0, 100, 100};
    std::vector<PlmPoint> p(10);
    // 5 seconds: the sample 6 s old is replaced by the crossing of its line
    // with the left edge, half way to the next one.
    ASSERT_EQ(history.setup(rect, 5, p.data()), 4);
    ASSERT_EQ(history.courseGraph(0, 0, 0, rect, p.data()), 4);
    EXPECT_EQ(p[0].X, 0);
    // The left edge stands for 1000 ms, five seconds before the newest sample; the sample at 2000
    // ms is one second further, a fifth of the width.
    EXPECT_EQ(p[1].X, 20);
    EXPECT_EQ(p[3].X, 100);
    EXPECT_EQ(p[0].Y, 49); // 500 b/s of a 1024 b/s peak
}

TEST(GraphHistory, NeverMoreThanItsCapacity)
{
    GraphHistory history;
    history.reset(3, Shape);
    for (int i = 0; i < 10; ++i)
        add(history, i * 100, i, i);
    PlmRect rect{0, 0, 50, 50};
    // The two points past the capacity of 3 keep their -7 if nothing is written beyond it.
    std::vector<PlmPoint> p(5, PlmPoint{-7, -7});
    EXPECT_EQ(history.setup(rect, 60, p.data()), 3);
    EXPECT_EQ(history.courseGraph(0, 1, 1, rect, p.data()), 3);
    EXPECT_EQ(history.groupGraph(0, rect, p.data()), 3);
    EXPECT_EQ(p[3].X, -7);
}

TEST(GraphHistory, RefusesWhatItCannotDraw)
{
    GraphHistory history;
    history.reset(4, Shape);
    PlmRect rect{0, 0, 50, 50};
    PlmPoint p[4];
    add(history, 0, 1, 1);
    EXPECT_EQ(history.courseGraph(0, 0, 0, rect, p), 0) << "before any setup";
    ASSERT_EQ(history.setup(rect, 60, p), 1);
    // A lone sample is the newest one, so it sits on the right edge.
    EXPECT_EQ(p[0].X, 50);
    EXPECT_EQ(history.courseGraph(1, 0, 0, rect, p), 0);
    EXPECT_EQ(history.courseGraph(0, 2, 0, rect, p), 0);
    EXPECT_EQ(history.courseGraph(0, 0, 2, rect, p), 0);
    EXPECT_EQ(history.courseGraph(0, 0, 0, rect, nullptr), 0);
    // This rectangle has its right edge at 5, left of its left edge at 10.
    EXPECT_EQ(history.courseGraph(0, 0, 0, PlmRect{10, 0, 5, 50}, p), 0);
    EXPECT_EQ(history.groupGraph(-1, rect, p), 0);
    GraphHistory none;
    // A history of capacity 0 must still accept samples, and simply has none to draw.
    none.reset(0, Shape);
    add(none, 0, 1, 1);
    EXPECT_EQ(none.setup(rect, 60, p), 0);
}

TEST(GraphHistory, PeakIsAReadableFigureAboveTheLargestGroupSpeed)
{
    struct Case {
        int32_t largest, peak;
    };
    // The expected peaks are 1024 times 1, 2 or 5 times a power of ten, the first that is not
    // below the speed: 150000 gives 1024 * 200, while 1024000 is itself such a figure and stays.
    // For the last row the next step would not fit in 32 bits, so the largest int32_t is used.
    const Case cases[] = {
        {0, 1024},           {1000, 1024},         {1025, 2048},
        {100000, 102400},    {150000, 204800},     {1024000, 1024000},
        {1024001, 2048000},  {5000000, 5120000},   {2000000000, 2048000000},
        {2147483647, 2147483647},
    };
    for (const Case &c : cases) {
        GraphHistory history;
        history.reset(2, Shape);
        add(history, 0, c.largest, 0);
        EXPECT_EQ(history.groupPeak(0), c.peak) << c.largest;
    }
}

TEST(GraphHistory, PhaseCountsSecondsToTheNewestSample)
{
    GraphHistory history;
    history.reset(4, Shape);
    EXPECT_EQ(history.phase(), 0);
    add(history, 500, 0, 0);
    add(history, 2000, 0, 0);
    add(history, 61700, 0, 0);
    // The fraction is dropped, and the count runs on past 60 instead of starting again with each
    // minute.
    EXPECT_EQ(history.phase(), 61);
}

// Samples show the same whether the history is still filling, just full or
// has wrapped round, and a history reset to another capacity and shape
// shows only its own samples, none for a course before its first. Courses
// beyond the third carry no data. In a
// rectangle as high as the peak (1024, the group's sums staying below it)
// a value is its y.
TEST(GraphHistory, EverySampleShowsAsItArrivedWhileTheRingFillsAndWraps)
{
    struct Case {
        int32_t capacity, samples;
    };
    const Case cases[] = {{4, 0}, {4, 1}, {4, 3}, {4, 4}, {4, 5}, {4, 11}, {1, 3}, {7, 15}};
    const PlmRect rect{0, 0, 600, 1024};
    const auto receive = [](int i) { return 10 * i + 1; };
    const auto send = [](int i) { return 500 + i; };
    GraphHistory history;
    uint32_t extra = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.capacity << " slots, " << c.samples << " samples");
        // Another shape each time: two courses in group 0, one or more in group 1.
        extra = (extra + 2) % 5;
        const std::vector<uint32_t> shape{0, 2, 3 + extra};
        history.reset(c.capacity, shape);
        std::vector<PlmPoint> p(size_t(c.capacity) + 1, PlmPoint{-7, -7});
        EXPECT_EQ(history.courseGraph(1, 0, 0, rect, p.data()), 0) << "a course before its first sample";
        for (int i = 0; i < c.samples; ++i) {
            std::vector<plmwire::CourseFigures> f(shape.back());
            f[0].receiveSpeed = receive(i);
            f[0].sendSpeed = -1;
            f[1].receiveSpeed = -1;
            f[1].sendSpeed = send(i);
            f[2].receiveSpeed = receive(i) + 1;
            f[2].sendSpeed = 0;
            history.add(1000 * i, f, groupTotals(f, shape));
        }
        const int32_t kept = std::min(c.capacity, c.samples);
        ASSERT_EQ(history.setup(rect, 3600, p.data()), kept);
        EXPECT_EQ(p[size_t(kept)].X, -7) << "nothing written past the kept samples";
        ASSERT_EQ(history.courseGraph(0, 0, 0, rect, p.data()), kept);
        std::vector<int32_t> ys, expected;
        for (int32_t k = 0; k < kept; ++k) {
            ys.push_back(p[size_t(k)].Y);
            expected.push_back(receive(c.samples - kept + k));
        }
        EXPECT_EQ(ys, expected) << "receive curve of course 0";
        ASSERT_EQ(history.courseGraph(0, 1, 1, rect, p.data()), kept);
        ys.clear();
        expected.clear();
        for (int32_t k = 0; k < kept; ++k) {
            ys.push_back(p[size_t(k)].Y);
            expected.push_back(send(c.samples - kept + k));
        }
        EXPECT_EQ(ys, expected) << "send curve of course 1";
        ASSERT_EQ(history.courseGraph(1, 0, 0, rect, p.data()), kept);
        if (kept > 0) {
            EXPECT_EQ(p[size_t(kept) - 1].Y, receive(c.samples - 1) + 1) << "the group of its own";
        }
        ASSERT_EQ(history.groupGraph(0, rect, p.data()), kept);
        if (kept > 0) {
            EXPECT_EQ(p[size_t(kept) - 1].Y, receive(c.samples - 1) + send(c.samples - 1));
            EXPECT_EQ(history.phase(), c.samples - 1) << "seconds since the first sample";
        }
    }
}
