#include "Threads.h"

#include "Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

struct Posted {
    std::function<void()> method;
    bool done = false;
};

std::mutex g_mutex;
std::condition_variable g_doneCv;    // workers wait here for their call
std::condition_variable g_postedCv;  // the window thread waits here for calls or ends
std::deque<Posted *> g_queue;
std::thread::id g_windowThread;
bool g_windowThreadKnown = false;
int g_handOffDepth = 0;   // window thread only

const QEvent::Type SyncEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives in the window thread and runs posted calls from its event loop.
class SyncDispatcher : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == SyncEventType) {
            CheckSynchronize(0);
            return true;
        }
        return QObject::event(e);
    }
};

QPointer<SyncDispatcher> g_dispatcher;

void noteWindowThread()
{
    std::lock_guard lock(g_mutex);
    if (!g_windowThreadKnown) {
        g_windowThread = std::this_thread::get_id();
        g_windowThreadKnown = true;
    }
}

void ensureDispatcher()
{
    // A QObject receives posted events in the thread that created it, so only the window thread
    // may create this one.
    if (!g_dispatcher && QCoreApplication::instance() && InWindowThread())
        g_dispatcher = new SyncDispatcher;   // freed with the process; lives in the window thread
}

void wakeWindowThread()
{
    // The condition variable reaches a window thread blocked in CheckSynchronize, the event one
    // that is in its event loop.
    g_postedCv.notify_all();
    if (QCoreApplication::instance() && g_dispatcher)
        QCoreApplication::postEvent(g_dispatcher.data(), new QEvent(SyncEventType));
}

} // namespace

bool InHandOff()
{
    return g_handOffDepth > 0 && InWindowThread();
}

bool InWindowThread()
{
    std::lock_guard lock(g_mutex);
    return !g_windowThreadKnown || g_windowThread == std::this_thread::get_id();
}

TThread::TThread(bool createSuspended)
{
    noteWindowThread();
    ensureDispatcher();
    if (!createSuspended)
        Resume();
}

TThread::~TThread()
{
    // The derived destructor has already ended the thread; this is the last
    // safety net for a class that did not.
    TerminateAndWait();
}

void TThread::Resume()
{
    if (m_started)
        return;
    m_started = true;
    m_thread = std::thread([this] { run(); });
}

void TThread::run()
{
    try {
        Execute();
    } catch (...) {
        // An exception leaving the thread function would end the process, so it is kept for
        // FatalException.
        m_fatal = std::current_exception();
    }
    {
        std::lock_guard lock(g_mutex);
        m_finished.store(true);
    }
    g_postedCv.notify_all();
}

void TThread::WaitFor()
{
    if (!m_started)
        return;
    // A thread cannot join itself.
    if (m_thread.get_id() == std::this_thread::get_id())
        return;
    // The end may be signalled between this test and the wait inside; the 50 ms limit then bounds
    // the delay.
    while (!m_finished.load())
        CheckSynchronize(50);
    if (m_thread.joinable())
        m_thread.join();
}

void TThread::TerminateAndWait()
{
    Terminate();
    WaitFor();
}

void TThread::Synchronize(const std::function<void()> &method)
{
    if (InWindowThread()) {
        SafeCall(method);
        return;
    }
    Posted item;
    item.method = method;
    std::unique_lock lock(g_mutex);
    g_queue.push_back(&item);
    lock.unlock();
    wakeWindowThread();
    lock.lock();
    g_doneCv.wait(lock, [&] { return item.done; });
}

bool CheckSynchronize(int timeoutMs)
{
    std::unique_lock lock(g_mutex);
    if (g_queue.empty() && timeoutMs > 0)
        g_postedCv.wait_for(lock, std::chrono::milliseconds(timeoutMs));
    bool ran = false;
    while (!g_queue.empty()) {
        Posted *item = g_queue.front();
        g_queue.pop_front();
        lock.unlock();
        ++g_handOffDepth;
        SafeCall(item->method);
        --g_handOffDepth;
        lock.lock();
        item->done = true;
        ran = true;
        g_doneCv.notify_all();
    }
    return ran;
}
