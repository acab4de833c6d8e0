// TAnimateBox: the frames shown tick by tick (ticks driven by hand, never by
// time), stopping on frame 0 with and without FullCycle, the bevel and the
// picture, and the stored blocks.
#include "AnimateBoxes.h"
#include "Artwork.h"
#include "Bitmaps.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <vector>

namespace {

QRgb px(const QImage &img, int x, int y)
{
    return img.pixel(x, img.height() - 1 - y) & 0xFFFFFF;
}

// A strip of eight 30 x 30 frames, frame i filled with colour 0x10 * (i + 1)
// in blue, its bottom row (in the bitmap's own bottom-up rows) in green.
TBitmap colourStrip()
{
    QImage img(332, 30, QImage::Format_RGB32);
    img.fill(0);
    for (int i = 0; i < 8; ++i) {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                img.setPixel(i * 30 + x, y, y == 29 ? qRgb(0, 0xFF, 0) : qRgb(0, 0, 0x10 * (i + 1)));
    }
    TBitmap b;
    b.SetImage(img);
    return b;
}

class AnimateBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.SetBounds(0, 0, 32, 32);
        box.SetFrameSize({30, 30});
        box.SetFrameCount(8);
        const TBitmap strip = colourStrip();
        box.SetBitmap(&strip);
        box.show();
        QCoreApplication::processEvents();
    }

    // Ticks until the box stops (at most n ticks); the frames seen.
    std::vector<int> tickUntilStopped(int n)
    {
        std::vector<int> frames;
        for (int i = 0; i < n && box.Running(); ++i) {
            box.Tick();
            frames.push_back(box.FrameIndex());
        }
        return frames;
    }

    TAnimateBox box;
};

TEST_F(AnimateBoxTest, StartShowsFrameOneAndEachTickTheNext)
{
    EXPECT_EQ(box.Interval(), 100);
    box.SetRunning(true);
    EXPECT_TRUE(box.Running());
    EXPECT_EQ(box.FrameIndex(), 1);
    box.Tick();
    EXPECT_EQ(box.FrameIndex(), 2);
}

TEST_F(AnimateBoxTest, StopWaitsForTheFullCycleOrTheNextTick)
{
    struct Case {
        bool fullCycle;
        std::vector<int> frames;   // after Running := false on frame 3
    };
    const Case cases[] = {{true, {4, 5, 6, 7, 0}}, {false, {0}}};
    for (const Case &c : cases) {
        box.SetFullCycle(c.fullCycle);
        box.SetRunning(true);
        box.Tick();
        box.Tick();
        ASSERT_EQ(box.FrameIndex(), 3);
        box.SetRunning(false);
        EXPECT_TRUE(box.Running());   // stopping, still running
        EXPECT_EQ(tickUntilStopped(20), c.frames) << c.fullCycle;
        EXPECT_FALSE(box.Running());
        EXPECT_EQ(box.FrameIndex(), 0);
    }
}

TEST_F(AnimateBoxTest, RestartWithinTheCycleLeavesTheStopRequest)
{
    box.SetFullCycle(true);
    box.SetRunning(true);
    box.Tick();   // frame 2
    box.SetRunning(false);
    box.SetRunning(true);   // still running: changes nothing
    EXPECT_TRUE(box.StopRequest());
    EXPECT_EQ(tickUntilStopped(20), (std::vector<int>{3, 4, 5, 6, 7, 0}));
}

TEST_F(AnimateBoxTest, OneFrameStaysOnFrameZeroAndALoweredCountStaysInRange)
{
    box.SetFrameCount(1);
    box.SetRunning(true);
    EXPECT_EQ(box.FrameIndex(), 0);
    box.Tick();
    EXPECT_EQ(box.FrameIndex(), 0);
    box.SetRunning(false);
    box.Tick();
    EXPECT_FALSE(box.Running());

    box.SetFrameCount(8);
    box.SetRunning(true);
    for (int i = 0; i < 4; ++i)
        box.Tick();
    ASSERT_EQ(box.FrameIndex(), 5);
    box.SetFrameCount(3);
    box.Tick();
    EXPECT_EQ(box.FrameIndex(), 0);
}

