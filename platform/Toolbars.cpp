#include "Toolbars.h"

#include "Aligns.h"

namespace {

constexpr int edgeGrip = 3;   // pixels of the inner edge that start a resize

} // namespace

TToolbar::TToolbar(QWidget *parent, TToolbarAlignment alignment)
    : TControl(parent), m_alignment(alignment)
{
    setFocusPolicy(Qt::NoFocus);
}

void TToolbar::SetSize(int size)
{
    size = std::max(size, 0);
    if (Vertical())
        setFixedWidth(size);
    else
        setFixedHeight(size);
    // a hidden bar gets its resize event only when shown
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
    switch (m_alignment) {
    case taTop: return y < edgeGrip;
    case taBottom: return y >= height() - edgeGrip;
    case taLeft: return x >= width() - edgeGrip;
    case taRight: return x < edgeGrip;
    }
    return false;
}

int TToolbar::sizeAt(int x, int y) const
{
    switch (m_alignment) {
    case taTop: return height() - y;
    case taBottom: return y + 1;
    case taLeft: return x + 1;
    case taRight: return width() - x;
    }
    return Size();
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
    if (m_sizing && m_sizeable)
        SetSize(sizeAt(x, y));
    const bool edge = m_sizing || (m_sizeable && onInnerEdge(x, y));
    SetCursorId(!edge ? crDefault : Vertical() ? crHSplit : crVSplit);
    TControl::MouseMove(shift, x, y);
}
