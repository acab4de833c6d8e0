// The status bar: where its panels lie, what it paints itself and what it
// leaves to its owner.
#include "Canvas.h"
#include "Geometry.h"
#include "ScreenPixels.h"
#include "StatusBars.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr QRgb BarColor = 0xCCCCCC;

// The leftmost column of a, in the rectangle r (Qt coordinates), whose
// pixel is not the bar's colour; -1 when there is none.
int firstInkedColumn(const QImage &a, const QRect &r)
{
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if ((a.pixel(x, y) & 0xFFFFFF) != BarColor)
                return x;
    return -1;
}

// Where the ink of the text begins, counted from its cell's left edge (the
// text's own bearing, negative for a "j" that reaches left of its cell).
int textBearing(const QFont &font, const QString &text)
{
    QImage img(200, 40, QImage::Format_RGB32);
    img.fill(BarColor);
    {
        QPainter p(&img);
        TCanvas c(&p, img.size(), QPalette());
        c.SetFont(font);
        c.SetBackMix(bmTransparent);
        c.SetPenColor(0x000000);
        c.TextOut(20, 10, text);
    }
    return firstInkedColumn(img, img.rect()) - 20;
}

} // namespace

// Checks the bar through the rectangles it reports and through images grabbed from it. Panel
// widths add up from the left, and the last panel runs on to the bar's right edge whatever its own
// width. Painting is compared by pixels, with owner-drawn panels handed to OnDrawPanel and hints
// covering a panel's text without replacing it.
TEST(StatusBar, PanelsLieSideBySideAndTheLastTakesTheRest)
{
    TStatusBar bar;
    bar.resize(400, 25);
    bar.AddPanel({spsOwnerDraw, spaCenter, 50, {}});
    bar.AddPanel({spsText, spaLeft, 100, "x"});
    bar.AddPanel({spsText, spaLeft, 100, "y"});
    EXPECT_EQ(bar.PanelRect(0), (TRect{0, 0, 49, 24}));
    EXPECT_EQ(bar.PanelRect(1), (TRect{50, 0, 149, 24}));
    // The edges are inclusive, so this panel is 250 pixels wide although it was added with 100.
    EXPECT_EQ(bar.PanelRect(2), (TRect{150, 0, 399, 24}));
    bar.SetPanelWidth(1, 30);
    // With panel 1 at 30, the last one starts at 50 + 30 = 80 and its right edge stays at 399.
    EXPECT_EQ(bar.PanelRect(2), (TRect{80, 0, 399, 24}));
}

TEST(StatusBar, TextPanelsHaveALoweredFrameAndOwnerDrawnOnesGoToTheOwner)
{
    TStatusBar bar;
    bar.resize(200, 20);
    bar.SetColor(0xCCCCCC);
    bar.AddPanel({spsOwnerDraw, spaCenter, 50, {}});
    bar.AddPanel({spsText, spaLeft, 150, "Ready"});
    std::vector<int> drawn;
    bar.OnDrawPanel = [&](TObject *, int panel, const TRect &r, TCanvas &c) {
        drawn.push_back(panel);
        c.FillRect(r, 0x00FF00);
    };
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(drawn, (std::vector<int>{0}));
    // the owner's pixels, all of them: no frame of the bar's over them
    int notTheOwners = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            notTheOwners += image.pixelColor(x, y) != QColor(0, 255, 0);
    EXPECT_EQ(notTheOwners, 0);
    // panel 1: dark grey on the top and left, white on the bottom and right
    EXPECT_EQ(image.pixelColor(50, 10), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixelColor(120, 0), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixelColor(199, 10), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(120, 19), QColor(255, 255, 255));
    int ink = 0;
    for (int x = 52; x < 90; ++x)
        for (int y = 2; y < 18; ++y)
            ink += image.pixelColor(x, y) != QColor(0xCC, 0xCC, 0xCC);
    EXPECT_GT(ink, 0) << "the text, 3 pixels in";
}

