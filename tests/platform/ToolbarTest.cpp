// TToolbar: its Size is the thickness for either orientation, the user
// drags the inner edge only while it is Sizeable, and whatever fills a
// sizeable bar leaves that edge under the pointer.
#include "Aligns.h"
#include "Toolbars.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

TEST(Toolbar, SizeIsTheThicknessAndTheInnerEdgeDragsOnlyWhileSizeable)
{
    QWidget host;
    host.resize(300, 200);
    auto *top = new TToolbar(&host, taTop);
    top->setGeometry(0, 0, 300, 30);
    auto *left = new TToolbar(&host, taLeft);
    left->setGeometry(0, 40, 30, 150);
    top->SetSize(34);
    left->SetSize(20);
    EXPECT_EQ(top->height(), 34);
    EXPECT_EQ(left->width(), 20);
    EXPECT_EQ(left->Size(), 20);
    host.show();
    QCoreApplication::processEvents();

    // the bottom edge of a top bar, pulled down by 6 pixels
    for (bool sizeable : {false, true}) {
        top->SetSize(34);
        top->SetSizeable(sizeable);
        QTest::mousePress(top, Qt::LeftButton, {}, QPoint(100, 33));
        QTest::mouseMove(top, QPoint(100, 39));
        QTest::mouseRelease(top, Qt::LeftButton, {}, QPoint(100, 39));
        EXPECT_EQ(top->Size(), sizeable ? 40 : 34) << sizeable;
    }
}

TEST(Toolbar, AlignedChildrenFollowTheBarAndLeaveTheEdgeOfASizeableOne)
{
    QWidget host;
    host.resize(300, 200);
    auto *bar = new TToolbar(&host, taTop);
    bar->SetSizeable(false);
    bar->setGeometry(0, 0, 300, 30);
    auto *grip = new QWidget(bar);
    grip->resize(10, 5);
    SetAlign(grip, alLeft);
    auto *free = new QWidget(bar);
    free->setGeometry(50, 3, 24, 24);
    EXPECT_EQ(grip->geometry(), QRect(0, 0, 10, 30));
    bar->SetSize(12);
    EXPECT_EQ(grip->geometry(), QRect(0, 0, 10, 12));
    EXPECT_EQ(free->geometry(), QRect(50, 3, 24, 24));
    bar->SetSizeable(true);
    EXPECT_EQ(grip->geometry(), QRect(0, 0, 10, 12 - TToolbar::GripSize));
    bar->SetSizeable(false);
    EXPECT_EQ(grip->geometry(), QRect(0, 0, 10, 12));
}

// A window with a sizeable bar at one side, filled by a child, and a client
// area in the rest; the pointer goes to the window as the window system
// delivers it.
TEST(Toolbar, TheUserDragsTheEdgeOfAFilledBarFromTheWindow)
{
    struct Case {
        TToolbarAlignment side;
        TAlign align;
        QPoint outward;   // one pixel of growth, in Qt's coordinates
    };
    const Case cases[] = {
        {taLeft, alLeft, {1, 0}},
        {taRight, alRight, {-1, 0}},
        {taTop, alTop, {0, 1}},
        {taBottom, alBottom, {0, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        QWidget host;
        host.resize(400, 300);
        auto *bar = new TToolbar(&host, c.side);
        bar->SetSize(60);
        SetAlign(bar, c.align);
        auto *fill = new QWidget(bar);
        SetAlign(fill, alClient);
        auto *clientArea = new QWidget(&host);
        SetAlign(clientArea, alClient);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QWindow *window = host.windowHandle();

        // the last pixels of the bar towards the client area are its own
        auto edge = [&] {
            const QRect r = bar->geometry();
            return c.side == taLeft    ? QPoint(r.right(), r.center().y())
                   : c.side == taRight ? QPoint(r.left(), r.center().y())
                   : c.side == taTop   ? QPoint(r.center().x(), r.bottom())
                                       : QPoint(r.center().x(), r.top());
        };
        EXPECT_EQ(host.childAt(edge()), bar);
        EXPECT_EQ(host.childAt(edge() - c.outward * TToolbar::GripSize), fill);

        auto drag = [&](int pixels) {
            const QPoint from = edge();
            const QPoint to = from + c.outward * pixels;
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            QTest::mouseMove(window, (from + to) / 2);
            QTest::mouseMove(window, to);
            QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        };
        drag(40);
        EXPECT_EQ(bar->Size(), 100);
        const int thick = bar->Vertical() ? fill->width() : fill->height();
        EXPECT_EQ(thick, 100 - TToolbar::GripSize) << "the child follows";
        EXPECT_EQ(bar->Vertical() ? clientArea->width() : clientArea->height(),
                  (bar->Vertical() ? 400 : 300) - 100);

        // narrowed past its minimum it stops there, so the edge stays
        bar->SetMinSize(70);
        drag(-80);
        EXPECT_EQ(bar->Size(), 70);
        // widened past the client area it stops where that area ends
        drag(1000);
        EXPECT_EQ(bar->Size(), bar->Vertical() ? 400 : 300);
        EXPECT_EQ(bar->Vertical() ? clientArea->width() : clientArea->height(), 0);
        const int full = bar->Size();
        bar->SetMinSize(0);
        drag(-(full + 50));
        EXPECT_EQ(bar->Size(), TToolbar::GripSize) << "never thinner than its grip";
    }
}

TEST(Toolbar, SizeIsNeverBelowTheMinimum)
{
    QWidget host;
    auto *bar = new TToolbar(&host, taLeft);
    bar->SetSize(100);
    bar->SetMinSize(150);
    EXPECT_EQ(bar->Size(), 150) << "a thinner bar grows to the minimum";
    bar->SetSize(120);
    EXPECT_EQ(bar->Size(), 150);
    bar->SetSize(210);
    EXPECT_EQ(bar->Size(), 210);
}
