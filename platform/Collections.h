// TCollection and TCollectionItem: the platform's owned list of items. The
// collection owns its items (std::unique_ptr); an item knows its collection.
// The change notification Update(Item) is raised with no item after items are
// added, deleted or cleared and when the outermost BeginUpdate/EndUpdate
// bracket closes, never while the bracket is open; an item's own writers
// raise it with themselves through Changed, bracket or not.
#pragma once

#include "Events.h"

#include <memory>
#include <vector>

class TCollection;

class TCollectionItem : public TObject {
public:
    explicit TCollectionItem(TCollection *collection) : m_collection(collection) {}
    TCollection *Collection() const { return m_collection; }
    // Position in the collection, -1 when it is in none.
    int Index() const;

protected:
    // Notifies the collection that this item changed.
    void Changed();

private:
    friend class TCollection;
    TCollection *m_collection;
};

class TCollection : public TObject {
public:
    TCollection() = default;
    TCollection(const TCollection &) = delete;
    TCollection &operator=(const TCollection &) = delete;
    ~TCollection() override;

    int Count() const { return int(m_items.size()); }
    TCollectionItem *Items(int index) const { return m_items.at(size_t(index)).get(); }

    // Appends a new item made by NewItem.
    TCollectionItem *Add();
    void Delete(int index);
    void Clear();

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // The change notification; item is nullptr when the collection as a whole
    // changed.
    virtual void Update(TCollectionItem *item) { (void)item; }

protected:
    // Makes an item of the collection's item class.
    virtual std::unique_ptr<TCollectionItem> NewItem();

private:
    friend class TCollectionItem;
    void changedAsWhole();

    std::vector<std::unique_ptr<TCollectionItem>> m_items;
    int m_updateCount = 0;
};
