// TCanvas pixel by pixel on a QImage, in bottom-left coordinates.
#include "Canvas.h"
#include "Geometry.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

namespace {

// Paints through TCanvas on a small QImage and checks which pixels changed, mostly as an exact
// set. A test hands its drawing calls to changedPixels, which runs them on a fresh image and
// returns the pixels that differ from the background, with y counted from the bottom. The test
// compares that set with one built by rectPixels or by hand, and reads colours from the copied
// image through pixelAt. Where no simple set describes the result, two images drawn in different
// ways are compared instead. The last tests check the colour lookup and the rectangle arithmetic
// without painting.
constexpr int Size = 100;
// A pixel painted in exactly this colour would count as unchanged, so drawing in a test has to use
// other colours.
const QRgb Background = qRgb(0x11, 0x22, 0x33);

using Pixel = std::pair<int, int>;   // x, y from the bottom

// Paints with fn on a 100 x 100 image and returns the set of changed pixels.
std::set<Pixel> changedPixels(const std::function<void(TCanvas &)> &fn, QImage *out = nullptr)
{
    QImage img(Size, Size, QImage::Format_RGB32);
    // A new QImage has undefined contents, so without the fill the comparison below would report
    // random pixels.
    img.fill(Background);
    {
        // The inner scope ends the canvas first and then the painter, so painting is finished
        // before the image is read and copied.
        QPainter p(&img);
        TCanvas c(&p, img.size(), QPalette());
        fn(c);
    }
    std::set<Pixel> changed;
    // QImage counts rows from the top, so row 0 becomes y 99 and row 99 becomes y 0.
    for (int qy = 0; qy < Size; ++qy)
        for (int x = 0; x < Size; ++x)
            if (img.pixel(x, qy) != Background)
                changed.insert({x, Size - 1 - qy});
    if (out)
        *out = img;
    return changed;
}

QRgb pixelAt(const QImage &img, int x, int y)
{
    return img.pixel(x, Size - 1 - y);
}

// All four edges are inclusive: 10 to 30 gives 21 columns. If r < l or t < b the set is empty.
std::set<Pixel> rectPixels(int l, int b, int r, int t)
{
    std::set<Pixel> s;
    for (int y = b; y <= t; ++y)
        for (int x = l; x <= r; ++x)
            s.insert({x, y});
    return s;
}

} // namespace

TEST(Canvas, FilledRectangleCoversExactlyItsInclusiveEdges)
{
    QImage img;
    const auto changed = changedPixels([](TCanvas &c) { c.FillRect(TRect{10, 20, 30, 40}, 0xFF0000); }, &img);
    EXPECT_EQ(changed, rectPixels(10, 20, 30, 40));
    EXPECT_EQ(changed.size(), 21u * 21u);
    // The set only tells that pixels changed. Two opposite corners also pin the colour, with red
    // in the high byte of 0xFF0000.
    EXPECT_EQ(pixelAt(img, 10, 20), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAt(img, 30, 40), qRgb(255, 0, 0));
}

struct LineCase {
    const char *name;
    int x1, y1, x2, y2;
    TPenStyle style;
    int width;
    std::set<Pixel> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. It prints the case by name instead of dumping its bytes.
void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class CanvasLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CanvasLines, DrawsExactlyTheExpectedPixels)
{
    const LineCase &lc = GetParam();
    const auto changed = changedPixels([&](TCanvas &c) {
        c.SetPenColor(0x00FF00);
        c.SetPenStyle(lc.style);
        c.SetPenWidth(lc.width);
        c.Line(lc.x1, lc.y1, lc.x2, lc.y2);
    });
    EXPECT_EQ(changed, lc.expected) << lc.name;
}

