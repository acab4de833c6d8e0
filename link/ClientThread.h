// TClient: the program's only path to the traffic server. It owns one
// connection object of the protocol library and runs the link thread, which
// connects when Connect asked for it and otherwise polls the library for
// replies. The program holds exactly one, in the global Client.
//
// Nine events, each raised only when set, with the TClient as Sender and
// always in the window thread: the link thread hands each one over and waits
// until its handler has returned. Around a connect: OnConnecting, OnBusy,
// OnDone, and on failure OnError and OnDisconnected, the last two only while
// the library still reports a connection. Around a reply: OnTransmitting and
// OnBusy when a transfer was in progress, the reply's event, OnDone.
// Disconnect without a connection raises nothing.
//
// The read operations, Connect, Disconnect, RequestStatistics and
// SetServerAddress are called from the window thread only.
#pragma once

#include "Counters64.h"
#include "Geometry.h"
#include "Plm.h"
#include "StringLists.h"
#include "Threads.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The protocol library's entry points. TClient calls the library only through
// such a table, so the library it talks to can be exchanged (tests run the
// link against a scripted one).
struct TPlmLibrary {
    decltype(&::PlmCreate) PlmCreate;
    decltype(&::PlmDestroy) PlmDestroy;
    decltype(&::PlmConnect) PlmConnect;
    decltype(&::PlmDisconnect) PlmDisconnect;
    decltype(&::PlmState) PlmState;
    decltype(&::PlmSend) PlmSend;
    decltype(&::PlmReceive) PlmReceive;
    decltype(&::PlmGroupCount) PlmGroupCount;
    decltype(&::PlmGroup) PlmGroup;
    decltype(&::PlmCourse) PlmCourse;
    decltype(&::PlmGroupSpeed) PlmGroupSpeed;
    decltype(&::PlmGraphSetup) PlmGraphSetup;
    decltype(&::PlmCourseGraph) PlmCourseGraph;
    decltype(&::PlmBusy) PlmBusy;
    decltype(&::PlmGroupGraph) PlmGroupGraph;
    decltype(&::PlmGraphPhase) PlmGraphPhase;
    decltype(&::PlmGroupPeak) PlmGroupPeak;
    decltype(&::PlmPeriod) PlmPeriod;
    decltype(&::PlmGroupSent) PlmGroupSent;
    decltype(&::PlmGroupReceived) PlmGroupReceived;
    decltype(&::PlmRules) PlmRules;
};

// The real libplm.
const TPlmLibrary &PlmLibrary();

// One course as a row of a group table; all zero for a course that does not
// exist.
struct TCourseRecord {
    QString Name;   // at most 255 characters
    Counter64 Sent;
    Counter64 Received;
    int32_t SendSpeed = 0;      // bytes per second; negative: no data
    int32_t ReceiveSpeed = 0;
};

using TClientErrorEvent = std::function<void(TObject *Sender, int32_t Code)>;

class TClient : public TThread {
public:
    // Talks to libplm. The thread starts polling at once, before any
    // connection is asked for.
    TClient();
    // Talks to the given library, which must outlive the link.
    explicit TClient(const TPlmLibrary &library);
    // Ends the thread (serving hand-offs while it waits) and destroys the
    // library's connection object. Does not disconnect, except that a
    // connect under way is cancelled.
    ~TClient() override;

    // Asks the link thread for a connection to ServerAddress, ServerPort with
    // PointCount graph samples, as they are now; returns at once. Nothing
    // happens while the library reports a connection.
    void Connect();
    void Disconnect();
    void RequestStatistics();

