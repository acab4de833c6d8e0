// Two threads on one handle, as the client uses the library: a link thread
// that connects and receives, a window thread that sends, reads, asks the
// state and disconnects, all without a lock of their own. Built also under
// ThreadSanitizer (no Qt there).

#include "Plm.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

// The main thread reads, sends and disconnects for 1.5 s while the link thread does the connecting
// and receiving. connectWanted hands a reconnect request from the former to the latter, and the
// counters are read only after the join.
TEST(PlmThreads, ReceiveRunsAgainstReadsSendsAndDisconnects)
{
    ServerProcess server({"--groups", "20", "--courses", "50"});
    ASSERT_TRUE(server.running());
    PlmHandle h = PlmCreate();
    std::atomic<bool> stop{false}, connectWanted{true};
    std::atomic<int> groups{0}, statistics{0}, rules{0}, errors{0};

    std::thread link([&] {
        while (!stop) {
            // exchange takes the request and clears it in one step, so a request set at the same
            // moment is not overwritten. It starts out true, which makes the first pass connect.
            if (connectWanted.exchange(false)) {
                if (PlmState(h) == PLM_STATE_NONE && PlmConnect(h, server.address().c_str(), server.port(), 20) < 0)
                    PlmDisconnect(h);
                continue;
            }
            PlmBusy(h);
            int32_t kind = PLM_REPLY_NONE;
            int32_t result = PlmReceive(h, &kind);
            if (result < 0) {
                ++errors;
                PlmDisconnect(h);
            } else if (kind == PLM_REPLY_GROUPS) {
                ++groups;
            } else if (kind == PLM_REPLY_STATISTICS) {
                ++statistics;
            } else if (kind == PLM_REPLY_RULES) {
                ++rules;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });

    std::vector<char> text(PLM_RULES_TEXT_SIZE);
    // The graph calls below get &points[1], so one element lies before the pointer they receive
    // and 21 from it onwards.
    std::vector<PlmPoint> points(22);
    char request[65], start[PLM_PERIOD_SIZE], end[PLM_PERIOD_SIZE];
    PlmRect rect{0, 0, 99, 29};
    int round = 0;
    for (auto until = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < until; ++round) {
        PlmSend(h, "STAT");
        // The count is a snapshot: the link thread may take in a reply before g and c are used,
        // and that overlap is what the test exercises.
        int32_t n = PlmGroupCount(h);
        for (int32_t g = 0; g < n; ++g) {
            int32_t courses = 0;
            PlmGroup(h, g, &courses);
            PlmCounter64 sent, received;
            PlmGroupSent(h, g, &sent);
            PlmGroupReceived(h, g, &received);
            PlmGroupSpeed(h, g);
            for (int32_t c = 0; c < courses; ++c) {
                int32_t s, r;
                PlmCourse(h, g, c, &sent, &received, &s, &r);
            }
            PlmGraphSetup(h, &rect, 60, &points[1]);
            PlmCourseGraph(h, g, 0, 0, &rect, &points[1]);
            PlmCourseGraph(h, g, 0, 1, &rect, &points[1]);
            PlmGroupGraph(h, g, &rect, &points[1]);
            PlmGroupPeak(h, g);
        }
        PlmGraphPhase(h);
        PlmPeriod(h, start, end);
        if (n > 0) {
            // The guard keeps n from being a zero divisor. Both indices stay in range of the
            // server's 50 courses and the current n: round 73 with n = 20 asks for group 13,
            // course 23.
            PlmRules(h, round % n, round % 50, text.data(), request, 64);
            if (request[0] != '\0' && text[0] == '\0')
                PlmSend(h, request);
        }
        PlmState(h);
        // True in rounds 39, 79, 119 and so on. The disconnect has to come before the flag,
        // because the link thread drops a request it takes while the state is not PLM_STATE_NONE.
        if (round % 40 == 39) {
            PlmDisconnect(h);
            connectWanted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    link.join();
    PlmDestroy(h);
    EXPECT_GT(groups, 1);
    EXPECT_GT(statistics, 5);
    EXPECT_GT(rules, 0);
    // Disconnects made by the main thread must not surface as receive errors on the link thread.
    EXPECT_EQ(errors, 0);
}

// The link thread calls PlmReceive without pause, so the destroy falls among its calls. Afterwards
// the old handle value must still be accepted, giving 0 from PlmReceive and PLM_STATE_NONE from
// PlmState.
TEST(PlmThreads, DestroyWhileAnotherThreadIsInsideReceive)
{
    ServerProcess server;
    ASSERT_TRUE(server.running());
    for (int i = 0; i < 5; ++i) {
        PlmHandle h = PlmCreate();
        // A failing ASSERT leaves the function, so it stands before the thread starts: destroying
        // an unjoined std::thread would end the program. The checks after the start are EXPECTs
        // and always reach the join.
        ASSERT_EQ(PlmConnect(h, server.address().c_str(), server.port(), 5), 0);
        std::atomic<bool> stop{false};
        std::thread link([&] {
            int32_t kind;
            while (!stop)
                PlmReceive(h, &kind);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PlmDestroy(h);
        int32_t kind = 0;
        EXPECT_EQ(PlmReceive(h, &kind), 0);
        EXPECT_EQ(PlmState(h), PLM_STATE_NONE);
        // Set only after the checks, so the link thread keeps using the destroyed handle while
        // they run.
        stop = true;
        link.join();
    }
}
