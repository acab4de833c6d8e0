// TThread: a worker thread with a terminate flag, a wait for its end and a
// synchronous hand-off of calls to the window thread.
//
// Synchronize, called by the worker, posts the call to the window thread and
// blocks until it has run there (called in the window thread it runs at
// once). The window thread runs posted calls from its event loop and from
// CheckSynchronize; WaitFor keeps running them while it waits for the end,
// checking the end at least every 50 ms, so a worker inside Synchronize can
// never block its own end. An error escaping a handed-off call is shown by
// the application's handler; the worker goes on.
//
// A derived class must call TerminateAndWait() in its own destructor, before
// its members die; the base destructor only checks that the thread ended.
#pragma once

#include "Events.h"

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

class TThread : public TObject {
public:
    explicit TThread(bool createSuspended);
    ~TThread() override;
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;

    // Starts a thread created suspended (once; later calls do nothing).
    void Resume();
    void Terminate() { m_terminated.store(true); }
    bool Terminated() const { return m_terminated.load(); }
    bool Finished() const { return m_finished.load(); }
    // Waits in the window thread until Execute has returned, serving
    // hand-offs meanwhile. Returns at once when the thread never started.
    void WaitFor();
    void TerminateAndWait();

    // What escaped Execute, if anything.
    std::exception_ptr FatalException() const { return m_fatal; }

protected:
    virtual void Execute() = 0;
    void Synchronize(const std::function<void()> &method);

private:
    void run();

    std::thread m_thread;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    bool m_started = false;
    std::exception_ptr m_fatal;
};

// Runs the calls that workers have posted to the window thread. Waits up to
// timeoutMs for one to arrive (or for a thread to end) when none is there.
// Returns true when at least one call ran.
bool CheckSynchronize(int timeoutMs = 0);

// True in the window thread (the thread that created the first TThread, or
// that runs the application).
bool InWindowThread();

// True while the window thread runs a call that a worker handed off with
// Synchronize (the worker waits for it to return).
bool InHandOff();
