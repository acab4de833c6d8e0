// The traffic graph drawn on an image through TCanvas from a scripted link,
// and its pop-up window.
#include "Canvas.h"
#include "Counters64.h"
#include "Dialogs.h"
#include "Errors.h"
#include "RealBoxAnswer.h"
#include "GraphView.h"
#include "GroupView.h"
#include "ViewsPlm.h"
#include "Windows.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

// Fills an image before anything is drawn on it, so a pixel still in this colour was never
// painted.
const QRgb Untouched = qRgb(0x12, 0x34, 0x56);

// Takes y counted upwards from the bottom, as the canvas rectangles do, and flips it to the
// image's row. The mask drops the alpha byte of QRgb, without which no pixel would equal a plain
// 0xRRGGBB colour.
TColor colorAt(const QImage &img, int x, int y)
{
    return TColor(img.pixel(x, FlipY(y, img.height())) & 0xFFFFFF);
}

// Counts over the raw rows without flipping y, since a total does not depend on which way up the
// image is.
int countColor(const QImage &img, TColor c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += TColor(img.pixel(x, y) & 0xFFFFFF) == c;
    return n;
}

// A DejaVu Sans whose line height is the given number of pixels.
QFont fontOfHeight(int pixels)
{
    // A line height is not the pixel size of the font, so the sizes 6 to 39 are tried and the
    // first whose metrics match is taken. If none does, the test is marked failed but runs on with
    // a default font.
    for (int size = 6; size < 40; ++size) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(size);
        if (QFontMetrics(f).height() == pixels)
            return f;
    }
    ADD_FAILURE() << "no font " << pixels << " pixels high";
    return QFont();
}

// Draws the graph straight onto an image, with no window. The link plm is scripted by each test:
// it holds the peak, phase and curves to hand out and notes the calls made to it in calls.
class GraphDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        plm.groups = {{"Office", {{"alpha"}, {"beta"}}}};
        // The grid spacing is the line height of the font, and the tests below write it out as 16.
        // Another height here would shift the expected lines and labels.
        font = fontOfHeight(16);
    }

    // Runs fn on a canvas over a freshly filled image. The painter is ended before the image is
    // returned, so the picture is complete and no longer being painted on.
    QImage paint(const std::function<void(TCanvas &)> &fn, int width = 240, int height = 120)
    {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Untouched);
        QPainter p(&img);
        TCanvas canvas(&p, img.size(), QPalette());
        canvas.SetFont(font);
        fn(canvas);
        p.end();
        return img;
    }
    QImage graph(const TRect &client, const TRect &update, int32_t course, int width = 240, int height = 120)
    {
        return paint([&](TCanvas &c) { DrawTrafficGraph(c, client, update, 0, course); }, width, height);
    }

    ViewsPlm plm{8, 1800};
    QFont font;
};

} // namespace

TEST_F(GraphDrawing, NothingIsDrawnAndTheLinkIsNotCalledWithoutAnAreaToDrawIn)
{
    struct Case {
        const char *what;
        TRect client, update;
    };
    // Width is Right - Left, so 10 to 10 counts as 0 pixels wide. The last two updates begin one
    // pixel past the client's edge (101 after 100, 61 after 60), the nearest that still miss it.
    const Case cases[] = {
        {"0 pixels wide", {10, 10, 10, 60}, {0, 0, 239, 119}},
        {"0 pixels high", {10, 10, 100, 10}, {0, 0, 239, 119}},
        {"turned inside out", {100, 60, 10, 10}, {0, 0, 239, 119}},
        {"update beside it", {10, 10, 100, 60}, {101, 10, 200, 60}},
        {"update above it", {10, 10, 100, 60}, {10, 61, 100, 100}},
    };
    plm.peak = 100000;
    // An image with nothing but the fill: equality with it means that not a single pixel was
    // touched.
    const QImage blank = paint([](TCanvas &) {});
    for (const Case &c : cases) {
        plm.calls.clear();
        EXPECT_EQ(graph(c.client, c.update, 1), blank) << c.what;
        EXPECT_TRUE(plm.calls.empty()) << c.what;
    }
}

