#include "Connection.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr int DefaultTimeoutMs = 5000;
constexpr int IdleWaitMs = 10;       // PlmReceive's wait for data; an idle link polls about 90 times a second
constexpr int ReceiveBudgetMs = 50;  // the longest PlmReceive keeps reading a frame
constexpr int SliceMs = 50;          // waits look for a cancel this often
constexpr std::size_t ReadChunk = 256 * 1024;

// A timeout from the environment (milliseconds), for tests and odd
// networks; the default otherwise.
milliseconds timeoutSetting(const char *name)
{
    const char *text = std::getenv(name);
    long value = text ? std::strtol(text, nullptr, 10) : 0;
    if (value <= 0)
        value = DefaultTimeoutMs;
    return milliseconds(std::min(value, 600000L));
}

int sliceUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, SliceMs));
}

struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    addrinfo *result = nullptr;
    ~Lookup()
    {
        if (result)
            freeaddrinfo(result);
    }
};

// Resolves address:port within the deadline. A numeric address is taken at
// once; a name is looked up on a helper thread, so that a slow resolver
// cannot hold the caller past its timeout nor past a disconnect (the
// helper finishes on its own and frees what it found).
std::int32_t resolve(const std::string &address, std::uint16_t port, Clock::time_point deadline,
                     const std::atomic<bool> &cancelled, std::shared_ptr<Lookup> &lookup)
{
    std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    lookup = std::make_shared<Lookup>();
    if (getaddrinfo(address.c_str(), service.c_str(), &hints, &lookup->result) == 0)
        return 0;
    lookup->result = nullptr;
    hints.ai_flags = AI_NUMERICSERV;
    std::thread([lookup, address, service, hints] {
        addrinfo *result = nullptr;
        int status = getaddrinfo(address.c_str(), service.c_str(), &hints, &result);
        std::lock_guard lock(lookup->mutex);
        lookup->status = status;
        lookup->result = status == 0 ? result : nullptr;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    while (!lookup->finished) {
        if (cancelled)
            return PLM_E_RESET;
        if (Clock::now() >= deadline)
            return PLM_E_TIMEOUT;
        lookup->done.wait_for(lock, milliseconds(sliceUntil(deadline)));
    }
    return lookup->status == 0 ? 0 : PLM_E_NOT_FOUND;
}

std::int32_t openTcp(const char *address, std::uint16_t port, Clock::time_point deadline,
                     const std::atomic<bool> &cancelled, int &fdOut)
{
    std::shared_ptr<Lookup> lookup;
    if (std::int32_t code = resolve(address, port, deadline, cancelled, lookup); code != 0)
        return code;
    std::int32_t result = PLM_E_NOT_FOUND;
    for (addrinfo *ai = lookup->result; ai; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        int err = 0;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            err = errno;
            while (err == EINPROGRESS || err == EINTR) {
                if (cancelled || Clock::now() >= deadline) {
                    ::close(fd);
                    return cancelled ? PLM_E_RESET : PLM_E_TIMEOUT;
                }
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, sliceUntil(deadline)) > 0) {
                    socklen_t len = sizeof err;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                        err = errno;
                }
            }
        }
        if (err == 0) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fdOut = fd;
            return 0;
        }
        ::close(fd);
        if (err == ETIMEDOUT)
            result = PLM_E_TIMEOUT;
    }
    return result;
}

void copyCounter(std::uint64_t value, PlmCounter64 *out)
{
    if (out) {
        out->Low = static_cast<std::uint32_t>(value);
        out->High = static_cast<std::uint32_t>(value >> 32);
    }
}

std::uint64_t rulesKey(std::int32_t group, std::int32_t course)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(group)) << 32)
        | static_cast<std::uint32_t>(course);
}

void formatTime(bool have, std::uint64_t seconds, char *out)
{
    if (!out)
        return;
    out[0] = '\0';
    if (!have)
        return;
    std::time_t t = static_cast<std::time_t>(std::min<std::uint64_t>(seconds, 253402300799ull));
    std::tm parts{};
    if (localtime_r(&t, &parts))
        std::strftime(out, PLM_PERIOD_SIZE, "%Y-%m-%d %H:%M:%S", &parts);
}

} // namespace

struct Connection::Session {
    Session() : start(Clock::now()) {}
    ~Session()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void cancel()
    {
        cancelled = true;
        int f = fd.load();
        if (f >= 0)
            ::shutdown(f, SHUT_RDWR);
    }
    std::int64_t elapsedMs() const
    {
        return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    }

