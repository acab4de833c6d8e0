/*
 * Moves each docking tool bar between its own form and a frame of the main window. Two global
 * lists of the living frames and tool bars let either side find the other, whichever is created
 * first. Changes of state or side made by code go through place(), which picks the parent, shows
 * or hides the form and has the layout redone; a form shown or hidden from outside comes in
 * through eventFilter and adjusts the state instead.
 */
#include "DockingToolbars.h"

#include "Aligns.h"

#include <QEvent>
#include <algorithm>
#include <vector>

namespace {

// Every frame and every docking tool bar that exists, oldest first.
std::vector<TDockingFrame *> &frames()
{
    // The order matters: frameAtSide reads the list from its end.
    static std::vector<TDockingFrame *> all;
    return all;
}

std::vector<TDockingToolbar *> &toolbars()
{
    static std::vector<TDockingToolbar *> all;
    return all;
}

template <class T>
void forget(std::vector<T *> &list, T *item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// ---- TDockingFrame ----------------------------------------------------------

TDockingFrame::TDockingFrame(QWidget *parent, TToolbarAlignment side) : TToolbar(parent, side)
{
    // Has to come before the loop, because place() finds this frame only through the list.
    frames().push_back(this);
    // docked tool bars that had no frame at this side find this one
    for (TDockingToolbar *bar : toolbars())
        if (bar->m_state == dsDocked && !bar->Container())
            bar->place();
}

TDockingFrame::~TDockingFrame()
{
    // The frame leaves the list first, so no search can return it any more. Its tool bars are then
    // moved out before the QWidget destructor runs, which would delete them as children. Their
    // state stays dsDocked.
    forget(frames(), this);
    for (TDockingToolbar *bar : toolbars())
        if (bar->parentWidget() == this)
            bar->intoForm();
}

void TDockingFrame::SetSize(int size)
{
    size = boundedSize(std::max(size, 0));
    if (Vertical())
        resize(size, height());
    else
        resize(width(), size);
    ArrangeAligned(this);
    if (parentWidget()) {
        // Noted before the holder is arranged, so that Resized sees an unchanged Size and does not
        // arrange it again.
        m_arrangedSize = Size();
        ArrangeAligned(parentWidget());
    }
}

void TDockingFrame::Resized()
{
    TToolbar::Resized();
    // the holder's arrangement keeps the thickness, so this does not recur
    if (parentWidget() && Size() != m_arrangedSize) {
        m_arrangedSize = Size();
        ArrangeAligned(parentWidget());
    }
}

// ---- TDockingToolbar --------------------------------------------------------

TDockingToolbar::TDockingToolbar(QWidget *form) : TControl(form), m_form(form)
{
    setFocusPolicy(Qt::NoFocus);
    SetAlign(this, alClient);
    toolbars().push_back(this);
    if (form) {
        form->installEventFilter(this);
        // docked elsewhere when the form goes, the tool bar goes with it
        connect(form, &QObject::destroyed, this, [this] { delete this; });
    }
}

TDockingToolbar::~TDockingToolbar()
{
    forget(toolbars(), this);
}

void TDockingToolbar::SetDockingState(int state)
{
    if (state != dsHidden && state != dsDocked && state != dsFloating)
        return;
    m_state = state;
    place();
}

void TDockingToolbar::SetToolbarAlign(int align)
{
    // The range is tested before the shift, which is undefined for a negative count.
    if (align < taLeft || align > taBottom || !(m_enableDocking & (1 << align)))
        return;
    // While the tool bar is not docked the side is only remembered, for the next docking.
    m_align = align;
    if (m_state == dsDocked)
        place();
}

QWidget *TDockingToolbar::Container() const
{
    // A docked tool bar that waits for a frame still sits in its form, so the cast gives nullptr;
    // the frame constructor recognises waiting tool bars by that.
    if (m_state == dsDocked)
        return qobject_cast<TDockingFrame *>(parentWidget());
    return m_form;
}

void TDockingToolbar::SetMargin(int margin)
{
    m_margin = std::max(margin, 0);
    setContentsMargins(m_margin, m_margin, m_margin, m_margin);
    ArrangeAligned(this);
}

TDockingFrame *TDockingToolbar::frameAtSide() const
{
    // The form's parent names the main window. A form without one never finds a frame.
    QWidget *owner = m_form ? m_form->parentWidget() : nullptr;
    if (!owner)
        return nullptr;
    const auto &all = frames();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->Alignment() == m_align && (*it)->window() == owner->window())
            return *it;
    return nullptr;
}

void TDockingToolbar::intoForm()
{
    // After a move the tool bar is hidden, and a caller that wants it visible must show it. When
    // it is already in the form its visibility is left alone.
    if (parentWidget() != m_form.data()) {
        hide();
        setParent(m_form);
    }
}

void TDockingToolbar::place()
{
    // The form's events caused by the calls below arrive while this is set, and eventFilter
    // ignores them, so only outside changes count as a user's show or hide.
    m_placing = true;
    if (m_state == dsDocked) {
        if (TDockingFrame *frame = frameAtSide()) {
            if (parentWidget() != frame)
                setParent(frame);
            // Needed after setParent, which hides a widget.
            show();
            ArrangeAligned(frame);
        } else {
            intoForm();
            hide();
        }
        if (m_form)
            m_form->hide();
    } else {
        intoForm();
        // Also done for dsHidden: the hidden form keeps the tool bar out of sight, and it is there
        // as soon as the form is shown.
        show();
        if (m_form)
            ArrangeAligned(m_form);
        if (m_form)
            m_form->setVisible(m_state == dsFloating);
    }
    m_placing = false;
}

void TDockingToolbar::Redraw(TCanvas &canvas, const TRect &)
{
    canvas.FillRect(ClientRect(), Color());
}

void TDockingToolbar::Resized()
{
    // The content is laid out first, so an OnResize handler finds it in its new place.
    ArrangeAligned(this);
    Raise(OnResize, this);
}

bool TDockingToolbar::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_form.data() && !m_placing) {
        switch (e->type()) {
        case QEvent::Show:
            if (m_state == dsHidden) {
                m_state = dsFloating;
                place();
            }
            break;
        case QEvent::Hide:
            // A spontaneous hide comes from the window system, as when the window is minimised,
            // and does not end floating. Only the state changes here, since the form is already
            // hidden.
            if (m_state == dsFloating && !e->spontaneous())
                m_state = dsHidden;
            break;
        case QEvent::Resize:
            if (parentWidget() == m_form.data())
                ArrangeAligned(m_form);
            break;
        default:
            break;
        }
    }
    return TControl::eventFilter(o, e);
}
