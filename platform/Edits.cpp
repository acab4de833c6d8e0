/*
 * Steps in before QLineEdit wherever text or an edit command enters the field, so that derived
 * controls can change the outcome. A key press is split by typedText: its characters go one by one
 * through KeyPress, FilterChar and WriteChar, while other keys go to KeyDown, which calls an edit
 * command or falls back on QLineEdit. Pastes and drops meet in PasteText and skip the character
 * filter. Apart from that, the field keeps an event filter on whichever window holds it, to put
 * the close query.
 */
#include "Edits.h"

#include "Dialogs.h"
#include "Forms.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>

namespace {

// QLineEdit has no setting for "unlimited"; this is its own default maximum.
constexpr int QtNoLimit = 32767;

// The text a key types: what QLineEdit's own key handling would insert (a
// printable, private-use or format character, also with Alt or Meta held),
// never with Ctrl or Ctrl+Shift alone. Empty for a key that types nothing.
QString typedText(const QKeyEvent *e)
{
    const QString t = e->text();
    if (t.isEmpty())
        return {};
    const QChar c = t[0];
    // Tested before the modifiers, so a format character such as the zero-width joiner is typed
    // even with Ctrl held.
    if (c.category() == QChar::Other_Format)
        return t;
    // Compares the whole modifier set rather than testing for the Ctrl bit: Ctrl+Alt, which is how
    // AltGr arrives on some systems, must still type characters such as "@".
    if (e->modifiers() == Qt::ControlModifier || e->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return {};
    // A character beyond the 16-bit range comes as two surrogates, neither printable alone, hence
    // the test of the pair. Enter, Tab and Backspace carry control characters, fail all three
    // tests and end up in KeyDown.
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && t.size() > 1 && t[1].isLowSurrogate()))
        return t;
    return {};
}

// A context menu entry as QLineEdit shows it, with its key when the system
// shows keys in context menus.
QAction *addEntry(QMenu *menu, const char *text, QKeySequence::StandardKey key, bool enabled)
{
    // Looked up in QLineEdit's own translation context, so Qt's translations of these captions
    // apply.
    QString caption = QCoreApplication::translate("QLineEdit", text);
    if (key != QKeySequence::UnknownKey && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)
        && QGuiApplication::styleHints()->showShortcutsInContextMenus())
        caption += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    QAction *action = menu->addAction(caption);
    action->setEnabled(enabled);
    return action;
}

} // namespace

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    // A copy runs, so that the handler may replace OnChange.
    connect(this, &QLineEdit::textChanged, this, [this] {
        const TNotifyEvent handler = OnChange;
        Raise(handler, this);
    });
}

void TEdit::SetMaxLength(int n)
{
    m_maxLength = n < 0 ? 0 : n;
    // QLineEdit cuts a text that is already longer than the new limit.
    setMaxLength(m_maxLength == 0 ? QtNoLimit : m_maxLength);
}

void TEdit::SetAutoSize(bool on)
{
    m_autoSize = on;
    if (!on)
        return;
    // The bottom edge stays where it is.
    const QRect g = geometry();
    // With y 10, height 30 and a hint of 22, the new y is 10 + 30 - 22 = 18, and the bottom edge
    // stays at 40.
    const int h = sizeHint().height();
    setGeometry(g.x(), g.y() + g.height() - h, g.width(), h);
}

void TEdit::KeyPress(QChar key)
{
    if (FilterChar(key))
        WriteChar(key, !m_insertMode);
}

bool TEdit::KeyDown(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Paste)) {
        // Ctrl+Shift+Insert pastes the selection where the system has one.
        QClipboard *clipboard = QGuiApplication::clipboard();
        const bool selection = e->key() == Qt::Key_Insert
                               && e->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)
                               && clipboard->supportsSelection();
        PasteText(clipboard->text(selection ? QClipboard::Selection : QClipboard::Clipboard));
    } else if (e->matches(QKeySequence::Undo)) {
        Undo();
    } else if (e->matches(QKeySequence::Redo)) {
        Redo();
    } else if (e->matches(QKeySequence::Cut)) {
        CutSelection();
    } else {
        // QLineEdit ignores a key it has no use for. That comes back as false, and keyPressEvent
        // then lets the key travel on to the parent, as a dialog needs for Escape.
        DefaultKey(e);
        return e->isAccepted();
    }
    return true;
}

void TEdit::PasteText(const QString &text)
{
    // An empty text still removes a selection, because insert() replaces it with nothing.
    if (!text.isEmpty() || hasSelectedText())
        insert(text);
}

void TEdit::Undo()
{
    undo();
}

void TEdit::Redo()
{
    redo();
}

void TEdit::CutSelection()
{
    cut();
}

void TEdit::DeleteSelection()
{
    // Without a selection del() would remove the character after the caret.
    if (hasSelectedText())
        del();
}

bool TEdit::CloseQuery()
{
    // A handler that does not touch the flag allows the close.
    bool canClose = true;
    Raise(OnCloseQuery, this, canClose);
    return canClose;
}

bool TEdit::FilterChar(QChar &c) const
{
    // Only 0 to 9 pass; a sign, a decimal point or the digits of other scripts are dropped.
    if (NumbersOnly && !(c >= u'0' && c <= u'9'))
        return false;
    if (CharCase == ecUpperCase)
        c = c.toUpper();
    else if (CharCase == ecLowerCase)
        c = c.toLower();
    return true;
}

