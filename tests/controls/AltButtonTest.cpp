// TAltBtn and TAltSpeedButton: the block layout, mnemonics, the pressed and
// disabled looks pixel by pixel, hot tracking, grouped buttons with and
// without AllowAllUp, and the command that reaches the holding window.
#include "AltButtons.h"
#include "Artwork.h"
#include "Commands.h"
#include "ControlsWindow.h"
#include "Icons.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

constexpr int cmConnect = 0x9010, cmDisconnect = 0x900F;

class Host : public QWidget, public TCommandTarget {
public:
    void CommandMessage(int Command, intptr_t Param) override
    {
        EXPECT_EQ(Param, 0);
        commands.push_back(Command);
    }
    std::vector<int> commands;
};

// A 20 x 20 icon of one colour.
TIcon solidIcon(QRgb color)
{
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(color);
    TIcon icon;
    icon.SetImage(img);
    return icon;
}

QRgb px(const QImage &img, int x, int y)
{
    return img.pixel(x, img.height() - 1 - y) & 0xFFFFFF;
}

QRgb sys(TColor c, const QWidget &w)
{
    return ResolveColor(c, w.palette()).rgb() & 0xFFFFFF;
}

class SpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(200, 40);
        connectBtn = add(cmConnect, 1);
        disconnectBtn = add(cmDisconnect, 1);
        disconnectBtn->SetDown(true);
        host.show();
        QCoreApplication::processEvents();
    }

    TAltSpeedButton *add(int command, int group)
    {
        auto *b = new TAltSpeedButton(&host);
        b->SetBounds(4 + 26 * int(buttons.size()), 8, 24, 24);
        b->SetStyle(1);
        b->Command = command;
        b->SetGroupIndex(group);
        const TIcon icon = solidIcon(qRgb(0, 0x80, 0));
        b->SetGlyph(&icon);
        b->OnAfterPaint = [this, b](TObject *, const TRect &) { ++paints[b]; };
        buttons.push_back(b);
        if (host.isVisible()) {
            b->show();
            QCoreApplication::processEvents();
        }
        return b;
    }

    static void click(TAltSpeedButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(12, 12)); }

    Host host;
    std::vector<TAltSpeedButton *> buttons;
    std::map<TAltSpeedButton *, int> paints;
    TAltSpeedButton *connectBtn = nullptr;
    TAltSpeedButton *disconnectBtn = nullptr;
};

TEST_F(SpeedButtonTest, ClickingTheUpButtonOfTheGroupPutsItDownAndSendsItsCommandOnce)
{
    ASSERT_TRUE(disconnectBtn->Down());
    click(connectBtn);
    EXPECT_TRUE(connectBtn->Down());
    EXPECT_FALSE(disconnectBtn->Down());
    EXPECT_EQ(host.commands, std::vector<int>{cmConnect});
    // again while down: the group stays, the command is sent again
    click(connectBtn);
    EXPECT_TRUE(connectBtn->Down());
    EXPECT_FALSE(disconnectBtn->Down());
    EXPECT_EQ(host.commands, (std::vector<int>{cmConnect, cmConnect}));
}

