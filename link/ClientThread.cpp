/*
 * Runs the link as a loop on its own thread that makes one turn at a time: a connect turn when
 * LinkState is 1, otherwise a receive turn that polls the library and turns the kind of reply into
 * an event. The window thread steers it through atomics and a request handed over by pointer, and
 * reads figures straight from the library through the same handle. Rules take a detour: GetRules
 * may leave a request text in PendingRequest, which idle receive turns count down to and then
 * send. Events from the loop block it until the window thread has served them.
 */
#include "ClientThread.h"

#include "ClientConstants.h"
#include "Texts.h"

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

TClient *Client = nullptr;

// Points and rectangles go to the library as they are.
static_assert(sizeof(TPoint) == sizeof(PlmPoint) && offsetof(TPoint, X) == offsetof(PlmPoint, X)
              && offsetof(TPoint, Y) == offsetof(PlmPoint, Y));

namespace {

constexpr int RequestLimit = 64;          // characters of PendingRequest, NUL not counted
// GetRules resets the count to 0; six idle turns raise it to 6, and the seventh finds 6 and sends.
constexpr int IdleTurnsBeforeRequest = 6; // the request goes with the turn after the sixth

// Bottom goes second and Top fourth: Left 0, Top 10, Right 100, Bottom 60 becomes {0, 60, 100,
// 10}.
PlmRect plmRect(const TRect &r) { return PlmRect{r.Left, r.Bottom, r.Right, r.Top}; }
// No copy is made, so the library writes into the caller's own array; this relies on the layout
// asserted above.
PlmPoint *plmPoints(TPoint *points) { return reinterpret_cast<PlmPoint *>(points); }
QString libraryName(const char *text) { return CutText(FromUtf8Buffer(text)); }

} // namespace

const TPlmLibrary &PlmLibrary()
{
    // The entries are matched to the members of TPlmLibrary by position, so both lists must keep
    // the same order; two functions of equal signature could be swapped without a compile error.
    static const TPlmLibrary library{
        &::PlmCreate,     &::PlmDestroy,       &::PlmConnect,     &::PlmDisconnect,
        &::PlmState,      &::PlmSend,          &::PlmReceive,     &::PlmGroupCount,
        &::PlmGroup,      &::PlmCourse,        &::PlmGroupSpeed,  &::PlmGraphSetup,
        &::PlmCourseGraph, &::PlmBusy,         &::PlmGroupGraph,  &::PlmGraphPhase,
        &::PlmGroupPeak,  &::PlmPeriod,        &::PlmGroupSent,   &::PlmGroupReceived,
        &::PlmRules,
    };
    return library;
}

TClient::TClient() : TClient(PlmLibrary()) {}

TClient::TClient(const TPlmLibrary &library) : TThread(true), m_plm(library)
{
    // The handle and the request buffer must exist before Resume, since the first turn of Execute
    // already uses the handle.
    LinkHandle = m_plm.PlmCreate();
    PendingRequest = std::make_unique<char[]>(RequestLimit + 1);   // zeroed: empty text
    Resume();
}

TClient::~TClient()
{
    Terminate();
    // A connect under way (a name lookup, a server that does not answer) is
    // cancelled rather than waited for; one that starts meanwhile sees the
    // terminate flag, or the next look cancels it.
    while (!Finished()) {
        if (m_connecting.load())
            m_plm.PlmDisconnect(LinkHandle);
        // The link thread may be blocked in Synchronize, waiting for this very thread. Serving its
        // hand-offs here lets it reach the end of its loop; a bare WaitFor would deadlock.
        CheckSynchronize(50);
    }
    WaitFor();
    // Only after the thread has ended, because until then a turn may still be using the handle.
    m_plm.PlmDestroy(LinkHandle);
    delete m_connectRequest.exchange(nullptr);
    if (Client == this)
        Client = nullptr;
}

