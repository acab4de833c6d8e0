// THideBar: a grip inside a tool bar that folds the tool bar away and back.
// A click collapses the parent tool bar to the grip's Size, hiding every
// other control of the tool bar but bevels; the next click restores the
// tool bar's size and Sizeable and shows them again. In a vertical tool bar
// the grip is a strip across its top, otherwise down its left side. Without
// a parent, changing Expanded or Size changes nothing but the values.
#pragma once

#include "Controls.h"

class THideBar : public TControl {
    Q_OBJECT
public:
    explicit THideBar(QWidget *parent = nullptr);

    int Size() const { return m_size; }
    void SetSize(int size);
    bool Expanded() const { return m_expanded; }
    void SetExpanded(bool Value);
    int SavedSize() const { return m_savedSize; }

protected:
    void MouseClick(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void WindowCreated() override;
    void Redraw(TCanvas &canvas, const TRect &update) override;

private:
    bool topStrip() const;
    void setThickness(int t);
    int parentSize() const;
    void setParentSize(int size);

    bool m_expanded = true;
    int m_size = 10;
    int m_savedSize = 70;
    bool m_savedSizeable = false;
};