    // Writes all of data within the deadline: 0, or the error code.
    std::int32_t write(const std::string &data, Clock::time_point deadline, std::int32_t brokenCode)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            if (cancelled)
                return brokenCode;
            ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return brokenCode;
            if (Clock::now() >= deadline)
                return PLM_E_TIMEOUT;
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, sliceUntil(deadline));
        }
        return 0;
    }

    // Reads what is there into the reader: 1 read something, 0 nothing
    // within waitMs, or the error code for a closed or failed socket.
    std::int32_t read(int waitMs, std::int32_t closedCode)
    {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready <= 0)
            return 0;
        ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (n > 0) {
            lastData = Clock::now();
            if (!reader.hasPartial())
                frameStart = lastData;
            reader.append(chunk.data(), static_cast<std::size_t>(n));
            return 1;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return 0;
        return closedCode;
    }

    const Clock::time_point start;
    std::atomic<int> fd{-1};
    std::atomic<bool> cancelled{false};
    milliseconds connectTimeout{DefaultTimeoutMs};
    milliseconds replyTimeout{DefaultTimeoutMs};

    std::mutex receiveMutex; // the members below up to sendMutex
    plmwire::FrameReader reader{plmwire::Direction::ToClient};
    std::vector<char> chunk = std::vector<char>(ReadChunk);
    Clock::time_point lastData;   // the last byte received
    Clock::time_point frameStart; // the first byte of the frame under way
    std::atomic<bool> partial{false};

    std::mutex sendMutex; // whole frames, one at a time
    std::atomic<int> sending{0}; // sends under way or waiting for sendMutex

    std::mutex requestsMutex;
    std::deque<Clock::time_point> outstanding; // requests sent and not answered
    std::atomic<std::int32_t> pendingError{0}; // a send failure for receive() to report
};

Connection::~Connection() { disconnect(); }

std::shared_ptr<Connection::Session> Connection::currentSession() const
{
    std::lock_guard lock(linkMutex_);
    return session_;
}

bool Connection::isCurrent(const std::shared_ptr<Session> &session) const
{
    std::lock_guard lock(linkMutex_);
    return session_ == session && !session->cancelled;
}

std::int32_t Connection::fail(const std::shared_ptr<Session> &session, std::int32_t code)
{
    {
        std::lock_guard lock(linkMutex_);
        if (session_ != session || session->cancelled)
            return 0; // disconnected meanwhile: nothing to report
        linkState_ = PLM_STATE_BROKEN;
    }
    session->partial = false;
    session->cancel();
    return code;
}

std::int32_t Connection::connect(const char *address, std::uint16_t port, std::int32_t pointCount)
{
    std::lock_guard connectLock(connectMutex_);
    disconnect();
    auto session = std::make_shared<Session>();
    session->connectTimeout = timeoutSetting("PLM_CONNECT_TIMEOUT_MS");
    session->replyTimeout = timeoutSetting("PLM_REPLY_TIMEOUT_MS");
    {
        std::lock_guard lock(linkMutex_);
        session_ = session;
        linkState_ = PLM_STATE_LINKING;
    }
    {
        Tables old; // freed once the lock is let go
        std::lock_guard lock(dataMutex_);
        std::swap(tables_, old);
        pointCount_ = std::max(pointCount, 0);
    }

    std::int32_t code = PLM_E_NOT_FOUND;
    int fd = -1;
    if (address && *address)
        code = openTcp(address, port, Clock::now() + session->connectTimeout, session->cancelled, fd);
    if (code == 0) {
        session->fd = fd;
        if (session->cancelled)
            code = PLM_E_RESET;
    }
    Clock::time_point deadline = Clock::now() + session->replyTimeout;
    if (code == 0)
        code = session->write(plmwire::encodeFrame(plmwire::FrameType::Hello, {}), deadline, PLM_E_RESET);
    if (code == 0) {
        std::lock_guard rx(session->receiveMutex);
        plmwire::Frame frame;
        while (true) {
            auto r = session->reader.next(frame);
            if (r == plmwire::FrameReader::Result::Frame) {
                if (frame.type != plmwire::FrameType::Welcome)
                    code = PLM_E_WRONG;
                break;
            }
            if (r == plmwire::FrameReader::Result::Error) {
                code = PLM_E_WRONG;
                break;
            }
            if (session->cancelled) {
                code = PLM_E_RESET;
                break;
            }
            if (Clock::now() >= deadline) {
                code = PLM_E_TIMEOUT;
                break;
            }
            std::int32_t got = session->read(sliceUntil(deadline), PLM_E_RESET);
            if (got < 0) {
                code = got;
                break;
            }
        }
        session->partial = session->reader.hasPartial();
    }

    std::lock_guard lock(linkMutex_);
    if (session_ != session)
        return code == 0 ? PLM_E_RESET : code; // disconnected meanwhile; the state is already 0
    if (code == 0 && !session->cancelled) {
        linkState_ = PLM_STATE_CONNECTED;
        return 0;
    }
    // The failed link keeps a non-zero state until disconnect().
    session->cancel();
    return code == 0 ? PLM_E_RESET : code;
}