std::unique_ptr<TClient::ConnectRequest> TClient::connectRequest() const
{
    auto request = std::make_unique<ConnectRequest>();
    // A std::string must not be built from a null pointer, so an address never set becomes an
    // empty one.
    request->address = ServerAddress ? ServerAddress.get() : "";
    request->port = ServerPort;
    request->pointCount = PointCount;
    return request;
}

void TClient::Connect()
{
    // A request the link thread has not taken yet is replaced.
    delete m_connectRequest.exchange(connectRequest().release());
    // Stored after the request is in place, so a link thread that sees 1 also finds the request.
    LinkState.store(1);
}

void TClient::Disconnect()
{
    if (m_plm.PlmState(LinkHandle) == 0)
        return;
    m_plm.PlmDisconnect(LinkHandle);
    raiseInWindowThread(OnDisconnected);
}

void TClient::RequestStatistics()
{
    m_plm.PlmSend(LinkHandle, StatisticsRequest);
}

void TClient::ReportError()
{
    if (m_plm.PlmState(LinkHandle) == 0)
        return;
    // Copied before the hand-off, so the handler gets the code of this failure as a plain value.
    const int32_t code = LastResult;
    Synchronize([this, code] { Raise(OnError, this, code); });
}

void TClient::raiseInWindowThread(const TNotifyEvent &event)
{
    // The handler is looked at in the window thread, which is the only one
    // that sets handlers.
    Synchronize([this, &event] { Raise(event, this); });
}

void TClient::Execute()
{
    while (!Terminated()) {
        const int32_t state = LinkState.load();
        if (state == 1)
            connectTurn();
        else if (state != 0)
            LinkState.store(0);
        else
            receiveTurn();
    }
    LinkState.store(2);
}

void TClient::connectTurn()
{
    if (m_plm.PlmState(LinkHandle) == 0) {
        raiseInWindowThread(OnConnecting);
        raiseInWindowThread(OnBusy);
        std::unique_ptr<ConnectRequest> request(m_connectRequest.exchange(nullptr));
        if (!request)   // LinkState was set to 1 without Connect
            request = connectRequest();
        // Raised before the terminate flag is tested: either the test sees the flag and skips the
        // connect, or the destructor sees m_connecting and cancels it.
        m_connecting.store(true);
        if (!Terminated())
            LastResult = m_plm.PlmConnect(LinkHandle, request->address.c_str(), request->port,
                                          request->pointCount);
        m_connecting.store(false);
        raiseInWindowThread(OnDone);
        if (LastResult < 0) {
            // ReportError comes first because it stays silent once the library reports no
            // connection, which is what Disconnect brings about.
            ReportError();
            Disconnect();
        }
        // A delayed request armed before this connect is dropped, not sent over the new
        // connection.
        IdleTurns.store(0);
        RetryArmed.store(false);
    }
    LinkState.store(0);
}