TEST_F(GraphDrawing, CourseAndGroupGraphsHaveTheirOwnColoursAndCalls)
{
    // Client rectangle 20..220 x 10..110; curves in its middle.
    const TRect client{20, 10, 220, 110};
    plm.peak = 5000;
    plm.periodEnd = "Sat 10:20";
    // The key is the course and the direction, 0 for receive and 1 for send. The group's single
    // curve is under course -1.
    plm.curves[{1, 0}] = {{62, 40}, {120, 70}, {178, 40}};
    plm.curves[{1, 1}] = {{62, 90}, {178, 90}};
    plm.curves[{-1, 0}] = {{60, 80}, {180, 80}};
    struct Case {
        int32_t course;
        TColor background, text, curve, curveAt;
        bool area;
        std::vector<std::string> calls;
    };
    // The calls are compared as a whole list, so their order counts too: a course graph asks for
    // the phase between its two curves, a group graph before its only one. Course -7 must give the
    // same picture and calls as -1.
    const Case cases[] = {
        {1, 0xFFFFFF, 0x000000, 0xFF4559, 90, true,
         {"GroupPeak", "GraphSetup", "CourseGraph(0,1,0)", "GraphPhase", "CourseGraph(0,1,1)", "Period"}},
        {-1, 0x000000, 0xFFFFFF, 0xA0FFA0, 80, false,
         {"GroupPeak", "GraphSetup", "GraphPhase", "GroupGraph(0)", "Period"}},
        {-7, 0x000000, 0xFFFFFF, 0xA0FFA0, 80, false,
         {"GroupPeak", "GraphSetup", "GraphPhase", "GroupGraph(0)", "Period"}},
    };
    for (const Case &c : cases) {
        plm.calls.clear();
        const QImage img = graph(client, client, c.course);
        SCOPED_TRACE(c.course);
        EXPECT_EQ(plm.calls, c.calls);
        // The probes avoid the grid. Vertical lines stand at 220 - 16k, so x 150 lies between 156
        // and 140, and x 100 between 108 and 92. The top horizontal line is at 110 - 16 = 94,
        // below y 100.
        EXPECT_EQ(colorAt(img, 150, 100), c.background);
        EXPECT_EQ(colorAt(img, 100, c.curveAt), c.curve);
        EXPECT_GT(countColor(img, c.text), 20);   // the labels and the period end
        EXPECT_EQ(colorAt(img, 10, 50), TColor(Untouched & 0xFFFFFF)) << "outside the client rectangle";
        if (c.area) {
            // under the receive curve, closed along the bottom edge at both ends
            EXPECT_EQ(colorAt(img, 120, 50), ReceiveColors[1]);
            // The receive curve runs from x 62 to 178 and the client's bottom is y 10. The filled
            // area must therefore reach the bottom in exactly those columns, and 61 and 179 just
            // outside keep the background.
            EXPECT_EQ(colorAt(img, 62, 10), ReceiveColors[1]);
            EXPECT_EQ(colorAt(img, 178, 10), ReceiveColors[1]);
            EXPECT_EQ(colorAt(img, 61, 10), c.background);
            EXPECT_EQ(colorAt(img, 179, 10), c.background);
            EXPECT_EQ(countColor(img, 0xA0FFA0), 0);
        } else {
            // A group graph has one curve in its own colour, so neither of the course colours may
            // turn up anywhere.
            EXPECT_EQ(countColor(img, ReceiveColors[1]), 0);
            EXPECT_EQ(countColor(img, SendColors[1]), 0);
        }
    }
}

