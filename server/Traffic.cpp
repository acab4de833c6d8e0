/*
 * Keeps the counters and speeds of the courses and encodes them into frames. The courses of all
 * groups lie in one flat order, shared by list_.courseNames, levels_ and stats_.courses. tick()
 * changes the figures and discards both cached frames, which are built again on the next request.
 */
#include "Traffic.h"

#include <algorithm>
#include <limits>

namespace {

// A speed around share/4 of level: from half to one and a half of it.
std::int32_t drawSpeed(Random &random, std::int64_t level, int share)
{
    if (level < 0)
        return -1;
    std::int64_t base = level * share / 4;
    // The factor runs from 512/1024 to 1535/1024. For level 1000 and share 1, base is 250 and the
    // speed 125 to 374; share 3 gives 375 to 1124.
    std::int64_t speed = base * static_cast<std::int64_t>(512 + random.below(1024)) / 1024;
    return static_cast<std::int32_t>(std::min<std::int64_t>(speed, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// holdsRules_ reads config_, not the moved-from parameter, so config_ must stay declared before
// it.
Traffic::Traffic(ServerConfig config, std::uint64_t seed, std::int64_t now)
    : config_(std::move(config)), holdsRules_(config_.holdsRules()), random_(seed)
{
    for (const GroupConfig &g : config_.groups) {
        list_.groupNames.push_back(g.name);
        for (const CourseConfig &c : g.courses) {
            list_.courseNames.push_back(c.name);
            levels_.push_back(c.level);
        }
        // The index just past the group's last course: groups of 2 and 3 courses add 2 and 5.
        list_.firstCourse.push_back(static_cast<std::uint32_t>(list_.courseNames.size()));
    }
    stats_.periodStart = stats_.periodEnd = static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0));
    stats_.courses.resize(levels_.size());
    // Counters as if the courses had run for a while already.
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        plmwire::CourseFigures &f = stats_.courses[i];
        std::uint64_t seconds = random_.below(86400);
        std::uint64_t level = static_cast<std::uint64_t>(std::max<std::int64_t>(levels_[i], 0));
        // A quarter of the level is sent and three quarters received, as in the speeds: level 1000
        // over 100 seconds gives 25000 and 75000.
        f.sent = level / 4 * seconds;
        f.received = level * 3 / 4 * seconds;
        f.sendSpeed = drawSpeed(random_, levels_[i], 1);
        f.receiveSpeed = drawSpeed(random_, levels_[i], 3);
    }
}

void Traffic::tick(std::int64_t now)
{
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        plmwire::CourseFigures &f = stats_.courses[i];
        f.sendSpeed = drawSpeed(random_, levels_[i], 1);
        f.receiveSpeed = drawSpeed(random_, levels_[i], 3);
        // Keeps out the -1 of a course without data, which as an unsigned value would take one off
        // the counter.
        if (f.sendSpeed > 0)
            f.sent += static_cast<std::uint64_t>(f.sendSpeed);
        if (f.receiveSpeed > 0)
            f.received += static_cast<std::uint64_t>(f.receiveSpeed);
    }
    stats_.periodEnd = static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0));
    // Only this reference is dropped; sessions still sending the old frame keep it.
    groupsFrame_.reset();
    statisticsFrame_.reset();
}

std::shared_ptr<const std::string> Traffic::groupsFrame()
{
    if (!groupsFrame_) {
        list_.periodStart = stats_.periodStart;
        list_.periodEnd = stats_.periodEnd;
        groupsFrame_ = std::make_shared<const std::string>(
            plmwire::encodeFrame(plmwire::FrameType::Groups, plmwire::encodeGroups(list_)));
    }
    return groupsFrame_;
}

std::shared_ptr<const std::string> Traffic::statisticsFrame()
{
    if (!statisticsFrame_) {
        statisticsFrame_ = std::make_shared<const std::string>(plmwire::encodeFrame(
            plmwire::FrameType::Statistics, plmwire::encodeStatistics(stats_, list_.firstCourse)));
    }
    return statisticsFrame_;
}

std::string Traffic::rulesFrame(std::uint32_t group, std::uint32_t course) const
{
    plmwire::RulesReply reply;
    reply.group = group;
    reply.course = course;
    // Depends on the whole server, not on this course, whose missing text leaves reply.text as it
    // is.
    reply.present = holdsRules_;
    if (const std::string *text = config_.rulesOf(group, course))
        reply.text = *text;
    return plmwire::encodeFrame(reply.present ? plmwire::FrameType::Rules : plmwire::FrameType::NoRules,
                                plmwire::encodeRules(reply));
}
