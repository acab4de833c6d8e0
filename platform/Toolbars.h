// TToolbar: a bar of controls along one side of its window. Alignment says
// which side (0 left, 1 right: a vertical bar; 2 top, 3 bottom: a horizontal
// one); Size is its thickness (the width of a vertical bar, the height of a
// horizontal one), never below MinSize. While Sizeable, the user drags its
// inner edge with the primary button to change Size: the bar keeps a strip
// of GripSize pixels along that edge free of its aligned children, so the
// edge stays under the pointer whatever fills the bar, and a drag neither
// makes the bar thinner than that strip nor lets it grow over more than the
// client-aligned neighbour leaves. Its aligned children are arranged
// whenever it is resized.
#pragma once

#include "Controls.h"

enum TToolbarAlignment { taLeft = 0, taRight = 1, taTop = 2, taBottom = 3 };

class TToolbar : public TControl {
    Q_OBJECT
public:
    explicit TToolbar(QWidget *parent = nullptr, TToolbarAlignment alignment = taTop);

    // Pixels along the inner edge of a sizeable bar that start a resize.
    static constexpr int GripSize = 3;

    TToolbarAlignment Alignment() const { return m_alignment; }
    bool Vertical() const { return m_alignment == taLeft || m_alignment == taRight; }
    int Size() const { return Vertical() ? width() : height(); }
    virtual void SetSize(int size);
    int MinSize() const { return m_minSize; }
    // Grows the bar to the new minimum when it is thinner.
    void SetMinSize(int size);
    bool Sizeable() const { return m_sizeable; }
    void SetSizeable(bool on);

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;
    void Resized() override;
    void MouseDown(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(int button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    // Size clamped to MinSize.
    int boundedSize(int size) const { return std::max(size, m_minSize); }

private:
    bool onInnerEdge(int x, int y) const;
    int sizeAt(int x, int y) const;
    // The largest Size a drag may give: the present one plus the thickness
    // of the visible client-aligned sibling, if there is one.
    int largestDragSize() const;
    void placeGrip();

    TToolbarAlignment m_alignment;
    bool m_sizeable = true;
    bool m_sizing = false;
    int m_minSize = 0;
};
