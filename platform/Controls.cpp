/*
 * Translates Qt events into virtual notifications, many of which raise an event in their base
 * version, with y flipped by the current height. Painting goes through paintRequest, which hands
 * Redraw a canvas clipped to one piece of the area to repaint. A press records its button and
 * position, and the release compares itself with them to decide on a click. Inherited colours are
 * looked up through the parents at each call, not stored.
 */
#include "Controls.h"

#include "Windows.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

int SystemButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return mbPrimary;
    case Qt::RightButton: return mbSecondary;
    case Qt::MiddleButton: return mbMiddle;
    // Other buttons, such as back and forward, still reach the notifications, numbered -1.
    default: return -1;
    }
}

TControl::TControl(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and MouseMove would miss plain
    // hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then skips erasing the background, so Redraw has to cover every pixel of its rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TColor TControl::Color() const
{
    if (!m_parentColor)
        return m_color;
    // The recursion climbs to the first control with a colour of its own; a plain QWidget in
    // between ends it with the dialog background.
    if (auto *p = dynamic_cast<const TControl *>(parentWidget()))
        return p->Color();
    return clDlgWindow;
}

void TControl::SetColor(TColor c)
{
    m_color = c;
    m_parentColor = false;
    update();
}

TColor TControl::PenColor() const
{
    if (!m_parentPenColor)
        return m_penColor;
    if (auto *p = dynamic_cast<const TControl *>(parentWidget()))
        return p->PenColor();
    return clWindowText;
}

void TControl::SetPenColor(TColor c)
{
    m_penColor = c;
    m_parentPenColor = false;
    update();
}

void TControl::SetParentColor(bool on)
{
    m_parentColor = on;
    update();
}

void TControl::SetParentPenColor(bool on)
{
    m_parentPenColor = on;
    update();
}

void TControl::InvalidateRect(const TRect &r)
{
    if (!r.isEmpty())
        update(ToQtRect(r, height()));
}

void TControl::RepaintRect(const TRect &r)
{
    if (!r.isEmpty())
        repaint(ToQtRect(r, height()));
}

void TControl::CreateWnd()
{
    if (m_created)
        return;
    // Set before the notification, so a handler that calls CreateWnd again does not raise it twice
    // and already sees HasCanvas as true.
    m_created = true;
    WindowCreated();
}

TRect TControl::Bounds() const
{
    return WindowBounds(this);
}

void TControl::SetBounds(int left, int bottom, int width, int height)
{
    SetWindowBounds(this, left, bottom, width, height);
}

int TControl::FontHeight() const
{
    return QFontMetrics(font()).height();
}

int TControl::TextWidth(const QString &text) const
{
    return QFontMetrics(font()).horizontalAdvance(text);
}

void TControl::CaptureMouse(bool on)
{
    // Captures do not nest: after several calls with true, a single false releases the mouse.
    if (on == m_captured)
        return;
    m_captured = on;
    if (on)
        grabMouse();
    else
        releaseMouse();
}

void TControl::SetCursorId(int cursor)
{
    switch (cursor) {
    case crHSplit: setCursor(Qt::SplitHCursor); break;
    case crVSplit: setCursor(Qt::SplitVCursor); break;
    case crDrag: setCursor(Qt::DragMoveCursor); break;
    default: unsetCursor(); break;
    }
}

TPoint TControl::ClientToScreenPoint(int x, int y) const
{
    return ClientToScreen(this, TPoint{x, y});
}

void TControl::Redraw(TCanvas &, const TRect &) {}

void TControl::MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    Raise(OnMouseDown, this, button, shift, x, y);
}

void TControl::MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    Raise(OnMouseUp, this, button, shift, x, y);
}

void TControl::MouseClick(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    Raise(OnMouseClick, this, button, shift, x, y);
}

void TControl::MouseDblClick(int button, Qt::KeyboardModifiers shift, int x, int y)
{
    // Qt sends press, release, double click, release, so one double click raises OnMouseDown
    // twice.
    MouseDown(button, shift, x, y);
}

