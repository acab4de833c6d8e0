// The program: start-up, the message loop and the end, in the order the
// units depend on one another.
#include "ClientThread.h"
#include "Dialogs.h"
#include "ExtIniFiles.h"
#include "FindCourse.h"
#include "HelpWindows.h"
#include "Main.h"
#include "Profiles.h"

#include "Application.h"

#include <QApplication>
#include <cstdio>
#include <exception>

namespace {

void unitsInit()
{
    ExtIniFilesInit();
    ProfilesInit();   // CurrentProfile, HomeDir
    FindCourseInit();   // the search history
}

void unitsExit()
{
    FindCourseExit();
    ProfilesExit();
}

int run(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Pelmaro Client"));
    unitsInit();
    int result = 0;
    {
        auto *form = new TFormMain();   // owned by itself: closing deletes it
        form->setAttribute(Qt::WA_DeleteOnClose);
        FormMain = form;
        form->OnEndWithoutClose = [](TObject *) { QCoreApplication::quit(); };
        SetHelpFile(HomeDir + QStringLiteral("plm.hlp"));
        form->show();
        result = app.exec();
        delete FormMain;   // still there when the loop was left some other way
        FreeClient();
    }
    ReleaseHelpWindow();
    SetHelpHandler(nullptr);
    unitsExit();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pelmaro: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "pelmaro: unexpected error\n");
        return 1;
    }
}
