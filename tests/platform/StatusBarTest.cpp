// The status bar: where its panels lie, what it paints itself and what it
// leaves to its owner.
#include "Canvas.h"
#include "StatusBars.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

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
    // Grabbing renders the widget without showing it, and OnDrawPanel runs during this call.
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(drawn, (std::vector<int>{0}));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 255, 0));
    // panel 1: dark grey on the top and left, white on the bottom and right
    EXPECT_EQ(image.pixelColor(50, 10), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixelColor(120, 0), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixelColor(199, 10), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(120, 19), QColor(255, 255, 255));
    int ink = 0;
    // The scan stays inside the frame, so its lines do not count. Any pixel that differs from the
    // bar's colour is ink, which keeps the check independent of the font.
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
