// The 21 entry points of libplm over a table of connection objects.
//
// A handle is (generation << SlotBits) | slot: a freed slot gets a new
// generation, so a stale or made-up handle finds no object and is answered
// with an error or an empty result. Each call holds a reference to its
// object while it runs, so PlmDestroy on one thread never frees an object
// that a call on another thread still uses.

#include "Plm.h"

#include "Connection.h"

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr std::uint32_t SlotBits = 12;
constexpr std::uint32_t SlotCount = 1u << SlotBits;
// 19 generation bits above 12 slot bits fill 31 bits, which leaves the sign bit of a PlmHandle
// clear.
constexpr std::uint32_t GenerationMask = 0x7FFFF; // handles stay positive

// The mutex covers the generations, the object pointers and next_, but only for the lookup itself.
// Callers get a shared_ptr and work on the connection after the lock is released, so a long wait
// in one call does not hold up calls on other handles.
class HandleTable {
public:
    // The search starts after the slot handed out last, so a freed slot is reused late and its old
    // handles stay stale for longer. The first handle is generation 1 in slot 0, which is 4096;
    // the second is 4097.
    PlmHandle add()
    {
        std::lock_guard lock(mutex_);
        for (std::uint32_t i = 0; i < SlotCount; ++i) {
            std::uint32_t index = (next_ + i) % SlotCount;
            Slot &slot = slots_[index];
            if (slot.object)
                continue;
            // Skipping 0 after a wrap keeps every issued handle at 4096 or above, so none can
            // equal the 0 that reports a full table.
            slot.generation = (slot.generation + 1) & GenerationMask;
            if (slot.generation == 0)
                slot.generation = 1;
            slot.object = std::make_shared<Connection>();
            next_ = (index + 1) % SlotCount;
            return static_cast<PlmHandle>((slot.generation << SlotBits) | index);
        }
        return 0; // full: 0 is never a valid handle
    }

    // The pointer is copied under the lock, so a concurrent remove either comes first and leaves
    // nothing to find, or comes later and cannot free the object under the caller.
    std::shared_ptr<Connection> find(PlmHandle h)
    {
        Slot *slot = slotOf(h);
        if (!slot)
            return nullptr;
        std::lock_guard lock(mutex_);
        // A freed slot keeps its generation until add reuses it; a stale handle still matches
        // then, but the object pointer is already empty.
        return slot->generation == generation(h) ? slot->object : nullptr;
    }

    std::shared_ptr<Connection> remove(PlmHandle h)
    {
        Slot *slot = slotOf(h);
        if (!slot)
            return nullptr;
        std::lock_guard lock(mutex_);
        if (slot->generation != generation(h))
            return nullptr;
        // Moving leaves the slot empty and therefore free for add. Of two threads that destroy the
        // same handle, just one receives the object.
        return std::move(slot->object);
    }

private:
    struct Slot {
        std::uint32_t generation = 0;
        std::shared_ptr<Connection> object;
    };

    static std::uint32_t generation(PlmHandle h) { return static_cast<std::uint32_t>(h) >> SlotBits; }
    // Needs no lock: it only computes an address in an array that never moves. The generation has
    // to be compared by the caller, under the mutex.
    Slot *slotOf(PlmHandle h)
    {
        if (h <= 0)
            return nullptr;
        return &slots_[static_cast<std::uint32_t>(h) & (SlotCount - 1)];
    }

    std::mutex mutex_;
    std::array<Slot, SlotCount> slots_{};
    std::uint32_t next_ = 0;
};

// Never destroyed: calls from threads that outlive static destruction stay safe.
HandleTable &table()
{
    // The language makes this initialization thread-safe, so simultaneous first calls share one
    // table.
    static HandleTable *instance = new HandleTable;
    return *instance;
}

// Serves PlmGroupSent and PlmGroupReceived, each of which passes null for the counter it does not
// want. With an unknown handle the requested counter is zeroed, so the caller never reads an old
// value.
int32_t groupCounters(PlmHandle h, int32_t group, PlmCounter64 *sent, PlmCounter64 *received)
{
    if (auto c = table().find(h)) {
        c->groupCounters(group, sent, received);
        return 0;
    }
    for (PlmCounter64 *counter : {sent, received}) {
        if (counter)
            *counter = PlmCounter64{0, 0};
    }
    return PLM_E_NOT_FOUND;
}

} // namespace

