/*
 * Adapts Qt's list widget to an interface of indexes and objects. The object travels in the item's
 * Qt::UserRole data, so it moves and goes with the item. The chosen item is read from the
 * selection, while focus notices follow Qt's current row, so code that clears the one clears the
 * other too. The input handlers take only the choosing gestures and leave the rest to the base
 * class.
 */
#include "ListBoxes.h"

#include "ScrollBars.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// Pixels of one sideways step, as Qt's text controls take them.
constexpr int SidewaysStep = 20;

} // namespace

TListBox::TListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt reports row -1 when no item is current any more, as after SetItemIndex(-1); that is not
    // passed on.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            Raise(OnItemFocus, this, row);
    });
}

int TListBox::AddObject(const QString &text, intptr_t object)
{
    InsertObject(count(), text, object);
    return count() - 1;
}

void TListBox::InsertObject(int index, const QString &text, intptr_t object)
{
    if (index < 0 || index > count())
        return;
    auto *item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(object));
    insertItem(index, item);   // owned by the list from here
    // The height is stored item by item, so SetItemHeight affects only items added or given a new
    // text after it.
    if (m_itemHeight > 0)
        item->setSizeHint(QSize(fontMetrics().horizontalAdvance(text) + 8, m_itemHeight));
}

void TListBox::SetStrings(int index, const QString &text)
{
    if (QListWidgetItem *it = item(index)) {
        it->setText(text);
        if (m_itemHeight > 0)
            it->setSizeHint(QSize(fontMetrics().horizontalAdvance(text) + 8, m_itemHeight));
    }
}

void TListBox::SetObjects(int index, intptr_t object)
{
    if (QListWidgetItem *it = item(index))
        it->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(object));
}

void TListBox::Delete(int index)
{
    // takeItem gives null for an index outside the list, and deleting null does nothing.
    delete takeItem(index);
}

void TListBox::Move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // Cleared before the item is taken out, so that Qt does not make a neighbour current and raise
    // OnItemFocus for it. The target counts after the removal: B moved from 1 to 3 in A B C D
    // gives A C D B.
    clearSelection();
    setCurrentRow(-1);
    QListWidgetItem *it = takeItem(from);
    insertItem(to, it);
}

QString TListBox::Strings(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->text() : QString();
}

intptr_t TListBox::Objects(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? intptr_t(it->data(Qt::UserRole).toLongLong()) : 0;
}

int TListBox::ItemIndex() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TListBox::BeginUpdate()
{
    // Pairs may nest; only the outermost one switches painting.
    if (m_updates++ == 0)
        setUpdatesEnabled(false);
}

void TListBox::EndUpdate()
{
    if (m_updates > 0 && --m_updates == 0)
        setUpdatesEnabled(true);
}

void TListBox::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        const int index = ItemIndex();
        if (index < 0) {
            e->ignore();
            return;
        }
        e->accept();
        if (OnItemSelect)
            OnItemSelect(this, index);
        return;
    }
    QListWidget::keyPressEvent(e);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    QListWidget::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    QListWidgetItem *it = itemAt(e->position().toPoint());
    if (it && OnItemSelect)
        OnItemSelect(this, row(it));
}

void TListBox::wheelEvent(QWheelEvent *e)
{
    if (!WheelScrollsSideways(e, horizontalScrollBar()))
        QListWidget::wheelEvent(e);
}

void TListBox::updateGeometries()
{
    // The base class sets the scroll steps anew, so ours has to follow it.
    QListWidget::updateGeometries();
    // Qt steps sideways by an item's width, which in a list of one column
    // is all of it: a wheel turn would jump a page.
    horizontalScrollBar()->setSingleStep(SidewaysStep);
}