void Connection::disconnect()
{
    std::shared_ptr<Session> old;
    {
        std::lock_guard lock(linkMutex_);
        old = std::move(session_);
        session_.reset();
        linkState_ = PLM_STATE_NONE;
    }
    if (!old)
        return;
    old->cancel();
    // Nothing of the finished session stays readable. A frame of it that is
    // being handled meanwhile finds its session gone and keeps nothing.
    Tables gone; // freed once the lock is let go
    std::lock_guard lock(dataMutex_);
    {
        std::lock_guard link(linkMutex_);
        if (session_)
            return; // a new connect has begun, with tables of its own
    }
    std::swap(tables_, gone);
}

std::int32_t Connection::state() const
{
    std::int32_t s = linkState_;
    if (s == PLM_STATE_CONNECTED) {
        auto session = currentSession();
        if (session && session->sending > 0)
            return PLM_STATE_SENDING;
    }
    return s;
}

std::int32_t Connection::busy() const
{
    auto session = currentSession();
    if (!session || linkState_ != PLM_STATE_CONNECTED)
        return 0;
    return session->partial || session->sending > 0 ? 1 : 0;
}

std::int32_t Connection::send(const char *request)
{
    if (!request)
        return PLM_E_WRONG;
    std::size_t length = strnlen(request, plmwire::MaxRequestBytes + 1);
    std::string_view text(request, length);
    if (!plmwire::parseRequest(text))
        return PLM_E_WRONG;
    auto session = currentSession();
    if (!session || linkState_ != PLM_STATE_CONNECTED)
        return PLM_E_RECEIVE;
    ++session->sending;
    std::lock_guard lock(session->sendMutex);
    // After a failed send the stream may hold part of a frame: nothing more
    // goes out on it.
    if (std::int32_t e = session->pendingError.load()) {
        --session->sending;
        return e;
    }
    Clock::time_point now = Clock::now();
    {
        std::lock_guard requests(session->requestsMutex);
        session->outstanding.push_back(now);
    }
    std::int32_t code = session->write(plmwire::encodeFrame(plmwire::FrameType::Request, text),
                                       now + session->replyTimeout, PLM_E_RECEIVE);
    --session->sending;
    if (code != 0) {
        std::int32_t none = 0;
        session->pendingError.compare_exchange_strong(none, code);
    }
    return code;
}

std::int32_t Connection::receive(std::int32_t *kind)
{
    if (kind)
        *kind = PLM_REPLY_NONE;
    auto session = currentSession();
    if (!session || linkState_ != PLM_STATE_CONNECTED) {
        std::this_thread::sleep_for(milliseconds(IdleWaitMs));
        return 0;
    }
    std::lock_guard lock(session->receiveMutex);
    if (std::int32_t e = session->pendingError.exchange(0))
        return fail(session, e);
    const Clock::time_point budget = Clock::now() + milliseconds(ReceiveBudgetMs);
    while (true) {
        plmwire::Frame frame;
        auto r = session->reader.next(frame);
        session->partial = session->reader.hasPartial();
        if (r == plmwire::FrameReader::Result::Frame) {
            // What is left of the buffer came with the last read at the
            // earliest.
            session->frameStart = session->lastData;
            return handleFrame(session, frame, kind);
        }
        if (r == plmwire::FrameReader::Result::Error)
            return fail(session, PLM_E_WRONG);
        Clock::time_point now = Clock::now();
        if (stalled(*session, now))
            return fail(session, PLM_E_TIMEOUT);
        if (now >= budget || session->cancelled)
            return 0;
        std::int32_t got = session->read(IdleWaitMs, PLM_E_RECEIVE);
        if (got < 0)
            return fail(session, got);
        if (got == 0)
            return 0;
    }
}

bool Connection::stalled(Session &session, Clock::time_point now)
{
    // A frame under way: no byte for the reply timeout, or slower on
    // average than the minimum rate beyond it.
    if (session.reader.hasPartial())
        return now > plmwire::frameDeadline(session.replyTimeout, session.frameStart, session.lastData,
                                            session.reader.partialBytes());
    // Waiting for a reply: nothing arrived for the reply timeout since the
    // oldest unanswered request went out (or since the last byte, which
    // answered an earlier one).
    std::lock_guard requests(session.requestsMutex);
    if (session.outstanding.empty())
        return false;
    return now - std::max(session.outstanding.front(), session.lastData) > session.replyTimeout;
}

