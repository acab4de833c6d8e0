// TToolbar: a bar of controls along one side of its window. Alignment says
// which side (0 left, 1 right: a vertical bar; 2 top, 3 bottom: a horizontal
// one); Size is its thickness (the width of a vertical bar, the height of a
// horizontal one). While Sizeable, the user drags its inner edge with the
// primary button to change Size. Its aligned children are arranged whenever
// it is resized.
#pragma once

#include "Controls.h"

enum TToolbarAlignment { taLeft = 0, taRight = 1, taTop = 2, taBottom = 3 };

class TToolbar : public TControl {
    Q_OBJECT
public:
    explicit TToolbar(QWidget *parent = nullptr, TToolbarAlignment alignment = taTop);

    TToolbarAlignment Alignment() const { return m_alignment; }
    bool Vertical() const { return m_alignment == taLeft || m_alignment == taRight; }
    int Size() const { return Vertical() ? width() : height(); }
    virtual void SetSize(int size);
    bool Sizeable() const { return m_sizeable; }
    void SetSizeable(bool on) { m_sizeable = on; }

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;
    void Resized() override;
    void MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;

private:
    bool onInnerEdge(int x, int y) const;
    int sizeAt(int x, int y) const;

    TToolbarAlignment m_alignment;
    bool m_sizeable = true;
    bool m_sizing = false;
};
