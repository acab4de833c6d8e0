// One connection object of libplm: the link with one server (connect,
// requests, replies) and everything the last replies said (groups, courses,
// totals, history, rules, period). Owned by the handle table through a
// shared pointer; every entry point holds its own reference while it runs.
//
// Two threads may use it at once: one inside receive(), busy() or
// connect(), the other in send(), disconnect(), state() and the reads.
// receive() and connect() change the reply data, and disconnect() empties
// it, under dataMutex_; the reads take the same lock (dataMutex_ before
// linkMutex_ when both). disconnect() never closes a socket that another
// thread is waiting on: it shuts it down, and the descriptor is closed when
// the last user lets go of its session.
#pragma once

#include "Graphs.h"
#include "Plm.h"
#include "Wire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    std::int32_t connect(const char *address, std::uint16_t port, std::int32_t pointCount);
    void disconnect();
    std::int32_t state() const;
    std::int32_t send(const char *request);
    std::int32_t receive(std::int32_t *kind);
    std::int32_t busy() const;

    std::int32_t groupCount() const;
    const char *group(std::int32_t group, std::int32_t *courseCount);
    const char *course(std::int32_t group, std::int32_t course, PlmCounter64 *sent,
                       PlmCounter64 *received, std::int32_t *sendSpeed, std::int32_t *receiveSpeed);
    std::int32_t groupSpeed(std::int32_t group) const;
    // Writes the group's totals to the counters that are not nil (0 for an
    // unknown group).
    void groupCounters(std::int32_t group, PlmCounter64 *sent, PlmCounter64 *received) const;
    std::int32_t graphSetup(const PlmRect *rect, std::int32_t scaleSeconds, PlmPoint *points);
    std::int32_t courseGraph(std::int32_t group, std::int32_t course, std::int32_t kind,
                             const PlmRect *rect, PlmPoint *points) const;
    std::int32_t groupGraph(std::int32_t group, const PlmRect *rect, PlmPoint *points) const;
    std::int32_t graphPhase() const;
    std::int32_t groupPeak(std::int32_t group) const;
    void period(char *start, char *end) const;
    void rules(std::int32_t group, std::int32_t course, char *text, char *request,
               std::int32_t requestLimit) const;

private:
    struct Session;

    std::shared_ptr<Session> currentSession() const;
    bool isCurrent(const std::shared_ptr<Session> &session) const;
    // Marks the session broken (when it is still the current one) and
    // passes the code on.
    std::int32_t fail(const std::shared_ptr<Session> &session, std::int32_t code);
    // A reply is overdue: the reply timeout is counted from the last byte
    // received, with a minimum rate for a frame under way (plm/PROTOCOL.md).
    static bool stalled(Session &session, std::chrono::steady_clock::time_point now);
    std::int32_t handleFrame(const std::shared_ptr<Session> &session, plmwire::Frame &frame,
                             std::int32_t *kind);
    const char *keepText(const std::string &text);

    std::mutex connectMutex_; // one connect at a time
    mutable std::mutex linkMutex_; // session_
    std::shared_ptr<Session> session_;
    std::atomic<std::int32_t> linkState_{PLM_STATE_NONE};
    std::int32_t pointCount_ = 0; // written by connect(), under dataMutex_

    // What the replies of the current session said; empty without one.
    // Swapped whole under dataMutex_: big tables are built and freed outside
    // it, so a read never waits for that.
    struct Tables {
        plmwire::GroupList groups;
        std::vector<plmwire::CourseFigures> figures;
        std::vector<GroupTotals> totals;
        bool havePeriod = false;
        std::uint64_t periodStart = 0;
        std::uint64_t periodEnd = 0;
        GraphHistory history; // sized by the point count of the current connect
        std::unordered_map<std::uint64_t, std::string> rules; // by group << 32 | course
    };

    mutable std::mutex dataMutex_;
    Tables tables_;
    // Names handed out stay valid until the same thread asks again.
    std::map<std::thread::id, std::string> texts_;
};
