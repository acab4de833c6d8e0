// TIcon: a small picture with a transparency mask whose stored form is an
// OS/2 colour-icon file: a "CI" bitmap of one bit per pixel and twice the
// icon's height holding the XOR mask (lower half) and the AND mask (upper
// half), then a "CI" bitmap with the colour image, both with the old 12-byte
// info header, then the mask rows and the colour rows. A pixel whose AND bit
// is set and XOR bit clear is transparent. One set from an image is written
// with 8 bits per pixel and a palette of 256 colours (24 bits when it has
// more colours).
#pragma once

#include "Colors.h"
#include "Geometry.h"
#include "Graphics.h"

class TCanvas;

class TIcon : public TGraphic {
public:
    // Image(): ARGB32, alpha 0 where the icon is transparent. SetImage: pixels
    // with alpha below 128 become transparent.
    void SetImage(const QImage &image) override;
    // A leading "BA" bitmap-array header is skipped (the first icon is taken).
    void LoadFromData(const QByteArray &data) override;
    void Assign(const TIcon &other) { setContents(other.Image(), other.SaveToData()); }

    // The icon with its lower-left corner at (x, y).
    void Draw(TCanvas &canvas, int x, int y) const;
    // The greyed look: the icon stretched into r, whose right and top edges
    // are exclusive here (as the system's greyed drawing takes them), then a
    // dotted vertical line in color over every column, each column's dots
    // one row off its neighbour's.
    void DrawGreyed(TCanvas &canvas, const TRect &r, TColor color) const;
};