TEST_F(GraphDrawing, GridAndLabelsFollowTheFontHeightAndThePeak)
{
    // The picture as it must be: background, dotted grid, then the texts,
    // all clipped to the client rectangle.
    struct Case {
        const char *what;
        int32_t height;
        int32_t peak;
        std::string periodEnd;
        QString shownEnd;
        std::vector<int> horizontals;   // y of the horizontal lines, from the top
        QStringList labels;             // label j at top - 16 j
    };
    // With m = H div 16, there are m + 1 lines and labels, and label j from 1 on shows peak x (m -
    // j + 1) / m. For H 64, m is 4 and label 2 is 97.66 x 3 / 4 = 73.24; label 0 repeats the full
    // peak. In the second case 125,000,000 x 20 is 2,500,000,000, too much for a signed 32-bit
    // product. For H 40, m is 2, the remainder dropped.
    const Case cases[] = {
        {"H 64, peak 100,000", 64, 100000, "26.12.2026 08:15:00", QStringLiteral("08:15:00"),
         {16, 32, 48, 64, 80},
         {"97.66 Kb/s", "97.66 Kb/s", "73.24 Kb/s", "48.83 Kb/s", "24.41 Kb/s"}},
        {"peak times m beyond 2^31", 320, 125000000, "08:15", QStringLiteral("08:15"),
         {16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 256, 272, 288, 304, 320, 336},
         {"122.07 Mb/s", "122.07 Mb/s", "115.97 Mb/s", "109.86 Mb/s", "103.76 Mb/s", "97.66 Mb/s",
          "91.55 Mb/s", "85.45 Mb/s", "79.35 Mb/s", "73.24 Mb/s", "67.14 Mb/s", "61.04 Mb/s", "54.93 Mb/s",
          "48.83 Mb/s", "42.72 Mb/s", "36.62 Mb/s", "30.52 Mb/s", "24.41 Mb/s", "18.31 Mb/s", "12.21 Mb/s",
          "6.10 Mb/s"}},
        {"only what follows the first blank", 40, 1000, "a  b c", QStringLiteral(" b c"), {16, 32, 48},
         {"1000 b/s", "1000 b/s", "500 b/s"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        plm.peak = c.peak;
        plm.periodEnd = c.periodEnd;
        const TRect client{10, 10, 190, 10 + c.height};
        const int imgHeight = c.height + 40;
        // The image is 40 pixels higher than the client and wider on both sides, so paint that
        // strays outside the rectangle also makes the comparison fail.
        const QImage drawn = graph(client, client, -1, 200, imgHeight);
        const QImage expected = paint(
            [&](TCanvas &cv) {
                // The clip has to come first, because some lines below fall outside on purpose:
                // for H 64 the last horizontal is 80 under the top, and the last vertical is at x
                // -2, left of the client's 10.
                cv.SetClipRect(client);
                cv.FillRect(client, 0x000000);
                cv.SetPenColor(0x808080);
                cv.SetPenStyle(psDot);
                for (int x = 190; x >= 190 - 192; x -= 16)   // W div 16 + 2 = 13 lines
                    cv.Line(x, client.Bottom, x, client.Top);
                for (int y : c.horizontals)
                    cv.Line(client.Left, client.Top - y, client.Right, client.Top - y);
                // Text goes on after the grid and with a transparent background, so the dots
                // between the letters stay visible. An opaque background would wipe them out and
                // change the picture.
                cv.SetPenStyle(psSolid);
                cv.SetBackMix(bmTransparent);
                cv.SetPenColor(0xFFFFFF);
                // The period end is right-aligned: its own width is taken off the client's right
                // edge, 190.
                cv.TextOut(190 - cv.TextWidth(c.shownEnd), client.Bottom, c.shownEnd);
                for (int j = 0; j < c.labels.size(); ++j)
                    cv.TextOut(client.Left, client.Top - 16 * j, c.labels[j]);
            },
            200, imgHeight);
        EXPECT_TRUE(drawn == expected);
    }
}

TEST_F(GraphDrawing, VerticalLinesMoveWithThePhase)
{
    // W = 200 and H below the font height: no labels, the one horizontal
    // line below the bottom edge; only the vertical lines show.
    struct Case {
        int32_t phase, scale, offset;
    };
    // The shift is phase x W / scale, truncated, then its remainder by the spacing of 16. For the
    // last case, 2147483647 x 200 / 1800 is 238609294, which leaves 14. A negative phase keeps its
    // sign: -1000 / 100 is -10.
    const Case cases[] = {
        {0, 1800, 0},
        {9, 1800, 1},            // 9 x 200 div 1800
        {5, 100, 10},
        {-5, 100, -10},          // truncating: the lines move right
        {2147483647, 1800, 14},  // the product is formed in 64 bits
    };
    const TRect client{20, 10, 220, 20};
    plm.peak = 100000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phase);
        plm.phase = c.phase;
        plm.client->ScaleSeconds = c.scale;
        const QImage img = graph(client, client, 0);
        std::set<int> expected, grey;
        // Works out the columns independently of the drawing code. With offset 1 they are 219, 203
        // and so on down to 27; the next, 11, is left of the client and dropped. With offset -10
        // the first would be 230, so the line at 214 is the rightmost.
        for (int k = 0; k <= 200 / 16 + 1; ++k) {
            const int x = 220 - c.offset - 16 * k;
            if (x >= 20 && x <= 220)
                expected.insert(x);
        }
        int black = 0;
        for (int y = 10; y <= 20; ++y)
            for (int x = 20; x <= 220; ++x) {
                const TColor px = colorAt(img, x, y);
                // One grey pixel is enough to count a column, since the lines are dotted. A
                // horizontal line inside the client would add columns between the verticals and so
                // fail the comparison with expected.
                if (px == 0x808080)
                    grey.insert(x);
                else if (px != 0xFFFFFF)
                    ++black;
            }
        EXPECT_EQ(grey, expected);
        EXPECT_EQ(black, 0) << "no labels, no horizontal line";
    }
}

