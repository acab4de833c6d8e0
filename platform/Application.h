// TApplication: the program's QApplication. An error that escapes an event
// handler reaches HandleException, which shows its message in an error box
// and lets the message loop go on, as the original platform did.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Shows the message of the current or given error in an error box.
void HandleException(const std::exception &e);
void HandleException(std::exception_ptr e);

// Runs fn; an error escaping it goes to HandleException instead of further
// up. Used where our code is entered from outside an event (timers, hand-offs
// from the link thread).
void SafeCall(const std::function<void()> &fn);
