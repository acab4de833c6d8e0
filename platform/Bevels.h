// TBevel: a sunken or raised line or frame that divides a window; it takes
// no input and paints only its edges on its Color.
#pragma once

#include "Controls.h"

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent = nullptr, TBevelShape shape = bsBox, TBevelStyle style = bsLowered);

    TBevelShape Shape() const { return m_shape; }
    void SetShape(TBevelShape s);
    TBevelStyle Style() const { return m_style; }
    void SetStyle(TBevelStyle s);

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;

private:
    TBevelShape m_shape;
    TBevelStyle m_style;
};
