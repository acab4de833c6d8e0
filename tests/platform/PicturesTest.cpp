// TBitmap and TIcon: their stored forms (OS/2 bitmap and colour-icon files)
// written as the format lays them out, read back to the same pixels, kept
// byte for byte through a round trip, damaged data refused; the greyed
// drawing of an icon.
#include "Bitmaps.h"
#include "Canvas.h"
#include "Errors.h"
#include "Icons.h"
#include "Os2Bitmaps.h"
#include "StoredBlocks.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage testImage(int w, int h, bool withTransparency = false)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x % 5) * 60, (y % 5) * 60, x == y ? 255 : 0));
    if (withTransparency)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, 0, qRgba(0, 0, 0, 0));   // the top row
    return img;
}

bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// An OS/2 bitmap file of another writer: 4 bits per pixel, 16 colours used,
// a resolution, and a pad between the palette and the rows.
QByteArray foreignBitmap()
{
    const int w = 5, h = 3;
    std::vector<QRgb> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(qRgb(i * 16, 255 - i * 16, i * 8));
    QByteArray info;
    AppendLE32(info, 64);
    AppendLE32(info, w);
    AppendLE32(info, h);
    AppendLE16(info, 1);
    AppendLE16(info, 4);
    AppendLE32(info, 0);
    AppendLE32(info, 12);
    AppendLE32(info, 2835);
    AppendLE32(info, 2835);
    AppendLE32(info, 16);
    AppendLE32(info, 16);
    info.append(64 - info.size(), '\x07');
    for (QRgb c : palette) {
        info.append(char(qBlue(c)));
        info.append(char(qGreen(c)));
        info.append(char(qRed(c)));
        info.append('\0');
    }
    const uint32_t off = 14 + info.size() + 6;
    QByteArray file;
    AppendOs2FileHeader(file, "BM", 14 + 64, off);
    file += info;
    file.append("\xAA\xBB\xCC\xDD\xEE\xFF", 6);
    AppendOs2Rows(file, w, h, 4, [](int x, int y) { return uint32_t((x + 5 * y) % 16); });
    return file;
}

TEST(Bitmap, WritesTheHeadersAndRowsOfAnOs2BitmapFile)
{
    TBitmap bmp;
    bmp.SetImage(testImage(332, 30));
    const QByteArray data = bmp.SaveToData();
    ASSERT_EQ(data.size(), 29958);   // 78 bytes of headers, 30 rows of 996 bytes
    EXPECT_EQ(data.left(2), "BM");
    EXPECT_EQ(ReadLE32(data, 10), 78u);   // the rows follow the headers
    EXPECT_EQ(ReadLE32(data, 14), 64u);
    EXPECT_EQ(ReadLE32(data, 18), 332u);
    EXPECT_EQ(ReadLE32(data, 22), 30u);
    EXPECT_EQ(ReadLE16(data, 26), 1u);
    EXPECT_EQ(ReadLE16(data, 28), 24u);
    EXPECT_EQ(ReadLE32(data, 30), 0u);
    // the first row is the bottom one, blue green red
    const QRgb bottomLeft = testImage(332, 30).pixel(1, 29);
    EXPECT_EQ(uint8_t(data[78 + 3]), qBlue(bottomLeft));
    EXPECT_EQ(uint8_t(data[78 + 4]), qGreen(bottomLeft));
    EXPECT_EQ(uint8_t(data[78 + 5]), qRed(bottomLeft));

    TBitmap back;
    back.LoadFromData(data);
    EXPECT_TRUE(samePixels(back.Image(), testImage(332, 30).convertToFormat(QImage::Format_RGB32)));
    EXPECT_EQ(back.SaveToData(), data);
}

TEST(Bitmap, ForeignFileIsReadAndWrittenByteForByte)
{
    const QByteArray file = foreignBitmap();
    TBitmap bmp;
    ASSERT_TRUE(bmp.ReadBlock(TBitmap::BlockName, file));
    EXPECT_EQ(bmp.Width(), 5);
    EXPECT_EQ(bmp.Height(), 3);
    // pixel (x, y from the bottom) has palette index (x + 5 y) % 16
    EXPECT_EQ(bmp.Image().pixel(4, 2) & 0xFFFFFF, qRgb(4 * 16, 255 - 4 * 16, 4 * 8) & 0xFFFFFF);
    EXPECT_EQ(bmp.Image().pixel(1, 0) & 0xFFFFFF, qRgb(11 * 16, 255 - 11 * 16, 11 * 8) & 0xFFFFFF);
    TBlockWriter w;
    ASSERT_TRUE(bmp.WriteBlocks(w));
    EXPECT_EQ(w.Block(TBitmap::BlockName), file);
    TBitmap copy;
    copy.Assign(bmp);
    EXPECT_EQ(copy.SaveToData(), file);
}

TEST(Bitmap, DamagedDataIsRefusedAndThePictureKept)
{
    const QByteArray good = foreignBitmap();
    QByteArray compressed = good;
    compressed[14 + 16] = 1;
    QByteArray hugeWidth = good;
    hugeWidth[14 + 4] = char(0xFF);
    hugeWidth[14 + 5] = char(0x7F);
    QByteArray badBits = good;
    badBits[28] = 7;
    const QByteArray cases[] = {QByteArray(), good.left(20), good.left(good.size() - 1), "XY" + good.mid(2),
                                compressed, hugeWidth, badBits};
    for (const QByteArray &bad : cases) {
        TBitmap bmp;
        bmp.SetImage(testImage(4, 4));
        const QByteArray before = bmp.SaveToData();
        EXPECT_THROW(bmp.LoadFromData(bad), Exception) << bad.size();
        EXPECT_EQ(bmp.SaveToData(), before);
        EXPECT_EQ(bmp.Width(), 4);
    }
}

