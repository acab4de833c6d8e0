// The served data of plm-server: the configuration with counters moved by
// simulated traffic. Each tick draws every course's speeds for one second
// from the seed and adds them to the counters. The frames it hands out are
// built once per tick and shared by every client.
#pragma once

#include "Config.h"
#include "Random.h"
#include "Wire.h"

#include <cstdint>
#include <memory>
#include <string>

class Traffic {
public:
    // now: the start of the statistics period, seconds since 1970 (UTC).
    Traffic(ServerConfig config, std::uint64_t seed, std::int64_t now);

    // One second of traffic; now becomes the end of the period.
    void tick(std::int64_t now);

    const ServerConfig &config() const { return config_; }
    const plmwire::Statistics &statistics() const { return stats_; }

    std::shared_ptr<const std::string> groupsFrame();
    std::shared_ptr<const std::string> statisticsFrame();
    // The answer to a rules request: the course's text, an empty text for a
    // course without rules or one that does not exist, and NoRules only
    // while the server holds no rules at all.
    std::string rulesFrame(std::uint32_t group, std::uint32_t course) const;

private:
    ServerConfig config_;
    bool holdsRules_;
    Random random_;
    plmwire::GroupList list_; // names and shape, period updated per frame
    plmwire::Statistics stats_;
    std::vector<std::int64_t> levels_;
    std::shared_ptr<const std::string> groupsFrame_;
    std::shared_ptr<const std::string> statisticsFrame_;
};
