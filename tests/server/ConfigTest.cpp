// The server's configuration: the file format, its errors and its bounds.

#include "Config.h"
#include "Wire.h"

#include <gtest/gtest.h>

// A course without rules of its own takes those of its group: "mail" gets the group's text,
// "backup" its own, and "sensor" none, as "Lab" has none either. The raw string hands \n and \" to
// the parser undecoded, so the parser has to resolve them.
TEST(ServerConfig, FileGivesGroupsCoursesLevelsAndRules)
{
    ServerConfig config = parseConfig(R"(# a comment
group "Office"   # rules before the first course belong to the group
rules "Group rules.\nSecond \"line\"."
course "mail" 24000
course "backup" 1800000
rules "Own rules."

group "Lab"
course "sensor" -1
)");
    ASSERT_EQ(config.groups.size(), 2u);
    ASSERT_EQ(config.groups[0].courses.size(), 2u);
    EXPECT_EQ(config.groups[0].courses[1].name, "backup");
    EXPECT_EQ(config.groups[0].courses[1].level, 1800000);
    EXPECT_EQ(config.groups[1].courses[0].level, -1);
    ASSERT_NE(config.rulesOf(0, 0), nullptr);
    EXPECT_EQ(*config.rulesOf(0, 0), "Group rules.\nSecond \"line\".");
    EXPECT_EQ(*config.rulesOf(0, 1), "Own rules.");
    EXPECT_EQ(config.rulesOf(1, 0), nullptr) << "no rules anywhere";
    // Office has two courses, so index 2 is past the end. That gives null and not the group's
    // text, although the group has rules.
    EXPECT_EQ(config.rulesOf(0, 2), nullptr);
    EXPECT_EQ(config.rulesOf(2, 0), nullptr);
    config.dropRules();
    EXPECT_EQ(config.rulesOf(0, 1), nullptr);
}

TEST(ServerConfig, ErrorsNameTheirLine)
{
    struct Case {
        const char *text, *message;
    };
    const Case cases[] = {
        {"course \"a\" 1\n", "line 1: course before the first group"},
        {"group \"g\"\n\nflock \"x\"\n", "line 3: unknown keyword \"flock\""},
        {"group \"g\n", "line 1: unterminated text"},
        {"group \"g\"\ncourse \"a\"\n", "line 2: a number expected"},
        {"group \"g\"\ncourse \"a\" 1 2\n", "line 2: unexpected text at the end of the line"},
        {"group \"g\"\nrules \"a\"\nrules \"b\"\n", "line 3: rules given twice"},
        {"group \"a\\q\"\n", "line 1: unknown escape \\q"},
        {"group g\n", "line 1: a text in double quotes expected"},
    };
    for (const Case &c : cases) {
        try {
            parseConfig(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ConfigError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// These configurations are built in code and do not pass through the parser, so checkConfig has to
// refuse them on its own. Where a length or a count is tested, it lies exactly one above its
// bound.
TEST(ServerConfig, BoundsOfTheProtocolAreKept)
{
    ServerConfig tooLongName;
    tooLongName.groups.push_back({std::string(plmwire::MaxNameBytes + 1, 'n'), std::nullopt, {}});
    ServerConfig emptyName;
    emptyName.groups.push_back({"", std::nullopt, {}});
    ServerConfig tooLongRules;
    tooLongRules.groups.push_back({"g", std::string(plmwire::MaxRulesBytes + 1, 'r'), {}});
    ServerConfig tooManyGroups;
    tooManyGroups.groups.resize(plmwire::MaxGroups + 1, GroupConfig{"g", std::nullopt, {}});
    for (const ServerConfig *c : {&tooLongName, &emptyName, &tooLongRules, &tooManyGroups})
        EXPECT_THROW(checkConfig(*c), ConfigError);
    EXPECT_THROW(syntheticConfig(1, plmwire::MaxCourses + 1, 1), ConfigError);
    EXPECT_NO_THROW(checkConfig(builtInConfig()));
}

TEST(ServerConfig, SyntheticConfigurationFollowsItsSeed)
{
    // Two configurations share seed 7 and the third has 8. The names count from 1, so group index
    // 2 and course index 39 give "Course 3.40".
    ServerConfig a = syntheticConfig(3, 40, 7), b = syntheticConfig(3, 40, 7), c = syntheticConfig(3, 40, 8);
    ASSERT_EQ(a.groups.size(), 3u);
    ASSERT_EQ(a.groups[2].courses.size(), 40u);
    EXPECT_EQ(a.groups[2].courses[39].name, "Course 3.40");
    bool sameAsB = true, sameAsC = true;
    for (std::size_t i = 0; i < 40; ++i) {
        sameAsB &= a.groups[1].courses[i].level == b.groups[1].courses[i].level;
        // Equal seeds must agree in all 40 levels, while one differing level is enough to tell the
        // seeds 7 and 8 apart.
        sameAsC &= a.groups[1].courses[i].level == c.groups[1].courses[i].level;
        EXPECT_NE(a.rulesOf(1, static_cast<std::uint32_t>(i)), nullptr);
    }
    EXPECT_TRUE(sameAsB);
    EXPECT_FALSE(sameAsC);
}