TEST(StatusBar, AHintShowsInPlaceOfThePanelsTextWhichComesBackChangedOrNot)
{
    TStatusBar bar;
    bar.resize(200, 20);
    bar.AddPanel({spsText, spaLeft, 200, "Ready"});
    // A new bar with the same size and the given text serves as the reference image, so no glyph
    // positions need to be known.
    auto looksLike = [&](const QString &text) {
        TStatusBar plain;
        plain.resize(200, 20);
        plain.AddPanel({spsText, spaLeft, 200, text});
        return plain.grab().toImage();
    };
    bar.SetPanelHint(0, "Connect to server");
    EXPECT_EQ(bar.grab().toImage(), looksLike("Connect to server"));
    bar.SetPanelText(0, "Connection is active");   // a link event meanwhile
    EXPECT_EQ(bar.grab().toImage(), looksLike("Connect to server"));
    // The new text is stored at once, while the hint still covers it in the painting.
    EXPECT_EQ(bar.Panel(0).Text, "Connection is active");
    // An empty hint ends the cover, and the text set meanwhile appears, not the earlier "Ready".
    bar.SetPanelHint(0, {});
    EXPECT_EQ(bar.grab().toImage(), looksLike("Connection is active"));
}

// A left-aligned text starts 3 pixels inside the frame, a centred one is
// centred in it; both are centred vertically.
TEST(StatusBar, TextsSitThreePixelsInsideTheFrameOrCentred)
{
    struct Case {
        TStatusPanelAlignment alignment;
        const char *text;
    };
    const Case cases[] = {{spaLeft, "Connection is active"}, {spaLeft, "jolly"}, {spaCenter, "01.12 - 26.12"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TStatusBar bar;
        bar.resize(300, 22);
        bar.SetColor(BarColor);
        bar.SetPenColor(0x000000);
        bar.AddPanel({spsText, spaLeft, 40, {}});
        bar.AddPanel({spsText, c.alignment, 180, QString::fromUtf8(c.text)});
        bar.AddPanel({spsText, spaLeft, 80, {}});
        const QImage image = bar.grab().toImage();
        const TRect inner = InflateRect(bar.PanelRect(1), -1, -1);
        const QRect area = ToQtRect(inner, bar.height());
        const int w = bar.TextWidth(QString::fromUtf8(c.text));
        const int cell = c.alignment == spaLeft ? inner.Left + 3 : (inner.Left + inner.Right + 1 - w) / 2;
        EXPECT_EQ(firstInkedColumn(image, area), cell + textBearing(bar.font(), QString::fromUtf8(c.text)));
        // the text's cell centred between the frame's top and bottom rows
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != BarColor) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
        ASSERT_GE(top, 0);
        const int cellBottom = (inner.Bottom + inner.Top + 1 - bar.FontHeight()) / 2;   // bottom-up
        EXPECT_LE(bar.height() - 1 - bottom, cellBottom + bar.FontHeight() - 1);
        EXPECT_GE(bar.height() - 1 - top, cellBottom);
    }
}

// A new text or hint repaints its own panel, and only that one: the owner's
// panels (and what the owner drew straight onto them) stay as they are.
TEST(StatusBar, ANewTextOrHintRepaintsItsPanelAndNoOther)
{
    struct Case {
        const char *what;
        int panel;
        std::function<void(TStatusBar &)> change;
    };
    const Case cases[] = {
        {"a text", 2, [](TStatusBar &b) { b.SetPanelText(2, "Connection is active"); }},
        {"the last panel's text", 3, [](TStatusBar &b) { b.SetPanelText(3, "Disconnected."); }},
        {"a hint", 3, [](TStatusBar &b) { b.SetPanelHint(3, "Connect to server"); }},
        {"a hint over another panel", 2, [](TStatusBar &b) { b.SetPanelHint(2, "Refresh"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStatusBar bar;
        bar.resize(500, 22);
        bar.SetColor(BarColor);
        bar.AddPanel({spsOwnerDraw, spaCenter, 50, {}});
        bar.AddPanel({spsOwnerDraw, spaLeft, 20, {}});
        bar.AddPanel({spsText, spaCenter, 230, "01.12.2026 - 26.12.2026"});
        bar.AddPanel({spsText, spaLeft, 100, "Pelmaro Client"});
        std::vector<TRect> painted;
        bar.OnBeforePaint = [&](TObject *, const TRect &r) { painted.push_back(r); };
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.empty(); }));
        QCoreApplication::processEvents();
        painted.clear();
        c.change(bar);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !painted.empty(); })) << "repainted";
        QCoreApplication::processEvents();
        QRect all;
        for (const TRect &r : painted)
            all |= ToQtRect(r, bar.height());
        EXPECT_EQ(FromQtRect(all, bar.height()), bar.PanelRect(c.panel));
        const QRect panel = ToQtRect(bar.PanelRect(c.panel), bar.height());
        EXPECT_EQ(onScreen(&bar, panel), freshlyPainted(&bar, panel)) << "the change is on the screen";
    }
}
