/*
 * Builds the server's configuration, a list of groups with their courses, traffic levels and rules
 * texts, and rejects what the wire protocol could not carry. File and built-in text both go
 * through parseConfig, which reads line by line and attaches each entry to the latest group or
 * course, so the order of lines carries meaning. The synthetic configuration is filled in directly
 * from random draws. Both routes end in checkConfig, and every problem found is thrown as a
 * ConfigError. The rules functions work on the finished structure.
 */
#include "Config.h"

#include "Random.h"
#include "Wire.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

// A course's own text wins over its group's. In the built-in configuration course 2 of group 0 has
// its own, while course 0 gets the office text. The pointer refers into this object, so
// dropRules() or a change to the groups invalidates it.
const std::string *ServerConfig::rulesOf(std::uint32_t group, std::uint32_t course) const
{
    if (group >= groups.size() || course >= groups[group].courses.size())
        return nullptr;
    const GroupConfig &g = groups[group];
    // Presence is tested, not length: an empty text given to a course still hides the group's.
    if (g.courses[course].rules)
        return &*g.courses[course].rules;
    return g.rules ? &*g.rules : nullptr;
}

bool ServerConfig::holdsRules() const
{
    for (const GroupConfig &g : groups) {
        if (g.rules)
            return true;
        for (const CourseConfig &c : g.courses) {
            if (c.rules)
                return true;
        }
    }
    return false;
}

// Group and course texts must both go, as rulesOf() falls back from one to the other.
void ServerConfig::dropRules()
{
    for (GroupConfig &g : groups) {
        g.rules.reset();
        for (CourseConfig &c : g.courses)
            c.rules.reset();
    }
}

namespace {

// One line of the configuration: a keyword, a quoted text, a number.
class LineReader {
public:
    // Only a view of the line is kept, so the text must outlive the reader.
    LineReader(std::string_view line, int number) : line_(line), number_(number) {}

    [[noreturn]] void fail(const std::string &message) const
    {
        throw ConfigError("line " + std::to_string(number_) + ": " + message);
    }

    void skipBlanks()
    {
        // Counting CR as a blank lets files with CRLF line ends parse.
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t' || line_[pos_] == '\r'))
            ++pos_;
    }
    // A "#" starts a comment only where a new item could begin; inside quotes it is consumed by
    // quoted() as ordinary text.
    bool atEnd()
    {
        skipBlanks();
        return pos_ == line_.size() || line_[pos_] == '#';
    }
    std::string_view word()
    {
        skipBlanks();
        std::size_t start = pos_;
        // The cast is needed because isalpha must not get a negative value, which UTF-8 bytes are
        // where char is signed.
        while (pos_ < line_.size() && std::isalpha(static_cast<unsigned char>(line_[pos_])))
            ++pos_;
        return line_.substr(start, pos_ - start);
    }
    // Lines are cut at LF before this runs, so a text cannot span lines; a line break in it has to
    // be written as \n.
    std::string quoted()
    {
        skipBlanks();
        if (pos_ >= line_.size() || line_[pos_] != '"')
            fail("a text in double quotes expected");
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= line_.size())
                fail("unterminated text");
            char ch = line_[pos_++];
            if (ch == '"')
                return out;
            if (ch != '\\') {
                out.push_back(ch);
                continue;
            }
            if (pos_ >= line_.size())
                fail("unterminated text");
            switch (char esc = line_[pos_++]) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            default: fail(std::string("unknown escape \\") + esc);
            }
        }
    }
    std::int64_t number()
    {
        skipBlanks();
        std::int64_t value = 0;
        // Accepts a leading minus but no plus, and a value beyond 64 bits fails like a missing
        // number. Reading stops at the first non-digit, so in "24000x" the "x" is left for the
        // caller's end-of-line check.
        auto [end, ec] = std::from_chars(line_.data() + pos_, line_.data() + line_.size(), value);
        if (ec != std::errc())
            fail("a number expected");
        pos_ = static_cast<std::size_t>(end - line_.data());
        return value;
    }

private:
    std::string_view line_;
    int number_;
    std::size_t pos_ = 0;
};

} // namespace

ServerConfig parseConfig(std::string_view text)
{
    ServerConfig config;
    int number = 0;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // The last line may lack an LF; then the whole rest is taken and the loop ends.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // The number is raised before blank and comment lines are skipped, so messages give the
        // true line of the file.
        LineReader in(line, ++number);
        if (in.atEnd())
            continue;
        std::string_view keyword = in.word();
        if (keyword == "group") {
            config.groups.push_back(GroupConfig{in.quoted(), std::nullopt, {}});
        } else if (keyword == "course") {
            if (config.groups.empty())
                in.fail("course before the first group");
            CourseConfig course;
            course.name = in.quoted();
            course.level = in.number();
            config.groups.back().courses.push_back(std::move(course));
        } else if (keyword == "rules") {
            if (config.groups.empty())
                in.fail("rules before the first group");
            GroupConfig &g = config.groups.back();
            // Rules before a group's first course belong to the group, later ones to the course
            // just above them.
            std::optional<std::string> &target = g.courses.empty() ? g.rules : g.courses.back().rules;
            if (target)
                in.fail("rules given twice");
            target = in.quoted();
        } else {
            in.fail("unknown keyword \"" + std::string(keyword) + "\"");
        }
        if (!in.atEnd())
            in.fail("unexpected text at the end of the line");
    }
    checkConfig(config);
    return config;
}

