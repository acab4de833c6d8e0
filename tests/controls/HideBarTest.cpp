// THideBar in the test window's top tool bar: collapsing and restoring the
// tool bar, its children and its Sizeable, the grip's two looks, Size while
// collapsed and expanded, and the strip across a vertical tool bar.
#include "Bevels.h"
#include "ControlsWindow.h"
#include "HideBars.h"
#include "Toolbars.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QRgb px(const QImage &img, int x, int y)
{
    return img.pixel(x, img.height() - 1 - y) & 0xFFFFFF;
}

class HideBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        QCoreApplication::processEvents();
    }

    int visibleChildren() const
    {
        int n = 0;
        for (QObject *o : bar()->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && w != window.HideBar && !w->isHidden())
                ++n;
        return n;
    }
    TToolbar *bar() const { return window.ToolbarTop; }
    THideBar *grip() const { return window.HideBar; }

    TControlsWindow window;
};

TEST_F(HideBarTest, ClickCollapsesTheToolBarAndTheNextRestoresIt)
{
    bar()->SetSizeable(true);
    ASSERT_EQ(bar()->height(), 34);
    // a sizeable bar keeps its inner edge free for the drag
    const QSize expanded(10, 34 - TToolbar::GripSize);
    EXPECT_EQ(grip()->size(), expanded);
    EXPECT_EQ(visibleChildren(), 11);   // nine buttons, the bevel, the animation box

    QTest::mouseClick(grip(), Qt::LeftButton, {}, QPoint(5, 17));
    EXPECT_FALSE(grip()->Expanded());
    EXPECT_EQ(bar()->height(), 10);
    EXPECT_FALSE(bar()->Sizeable());
    EXPECT_EQ(visibleChildren(), 1);
    EXPECT_FALSE(window.Bevel->isHidden());
    for (TAltSpeedButton *b : window.Buttons)
        EXPECT_TRUE(b->isHidden());
    EXPECT_TRUE(window.AnimateBox->isHidden());
    EXPECT_EQ(grip()->size(), QSize(34, 10));
    EXPECT_EQ(grip()->pos(), QPoint(0, 0));

    // a row of dots with an arrow at the left end pointing right
    QImage img = grip()->grab().toImage();
    EXPECT_EQ(px(img, 3, 4), clGray);            // the arrow's base, R.left = 3
    EXPECT_EQ(px(img, 8, 4), clGray);            // its tip at R.left + Size div 2
    EXPECT_EQ(px(img, 8, 2), clBlack);           // first dot at R.left + Size - 5
    EXPECT_EQ(px(img, 8, 3), clWhite);
    EXPECT_EQ(px(img, 26, 5), clBlack);          // last dot, 6 columns on
    EXPECT_EQ(px(img, 0, 5), clGray);            // outline
    EXPECT_EQ(px(img, 1, 5), clWhite);           // raised frame

    QTest::mouseClick(grip(), Qt::RightButton, {}, QPoint(17, 5));   // either button
    EXPECT_TRUE(grip()->Expanded());
    EXPECT_EQ(bar()->height(), 34);
    EXPECT_TRUE(bar()->Sizeable());
    EXPECT_EQ(visibleChildren(), 11);
    EXPECT_EQ(grip()->size(), expanded);

    // a column of dots under an arrow at the top pointing down
    img = grip()->grab().toImage();
    EXPECT_EQ(px(img, 3, 30), clGray);           // arrow base along R.top
    EXPECT_EQ(px(img, 7, 30), clGray);
    EXPECT_EQ(px(img, 5, 25), clGray);           // its tip
    EXPECT_EQ(px(img, 3, 2), clBlack);           // dots from the bottom left
    EXPECT_EQ(px(img, 6, 2), clBlack);
    EXPECT_EQ(px(img, 3, 3), clWhite);
}

TEST_F(HideBarTest, SizeWhileCollapsedRecollapsesAndWhileExpandedOnlyThickens)
{
    bar()->SetSizeable(true);
    grip()->SetSize(14);
    EXPECT_EQ(grip()->width(), 14);
    EXPECT_EQ(bar()->height(), 34);
    grip()->SetExpanded(false);
    EXPECT_EQ(bar()->height(), 14);
    grip()->SetSize(12);
    EXPECT_EQ(bar()->height(), 12);
    EXPECT_EQ(grip()->SavedSize(), 34);
    EXPECT_EQ(grip()->size(), QSize(34, 12));
    // collapsing twice keeps the size of the expanded tool bar
    grip()->SetExpanded(false);
    EXPECT_EQ(grip()->SavedSize(), 34);
    grip()->SetExpanded(true);
    EXPECT_EQ(bar()->height(), 34);
    EXPECT_TRUE(bar()->Sizeable());
    EXPECT_EQ(grip()->width(), 12);
    grip()->SetExpanded(true);   // expanding an expanded bar does nothing
    EXPECT_EQ(bar()->height(), 34);
}

TEST(HideBarOrientation, VerticalToolBarGetsAStripAcrossItsTop)
{
    QWidget host;
    host.resize(300, 300);
    auto *bar = new TToolbar(&host, taLeft);
    bar->setGeometry(0, 0, 40, 300);
    bar->SetSize(40);
    auto *grip = new THideBar(bar);
    auto *button = new TAltSpeedButton(bar);
    button->setGeometry(8, 20, 24, 24);
    host.show();
    QCoreApplication::processEvents();
    // the bar is sizeable: its right edge stays free for the drag
    EXPECT_EQ(grip->geometry(), QRect(0, 0, 40 - TToolbar::GripSize, 10));
    grip->SetExpanded(false);
    EXPECT_EQ(bar->width(), 10);
    EXPECT_EQ(grip->size(), QSize(10, 40));
    EXPECT_TRUE(button->isHidden());
    // collapsed: the tall look (dots under a down arrow)
    const QImage img = grip->grab().toImage();
    EXPECT_EQ(px(img, 5, 33), clGray);   // the arrow under R.top = 36
    EXPECT_EQ(px(img, 3, 2), clBlack);
    grip->SetExpanded(true);
    EXPECT_EQ(bar->width(), 40);
    EXPECT_EQ(grip->size(), QSize(40 - TToolbar::GripSize, 10));
}

TEST(HideBarOrientation, OtherParentFoldsByItsHeightAndNoParentChangesNothing)
{
    QWidget host;
    host.resize(300, 300);
    auto *panel = new QWidget(&host);
    panel->setGeometry(0, 0, 300, 50);
    auto *grip = new THideBar(panel);
    auto *child = new QWidget(panel);
    host.show();
    QCoreApplication::processEvents();
    grip->SetExpanded(false);
    EXPECT_EQ(panel->height(), 10);
    EXPECT_TRUE(child->isHidden());
    EXPECT_EQ(grip->width(), 50);
    grip->SetExpanded(true);
    EXPECT_EQ(panel->height(), 50);
    EXPECT_FALSE(child->isHidden());

    THideBar alone;
    alone.SetExpanded(false);
    alone.SetSize(20);
    EXPECT_FALSE(alone.Expanded());
    EXPECT_EQ(alone.Size(), 20);
}

} // namespace
