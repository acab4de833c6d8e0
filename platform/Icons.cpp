/*
 * Converts between an ARGB32 image and the bytes of an icon made of a one-bit mask and a colour
 * picture. SetImage has encodeIcon build the bytes, while LoadFromData reads both headers, checks
 * that they agree and turns the mask into alpha. Both end in setContents. Stored rows count from
 * the bottom and image rows from the top, hence the flips by h - 1 - y. Draw and DrawGreyed paint
 * the resulting image.
 */
#include "Icons.h"

#include "Canvas.h"
#include "Os2Bitmaps.h"

#include <QHash>
#include <QPainter>

namespace {

constexpr uint32_t iconHeaders = Os2FileHeaderSize + Os2OldInfoSize;

bool transparent(QRgb c)
{
    return qAlpha(c) < 128;
}

QByteArray encodeIcon(const QImage &img)
{
    const int w = img.width(), h = img.height();
    // colour table: opaque pixels' colours (black for transparent ones)
    std::vector<QRgb> palette{qRgb(0, 0, 0)};
    // Black is entry 0 from the start, so transparent pixels find a colour too.
    QHash<QRgb, uint32_t> index{{qRgb(0, 0, 0), 0}};
    // Stops after the row in which the table passes 256 entries, since the exact count no longer
    // matters then.
    for (int y = 0; y < h && palette.size() <= 256; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            const QRgb rgb = transparent(c) ? qRgb(0, 0, 0) : (c | 0xFF000000u);
            if (!index.contains(rgb)) {
                index.insert(rgb, uint32_t(palette.size()));
                palette.push_back(rgb);
            }
        }
    // Black takes an entry even when unused: 256 other colours make 257 and lead to 24 bits.
    const int bits = palette.size() <= 256 ? 8 : 24;
    if (bits == 8)
        palette.resize(256, qRgb(0, 0, 0));
    else
        palette.clear();
    const std::vector<QRgb> maskPalette{qRgb(0, 0, 0), qRgb(255, 255, 255)};
    // Both headers and both colour tables come before any pixel rows; 2 * 3 is the mask's table of
    // two colours at three bytes each. With 24 bits the colour table is empty and adds nothing.
    const uint32_t maskInfoEnd = 2 * iconHeaders + 2 * 3;
    const uint32_t colorInfoEnd = maskInfoEnd + uint32_t(palette.size()) * 3;
    const uint32_t maskBits = colorInfoEnd;
    const uint32_t colorBits = maskBits + uint32_t(Os2RowBytes(w, 1) * 2 * h);

    QByteArray out;
    AppendOs2FileHeader(out, "CI", iconHeaders, maskBits);
    AppendOs2Info(out, true, w, 2 * h, 1, maskPalette);
    AppendOs2FileHeader(out, "CI", iconHeaders, colorBits);
    AppendOs2Info(out, true, w, h, bits, palette);
    AppendOs2Rows(out, w, 2 * h, 1, [&](int x, int y) {
        // lower half XOR (always clear), upper half AND (set where transparent)
        if (y < h)
            return 0u;
        // With h = 32, mask row 32 takes image row 31, the bottom one, and mask row 63 takes image
        // row 0.
        return transparent(img.pixel(x, 2 * h - 1 - y)) ? 1u : 0u;
    });
    AppendOs2Rows(out, w, h, bits, [&](int x, int y) {
        const QRgb c = img.pixel(x, h - 1 - y);
        const QRgb rgb = transparent(c) ? qRgb(0, 0, 0) : (c | 0xFF000000u);
        // With 8 bits the scan above has covered the whole image, so every colour has its index.
        return bits == 8 ? index.value(rgb) : uint32_t(rgb & 0xFFFFFF);
    });
    return out;
}

} // namespace

void TIcon::SetImage(const QImage &image)
{
    const QImage img = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    setContents(img, img.isNull() ? QByteArray() : encodeIcon(img));
}

void TIcon::LoadFromData(const QByteArray &data)
{
    const qsizetype start = data.startsWith("BA") ? Os2FileHeaderSize : 0;
    const Os2BitmapHeader mask = ReadOs2Header(data, start, "CI");
    // The colour header is read from where the mask header ends.
    const Os2BitmapHeader color = ReadOs2Header(data, mask.End, "CI");
    const int w = color.Width, h = color.Height;
    // A colour picture of 32 by 32 needs a mask of 32 by 64.
    if (mask.BitCount != 1 || mask.Width != w || mask.Height != 2 * h)
        ThrowPictureDamaged();
    QImage img = DecodeOs2Image(data, color);
    if (!img.isNull()) {
        img = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool xorBit = Os2Pixel(data, mask, x, y) != 0;
                const bool andBit = Os2Pixel(data, mask, x, y + h) != 0;
                // Where both bits are set, the pixel keeps its colour and stays opaque.
                if (andBit && !xorBit)
                    img.setPixel(x, h - 1 - y, qRgba(0, 0, 0, 0));
            }
    }
    // The bytes are kept as given, a leading "BA" header included. An exception above leaves the
    // old picture untouched.
    setContents(img, data);
}

void TIcon::Draw(TCanvas &canvas, int x, int y) const
{
    canvas.Draw(x, y, Image());
}

void TIcon::DrawGreyed(TCanvas &canvas, const TRect &r, TColor color) const
{
    if (Empty() || r.Right <= r.Left || r.Top <= r.Bottom)
        return;
    // Turns the exclusive edges into inclusive ones: 0 to 32 becomes 0 to 31.
    const TRect dest{r.Left, r.Bottom, r.Right - 1, r.Top - 1};
    canvas.StretchDraw(Image(), TRect{0, 0, Width() - 1, Height() - 1}, dest);
    // The canvas belongs to the caller, so its pen is noted here and put back at the end.
    const TColor pen = canvas.PenColor();
    const TPenStyle style = canvas.PenStyle();
    const int width = canvas.PenWidth();
    canvas.SetPenColor(color);
    canvas.SetPenStyle(psDot);
    canvas.SetPenWidth(1);
    // Odd columns start one row higher than even ones, which shifts their dots.
    for (int x = dest.Left; x <= dest.Right; ++x)
        canvas.Line(x, dest.Bottom + (x - dest.Left) % 2, x, dest.Top);
    canvas.SetPenColor(pen);
    canvas.SetPenStyle(style);
    canvas.SetPenWidth(width);
}
