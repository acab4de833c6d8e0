/*
 * Sums course figures into group totals, keeps the speeds of both in a ring of samples and turns
 * that ring into points. reset() fixes the shape and the number of slots, add() fills them and
 * then overwrites the oldest, and plot() does the work of every graph call. setup() has to come
 * before the other graph calls, since it stores the time span they divide by; until then they
 * return 0 points. Group g owns courses firstCourse[g] up to, but not including, firstCourse[g +
 * 1].
 */
#include "Graphs.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int32_t MaxSamples = 10000;
// The history of a large server stays within this many bytes; fewer
// samples are kept when the configuration would need more.
constexpr std::int64_t MaxHistoryBytes = 256ll << 20;
// Also keeps the divisor in plot() above zero when a group is idle.
constexpr std::int32_t MinPeak = 1024;

std::int32_t clampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

std::int64_t positive(std::int32_t speed) { return speed > 0 ? speed : 0; }

// Example: 30000 gives q = 30; 1, 2, 5, 10 and 20 are too small and 50 fits, so the result is
// 51200. A top near the 32-bit limit leads to 5000 * 1024000, which is clamped.
std::int32_t readablePeak(std::int64_t top)
{
    if (top <= MinPeak)
        return MinPeak;
    std::int64_t unit = top > 1024000 ? 1024000 : 1024;
    std::int64_t q = (top + unit - 1) / unit;
    std::int64_t step = 1;
    while (true) {
        for (std::int64_t m : {1, 2, 5}) {
            if (m * step >= q)
                return clampToInt32(m * step * unit);
        }
        step *= 10;
    }
}

} // namespace

std::vector<GroupTotals> groupTotals(const std::vector<plmwire::CourseFigures> &courses,
                                     const std::vector<std::uint32_t> &firstCourse)
{
    std::vector<GroupTotals> totals(firstCourse.empty() ? 0 : firstCourse.size() - 1);
    // A course list that does not match the offsets yields zero totals instead of a read past its
    // end.
    if (courses.size() != (firstCourse.empty() ? 0 : firstCourse.back()))
        return totals;
    for (std::size_t g = 0; g < totals.size(); ++g) {
        GroupTotals &t = totals[g];
        std::int64_t rx = 0, tx = 0;
        for (std::uint32_t c = firstCourse[g]; c < firstCourse[g + 1]; ++c) {
            t.sent += courses[c].sent;
            t.received += courses[c].received;
            tx += positive(courses[c].sendSpeed);
            rx += positive(courses[c].receiveSpeed);
        }
        t.sendSpeed = clampToInt32(tx);
        t.receiveSpeed = clampToInt32(rx);
        // Taken from the 64-bit sums, as adding the two clamped speeds could overflow.
        t.speed = clampToInt32(tx + rx);
    }
    return totals;
}

void GraphHistory::reset(std::int32_t capacity, const std::vector<std::uint32_t> &firstCourse)
{
    firstCourse_ = firstCourse.empty() ? std::vector<std::uint32_t>{0} : firstCourse;
    std::int64_t courses = firstCourse_.back();
    std::int64_t groups = static_cast<std::int64_t>(firstCourse_.size()) - 1;
    // Bytes per slot: the time, two 32-bit speeds per course and three per group. 10000 courses in
    // 100 groups need 81208, so at most 3305 samples are kept. The constant 8 keeps the divisor
    // above zero without courses or groups.
    std::int64_t perSample = 8 + 8 * courses + 12 * groups;
    std::int64_t affordable = MaxHistoryBytes / perSample;
    capacity_ = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::min<std::int64_t>(capacity, affordable), 0, MaxSamples));
    size_ = 0;
    head_ = 0;
    firstTimeMs_ = 0;
    // Room for every slot is taken now and filled as the samples arrive: the
    // history of a large server is not cleared up front in one pass.
    auto reserve = [](auto &series, std::int64_t slots, std::int64_t width) {
        series = {};
        series.reserve(static_cast<std::size_t>(slots * width));
    };
    reserve(times_, capacity_, 1);
    reserve(receive_, capacity_, courses);
    reserve(send_, capacity_, courses);
    reserve(groupReceive_, capacity_, groups);
    reserve(groupSend_, capacity_, groups);
    reserve(groupTotal_, capacity_, groups);
}

void GraphHistory::add(std::int64_t timeMs, const std::vector<plmwire::CourseFigures> &courses,
                       const std::vector<GroupTotals> &totals)
{
    std::size_t groups = firstCourse_.size() - 1;
    // Zero capacity must leave here, because head_ is advanced modulo capacity_. A sample of
    // another shape is dropped whole, so the series stay aligned.
    if (capacity_ == 0 || courses.size() != firstCourse_.back() || totals.size() != groups)
        return;
    if (size_ == 0)
        firstTimeMs_ = timeMs;
    std::size_t n = courses.size();
    std::size_t s = static_cast<std::size_t>(head_);
    if (times_.size() == s) {
        // Still filling: the slot is new, at the end of every series.
        times_.push_back(0);
        receive_.resize(receive_.size() + n);
        send_.resize(send_.size() + n);
        groupReceive_.resize(groupReceive_.size() + groups);
        groupSend_.resize(groupSend_.size() + groups);
        groupTotal_.resize(groupTotal_.size() + groups);
    }
    times_[s] = timeMs;
    for (std::size_t c = 0; c < n; ++c) {
        receive_[s * n + c] = courses[c].receiveSpeed;
        send_[s * n + c] = courses[c].sendSpeed;
    }
    for (std::size_t g = 0; g < groups; ++g) {
        groupReceive_[s * groups + g] = totals[g].receiveSpeed;
        groupSend_[s * groups + g] = totals[g].sendSpeed;
        groupTotal_[s * groups + g] = totals[g].speed;
    }
    head_ = (head_ + 1) % capacity_;
    size_ = std::min(size_ + 1, capacity_);
}

