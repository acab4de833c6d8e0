/*
 * Edits the owned item list and reports each change: whole-list edits go through changedAsWhole,
 * which stays silent while the update count is above zero, whereas an item's Changed calls Update
 * directly.
 */
#include "Collections.h"

int TCollectionItem::Index() const
{
    if (!m_collection)
        return -1;
    const auto &items = m_collection->m_items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return int(i);
    return -1;
}

void TCollectionItem::Changed()
{
    if (m_collection)
        m_collection->Update(this);
}

TCollection::~TCollection()
{
    // Items go without notifications: the collection is no longer whole.
    m_items.clear();
}

TCollectionItem *TCollection::Add()
{
    m_items.push_back(NewItem());
    TCollectionItem *item = m_items.back().get();
    changedAsWhole();
    return item;
}

void TCollection::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Destroys the item, so pointers to it dangle from here on, and later items move down one
    // index.
    m_items.erase(m_items.begin() + index);
    changedAsWhole();
}

void TCollection::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    changedAsWhole();
}

void TCollection::EndUpdate()
{
    // An unmatched call leaves the count at zero but still notifies.
    if (m_updateCount > 0)
        --m_updateCount;
    changedAsWhole();
}

std::unique_ptr<TCollectionItem> TCollection::NewItem()
{
    return std::make_unique<TCollectionItem>(this);
}

void TCollection::changedAsWhole()
{
    if (m_updateCount == 0)
        Update(nullptr);
}
