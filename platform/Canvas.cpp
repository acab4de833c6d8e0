#include "Canvas.h"

#include "Texts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QPolygonF>
#include <algorithm>
#include <cstdlib>
#include <vector>

TCanvas::TCanvas(QPainter *painter, QSize surfaceSize, const QPalette &palette)
    : m_painter(painter), m_size(surfaceSize), m_palette(palette), m_font(painter->font())
{
    m_painter->setRenderHint(QPainter::Antialiasing, false);
}

void TCanvas::SetFont(const QFont &f)
{
    // Text is measured with m_font and painted with the painter's font, so both have to change
    // together.
    m_font = f;
    m_painter->setFont(f);
}

void TCanvas::FillRect(const TRect &r)
{
    FillRect(r, m_brushColor);
}

void TCanvas::FillRect(const TRect &r, TColor color)
{
    if (r.isEmpty())
        return;
    m_painter->fillRect(qt(r), Resolve(color));
}

void TCanvas::Frame3D(const TRect &r, TColor topLeft, TColor bottomRight)
{
    if (r.isEmpty())
        return;
    const QColor a = Resolve(topLeft);
    const QColor b = Resolve(bottomRight);
    // top and left in topLeft, the right column and bottom row in bottomRight
    m_painter->fillRect(qt(TRect{r.Left, r.Top, r.Right - 1, r.Top}), a);
    // The strips overlap by design. The right column is painted after the top row and takes the
    // top right corner, while the bottom row starts at Left + 1 and leaves the bottom left corner
    // in topLeft.
    m_painter->fillRect(qt(TRect{r.Left, r.Bottom, r.Left, r.Top}), a);
    m_painter->fillRect(qt(TRect{r.Right, r.Bottom, r.Right, r.Top}), b);
    m_painter->fillRect(qt(TRect{r.Left + 1, r.Bottom, r.Right, r.Bottom}), b);
}

void TCanvas::FrameRect(const TRect &r, TColor color)
{
    Frame3D(r, color, color);
}

void TCanvas::FillPolygon(const TPoint *points, int count, TColor color)
{
    if (count < 3)
        return;
    // Of a run of points in one column only the first and the last shape the
    // area: the points between only go up and down on that column, whose
    // pixels the edges below set anyway. A graph of many points per column
    // is filled as a polygon of about two points a column.
    QPolygonF poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool inRun = i > 0 && i + 1 < count && points[i - 1].X == points[i].X && points[i + 1].X == points[i].X;
        if (!inRun)
            poly << QPointF(points[i].X + 0.5, FlipY(points[i].Y, m_size.height()) + 0.5);
    }
    m_painter->save();
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(Resolve(color));
    m_painter->drawPolygon(poly, Qt::WindingFill);
    m_painter->restore();
    // The area includes its boundary pixels, as the system's fills do: the
    // edges are set in the same colour (this is no outline of its own).
    std::vector<QRect> &blocks = m_blocks;
    blocks.clear();
    for (int i = 0; i < count; ++i) {
        const TPoint &a = points[i];
        const TPoint &b = points[(i + 1) % count];
        segmentBlocks(a.X, a.Y, b.X, b.Y, 1, psSolid, blocks);
    }
    fillBlocks(blocks, Resolve(color));
}

void TCanvas::LineTo(int x, int y)
{
    drawSegment(m_pos.X, m_pos.Y, x, y);
    m_pos = TPoint{x, y};
}

void TCanvas::Line(int x1, int y1, int x2, int y2)
{
    drawSegment(x1, y1, x2, y2);
    m_pos = TPoint{x2, y2};
}

void TCanvas::PolyLine(const TPoint *points, int count)
{
    if (count <= 0)
        return;
    // The blocks of all its lines in one fill: the lines of a long curve
    // cost little more than their pixels.
    std::vector<QRect> &blocks = m_blocks;
    blocks.clear();
    for (int i = 1; i < count; ++i)
        segmentBlocks(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y, m_penWidth, m_penStyle, blocks);
    fillBlocks(blocks, Resolve(m_penColor));
    m_pos = points[count - 1];
}

void TCanvas::drawSegment(int x1, int y1, int x2, int y2)
{
    std::vector<QRect> &blocks = m_blocks;
    blocks.clear();
    segmentBlocks(x1, y1, x2, y2, m_penWidth, m_penStyle, blocks);
    fillBlocks(blocks, Resolve(m_penColor));
}