std::int32_t Connection::handleFrame(const std::shared_ptr<Session> &session, plmwire::Frame &frame,
                                     std::int32_t *kind)
{
    using plmwire::FrameType;
    auto answered = [&] {
        std::lock_guard requests(session->requestsMutex);
        if (!session->outstanding.empty())
            session->outstanding.pop_front();
    };
    // The shape of the group list the frame is decoded against; only a
    // connect or a group list of this session changes it. A frame of a
    // session that is no longer current changes nothing.
    std::vector<std::uint32_t> shape;
    std::int32_t pointCount = 0;
    {
        std::lock_guard lock(dataMutex_);
        shape = tables_.groups.firstCourse;
        pointCount = pointCount_;
    }
    auto stale = [&] {
        return !isCurrent(session) || tables_.groups.firstCourse != shape; // under dataMutex_
    };
    switch (frame.type) {
    case FrameType::Groups: {
        // The new tables are built without the lock (the list of a big
        // server takes a while to take in) and swapped in whole; the old ones
        // are freed after the lock is let go.
        Tables fresh;
        if (!plmwire::decodeGroups(frame.payload, fresh.groups))
            return fail(session, PLM_E_WRONG);
        const std::vector<std::uint32_t> &firstCourse = fresh.groups.firstCourse;
        fresh.figures.resize(firstCourse.back());
        fresh.totals = groupTotals(fresh.figures, firstCourse);
        fresh.havePeriod = fresh.groups.periodEnd != 0;
        fresh.periodStart = fresh.groups.periodStart;
        fresh.periodEnd = fresh.groups.periodEnd;
        fresh.history.reset(pointCount, firstCourse);
        std::lock_guard lock(dataMutex_);
        if (stale())
            return 0;
        std::swap(tables_, fresh);
        if (kind)
            *kind = PLM_REPLY_GROUPS;
        return 0;
    }
    case FrameType::Statistics: {
        plmwire::Statistics stats;
        if (!plmwire::decodeStatistics(frame.payload, shape, stats))
            return fail(session, PLM_E_WRONG);
        answered();
        std::vector<GroupTotals> totals = groupTotals(stats.courses, shape);
        // the old figures, swapped into stats and totals, go after the lock
        std::lock_guard lock(dataMutex_);
        if (stale())
            return 0;
        tables_.figures.swap(stats.courses);
        tables_.totals.swap(totals);
        tables_.havePeriod = true;
        tables_.periodStart = stats.periodStart;
        tables_.periodEnd = stats.periodEnd;
        tables_.history.add(session->elapsedMs(), tables_.figures, tables_.totals);
        if (kind)
            *kind = PLM_REPLY_STATISTICS;
        return 0;
    }
    case FrameType::Rules:
    case FrameType::NoRules: {
        plmwire::RulesReply reply;
        bool present = frame.type == FrameType::Rules;
        if (!plmwire::decodeRules(frame.payload, present, reply))
            return fail(session, PLM_E_WRONG);
        answered();
        // "No rules" is about the whole server, whichever course was asked.
        if (!present)
            return PLM_E_NO_RULES;
        // A text (empty for a course without rules) is kept for a course of
        // the list; the answer about a course the list does not have keeps
        // nothing and leaves the link as it is.
        std::uint32_t groups = static_cast<std::uint32_t>(shape.size() - 1);
        bool known = reply.group < groups && reply.course < shape[reply.group + 1] - shape[reply.group];
        std::lock_guard lock(dataMutex_);
        if (stale())
            return 0;
        if (known)
            tables_.rules[rulesKey(static_cast<std::int32_t>(reply.group), static_cast<std::int32_t>(reply.course))] =
                std::move(reply.text);
        if (kind)
            *kind = PLM_REPLY_RULES;
        return 0;
    }
    default:
        return fail(session, PLM_E_WRONG);
    }
}

const char *Connection::keepText(const std::string &text)
{
    std::string &kept = texts_[std::this_thread::get_id()];
    kept = text;
    return kept.c_str();
}

std::int32_t Connection::groupCount() const
{
    std::lock_guard lock(dataMutex_);
    return static_cast<std::int32_t>(tables_.groups.groupCount());
}

const char *Connection::group(std::int32_t group, std::int32_t *courseCount)
{
    std::lock_guard lock(dataMutex_);
    if (group < 0 || static_cast<std::uint32_t>(group) >= tables_.groups.groupCount()) {
        if (courseCount)
            *courseCount = 0;
        return "";
    }
    if (courseCount)
        *courseCount = static_cast<std::int32_t>(tables_.groups.courseCount(static_cast<std::uint32_t>(group)));
    return keepText(tables_.groups.groupNames[group]);
}