// Expected pixels count from the bottom, so "down" at width 2 means a lower y: a line at y 7 from
// x 5 to 8 covers x 5 to 9 and y 6 to 7. Dots begin on the first point. The names hold spaces,
// which a test name may not, so the index serves as the suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, CanvasLines,
    ::testing::Values(
        LineCase{"horizontal includes both ends", 5, 7, 9, 7, psSolid, 1, rectPixels(5, 7, 9, 7)},
        LineCase{"vertical includes both ends", 3, 2, 3, 6, psSolid, 1, rectPixels(3, 2, 3, 6)},
        LineCase{"drawn right to left", 9, 7, 5, 7, psSolid, 1, rectPixels(5, 7, 9, 7)},
        LineCase{"single point", 4, 4, 4, 4, psSolid, 1, {{4, 4}}},
        LineCase{"diagonal", 0, 0, 3, 3, psSolid, 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{"dotted sets every other pixel", 10, 5, 16, 5, psDot, 1,
                 {{10, 5}, {12, 5}, {14, 5}, {16, 5}}},
        LineCase{"dotted vertical", 2, 10, 2, 14, psDot, 1, {{2, 10}, {2, 12}, {2, 14}}},
        LineCase{"width 2 reaches right and down", 5, 7, 8, 7, psSolid, 2, rectPixels(5, 6, 9, 7)}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::to_string(info.index); });

TEST(Canvas, PolylineJoinsItsPointsWithBothEnds)
{
    const TPoint pts[] = {{1, 1}, {4, 1}, {4, 3}};
    const auto changed = changedPixels([&](TCanvas &c) {
        c.SetPenColor(0xFFFFFF);
        c.PolyLine(pts, 3);
    });
    // The corner (4, 1) belongs to both segments and counts once in the set: 4 + 3 - 1 = 6 pixels.
    std::set<Pixel> expected = rectPixels(1, 1, 4, 1);
    expected.merge(rectPixels(4, 1, 4, 3));
    EXPECT_EQ(changed, expected);
}

TEST(Canvas, Frame3DLiesOnTheOutermostPixels)
{
    QImage img;
    const auto changed = changedPixels([](TCanvas &c) { c.Frame3D(TRect{10, 10, 14, 13}, 0xFF0000, 0x0000FF); }, &img);
    // The 5 x 4 rectangle less its 3 x 2 inside leaves a ring of 14 pixels.
    std::set<Pixel> ring = rectPixels(10, 10, 14, 13);
    for (const auto &p : rectPixels(11, 11, 13, 12))
        ring.erase(p);
    EXPECT_EQ(changed, ring);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    EXPECT_EQ(pixelAt(img, 10, 12), red);    // left edge
    EXPECT_EQ(pixelAt(img, 12, 13), red);    // top edge
    EXPECT_EQ(pixelAt(img, 10, 13), red);    // top-left corner
    EXPECT_EQ(pixelAt(img, 14, 12), blue);   // right edge
    EXPECT_EQ(pixelAt(img, 12, 10), blue);   // bottom edge
    EXPECT_EQ(pixelAt(img, 14, 10), blue);   // bottom-right corner
    EXPECT_EQ(pixelAt(img, 14, 13), blue);   // top-right corner
    EXPECT_EQ(pixelAt(img, 10, 10), red);    // bottom-left corner
}

TEST(Canvas, ClipRestrictsDrawingAndCanBeReadAndRestored)
{
    const auto changed = changedPixels([](TCanvas &c) {
        EXPECT_FALSE(c.HasClip());
        EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 99, 99}));
        // Without a clip, ClipRect gives the whole canvas, so the saved value can go back through
        // SetClipRect whether or not a clip was set.
        const TRect saved = c.ClipRect();
        c.SetClipRect(TRect{20, 20, 29, 24});
        EXPECT_EQ(c.ClipRect(), (TRect{20, 20, 29, 24}));
        c.FillRect(TRect{0, 0, 99, 99}, 0xFF0000);
        c.SetClipRect(saved);
        // This pixel lies outside the first clip, so it shows only if the restored clip is in
        // force.
        c.FillRect(TRect{50, 50, 50, 50}, 0xFF0000);
    });
    std::set<Pixel> expected = rectPixels(20, 20, 29, 24);
    expected.insert({50, 50});
    EXPECT_EQ(changed, expected);
}

