/*
 * Lets the user drag a docked bar's inner edge and keeps the controls around it arranged. A press
 * on the edge sets m_sizing, each move turns the pointer position into a size for SetSize, and the
 * release ends the drag. SetSize arranges the bar's own children first, then the parent's.
 */
#include "Toolbars.h"

#include "Aligns.h"

#include <climits>

TToolbar::TToolbar(QWidget *parent, TToolbarAlignment alignment)
    : TControl(parent), m_alignment(alignment)
{
    setFocusPolicy(Qt::NoFocus);
    placeGrip();
}

void TToolbar::SetSize(int size)
{
    size = boundedSize(std::max(size, 0));
    if (Vertical())
        setFixedWidth(size);
    else
        setFixedHeight(size);
    // a hidden bar gets its resize event only when shown
    ArrangeAligned(this);
    // an aligned bar moves its neighbours
    if (parentWidget() && AlignOf(this) != alNone)
        ArrangeAligned(parentWidget());
}

void TToolbar::SetMinSize(int size)
{
    m_minSize = std::max(size, 0);
    if (Size() < m_minSize)
        SetSize(m_minSize);
}

void TToolbar::SetSizeable(bool on)
{
    m_sizeable = on;
    placeGrip();
}

void TToolbar::placeGrip()
{
    // The margin lies opposite the docked side: a left bar keeps 3 pixels free at its right. A
    // fixed bar gives the strip back to its children.
    const int g = m_sizeable ? GripSize : 0;
    switch (m_alignment) {
    case taLeft: setContentsMargins(0, 0, g, 0); break;
    case taRight: setContentsMargins(g, 0, 0, 0); break;
    case taTop: setContentsMargins(0, 0, 0, g); break;
    case taBottom: setContentsMargins(0, g, 0, 0); break;
    }
    ArrangeAligned(this);
}

void TToolbar::Redraw(TCanvas &canvas, const TRect &)
{
    canvas.FillRect(ClientRect(), Color());
}

void TToolbar::Resized()
{
    ArrangeAligned(this);
}

bool TToolbar::onInnerEdge(int x, int y) const
{
    // bottom-left coordinates: y = 0 is the bottom row
    switch (m_alignment) {
    case taTop: return y < GripSize;
    case taBottom: return y >= height() - GripSize;
    case taLeft: return x >= width() - GripSize;
    case taRight: return x < GripSize;
    }
    return false;
}

int TToolbar::sizeAt(int x, int y) const
{
    // Gives the thickness that puts the edge under the pointer. For a top bar 30 high, y = 0 gives
    // 30 and y = -10, below the bar, gives 40.
    switch (m_alignment) {
    case taTop: return height() - y;
    case taBottom: return y + 1;
    case taLeft: return x + 1;
    case taRight: return width() - x;
    }
    return Size();
}

int TToolbar::largestDragSize() const
{
    const QWidget *holder = parentWidget();
    if (!holder)
        return INT_MAX;
    for (const QObject *o : holder->children()) {
        const auto *w = qobject_cast<const QWidget *>(o);
        // Growth is taken from the client-aligned sibling: a bar of 40 beside one 200 wide may
        // reach 240. Without such a sibling there is no limit.
        if (w && w != this && !w->isWindow() && !w->isHidden() && AlignOf(w) == alClient)
            return Size() + std::max(Vertical() ? w->width() : w->height(), 0);
    }
    return INT_MAX;
}

void TToolbar::MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (button == mbPrimary && m_sizeable && onInnerEdge(x, y))
        m_sizing = true;
    TControl::MouseDown(button, shift, x, y);
}

void TToolbar::MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (button == mbPrimary)
        m_sizing = false;
    TControl::MouseUp(button, shift, x, y);
}

void TToolbar::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    if (m_sizing && m_sizeable) {
        const int smallest = std::max(m_minSize, GripSize);
        // std::clamp needs an upper bound not below the lower one, hence the inner max.
        const int size = std::clamp(sizeAt(x, y), smallest, std::max(largestDragSize(), smallest));
        if (size != Size())
            SetSize(size);
    }
    // During a drag the split cursor stays even when the pointer has left the edge, as it does
    // once a size limit is reached.
    const bool edge = m_sizing || (m_sizeable && onInnerEdge(x, y));
    SetCursorId(!edge ? crDefault : Vertical() ? crHSplit : crVSplit);
    TControl::MouseMove(shift, x, y);
}