TEST_F(SpeedButtonTest, DownFromCodeRaisesTheOtherAndRepaintsBothAtOnceWithoutACommand)
{
    connectBtn->SetDown(true);
    paints.clear();
    disconnectBtn->SetDown(true);
    EXPECT_TRUE(disconnectBtn->Down());
    EXPECT_FALSE(connectBtn->Down());
    EXPECT_GE(paints[connectBtn], 1);
    EXPECT_GE(paints[disconnectBtn], 1);
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(SpeedButtonTest, DownIsRefusedWithoutAGroupAndUpWithoutAllowAllUp)
{
    TAltSpeedButton *plain = add(0x900E, 0);
    plain->SetDown(true);
    EXPECT_FALSE(plain->Down());
    disconnectBtn->SetDown(false);
    EXPECT_TRUE(disconnectBtn->Down());
}

TEST_F(SpeedButtonTest, AllowAllUpIsSharedAndAReleaseRaisesTheDownButtonOnce)
{
    TAltSpeedButton *third = add(0x9020, 1);
    connectBtn->SetAllowAllUp(true);
    EXPECT_TRUE(disconnectBtn->AllowAllUp());
    EXPECT_TRUE(third->AllowAllUp());
    ASSERT_TRUE(disconnectBtn->Down());
    click(disconnectBtn);
    EXPECT_FALSE(disconnectBtn->Down());
    EXPECT_EQ(host.commands, std::vector<int>{cmDisconnect});
    // now all are up; a click puts one down, another click raises it again
    click(third);
    EXPECT_TRUE(third->Down());
    click(third);
    EXPECT_FALSE(third->Down());
    EXPECT_EQ(host.commands, (std::vector<int>{cmDisconnect, 0x9020, 0x9020}));
    // from code as well
    third->SetDown(true);
    third->SetDown(false);
    EXPECT_FALSE(third->Down());
}

TEST_F(SpeedButtonTest, ReleaseOutsideEndsThePressWithoutChangeOrCommand)
{
    QTest::mousePress(connectBtn, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(connectBtn->Down());   // shown down while pressed
    QTest::mouseMove(connectBtn, QPoint(40, 12));
    EXPECT_FALSE(connectBtn->Down());
    QTest::mouseRelease(connectBtn, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_FALSE(connectBtn->Down());
    EXPECT_TRUE(disconnectBtn->Down());
    EXPECT_TRUE(host.commands.empty());
    // the look of the ended press does not stick
    connectBtn->SetAllowAllUp(true);
    QTest::mousePress(connectBtn, Qt::LeftButton, {}, QPoint(12, 12));
    QTest::mouseMove(connectBtn, QPoint(40, 12));
    QTest::mouseRelease(connectBtn, Qt::LeftButton, {}, QPoint(40, 12));
    connectBtn->SetDown(true);
    EXPECT_TRUE(connectBtn->Down());
}

TEST_F(SpeedButtonTest, ButtonWithoutGroupSendsItsCommandOnEveryClickAndOnClickAfterIt)
{
    TAltSpeedButton *save = add(0x9001, 0);
    std::vector<int> order;
    save->OnClick = [&](TObject *sender) {
        EXPECT_EQ(sender, save);
        order.push_back(int(host.commands.size()));
    };
    click(save);
    // a double click as the window system delivers it: press, release,
    // double click, release
    const QPoint at(12, 12);
    QTest::mousePress(save, Qt::LeftButton, {}, at);
    QTest::mouseRelease(save, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), save->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(save, &dbl);
    QTest::mouseRelease(save, Qt::LeftButton, {}, at);
    EXPECT_EQ(host.commands, (std::vector<int>{0x9001, 0x9001, 0x9001}));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(save->Down());
}

// Flat style: no frame away from the pointer; hot: a grey ring and a
// highlight and shadow ring; pressed: a grey ring and a dark shadow and
// highlight ring with the icon one pixel right and down.
TEST_F(SpeedButtonTest, FlatFrameFollowsThePointerAndThePress)
{
    TAltSpeedButton *b = add(0x9001, 0);
    b->SetColor(0xC0C0C0);
    QCoreApplication::processEvents();
    const QRgb face = 0xC0C0C0, icon = 0x008000;
    const QRgb H = sys(clBtnHighlight, *b), S = sys(clBtnShadow, *b), D = sys(cl3DDkShadow, *b);
    struct Ring {
        QRgb outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    // the icon lies at (glyphX, glyphY), clipped to the inside of the rings
    auto check = [&](const char *what, Ring ring, int glyphX, int glyphY) {
        const QImage img = b->grab().toImage();
        SCOPED_TRACE(what);
        EXPECT_EQ(px(img, 0, 12), ring.outerTopLeft);
        EXPECT_EQ(px(img, 12, 23), ring.outerTopLeft);
        EXPECT_EQ(px(img, 23, 12), ring.outerBottomRight);
        EXPECT_EQ(px(img, 12, 0), ring.outerBottomRight);
        EXPECT_EQ(px(img, 1, 12), ring.innerTopLeft);
        EXPECT_EQ(px(img, 12, 22), ring.innerTopLeft);
        EXPECT_EQ(px(img, 22, 12), ring.innerBottomRight);
        EXPECT_EQ(px(img, 12, 1), ring.innerBottomRight);
        EXPECT_EQ(px(img, glyphX, std::max(glyphY, 2)), icon);
        EXPECT_EQ(px(img, std::min(glyphX + 19, 21), glyphY + 19), icon);
        if (glyphX > 2) {
            EXPECT_EQ(px(img, 2, 10), face);    // the column left of a moved icon
        }
        if (glyphY + 19 < 21) {
            EXPECT_EQ(px(img, 10, 21), face);   // and the row above it
        }
    };
    EXPECT_EQ(b->GlyphX, 2);
    EXPECT_EQ(b->GlyphY, 2);
    check("away", {face, face, face, face}, 2, 2);
    QTest::mouseMove(b, QPoint(12, 12));
    EXPECT_TRUE(b->Hot());
    check("hot", {clGray, clGray, H, S}, 2, 2);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(12, 12));
    check("pressed", {clGray, clGray, D, H}, 3, 1);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_FALSE(b->Hot());
    QTest::mouseMove(b, QPoint(13, 12));
    EXPECT_TRUE(b->Hot());
    QTest::mouseMove(b, QPoint(40, 12));
    EXPECT_FALSE(b->Hot());
    EXPECT_FALSE(b->MouseCaptured());
    check("left again", {face, face, face, face}, 2, 2);

    b->SetStyle(0);
    check("3-D up", {H, D, H, S}, 2, 2);
    b->SetGroupIndex(2);
    b->SetDown(true);
    check("3-D down", {S, H, D, H}, 3, 1);
}

// Space presses the button and its release lets it go inside, Esc outside;
// the keys go no further, so no click report follows.
TEST_F(SpeedButtonTest, SpaceAndEscapeRunThePressAndTheRelease)
{
    QTest::keyPress(connectBtn, Qt::Key_Space);
    EXPECT_TRUE(connectBtn->Down());   // shown down
    QTest::keyPress(connectBtn, Qt::Key_Escape);
    QTest::keyRelease(connectBtn, Qt::Key_Escape);
    EXPECT_FALSE(connectBtn->Down());
    EXPECT_TRUE(disconnectBtn->Down());
    QTest::keyRelease(connectBtn, Qt::Key_Space);   // no press pending any more
    EXPECT_FALSE(connectBtn->Down());

    QTest::keyClick(connectBtn, Qt::Key_Space);
    EXPECT_TRUE(connectBtn->Down());
    EXPECT_FALSE(disconnectBtn->Down());
    EXPECT_TRUE(host.commands.empty());
}

// The refresh timer's command disables Refresh while the pointer rests on
// it: the button lets the pointer go and shows no hot frame.
TEST_F(SpeedButtonTest, ButtonDisabledUnderThePointerLetsItGo)
{
    TAltSpeedButton *refresh = add(0x900E, 0);
    QTest::mouseMove(refresh, QPoint(12, 12));
    ASSERT_TRUE(refresh->MouseCaptured());
    ASSERT_TRUE(refresh->Hot());
    refresh->setEnabled(false);
    EXPECT_FALSE(refresh->MouseCaptured());
    EXPECT_FALSE(refresh->Hot());
    // and a press it was following ends without a click
    QTest::mousePress(connectBtn, Qt::LeftButton, {}, QPoint(12, 12));
    connectBtn->setEnabled(false);
    connectBtn->setEnabled(true);
    QTest::mouseRelease(connectBtn, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_FALSE(connectBtn->Down());
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(SpeedButtonTest, HintShowsAsToolTip)
{
    connectBtn->SetHint("Connect");
    QHelpEvent help(QEvent::ToolTip, QPoint(12, 12), connectBtn->mapToGlobal(QPoint(12, 12)));
    QApplication::sendEvent(connectBtn, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Connect");
    QToolTip::hideText();
}

// In the test window the buttons sit in the tool bar; their commands pass
// the tool bar and reach the window.
TEST(ToolBarCommands, ReachTheWindowThatHoldsTheToolBar)
{
    TControlsWindow window;
    window.show();
    QCoreApplication::processEvents();
    for (int i : {0, 3, 8})
        QTest::mouseClick(window.Buttons[size_t(i)], Qt::LeftButton, {}, QPoint(12, 12));
    QTest::mouseClick(window.Buttons[2], Qt::LeftButton, {}, QPoint(12, 12));   // disabled
    EXPECT_EQ(window.Commands, (std::vector<int>{cmTestBase, cmTestBase + 3, cmTestBase + 8}));
    EXPECT_TRUE(window.Buttons[0]->Down());
    EXPECT_FALSE(window.Buttons[1]->Down());
    // without a window that takes commands the click still raises OnClick
    QWidget plainHost;
    auto *b = new TAltSpeedButton(&plainHost);
    int clicks = 0;
    b->OnClick = [&](TObject *) { ++clicks; };
    plainHost.show();
    QCoreApplication::processEvents();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(SendCommand(b, 1));
}

class AltBtnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(200, 60);
        btn = new TAltBtn(&host);
        btn->SetBounds(10, 10, 110, 30);
        btn->SetColor(0xC0C0C0);
        host.show();
        QCoreApplication::processEvents();
    }
    Host host;
    TAltBtn *btn = nullptr;
};

TEST_F(AltBtnTest, LayoutPlacesIconAndCaptionAsOneBlock)
{
    const TIcon icon = solidIcon(qRgb(0, 0, 0xFF));
    btn->SetGlyph(&icon);
    btn->SetCaption("Save");
    const int cw = btn->TextWidth("Save"), ch = btn->FontHeight();
    ASSERT_LE(ch, 20);
    const int W = 110, H = 30, gap = 4;
    struct Case {
        int layout, margin;
        int glyphX, glyphY, captionX, captionY;
    };
    const int bw = 20 + gap + cw;   // layouts 0 and 1
    const int bh = 20 + gap + ch;   // layouts 2 and 3
    const int wide = std::max(20, cw);
    const Case cases[] = {
        {0, -1, (W - bw) / 2, (H - 20) / 2, (W - bw) / 2 + 24, (H - 20) / 2 + (20 - ch) / 2},
        {0, 5, 5, (H - 20) / 2, 5 + 24, (H - 20) / 2 + (20 - ch) / 2},
        {1, 5, W - bw - 5 + cw + gap, (H - 20) / 2, W - bw - 5, (H - 20) / 2 + (20 - ch) / 2},
        {2, 1, (W - wide) / 2 + (wide - 20) / 2, H - bh - 1 + ch + gap, (W - wide) / 2 + (wide - cw) / 2, H - bh - 1},
        {3, 1, (W - wide) / 2 + (wide - 20) / 2, 1, (W - wide) / 2 + (wide - cw) / 2, 1 + 20 + gap},
    };
    for (const Case &c : cases) {
        btn->SetLayout(c.layout);
        btn->SetMargin(c.margin);
        EXPECT_EQ(btn->GlyphX, c.glyphX) << c.layout << "/" << c.margin;
        EXPECT_EQ(btn->GlyphY, c.glyphY) << c.layout << "/" << c.margin;
        EXPECT_EQ(btn->CaptionX, c.captionX) << c.layout << "/" << c.margin;
        EXPECT_EQ(btn->CaptionY, c.captionY) << c.layout << "/" << c.margin;
    }
    btn->SetSpacing(-3);   // refused
    EXPECT_EQ(btn->Spacing(), 4);
}

TEST_F(AltBtnTest, TildeMarksTheMnemonicOnlyBeforeTheLastCharacter)
{
    // a mnemonic caption is measured as the part before the "~", the marked
    // character and the rest
    struct Case {
        const char *caption;
        bool mnemonic;
        QStringList measured;
    };
    const Case cases[] = {{"~Save", true, {"", "S", "ave"}},
                          {"Sa~ve", true, {"Sa", "v", "e"}},
                          {"Save~", false, {"Save~"}},
                          {"Save", false, {"Save"}}};
    for (const Case &c : cases) {
        btn->SetCaption(c.caption);
        EXPECT_EQ(btn->HasMnemonic, c.mnemonic) << c.caption;
        int width = 0;
        for (const QString &part : c.measured)
            width += btn->TextWidth(part);
        EXPECT_EQ(btn->CaptionWidth, width) << c.caption;
    }
    // the underline is drawn under the S of "~Save", and nowhere without a mnemonic
    auto underlined = [&](const char *caption) {
        btn->SetCaption(caption);
        const QImage img = btn->grab().toImage();
        int dark = 0;
        for (int x = btn->CaptionX; x < btn->CaptionX + btn->TextWidth("S"); ++x)
            for (int y = btn->CaptionY; y < btn->CaptionY + 3; ++y)
                dark += px(img, x, y) == 0 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(underlined("~Save"), 2);
    EXPECT_EQ(underlined("Save"), 0);
}

// Disabled: the icon greyed (dots in Color over every column) and the caption
// as a white copy one pixel right and down under the grey text. The grey
// copy's cell hides the white copy but for the column right of the cell and
// the row below it: there the white copy of "f_" shows (the hook of the f
// reaches past its cell, the underscore lies on the cell's bottom row).
TEST_F(AltBtnTest, DisabledLookGreysTheIconAndEtchesTheCaption)
{
    const TIcon icon = solidIcon(qRgb(0, 0, 0xFF));
    btn->SetGlyph(&icon);
    btn->SetCaption("f_");
    btn->setEnabled(false);
    QCoreApplication::processEvents();
    const QImage img = btn->grab().toImage();
    int blue = 0, face = 0;
    for (int y = btn->GlyphY; y < btn->GlyphY + 20; ++y)
        for (int x = btn->GlyphX; x < btn->GlyphX + 20; ++x) {
            const QRgb c = px(img, x, y);
            blue += c == 0x0000FF;
            face += c == 0xC0C0C0;
        }
    EXPECT_EQ(blue, 200);
    EXPECT_EQ(face, 200);
    EXPECT_NE(px(img, btn->GlyphX, btn->GlyphY), px(img, btn->GlyphX + 1, btn->GlyphY));
    // caption (antialiased): dark grey ink in its cell; whitish ink only in
    // the column right of the cell and the row below it
    int grey = 0, whiteInside = 0, whiteOutside = 0;
    const int cx = btn->CaptionX, cy = btn->CaptionY, cw = btn->CaptionWidth, ch = btn->CaptionHeight;
    for (int y = cy - 1; y < cy + ch; ++y)
        for (int x = cx; x <= cx + cw; ++x) {
            const QRgb c = px(img, x, y);
            const bool inCell = x < cx + cw && y >= cy;
            const bool whitish = qRed(c) > 0xD0 && qGreen(c) > 0xD0 && qBlue(c) > 0xD0;
            grey += inCell && qRed(c) < 0xB0;
            if (whitish)
                (inCell ? whiteInside : whiteOutside)++;
        }
    EXPECT_GT(grey, 3);
    EXPECT_EQ(whiteInside, 0);
    EXPECT_GT(whiteOutside, 0);

    btn->setEnabled(true);
    QCoreApplication::processEvents();
    const QImage on = btn->grab().toImage();
    EXPECT_EQ(px(on, btn->GlyphX + 1, btn->GlyphY), 0x0000FFu);
}

// While the button is held down, its caption and icon stand one pixel
// right and one pixel down of where they stand up, pixel for pixel.
TEST_F(AltBtnTest, PressedCaptionAndIconMoveOnePixelRightAndDown)
{
    struct Case {
        const char *caption;
        bool glyph;
    };
    const Case cases[] = {{"Save", false}, {"~Save", false}, {"Connect", true}};
    const TIcon icon = solidIcon(qRgb(0, 0, 0xFF));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        btn->SetGlyph(c.glyph ? &icon : nullptr);
        btn->SetCaption(c.caption);
        QCoreApplication::processEvents();
        const QImage up = btn->grab().toImage();
        const QPoint at(5, 5);
        QTest::mousePress(btn, Qt::LeftButton, {}, at);
        ASSERT_TRUE(btn->GetDown());
        const QImage down = btn->grab().toImage();
        QTest::mouseRelease(btn, Qt::LeftButton, {}, at);
        // the caption's cell, and the icon when there is one
        std::vector<TRect> items{{btn->CaptionX, btn->CaptionY, btn->CaptionX + btn->CaptionWidth - 1,
                                  btn->CaptionY + btn->CaptionHeight - 1}};
        if (c.glyph)
            items.push_back({btn->GlyphX, btn->GlyphY, btn->GlyphX + 19, btn->GlyphY + 19});
        int moved = 0, differ = 0, inked = 0;
        for (const TRect &r : items)
            for (int y = r.Bottom; y <= r.Top; ++y)
                for (int x = r.Left; x <= r.Right; ++x) {
                    ++moved;
                    inked += px(up, x, y) != 0xC0C0C0;
                    differ += px(up, x, y) != px(down, x + 1, y - 1);
                }
        EXPECT_GT(inked, 20);
        EXPECT_EQ(differ, 0) << "of " << moved << " pixels";
    }
}

TEST_F(AltBtnTest, ClickRaisesOnClickAndSendsItsCommand)
{
    btn->Command = 0x900A;
    int clicks = 0;
    btn->OnClick = [&](TObject *) { ++clicks; };
    QTest::mouseClick(btn, Qt::LeftButton, {}, QPoint(50, 15));
    QTest::mouseClick(btn, Qt::RightButton, {}, QPoint(50, 15));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(host.commands, std::vector<int>{0x900A});
}

TEST_F(AltBtnTest, GlyphBlockIsKeptByteForByte)
{
    const QByteArray block = ToolIconBlock("save");
    ASSERT_EQ(block.size(), 1386);
    ASSERT_TRUE(btn->ReadBlock("rnIcon", block));
    EXPECT_TRUE(btn->ShowGlyph);
    EXPECT_EQ(btn->GlyphWidth, 20);
    TBlockWriter w;
    ASSERT_TRUE(btn->WriteBlocks(w));
    EXPECT_EQ(w.Block("rnIcon"), block);
    // no glyph, no block; an empty block changes nothing
    TAltBtn plain;
    EXPECT_TRUE(plain.ReadBlock("rnIcon", QByteArray()));
    TBlockWriter none;
    plain.WriteBlocks(none);
    EXPECT_TRUE(none.Blocks().empty());
    EXPECT_FALSE(plain.ReadBlock("rnOther", block));
}

} // namespace