TEST_F(GraphDrawing, CurveCountsOutsideTheBufferAreKeptInside)
{
    // Both curves have exactly four points and so fill the buffer. A claimed count of 50 must then
    // give the same picture as the true count.
    plm.client->PointCount = 4;
    plm.curves[{1, 0}] = {{40, 30}, {80, 60}, {120, 30}, {160, 50}};
    plm.curves[{1, 1}] = {{40, 80}, {160, 80}, {160, 100}, {40, 100}};
    const TRect client{20, 10, 220, 110};
    const QImage asWritten = graph(client, client, 1);
    plm.claimedCount = 50;
    EXPECT_TRUE(graph(client, client, 1) == asWritten) << "taken as PointCount";

    // The reference picture for counts of zero or less. The curves are put back afterwards, so
    // that in the loop below it is the claimed count, not a lack of points, that keeps them from
    // being drawn.
    const QImage withoutCurves = [&] {
        auto curves = plm.curves;
        plm.curves.clear();
        plm.claimedCount.reset();
        const QImage img = graph(client, client, 1);
        plm.curves = curves;
        return img;
    }();
    for (int32_t n : {0, -3}) {
        plm.claimedCount = n;
        EXPECT_TRUE(graph(client, client, 1) == withoutCurves) << n;
    }
}

// ---- The pop-up ------------------------------------------------------------

