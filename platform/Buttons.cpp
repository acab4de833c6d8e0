/*
 * Turns mouse and Space input into clicks. A press starts tracking, pointer moves update whether
 * it is over the button, and the release ends tracking and, if it counts, goes through
 * ButtonNotify to Click. The tracking flags are shared by both kinds of press, so only one press
 * is followed at a time. Painting is left to derived controls; the code here just invalidates when
 * the look changes.
 */
#include "Buttons.h"

#include "Commands.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

TButton::TButton(QWidget *parent) : TControl(parent) {}

void TButton::SetCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    CaptionChanged();
}

void TButton::SetDefault(bool on)
{
    if (on == m_default)
        return;
    m_default = on;
    Invalidate();
}

void TButton::SetHighlight(bool on)
{
    if (on == m_highlight)
        return;
    m_highlight = on;
    Invalidate();
}

void TButton::Click()
{
    // ModalResult and Command are read after the handler has run, so it can still change them. For
    // the same reason the handler must not delete the button outright.
    Raise(OnClick, this);
    if (ModalResult != 0)
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(ModalResult);
    if (Command != 0)
        SendCommand(this, Command);
}

void TButton::ButtonNotify(int code, intptr_t param)
{
    if (code == bnClicked && param == 0)
        Click();
}

bool TButton::KeyRelease(int, Qt::KeyboardModifiers)
{
    return false;
}

void TButton::systemPress()
{
    // A mouse press while Space is held down is not taken up, because tracking is already on.
    if (isEnabled() && !m_tracking) {
        m_tracking = true;
        m_over = true;
        Invalidate();
    }
}

void TButton::EnabledChanged()
{
    if (!isEnabled())
        CaptureMouse(false);
}

void TButton::changeEvent(QEvent *e)
{
    TControl::changeEvent(e);
    if (e->type() != QEvent::EnabledChange)
        return;
    // The press is dropped before EnabledChanged is called, so an override finds the button no
    // longer tracking.
    if (!isEnabled() && m_tracking) {
        m_tracking = m_over = m_spaceTracking = false;
        Invalidate();
    }
    EnabledChanged();
}

void TButton::mousePressEvent(QMouseEvent *e)
{
    TControl::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        systemPress();
}

// The second press of a double click is a press like the first.
void TButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    TControl::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        systemPress();
}

void TButton::mouseMoveEvent(QMouseEvent *e)
{
    TControl::mouseMoveEvent(e);
    // A press by Space stays highlighted wherever the pointer goes.
    if (m_tracking && !m_spaceTracking) {
        const bool over = rect().contains(e->position().toPoint());
        if (over != m_over) {
            m_over = over;
            Invalidate();
        }
    }
}

void TButton::mouseReleaseEvent(QMouseEvent *e)
{
    TControl::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && m_tracking && !m_spaceTracking)
        systemRelease(rect().contains(e->position().toPoint()));
}

void TButton::systemRelease(bool over)
{
    // The state is cleared before the notification, because a click may open a dialog or end one,
    // and the button must not still look pressed meanwhile.
    m_tracking = false;
    m_over = false;
    m_spaceTracking = false;
    Invalidate();
    if (over)
        ButtonNotify(bnClicked, 0);
}

void TButton::keyPressEvent(QKeyEvent *e)
{
    if (KeyPress(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && !m_tracking && isEnabled()) {
        m_tracking = m_over = m_spaceTracking = true;
        Invalidate();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TButton::keyReleaseEvent(QKeyEvent *e)
{
    // A held key can deliver repeated releases. Passing them on would make a held Space click
    // before it is really let go.
    if (e->isAutoRepeat()) {
        e->accept();
        return;
    }
    if (KeyRelease(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    if (m_spaceTracking &&
        (e->key() == Qt::Key_Space || e->key() == Qt::Key_Escape)) {
        // Space completes the click; Escape released during the press only clears the state.
        systemRelease(e->key() == Qt::Key_Space);
        e->accept();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

// Each ring drawn moves r in by one pixel. From 0, 0, 59, 19 a default button's face ends with r
// at 3, 3, 56, 16; the focus ring is drawn there and leaves 4, 4, 55, 15.
void DrawButtonFace(TCanvas &canvas, TRect &r, bool pressed, bool isDefault, bool focused)
{
    if (isDefault) {
        canvas.FrameRect(r, clBlack);
        r = InflateRect(r, -1, -1);
    }
    if (pressed) {
        canvas.Frame3D(r, cl3DDkShadow, clBtnHighlight);
        r = InflateRect(r, -1, -1);
        canvas.Frame3D(r, clBtnShadow, cl3DLight);
    } else {
        canvas.Frame3D(r, clBtnHighlight, cl3DDkShadow);
        r = InflateRect(r, -1, -1);
        canvas.Frame3D(r, cl3DLight, clBtnShadow);
    }
    r = InflateRect(r, -1, -1);
    if (focused) {
        const TColor pen = canvas.PenColor();
        const TPenStyle style = canvas.PenStyle();
        canvas.SetPenColor(clBtnText);
        canvas.SetPenStyle(psDot);
        canvas.SetPenWidth(1);
        const TPoint ring[] = {{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top},
                               {r.Right, r.Bottom}, {r.Left, r.Bottom}};
        canvas.PolyLine(ring, 5);
        canvas.SetPenColor(pen);
        canvas.SetPenStyle(style);
        r = InflateRect(r, -1, -1);
    }
}