const char *Connection::course(std::int32_t group, std::int32_t course, PlmCounter64 *sent,
                               PlmCounter64 *received, std::int32_t *sendSpeed,
                               std::int32_t *receiveSpeed)
{
    std::lock_guard lock(dataMutex_);
    plmwire::CourseFigures figures;
    const std::string *name = nullptr;
    if (group >= 0 && static_cast<std::uint32_t>(group) < tables_.groups.groupCount() && course >= 0
        && static_cast<std::uint32_t>(course) < tables_.groups.courseCount(static_cast<std::uint32_t>(group))) {
        std::size_t at = tables_.groups.firstCourse[group] + static_cast<std::uint32_t>(course);
        name = &tables_.groups.courseNames[at];
        figures = tables_.figures[at];
    }
    copyCounter(figures.sent, sent);
    copyCounter(figures.received, received);
    if (sendSpeed)
        *sendSpeed = figures.sendSpeed;
    if (receiveSpeed)
        *receiveSpeed = figures.receiveSpeed;
    return name ? keepText(*name) : nullptr;
}

std::int32_t Connection::groupSpeed(std::int32_t group) const
{
    std::lock_guard lock(dataMutex_);
    if (group < 0 || static_cast<std::size_t>(group) >= tables_.totals.size())
        return 0;
    return tables_.totals[group].speed;
}

void Connection::groupCounters(std::int32_t group, PlmCounter64 *sent, PlmCounter64 *received) const
{
    std::lock_guard lock(dataMutex_);
    bool known = group >= 0 && static_cast<std::size_t>(group) < tables_.totals.size();
    copyCounter(known ? tables_.totals[group].sent : 0, sent);
    copyCounter(known ? tables_.totals[group].received : 0, received);
}

std::int32_t Connection::graphSetup(const PlmRect *rect, std::int32_t scaleSeconds, PlmPoint *points)
{
    if (!rect)
        return 0;
    std::lock_guard lock(dataMutex_);
    return tables_.history.setup(*rect, scaleSeconds, points);
}

std::int32_t Connection::courseGraph(std::int32_t group, std::int32_t course, std::int32_t kind,
                                     const PlmRect *rect, PlmPoint *points) const
{
    if (!rect)
        return 0;
    std::lock_guard lock(dataMutex_);
    return tables_.history.courseGraph(group, course, kind, *rect, points);
}

std::int32_t Connection::groupGraph(std::int32_t group, const PlmRect *rect, PlmPoint *points) const
{
    if (!rect)
        return 0;
    std::lock_guard lock(dataMutex_);
    return tables_.history.groupGraph(group, *rect, points);
}

std::int32_t Connection::graphPhase() const
{
    std::lock_guard lock(dataMutex_);
    return tables_.history.phase();
}

std::int32_t Connection::groupPeak(std::int32_t group) const
{
    std::lock_guard lock(dataMutex_);
    return tables_.history.groupPeak(group);
}

void Connection::period(char *start, char *end) const
{
    std::lock_guard lock(dataMutex_);
    formatTime(tables_.havePeriod, tables_.periodStart, start);
    formatTime(tables_.havePeriod, tables_.periodEnd, end);
}

void Connection::rules(std::int32_t group, std::int32_t course, char *text, char *request,
                       std::int32_t requestLimit) const
{
    if (text)
        text[0] = '\0';
    if (request && requestLimit >= 0)
        request[0] = '\0';
    std::lock_guard lock(dataMutex_);
    if (group < 0 || static_cast<std::uint32_t>(group) >= tables_.groups.groupCount() || course < 0
        || static_cast<std::uint32_t>(course) >= tables_.groups.courseCount(static_cast<std::uint32_t>(group)))
        return;
    auto it = tables_.rules.find(rulesKey(group, course));
    if (it != tables_.rules.end()) {
        if (text) {
            std::size_t n = plmwire::utf8Prefix(it->second, PLM_RULES_TEXT_SIZE - 1);
            std::memcpy(text, it->second.data(), n);
            text[n] = '\0';
        }
        return;
    }
    std::string wanted = plmwire::rulesRequest(static_cast<std::uint32_t>(group),
                                               static_cast<std::uint32_t>(course));
    if (request && requestLimit >= 0 && wanted.size() <= static_cast<std::size_t>(requestLimit)) {
        std::memcpy(request, wanted.data(), wanted.size());
        request[wanted.size()] = '\0';
    }
}
