/*
 * Keeps text and object pairs in one vector, and each edit ends in changed(). Indexes are checked
 * before the vector is touched, so a bad one throws std::out_of_range and leaves the content and
 * the listeners alone. changed() raises OnChange only while the update counter is zero; inside a
 * bracket the notice waits for EndUpdate.
 */
#include "StringLists.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {

void checkIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw std::out_of_range("TStringList index out of range");
}

} // namespace

QString TStringList::Strings(int index) const
{
    checkIndex(index, Count());
    return m_items[size_t(index)].text;
}

void TStringList::SetStrings(int index, const QString &text)
{
    checkIndex(index, Count());
    m_items[size_t(index)].text = text;
    changed();
}

intptr_t TStringList::Objects(int index) const
{
    checkIndex(index, Count());
    return m_items[size_t(index)].object;
}

void TStringList::SetObjects(int index, intptr_t object)
{
    checkIndex(index, Count());
    m_items[size_t(index)].object = object;
    changed();
}

int TStringList::AddObject(const QString &text, intptr_t object)
{
    m_items.push_back(Item{text, object});
    changed();
    return Count() - 1;
}

void TStringList::InsertObject(int index, const QString &text, intptr_t object)
{
    // Count() + 1 also admits the position after the last item, so a list of 3 takes 0 to 3 and 3
    // appends.
    checkIndex(index, Count() + 1);
    m_items.insert(m_items.begin() + index, Item{text, object});
    changed();
}

void TStringList::Delete(int index)
{
    checkIndex(index, Count());
    m_items.erase(m_items.begin() + index);
    changed();
}

void TStringList::Clear()
{
    // Clearing an empty list raises no OnChange.
    if (m_items.empty())
        return;
    m_items.clear();
    changed();
}

void TStringList::Move(int from, int to)
{
    checkIndex(from, Count());
    checkIndex(to, Count());
    if (from == to)
        return;
    // The copy must come before the erase. The target position counts in the list without the
    // item: moving 0 to 2 in A, B, C gives B, C, A.
    Item item = m_items[size_t(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, item);
    changed();
}

int TStringList::IndexOf(const QString &text) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].text == text)
            return i;
    return -1;
}

void TStringList::Assign(const TStringList &other)
{
    m_items = other.m_items;
    changed();
}

QString TStringList::Text() const
{
    QString out;
    for (const Item &i : m_items)
        out += i.text + QStringLiteral("\r\n");
    return out;
}

void TStringList::SetText(const QString &text)
{
    m_items.clear();
    // The pair stands first in the pattern, otherwise "\r\n" would count as two breaks with an
    // empty line between. An empty text splits into one empty part, which is dropped below and
    // leaves no items.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // a final line break ends the last line; it opens no empty one
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &l : lines)
        m_items.push_back(Item{l, 0});
    changed();
}

QStringList TStringList::ToQStringList() const
{
    QStringList out;
    for (const Item &i : m_items)
        out << i.text;
    return out;
}

void TStringList::EndUpdate()
{
    // A call without an open bracket does nothing. Closing the outermost one raises OnChange even
    // when nothing was edited inside it.
    if (m_updateCount > 0 && --m_updateCount == 0)
        Raise(OnChange, this);
}

void TStringList::changed()
{
    if (m_updateCount == 0)
        Raise(OnChange, this);
}
