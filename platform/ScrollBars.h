// TScrollBar: the platform's scroll bar control over QScrollBar. Position
// stays within Min..Max; OnChange is raised whenever the position changes
// (by the user or by code), never when it is set to the value it has.
// Owned by its Qt parent.
#pragma once

#include "Events.h"
#include "Geometry.h"

#include <QScrollBar>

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
