// What plm-server serves: groups, their courses, each course's traffic
// level and the rules texts. Comes from a configuration file (format in
// server/README.md), from the small built-in configuration, or is made up
// at scale from a seed. checkConfig() holds every configuration to the
// protocol's bounds, so whatever is loaded can be sent.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct CourseConfig {
    std::string name;
    // Typical bytes per second of both directions together; 0 idle; below 0
    // no data (the speeds are reported as -1 and the counters stand still).
    std::int64_t level = 0;
    std::optional<std::string> rules;
};

struct GroupConfig {
    std::string name;
    std::optional<std::string> rules; // for its courses without rules of their own
    std::vector<CourseConfig> courses;
};

struct ServerConfig {
    std::vector<GroupConfig> groups;

    // The course's rules, else its group's; nil when the course has none
    // (or does not exist).
    const std::string *rulesOf(std::uint32_t group, std::uint32_t course) const;
    // Some group or course has a rules text.
    bool holdsRules() const;
    void dropRules();
};

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a configuration text; throws ConfigError with the line number.
ServerConfig parseConfig(std::string_view text);
ServerConfig loadConfig(const std::string &path);
ServerConfig builtInConfig();
// groups x courses courses with levels and rules drawn from the seed.
ServerConfig syntheticConfig(std::uint32_t groups, std::uint32_t courses, std::uint64_t seed);
// Throws ConfigError when the configuration exceeds what the protocol carries.
void checkConfig(const ServerConfig &config);
