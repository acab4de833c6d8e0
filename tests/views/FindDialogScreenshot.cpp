// Shows the find dialog with a short history and saves a picture of it:
// FindDialogScreenshot <find.png>. Run it under xvfb-run to look at the
// layout.
#include "Application.h"
#include "DialogCommands.h"
#include "FindCourse.h"
#include "StringLists.h"

#include <QFont>
#include <QPixmap>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    FindCourseInit();
    SearchHistory->Add("gateway");
    SearchHistory->Add("printer");
    {
        TSearchParams params{"mail", sfForward | sfAllGroups};
        TFormFind dialog;
        dialog.SetParams(params);
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(QString::fromLocal8Bit(argv[1]));
        dialog.SetModalResult(cmCancel);
    }
    FindCourseExit();
    return 0;
}