namespace {

// Tests the real pop-up window. FormGraph points to the open one and GraphSize holds the size for
// the next; both are global, so SetUp and TearDown reset them to keep one test from affecting
// another.
class GraphPopup : public ::testing::Test {
protected:
    void SetUp() override
    {
        plm.groups = {{"Office", {{"alpha"}, {"beta"}}}, {"Lab", {{"gamma"}}}};
        plm.peak = 100000;
        GraphSize = TPoint{200, 140};
    }
    void TearDown() override
    {
        // A test may leave its pop-up open. It is deleted here, before the fixture's plm goes, so
        // that no window is left to paint from a link that no longer exists.
        delete FormGraph;
        FormGraph = nullptr;
        flushDeletes();
    }
    static void flushDeletes()
    {
        // Plain processEvents() does not deliver deferred deletions, so they are sent explicitly
        // first. Without this a pop-up freed by deleteLater() would still exist when the tests
        // check for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    ViewsPlm plm;
};

} // namespace

TEST_F(GraphPopup, HangsBelowThePointOrStandsAboveItAndKeepsToTheRightEdge)
{
    const int sw = ScreenWidth(), sh = ScreenHeight();
    struct Case {
        const char *what;
        int x, y;
        int left, bottom;
    };
    // The pop-up is 200 x 140 and y counts from the bottom. At y 140 it just fits below the point,
    // its bottom at 0. At 139 it would end at -1, so it stands above instead, 4 pixels clear: 139
    // + 4 = 143. Only the right edge pushes it back, to sw - 200.
    const Case cases[] = {
        {"below the point", 100, 300, 100, 160},
        {"exactly the height above the bottom", 100, 140, 100, 0},
        {"less than its height above the bottom", 100, 139, 100, 143},
        {"near the bottom", 100, 50, 100, 54},
        {"crossing the right edge", sw - 150, 300, sw - 200, 160},
        {"touching the right edge", sw - 200, 300, sw - 200, 160},
        {"not kept inside the top edge", 100, sh + 50, 100, sh - 90},
        {"not kept inside the left edge", -30, 300, -30, 160},
    };
    // The pop-up of the case before is still open at each call, so its place has to follow the new
    // point. The expected rectangle is inclusive, hence 199 and 139.
    for (const Case &c : cases) {
        ShowGraph(c.x, c.y, 0, 1);
        ASSERT_NE(FormGraph, nullptr);
        EXPECT_EQ(WindowBounds(FormGraph), (TRect{c.left, c.bottom, c.left + 199, c.bottom + 139})) << c.what;
    }
}

TEST_F(GraphPopup, CaptionNamesTheGroupAndTheCourse)
{
    struct Case {
        int32_t group, course;
        QString caption;
    };
    // Course -1 stands for the whole group, so its caption has no colon and no course name.
    const Case cases[] = {
        {0, 1, QStringLiteral("Office: beta")},
        {1, 0, QStringLiteral("Lab: gamma")},
        {0, -1, QStringLiteral("Office")},
    };
    for (const Case &c : cases) {
        ShowGraph(300, 300, c.group, c.course);
        EXPECT_EQ(FormGraph->windowTitle(), c.caption);
        EXPECT_EQ(FormGraph->GraphGroup, c.group);
        EXPECT_EQ(FormGraph->GraphCourse, c.course);
    }
    EXPECT_EQ(FormGraph->font().family(), QApplication::font().family()) << "no \"Helv\" here";
}

TEST_F(GraphPopup, AnyKeyClosesAndFreesItAndTheNextTakesItsLastSize)
{
    for (int key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Space}) {
        ShowGraph(300, 300, 0, 0);
        QPointer<TFormGraph> shown = FormGraph;
        // The remainder gives each key another height (152, 151 and 154), so a size left over from
        // the round before cannot pass for the one just stored.
        shown->resize(260, 150 + key % 7);
        const QSize size = shown->size();
        QTest::keyClick(shown, Qt::Key(key));
        // Closing happens in two steps: FormGraph is cleared at once, while the object itself goes
        // only when deferred deletions run. The QPointer tells the two apart, and the size was
        // noted earlier because the widget is gone by then.
        EXPECT_EQ(FormGraph, nullptr);
        flushDeletes();
        EXPECT_TRUE(shown.isNull()) << "freed";
        EXPECT_EQ(GraphSize, (TPoint{size.width(), size.height()}));
        ShowGraph(300, 300, 0, 0);
        EXPECT_EQ(FormGraph->size(), size);
        FormGraph->close();
        flushDeletes();
    }
}

