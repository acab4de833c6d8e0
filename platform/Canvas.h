// TCanvas: drawing in the system's bottom-left coordinates over a QPainter.
//
// Pixel semantics: a filled rectangle (l, b, r, t) covers exactly
// (r - l + 1) x (t - b + 1) pixels; a line includes both end points; a 3-D
// frame lies on a rectangle's outermost pixels; a text is placed by the
// lower-left corner of its text cell (line height high, text width wide).
// The canvas does not own the painter; it lives for one paint.
#pragma once

#include "Colors.h"
#include "Geometry.h"

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRegion>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

enum TPenStyle { psSolid, psDot };
enum TBackMix { bmTransparent, bmOpaque };

class TCanvas {
public:
    // surfaceSize is the size of the drawing surface in the painter's logical
    // coordinates (the widget's size when painting a widget).
    TCanvas(QPainter *painter, QSize surfaceSize, const QPalette &palette);
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    QPainter *Painter() const { return m_painter; }
    int Width() const { return m_size.width(); }
    int Height() const { return m_size.height(); }
    const QPalette &Palette() const { return m_palette; }
    QColor Resolve(TColor c) const { return ResolveColor(c, m_palette); }

    // Pen, brush, mix and font.
    void SetPenColor(TColor c) { m_penColor = c; }
    TColor PenColor() const { return m_penColor; }
    void SetPenWidth(int w) { m_penWidth = w < 1 ? 1 : w; }
    int PenWidth() const { return m_penWidth; }
    void SetPenStyle(TPenStyle s) { m_penStyle = s; }
    TPenStyle PenStyle() const { return m_penStyle; }
    void SetBrushColor(TColor c) { m_brushColor = c; }
    TColor BrushColor() const { return m_brushColor; }
    void SetBackMix(TBackMix m) { m_backMix = m; }
    TBackMix BackMix() const { return m_backMix; }
    void SetFont(const QFont &f);
    QFont Font() const { return m_font; }

    // Filled areas.
    void FillRect(const TRect &r);                  // brush colour
    void FillRect(const TRect &r, TColor color);
    // One-pixel ring on r's outermost pixels: topLeft on the top and left
    // edges, bottomRight on the bottom and right edges (the top-right corner
    // belongs to the bottom-right colour, the bottom-left one to topLeft).
    void Frame3D(const TRect &r, TColor topLeft, TColor bottomRight);
    // A one-pixel outline of r in one colour.
    void FrameRect(const TRect &r, TColor color);
    // Polygon through the points, filled without an outline of its own; the
    // area includes its boundary pixels.
    void FillPolygon(const TPoint *points, int count, TColor color);

    // Lines in the pen colour, width and style; both end points are drawn.
    void MoveTo(int x, int y) { m_pos = TPoint{x, y}; }
    void LineTo(int x, int y);
    void Line(int x1, int y1, int x2, int y2);
    void PolyLine(const TPoint *points, int count);
    TPoint PenPos() const { return m_pos; }

    // Text in the pen colour, the lower-left corner of its cell at (x, y).
    // Opaque mix fills the cell with the brush colour first.
    void TextOut(int x, int y, const QString &text);
    // The same, clipped to r.
    void TextRect(const TRect &r, int x, int y, const QString &text);
    // A caption whose "~" (not as its last character) underlines the next
    // character and is not shown.
    void TextOutMnemonic(int x, int y, const QString &text);
    int TextWidth(const QString &text) const;
    // The text as it is when it is at most width pixels wide; otherwise its
    // longest start that fits together with a cut mark ("…") after it.
    QString ElidedText(const QString &text, int width) const;
    int TextHeight() const;   // line height of the current font
    int TextAscent() const;

    // Images: the lower-left corner of the image at (x, y); a stretched part
    // whose source rows are counted from the bottom of the image.
    void Draw(int x, int y, const QImage &image);
    void StretchDraw(const QImage &image, const TRect &source, const TRect &dest);

    // Clip. ClipRect is the bounding rectangle of the current clip, the whole
    // surface when none is set.
    bool HasClip() const { return m_clip.has_value(); }
    TRect ClipRect() const;
    void SetClipRect(const TRect &r);
    void IntersectClipRect(const TRect &r);
    void ExcludeClipRect(const TRect &r);
    void RemoveClip();

private:
    void applyClip();
    void drawSegment(int x1, int y1, int x2, int y2);
    // The pixel blocks of a line of pen width w and that style, appended.
    void segmentBlocks(int x1, int y1, int x2, int y2, int w, TPenStyle style, std::vector<QRect> &blocks) const;
    static void appendBlock(std::vector<QRect> &blocks, const QRect &block);
    // Fills the blocks (Qt's coordinates) in one colour.
    void fillBlocks(const std::vector<QRect> &blocks, const QColor &color);
    QRect qt(const TRect &r) const { return ToQtRect(r, m_size.height()); }

    QPainter *m_painter;
    QSize m_size;
    QPalette m_palette;
    TColor m_penColor = clBlack;
    int m_penWidth = 1;
    TPenStyle m_penStyle = psSolid;
    TColor m_brushColor = clWhite;
    TBackMix m_backMix = bmOpaque;
    QFont m_font;
    TPoint m_pos;
    std::optional<QRegion> m_clip;   // in Qt coordinates
    std::vector<QRect> m_blocks;     // reused by the lines, so drawing allocates little
};