// Lines are rasterised here rather than by Qt, so that both end points are
// always drawn and a dotted line sets every other pixel. A pen of width w
// sets a w x w block per point, reaching right and down from it; a solid
// line along an axis is one block.
void TCanvas::segmentBlocks(int x1, int y1, int x2, int y2, int w, TPenStyle style,
                            std::vector<QRect> &blocks) const
{
    if (style == psSolid && (x1 == x2 || y1 == y2)) {
        const int l = std::min(x1, x2), r = std::max(x1, x2);
        const int b = std::min(y1, y2), t = std::max(y1, y2);
        appendBlock(blocks, qt(TRect{l, b - (w - 1), r + (w - 1), t}));
        return;
    }
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    for (int step = 0;; ++step) {
        if (style == psSolid || step % 2 == 0)
            appendBlock(blocks, qt(TRect{x, y - (w - 1), x + (w - 1), y}));
        if (x == x2 && y == y2)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// A block that continues the last one in its column or its row is joined to
// it: the lines of a curve of many points per column (a graph in a narrow
// cell) come to few blocks, and their union is the same pixels.
void TCanvas::appendBlock(std::vector<QRect> &blocks, const QRect &block)
{
    if (!blocks.empty()) {
        QRect &last = blocks.back();
        const bool column = last.left() == block.left() && last.right() == block.right() &&
                            block.top() <= last.bottom() + 1 && last.top() <= block.bottom() + 1;
        const bool row = last.top() == block.top() && last.bottom() == block.bottom() &&
                         block.left() <= last.right() + 1 && last.left() <= block.right() + 1;
        if (column || row) {
            last = last.united(block);
            return;
        }
    }
    blocks.push_back(block);
}

void TCanvas::fillBlocks(const std::vector<QRect> &blocks, const QColor &color)
{
    if (blocks.empty())
        return;
    if (blocks.size() == 1) {
        m_painter->fillRect(blocks.front(), color);
        return;
    }
    m_painter->save();
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(color);
    m_painter->drawRects(blocks.data(), int(blocks.size()));
    m_painter->restore();
}

void TCanvas::TextOut(int x, int y, const QString &text)
{
    // Measuring against the painter's device gives the sizes that hold at its resolution.
    const QFontMetrics fm(m_font, m_painter->device());
    const int h = fm.height();
    if (m_backMix == bmOpaque) {
        const int w = fm.horizontalAdvance(text);
        if (w > 0)
            FillRect(TRect{x, y, x + w - 1, y + h - 1}, m_brushColor);
    }
    m_painter->setFont(m_font);
    m_painter->setPen(Resolve(m_penColor));
    // The point x, y is the lower left corner of the text cell: with y 10 and height 16 the cell
    // fills rows 10 to 25. Qt wants the baseline, which lies one ascent below the flipped top row.
    const int top = FlipY(y + h - 1, m_size.height());
    m_painter->drawText(QPoint(x, top + fm.ascent()), text);
}

void TCanvas::TextRect(const TRect &r, int x, int y, const QString &text)
{
    // The optional is saved as a whole, so having no clip at all is restored too.
    const std::optional<QRegion> saved = m_clip;
    IntersectClipRect(r);
    TextOut(x, y, text);
    m_clip = saved;
    applyClip();
}

void TCanvas::TextOutMnemonic(int x, int y, const QString &text)
{
    const MnemonicText m = SplitMnemonic(text);
    if (m.index < 0) {
        TextOut(x, y, m.text);
        return;
    }
    // Three pieces are drawn side by side, each starting where the one before ended. For the text
    // Save with index 2 they are Sa, v and e, and only v is underlined.
    const QString before = m.text.left(m.index);
    const QString marked = m.text.mid(m.index, 1);
    const QString after = m.text.mid(m.index + 1);
    TextOut(x, y, before);
    x += TextWidth(before);
    const QFont plain = m_font;
    QFont underlined = plain;
    underlined.setUnderline(true);
    SetFont(underlined);
    TextOut(x, y, marked);
    SetFont(plain);
    x += TextWidth(marked);
    TextOut(x, y, after);
}

int TCanvas::TextWidth(const QString &text) const
{
    return QFontMetrics(m_font, m_painter->device()).horizontalAdvance(text);
}

QString TCanvas::ElidedText(const QString &text, int width) const
{
    return QFontMetrics(m_font, m_painter->device()).elidedText(text, Qt::ElideRight, std::max(width, 0));
}

int TCanvas::TextHeight() const
{
    return QFontMetrics(m_font, m_painter->device()).height();
}

int TCanvas::TextAscent() const
{
    return QFontMetrics(m_font, m_painter->device()).ascent();
}

void TCanvas::Draw(int x, int y, const QImage &image)
{
    if (image.isNull())
        return;
    const TRect dest{x, y, x + image.width() - 1, y + image.height() - 1};
    m_painter->drawImage(qt(dest), image);
}

void TCanvas::StretchDraw(const QImage &image, const TRect &source, const TRect &dest)
{
    if (image.isNull() || source.isEmpty() || dest.isEmpty())
        return;
    // The source is flipped by the image's height, the destination by the surface's.
    m_painter->drawImage(qt(dest), image, ToQtRect(source, image.height()));
}

TRect TCanvas::ClipRect() const
{
    if (!m_clip)
        return TRect{0, 0, m_size.width() - 1, m_size.height() - 1};
    // This is the bounding box: after ExcludeClipRect the real clip can be smaller than the
    // rectangle returned.
    const QRect b = m_clip->boundingRect();
    if (b.isEmpty())
        return TRect{0, 0, -1, -1};
    return FromQtRect(b, m_size.height());
}

void TCanvas::SetClipRect(const TRect &r)
{
    // An empty region means that nothing may be drawn, while an optional without a value means no
    // clipping, so an empty r must still store a region.
    m_clip = r.isEmpty() ? QRegion() : QRegion(qt(r));
    applyClip();
}

void TCanvas::IntersectClipRect(const TRect &r)
{
    const QRegion add = r.isEmpty() ? QRegion() : QRegion(qt(r));
    m_clip = m_clip ? m_clip->intersected(add) : add;
    applyClip();
}

void TCanvas::ExcludeClipRect(const TRect &r)
{
    if (r.isEmpty())
        return;
    // Without a clip there is no region to subtract from, so the whole surface stands in for it.
    const QRegion base = m_clip ? *m_clip : QRegion(0, 0, m_size.width(), m_size.height());
    m_clip = base.subtracted(QRegion(qt(r)));
    applyClip();
}

void TCanvas::RemoveClip()
{
    m_clip.reset();
    applyClip();
}

void TCanvas::applyClip()
{
    if (m_clip) {
        // An empty region would switch clipping off in QPainter; clip to a
        // rectangle outside the surface instead.
        if (m_clip->isEmpty())
            m_painter->setClipRect(QRect(-10, -10, 1, 1), Qt::ReplaceClip);
        else
            m_painter->setClipRegion(*m_clip, Qt::ReplaceClip);
    } else {
        m_painter->setClipping(false);
    }
}
