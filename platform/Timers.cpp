/*
 * Wraps a QTimer, which holds the interval and the running state, and passes its timeout through
 * SafeCall to OnTimer.
 */
#include "Timers.h"

#include "Application.h"

#include <QTimer>

TTimer::TTimer() : m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(100);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        SafeCall([this] { Raise(OnTimer, this); });
    });
}

TTimer::~TTimer() = default;

int TTimer::Interval() const
{
    return m_timer->interval();
}

void TTimer::SetInterval(int ms)
{
    m_timer->setInterval(ms < 0 ? 0 : ms);
}

bool TTimer::Enabled() const
{
    return m_timer->isActive();
}

void TTimer::SetEnabled(bool on)
{
    // Starting an active QTimer would begin its interval anew, so enabling twice leaves the
    // pending tick alone.
    if (on && !m_timer->isActive())
        m_timer->start();
    else if (!on)
        m_timer->stop();
}
