/*
 * Paints a dividing line or frame from two one pixel strokes in contrasting colours, so that it
 * looks sunken or raised. The style only decides which of the two colours comes first; the shape
 * decides where the strokes go. Both setters ask for a repaint, and Redraw works everything out
 * afresh from these two fields.
 */
#include "Bevels.h"

TBevel::TBevel(QWidget *parent, TBevelShape shape, TBevelStyle style)
    : TControl(parent), m_shape(shape), m_style(style)
{
    setFocusPolicy(Qt::NoFocus);
    SetParentColor(true);
}

void TBevel::SetShape(TBevelShape s)
{
    m_shape = s;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle s)
{
    m_style = s;
    Invalidate();
}

void TBevel::Redraw(TCanvas &canvas, const TRect &)
{
    const TRect r = ClientRect();
    const TColor dark = clGray, light = clWhite;
    const TColor first = m_style == bsLowered ? dark : light;
    const TColor second = m_style == bsLowered ? light : dark;
    canvas.FillRect(r, Color());
    switch (m_shape) {
    case bsBox:
        canvas.Frame3D(r, first, second);
        break;
    case bsFrame:
        canvas.Frame3D(r, first, second);
        // The inner ring has the colours swapped, which turns the two rings into a groove or a
        // ridge instead of a step.
        canvas.Frame3D(InflateRect(r, -1, -1), second, first);
        break;
    case bsTopLine:
        canvas.FillRect(TRect{r.Left, r.Top, r.Right, r.Top}, first);
        // Rows are counted from the bottom, so Top - 1 is the row just below the first stroke.
        canvas.FillRect(TRect{r.Left, r.Top - 1, r.Right, r.Top - 1}, second);
        break;
    case bsBottomLine:
        canvas.FillRect(TRect{r.Left, r.Bottom + 1, r.Right, r.Bottom + 1}, first);
        canvas.FillRect(TRect{r.Left, r.Bottom, r.Right, r.Bottom}, second);
        break;
    case bsLeftLine:
        canvas.FillRect(TRect{r.Left, r.Bottom, r.Left, r.Top}, first);
        canvas.FillRect(TRect{r.Left + 1, r.Bottom, r.Left + 1, r.Top}, second);
        break;
    case bsRightLine:
        canvas.FillRect(TRect{r.Right - 1, r.Bottom, r.Right - 1, r.Top}, first);
        canvas.FillRect(TRect{r.Right, r.Bottom, r.Right, r.Top}, second);
        break;
    }
}