ServerConfig loadConfig(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ConfigError("cannot open " + path);
    std::ostringstream text;
    text << file.rdbuf();
    // An empty file is no error here: it parses to a configuration without groups.
    if (file.bad())
        throw ConfigError("cannot read " + path);
    try {
        return parseConfig(text.str());
    } catch (const ConfigError &e) {
        throw ConfigError(path + ": " + e.what());
    }
}

ServerConfig builtInConfig()
{
    // In a raw string \n stays two characters, which quoted() turns into a line break.
    static const char *const Text = R"(# The configuration plm-server serves when it is given none.
group "Office"
rules "Working hours 8:00 to 18:00.\nMail and web only."
course "mail" 24000
course "web" 310000
course "backup" 1800000
rules "Nightly backup, no limit.\nPlease keep the window 1:00 to 5:00."
course "printer" 0
group "Lab"
rules "Lab traffic is not accounted to the office."
course "build farm" 5200000
course "test rig" 96000
course "sensor" -1
group "Café guests"
rules "Guest access: 2 Mb/s per device.\nNo file sharing."
course "guest wifi" 420000
course "hotspot" 150000
)";
    return parseConfig(Text);
}

// The courses argument counts per group: 1000 groups of 1001 courses exceed the protocol's total
// and throw. All draws share one generator, so adding or reordering one changes everything drawn
// after it.
ServerConfig syntheticConfig(std::uint32_t groups, std::uint32_t courses, std::uint64_t seed)
{
    Random random(seed ^ 0x5eed5eed5eedull);
    ServerConfig config;
    config.groups.resize(groups);
    for (std::uint32_t g = 0; g < groups; ++g) {
        GroupConfig &group = config.groups[g];
        group.name = "Group " + std::to_string(g + 1);
        group.rules = "Rules of " + group.name + ".\nLimit " + std::to_string(1 + random.below(100))
            + " Gb per month.";
        group.courses.resize(courses);
        for (std::uint32_t c = 0; c < courses; ++c) {
            CourseConfig &course = group.courses[c];
            course.name = "Course " + std::to_string(g + 1) + "." + std::to_string(c + 1);
            // Levels from 1 Kb/s to about 10 Mb/s, most of them small.
            std::int64_t level = 1024;
            // Each step doubles the level, so three steps give 8192 before the final random
            // addition.
            for (std::uint64_t steps = random.below(14); steps > 0; --steps)
                level *= 2;
            course.level = level + static_cast<std::int64_t>(random.below(1024));
            if (random.below(4) == 0)
                course.rules = course.name + ": " + std::to_string(1 + random.below(20)) + " Mb/s at most.";
        }
    }
    checkConfig(config);
    return config;
}

void checkConfig(const ServerConfig &config)
{
    if (config.groups.size() > plmwire::MaxGroups)
        throw ConfigError("more than " + std::to_string(plmwire::MaxGroups) + " groups");
    std::uint64_t courses = 0;
    // Adds up the encoded size, which must stay in step with encodeGroups: 6 bytes plus the name
    // per group, 2 plus the name per course. "Lab" with its three courses takes 9 + 12 + 10 + 8 =
    // 39 bytes.
    std::uint64_t listBytes = 20; // the group list frame's payload
    auto checkName = [](const std::string &name) {
        if (name.empty() || name.size() > plmwire::MaxNameBytes || name.find('\0') != std::string::npos)
            throw ConfigError("a name must have 1 to " + std::to_string(plmwire::MaxNameBytes)
                              + " bytes and no NUL: \"" + name.substr(0, 40) + "\"");
    };
    auto checkRules = [](const std::optional<std::string> &rules) {
        if (rules && (rules->size() > plmwire::MaxRulesBytes || rules->find('\0') != std::string::npos))
            throw ConfigError("a rules text must have at most " + std::to_string(plmwire::MaxRulesBytes)
                              + " bytes and no NUL");
    };
    for (const GroupConfig &g : config.groups) {
        checkName(g.name);
        checkRules(g.rules);
        listBytes += 6 + g.name.size();
        for (const CourseConfig &c : g.courses) {
            checkName(c.name);
            checkRules(c.rules);
            listBytes += 2 + c.name.size();
            // Only the upper end is bounded; negative levels pass, such as the -1 of the built-in
            // "sensor".
            if (c.level > 1'000'000'000)
                throw ConfigError("traffic level above 1000000000 b/s: \"" + c.name + "\"");
        }
        courses += g.courses.size();
    }
    if (courses > plmwire::MaxCourses)
        throw ConfigError("more than " + std::to_string(plmwire::MaxCourses) + " courses");
    // The count limits alone do not ensure this: a million courses with names of 1023 bytes would
    // need about 1 GB, against 32 MiB for a frame.
    if (listBytes > plmwire::MaxPayload)
        throw ConfigError("the group list would exceed the largest frame");
}