void TClient::receiveTurn()
{
    if (m_plm.PlmBusy(LinkHandle) != 0) {
        raiseInWindowThread(OnTransmitting);
        raiseInWindowThread(OnBusy);
    }
    // Preset so that a receive that stores no kind counts as an idle turn.
    int32_t kind = PLM_REPLY_NONE;
    LastResult = m_plm.PlmReceive(LinkHandle, &kind);
    if (LastResult < 0) {
        ReportError();
        Disconnect();
        return;
    }
    switch (kind) {
    case PLM_REPLY_GROUPS:
        raiseInWindowThread(OnGroups);
        break;
    case PLM_REPLY_STATISTICS:
        raiseInWindowThread(OnStatistics);
        break;
    case PLM_REPLY_RULES:
        raiseInWindowThread(OnRules);
        break;
    default:
        idleTurn();
        // Keeps an idle loop from spinning. Turns that brought a reply skip the pause, so waiting
        // replies follow one another without delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    raiseInWindowThread(OnDone);
}

void TClient::idleTurn()
{
    if (!RetryArmed.load())
        return;
    if (IdleTurns.load() != IdleTurnsBeforeRequest) {
        // One step: a GetRules that re-arms (IdleTurns := 0) meanwhile is
        // not overwritten by the old count plus one.
        IdleTurns.fetch_add(1);
        return;
    }
    // Set before RetryArmed is claimed, while GetRules clears RetryArmed before it looks at this
    // flag. So either the exchange finds false and nothing is sent, or GetRules sees the flag and
    // waits.
    m_sendingRequest.store(true);
    if (RetryArmed.exchange(false)) {
        IdleTurns.store(0);
        m_plm.PlmSend(LinkHandle, PendingRequest.get());
    }
    m_sendingRequest.store(false);
}

int32_t TClient::GroupCount() const
{
    return m_plm.PlmGroupCount(LinkHandle);
}

QString TClient::GroupName(int32_t Group) const
{
    int32_t count = 0;
    return libraryName(m_plm.PlmGroup(LinkHandle, Group, &count));
}

int32_t TClient::CourseCount(int32_t Group) const
{
    // Stays 0 if the library stores no count.
    int32_t count = 0;
    m_plm.PlmGroup(LinkHandle, Group, &count);
    return count;
}

const char *TClient::readCourse(int32_t Group, int32_t Course, TCourseRecord &Rec) const
{
    PlmCounter64 sent{0, 0}, received{0, 0};
    int32_t sendSpeed = 0, receiveSpeed = 0;
    const char *name = m_plm.PlmCourse(LinkHandle, Group, Course, &sent, &received, &sendSpeed,
                                       &receiveSpeed);
    if (name == nullptr) {
        Rec.Sent = Rec.Received = Counter64{};
        Rec.SendSpeed = Rec.ReceiveSpeed = 0;
        return nullptr;
    }
    Rec.Sent = std::bit_cast<Counter64>(sent);
    Rec.Received = std::bit_cast<Counter64>(received);
    Rec.SendSpeed = sendSpeed;
    Rec.ReceiveSpeed = receiveSpeed;
    return name;
}

TCourseRecord TClient::courseFigures(int32_t Group, int32_t Course) const
{
    TCourseRecord rec;
    readCourse(Group, Course, rec);
    return rec;
}

QString TClient::CourseName(int32_t Group, int32_t Course) const
{
    TCourseRecord rec;
    GetCourse(Group, Course, rec);
    return rec.Name;
}

Counter64 TClient::CourseSent(int32_t Group, int32_t Course) const
{
    return courseFigures(Group, Course).Sent;
}

Counter64 TClient::CourseReceived(int32_t Group, int32_t Course) const
{
    return courseFigures(Group, Course).Received;
}

int32_t TClient::CourseSendSpeed(int32_t Group, int32_t Course) const
{
    return courseFigures(Group, Course).SendSpeed;
}

int32_t TClient::CourseReceiveSpeed(int32_t Group, int32_t Course) const
{
    return courseFigures(Group, Course).ReceiveSpeed;
}

// One library call fills the whole row, whereas the single getters above make one call for each
// value.
void TClient::GetCourse(int32_t Group, int32_t Course, TCourseRecord &Rec) const
{
    const char *name = readCourse(Group, Course, Rec);
    Rec.Name = name ? libraryName(name) : QString();
}

int32_t TClient::GroupSpeed(int32_t Group) const
{
    return m_plm.PlmGroupSpeed(LinkHandle, Group);
}

Counter64 TClient::GroupSent(int32_t Group) const
{
    PlmCounter64 sent{0, 0};
    m_plm.PlmGroupSent(LinkHandle, Group, &sent);
    return std::bit_cast<Counter64>(sent);
}

Counter64 TClient::GroupReceived(int32_t Group) const
{
    PlmCounter64 received{0, 0};
    m_plm.PlmGroupReceived(LinkHandle, Group, &received);
    return std::bit_cast<Counter64>(received);
}

int32_t TClient::GraphSetup(const TRect &Rect, TPoint *Points) const
{
    const PlmRect rect = plmRect(Rect);
    return m_plm.PlmGraphSetup(LinkHandle, &rect, ScaleSeconds, plmPoints(Points));
}

int32_t TClient::CourseGraph(int32_t Group, int32_t Course, int32_t Kind, const TRect &Rect,
                             TPoint *Points) const
{
    const PlmRect rect = plmRect(Rect);
    return m_plm.PlmCourseGraph(LinkHandle, Group, Course, Kind, &rect, plmPoints(Points));
}

int32_t TClient::GroupGraph(int32_t Group, const TRect &Rect, TPoint *Points) const
{
    const PlmRect rect = plmRect(Rect);
    return m_plm.PlmGroupGraph(LinkHandle, Group, &rect, plmPoints(Points));
}

int32_t TClient::GroupPeak(int32_t Group) const
{
    return m_plm.PlmGroupPeak(LinkHandle, Group);
}

int32_t TClient::GraphPhase() const
{
    return m_plm.PlmGraphPhase(LinkHandle);
}

void TClient::period(char *start, char *end) const
{
    // Both texts are emptied first, so they are terminated even if the library writes nothing.
    // Each buffer must hold PLM_PERIOD_SIZE characters.
    start[0] = end[0] = '\0';
    m_plm.PlmPeriod(LinkHandle, start, end);
}

QString TClient::PeriodStart() const
{
    char start[PLM_PERIOD_SIZE], end[PLM_PERIOD_SIZE];
    period(start, end);
    return FromUtf8Buffer(start, sizeof start);
}

QString TClient::PeriodEnd() const
{
    char start[PLM_PERIOD_SIZE], end[PLM_PERIOD_SIZE];
    period(start, end);
    return FromUtf8Buffer(end, sizeof end);
}

bool TClient::GetRules(int32_t Group, int32_t Course, TStringList &Lines)
{
    if (m_plm.PlmState(LinkHandle) == 0)
        return false;
    // Withdraws a request still waiting from an earlier call, perhaps for another course, before
    // its buffer is reused.
    RetryArmed.store(false);
    // A delayed request being sent right now is not overwritten under the
    // library's feet; the send is short.
    while (m_sendingRequest.load())
        std::this_thread::yield();

    const auto text = std::make_unique<char[]>(PLM_RULES_TEXT_SIZE);   // zeroed: empty text
    m_plm.PlmRules(LinkHandle, Group, Course, text.get(), PendingRequest.get(), RequestLimit);
    // The buffer has 65 characters, so index 64 is its last; the text is terminated even if the
    // library fills all 64.
    PendingRequest[RequestLimit] = '\0';
    // An empty text without a request is the text of a course that has no
    // rules: shown like any other.
    if (text[0] != '\0' || PendingRequest[0] == '\0') {
        RetryArmed.store(false);
        Lines.BeginUpdate();
        Lines.Clear();
        Lines.SetText(FromUtf8Buffer(text.get(), PLM_RULES_TEXT_SIZE));
        Lines.EndUpdate();
        return true;
    }
    // The count is reset before arming. In the other order the link thread could find the request
    // armed with an old count of 6 and send it at once.
    IdleTurns.store(0);
    RetryArmed.store(true);
    return false;
}

int32_t TClient::ConnectionState() const
{
    return m_plm.PlmState(LinkHandle);
}

void TClient::SetServerAddress(const QString &Address)
{
    const QByteArray utf8 = Address.toUtf8();
    // One byte more than the text, zeroed by make_unique, supplies the closing NUL. A connect
    // already requested keeps its own copy of the old address.
    auto copy = std::make_unique<char[]>(std::size_t(utf8.size()) + 1);
    std::memcpy(copy.get(), utf8.constData(), std::size_t(utf8.size()));
    ServerAddress = std::move(copy);
}
