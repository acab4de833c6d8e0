/*
 * Keeps a picture in two forms, the image to draw and the bytes of its bitmap file, and replaces
 * both together through setContents so that they cannot drift apart.
 */
#include "Bitmaps.h"

#include "Canvas.h"
#include "Os2Bitmaps.h"

namespace {

constexpr uint32_t bitmapHeaders = Os2FileHeaderSize + Os2NewInfoSize;

QByteArray encodeBitmap(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    AppendOs2FileHeader(out, "BM", bitmapHeaders, bitmapHeaders);
    AppendOs2Info(out, false, img.width(), img.height(), 24, {});
    AppendOs2Rows(out, img.width(), img.height(), 24, [&](int x, int y) {
        // The file's rows run bottom up and QImage's top down: with 12 rows, file row 0 is image
        // row 11. The mask drops the alpha byte.
        return uint32_t(img.pixel(x, img.height() - 1 - y) & 0xFFFFFF);
    });
    return out;
}

} // namespace

TBitmap::TBitmap()
{
    setContents(QImage(), encodeBitmap(QImage()));
}

void TBitmap::SetImage(const QImage &image)
{
    const QImage img = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    setContents(img, encodeBitmap(img));
}

void TBitmap::LoadFromData(const QByteArray &data)
{
    const Os2BitmapHeader h = ReadOs2Header(data, 0, "BM");
    // The bytes are kept as they came, not encoded again. Decoding runs before setContents, so an
    // exception there leaves the old picture in place.
    setContents(DecodeOs2Image(data, h), data);
}

void TBitmap::StretchDraw(TCanvas &canvas, const TRect &source, const TRect &dest) const
{
    if (Empty() || source.isEmpty() || dest.isEmpty())
        return;
    const TRect inside = IntersectRect(source, TRect{0, 0, Width() - 1, Height() - 1});
    if (inside.isEmpty())
        return;
    if (inside == source) {
        canvas.StretchDraw(Image(), source, dest);
        return;
    }
    // the part within the bitmap goes to the matching part of dest
    const double sx = double(dest.width()) / source.width();
    const double sy = double(dest.height()) / source.height();
    // Corners are inclusive, hence the + 1 and - 1. For a bitmap 10 wide, source columns 0 to 19
    // and dest columns 0 to 39, sx is 2 and the part ends at 10 * 2 - 1 = 19.
    const TRect part{dest.Left + int((inside.Left - source.Left) * sx),
                     dest.Bottom + int((inside.Bottom - source.Bottom) * sy),
                     dest.Left + int((inside.Right + 1 - source.Left) * sx) - 1,
                     dest.Bottom + int((inside.Top + 1 - source.Bottom) * sy) - 1};
    canvas.StretchDraw(Image(), inside, part);
}
