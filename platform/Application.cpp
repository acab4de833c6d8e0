#include "Application.h"

#include "Dialogs.h"
#include "Errors.h"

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

void HandleException(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        ShowMessage(TMsgKind::Error, ex->Message());
    else
        ShowMessage(TMsgKind::Error, QString::fromUtf8(e.what()));
}

void HandleException(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        HandleException(ex);
    } catch (...) {
        ShowMessage(TMsgKind::Error, QStringLiteral("Unknown error."));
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