    int32_t GroupCount() const;
    QString GroupName(int32_t Group) const;
    int32_t CourseCount(int32_t Group) const;
    // A course that does not exist has an empty name and zero figures.
    QString CourseName(int32_t Group, int32_t Course) const;
    Counter64 CourseSent(int32_t Group, int32_t Course) const;
    Counter64 CourseReceived(int32_t Group, int32_t Course) const;
    int32_t CourseSendSpeed(int32_t Group, int32_t Course) const;
    int32_t CourseReceiveSpeed(int32_t Group, int32_t Course) const;
    void GetCourse(int32_t Group, int32_t Course, TCourseRecord &Rec) const;
    int32_t GroupSpeed(int32_t Group) const;
    Counter64 GroupSent(int32_t Group) const;
    Counter64 GroupReceived(int32_t Group) const;
    // Points is where the library may write up to PointCount points.
    int32_t GraphSetup(const TRect &Rect, TPoint *Points) const;
    int32_t CourseGraph(int32_t Group, int32_t Course, int32_t Kind, const TRect &Rect,
                        TPoint *Points) const;
    int32_t GroupGraph(int32_t Group, const TRect &Rect, TPoint *Points) const;
    int32_t GroupPeak(int32_t Group) const;
    int32_t GraphPhase() const;
    QString PeriodStart() const;
    QString PeriodEnd() const;
    // True with the rules text in Lines (empty for a course without rules).
    // False while not connected, and false with Lines untouched while the
    // server has not sent the text yet: the link then sends the library's
    // request for it after seven idle turns.
    bool GetRules(int32_t Group, int32_t Course, TStringList &Lines);
    int32_t ConnectionState() const;
    void SetServerAddress(const QString &Address);

    PlmHandle LinkHandle = 0;
    // 0 receive loop, 1 a connection is requested, 2 the thread has ended.
    std::atomic<int32_t> LinkState{0};
    int32_t LastResult = 0;   // link thread's own; OnError passes it on
    int32_t PointCount = 0;
    std::unique_ptr<char[]> PendingRequest;   // 64 characters + NUL
    std::atomic<int32_t> IdleTurns{0};
    std::atomic<bool> RetryArmed{false};
    std::unique_ptr<char[]> ServerAddress;    // NUL-terminated UTF-8, or nil
    uint16_t ServerPort = 0;
    int32_t ScaleSeconds = 0;

    TNotifyEvent OnConnecting;
    TNotifyEvent OnDisconnected;
    TClientErrorEvent OnError;
    TNotifyEvent OnTransmitting;
    TNotifyEvent OnStatistics;
    TNotifyEvent OnGroups;
    TNotifyEvent OnRules;
    TNotifyEvent OnBusy;
    TNotifyEvent OnDone;

protected:
    void Execute() override;

private:
    void ReportError();
    void connectTurn();
    void receiveTurn();
    void idleTurn();
    void raiseInWindowThread(const TNotifyEvent &event);
    // One library read of a course: its figures into Rec (all zero for a
    // course that does not exist, whose name is then nil), Rec's name left
    // as it is; the library's name is the result, valid until the next call.
    const char *readCourse(int32_t Group, int32_t Course, TCourseRecord &Rec) const;
    // The figures alone: the name is not converted.
    TCourseRecord courseFigures(int32_t Group, int32_t Course) const;
    void period(char *start, char *end) const;

    const TPlmLibrary &m_plm;
    // What the next connect works on: copied by Connect in the window
    // thread and handed over whole to the link thread, which frees it, so a
    // running connect never sees the address, port or point count change.
    struct ConnectRequest {
        std::string address;
        uint16_t port = 0;
        int32_t pointCount = 0;
    };
    std::unique_ptr<ConnectRequest> connectRequest() const;
    std::atomic<ConnectRequest *> m_connectRequest{nullptr};
    // Set by the link thread while it sends the delayed request, so that
    // GetRules does not let the library overwrite a text being sent.
    std::atomic<bool> m_sendingRequest{false};
    // Set by the link thread around PlmConnect, so that freeing the link
    // cancels a connect under way instead of waiting for its timeout.
    std::atomic<bool> m_connecting{false};
};

// The one link of the program; nil before the main window creates it and
// after it is freed.
extern TClient *Client;
