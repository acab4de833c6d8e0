// TEdit: the platform's single-line edit field over QLineEdit. It adds what
// the system's controls expect of an edit: an insert/overwrite mode (typing
// in overwrite mode writes over the character at the caret), CharCase and
// NumbersOnly applied to typed characters, AutoSelect on focus, and a close
// query: OnCloseQuery is asked whenever the window that holds the field is
// asked to close, and a false answer keeps that window open (a dialog kept
// open has no modal result). OnChange is raised on every change of the
// text, by typing or by code. A read-only field takes no typed characters;
// its keys go to Qt's own handling.
//
// Derived controls refine the handling through the virtual handlers: KeyPress
// gets every character a key types (with Alt too, as the field would take
// it), KeyDown every other key (true: consumed), FocusGained and FocusLost
// come after the field's own focus handling. Text handed over whole (a paste
// by key or context menu, the middle button's paste of the selection, a drop)
// goes to PasteText; the edit commands of the keys and the context menu go to
// Undo, Redo, CutSelection and DeleteSelection. The context menu offers those
// commands with Copy and Select All, nothing else. Text cannot be dragged out
// of the field (QLineEdit's default, which TEdit keeps).
#pragma once

#include "Events.h"

#include <QLineEdit>
#include <QPointer>
#include <functional>

// CharCase values.
constexpr int ecNormal = 0;
constexpr int ecUpperCase = 1;
constexpr int ecLowerCase = 2;

using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;

class TEdit : public QLineEdit, public TObject {
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    void SetText(const QString &value) { setText(value); }

    // 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int n);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }
    bool AutoSelect = true;
    int CharCase = ecNormal;
    bool NumbersOnly = false;
    // 0: no border; anything else the field's frame.
    int BorderStyle() const { return hasFrame() ? 1 : 0; }
    void SetBorderStyle(int style) { setFrame(style != 0); }
    // The size follows the font when on (the height of the field's size hint).
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);

    QString Hint() const { return toolTip(); }
    void SetHint(const QString &hint) { setToolTip(hint); }

    // Typing in insert mode inserts at the caret; off, it writes over the
    // character under the caret (at the end it appends).
    bool InsertMode() const { return m_insertMode; }
    void SetInsertMode(bool on) { m_insertMode = on; }

    // The caret as the number of characters in front of it.
    int CaretPosition() const { return cursorPosition(); }
    void SetCaretPosition(int pos) { setCursorPosition(pos); }

    TNotifyEvent OnChange;
    TCloseQueryEvent OnCloseQuery;

protected:
    // A typed character. The base version runs it through FilterChar and
    // writes what survives with WriteChar.
    virtual void KeyPress(QChar key);
    // Any other key; returns true when consumed. The base version gives the
    // key to the field (DefaultKey).
    virtual bool KeyDown(QKeyEvent *e);
    virtual void FocusGained() {}
    virtual void FocusLost() {}
    // Text handed to the field whole. The base version inserts it at the
    // caret, over the selection (a drop first puts the caret at the drop
    // point).
    virtual void PasteText(const QString &text);
    // The edit commands; the base versions are the field's own.
    virtual void Undo();
    virtual void Redo();
    // Copies the selection to the clipboard and removes it.
    virtual void CutSelection();
    // Removes the selection (the context menu's Delete).
    virtual void DeleteSelection();
    // The answer to the close query of the holding window; the base version
    // asks OnCloseQuery.
    virtual bool CloseQuery();

    // The field's own character handling: CharCase converts, NumbersOnly
    // drops anything but a figure (false: dropped).
    bool FilterChar(QChar &c) const;
    // Writes c at the caret, over the character there when overwrite is on
    // (a selection is replaced either way); the caret moves behind it.
    void WriteChar(QChar c, bool overwrite);
    // The field's own handling of a key (caret moves, selection, copy...).
    void DefaultKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void DefaultKey(QKeyEvent *e) { QLineEdit::keyPressEvent(e); }

    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void hookWindow();

    int m_maxLength = 0;
    bool m_insertMode = true;
    bool m_autoSize = false;
    QPointer<QWidget> m_window;
};
