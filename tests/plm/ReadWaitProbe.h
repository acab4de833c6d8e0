// A reader beside the link, as the window thread is: a thread that keeps
// reading a handle's groups, courses and totals while the test has the
// library handle replies, and keeps the longest time one read took, which
// is how long a read had to wait for the library's data lock at most.
#pragma once

#include "Plm.h"

#include <atomic>
#include <chrono>
#include <thread>

class ReadWaitProbe {
public:
    explicit ReadWaitProbe(PlmHandle h);
    ~ReadWaitProbe();
    ReadWaitProbe(const ReadWaitProbe &) = delete;
    ReadWaitProbe &operator=(const ReadWaitProbe &) = delete;

    // The longest read so far, and how many reads there were.
    std::chrono::nanoseconds longest() const { return std::chrono::nanoseconds(longest_.load()); }
    long long reads() const { return reads_.load(); }

private:
    std::atomic<bool> stopping_{false};
    std::atomic<long long> longest_{0};
    std::atomic<long long> reads_{0};
    std::thread thread_;
};