void TControl::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    Raise(OnMouseMove, this, shift, x, y);
}

bool TControl::KeyPress(int key, Qt::KeyboardModifiers)
{
    Raise(OnScan, this, key);
    return false;
}

void TControl::FocusGained()
{
    Raise(OnEnter, this);
}

void TControl::FocusLost()
{
    Raise(OnExit, this);
}

void TControl::WindowCreated()
{
    Raise(OnSetupShow, this);
}

void TControl::FontChanged()
{
    Raise(OnFontChange, this);
}

void TControl::paintEvent(QPaintEvent *e)
{
    // Each rectangle of the area to repaint is a paint request of its own,
    // so that two areas apart (the old and the new row of a list) do not
    // repaint everything between them; an area of many pieces (uncovered
    // by an odd-shaped window) is painted once, as its bounding rectangle.
    constexpr int MaxPieces = 8;
    QPainter painter(this);
    const QRegion &region = e->region();
    if (region.rectCount() > MaxPieces) {
        paintRequest(painter, e->rect());
        return;
    }
    for (const QRect &piece : region)
        paintRequest(painter, piece);
}

void TControl::paintRequest(QPainter &painter, const QRect &piece)
{
    // A new canvas for each piece means that its pen and brush settings start from their defaults
    // every time.
    TCanvas canvas(&painter, size(), palette());
    canvas.SetFont(font());
    const TRect update = FromQtRect(piece, height());
    canvas.SetClipRect(update);
    Raise(OnBeforePaint, this, update);
    Redraw(canvas, update);
    Raise(OnAfterPaint, this, update);
}

void TControl::mousePressEvent(QMouseEvent *e)
{
    const int button = SystemButton(e->button());
    const QPoint p = e->position().toPoint();
    m_pressButton = button;
    m_pressPos = p;
    MouseDown(button, e->modifiers(), p.x(), FlipY(p.y(), height()));
}

void TControl::mouseReleaseEvent(QMouseEvent *e)
{
    const int button = SystemButton(e->button());
    const QPoint p = e->position().toPoint();
    const int x = p.x(), y = FlipY(p.y(), height());
    // The release is reported before the click, and both use the x and y computed above, even if a
    // handler resizes the control.
    MouseUp(button, e->modifiers(), x, y);
    // The distance adds both axes: moving 3 across and 1 up (4) still clicks, 3 across and 2 up
    // (5) does not.
    const bool inPlace = button == m_pressButton && rect().contains(p) &&
                         (p - m_pressPos).manhattanLength() <= 4;
    // Forgotten before the click is raised, so another click needs a new press.
    m_pressButton = -1;
    if (inPlace)
        MouseClick(button, e->modifiers(), x, y);
}

void TControl::mouseDoubleClickEvent(QMouseEvent *e)
{
    const int button = SystemButton(e->button());
    const QPoint p = e->position().toPoint();
    m_pressButton = button;
    m_pressPos = p;
    MouseDblClick(button, e->modifiers(), p.x(), FlipY(p.y(), height()));
}

void TControl::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    MouseMove(e->modifiers(), p.x(), FlipY(p.y(), height()));
}

void TControl::leaveEvent(QEvent *e)
{
    MouseLeave();
    QWidget::leaveEvent(e);
}

void TControl::keyPressEvent(QKeyEvent *e)
{
    // An unused key goes to QWidget, which ignores the event so that Qt offers it to the parent.
    if (KeyPress(e->key(), e->modifiers()))
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

void TControl::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    Resized();
}

void TControl::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    FocusGained();
}

void TControl::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    FocusLost();
}

void TControl::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Runs at every show, but m_created lets only the first one notify.
    CreateWnd();
}

void TControl::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // Also arrives when the control inherits a font changed on its parent.
    if (e->type() == QEvent::FontChange)
        FontChanged();
    else if (e->type() == QEvent::WindowTitleChange)
        CaptionChanged();
}
