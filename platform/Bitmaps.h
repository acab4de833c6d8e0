// TBitmap: a picture whose stored form is an OS/2 bitmap file (the 14-byte
// "BM" file header, the 64-byte info header, the rows bottom up); one set
// from an image is written with 24 bits per pixel. It draws a part of
// itself stretched on a canvas.
#pragma once

#include "Geometry.h"
#include "Graphics.h"

class TCanvas;

class TBitmap : public TGraphic {
public:
    TBitmap();
    void SetImage(const QImage &image) override;
    void LoadFromData(const QByteArray &data) override;
    void Assign(const TBitmap &other) { setContents(other.Image(), other.SaveToData()); }

    // The source rectangle, rows counted from the bottom of the bitmap, drawn
    // stretched into dest. Parts of the source outside the bitmap draw
    // nothing.
    void StretchDraw(TCanvas &canvas, const TRect &source, const TRect &dest) const;
};
