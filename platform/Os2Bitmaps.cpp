/*
 * Turns stored OS/2 bitmap data into a header with its palette and then into a QImage, and writes
 * the two headers and the palette back. ReadOs2Header has to come first: it checks sizes, depth,
 * palette and the extent of the rows, and Os2Pixel relies on that, making no check of its own.
 * Rows count from the bottom, so DecodeOs2Image fills the image from its last line upwards.
 */
#include "Os2Bitmaps.h"

#include "Errors.h"
#include "StoredBlocks.h"

void ThrowPictureDamaged()
{
    throw Exception(QStringLiteral("The stored picture is damaged."));
}

namespace {

[[noreturn]] void damaged()
{
    ThrowPictureDamaged();
}

// Keeps x * BitCount in Os2Pixel well within an int: 32767 * 24 is 786408.
constexpr int MaxSide = 32767;

} // namespace

int Os2RowBytes(int width, int bitCount)
{
    // Rounds the row's bits up to whole 32-bit units: width 10 at 4 bits is 40 bits, (40 + 31) /
    // 32 = 2 units, 8 bytes.
    return int((int64_t(width) * bitCount + 31) / 32 * 4);
}

Os2BitmapHeader ReadOs2Header(const QByteArray &data, qsizetype pos, const char *type)
{
    Os2BitmapHeader h;
    // The 4 extra bytes hold the info header's own size. Subtracting pos, instead of adding to it,
    // cannot overflow for a large pos.
    if (pos < 0 || data.size() - pos < Os2FileHeaderSize + 4)
        damaged();
    h.Type = data.mid(pos, 2);
    if (h.Type != QByteArray(type, 2))
        damaged();
    // Counts from the start of data, not from pos; the range check below and Os2Pixel both use it
    // that way.
    h.OffBits = ReadLE32(data, pos + 10);
    const qsizetype info = pos + Os2FileHeaderSize;
    h.InfoSize = ReadLE32(data, info);
    const bool oldForm = h.InfoSize == Os2OldInfoSize;
    // 16 bytes reach just to the end of the bit count; the fields beyond are read after a further
    // test of InfoSize.
    if (!oldForm && (h.InfoSize < 16 || h.InfoSize > Os2NewInfoSize))
        damaged();
    if (data.size() - info < qsizetype(h.InfoSize))
        damaged();
    int planes = 0;
    if (oldForm) {
        h.Width = ReadLE16(data, info + 4);
        h.Height = ReadLE16(data, info + 6);
        planes = ReadLE16(data, info + 8);
        h.BitCount = ReadLE16(data, info + 10);
    } else {
        // A stored value above 0x7FFFFFFF turns negative here and is refused by the range check
        // below.
        h.Width = int32_t(ReadLE32(data, info + 4));
        h.Height = int32_t(ReadLE32(data, info + 8));
        planes = ReadLE16(data, info + 12);
        h.BitCount = ReadLE16(data, info + 14);
        if (h.InfoSize >= 20 && ReadLE32(data, info + 16) != 0)
            damaged();   // compressed rows are not ours
    }
    if (planes != 1 || h.Width < 0 || h.Height < 0 || h.Width > MaxSide || h.Height > MaxSide)
        damaged();
    if (h.BitCount != 1 && h.BitCount != 4 && h.BitCount != 8 && h.BitCount != 24)
        damaged();
    int colors = h.BitCount <= 8 ? 1 << h.BitCount : 0;
    // A header that reaches byte 36 may state a shorter palette; 0 there keeps the full 2, 16 or
    // 256 entries.
    if (!oldForm && h.InfoSize >= 36 && h.BitCount <= 8) {
        const uint32_t used = ReadLE32(data, info + 32);
        if (used > uint32_t(colors))
            damaged();
        if (used != 0)
            colors = int(used);
    }
    const int entry = oldForm ? 3 : 4;
    qsizetype p = info + h.InfoSize;
    if (data.size() - p < qsizetype(colors) * entry)
        damaged();
    // Entries are stored blue, green, red; in the new form the step passes over a fourth byte.
    for (int i = 0; i < colors; ++i, p += entry)
        h.Palette.push_back(qRgb(uint8_t(data[p + 2]), uint8_t(data[p + 1]), uint8_t(data[p])));
    h.End = p;
    // Needs 64 bits: 32767 rows of 98304 bytes are more than an int holds.
    const int64_t bits = int64_t(Os2RowBytes(h.Width, h.BitCount)) * h.Height;
    if (int64_t(h.OffBits) + bits > data.size())
        damaged();
    return h;
}

uint32_t Os2Pixel(const QByteArray &data, const Os2BitmapHeader &h, int x, int y)
{
    const qsizetype row = qsizetype(h.OffBits) + qsizetype(y) * Os2RowBytes(h.Width, h.BitCount);
    if (h.BitCount == 24) {
        const qsizetype p = row + qsizetype(x) * 3;
        return uint32_t(uint8_t(data[p + 2])) << 16 | uint32_t(uint8_t(data[p + 1])) << 8 |
               uint8_t(data[p]);
    }
    const int bit = x * h.BitCount;
    const uint8_t byte = uint8_t(data[row + bit / 8]);
    // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12: byte 1, shifted
    // by 8 - 4 - 4 = 0, so its low half is the value.
    return (byte >> (8 - h.BitCount - bit % 8)) & ((1u << h.BitCount) - 1);
}

QImage DecodeOs2Image(const QByteArray &data, const Os2BitmapHeader &h)
{
    if (h.Width == 0 || h.Height == 0)
        return {};
    QImage img(h.Width, h.Height, QImage::Format_RGB32);
    for (int y = 0; y < h.Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(h.Height - 1 - y));
        for (int x = 0; x < h.Width; ++x) {
            const uint32_t v = Os2Pixel(data, h, x, y);
            // A shortened palette can leave an index without an entry; such a pixel becomes black.
            if (h.BitCount == 24)
                line[x] = 0xFF000000u | v;
            else
                line[x] = v < h.Palette.size() ? h.Palette[v] : qRgb(0, 0, 0);
        }
    }
    return img;
}

void AppendOs2FileHeader(QByteArray &out, const char *type, uint32_t size, uint32_t offBits)
{
    out.append(type, 2);
    AppendLE32(out, size);
    AppendLE16(out, 0);   // hot spot x
    AppendLE16(out, 0);   // hot spot y
    AppendLE32(out, offBits);
}

void AppendOs2Info(QByteArray &out, bool oldForm, int width, int height, int bitCount,
                   const std::vector<QRgb> &palette)
{
    if (oldForm) {
        AppendLE32(out, Os2OldInfoSize);
        AppendLE16(out, uint16_t(width));
        AppendLE16(out, uint16_t(height));
        AppendLE16(out, 1);
        AppendLE16(out, uint16_t(bitCount));
    } else {
        const qsizetype start = out.size();
        AppendLE32(out, Os2NewInfoSize);
        AppendLE32(out, uint32_t(width));
        AppendLE32(out, uint32_t(height));
        AppendLE16(out, 1);
        AppendLE16(out, uint16_t(bitCount));
        AppendLE32(out, 0);   // not compressed
        AppendLE32(out, uint32_t(Os2RowBytes(width, bitCount) * height));
        // 24 bytes are written by now, so 40 zeros fill the header up to its 64.
        out.append(Os2NewInfoSize - (out.size() - start), '\0');   // resolution, colours used, ...
    }
    for (QRgb c : palette) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        if (!oldForm)
            out.append('\0');
    }
}
