// TButton: the platform's push button in its user-drawn style; the control
// derived from it paints it (Redraw). The button keeps a highlight (pressed)
// state that code sets and queries; it follows a press of the primary button
// (or of Space while it has the focus) and shows itself highlighted while
// the pointer is over it, and reports a click (ButtonNotify with bnClicked
// and a zero parameter) when the press is released over it. Its look is
// repainted whenever it changes. Click raises OnClick, ends a modal dialog
// with ModalResult when that is set, and sends Command (when not 0) on the
// command path.
#pragma once

#include "Controls.h"

#include <cstdint>

class TButton : public TControl {
    Q_OBJECT
public:
    explicit TButton(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    bool Default() const { return m_default; }
    void SetDefault(bool on);

    int Command = 0;
    int ModalResult = 0;
    bool Cancel = false;

    // The highlight as set by code, or shown while a press is followed over
    // the button.
    bool Highlight() const { return m_highlight || (m_tracking && m_over); }
    void SetHighlight(bool on);
    // Followed press of the system button (between press and release).
    bool SystemTracking() const { return m_tracking; }

    virtual void Click();
    TNotifyEvent OnClick;

    // Notifications of the system button.
    static constexpr int bnClicked = 1;

protected:
    // The system button's notifications to the control (bnClicked with the
    // extra parameter). The base version clicks on a zero parameter.
    virtual void ButtonNotify(int code, intptr_t param);
    virtual void CaptionChanged() {}
    // A key released (Qt key code); true when it was used.
    virtual bool KeyRelease(int key, Qt::KeyboardModifiers shift);
    // The button was enabled or disabled. A disabled button gets no input:
    // a press it followed ends without a click, and the base version ends
    // a mouse capture, so that no other control is cut off.
    virtual void EnabledChanged();

    // Qt's side: the control's notifications first, then the system
    // button's own handling.
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void systemPress();
    void systemRelease(bool over);

    QString m_caption;
    bool m_default = false;
    bool m_highlight = false;
    bool m_tracking = false;
    bool m_over = false;
    bool m_spaceTracking = false;
};

// The platform's standard push-button face on r for the pressed state, the
// default emphasis and the focus mark; r becomes the inside of the face.
void DrawButtonFace(TCanvas &canvas, TRect &r, bool pressed, bool isDefault, bool focused);
