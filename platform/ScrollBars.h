// TScrollBar: the platform's scroll bar control over QScrollBar. Position
// stays within Min..Max; OnChange is raised whenever the position changes
// (by the user or by code), never when it is set to the value it has.
// Owned by its Qt parent.
#pragma once

#include "Events.h"
#include "Geometry.h"

#include <QScrollBar>

class QWheelEvent;

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollBar : public QScrollBar, public TObject {
    Q_OBJECT
public:
    explicit TScrollBar(QWidget *parent, TScrollBarKind kind = sbVertical);

    int Min() const { return minimum(); }
    void SetMin(int v) { setMinimum(v); }
    int Max() const { return maximum(); }
    void SetMax(int v) { setMaximum(v); }
    int Position() const { return value(); }
    void SetPosition(int v) { setValue(v); }
    int SmallChange() const { return singleStep(); }
    void SetSmallChange(int v) { setSingleStep(v); }
    int LargeChange() const { return pageStep(); }
    void SetLargeChange(int v) { setPageStep(v); }
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool on) { setVisible(on); }
    // Bounds in the parent's bottom-left coordinates.
    void SetBounds(int left, int bottom, int width, int height);
    TRect Bounds() const;

    TNotifyEvent OnChange;
};

// The platform's standard width of a vertical scroll bar.
int ScrollBarWidth();

// The wheel over a control with scroll bars, as desktop users expect it: a
// vertical turn moves the vertical bar by the platform's wheel step
// (QApplication::wheelScrollLines steps of the bar), a horizontal turn, or
// a vertical one with Shift held, the horizontal bar by the same step. Ctrl
// with the wheel moves a page. A bar that is missing, hidden or already at
// its end in that direction leaves the event unaccepted, so that it goes on
// to the parent.
void ScrollByWheel(QWheelEvent *e, QScrollBar *vertical, QScrollBar *horizontal);
// A turn that scrolls sideways: mostly horizontal, or vertical with Shift.
bool IsSidewaysWheel(const QWheelEvent *e);
// For a scroll area, whose own wheel handling scrolls by the wheel step
// already: a sideways turn goes to the horizontal bar as ScrollByWheel says,
// and true is returned; any other is left to the area (false).
bool WheelScrollsSideways(QWheelEvent *e, QScrollBar *horizontal);
