// Waiting in the window thread for something the link brings: the link's
// hand-offs are served while the condition does not hold yet.
#pragma once

#include "Threads.h"

#include <chrono>
#include <functional>

// True once pred holds; false when it still does not after the timeout.
inline bool serveUntil(const std::function<bool()> &pred, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        CheckSynchronize(5);
    }
    return true;
}
