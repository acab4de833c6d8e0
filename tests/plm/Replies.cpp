/*
 * Calls PlmReceive repeatedly until the wanted kind arrives, discarding other kinds on the way; a
 * negative result or the deadline ends the loop early.
 */
#include "Replies.h"

#include <chrono>

int32_t waitForReply(PlmHandle h, int32_t wanted, int ms)
{
    using Clock = std::chrono::steady_clock;
    for (auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end;) {
        int32_t kind = PLM_REPLY_NONE;
        int32_t result = PlmReceive(h, &kind);
        if (result < 0)
            return result;
        if (kind == wanted)
            return 0;
    }
    return 1;
}
