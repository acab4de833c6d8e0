/*
 * Two whole-text copies keep the editor and the string list equal: textChanged writes the editor's
 * text into the list, and the list's OnChange writes the list back into the editor. Both run under
 * the one flag m_syncing, so neither copy sets off the other. The remaining methods map settings
 * onto Qt's.
 */
#include "Memos.h"

#include "ScrollBars.h"

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    m_lines.OnChange = [this](TObject *) { showLines(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing)
            return;
        m_syncing = true;
        m_lines.SetText(toPlainText());
        m_syncing = false;
    });
}

void TMemo::showLines()
{
    if (m_syncing)
        return;
    m_syncing = true;
    QString text = m_lines.Text();
    // Text() ends each item with a break: "a", "b" gives "a\r\nb\r\n", which unchopped would show
    // an empty third line.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_syncing = false;
}

void TMemo::SetScrollBars(TScrollStyle bars)
{
    setVerticalScrollBarPolicy(bars & ssVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(bars & ssHorizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWordWrap(bool on)
{
    setLineWrapMode(on ? WidgetWidth : NoWrap);
}

void TMemo::SetParentFont(bool on)
{
    if (on) {
        setFont(QFont());
        setAttribute(Qt::WA_SetFont, false);
        return;
    }
    // every attribute set explicitly: the parent's font no longer reaches it
    QFont own = font();
    own.setResolveMask(QFont::AllPropertiesResolved);
    setFont(own);
}

void TMemo::wheelEvent(QWheelEvent *e)
{
    if (!WheelScrollsSideways(e, horizontalScrollBar()))
        QPlainTextEdit::wheelEvent(e);
}
