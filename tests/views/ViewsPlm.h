// A protocol library for the view tests: groups, courses and graph data as
// the test sets them, and a log of the graph calls the views make. Its link
// thread only idles (nothing ever arrives), so the window thread reads the
// script without locks. The global Client is the link over it while a
// ViewsPlm exists.
#pragma once

#include "ClientThread.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ViewsPlm {
public:
    struct Course {
        std::string name;
        uint64_t sent = 0, received = 0;
        int32_t sendSpeed = 0, receiveSpeed = 0;
    };
    struct Group {
        std::string name;
        std::vector<Course> courses;
    };

    // Creates the link over this library as Client, with the given number of
    // graph points and scale time.
    explicit ViewsPlm(int32_t pointCount = 8, int32_t scaleSeconds = 1800);
    ~ViewsPlm();
    ViewsPlm(const ViewsPlm &) = delete;
    ViewsPlm &operator=(const ViewsPlm &) = delete;

    std::vector<Group> groups;
    int32_t groupSpeed = 0;
    int32_t peak = 0;
    int32_t phase = 0;
    std::string periodEnd;
    // GraphSetup writes these points and returns their number.
    std::vector<PlmPoint> axis;
    // (course, kind) -> the points CourseGraph writes; course -1, kind 0 is
    // the group curve of GroupGraph.
    std::map<std::pair<int32_t, int32_t>, std::vector<PlmPoint>> curves;
    // When set, the number every curve call returns, whatever it wrote.
    std::optional<int32_t> claimedCount;
    // The axis and curve points are offsets from the rectangle's bottom left.
    bool relativePoints = false;

    // "GroupPeak", "GraphSetup", "CourseGraph(g,c,k)", "GroupGraph(g)",
    // "GraphPhase", "Period", in order.
    std::vector<std::string> calls;
    // How many course reads (PlmCourse) the views made.
    int64_t courseReads = 0;

    std::unique_ptr<TClient> client;
};
