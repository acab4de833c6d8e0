// The speed history behind the graphs: per course and per group the last
// capacity samples (one per statistics reply, with its time), and their
// mapping into a rectangle. The newest sample sits on the right edge, a
// sample scaleSeconds older on the left edge (an older one is cut there by
// interpolation); value 0 lies on the bottom edge and the group's peak on
// the top edge, clamped. No call writes more points than the capacity.
// Not thread-safe: the connection object guards it.
#pragma once

#include "Plm.h"
#include "Wire.h"

#include <cstdint>
#include <vector>

// A group's sums over its courses: counters wrap like the counters, a speed
// counts only the directions that have data, clamped to 32 bits.
struct GroupTotals {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::int32_t sendSpeed = 0;
    std::int32_t receiveSpeed = 0;
    std::int32_t speed = 0; // both directions
};
std::vector<GroupTotals> groupTotals(const std::vector<plmwire::CourseFigures> &courses,
                                     const std::vector<std::uint32_t> &firstCourse);

class GraphHistory {
public:
    // Forgets every sample; keeps at most capacity samples of the given
    // shape from now on (capacity 0 keeps none).
    void reset(std::int32_t capacity, const std::vector<std::uint32_t> &firstCourse);
    // Adds one sample taken at timeMs (milliseconds, any origin, not
    // decreasing) with the figures of every course and their group sums.
    void add(std::int64_t timeMs, const std::vector<plmwire::CourseFigures> &courses,
             const std::vector<GroupTotals> &totals);

    std::int32_t capacity() const { return capacity_; }
    std::int32_t size() const { return size_; }

    // Remembers the scale for the graph calls below and writes the x (and
    // bottom-edge y) of the points; returns their number.
    std::int32_t setup(const PlmRect &rect, std::int32_t scaleSeconds, PlmPoint *points);
    // kind 0: receive speed, 1: send speed; course < 0: the group's sums.
    std::int32_t courseGraph(std::int32_t group, std::int32_t course, std::int32_t kind,
                             const PlmRect &rect, PlmPoint *points) const;
    std::int32_t groupGraph(std::int32_t group, const PlmRect &rect, PlmPoint *points) const;
    // At least the largest group speed in the history, rounded up to 1, 2 or
    // 5 times a power of ten in b/s, Kb/s or Mb/s; never below 1024.
    std::int32_t groupPeak(std::int32_t group) const;
    // Seconds from the first sample to the newest one.
    std::int32_t phase() const;

private:
    enum class Series { Receive, Send, Total };
    // Position of the i-th sample (0 = oldest kept) in the ring.
    std::int32_t slot(std::int32_t i) const { return (head_ + capacity_ - size_ + i) % capacity_; }
    std::int32_t valueAt(Series series, std::int32_t group, std::int32_t course, std::int32_t slot) const;
    std::int32_t plot(Series series, std::int32_t group, std::int32_t course, const PlmRect &rect,
                      PlmPoint *points) const;
    bool validGroup(std::int32_t group) const
    {
        return group >= 0 && static_cast<std::size_t>(group) + 1 < firstCourse_.size();
    }

    std::int32_t capacity_ = 0;
    std::int32_t size_ = 0;
    std::int32_t head_ = 0; // next slot to write
    std::int64_t spanMs_ = 0; // from setup; 0 until then
    std::int64_t firstTimeMs_ = 0;
    std::vector<std::uint32_t> firstCourse_{0};
    // The series hold the slots written so far: up to capacity_, reserved
    // by reset() and filled by add().
    std::vector<std::int64_t> times_;       // [slot]
    std::vector<std::int32_t> receive_;     // [slot * courses + course]
    std::vector<std::int32_t> send_;
    std::vector<std::int32_t> groupReceive_; // [slot * groups + group]
    std::vector<std::int32_t> groupSend_;
    std::vector<std::int32_t> groupTotal_;
};
