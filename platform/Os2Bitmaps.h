// Reading and writing the parts of OS/2 bitmap files, shared by TBitmap
// ("BM" files) and TIcon ("CI" colour icons): the 14-byte file header, the
// info header in its old 12-byte form (RGB palette entries of 3 bytes) or
// its new form of 16 to 64 bytes (entries of 4 bytes), the palette, and the
// uncompressed pixel rows, bottom row first, each padded to 4 bytes.
// Damaged data throws Exception; nothing is read outside the data.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <vector>

constexpr int Os2FileHeaderSize = 14;
constexpr int Os2OldInfoSize = 12;
constexpr int Os2NewInfoSize = 64;

struct Os2BitmapHeader {
    QByteArray Type;          // two characters, "BM", "CI", ...
    uint32_t OffBits = 0;     // start of the pixel rows in the file
    uint32_t InfoSize = 0;    // 12 (old form) or 16..64
    int Width = 0;
    int Height = 0;
    int BitCount = 0;         // 1, 4, 8 or 24
    std::vector<QRgb> Palette;
    qsizetype End = 0;        // first byte after the palette
};

// Throws the Exception for damaged picture data.
[[noreturn]] void ThrowPictureDamaged();
// The header at pos, whose type must be the given one.
Os2BitmapHeader ReadOs2Header(const QByteArray &data, qsizetype pos, const char *type);
int Os2RowBytes(int width, int bitCount);
// The value of pixel x in stored row y (0 the bottom row): a palette index,
// or 0xRRGGBB at 24 bits. The header's rows must lie within the data.
uint32_t Os2Pixel(const QByteArray &data, const Os2BitmapHeader &h, int x, int y);
// The colour image (RGB32) of the header's rows.
QImage DecodeOs2Image(const QByteArray &data, const Os2BitmapHeader &h);

void AppendOs2FileHeader(QByteArray &out, const char *type, uint32_t size, uint32_t offBits);
// The info header of the old or the new (64-byte) form, then the palette.
void AppendOs2Info(QByteArray &out, bool oldForm, int width, int height, int bitCount,
                   const std::vector<QRgb> &palette);
// Pixel rows, bottom row first; pixel(x, y) gives the palette index or the
// 0xRRGGBB value of pixel x in row y counted from the bottom.
template <class PixelFn>
void AppendOs2Rows(QByteArray &out, int width, int height, int bitCount, PixelFn pixel)
{
    const int rowBytes = Os2RowBytes(width, bitCount);
    for (int y = 0; y < height; ++y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            if (bitCount == 24) {
                row[x * 3] = char(v & 0xFF);
                row[x * 3 + 1] = char((v >> 8) & 0xFF);
                row[x * 3 + 2] = char((v >> 16) & 0xFF);
            } else {
                const int bit = x * bitCount;
                const int shift = 8 - bitCount - bit % 8;
                row[bit / 8] = char(uint8_t(row[bit / 8]) | uint8_t(v << shift));
            }
        }
        out += row;
    }
}
