/*
 * Plays the protocol library for the link thread through static functions that answer from the
 * ScriptedPlm registered last. A receive turn starts in Busy, which raises atGate and sleeps until
 * step, release or openGate lets it on; Receive then pops the turn whose busy answer Busy has just
 * read. The test side polls the same fields in serveUntil and runs CheckSynchronize between looks,
 * so a link thread waiting in a hand-off can go on. A ScriptedPlm has to be alive whenever an
 * entry that reads the script is called, because the pointer to it is not checked.
 */
#include "ScriptedPlm.h"

#include "Threads.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The entries are plain functions with no context argument, so this pointer is their only way to
// the script.
ScriptedPlm *g_script = nullptr;
constexpr PlmHandle Handle = 42;

} // namespace

// The entry points; each takes the script's lock for what it touches.
struct ScriptedEntries {
    static ScriptedPlm &s() { return *g_script; }

    static PlmHandle Create() { return Handle; }
    static int32_t Destroy(PlmHandle)
    {
        std::lock_guard l(s().m);
        ++s().destroys;
        return 0;
    }
    static int32_t Connect(PlmHandle, const char *address, uint16_t port, int32_t pointCount)
    {
        std::unique_lock l(s().m);
        s().inConnect = true;
        s().cv.notify_all();
        // The wait gives up m, so the test can see inConnect and clear blockConnect. A test that
        // clears it has to notify cv as well, or this thread may sleep on.
        s().cv.wait(l, [] { return !s().blockConnect; });
        s().inConnect = false;
        l.unlock();
        // read only now, after the wait
        const std::string seen = std::string(address ? address : "(nil)") + ":" + std::to_string(port)
            + "/" + std::to_string(pointCount);
        l.lock();
        s().connects.push_back(seen);
        // The group list goes to the front, ahead of turns the test has queued, so the next
        // Receive brings it. A negative connectResult leaves the queue as it is.
        if (s().connectResult >= 0 && s().groupsAfterConnect)
            s().turns.push_front(ScriptedPlm::Turn{0, 0, PLM_REPLY_GROUPS, {}});
        // This is set after a failed connect too, so a script with a negative connectResult
        // chooses stateAfterConnect to match.
        s().state = s().stateAfterConnect;
        return s().connectResult;
    }
    static int32_t Disconnect(PlmHandle)
    {
        std::lock_guard l(s().m);
        ++s().disconnects;
        s().state = 0;
        return 0;
    }
    static int32_t State(PlmHandle)
    {
        std::lock_guard l(s().m);
        return s().state;
    }
    static int32_t Send(PlmHandle, const char *request)
    {
        std::unique_lock l(s().m);
        const std::string text = request;
        const bool delayed = text != "STAT";
        if (delayed && s().delayedSendMs > 0) {
            s().inDelayedSend = true;
            s().cv.notify_all();
            // The lock is dropped for the sleep so that another thread can get into Rules
            // meanwhile and find inDelayedSend set.
            l.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(s().delayedSendMs));
            l.lock();
            s().inDelayedSend = false;
        }
        // The turn is read after the delay, so the entry names the turn current when sending
        // ended.
        s().sends.push_back(text + "@" + std::to_string(s().receiveTurns));
        return 0;
    }
    static int32_t Busy(PlmHandle)
    {
        std::unique_lock l(s().m);
        s().atGate = true;
        s().cv.notify_all();
        // Permits are counted, so one given before the link thread arrives here is not lost. An
        // open gate uses none up.
        s().cv.wait(l, [] { return s().m_gateOpen || s().m_permits > 0; });
        if (!s().m_gateOpen)
            --s().m_permits;
        // atGate falls and receiveTurns rises under one lock; step relies on never seeing the new
        // count together with the old atGate.
        s().atGate = false;
        ++s().receiveTurns;
        // The turn is only looked at here. Receive removes it, so both calls of one link turn see
        // the same entry.
        return s().turns.empty() ? 0 : s().turns.front().busy;
    }
    static int32_t Receive(PlmHandle, int32_t *kind)
    {
        std::lock_guard l(s().m);
        if (s().turns.empty()) {
            *kind = PLM_REPLY_NONE;
            return 0;
        }
        const ScriptedPlm::Turn turn = s().turns.front();
        s().turns.pop_front();
        *kind = turn.kind;
        if (turn.stateAfter)
            s().state = *turn.stateAfter;
        return turn.result;
    }
    static int32_t GroupCount(PlmHandle)
    {
        std::lock_guard l(s().m);
        return int32_t(s().groups.size());
    }
    static const char *Group(PlmHandle, int32_t group, int32_t *count)
    {
        std::lock_guard l(s().m);
        if (group < 0 || group >= int32_t(s().groups.size())) {
            *count = 0;
            return nullptr;
        }
        *count = int32_t(s().groups[group].courses.size());
        // The pointer leads into groups and outlives the lock, so the test must not change groups
        // while the link may still read the name.
        return s().groups[group].name.c_str();
    }
    static const char *Course(PlmHandle, int32_t group, int32_t course, PlmCounter64 *sent,
                              PlmCounter64 *received, int32_t *sendSpeed, int32_t *receiveSpeed)
    {
        std::lock_guard l(s().m);
        // garbage first: a missing course must not show it
        *sent = *received = PlmCounter64{0xDEADBEEF, 0xDEADBEEF};
        *sendSpeed = *receiveSpeed = -559038737;
        if (group < 0 || group >= int32_t(s().groups.size()))
            return nullptr;
        const auto &courses = s().groups[group].courses;
        // A course without a name answers like one out of range: null, with the garbage values
        // left in the outputs.
        if (course < 0 || course >= int32_t(courses.size()) || !courses[course].name)
            return nullptr;
        const ScriptedPlm::Course &c = courses[course];
        *sent = c.sent;
        *received = c.received;
        *sendSpeed = c.sendSpeed;
        *receiveSpeed = c.receiveSpeed;
        return c.name->c_str();
    }
    // The answer depends on the group, 1002 for group 2, so a mixed-up index shows in the result.
    static int32_t GroupSpeed(PlmHandle, int32_t group) { return 1000 + group; }
    static int32_t GraphSetup(PlmHandle, const PlmRect *rect, int32_t scale, PlmPoint *points)
    {
        std::lock_guard l(s().m);
        s().lastRect = *rect;
        s().lastScale = scale;
        points[0] = PlmPoint{rect->Left, rect->Bottom};
        points[1] = PlmPoint{rect->Right, rect->Top};
        return 2;
    }
    static int32_t CourseGraph(PlmHandle, int32_t group, int32_t course, int32_t kind,
                               const PlmRect *rect, PlmPoint *points)
    {
        // The arguments come back as coordinates, which lets a test check that each reached the
        // library in its place.
        points[0] = PlmPoint{group, course};
        points[1] = PlmPoint{kind, rect->Top};
        return 2;
    }
    static int32_t GroupGraph(PlmHandle, int32_t group, const PlmRect *rect, PlmPoint *points)
    {
        points[0] = PlmPoint{group, rect->Right};
        return 1;
    }
    static int32_t GraphPhase(PlmHandle) { return 77; }
    static int32_t GroupPeak(PlmHandle, int32_t group) { return 5000 + group; }
    static int32_t Period(PlmHandle, char *start, char *end)
    {
        std::lock_guard l(s().m);
        ++s().periodCalls;
        std::strncpy(start, s().periodStart.c_str(), PLM_PERIOD_SIZE - 1);
        // strncpy leaves no terminator when the text fills the space, so the last byte is set by
        // hand.
        start[PLM_PERIOD_SIZE - 1] = '\0';
        std::strncpy(end, s().periodEnd.c_str(), PLM_PERIOD_SIZE - 1);
        end[PLM_PERIOD_SIZE - 1] = '\0';
        return 0;
    }
    static int32_t GroupSent(PlmHandle, int32_t group, PlmCounter64 *sent)
    {
        *sent = PlmCounter64{uint32_t(group), 1};
        return 0;
    }
    static int32_t GroupReceived(PlmHandle, int32_t group, PlmCounter64 *received)
    {
        *received = PlmCounter64{uint32_t(group), 2};
        return 0;
    }
    static int32_t Rules(PlmHandle, int32_t, int32_t, char *text, char *request, int32_t limit)
    {
        std::lock_guard l(s().m);
        ++s().rulesCalls;
        if (s().inDelayedSend)
            s().rulesWhileSending = true;
        std::strcpy(text, s().rulesText.c_str());
        // Only an empty text brings a request to send. The terminator can land at index limit, so
        // request needs room for limit + 1 characters.
        if (s().rulesText.empty()) {
            std::strncpy(request, s().rulesRequest.c_str(), std::size_t(limit));
            request[limit] = '\0';
        }
        return 0;
    }
};

