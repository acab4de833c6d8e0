// For tests that need the program's real message boxes (a real box takes the
// focus, the seam's does not): while it exists, the dialog seam is off, and
// the first real box that comes up is answered by a click on its OK button
// as soon as Ready() holds, or after a generous while when it never does.
// It notes the box's text and owner and whether Ready() held.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class TDialogSeam;
class QMessageBox;
class QWidget;

class RealBoxAnswer {
public:
    explicit RealBoxAnswer(std::function<bool()> Ready);
    ~RealBoxAnswer();
    RealBoxAnswer(const RealBoxAnswer &) = delete;
    RealBoxAnswer &operator=(const RealBoxAnswer &) = delete;

    bool Answered = false;
    bool ReadyWhileShown = false;
    QString Text;
    QPointer<QWidget> Owner;
    QPointer<QMessageBox> Box;   // the box answered, while it exists

private:
    std::function<bool()> m_ready;
    QTimer m_timer;
    int m_turns = 0;
    TDialogSeam *m_previous;
};