// A clip that holds no pixel lets nothing through, however it came about,
// also on a canvas whose clip was removed before.
TEST(Canvas, AnEmptyClipPaintsNothing)
{
    struct Case {
        const char *what;
        std::function<void(TCanvas &)> clip;
    };
    // With inclusive edges a right edge one below the left means zero width: 29 - 30 + 1 = 0. The
    // lambdas below hold both rectangles by reference.
    const TRect a{20, 20, 29, 24}, empty{30, 30, 29, 29};
    const Case cases[] = {
        {"an empty rectangle", [&](TCanvas &c) { c.SetClipRect(empty); }},
        {"an empty rectangle after RemoveClip", [&](TCanvas &c) {
             c.SetClipRect(a);
             c.RemoveClip();
             c.SetClipRect(empty);
         }},
        {"intersected with nothing after RemoveClip", [&](TCanvas &c) {
             c.RemoveClip();
             c.IntersectClipRect(empty);
         }},
        {"two rectangles apart", [&](TCanvas &c) {
             c.SetClipRect(a);
             c.RemoveClip();
             c.SetClipRect(a);
             c.IntersectClipRect(TRect{60, 60, 70, 70});
         }},
        {"all of it excluded", [&](TCanvas &c) {
             c.SetClipRect(a);
             c.ExcludeClipRect(a);
         }},
    };
    for (const Case &c : cases) {
        const auto changed = changedPixels([&](TCanvas &canvas) {
            c.clip(canvas);
            // An empty clip must stay distinct from no clip: HasClip holds although the rectangle
            // has no pixel. Fill, line and text are then each tried against it.
            EXPECT_TRUE(canvas.HasClip()) << c.what;
            EXPECT_TRUE(canvas.ClipRect().isEmpty()) << c.what;
            canvas.FillRect(TRect{0, 0, 99, 99}, 0xFF0000);
            canvas.Line(0, 50, 99, 50);
            canvas.TextOut(10, 10, QStringLiteral("Load"));
        });
        EXPECT_TRUE(changed.empty()) << c.what << ": " << changed.size() << " pixels painted";
    }
}

TEST(Canvas, ExcludedRectangleIsLeftAlone)
{
    const auto changed = changedPixels([](TCanvas &c) {
        // The clip leaves x 0 to 9 and the exclusion takes 0 to 4, so 5 columns of 10 pixels
        // remain.
        c.SetClipRect(TRect{0, 0, 9, 9});
        c.ExcludeClipRect(TRect{0, 0, 4, 9});
        c.FillRect(TRect{0, 0, 99, 99}, 0xFF0000);
    });
    EXPECT_EQ(changed, rectPixels(5, 0, 9, 9));
}

TEST(Canvas, FilledPolygonHasNoOutlineBeyondItsArea)
{
    const TPoint tri[] = {{10, 10}, {30, 10}, {10, 30}};
    const auto changed = changedPixels([&](TCanvas &c) { c.FillPolygon(tri, 3, 0x00FF00); });
    // On an empty set the loop below would pass without checking anything.
    ASSERT_FALSE(changed.empty());
    for (const auto &[x, y] : changed) {
        EXPECT_GE(x, 10);
        EXPECT_GE(y, 10);
        EXPECT_LE(x + y, 40);   // on or below the hypotenuse
    }
    EXPECT_TRUE(changed.count({12, 12}));
    EXPECT_TRUE(changed.count({10, 10}));
    EXPECT_TRUE(changed.count({30, 10}));
    EXPECT_TRUE(changed.count({10, 30}));
}

