// The test window with the four controls as the main window holds them: a
// top tool bar 34 pixels high with the hide bar at its left end, nine flat
// tool bar buttons (group 1: connect and disconnect, disconnect down; refresh
// disabled), a bevel line and the animation box at its right end; below it
// the groups side bar, and a page of icon buttons. Commands that reach the
// window are recorded.
#pragma once

#include "AltButtons.h"
#include "AnimateBoxes.h"
#include "Bevels.h"
#include "Commands.h"
#include "HideBars.h"
#include "SideBars.h"
#include "Toolbars.h"

#include <QWidget>
#include <vector>

class TControlsWindow : public QWidget, public TCommandTarget {
    Q_OBJECT
public:
    TControlsWindow();

    void CommandMessage(int Command, intptr_t Param) override;
    std::vector<int> Commands;

    TToolbar *ToolbarTop;
    THideBar *HideBar;
    std::vector<TAltSpeedButton *> Buttons;   // in tool bar order
    TBevel *Bevel;
    TAnimateBox *AnimateBox;
    TSideBar *GroupsSideBar;
    TAltBtn *BtnSave;
    TAltBtn *BtnSaveDisabled;
};

// Tool bar command codes of the test window.
constexpr int cmTestBase = 0x9100;
