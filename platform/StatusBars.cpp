/*
 * Keeps a row of panels and paints them from left to right. The panels and their hints stand in
 * two vectors that AddPanel grows together, so one index serves both. A changed text or hint
 * repaints just its panel, while a changed width also moves the panels after it and repaints the
 * whole bar. Redraw lays down the background, then the panels, then the overlay on top.
 */
#include "StatusBars.h"

#include "Colors.h"

void DrawLoweredFrame(TCanvas &canvas, const TRect &r)
{
    canvas.Frame3D(r, clGray, clWhite);
}

TStatusBar::TStatusBar(QWidget *parent) : TControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TStatusBar::AddPanel(const TStatusPanel &panel)
{
    m_panels.push_back(panel);
    m_hints.emplace_back();
    Invalidate();
}

void TStatusBar::SetPanelText(int index, const QString &text)
{
    TStatusPanel &p = m_panels.at(size_t(index));
    if (p.Text == text)
        return;
    p.Text = text;
    InvalidateRect(PanelRect(index));
}

void TStatusBar::SetPanelHint(int index, const QString &hint)
{
    QString &h = m_hints.at(size_t(index));
    if (h == hint)
        return;
    h = hint;
    InvalidateRect(PanelRect(index));
}

void TStatusBar::SetPanelWidth(int index, int width)
{
    TStatusPanel &p = m_panels.at(size_t(index));
    if (p.Width == width)
        return;
    p.Width = width;
    Invalidate();
}

TRect TStatusBar::PanelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels[size_t(i)].Width;
    // The last panel takes the rest of the bar, but no less than its own width: widths 50 and 60
    // in a bar of 200 give it 150.
    const int width = index == PanelCount() - 1 ? std::max(m_panels[size_t(index)].Width, this->width() - left)
                                                : m_panels[size_t(index)].Width;
    return TRect{left, 0, left + width - 1, height() - 1};
}

void TStatusBar::Redraw(TCanvas &canvas, const TRect &)
{
    canvas.FillRect(ClientRect(), Color());
    canvas.SetFont(font());
    for (int i = 0; i < PanelCount(); ++i) {
        const TStatusPanel &p = m_panels[size_t(i)];
        const TRect r = PanelRect(i);
        // An owner-drawn panel gets no frame, text or hint; without a handler just the background
        // shows.
        if (p.Style == spsOwnerDraw) {
            if (OnDrawPanel)
                OnDrawPanel(this, i, r, canvas);
            continue;
        }
        DrawLoweredFrame(canvas, r);
        const TRect inner = InflateRect(r, -1, -1);
        // A hint covers the text, which stays stored and shows again once the hint is set empty.
        const QString &text = m_hints[size_t(i)].isEmpty() ? p.Text : m_hints[size_t(i)];
        const int w = canvas.TextWidth(text);
        // The + 1 makes up for the inclusive right edge: Left 1, Right 98 and a text 40 wide give
        // x = 30, with 29 pixels free on both sides.
        const int x = p.Alignment == spaCenter ? (inner.Left + inner.Right + 1 - w) / 2 : inner.Left + 3;
        const int y = (inner.Bottom + inner.Top + 1 - canvas.TextHeight()) / 2;
        canvas.SetPenColor(PenColor());
        canvas.SetBackMix(bmTransparent);
        canvas.TextRect(inner, x, y, text);
    }
    if (OnDrawOverlay)
        OnDrawOverlay(this, canvas);
}
