// Shows the "EditMask Editor" with a few sample masks, the first chosen, and
// saves a picture of it (run under xvfb-run):
//   mask_editor_shot OUTPUT.png
#include "Application.h"
#include "Dialogs.h"
#include "ListBoxes.h"
#include "MaskEditors.h"

#include <QFile>
#include <QFont>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Lets the missing default masks file pass without a box.
class QuietSeam : public TDialogSeam {
public:
    int MessageBox(TMsgKind, const QString &, const QString &) override { return mrOk; }
};

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/mask-editor.png");
    QTemporaryDir dir;
    const QString masks = dir.filePath(QStringLiteral("Sample.msk"));
    QFile f(masks);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write("Date;311299;!99/99/00;0;_\n"
            "Time;1230;!90:00;1;_\n"
            "Phone;0891234567;(999) 000-0000;0;_\n"
            "Postal code;D80331;>L-00000;0;_\n");
    f.close();

    QuietSeam seam;
    SetDialogSeam(&seam);
    TMaskEditMaskPropEditDialog dialog;
    dialog.SetupDlg();
    SetDialogSeam(nullptr);
    dialog.LoadMask(masks);
    dialog.ListBox->SetItemIndex(0);
    dialog.show();
    QTest::qWait(200);
    return dialog.grab().save(out) ? 0 : 1;
}
