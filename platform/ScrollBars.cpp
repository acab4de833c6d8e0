/*
 * Sets up a QScrollBar with the range 0 to 100, steps of 1 and no keyboard focus, and passes its
 * valueChanged signal on to OnChange.
 */
#include "ScrollBars.h"

#include "Windows.h"

#include <QApplication>
#include <QStyle>

TScrollBar::TScrollBar(QWidget *parent, TScrollBarKind kind)
    : QScrollBar(kind == sbVertical ? Qt::Vertical : Qt::Horizontal, parent)
{
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QScrollBar::valueChanged, this, [this] { Raise(OnChange, this); });
}

void TScrollBar::SetBounds(int left, int bottom, int width, int height)
{
    SetWindowBounds(this, left, bottom, width, height);
}

TRect TScrollBar::Bounds() const
{
    return WindowBounds(this);
}

int ScrollBarWidth()
{
    // Asked of the application's style at each call, so the answer follows a change of style.
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}
