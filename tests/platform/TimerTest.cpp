// TTimer raises OnTimer in the window thread while enabled; an error in the
// handler goes to the error box and the timer keeps running.
#include "DialogRecorder.h"
#include "Errors.h"
#include "Timers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Pumps the event loop in turns of at most 10 ms until done() holds or ms milliseconds have gone
// by. It returns silently in both cases, so the test must check the outcome itself.
void runEventsUntil(const std::function<bool()> &done, int ms = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(Timer, DefaultsAndTicksWhileEnabled)
{
    TTimer t;
    EXPECT_EQ(t.Interval(), 100);
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Tag, 0);
    int ticks = 0;
    TObject *sender = nullptr;
    t.OnTimer = [&](TObject *s) {
        sender = s;
        // Stopping from inside the handler at the third tick is what the later checks for exactly
        // 3 ticks and a disabled timer rest on.
        if (++ticks == 3)
            static_cast<TTimer *>(s)->Stop();
    };
    t.SetInterval(5);
    t.Start();
    EXPECT_TRUE(t.Running());
    runEventsUntil([&] { return ticks >= 3; });
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(sender, &t);
    EXPECT_FALSE(t.Enabled());
}

TEST(Timer, AnErrorInTheHandlerIsShownAndTheTimerGoesOn)
{
    DialogRecorder rec;
    TTimer t;
    int ticks = 0;
    t.OnTimer = [&](TObject *) {
        // Only the first tick throws, so a second tick proves the timer survived, and exactly one
        // box is expected.
        if (++ticks == 1)
            throw EConvertError("tick failed");
    };
    t.SetInterval(5);
    t.Start();
    runEventsUntil([&] { return ticks >= 2; });
    t.Stop();
    EXPECT_GE(ticks, 2);
    ASSERT_EQ(rec.Boxes.size(), 1u);
    EXPECT_EQ(rec.Boxes[0].Text, "tick failed");
}
