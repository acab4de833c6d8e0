#include "Edits.h"

#include "Dialogs.h"
#include "Forms.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>

namespace {

constexpr int QtNoLimit = 32767;

// A key that types a character: printable text without Ctrl, Alt or Meta.
bool isCharacterKey(const QKeyEvent *e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    return t.size() == 1 && t[0].isPrint();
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
    setMaxLength(m_maxLength == 0 ? QtNoLimit : m_maxLength);
}

void TEdit::SetAutoSize(bool on)
{
    m_autoSize = on;
    if (!on)
        return;
    // The bottom edge stays where it is.
    const QRect g = geometry();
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
    DefaultKey(e);
    return e->isAccepted();
}

bool TEdit::CloseQuery()
{
    bool canClose = true;
    Raise(OnCloseQuery, this, canClose);
    return canClose;
}

bool TEdit::FilterChar(QChar &c) const
{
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
    if (overwrite && !hasSelectedText() && cursorPosition() < text().size())
        setSelection(cursorPosition(), 1);
    insert(QString(c));
}

void TEdit::DefaultKey(int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    QLineEdit::keyPressEvent(&e);
}

void TEdit::keyPressEvent(QKeyEvent *e)
{
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (isCharacterKey(e)) {
        e->accept();
        KeyPress(e->text()[0]);
        return;
    }
    if (KeyDown(e))
        e->accept();
    else
        e->ignore();
}

void TEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        if (AutoSelect)
            selectAll();
        else
            deselect();
    }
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
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)
        hookWindow();
    return QLineEdit::event(e);
}

void TEdit::hookWindow()
{
    QWidget *w = window();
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
    if (watched == m_window && e->type() == QEvent::Close && !CloseQuery()) {
        e->ignore();
        // A dialog kept open has no modal result.
        if (auto *form = qobject_cast<TDialogForm *>(m_window.data()))
            form->SetModalResult(mrNone);
        return true;
    }
    return QLineEdit::eventFilter(watched, e);
}
