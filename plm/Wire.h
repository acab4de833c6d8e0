// The wire protocol between libplm and plm-server (plm/PROTOCOL.md): frame
// headers, the stream reassembler and the payload codecs. Shared by both
// ends; no I/O here, so it can be fuzzed and benchmarked on its own.
// Every decoder checks every length against the bytes it has and against
// the protocol's bounds, and reports a broken frame by returning false.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plmwire {

constexpr std::uint8_t Version = 1;
constexpr std::size_t HeaderSize = 12;
constexpr std::uint32_t MaxPayload = 32u << 20;   // 32 MiB, the largest frame body
constexpr std::size_t MaxNameBytes = 1023;         // a group or course name
constexpr std::size_t MaxRulesBytes = 30719;       // a rules text (NUL not included)
constexpr std::size_t MaxRequestBytes = 64;        // a request text
constexpr std::uint32_t MaxGroups = 10000;
constexpr std::uint32_t MaxCourses = 1000000;      // all groups together

enum class FrameType : std::uint8_t {
    Hello = 1,       // client -> server, first frame
    Request = 2,     // client -> server, a request text
    Welcome = 16,    // server -> client, answer to Hello
    Groups = 17,     // server -> client, the group list
    Statistics = 18, // server -> client, answer to "STAT"
    Rules = 19,      // server -> client, answer to "RULE g c"
    NoRules = 20,    // server -> client, answer to "RULE g c" without a text
};

// Which end a reader sits on: it accepts only the frames sent to that end.
enum class Direction { ToClient, ToServer };

struct Frame {
    FrameType type = FrameType::Hello;
    std::string payload;
};

// A frame header followed by its payload.
std::string encodeFrame(FrameType type, std::string_view payload);

// Cuts a byte stream into frames. append() takes what arrived; next() gives
// one complete frame at a time. A header that breaks the protocol (magic,
// version, reserved bytes, a type not sent to this end, a length above the
// type's bound) puts the reader into the error state for good.
class FrameReader {
public:
    explicit FrameReader(Direction direction);

    enum class Result { Incomplete, Frame, Error };

    void append(const char *data, std::size_t size);
    Result next(Frame &frame);
    // Bytes of a frame that has not arrived completely.
    bool hasPartial() const { return buffer_.size() > offset_; }
    std::size_t partialBytes() const { return buffer_.size() - offset_; }
    bool failed() const { return failed_; }

private:
    Direction direction_;
    std::string buffer_;
    std::size_t offset_ = 0;
    bool failed_ = false;
};

// The stall rule of both ends for a frame under way (plm/PROTOCOL.md,
// Timeouts): the frame is overdue when no byte of it has come for the
// timeout, or when it comes slower than MinFrameRate bytes a second beyond
// the timeout, counted from its first byte. frameDeadline() gives the
// moment it becomes overdue, after bytesSoFar of it have come, the last
// one at lastByte; a frame that keeps that rate is never overdue, however
// long it is, while one that trickles a byte a second is cut after about
// the timeout.
constexpr std::int64_t MinFrameRate = 1024;
std::chrono::steady_clock::time_point frameDeadline(std::chrono::milliseconds timeout,
                                                    std::chrono::steady_clock::time_point firstByte,
                                                    std::chrono::steady_clock::time_point lastByte,
                                                    std::size_t bytesSoFar);

// The group list: names of groups and courses; group g owns the courses
// firstCourse[g] to firstCourse[g + 1] - 1 of the flat course list.
struct GroupList {
    std::uint64_t periodStart = 0;
    std::uint64_t periodEnd = 0;
    std::vector<std::string> groupNames;
    std::vector<std::uint32_t> firstCourse{0};
    std::vector<std::string> courseNames;

    std::uint32_t groupCount() const { return static_cast<std::uint32_t>(groupNames.size()); }
    std::uint32_t courseCount(std::uint32_t group) const
    {
        return firstCourse[group + 1] - firstCourse[group];
    }
};

struct CourseFigures {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::int32_t sendSpeed = 0;
    std::int32_t receiveSpeed = 0;
};

// One statistics reply: the figures of every course in group list order.
struct Statistics {
    std::uint64_t periodStart = 0;
    std::uint64_t periodEnd = 0;
    std::vector<CourseFigures> courses;
};

struct RulesReply {
    std::uint32_t group = 0;
    std::uint32_t course = 0;
    bool present = false; // false: the server holds no rules for it
    std::string text;
};

std::string encodeGroups(const GroupList &list);
bool decodeGroups(std::string_view payload, GroupList &list);

// The shape (course counts per group) must be that of the group list.
std::string encodeStatistics(const Statistics &stats, const std::vector<std::uint32_t> &firstCourse);
bool decodeStatistics(std::string_view payload, const std::vector<std::uint32_t> &firstCourse,
                      Statistics &stats);

std::string encodeRules(const RulesReply &reply); // Rules or NoRules payload by reply.present
bool decodeRules(std::string_view payload, bool present, RulesReply &reply);

// Requests: "STAT", or "RULE <group> <course>" with decimal indexes.
struct Request {
    enum class Kind { Statistics, Rules };
    Kind kind = Kind::Statistics;
    std::uint32_t group = 0;
    std::uint32_t course = 0;
};
std::optional<Request> parseRequest(std::string_view text);
std::string rulesRequest(std::uint32_t group, std::uint32_t course);

// The longest prefix of text of at most maxBytes bytes that does not split a
// UTF-8 character.
std::size_t utf8Prefix(std::string_view text, std::size_t maxBytes);

} // namespace plmwire
