// TControl: the base of the program's owner-drawn controls. It turns Qt's
// events into the platform's notifications in bottom-left coordinates and
// paints only through TCanvas.
//
// Notifications (virtual, each raising its event in the base version):
// mouse press, release, click (press and release of one button in place),
// double click and move; key press; resize; focus gained and lost; window
// created (once, at the first show); font changed; caption changed; paint of
// a rectangle (Redraw, between OnBeforePaint and OnAfterPaint; two areas
// invalidated apart are two paint requests). Mouse buttons are numbered 1
// primary, 0 secondary, 2 middle.
#pragma once

#include "Canvas.h"
#include "Colors.h"
#include "Events.h"
#include "Geometry.h"

#include <QWidget>
#include <functional>

constexpr int mbSecondary = 0;
constexpr int mbPrimary = 1;
constexpr int mbMiddle = 2;

// Cursor numbers of the platform.
constexpr int crDefault = 0;
constexpr int crDrag = -12;
constexpr int crHSplit = -14;
constexpr int crVSplit = -15;

using TMouseEvent = std::function<void(TObject *Sender, int Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TPaintEvent = std::function<void(TObject *Sender, const TRect &Rect)>;
using TScanEvent = std::function<void(TObject *Sender, int Key)>;

class TControl : public QWidget, public TObject {
    Q_OBJECT
public:
    explicit TControl(QWidget *parent = nullptr);

    // Background and text colours. ParentColor (ParentPenColor) takes the
    // parent control's colour, or the dialog background (window text) when
    // the parent is no TControl; setting a colour switches it off.
    TColor Color() const;
    void SetColor(TColor c);
    TColor PenColor() const;
    void SetPenColor(TColor c);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool on);
    bool ParentPenColor() const { return m_parentPenColor; }
    void SetParentPenColor(bool on);

    int Tag = 0;

    // The hint, shown as the control's tool tip.
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &hint) { setToolTip(hint); }

    // (0, 0, Width - 1, Height - 1).
    TRect ClientRect() const { return TRect{0, 0, width() - 1, height() - 1}; }
    void Invalidate() { update(); }
    void InvalidateRect(const TRect &r);
    // Paints the rectangle at once, before returning.
    void RepaintRect(const TRect &r);

    // The window exists (it has been shown once, or CreateWnd ran).
    bool HasCanvas() const { return m_created; }
    void CreateWnd();

    // Bounds in the parent's bottom-left coordinates.
    TRect Bounds() const;
    void SetBounds(int left, int bottom, int width, int height);

    // Line height of the control's font, and the width of a text in it.
    int FontHeight() const;
    int TextWidth(const QString &text) const;

    void CaptureMouse(bool on);
    bool MouseCaptured() const { return m_captured; }
    void SetCursorId(int cursor);

    // Screen position of a point of the control, bottom-left coordinates.
    TPoint ClientToScreenPoint(int x, int y) const;

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseEvent OnMouseClick;
    TMouseMoveEvent OnMouseMove;
    TScanEvent OnScan;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnFontChange;
    TNotifyEvent OnSetupShow;
    TPaintEvent OnBeforePaint;
    TPaintEvent OnAfterPaint;

protected:
    virtual void Redraw(TCanvas &canvas, const TRect &update);
    virtual void MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseClick(int button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseDblClick(int button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseLeave() {}
    // Returns true when the key was used (it then goes no further).
    virtual bool KeyPress(int key, Qt::KeyboardModifiers shift);
    virtual void Resized() {}
    virtual void FocusGained();
    virtual void FocusLost();
    virtual void WindowCreated();
    virtual void FontChanged();
    // The control's caption text (window title) changed.
    virtual void CaptionChanged() {}

    // Qt's side.
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void paintRequest(QPainter &painter, const QRect &piece);

    TColor m_color = clBtnFace;
    TColor m_penColor = clWindowText;
    bool m_parentColor = false;
    bool m_parentPenColor = false;
    bool m_created = false;
    bool m_captured = false;
    int m_pressButton = -1;
    QPoint m_pressPos;
};

// The system's number of a Qt mouse button.
int SystemButton(Qt::MouseButton b);
