// The main of every test program: a QApplication on the offscreen platform
// (unless the caller chose another), the fonts of fonts-dejavu-core, then
// GoogleTest. A box or modal dialog that no test expected fails the running
// test instead of waiting for an answer nobody gives.
#include "Application.h"
#include "Dialogs.h"

#include <QDialog>
#include <QFont>
#include <gtest/gtest.h>

namespace {

class UnexpectedDialogs : public TDialogSeam {
public:
    int MessageBox(TMsgKind, const QString &title, const QString &text) override
    {
        ADD_FAILURE() << "unexpected message box: " << title.toStdString() << ": " << text.toStdString();
        return mrNo;
    }
    void Modal(QDialog *dialog) override
    {
        ADD_FAILURE() << "unexpected modal dialog: " << dialog->windowTitle().toStdString();
        dialog->reject();
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    QFont font("DejaVu Sans", 9);
    QApplication::setFont(font);
    UnexpectedDialogs unexpected;
    SetDialogSeam(&unexpected);
    const int rc = RUN_ALL_TESTS();
    SetDialogSeam(nullptr);
    return rc;
}
