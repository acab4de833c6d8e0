// TTimer: a timer of the window thread over QTimer. OnTimer is raised every
// Interval milliseconds while Enabled; an error escaping it is shown by the
// application's handler. Defaults: Interval 100 ms, not enabled, Tag 0.
#pragma once

#include "Events.h"

#include <memory>

class QTimer;

class TTimer : public TObject {
public:
    TTimer();
    ~TTimer() override;

    int Interval() const;
    void SetInterval(int ms);    // keeps running when enabled
    bool Enabled() const;
    void SetEnabled(bool on);
    void Start() { SetEnabled(true); }
    void Stop() { SetEnabled(false); }
    bool Running() const { return Enabled(); }

    int Tag = 0;
    TNotifyEvent OnTimer;

private:
    std::unique_ptr<QTimer> m_timer;
};
