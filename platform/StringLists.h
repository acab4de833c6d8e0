// TStringList: the platform's list of texts, each item carrying an object
// (an integer or a handle, as intptr_t). OnChange is raised after each change
// while the list is not inside its own BeginUpdate/EndUpdate bracket, and
// once when the outermost bracket closes.
#pragma once

#include "Events.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TStringList : public TObject {
public:
    int Count() const { return int(m_items.size()); }
    QString Strings(int index) const;
    void SetStrings(int index, const QString &text);
    intptr_t Objects(int index) const;
    void SetObjects(int index, intptr_t object);

    int Add(const QString &text) { return AddObject(text, 0); }
    int AddObject(const QString &text, intptr_t object);
    void Insert(int index, const QString &text) { InsertObject(index, text, 0); }
    void InsertObject(int index, const QString &text, intptr_t object);
    void Delete(int index);
    void Clear();
    // Moves the item (text and object) at from to position to.
    void Move(int from, int to);
    int IndexOf(const QString &text) const;   // exact, letter case counts; -1 none
    void Assign(const TStringList &other);

    // All texts, each followed by a line break ("\r\n"); setting splits at
    // "\r\n", "\n" or "\r" and replaces the whole content.
    QString Text() const;
    void SetText(const QString &text);
    QStringList ToQStringList() const;

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    TNotifyEvent OnChange;

private:
    struct Item {
        QString text;
        intptr_t object = 0;
    };
    void changed();

    std::vector<Item> m_items;
    int m_updateCount = 0;
};