TEST(Icon, WritesAColourIconWithMaskAndPalette)
{
    TIcon icon;
    icon.SetImage(testImage(20, 20, true));
    const QByteArray data = icon.SaveToData();
    ASSERT_EQ(data.size(), 1386);   // two 32-byte headers with palettes of 2 and 256, 40 mask rows, 20 colour rows
    EXPECT_EQ(data.left(2), "CI");
    EXPECT_EQ(ReadLE32(data, 14), 12u);
    EXPECT_EQ(ReadLE16(data, 18), 20u);
    EXPECT_EQ(ReadLE16(data, 20), 40u);   // the mask is twice as high
    EXPECT_EQ(ReadLE16(data, 24), 1u);
    EXPECT_EQ(data.mid(32, 2), "CI");
    EXPECT_EQ(ReadLE16(data, 32 + 20), 20u);
    EXPECT_EQ(ReadLE16(data, 32 + 24), 8u);
    EXPECT_EQ(ReadLE32(data, 10), 826u);          // mask rows
    EXPECT_EQ(ReadLE32(data, 32 + 10), 986u);     // colour rows
    // the AND mask's top row (the image's transparent top row) is set
    const qsizetype andTop = 826 + 39 * 4;
    EXPECT_EQ(uint8_t(data[andTop]), 0xFF);
    EXPECT_EQ(uint8_t(data[826 + 20 * 4]), 0x00);   // the AND row under it

    TIcon back;
    back.LoadFromData(data);
    EXPECT_EQ(qAlpha(back.Image().pixel(5, 0)), 0);
    EXPECT_EQ(back.Image().pixel(5, 1), testImage(20, 20).pixel(5, 1));
    EXPECT_EQ(back.SaveToData(), data);
}

TEST(Icon, ManyColoursAreWrittenWithTwentyFourBits)
{
    QImage img(20, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            img.setPixel(x, y, qRgb(x * 12, y * 12, (x * y) % 256));
    TIcon icon;
    icon.SetImage(img);
    const QByteArray data = icon.SaveToData();
    EXPECT_EQ(ReadLE16(data, 32 + 24), 24u);
    EXPECT_EQ(data.size(), 32 + 26 + 40 * 4 + 20 * 60);
    TIcon back;
    back.LoadFromData(data);
    EXPECT_TRUE(samePixels(back.Image(), img));
}

TEST(Icon, BitmapArrayHeaderIsSkippedAndTheBytesKept)
{
    TIcon icon;
    icon.SetImage(testImage(16, 16, true));
    QByteArray array("BA", 2);
    AppendLE32(array, 14);
    array.append(8, '\0');
    // offsets in an array file count from its start
    QByteArray body = icon.SaveToData();
    for (qsizetype at : {qsizetype(10), qsizetype(32 + 10)})
        body.replace(at, 4, [&] {
            QByteArray v;
            AppendLE32(v, ReadLE32(body, at) + 14);
            return v;
        }());
    const QByteArray file = array + body;
    TIcon back;
    back.LoadFromData(file);
    EXPECT_EQ(back.Width(), 16);
    EXPECT_EQ(qAlpha(back.Image().pixel(3, 0)), 0);
    EXPECT_EQ(back.SaveToData(), file);
}

TEST(Icon, DamagedDataIsRefused)
{
    TIcon icon;
    icon.SetImage(testImage(20, 20));
    const QByteArray good = icon.SaveToData();
    QByteArray wrongMask = good;
    wrongMask[20] = 30;   // mask height not twice the icon's
    for (const QByteArray &bad : {good.left(40), good.left(good.size() - 1), wrongMask, QByteArray("CI")}) {
        TIcon other;
        EXPECT_THROW(other.LoadFromData(bad), Exception);
        EXPECT_TRUE(other.Empty());
    }
}

TEST(Icon, GreyedDrawingDotsEveryColumnInTheColour)
{
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    TIcon icon;
    icon.SetImage(red);
    QImage out(10, 10, QImage::Format_RGB32);
    out.fill(qRgb(0, 0, 0));
    {
        QPainter p(&out);
        TCanvas c(&p, out.size(), QPalette());
        icon.DrawGreyed(c, TRect{2, 2, 6, 6}, 0x00FF00);   // right and top exclusive
    }
    auto px = [&](int x, int y) { return out.pixel(x, 9 - y) & 0xFFFFFF; };
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 5; ++x)
            EXPECT_EQ(px(x, y), (x + y) % 2 == 0 ? 0x00FF00u : 0xFF0000u) << x << "," << y;
    EXPECT_EQ(px(6, 3), 0u);
    EXPECT_EQ(px(3, 6), 0u);
}

TEST(StoredBlocks, UnknownBlocksAreNotTaken)
{
    TBitmap bmp;
    EXPECT_FALSE(ReadBlocks(bmp, {{"rnOther", "x"}}));
    bmp.SetImage(testImage(2, 2));
    EXPECT_TRUE(ReadBlocks(bmp, {{TBitmap::BlockName, bmp.SaveToData()}}));
}

} // namespace
