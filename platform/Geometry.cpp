/*
 * Works on rectangles whose right and top edges belong to them, and converts to and from Qt by
 * flipping y.
 */
#include "Geometry.h"

#include <algorithm>

bool RectsOverlap(const TRect &a, const TRect &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Equal edges count as overlap: Right 5 and Left 5 share column 5.
    return a.Left <= b.Right && b.Left <= a.Right && a.Bottom <= b.Top && b.Bottom <= a.Top;
}

TRect IntersectRect(const TRect &a, const TRect &b)
{
    // Ranges 0 to 4 and 6 to 9 give Left 6 and Right 4, which isEmpty() recognises.
    return TRect{std::max(a.Left, b.Left), std::max(a.Bottom, b.Bottom),
                 std::min(a.Right, b.Right), std::min(a.Top, b.Top)};
}

TRect InflateRect(const TRect &r, int32_t dx, int32_t dy)
{
    return TRect{r.Left - dx, r.Bottom - dy, r.Right + dx, r.Top + dy};
}

QRect ToQtRect(const TRect &r, int surfaceHeight)
{
    // Top becomes Qt's y: on a surface 100 high, Bottom 10 and Top 19 give y 80 and height 10.
    return QRect(r.Left, FlipY(r.Top, surfaceHeight), r.Right - r.Left + 1, r.Top - r.Bottom + 1);
}

TRect FromQtRect(const QRect &r, int surfaceHeight)
{
    // QRect's right() and bottom() are inclusive too, so no pixel is added or taken off.
    return TRect{r.left(), FlipY(r.bottom(), surfaceHeight), r.right(), FlipY(r.top(), surfaceHeight)};
}

QPoint ToQtPoint(const TPoint &p, int surfaceHeight)
{
    return QPoint(p.X, FlipY(p.Y, surfaceHeight));
}

TPoint FromQtPoint(const QPoint &p, int surfaceHeight)
{
    return TPoint{p.x(), FlipY(p.y(), surfaceHeight)};
}