TEST_F(AnimateBoxTest, SunkenBevelAroundTheStretchedFrame)
{
    box.SetBevelStyle(1);
    box.SetRunning(true);
    box.Tick();   // frame 2
    QCoreApplication::processEvents();
    QImage img = box.grab().toImage();
    EXPECT_EQ(px(img, 0, 15), clGray);     // top and left grey
    EXPECT_EQ(px(img, 15, 31), clGray);
    EXPECT_EQ(px(img, 31, 15), clWhite);   // bottom and right white
    EXPECT_EQ(px(img, 15, 0), clWhite);
    EXPECT_EQ(px(img, 1, 2), 0x000030u);   // frame 2 fills R
    EXPECT_EQ(px(img, 30, 30), 0x000030u);
    EXPECT_EQ(px(img, 15, 1), 0x00FF00u);  // source rows count from the bitmap's bottom

    box.SetBevelStyle(0);
    box.SetBitmap(nullptr);
    QCoreApplication::processEvents();
    img = box.grab().toImage();
    EXPECT_EQ(px(img, 0, 15), clWhite);
    EXPECT_EQ(px(img, 31, 15), clGray);
    EXPECT_EQ(px(img, 15, 15), clRed);     // no bitmap
}

TEST_F(AnimateBoxTest, StoredBlocksKeepTheStripAndTheFrameSizeByteForByte)
{
    const QByteArray strip = BusyStripBlock();
    ASSERT_EQ(strip.size(), 29958);
    TAnimateBox other;
    EXPECT_TRUE(other.ReadBlock("rnPicture", strip));
    EXPECT_TRUE(other.ReadBlock("FrameSize", QByteArray("\x1E\0\0\0\x1E\0\0\0", 8)));
    EXPECT_EQ(other.FrameSize(), (TFrameSize{30, 30}));
    EXPECT_EQ(other.Bitmap().Width(), 332);
    TBlockWriter w;
    ASSERT_TRUE(other.WriteBlocks(w));
    EXPECT_EQ(w.Block("rnPicture"), strip);
    EXPECT_EQ(w.Block("FrameSize"), QByteArray("\x1E\0\0\0\x1E\0\0\0", 8));
    EXPECT_FALSE(other.ReadBlock("rnOther", strip));
}

} // namespace

namespace {

// A frame size block: the width, then the height, 32-bit little-endian.
QByteArray frameSizeBlock(int width, int height)
{
    QByteArray b;
    for (int v : {width, height})
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

} // namespace

// Frames that are not square: the stored size reads back as it was written,
// and the box cuts its frames from the strip by that width and height.
TEST(AnimateBoxFrames, AStoredFrameSizeIsTheWidthThenTheHeight)
{
    struct Case {
        int width, height;
    };
    const Case cases[] = {{30, 30}, {24, 16}, {12, 40}, {300, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const QByteArray block = frameSizeBlock(c.width, c.height);
        TAnimateBox stored;
        ASSERT_TRUE(stored.ReadBlock("FrameSize", block));
        EXPECT_EQ(stored.FrameSize(), (TFrameSize{c.width, c.height}));
        TBlockWriter w;
        ASSERT_TRUE(stored.WriteBlocks(w));
        EXPECT_EQ(w.Block("FrameSize"), block);

        // a strip of four frames side by side, frame i in blue 0x40 * i,
        // the box showing frame 2 one pixel per pixel inside its bevel
        QImage strip(4 * c.width, c.height, QImage::Format_RGB32);
        for (int i = 0; i < 4; ++i)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    strip.setPixel(i * c.width + x, y, qRgb(0, 0, 0x40 * i));
        TBitmap bitmap;
        bitmap.SetImage(strip);
        stored.SetBitmap(&bitmap);
        stored.SetFrameCount(4);
        stored.SetBounds(0, 0, c.width + 2, c.height + 2);
        stored.SetRunning(true);
        stored.Tick();
        ASSERT_EQ(stored.FrameIndex(), 2);
        const QImage shown = stored.grab().toImage();
        int other = 0;
        for (int y = 1; y <= c.height; ++y)
            for (int x = 1; x <= c.width; ++x)
                other += px(shown, x, y) != 0x000080u;
        EXPECT_EQ(other, 0) << "pixels not of frame 2";
    }
}
