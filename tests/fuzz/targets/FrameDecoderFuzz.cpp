// libFuzzer target: bytes from a server as libplm decodes them. The input
// is cut into deliveries of varying size, reassembled into frames, and
// every frame decoded as the library does (group list, statistics against
// the last list's shape, rules), the statistics also fed into the graph
// history and drawn. Any crash, overflow or out-of-bounds access is a bug.

#include "Graphs.h"
#include "Wire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace plmwire;
    if (size == 0)
        return 0;
    // The first byte chooses how the rest is delivered.
    std::size_t step = 1 + data[0] % 64;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    std::size_t left = size - 1;

    FrameReader reader(Direction::ToClient);
    GroupList list;
    GraphHistory history;
    history.reset(8, list.firstCourse);
    std::int64_t time = 0;
    std::vector<PlmPoint> points(8);
    PlmRect rect{0, 0, 99, 29};
    for (std::size_t at = 0; at < left; at += step) {
        reader.append(bytes + at, std::min(step, left - at));
        Frame frame;
        FrameReader::Result r;
        while ((r = reader.next(frame)) == FrameReader::Result::Frame) {
            switch (frame.type) {
            case FrameType::Groups:
                if (decodeGroups(frame.payload, list))
                    history.reset(8, list.firstCourse);
                break;
            case FrameType::Statistics: {
                Statistics stats;
                if (decodeStatistics(frame.payload, list.firstCourse, stats)) {
                    history.add(time += 700, stats.courses, groupTotals(stats.courses, list.firstCourse));
                    history.setup(rect, 3, points.data());
                    for (std::uint32_t g = 0; g < list.groupCount() && g < 4; ++g) {
                        history.groupGraph(static_cast<std::int32_t>(g), rect, points.data());
                        history.courseGraph(static_cast<std::int32_t>(g), 0, 0, rect, points.data());
                        history.courseGraph(static_cast<std::int32_t>(g), -1, 1, rect, points.data());
                    }
                }
                break;
            }
            case FrameType::Rules:
            case FrameType::NoRules: {
                RulesReply reply;
                decodeRules(frame.payload, frame.type == FrameType::Rules, reply);
                break;
            }
            default: break;
            }
        }
        if (r == FrameReader::Result::Error)
            break;
    }
    return 0;
}
