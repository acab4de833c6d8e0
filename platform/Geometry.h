// Points and rectangles in the system's own coordinates: origin at the
// bottom left, y growing upward, rectangles as left, bottom, right, top with
// inclusive right and top edges. The conversion to and from Qt's top-left
// coordinates lives here and nowhere else.
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint &, const TPoint &) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Bottom = 0;
    int32_t Right = 0;
    int32_t Top = 0;

    int32_t width() const { return Right - Left + 1; }   // pixels covered
    int32_t height() const { return Top - Bottom + 1; }  // pixels covered
    bool isEmpty() const { return Right < Left || Top < Bottom; }
    bool contains(int32_t x, int32_t y) const
    {
        return x >= Left && x <= Right && y >= Bottom && y <= Top;
    }
    friend bool operator==(const TRect &, const TRect &) = default;
};

inline TRect MakeRect(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    return TRect{left, bottom, right, top};
}

// Rectangles share at least one pixel (inclusive edges; an empty rectangle
// overlaps nothing).
bool RectsOverlap(const TRect &a, const TRect &b);
// The common pixels of a and b; empty (Right < Left or Top < Bottom) when
// they do not overlap.
TRect IntersectRect(const TRect &a, const TRect &b);
// The rectangle grown by dx on the left and right and by dy at the bottom
// and top (negative values shrink it).
TRect InflateRect(const TRect &r, int32_t dx, int32_t dy);

// Conversion for a drawing surface (widget, image, page) of the given height
// in pixels.
QRect ToQtRect(const TRect &r, int surfaceHeight);
TRect FromQtRect(const QRect &r, int surfaceHeight);
QPoint ToQtPoint(const TPoint &p, int surfaceHeight);
TPoint FromQtPoint(const QPoint &p, int surfaceHeight);
// The y of pixel row y counted from the other edge (the same formula both ways).
inline int FlipY(int y, int surfaceHeight) { return surfaceHeight - 1 - y; }
