// The track bar's position stays in its range, and its change event comes
// exactly when the position changes.
#include "TrackBars.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The handler is set last, so moving the bar to range 10 to 100 and position 50 leaves no event in
// the list. A test starts with positions empty.
struct TrackFixture {
    TrackFixture()
    {
        track.SetRange(10, 100);
        track.SetPosition(50);
        track.OnChange = [this](TObject *sender) {
            EXPECT_EQ(sender, &track);
            positions.push_back(track.Position());
        };
    }
    TTrackBar track;
    std::vector<int> positions;   // the position at every change event
};

} // namespace

TEST(TrackBar, StartsAtZeroInZeroToTen)
{
    TTrackBar t;
    EXPECT_EQ(t.Min(), 0);
    EXPECT_EQ(t.Max(), 10);
    EXPECT_EQ(t.Position(), 0);
}

TEST(TrackBar, ChangeEventComesExactlyWhenThePositionChanges)
{
    struct Step {
        const char *what;
        std::function<void(TTrackBar &)> act;
        std::vector<int> events;
        int position;
    };
    // The steps run in order on one bar, so a row starts from the position the row before it left:
    // SetRange(18, 180) finds the bar at 10 and moves it to 18. The last row gives a maximum below
    // the minimum; the position becomes 30, and the range checks then need Max() to be at least 30
    // too.
    const Step steps[] = {
        {"same value", [](TTrackBar &t) { t.SetPosition(50); }, {}, 50},
        {"new value", [](TTrackBar &t) { t.SetPosition(60); }, {60}, 60},
        {"above the range", [](TTrackBar &t) { t.SetPosition(500); }, {100}, 100},
        {"above again", [](TTrackBar &t) { t.SetPosition(700); }, {}, 100},
        {"below the range", [](TTrackBar &t) { t.SetPosition(-5); }, {10}, 10},
        {"range that holds it", [](TTrackBar &t) { t.SetRange(0, 20); }, {}, 10},
        {"range above it", [](TTrackBar &t) { t.SetRange(18, 180); }, {18}, 18},
        {"range below it", [](TTrackBar &t) { t.SetRange(6, 12); }, {12}, 12},
        {"maximum below minimum", [](TTrackBar &t) { t.SetRange(30, 20); }, {30}, 30},
    };
    TrackFixture f;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // Only the events of the step about to run may be compared.
        f.positions.clear();
        s.act(f.track);
        EXPECT_EQ(f.positions, s.events);
        EXPECT_EQ(f.track.Position(), s.position);
        EXPECT_GE(f.track.Position(), f.track.Min());
        EXPECT_LE(f.track.Position(), f.track.Max());
    }
}

TEST(TrackBar, KeysMoveByOneAndByThePageStep)
{
    TrackFixture f;
    f.track.SetPageSize(30);
    f.track.SetFrequency(60);
    EXPECT_EQ(f.track.PageSize(), 30);
    EXPECT_EQ(f.track.Frequency(), 60);
    QTest::keyClick(&f.track, Qt::Key_PageUp);
    QTest::keyClick(&f.track, Qt::Key_Right);
    QTest::keyClick(&f.track, Qt::Key_PageUp);
    // From 50 the page step gives 80, the arrow key 81, and the next page would reach 111 but is
    // held at 100. The frequency of 60 has no part in it.
    EXPECT_EQ(f.positions, (std::vector<int>{80, 81, 100}));
}