// course counts from the start of its group. Total is stored per group only, so it must come with
// a negative course. Nothing is range-checked here; the callers do that.
std::int32_t GraphHistory::valueAt(Series series, std::int32_t group, std::int32_t course,
                                   std::int32_t slot) const
{
    std::size_t groups = firstCourse_.size() - 1;
    if (course < 0) {
        std::size_t at = static_cast<std::size_t>(slot) * groups + group;
        switch (series) {
        case Series::Receive: return groupReceive_[at];
        case Series::Send: return groupSend_[at];
        case Series::Total: return groupTotal_[at];
        }
    }
    std::size_t at = static_cast<std::size_t>(slot) * firstCourse_.back() + firstCourse_[group] + course;
    return series == Series::Send ? send_[at] : receive_[at];
}

std::int32_t GraphHistory::plot(Series series, std::int32_t group, std::int32_t course,
                                const PlmRect &rect, PlmPoint *points) const
{
    const bool axisOnly = group < 0;
    if (points == nullptr || size_ == 0 || spanMs_ <= 0)
        return 0;
    std::int64_t w = static_cast<std::int64_t>(rect.Right) - rect.Left;
    std::int64_t h = static_cast<std::int64_t>(rect.Top) - rect.Bottom;
    if (w < 0 || h < 0)
        return 0;
    std::int64_t newest = times_[slot(size_ - 1)];
    std::int32_t first = 0;
    // Stops at the newest sample at the latest, so one point always remains. The extra point of a
    // cut replaces at least one skipped sample, so the count never exceeds size_.
    while (first < size_ - 1 && newest - times_[slot(first)] > spanMs_)
        ++first;
    const bool cut = first > 0;
    // The peak comes from the group's total for every series, so the curves of a group and its
    // courses share one vertical scale.
    std::int64_t peak = axisOnly ? 1 : groupPeak(group);

    auto xOf = [&](std::int64_t age) {
        // Adding half the span rounds to the nearest unit: width 300, span 60000 and age 15000
        // give Right - 75.
        std::int64_t x = rect.Right - (age * w + spanMs_ / 2) / spanMs_;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, rect.Left, rect.Right));
    };
    auto yOf = [&](std::int64_t v) {
        if (axisOnly)
            return rect.Bottom;
        std::int64_t y = rect.Bottom + (std::max<std::int64_t>(v, 0) * h + peak / 2) / peak;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(y, rect.Bottom, rect.Top));
    };
    auto value = [&](std::int32_t i) {
        return axisOnly ? 0 : positive(valueAt(series, group, course, slot(i)));
    };

    std::int32_t n = 0;
    if (cut) {
        // The value where the line from the sample before the span to the
        // first one inside it crosses the left edge.
        std::int64_t a0 = newest - times_[slot(first - 1)];
        std::int64_t a1 = newest - times_[slot(first)];
        std::int64_t v0 = value(first - 1), v1 = value(first);
        // With span 60000, ages 62000 and 58000 and values 1000 and 2000, this is 1000 + 1000 *
        // 2000 / 4000 = 1500.
        std::int64_t v = a0 == a1 ? v1 : v0 + (v1 - v0) * (a0 - spanMs_) / (a0 - a1);
        points[n++] = PlmPoint{rect.Left, yOf(v)};
    }
    for (std::int32_t i = first; i < size_; ++i)
        points[n++] = PlmPoint{xOf(newest - times_[slot(i)]), yOf(value(i))};
    return n;
}

std::int32_t GraphHistory::setup(const PlmRect &rect, std::int32_t scaleSeconds, PlmPoint *points)
{
    // A scale below one second counts as one, which keeps the span positive. Group -1 below makes
    // plot() skip all speed lookups.
    spanMs_ = 1000ll * std::max(scaleSeconds, 1);
    return plot(Series::Total, -1, -1, rect, points);
}

std::int32_t GraphHistory::courseGraph(std::int32_t group, std::int32_t course, std::int32_t kind,
                                       const PlmRect &rect, PlmPoint *points) const
{
    if (!validGroup(group) || (kind != 0 && kind != 1))
        return 0;
    if (course >= 0 && static_cast<std::uint32_t>(course) >= firstCourse_[group + 1] - firstCourse_[group])
        return 0;
    return plot(kind == 0 ? Series::Receive : Series::Send, group, course, rect, points);
}

std::int32_t GraphHistory::groupGraph(std::int32_t group, const PlmRect &rect, PlmPoint *points) const
{
    if (!validGroup(group))
        return 0;
    return plot(Series::Total, group, -1, rect, points);
}

// Scans every kept sample, even those outside the span, so another scaleSeconds does not change
// the curve's height. An unknown group gives the minimum.
std::int32_t GraphHistory::groupPeak(std::int32_t group) const
{
    std::int64_t top = 0;
    if (validGroup(group)) {
        std::size_t groups = firstCourse_.size() - 1;
        for (std::int32_t i = 0; i < size_; ++i)
            top = std::max<std::int64_t>(top, groupTotal_[static_cast<std::size_t>(slot(i)) * groups + group]);
    }
    return readablePeak(top);
}

std::int32_t GraphHistory::phase() const
{
    if (size_ == 0)
        return 0;
    // firstTimeMs_ outlives the slot it came from, so the result keeps growing after the ring has
    // overwritten the first sample.
    return clampToInt32((times_[slot(size_ - 1)] - firstTimeMs_) / 1000);
}
