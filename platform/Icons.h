// TIcon: a small picture with a transparency mask and its stored form, an
// OS/2 colour-icon file: a "CI" bitmap of one bit per pixel and twice the
// icon's height holding the XOR mask (lower half) and the AND mask (upper
// half), then a "CI" bitmap with the colour image, both with the old 12-byte
// info header, then the mask rows and the colour rows. A pixel whose AND bit
// is set and XOR bit clear is transparent. An icon read from its stored form
// writes exactly those bytes again; one set from an image writes 8 bits per
// pixel with a palette of 256 colours (24 bits when it has more colours).
#pragma once

#include "Colors.h"
#include "Events.h"
#include "Geometry.h"
#include "StoredBlocks.h"

#include <QByteArray>
#include <QImage>

class TCanvas;

class TIcon : public TObject, public TStoredBlocks {
public:
    static inline const QString BlockName = QStringLiteral("rnBitmap");

    bool Empty() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    // ARGB32; alpha 0 where the icon is transparent.
    const QImage &Image() const { return m_image; }
    // Pixels with alpha below 128 become transparent.
    void SetImage(const QImage &image);
    void Assign(const TIcon &other);

    // The stored form; LoadFromData throws Exception on damaged data and then
    // keeps the icon it had. A leading "BA" bitmap-array header is skipped
    // (the first icon is taken).
    void LoadFromData(const QByteArray &data);
    QByteArray SaveToData() const;

    bool ReadBlock(const QString &Name, const QByteArray &Data) override;
    bool WriteBlocks(TBlockWriter &Writer) override;

    // The icon with its lower-left corner at (x, y).
    void Draw(TCanvas &canvas, int x, int y) const;
    // The greyed look: the icon stretched into r, whose right and top edges
    // are exclusive here (as the system's greyed drawing takes them), then a
    // dotted vertical line in color over every column, each column's dots
    // one row off its neighbour's.
    void DrawGreyed(TCanvas &canvas, const TRect &r, TColor color) const;

private:
    QImage m_image;
    QByteArray m_stored;
};
