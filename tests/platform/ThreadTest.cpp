// TThread: the synchronous hand-off to the window thread and the end of a
// thread whose worker waits in it.
#include "Threads.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A worker that hands one call to the window thread per turn and records
// what it saw.
class HandOffThread : public TThread {
public:
    HandOffThread() : TThread(true) {}
    ~HandOffThread() override { TerminateAndWait(); }

    std::atomic<int> callsRun{0};
    std::atomic<int> returnsSeen{0};
    std::atomic<bool> inside{false};
    std::thread::id ranIn;

protected:
    void Execute() override
    {
        while (!Terminated()) {
            inside = true;
            Synchronize([this] {
                ranIn = std::this_thread::get_id();
                ++callsRun;
            });
            inside = false;
            // the call has run completely before Synchronize returned
            if (callsRun.load() == returnsSeen.load() + 1)
                ++returnsSeen;
        }
    }
};

} // namespace

TEST(Thread, WorkerStaysBlockedInSynchronizeUntilTheWindowThreadRanTheCall)
{
    HandOffThread t;
    t.Resume();
    // the window thread does not serve hand-offs yet: the worker waits
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(t.callsRun.load(), 0);
    EXPECT_TRUE(t.inside.load());
    EXPECT_EQ(t.returnsSeen.load(), 0);

    // one served call lets the worker return exactly once
    ASSERT_TRUE(CheckSynchronize(1000));
    EXPECT_GE(t.callsRun.load(), 1);
    EXPECT_EQ(t.ranIn, std::this_thread::get_id());
    t.Terminate();
    t.WaitFor();
    EXPECT_EQ(t.returnsSeen.load(), t.callsRun.load());
    EXPECT_TRUE(t.Finished());
}

TEST(Thread, HandOffsRunFromTheEventLoop)
{
    HandOffThread t;
    t.Resume();
    QElapsedTimer clock;
    clock.start();
    while (t.callsRun.load() < 3 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GE(t.callsRun.load(), 3);
}

TEST(Thread, FreeingAThreadWhoseWorkerIsInsideSynchronizeEndsWithinASecond)
{
    QElapsedTimer clock;
    {
        auto t = std::make_unique<HandOffThread>();
        t->Resume();
        while (!t->inside.load())
            std::this_thread::yield();
        clock.start();
        t.reset();   // terminate and wait, serving the pending hand-off
    }
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(Thread, SynchronizeInTheWindowThreadRunsAtOnce)
{
    class Direct : public TThread {
    public:
        Direct() : TThread(true) {}
        ~Direct() override { TerminateAndWait(); }
        void callHere(bool &ran) { Synchronize([&] { ran = true; }); }
    protected:
        void Execute() override {}
    } t;
    bool ran = false;
    t.callHere(ran);
    EXPECT_TRUE(ran);
}
