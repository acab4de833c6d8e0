// Shows the column editor on the group window's columns with the second line
// focused and saves a picture of it: ColumnEditorScreenshot <editor.png>.
// Run it under xvfb-run to look at the layout.
#include "Application.h"
#include "DataGridColumnEditor.h"
#include "DataGrids.h"
#include "DialogCommands.h"
#include "ListBoxes.h"

#include <QFont>
#include <QPixmap>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    TApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    TDGColumns columns;
    for (const char *text : {"Course", "Send", "Send ratio", "Receive", "Receive ratio", "Load"})
        columns.Add()->SetText(QString::fromLatin1(text));
    columns.Column(1)->SetAlignment(taRightJustify);
    columns.Column(5)->CanBeSorted = false;
    TDGColumnEditor editor;
    editor.LoadColumnList(columns);
    editor.show();
    editor.ListBox->SetItemIndex(1);
    QApplication::processEvents();
    editor.grab().save(QString::fromLocal8Bit(argv[1]));
    editor.SetModalResult(cmCancel);
    return 0;
}