// The window manager's close (its close button, Alt+F4) reaches the window
// as the platform's close of its window.
TEST_F(GraphPopup, TheWindowManagersCloseClosesAndFreesIt)
{
    ShowGraph(300, 300, 0, 1);
    QPointer<TFormGraph> shown = FormGraph;
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    EXPECT_TRUE(shown->windowFlags() & Qt::WindowCloseButtonHint) << "the window manager may offer its close";
    shown->resize(250, 160);
    // Closes the QWindow rather than the widget, which is the way the platform's request comes in.
    // The result is true only if the pop-up accepted the close.
    ASSERT_TRUE(shown->windowHandle()->close());
    EXPECT_EQ(FormGraph, nullptr);
    flushDeletes();
    EXPECT_TRUE(shown.isNull()) << "freed";
    EXPECT_EQ(GraphSize, (TPoint{250, 160}));
}

TEST_F(GraphPopup, LosingTheFocusClosesItAndAnotherGraphOpensAnew)
{
    ShowGraph(300, 300, 0, 1);
    QPointer<TFormGraph> first = FormGraph;
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    // A second top-level window takes the activation away from the pop-up. Once it is active, the
    // pop-up must already have let go of FormGraph, so that the next ShowGraph builds a new one.
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_EQ(FormGraph, nullptr);
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    ShowGraph(300, 300, 0, 0);
    EXPECT_NE(FormGraph, nullptr);
    EXPECT_EQ(FormGraph->windowTitle(), QStringLiteral("Office: alpha"));
}

// The window system reports a window's deactivation and its loss of the
// keyboard focus apart, in either order or one without the other: each
// alone closes the pop-up.
TEST_F(GraphPopup, DeactivationAloneAndFocusLossAloneEachCloseIt)
{
    struct Case {
        const char *what;
        std::function<void(TFormGraph *)> leave;
    };
    // The first way sends only the deactivation event and moves no focus; the second drops the
    // focus and leaves the window active. Each thus tests one trigger without the other.
    const Case cases[] = {
        {"deactivated, the focus left where it is",
         [](TFormGraph *popup) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(popup, &deactivate);
         }},
        {"the focus lost, the window still active", [](TFormGraph *popup) { popup->clearFocus(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShowGraph(300, 300, 0, 1);
        QPointer<TFormGraph> popup = FormGraph;
        ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
        // Without the focus, clearFocus() would do nothing and the second case would test no loss
        // of focus at all.
        ASSERT_TRUE(popup->hasFocus());
        popup->resize(230, 120);
        c.leave(popup);
        EXPECT_EQ(FormGraph, nullptr);
        EXPECT_TRUE(popup.isNull() || popup->isHidden());
        flushDeletes();
        EXPECT_TRUE(popup.isNull()) << "freed";
        EXPECT_EQ(GraphSize, (TPoint{230, 120}));
        // Reached only if the checks above failed, as they do not stop the test: closes the
        // leftover pop-up so that it does not disturb the next case.
        if (popup)
            popup->close();
        flushDeletes();
    }
}

TEST_F(GraphPopup, IsNeverSmallerThan200By100)
{
    // The minimum holds both for a stored size that is too small and for a later resize of the
    // open window, while larger sizes pass unchanged.
    GraphSize = TPoint{120, 60};
    ShowGraph(300, 300, 0, 0);
    EXPECT_EQ(FormGraph->size(), QSize(200, 100));
    FormGraph->resize(50, 40);
    EXPECT_EQ(FormGraph->size(), QSize(200, 100));
    FormGraph->resize(320, 180);
    EXPECT_EQ(FormGraph->size(), QSize(320, 180));
}

// The size comes from the profile, which may hold anything: the pop-up is
// never larger than the screen (its place follows the pointer as ever).
TEST_F(GraphPopup, IsNeverLargerThanTheScreenWhateverItsStoredSize)
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The second size is the largest signed 32-bit number, to which not even the position 300 can
    // be added without overflow. The third is one pixel too wide with an ordinary height, so the
    // width is limited on its own.
    const TPoint sizes[] = {{99999999, 99999999}, {2147483647, 2147483647}, {screen.width() + 1, 150}};
    for (const TPoint &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.X << " x " << size.Y);
        GraphSize = size;
        ShowGraph(300, 300, 0, 0);
        ASSERT_NE(FormGraph, nullptr);
        EXPECT_LE(FormGraph->width(), screen.width());
        EXPECT_LE(FormGraph->height(), screen.height());
        FormGraph->close();
        flushDeletes();
        // Closing writes the window's size back to GraphSize, so the oversized value must be
        // replaced by the limited one.
        EXPECT_LE(GraphSize.X, screen.width()) << "stored back as shown";
        EXPECT_LE(GraphSize.Y, screen.height());
    }
}

