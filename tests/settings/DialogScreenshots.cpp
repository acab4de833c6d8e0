// Shows the profile list and the profile editor with a few profiles and
// saves a picture of each: DialogScreenshots <list.png> <editor.png>
// [<editor grown by 150 x 100.png>].
// Run it under xvfb-run to look at the layouts.
#include "Application.h"
#include "Dialogs.h"
#include "ExtIniFiles.h"
#include "ProfileEdit.h"
#include "Profiles.h"
#include "StringLists.h"

#include <QFont>
#include <QPixmap>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    QTemporaryDir dir;
    ProfilesInit();
    HomeDir = dir.path() + u'/';
    const char *names[] = {"Office", "Home", "Branch office gateway"};
    for (int i = 0; i < 3; ++i) {
        TExtIniFile ini(ProfileFileName(11 + i));
        ini.WriteString("profile", "name", names[i]);
        ini.WriteBool("profile", "default", i == 0);
    }
    CurrentProfile->OpenProfile(12);
    {
        TFormProfiles list;
        list.show();
        QApplication::processEvents();
        list.grab().save(QString::fromLocal8Bit(argv[1]));
    }
    {
        TStringList profileNames;
        TFormProfile editor;
        editor.ProfileNames = &profileNames;
        editor.LoadFromFile(ProfileFileName(13));
        editor.show();
        QApplication::processEvents();
        editor.grab().save(QString::fromLocal8Bit(argv[2]));
        if (argc > 3) {
            editor.resize(editor.width() + 150, editor.height() + 100);
            QApplication::processEvents();
            editor.grab().save(QString::fromLocal8Bit(argv[3]));
        }
        editor.SetModalResult(mrCancel);
    }
    CurrentProfile->OpenProfile(-1);
    ProfilesExit();
    return 0;
}
