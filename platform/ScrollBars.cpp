/*
 * Wraps QScrollBar as a control and routes wheel turns to one of two bars. A turn is first classed
 * as sideways or not, then a copy of the event goes to the chosen bar. The bar's answer is carried
 * back to the original event, which decides whether the parent gets the turn.
 */
#include "ScrollBars.h"

#include "Windows.h"

#include <QApplication>
#include <QStyle>
#include <QWheelEvent>

#include <cstdlib>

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
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

bool IsSidewaysWheel(const QWheelEvent *e)
{
    const QPoint turn = e->angleDelta();
    if (std::abs(turn.x()) > std::abs(turn.y()))
        return true;
    // A diagonal turn stays vertical even with Shift: (30, -120) fails both tests.
    return turn.x() == 0 && turn.y() != 0 && (e->modifiers() & Qt::ShiftModifier);
}

void ScrollByWheel(QWheelEvent *e, QScrollBar *vertical, QScrollBar *horizontal)
{
    // Ignored up front, so the early return below leaves the turn to the parent.
    e->ignore();
    const bool sideways = IsSidewaysWheel(e);
    QScrollBar *bar = sideways ? horizontal : vertical;
    if (!bar || bar->isHidden() || !bar->isEnabled())
        return;
    // The bar itself takes the turn (it keeps what a fine-grained wheel
    // turns short of a step); Shift only chose the direction. A vertical
    // turn with Shift goes sideways as a horizontal one: down is to the right.
    QPoint turn = e->angleDelta();
    QPoint pixels = e->pixelDelta();
    Qt::KeyboardModifiers modifiers = e->modifiers();
    // True only for the Shift case: (0, -120) becomes (-120, 0). Shift is dropped because Qt's
    // sliders would move by a page with it.
    if (sideways && std::abs(turn.x()) <= std::abs(turn.y())) {
        turn = turn.transposed();
        pixels = pixels.transposed();
        modifiers &= ~Qt::ShiftModifier;
    }
    QWheelEvent forwarded(e->position(), e->globalPosition(), pixels, turn, e->buttons(), modifiers, e->phase(),
                          e->inverted(), e->source(), e->pointingDevice());
    QCoreApplication::sendEvent(bar, &forwarded);
    e->setAccepted(forwarded.isAccepted());
}

bool WheelScrollsSideways(QWheelEvent *e, QScrollBar *horizontal)
{
    if (!IsSidewaysWheel(e))
        return false;
    // The turn is known to be sideways, so the null vertical bar is never picked.
    ScrollByWheel(e, nullptr, horizontal);
    return true;
}