TEST_F(GraphPopup, PaintsTheGraphOfItsCourse)
{
    plm.curves[{1, 1}] = {{20, 60}, {180, 60}};
    ShowGraph(300, 300, 0, 1);
    // Showing the window may already have painted it. Clearing the calls leaves those of the grab
    // alone, which must begin with GroupPeak.
    plm.calls.clear();
    const QImage img = FormGraph->grab().toImage();
    EXPECT_EQ(plm.calls.front(), "GroupPeak");
    EXPECT_NE(std::find(plm.calls.begin(), plm.calls.end(), "CourseGraph(0,1,1)"), plm.calls.end());
    EXPECT_EQ(colorAt(img, 100, 60), SendColors[1]);
    plm.calls.clear();
    // The repaint comes through the event loop, so events are processed and a short wait follows
    // before the calls, emptied just above, are looked at.
    RepaintGraph();
    QCoreApplication::processEvents();
    QTest::qWait(20);
    EXPECT_FALSE(plm.calls.empty()) << "repainted";
}

// An error box comes up while a graph has the focus: the pop-up loses the
// focus to it, closes under the box and frees itself once the box is gone.
// The box comes from elsewhere (the link lost while the user looks at the
// graph) or from an error escaping the pop-up's own paint handler, which
// must not lose its window under it. The box is a real one, not the seam's:
// only a real box takes the focus.
TEST_F(GraphPopup, AnErrorBoxOverThePopupOutlivesItAndThePopupFreesItselfAfter)
{
    struct Case {
        const char *what;
        bool fromItsPaint;
        QString text;
    };
    const Case cases[] = {
        {"a box from elsewhere", false, QStringLiteral("Data receive error.")},
        {"an error escaping its paint", true, QStringLiteral("Broken paint")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShowGraph(300, 300, 0, 1);
        QPointer<TFormGraph> popup = FormGraph;
        ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
        {
            // Ready holds only while the pop-up is closed and hidden but not yet freed. Were it
            // destroyed under the box, popup would be null and ReadyWhileShown would stay false.
            RealBoxAnswer answer([&] { return FormGraph == nullptr && popup && popup->isHidden(); });
            if (c.fromItsPaint) {
                bool thrown = false;
                // Throws on the first paint only: exchange returns the old value and sets the
                // flag, so later paints pass quietly and bring up no further box.
                popup->OnPaint = [&](TObject *, const TRect &) {
                    if (!std::exchange(thrown, true))
                        throw Exception(c.text);
                };
                popup->Invalidate();
                // Invalidate() only asks for a paint, so the box appears later from the event loop
                // and has to be waited for. ShowMessage in the other branch returns only after its
                // box is answered.
                ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Answered; }, 30000));
            } else {
                EXPECT_EQ(ShowMessage(TMsgKind::Error, c.text), mrOk);
            }
            EXPECT_TRUE(answer.Answered);
            EXPECT_EQ(answer.Text, c.text);
            EXPECT_TRUE(answer.ReadyWhileShown) << "the pop-up closed under the box";
            EXPECT_EQ(answer.Owner, nullptr) << "no main window here: a box of its own";
            EXPECT_TRUE(answer.Box.isNull()) << "the box is freed once answered";
        }
        // The pop-up is freed only once the box is gone, so the event loop is run until the
        // QPointer becomes null instead of checking at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); })) << "freed after the box";
    }
}
