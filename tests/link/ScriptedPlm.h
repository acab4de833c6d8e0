// A protocol library whose answers the test scripts, for running the link
// thread deterministically. Every receive turn of the link thread begins with
// PlmBusy, which waits at a gate until the test lets one turn through, so a
// test counts turns exactly; the test serves the link's hand-offs while it
// waits for a turn to finish. The library records what was sent, connected
// and disconnected.
#pragma once

#include "ClientThread.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ScriptedPlm {
public:
    // What one receive turn sees: PlmBusy's answer, PlmReceive's result and
    // kind, and the library state afterwards (unchanged when not given).
    struct Turn {
        int32_t busy = 0;
        int32_t result = 0;
        int32_t kind = PLM_REPLY_NONE;
        std::optional<int32_t> stateAfter;
    };
    struct Course {
        std::optional<std::string> name;
        PlmCounter64 sent{0, 0}, received{0, 0};
        int32_t sendSpeed = 0, receiveSpeed = 0;
    };
    struct Group {
        std::string name;
        std::vector<Course> courses;
    };

    ScriptedPlm();    // becomes the library that table() calls
    ~ScriptedPlm();

    static const TPlmLibrary &table();

    // Lets n receive turns through, one by one, serving hand-offs, and returns
    // when the link thread waits at the gate again (each turn has ended).
    // False when a turn did not end within 5 s.
    [[nodiscard]] bool step(int n = 1);
    // Waits (serving hand-offs) until the link thread waits at the gate.
    [[nodiscard]] bool settle();
    // Lets one turn through without waiting for it.
    void release();
    // Every later turn goes through without waiting.
    void openGate();

    std::mutex m;
    std::condition_variable cv;

    // The script, guarded by m.
    int32_t state = 0;
    std::deque<Turn> turns;               // the next receive turns; idle when empty
    int32_t connectResult = 0;
    int32_t stateAfterConnect = 1;
    bool groupsAfterConnect = false;      // a group list is the next reply after a connect
    bool blockConnect = false;            // PlmConnect waits until it is cleared
    std::vector<Group> groups;
    std::string rulesText;                // PlmRules' text
    std::string rulesRequest = "RULES 0 0";
    std::string periodStart, periodEnd;
    int delayedSendMs = 0;                // how long sending a request other than "STAT" takes

    // What happened, guarded by m.
    int receiveTurns = 0;                 // turns through the gate
    bool atGate = false;
    bool inConnect = false;
    bool inDelayedSend = false;
    bool rulesWhileSending = false;       // PlmRules ran while a request was being sent
    std::vector<std::string> connects;    // "address:port/points" of each PlmConnect, read on return
    std::vector<std::string> sends;       // each request and the turn it went with: "STAT@3"
    int disconnects = 0;
    int destroys = 0;
    int periodCalls = 0;
    int rulesCalls = 0;
    PlmRect lastRect{};
    int32_t lastScale = 0;

private:
    bool m_gateOpen = false;
    int m_permits = 0;
    friend struct ScriptedEntries;
};
