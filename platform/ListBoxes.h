// TListBox: a list of items, each a text and an integer object, with one
// selected item at most (ItemIndex, -1 for none). OnItemSelect is raised
// when an item is chosen: a double click on it, or Enter while one is
// selected (with none selected Enter goes on to the dialog's default
// button). OnItemFocus is raised whenever the focused item moves to another
// item (by mouse, keys or SetItemIndex). BeginUpdate/EndUpdate bracket
// changes into one redraw. Indexes outside the list are ignored by the
// writers and read as empty. The wheel scrolls as ScrollByWheel says
// (ScrollBars.h): Shift with it, sideways.
#pragma once

#include "Events.h"

#include <QListWidget>
#include <cstdint>
#include <functional>

class TListBox : public QListWidget, public TObject {
    Q_OBJECT
public:
    explicit TListBox(QWidget *parent = nullptr);

    int Count() const { return count(); }
    void Clear() { clear(); }
    int AddObject(const QString &text, intptr_t object);
    // Inserts before index (at the end when index is Count).
    void InsertObject(int index, const QString &text, intptr_t object);
    QString Strings(int index) const;
    void SetStrings(int index, const QString &text);
    intptr_t Objects(int index) const;
    void SetObjects(int index, intptr_t object);
    void Delete(int index);
    // Moves the item (text and object) at from to position to; the
    // selection is cleared.
    void Move(int from, int to);

    int ItemIndex() const;
    void SetItemIndex(int index);

    void BeginUpdate();
    void EndUpdate();

    // Height of every item in pixels (0: the style's own).
    void SetItemHeight(int pixels) { m_itemHeight = pixels; }

    std::function<void(TObject *Sender, int Index)> OnItemSelect;
    std::function<void(TObject *Sender, int Index)> OnItemFocus;

protected:
    void wheelEvent(QWheelEvent *e) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    int m_itemHeight = 0;
    int m_updates = 0;
};
