// Figures of libplm at scale, against plm-server with 100 groups of 1000
// courses on loopback: the STAT round trip (request, transfer, decode), the
// decode alone, reading every course record once, and the longest wait of
// a thread that reads while a group list (point count 1000) and statistics
// are handled.

#include "Graphs.h"
#include "Plm.h"
#include "ReadWaitProbe.h"
#include "Replies.h"
#include "ServerProcess.h"
#include "Wire.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr int Groups = 100;
constexpr int Courses = 1000;

// One server and one connected handle for all benchmarks.
struct Link {
    Link() : server({"--groups", std::to_string(Groups), "--courses", std::to_string(Courses)})
    {
        h = PlmCreate();
        ok = server.running() && PlmConnect(h, server.address().c_str(), server.port(), 62) == 0
            && waitForReply(h, PLM_REPLY_GROUPS) == 0 && PlmSend(h, "STAT") == 0
            && waitForReply(h, PLM_REPLY_STATISTICS) == 0;
    }
    ~Link() { PlmDestroy(h); }
    ServerProcess server;
    PlmHandle h = 0;
    bool ok = false;
};

Link &link()
{
    static Link instance;
    return instance;
}

void StatRoundTrip(benchmark::State &state)
{
    Link &l = link();
    if (!l.ok) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        PlmSend(l.h, "STAT");
        if (waitForReply(l.h, PLM_REPLY_STATISTICS) != 0) {
            state.SkipWithError("no reply");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Groups * Courses);
    state.SetBytesProcessed(state.iterations() * (20 + 4 * Groups + 24 * Groups * Courses));
}
BENCHMARK(StatRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void StatDecode(benchmark::State &state)
{
    std::vector<std::uint32_t> shape{0};
    for (int g = 0; g < Groups; ++g)
        shape.push_back(shape.back() + Courses);
    plmwire::Statistics stats;
    stats.courses.resize(shape.back(), plmwire::CourseFigures{123456789, 987654321, 4000, 16000});
    std::string payload = plmwire::encodeStatistics(stats, shape);
    GraphHistory history;
    history.reset(62, shape);
    std::int64_t time = 0;
    for (auto _ : state) {
        plmwire::Statistics out;
        benchmark::DoNotOptimize(plmwire::decodeStatistics(payload, shape, out));
        history.add(time += 1000, out.courses, groupTotals(out.courses, shape));
    }
    state.SetItemsProcessed(state.iterations() * Groups * Courses);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size()));
}
BENCHMARK(StatDecode)->Unit(benchmark::kMillisecond);

void ReadEveryCourse(benchmark::State &state)
{
    Link &l = link();
    if (!l.ok) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        for (int32_t g = 0; g < Groups; ++g) {
            for (int32_t c = 0; c < Courses; ++c) {
                PlmCounter64 sent, received;
                int32_t s, r;
                benchmark::DoNotOptimize(PlmCourse(l.h, g, c, &sent, &received, &s, &r));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * Groups * Courses);
}
BENCHMARK(ReadEveryCourse)->Unit(benchmark::kMillisecond);

// Each iteration: a fresh connection object connects with a point count of
// 1000, takes the group list and one statistics reply, while a reader
// thread reads beside it. Counters: the longest single read of all
// iterations and the mean of each iteration's longest, in milliseconds.
void LongestReadBesideGroupList(benchmark::State &state)
{
    Link &l = link();
    if (!l.ok) {
        state.SkipWithError("no server");
        return;
    }
    double worst = 0, sum = 0;
    for (auto _ : state) {
        PlmHandle h = PlmCreate();
        double longest = 0;
        {
            ReadWaitProbe reader(h);
            bool ok = PlmConnect(h, l.server.address().c_str(), l.server.port(), 1000) == 0
                && waitForReply(h, PLM_REPLY_GROUPS, 30000) == 0 && PlmSend(h, "STAT") == 0
                && waitForReply(h, PLM_REPLY_STATISTICS, 30000) == 0;
            PlmDisconnect(h);
            longest = std::chrono::duration<double, std::milli>(reader.longest()).count();
            if (!ok)
                state.SkipWithError("no reply");
        }
        PlmDestroy(h);
        worst = std::max(worst, longest);
        sum += longest;
    }
    state.counters["longest_read_ms"] = worst;
    state.counters["mean_longest_read_ms"] = sum / static_cast<double>(state.iterations());
}
BENCHMARK(LongestReadBesideGroupList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
