// TBitmap: a picture with its stored form, an OS/2 bitmap file (the 14-byte
// "BM" file header, the 64-byte info header, the rows bottom up). A bitmap
// read from its stored form writes exactly those bytes again; one set from
// an image writes 24 bits per pixel. It can draw itself, or a part of itself
// stretched, on a canvas.
#pragma once

#include "Events.h"
#include "Geometry.h"
#include "StoredBlocks.h"

#include <QByteArray>
#include <QImage>

class TCanvas;

class TBitmap : public TObject, public TStoredBlocks {
public:
    static inline const QString BlockName = QStringLiteral("rnBitmap");

    bool Empty() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage &Image() const { return m_image; }
    void SetImage(const QImage &image);
    void Assign(const TBitmap &other);

    // The stored form. LoadFromData throws Exception on damaged data and
    // then keeps the picture it had.
    void LoadFromData(const QByteArray &data);
    QByteArray SaveToData() const;

    // Block "rnBitmap".
    bool ReadBlock(const QString &Name, const QByteArray &Data) override;
    bool WriteBlocks(TBlockWriter &Writer) override;

    // The source rectangle, rows counted from the bottom of the bitmap, drawn
    // stretched into dest. Parts of the source outside the bitmap draw
    // nothing.
    void StretchDraw(TCanvas &canvas, const TRect &source, const TRect &dest) const;

private:
    QImage m_image;
    QByteArray m_stored;
};
