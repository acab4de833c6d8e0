// What the stored window state needs of a docking tool bar: where it is
// (docked in a docking frame of the main window, floating in its own
// window, or neither), the side it docks to, and the window that holds it
// now. Setting DockingState or ToolbarAlign moves the tool bar; the window
// that holds it afterwards is its Container.
#pragma once

#include "Toolbars.h"   // ToolbarAlign takes the tool bar alignments: taLeft, taRight, taBottom

class QWidget;

// DockingState values.
constexpr int dsHidden = 0;     // neither docked nor shown
constexpr int dsDocked = 1;
constexpr int dsFloating = 2;

class DockingToolbarInterface {
public:
    virtual ~DockingToolbarInterface() = default;
    virtual int DockingState() const = 0;
    virtual void SetDockingState(int state) = 0;
    virtual int ToolbarAlign() const = 0;
    virtual void SetToolbarAlign(int align) = 0;
    // The docking frame while docked, the floating window otherwise.
    virtual QWidget *Container() const = 0;
};