// Load graphs: curves of one to many points per column in a narrow cell.
// A polyline sets exactly the pixels of its lines drawn one by one, and a
// filled polygon exactly its area and the pixels of its edges, however many
// of its points share a column.
TEST(Canvas, LongCurvesSetThePixelsOfTheirLinesAndArea)
{
    struct Case {
        int perColumn;   // points a column, about
        int width;
        TPenStyle style;
    };
    const Case cases[] = {{1, 1, psSolid}, {3, 1, psSolid}, {14, 1, psSolid}, {40, 1, psSolid},
                          {14, 2, psSolid}, {5, 1, psDot}};
    // A fixed seed and an own generator give the same curves on every run. The seed runs on
    // through all rounds and cases, so adding or reordering cases changes the curves of those that
    // follow.
    uint32_t seed = 7;
    const auto next = [&seed](int n) {
        // Unsigned overflow wraps by definition. The low 8 bits are dropped because they repeat
        // quickly in such a generator. From seed 7 the first next(21) is 1, so the first curve
        // point is (20, 31).
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (const Case &c : cases) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(::testing::Message() << c.perColumn << " points a column, width " << c.width
                                              << (c.style == psDot ? " dotted" : "") << ", round " << round);
            // a cell 62 wide and 20 high, closed along its bottom as a load
            // graph is; or, in the last round, points anywhere in a narrow band
            std::vector<TPoint> curve{{20, 30}};
            // The integer division puts perColumn successive points in one column: at 14, i from 0
            // to 13 all get x 20. The last column is x 81, and y runs from 30 to 50.
            for (int i = 0; i < 62 * c.perColumn; ++i)
                curve.push_back(round < 3 ? TPoint{20 + i / c.perColumn, 30 + next(21)}
                                          : TPoint{20 + next(8), 20 + next(60)});
            curve.push_back(TPoint{curve.back().X, 30});
            const int n = int(curve.size());

            QImage line, lines, area, reference;
            changedPixels([&](TCanvas &cv) {
                cv.SetPenColor(0xFFFFFF);
                cv.SetPenWidth(c.width);
                cv.SetPenStyle(c.style);
                // The first and last points only close the shape along the bottom. The polyline
                // leaves them out, and the loop below draws the same segments: at one point a
                // column n is 64, giving 62 points and 61 lines.
                cv.PolyLine(curve.data() + 1, n - 2);
            }, &line);
            changedPixels([&](TCanvas &cv) {
                cv.SetPenColor(0xFFFFFF);
                cv.SetPenWidth(c.width);
                cv.SetPenStyle(c.style);
                for (int i = 2; i < n - 1; ++i)
                    cv.Line(curve[size_t(i) - 1].X, curve[size_t(i) - 1].Y, curve[size_t(i)].X, curve[size_t(i)].Y);
            }, &lines);
            EXPECT_TRUE(line == lines) << "the polyline";

            changedPixels([&](TCanvas &cv) { cv.FillPolygon(curve.data(), n, 0x40CF40); }, &area);
            changedPixels([&](TCanvas &cv) {
                QPolygonF poly;
                // Half a pixel moves each point to its pixel's centre, after the flip to rows from
                // the top: y 30 becomes 69.5.
                for (const TPoint &p : curve)
                    poly << QPointF(p.X + 0.5, Size - 1 - p.Y + 0.5);
                QPainter &painter = *cv.Painter();
                painter.save();
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0x40, 0xCF, 0x40));
                // The last round's curve crosses itself, and the winding rule fills overlaps that
                // the odd-even rule could leave open.
                painter.drawPolygon(poly, Qt::WindingFill);
                painter.restore();
                cv.SetPenColor(0x40CF40);
                // The modulo joins the last point to the first, closing the outline along the
                // bottom.
                for (int i = 0; i < n; ++i)
                    cv.Line(curve[size_t(i)].X, curve[size_t(i)].Y, curve[size_t(i + 1) % size_t(n)].X,
                            curve[size_t(i + 1) % size_t(n)].Y);
            }, &reference);
            EXPECT_TRUE(area == reference) << "the filled polygon";
        }
    }
}

TEST(Canvas, TextCellLandsWithItsLowerLeftCornerOnThePoint)
{
    QImage img;
    int w = 0, h = 0;
    const auto changed = changedPixels([&](TCanvas &c) {
        c.SetBackMix(bmOpaque);
        c.SetBrushColor(0xFFFFFF);
        c.SetPenColor(0x000000);
        // The size is measured on the canvas that draws the text, since it depends on the font in
        // use there.
        w = c.TextWidth("Hg");
        h = c.TextHeight();
        c.TextOut(20, 30, "Hg");
    }, &img);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // opaque: the whole cell is filled, nothing outside it changes
    EXPECT_EQ(changed, rectPixels(20, 30, 20 + w - 1, 30 + h - 1));
    // the glyphs themselves stand inside the cell
    bool dark = false;
    // The untouched background is dark as well, with a gray value of 30, so a dark pixel proves a
    // glyph only together with the check above that the whole cell was painted.
    for (int y = 30; y < 30 + h; ++y)
        for (int x = 20; x < 20 + w; ++x)
            dark = dark || qGray(pixelAt(img, x, y)) < 128;
    EXPECT_TRUE(dark);
}

