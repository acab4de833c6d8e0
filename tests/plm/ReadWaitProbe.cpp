/*
 * Times reads of a handle on a thread of its own. Each pass runs one of three reads in turn,
 * measures it and publishes the maximum and the count through atomics, until the destructor raises
 * the stop flag and joins.
 */
#include "ReadWaitProbe.h"

ReadWaitProbe::ReadWaitProbe(PlmHandle h)
{
    thread_ = std::thread([this, h] {
        using Clock = std::chrono::steady_clock;
        for (long long i = 0; !stopping_; ++i) {
            const auto begin = Clock::now();
            switch (i % 3) {
            case 0: PlmGroupCount(h); break;
            case 1: {
                PlmCounter64 sent, received;
                int32_t sendSpeed, receiveSpeed;
                PlmCourse(h, 0, 0, &sent, &received, &sendSpeed, &receiveSpeed);
                break;
            }
            default: PlmGroupSpeed(h, 0); break;
            }
            const long long took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
            // Only this thread writes longest_, so a separate compare and store loses no update.
            if (took > longest_)
                longest_ = took;
            ++reads_;
            std::this_thread::yield();
        }
    });
}

ReadWaitProbe::~ReadWaitProbe()
{
    stopping_ = true;
    thread_.join();
}