extern "C" {

PlmHandle PlmCreate(void) { return table().add(); }

// The handle is removed first, so no new call can find the object. disconnect is then called
// explicitly, because a call still running elsewhere may hold a reference and delay the
// destructor.
int32_t PlmDestroy(PlmHandle h)
{
    std::shared_ptr<Connection> c = table().remove(h);
    if (!c)
        return PLM_E_NOT_FOUND;
    c->disconnect();
    return 0;
}

// PLM_E_NOT_FOUND also stands for a server that was not found, so the result alone does not tell
// an unknown handle from a failed lookup.
int32_t PlmConnect(PlmHandle h, const char *address, uint16_t port, int32_t pointCount)
{
    auto c = table().find(h);
    return c ? c->connect(address, port, pointCount) : PLM_E_NOT_FOUND;
}

int32_t PlmDisconnect(PlmHandle h)
{
    auto c = table().find(h);
    if (!c)
        return PLM_E_NOT_FOUND;
    c->disconnect();
    return 0;
}

int32_t PlmState(PlmHandle h)
{
    auto c = table().find(h);
    return c ? c->state() : PLM_STATE_NONE;
}

// An unknown handle is reported as a broken session here, not as PLM_E_NOT_FOUND.
int32_t PlmSend(PlmHandle h, const char *request)
{
    auto c = table().find(h);
    return c ? c->send(request) : PLM_E_RECEIVE;
}

int32_t PlmReceive(PlmHandle h, int32_t *kind)
{
    auto c = table().find(h);
    if (c)
        return c->receive(kind);
    // Like an idle link: a short wait and nothing arrived, so that a
    // polling caller does not spin.
    if (kind)
        *kind = PLM_REPLY_NONE;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

int32_t PlmGroupCount(PlmHandle h)
{
    auto c = table().find(h);
    return c ? c->groupCount() : 0;
}

const char *PlmGroup(PlmHandle h, int32_t group, int32_t *courseCount)
{
    auto c = table().find(h);
    if (c)
        return c->group(group, courseCount);
    if (courseCount)
        *courseCount = 0;
    return "";
}

// An unknown handle yields a null pointer, unlike PlmGroup, which returns a literal. The outputs
// that were passed are zeroed, so they are defined even if the caller ignores the result.
const char *PlmCourse(PlmHandle h, int32_t group, int32_t course, PlmCounter64 *sent,
                      PlmCounter64 *received, int32_t *sendSpeed, int32_t *receiveSpeed)
{
    auto c = table().find(h);
    if (c)
        return c->course(group, course, sent, received, sendSpeed, receiveSpeed);
    for (PlmCounter64 *counter : {sent, received}) {
        if (counter)
            *counter = PlmCounter64{0, 0};
    }
    for (int32_t *speed : {sendSpeed, receiveSpeed}) {
        if (speed)
            *speed = 0;
    }
    return nullptr;
}

int32_t PlmGroupSpeed(PlmHandle h, int32_t group)
{
    auto c = table().find(h);
    return c ? c->groupSpeed(group) : 0;
}

int32_t PlmGraphSetup(PlmHandle h, const PlmRect *rect, int32_t scaleSeconds, PlmPoint *points)
{
    auto c = table().find(h);
    return c ? c->graphSetup(rect, scaleSeconds, points) : 0;
}

int32_t PlmCourseGraph(PlmHandle h, int32_t group, int32_t course, int32_t kind, const PlmRect *rect,
                       PlmPoint *points)
{
    auto c = table().find(h);
    return c ? c->courseGraph(group, course, kind, rect, points) : 0;
}

int32_t PlmBusy(PlmHandle h)
{
    auto c = table().find(h);
    return c ? c->busy() : 0;
}

int32_t PlmGroupGraph(PlmHandle h, int32_t group, const PlmRect *rect, PlmPoint *points)
{
    auto c = table().find(h);
    return c ? c->groupGraph(group, rect, points) : 0;
}

int32_t PlmGraphPhase(PlmHandle h)
{
    auto c = table().find(h);
    return c ? c->graphPhase() : 0;
}

int32_t PlmGroupPeak(PlmHandle h, int32_t group)
{
    auto c = table().find(h);
    // A temporary empty history asked for an invalid group gives the minimum peak, 1024. That
    // keeps the answer nonzero for a caller that divides by it, and the number in one place.
    return c ? c->groupPeak(group) : GraphHistory().groupPeak(-1);
}

int32_t PlmPeriod(PlmHandle h, char *start, char *end)
{
    auto c = table().find(h);
    if (!c) {
        for (char *text : {start, end}) {
            if (text)
                text[0] = '\0';
        }
        return PLM_E_NOT_FOUND;
    }
    c->period(start, end);
    return 0;
}

int32_t PlmGroupSent(PlmHandle h, int32_t group, PlmCounter64 *sent)
{
    return groupCounters(h, group, sent, nullptr);
}

int32_t PlmGroupReceived(PlmHandle h, int32_t group, PlmCounter64 *received)
{
    return groupCounters(h, group, nullptr, received);
}

int32_t PlmRules(PlmHandle h, int32_t group, int32_t course, char *text, char *request, int32_t requestLimit)
{
    auto c = table().find(h);
    if (!c) {
        if (text)
            text[0] = '\0';
        // The limit leaves out the terminator, so even 0 promises room for one byte. A negative
        // limit promises none and the buffer is left untouched.
        if (request && requestLimit >= 0)
            request[0] = '\0';
        return PLM_E_NOT_FOUND;
    }
    c->rules(group, course, text, request, requestLimit);
    return 0;
}

} // extern "C"
