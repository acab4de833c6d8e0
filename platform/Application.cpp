#include "Application.h"

#include "Dialogs.h"
#include "Errors.h"

#include <cstdio>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return true;
    }
}

namespace {

// Shown in an error box, and written to standard error, where a log or a
// test driving the program from outside sees it.
void showError(const QString &message)
{
    std::fprintf(stderr, "pelmaro: uncaught error: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    ShowMessage(TMsgKind::Error, message);
}

} // namespace

void HandleException(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        showError(ex->Message());
    else
        showError(QString::fromUtf8(e.what()));
}

void HandleException(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        HandleException(ex);
    } catch (...) {
        showError(QStringLiteral("Unknown error."));
    }
}

void SafeCall(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        HandleException(std::current_exception());
    }
}