ScriptedPlm::ScriptedPlm() { g_script = this; }

ScriptedPlm::~ScriptedPlm()
{
    // A script created later may have taken the place already; its registration must survive this
    // one's end.
    if (g_script == this)
        g_script = nullptr;
}

const TPlmLibrary &ScriptedPlm::table()
{
    using E = ScriptedEntries;
    // The order has to follow the members of TPlmLibrary. Destroy, Disconnect and State have the
    // same signature, so swapping them would still compile.
    static const TPlmLibrary library{
        &E::Create,     &E::Destroy,    &E::Connect,     &E::Disconnect, &E::State,
        &E::Send,       &E::Receive,    &E::GroupCount,  &E::Group,      &E::Course,
        &E::GroupSpeed, &E::GraphSetup, &E::CourseGraph, &E::Busy,       &E::GroupGraph,
        &E::GraphPhase, &E::GroupPeak,  &E::Period,      &E::GroupSent,  &E::GroupReceived,
        &E::Rules,
    };
    return library;
}

namespace {

// Looks at pred under s.m about every millisecond for up to 5 s; pred must not lock m itself.
// CheckSynchronize runs outside the lock because a handed-off call may use an entry that takes it.
template <class Pred>
bool serveUntil(ScriptedPlm &s, Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            std::lock_guard l(s.m);
            if (pred())
                return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        CheckSynchronize(1);
    }
}

} // namespace

bool ScriptedPlm::settle()
{
    return serveUntil(*this, [this] { return atGate; });
}

void ScriptedPlm::release()
{
    std::lock_guard l(m);
    ++m_permits;
    cv.notify_all();
}

bool ScriptedPlm::step(int n)
{
    for (int i = 0; i < n; ++i) {
        if (!settle())
            return false;
        int target;
        {
            std::lock_guard l(m);
            // The link thread is held at the gate here, so the count stands still: with 3 turns
            // done the target is 4.
            target = receiveTurns + 1;
            ++m_permits;
            cv.notify_all();
        }
        // The count alone would only show that the turn began; atGate as well shows it has ended.
        // A spare permit or an open gate could carry the count past the target, so step needs a
        // closed gate.
        if (!serveUntil(*this, [&] { return receiveTurns == target && atGate; }))
            return false;
    }
    return true;
}

void ScriptedPlm::openGate()
{
    std::lock_guard l(m);
    // Nothing sets this back, so step is of no use for this script afterwards.
    m_gateOpen = true;
    cv.notify_all();
}