void TEdit::WriteChar(QChar c, bool overwrite)
{
    // Selecting the character at the caret makes insert() replace it: typing X into "abcd" with
    // the caret at 1 selects "b" and gives "aXcd", caret at 2. The length does not grow, so this
    // works in a full field too. At the end nothing is selected and the character is appended.
    if (overwrite && !hasSelectedText() && cursorPosition() < text().size())
        setSelection(cursorPosition(), 1);
    insert(QString(c));
}

void TEdit::DefaultKey(int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    // Goes to QLineEdit directly and not through this class's keyPressEvent, so a KeyDown override
    // can call it without recursion.
    QLineEdit::keyPressEvent(&e);
}

void TEdit::keyPressEvent(QKeyEvent *e)
{
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString typed = typedText(e);
    if (!typed.isEmpty()) {
        // Accepted even if FilterChar drops the character, so a refused key does not go on to the
        // parent.
        e->accept();
        for (const QChar c : typed)
            KeyPress(c);
        return;
    }
    if (KeyDown(e))
        e->accept();
    else
        e->ignore();
}

void TEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // popup() below returns at once, so the menu has to outlive this call. Which entries are
    // enabled is settled now, while the commands run later, when an entry is chosen.
    auto *menu = new QMenu(this);   // frees itself when it closes
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText();
    if (editable) {
        connect(addEntry(menu, "&Undo", QKeySequence::Undo, isUndoAvailable()), &QAction::triggered, this,
                [this] { Undo(); });
        connect(addEntry(menu, "&Redo", QKeySequence::Redo, isRedoAvailable()), &QAction::triggered, this,
                [this] { Redo(); });
        menu->addSeparator();
        connect(addEntry(menu, "Cu&t", QKeySequence::Cut, selected), &QAction::triggered, this,
                [this] { CutSelection(); });
    }
    connect(addEntry(menu, "&Copy", QKeySequence::Copy, selected), &QAction::triggered, this, [this] { copy(); });
    if (editable) {
        const bool clip = !QGuiApplication::clipboard()->text().isEmpty();
        // The clipboard is read again on the click, so what is pasted is its content at that
        // moment.
        connect(addEntry(menu, "&Paste", QKeySequence::Paste, clip), &QAction::triggered, this,
                [this] { PasteText(QGuiApplication::clipboard()->text()); });
        connect(addEntry(menu, "Delete", QKeySequence::UnknownKey, selected), &QAction::triggered, this,
                [this] { DeleteSelection(); });
    }
    menu->addSeparator();
    connect(addEntry(menu, "Select All", QKeySequence::SelectAll, !text().isEmpty() && selectedText() != text()),
            &QAction::triggered, this, [this] { selectAll(); });
    menu->popup(e->globalPos());
    e->accept();
}

void TEdit::mouseReleaseEvent(QMouseEvent *e)
{
    // The middle button pastes the selection where the system has one.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (e->button() == Qt::MiddleButton && !isReadOnly() && clipboard->supportsSelection()) {
        // Otherwise the insert would replace the selected text.
        deselect();
        PasteText(clipboard->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TEdit::dropEvent(QDropEvent *e)
{
    const QString text = e->mimeData()->text();
    // A null text means that the drag carries none; QLineEdit deals with such a drop.
    if (isReadOnly() || text.isNull()) {
        QLineEdit::dropEvent(e);
        return;
    }
    // The drop caret that the drag showed goes, as when the drag leaves.
    QDragLeaveEvent leave;
    QLineEdit::dragLeaveEvent(&leave);
    // Moving the caret also clears the selection, so the dropped text is inserted at the drop
    // point and replaces nothing.
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    e->acceptProposedAction();
    PasteText(text);
}

void TEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Coming back from another window or a closed pop-up keeps the selection and caret the user
    // left.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        if (AutoSelect)
            selectAll();
        else
            deselect();
    }
    // Called on every gain of focus, whereas FocusLost is left out for window switches and
    // pop-ups. The two do not pair up: FocusGained can come twice with no FocusLost between.
    FocusGained();
}

void TEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Only a move of the focus inside the window counts: switching to
    // another window or opening a pop-up leaves the field where it is.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        FocusLost();
}

bool TEdit::event(QEvent *e)
{
    // ParentChange reaches only the widget that is itself moved. When an ancestor moves to another
    // window, the Show that follows brings the hook up to date.
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)
        hookWindow();
    return QLineEdit::event(e);
}

void TEdit::hookWindow()
{
    QWidget *w = window();
    // A field without a parent is its own window and is not hooked.
    if (w == this)
        w = nullptr;
    if (w == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = w;
    if (m_window)
        m_window->installEventFilter(this);
}

bool TEdit::eventFilter(QObject *watched, QEvent *e)
{
    // The event type is tested before CloseQuery, so the question is put only for a real close
    // request. Returning true keeps the event from the window, whose closeEvent does not run, and
    // from the filters still to come: once one field refuses, the remaining ones are not asked.
    if (watched == m_window && e->type() == QEvent::Close && !CloseQuery()) {
        e->ignore();
        // A dialog kept open has no modal result.
        if (auto *form = qobject_cast<TDialogForm *>(m_window.data()))
            form->SetModalResult(mrNone);
        return true;
    }
    return QLineEdit::eventFilter(watched, e);
}
