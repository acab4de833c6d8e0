/*
 * Builds the whole window in the constructor at fixed coordinates for a 560 x 360 client area,
 * feeding the drawn artwork to the controls through ReadBlock as stored blocks. SetBounds takes y
 * from the bottom edge, while Qt's setGeometry takes it from the top. Commands sent to the window
 * end up in one list that tests can read.
 */
#include "ControlsWindow.h"

#include "Aligns.h"
#include "Artwork.h"
#include "Bitmaps.h"

TControlsWindow::TControlsWindow()
{
    resize(560, 360);
    setWindowTitle("Window controls");
    setAutoFillBackground(true);

    ToolbarTop = new TToolbar(this, taTop);
    ToolbarTop->SetColor(clBtnFace);
    ToolbarTop->SetBounds(0, 360 - 34, 560, 34);
    ToolbarTop->SetSize(34);

    HideBar = new THideBar(ToolbarTop);
    HideBar->setGeometry(0, 0, 10, 34);
    HideBar->SetHint("Hide tool bar");

    const QStringList names = ToolIconNames();
    // Matched to the names by index, so both lists need the same order and length.
    const QStringList hints = {"Connect", "Disconnect", "Refresh", "Save", "Find",
                               "Search again", "Tile", "Cascade", "Help"};
    for (int i = 0; i < names.size(); ++i) {
        auto *b = new TAltSpeedButton(ToolbarTop);
        // A step of 25 leaves one pixel between buttons; from the fourth on, 6 more set them
        // apart: button 3 starts at 95.
        b->SetBounds(14 + i * 25 + (i >= 3 ? 6 : 0), 5, 24, 24);
        b->SetStyle(1);
        b->SetParentColor(true);
        b->ReadBlock("rnIcon", ToolIconBlock(names[i]));
        b->SetHint(hints[i]);
        b->Command = cmTestBase + i;
        Buttons.push_back(b);
    }
    Buttons[0]->SetGroupIndex(1);
    Buttons[1]->SetGroupIndex(1);
    Buttons[1]->SetDown(true);
    Buttons[2]->setEnabled(false);

    Bevel = new TBevel(ToolbarTop, bsBottomLine);
    Bevel->SetBounds(0, 0, 560, 2);
    SetAlign(Bevel, alBottom);

    AnimateBox = new TAnimateBox(ToolbarTop);
    AnimateBox->SetBounds(560 - 34, 1, 32, 32);
    AnimateBox->SetBevelStyle(1);
    AnimateBox->SetFrameSize({30, 30});
    // Frame size and count must agree with what BusyStrip draws.
    AnimateBox->SetFrameCount(8);
    AnimateBox->SetFullCycle(true);
    AnimateBox->ReadBlock("rnPicture", BusyStripBlock());
    AnimateBox->SetHint("Busy");

    GroupsSideBar = new TSideBar(this, "GroupsSideBar");
    GroupsSideBar->SetBounds(4, 4, 220, 360 - 34 - 8);
    GroupsSideBar->SetCaption(" Groups");
    GroupsSideBar->SetBorderStyle(1);
    GroupsSideBar->SetMinOpenTabHeight(170);
    GroupsSideBar->SetDefaultDrawing(false);
    // Captures the window, so the selected tab is looked up at each drawing. Subtracting from Top
    // moves down: a line height of 13 puts the texts 15, 30 and 45 below it.
    GroupsSideBar->OnDrawTab = [this](TObject *, const TRect &page, const TRect &, TCanvas &canvas) {
        canvas.FillRect(page, clWhite);
        canvas.SetPenColor(clBlack);
        canvas.SetBrushColor(clWhite);
        const int line = canvas.TextHeight();
        const QString name = GroupsSideBar->Tabs().Strings(GroupsSideBar->Select());
        canvas.TextOut(page.Left + 4, page.Top - line - 2, "Group: " + name);
        canvas.TextOut(page.Left + 4, page.Top - 2 * line - 4, "Sent: 1 204 Kb");
        canvas.TextOut(page.Left + 4, page.Top - 3 * line - 6, "Received: 88 Mb");
    };
    for (const char *g : {"Office", "Servers", "Guests", "Lab"})
        GroupsSideBar->Tabs().AddObject(g, GroupsSideBar->Tabs().Count());
    GroupsSideBar->SetSelect(1);

    BtnSave = new TAltBtn(this);
    BtnSave->SetBounds(250, 200, 110, 30);
    BtnSave->SetCaption("~Save");
    BtnSave->ReadBlock("rnIcon", ToolIconBlock("save"));
    // Differs from the tool bar's save code, base + 3, so the record tells them apart.
    BtnSave->Command = cmTestBase + 20;

    BtnSaveDisabled = new TAltBtn(this);
    BtnSaveDisabled->SetBounds(250, 160, 110, 30);
    BtnSaveDisabled->SetCaption("~Save");
    BtnSaveDisabled->ReadBlock("rnIcon", ToolIconBlock("save"));
    BtnSaveDisabled->setEnabled(false);
}

void TControlsWindow::CommandMessage(int Command, intptr_t)
{
    // Repeats are kept, in order of arrival.
    Commands.push_back(Command);
}