TEST(Canvas, TransparentTextLeavesTheBackgroundBehindIt)
{
    int w = 0, h = 0;
    QImage img;
    const auto changed = changedPixels([&](TCanvas &c) {
        c.SetBackMix(bmTransparent);
        c.SetPenColor(0xFFFFFF);
        w = c.TextWidth("Hg");
        h = c.TextHeight();
        c.TextOut(20, 30, "Hg");
    }, &img);
    ASSERT_FALSE(changed.empty());
    // Fewer changed pixels than the cell holds means the background still shows between the
    // glyphs.
    EXPECT_LT(changed.size(), size_t(w * h));
    for (const auto &[x, y] : changed) {
        // Glyphs may overhang the measured width by one pixel on either side, but not the height.
        EXPECT_GE(x, 20 - 1);
        EXPECT_LT(x, 20 + w + 1);
        EXPECT_GE(y, 30);
        EXPECT_LT(y, 30 + h);
    }
}

TEST(Canvas, TextRectClipsTheText)
{
    const auto changed = changedPixels([&](TCanvas &c) {
        c.SetBackMix(bmOpaque);
        c.SetBrushColor(0xFFFFFF);
        // The rectangle is 5 pixels wide, narrower than the text, so an unclipped run would pass x
        // 24.
        c.TextRect(TRect{20, 30, 24, 99}, 20, 30, "Wide text");
        EXPECT_FALSE(c.HasClip());   // the clip is back as it was
    });
    for (const auto &[x, y] : changed)
        EXPECT_LE(x, 24);
    EXPECT_FALSE(changed.empty());
}

TEST(Canvas, SystemColoursResolveThroughThePalette)
{
    QPalette pal;
    pal.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    pal.setColor(QPalette::Active, QPalette::Window, QColor(4, 5, 6));
    // The two system colours come from different palette roles, Base and Window. An ordinary value
    // is split as 0xRRGGBB.
    EXPECT_EQ(ResolveColor(clWindow, pal), QColor(1, 2, 3));
    EXPECT_EQ(ResolveColor(clDlgWindow, pal), QColor(4, 5, 6));
    EXPECT_EQ(ResolveColor(0x123456, pal), QColor(0x12, 0x34, 0x56));
}

TEST(Geometry, ConvertsToAndFromTopLeftCoordinates)
{
    const TRect r{10, 20, 30, 40};
    const QRect q = ToQtRect(r, 100);
    // The top edge 40 becomes row 100 - 1 - 40 = 59, and inclusive edges make each side 30 - 10 +
    // 1 = 21.
    EXPECT_EQ(q, QRect(10, 59, 21, 21));
    EXPECT_EQ(FromQtRect(q, 100), r);
    EXPECT_EQ(FromQtPoint(ToQtPoint(TPoint{3, 0}, 50), 50), (TPoint{3, 0}));
    EXPECT_EQ(ToQtPoint(TPoint{3, 0}, 50), QPoint(3, 49));
}

TEST(Geometry, OverlapAndIntersectionUseInclusiveEdges)
{
    // Sharing the single pixel (10, 10) is an overlap, while columns 10 and 11 merely adjoin. A
    // rectangle with right edge -1 is empty and overlaps nothing, even where the other one starts.
    EXPECT_TRUE(RectsOverlap(TRect{0, 0, 10, 10}, TRect{10, 10, 20, 20}));
    EXPECT_FALSE(RectsOverlap(TRect{0, 0, 10, 10}, TRect{11, 0, 20, 10}));
    EXPECT_FALSE(RectsOverlap(TRect{0, 0, -1, 10}, TRect{0, 0, 10, 10}));
    EXPECT_EQ(IntersectRect(TRect{0, 0, 10, 10}, TRect{5, 2, 20, 8}), (TRect{5, 2, 10, 8}));
    EXPECT_TRUE(IntersectRect(TRect{0, 0, 4, 4}, TRect{6, 6, 9, 9}).isEmpty());
}
