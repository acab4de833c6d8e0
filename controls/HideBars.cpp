/*
 * Folds the parent down to a narrow strip and back at a click. SetExpanded does the work:
 * collapsing saves the parent's size, exchanges the measures of grip and parent and hides the
 * siblings, and expanding reverses this. topStrip tells which way the grip lies and so steers
 * sizing, alignment and painting. The parent size helpers need a parent, which SetExpanded checks
 * first.
 */
#include "HideBars.h"

#include "Aligns.h"
#include "Bevels.h"
#include "Toolbars.h"

#include <algorithm>

THideBar::THideBar(QWidget *parent) : TControl(parent)
{
    SetParentColor(true);
    setFocusPolicy(Qt::NoFocus);
}

bool THideBar::topStrip() const
{
    const auto *bar = dynamic_cast<const TToolbar *>(parentWidget());
    return bar && bar->Vertical();
}

void THideBar::setThickness(int t)
{
    if (topStrip())
        resize(width(), t);
    else
        resize(t, height());
    if (parentWidget())
        ArrangeAligned(parentWidget());
}

int THideBar::parentSize() const
{
    if (auto *bar = dynamic_cast<const TToolbar *>(parentWidget()))
        return bar->Size();
    return parentWidget()->height();
}

void THideBar::setParentSize(int size)
{
    if (auto *bar = dynamic_cast<TToolbar *>(parentWidget()))
        bar->SetSize(size);
    else
        parentWidget()->resize(parentWidget()->width(), size);
}

void THideBar::WindowCreated()
{
    TControl::WindowCreated();
    if (topStrip()) {
        resize(width(), m_size);
        SetAlign(this, alTop);
    } else {
        resize(m_size, height());
        SetAlign(this, alLeft);
    }
}

void THideBar::SetExpanded(bool Value)
{
    QWidget *parent = parentWidget();
    if (!parent) {
        m_expanded = Value;
        return;
    }
    auto *bar = dynamic_cast<TToolbar *>(parent);
    if (Value) {
        if (m_expanded)
            return;
        setThickness(m_size);
        setParentSize(m_savedSize);
        if (bar)
            bar->SetSizeable(m_savedSizeable);
    } else {
        // Saved only on the step from expanded to collapsed: SetSize calls this again while
        // collapsed, when parentSize() is already the folded size.
        if (m_expanded) {
            m_savedSize = parentSize();
            if (bar) {
                m_savedSizeable = bar->Sizeable();
                bar->SetSizeable(false);
            }
        }
        // With Size 10 and a tool bar of 70, the grip becomes 70 thick and the tool bar 10.
        setThickness(m_savedSize);
        setParentSize(m_size);
    }
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && w != this && !w->isWindow() && !dynamic_cast<TBevel *>(w))
            w->setVisible(Value);
    }
    m_expanded = Value;
    Invalidate();
    // setThickness arranged the parent before its size and the visibility of the siblings changed,
    // so it is done again.
    ArrangeAligned(parent);
}

void THideBar::SetSize(int size)
{
    m_size = size;
    if (!parentWidget())
        return;
    // While collapsed, the parent itself has to take the new Size; SetExpanded(false) applies it
    // and keeps the saved size.
    if (m_expanded)
        setThickness(size);
    else
        SetExpanded(false);
}

void THideBar::MouseClick(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    TControl::MouseClick(button, shift, x, y);
    if (button == mbPrimary || button == mbSecondary)
        SetExpanded(!m_expanded);
}

void THideBar::Redraw(TCanvas &canvas, const TRect &)
{
    TRect r = ClientRect();
    canvas.FrameRect(r, clGray);
    ++r.Left;
    --r.Top;
    canvas.Frame3D(r, clWhite, clGray);
    r = InflateRect(r, -1, -1);
    canvas.FillRect(r, Color());
    r = InflateRect(r, -1, -1);
    const int w = r.Right - r.Left, h = r.Top - r.Bottom;
    // A dot is 2 by 2 pixels, black but for a white one at its upper left; steps of 3 leave a gap
    // of one.
    auto dot = [&](int x, int y) {
        canvas.FillRect(TRect{x, y, x + 1, y}, clBlack);
        canvas.FillRect(TRect{x + 1, y + 1, x + 1, y + 1}, clBlack);
        canvas.FillRect(TRect{x, y + 1, x, y + 1}, clWhite);
    };
    const bool tall = topStrip() ? !m_expanded : m_expanded;
    const int apex = std::max(0, (m_size - 5) / 2);   // a Size below 5 keeps the apex on R
    if (tall) {
        // The rows leave m_size / 2 + 5 at the top for the arrow: h 60 and Size 10 give (60 - 5 -
        // 5) / 3 = 16, so 17 rows.
        for (int i = 0; i <= (h - m_size / 2 - 5) / 3; ++i)
            for (int j = 0; j <= w / 3; ++j)
                dot(r.Left + 3 * j, r.Bottom + 3 * i);
        const TPoint arrow[] = {{r.Left, r.Top}, {r.Right, r.Top},
                                {r.Left + apex, r.Top - m_size / 2}};
        canvas.FillPolygon(arrow, 3, clGray);
    } else {
        // Here the arrow takes the left end, so the dots start m_size - 5 pixels in.
        for (int i = 0; i <= h / 3; ++i)
            for (int j = 0; j <= (w - m_size / 2 - 5) / 3; ++j)
                dot(r.Left + 3 * j + m_size - 5, r.Bottom + 3 * i);
        const TPoint arrow[] = {{r.Left, r.Top}, {r.Left, r.Bottom},
                                {r.Left + m_size / 2, r.Bottom + apex}};
        canvas.FillPolygon(arrow, 3, clGray);
    }
}
